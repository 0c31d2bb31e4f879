#include "app/projects/SaveProjectActivityWindow.h"

#include "app/GenericAppComponent.h"

SaveProjectActivityWindow::SaveProjectActivityWindow (GenericAppComponent* app)
    : ThreadedActivityWindow ("Saving Project...", 10000), appComponent (app)
{
}

SaveProjectActivityWindow::~SaveProjectActivityWindow()
{
    // run() writes result and reads file: the worker ends before they go.
    while (isThreadRunning())
        juce::Thread::sleep (5);
}

void SaveProjectActivityWindow::run()
{
    if (appComponent != nullptr)
    {
        appComponent->saveProject (juce::File (file));
        result = appComponent->lastProjectSaveResult;
    }
}
