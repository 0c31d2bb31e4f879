#pragma once

// A window holding the real application component, as the kit finds it in the program:
// getAppComponent answers, modal state goes through it, bubbles and sheets land in it.

#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "core/image/SxImageRgbaBytes.h"
#include "tests/guilib/GuiTestWindow.h"

#include <cstdlib>
#include <memory>

class KitTestWindow : public GuiTestWindow
{
public:
    /** customApp: a test's own application component (the window deletes it). */
    /** mainScreen: the application's screen as buildUI leaves it; otherwise the kit's bare
        stage: only the picture view and, docked beside it, the effect panel (where the kit's
        tests place their widgets) and the pan tool show.
    */
    explicit KitTestWindow (int width = 900, int height = 600, GenericAppComponent* customApp = nullptr, bool mainScreen = false)
        : GuiTestWindow (width, height)
    {
        app = customApp != nullptr ? customApp : new GenericAppComponent();
        app->initialise();
        app->buildUI();
        addAndMakeVisible (app);
        app->setBounds (getLocalBounds());

        if (! mainScreen)
        {
            // Hidden, but still there under their IDs: the application's own expressions
            // (the top-bar shadow, the tool and effect panels, the wizards) name them.
            for (auto* child : app->getChildren())
                if (child != app->document && child != app->getEffectControlComponent() && child->getName() != "panTool")
                    child->setVisible (false);

            app->hideTooltipWindow();
            app->document->setBounds ("0, 0, left+parent.width - 256, top+parent.height");
            app->getEffectControlComponent()->setBounds ("parent.width - 256, 0, left + 256, top + parent.height");
        }

        pumpMessages();
    }

    ~KitTestWindow() override
    {
        delete app;
    }

    /** Gives the application a photo, so modal activity may enable its controls again. */
    void loadPhoto (int width = 40, int height = 30)
    {
        photo = std::make_unique<SxImageRgbaBytes> (width, height);
        app->previewImage = photo.get();
        app->setDocumentImage (photo.get());
    }

    /** Buttons ask the pointer where it is: it goes there first, then a fresh click. */
    void clickWithPointer (juce::Point<float> pos)
    {
        juce::Desktop::setMousePosition (localPointToGlobal (pos).roundToInt());
        pumpMessages (20);
        waitPastDoubleClick();
        click (pos);
    }

    /** A view-relative point of the picture view in window coordinates. */
    juce::Point<float> documentPoint (int x, int y) { return positionOf (*app->document, { x, y }); }

    /** Pixel of a component's snapshot (ARGB, not premultiplied). */
    static juce::Colour pixelOf (juce::Component& c, int x, int y)
    {
        const auto shot = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        return shot.getPixelAt (x, y);
    }

    /** With VANTROKE_TEST_SHOTS set, writes a picture of c as <folder>/<name>.png. */
    static void saveShotIfAsked (juce::Component& c, const juce::String& name)
    {
        if (const char* folder = std::getenv ("VANTROKE_TEST_SHOTS"))
        {
            juce::File target (juce::File (folder).getChildFile (name + ".png"));
            target.deleteFile();
            juce::FileOutputStream out (target);
            juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
        }
    }

    GenericAppComponent* app = nullptr;
    std::unique_ptr<SxImageRgbaBytes> photo;
};
