/*
 * Saves a project on a worker: the constructor gathers the document, and run writes it to the path
 * in file, which must be set before the worker starts.
 */
#include "app/projects/SaveProjectActivityWindow.h"

#include "app/GenericAppComponent.h"
#include "app/projects/ProjectFile.h"
#include "core/image/SxImageRgbaBytes.h"

#include <new>

SaveProjectActivityWindow::SaveProjectActivityWindow (GenericAppComponent* app)
    : ThreadedActivityWindow ("Saving Project...", 10000)
{
    try
    {
        if (app != nullptr)
            data = app->gatherProjectSave();

        // A null app keeps the default failure already in result.
        if (app != nullptr && data == nullptr)
            result = juce::Result::fail ("There is no photo to save as a project.");
    }
    catch (const std::bad_alloc&)
    {
        result = juce::Result::fail ("There is not enough memory to save the project.");
    }
}

SaveProjectActivityWindow::~SaveProjectActivityWindow()
{
    // run() writes result and reads data and file: the worker ends before they go.
    waitUntilFinished();
}

void SaveProjectActivityWindow::run()
{
    // Without data, result keeps the failure the constructor left.
    if (data != nullptr)
        result = writeProjectSave (*data, juce::File (file));
}
