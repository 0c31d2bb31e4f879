#pragma once

#include "core/geometry/SxStroke.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerAddon.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

//==============================================================================
/** What the point-list brush add-ons keep of their strokes (Stroke: SxStroke or a
    subclass): the finished strokes, the stroke being drawn, the points recorded since
    they were last taken or rendered, and the working-size strokes during a full-size
    render; with the render modes and the copy a render reads.

    Pending points carry serials: a render's copy records the last it holds, and a render
    that drew them reports it back, so the next copy leaves them out while points a
    cancelled render took are drawn by the next one. Message thread, except renderMode
    with a render context (render thread, reading only the copy).
*/
template <class Stroke>
class StrokeListState
{
public:
    std::vector<Stroke> strokes; // finished, in document-image pixels
    Stroke currentStroke;
    std::vector<Stroke> strokesBackup; // working-size strokes during a full-size render
    std::vector<SxStrokePoint> pendingPoints;
    bool strokeInProgress = false;

protected:
    /** What a render reads. */
    struct Copy : AddonRenderSnapshot
    {
        std::vector<Stroke> strokes;
        Stroke currentStroke;
        bool strokeInProgress = false;
        std::vector<SxStrokePoint> pendingPoints;
        uint64_t lastSerial = 0; // the serial of the last pending point copied
    };

    void addPendingPoint (const SxStrokePoint& point)
    {
        pendingPoints.push_back (point);
        pendingSerials.push_back (nextSerial++);
    }

    void clearPendingPoints()
    {
        pendingPoints.clear();
        pendingSerials.clear();
    }

    /** The pending points not yet drawn; the list is emptied. */
    std::vector<SxStrokePoint> takePending()
    {
        dropRenderedPoints();
        auto taken = std::move (pendingPoints);
        clearPendingPoints();
        return taken;
    }

    /** The strokes a mode renders: 0 the finished ones; 1 the pending points as the
        current stroke (while drawing); 2 the current stroke (while drawing); 3 the finished
        ones and the current one (while drawing); any other none. */
    static std::vector<Stroke> strokesForMode (int mode, const std::vector<Stroke>& finished, const Stroke& current, bool drawing, const std::vector<SxStrokePoint>& pending)
    {
        std::vector<Stroke> list;

        if (mode == 0 || mode == 3)
            list = finished;

        if (drawing && (mode == 2 || mode == 3))
            list.push_back (current);

        if (drawing && mode == 1)
        {
            list.push_back (current);
            list.back().mLine = pending;
        }

        return list;
    }

    /** render (list of the mode): without a render context's copy from the live lists
        (modes 1 and 2 then empty the pending points); with ctx from the copy it holds for
        owner (nothing when it holds none), reporting the drawn points back. */
    template <class Render>
    void renderMode (int mode, const LayerRenderContext* ctx, const AddonCallback* owner, Render&& render)
    {
        if (ctx == nullptr || ctx->snapshot == nullptr)
        {
            // No copy: a render on the editing thread, which may read the live lists.
            dropRenderedPoints();
            render (strokesForMode (mode, strokes, currentStroke, strokeInProgress, pendingPoints));

            if (mode == 1 || mode == 2)
                clearPendingPoints();

            return;
        }

        const auto* copy = dynamic_cast<const Copy*> (ctx->snapshot->findAddonSnapshot (owner));

        if (copy == nullptr)
            return;

        render (strokesForMode (mode, copy->strokes, copy->currentStroke, copy->strokeInProgress, copy->pendingPoints));

        // The points are drawn: the next copy leaves them out. A render cancelled before
        // this point leaves them pending for the next one.
        if (mode == 1 || mode == 2)
            renderedSerial.store (std::max (renderedSerial.load(), copy->lastSerial));
    }

    /** The copy a render of the host reads. */
    std::unique_ptr<AddonRenderSnapshot> copyForRender()
    {
        dropRenderedPoints();
        auto copy = std::make_unique<Copy>();
        copy->strokes = strokes;
        copy->currentStroke = currentStroke;
        copy->strokeInProgress = strokeInProgress;
        copy->pendingPoints = pendingPoints;
        copy->lastSerial = pendingSerials.empty() ? renderedSerial.load() : pendingSerials.back();
        return copy;
    }

    /** Keeps the strokes for the end and maps them from the working image's size to the
        full-size image's (each stroke's rescale). */
    void mapStrokesToFullSize (const SxImageRgbaBytes* workingImage, const SxImageRgbaBytes* fullSizeImage)
    {
        strokesBackup = strokes;
        fullSizeStrokesTaken = true;

        if (workingImage == nullptr || fullSizeImage == nullptr)
            return;

        const SxStrokePoint fullSize { (float) fullSizeImage->width, (float) fullSizeImage->height, 1.0f, 0.0f, 0.0f, 0.0f };
        const SxStrokePoint workingSize { (float) workingImage->width, (float) workingImage->height, 1.0f, 0.0f, 0.0f, 0.0f };

        for (auto& stroke : strokes)
            stroke.rescale (fullSize, workingSize);
    }

    /** The working-size strokes exactly as they were; only after a begin (an end on its
        own would throw the strokes away). */
    void restoreWorkingSizeStrokes()
    {
        if (fullSizeStrokesTaken)
            strokes = std::move (strokesBackup);

        strokesBackup = {};
        fullSizeStrokesTaken = false;
    }

private:
    /** Drops the pending points a render has drawn. Message thread. */
    void dropRenderedPoints()
    {
        const auto drawn = renderedSerial.load();
        const auto kept = std::find_if (pendingSerials.begin(), pendingSerials.end(), [drawn] (uint64_t s)
                                        { return s > drawn; });
        const auto count = std::distance (pendingSerials.begin(), kept);
        pendingSerials.erase (pendingSerials.begin(), kept);
        pendingPoints.erase (pendingPoints.begin(), pendingPoints.begin() + count);
    }

    std::vector<uint64_t> pendingSerials;
    uint64_t nextSerial = 1;
    std::atomic<uint64_t> renderedSerial { 0 };
    bool fullSizeStrokesTaken = false;
};
