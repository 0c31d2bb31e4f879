#pragma once

// What the drawing canvas tests share: an owner that records the strokes it is handed.

#include "extras/drawing/SxDrawOnCanvasComponent.h"

struct StrokeRecorder : SxDrawOnCanvasComponentCallback
{
    void strokesChanged (juce::Component* reporter, SxStrokeList strokes) override
    {
        ++reports;
        lastReporter = reporter;
        last = std::move (strokes);
    }

    int reports = 0;
    juce::Component* lastReporter = nullptr;
    SxStrokeList last;
};
