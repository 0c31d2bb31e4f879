// The host hand-off mode of the application component: recognising the host editor that
// started the program, reading the picture it left in the hand-off files and writing the
// edited picture back. No product of this build switches the mode on (detectsHost).

#include "app/GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/SxSettingsWriter.h"
#include "app/host/HostHandOff.h"
#include "core/files/SxAtomicFile.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerManager.h"
#include "platform/SxParentProcess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/dialogs/SxAlertComponent.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

namespace
{
bool takesPixelsBack (int code) noexcept
{
    return code == 2 || code == 9 || code == 10 || code == 11;
}

/** The largest hand-off file read (the pixel blocks' 32-bit lengths cannot say more). */
constexpr juce::int64 maxHostFileBytes = (juce::int64) std::numeric_limits<juce::int32>::max();

bool loadHostFile (const juce::String& path, juce::MemoryBlock& data)
{
    const juce::File file (path);
    const auto size = file.getSize();
    return file.existsAsFile() && size > 0 && size <= maxHostFileBytes && file.loadFileAsData (data) && (juce::int64) data.getSize() == size;
}

} // namespace

void PluginQuitAlertAnswers::controlChanged (juce::Component* control)
{
    const auto name = control != nullptr ? control->getName() : juce::String();

    if (name == "pluginQuitAlertApplyButton")
        app.savePhoto();
    else if (name == "pluginQuitAlertQuitButton")
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->quit();
}

//==============================================================================
bool GenericAppComponent::isHost (int kind)
{
    if (kind == 1)
        return hostKind == 1 || hostKind == 2 || hostKind == 3 || hostKind == 4 || hostKind == 8 || hostKind == 9 || hostKind == 10 || hostKind == 11;

    if (kind == 7)
        return hostKind == 5 || hostKind == 6 || hostKind == 7;

    return hostKind == kind;
}

int GenericAppComponent::detectHostKind()
{
    auto hostText = juce::JUCEApplicationBase::getCommandLineParameters();

    if (hostText != "photoshop ")
    {
        std::printf ("PID: %i; PPID: %i\n", getOwnProcessId(), getParentProcessId());
        std::fflush (stdout);
        const auto parent = getParentProcessImagePath();

        if (parent.isNotEmpty())
            hostText = parent;
    }

    return recogniseHost (hostText);
}

void GenericAppComponent::prepareHandOffPaths()
{
    if (hostRequiresOriginalSize() || ! isHost (1))
        return;

    juce::Thread::sleep (500);
    const auto profile = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    handOffFlagPath = profile.getChildFile (hostFlagFileName).getFullPathName();
    handOffImagePath = profile.getChildFile (hostImageFileName).getFullPathName();
    handOffDataPath = profile.getChildFile (hostDataFileName).getFullPathName();
    handOffActionDataPath = profile.getChildFile (hostActionDataFileName).getFullPathName();
}

bool GenericAppComponent::readHostHeader()
{
    juce::MemoryBlock data;
    HostImageFile file;

    if (! loadHostFile (handOffImagePath, data) || readHostImageHeader (data.getData(), data.getSize(), file).failed())
        return false;

    hostEffectName = file.effectName;
    hostRepeatLength = file.repeatLength;
    return true;
}

void GenericAppComponent::openHandOffSession()
{
    if (! takesPixelsBack (hostKind))
        return;

    // The host waits while its flag file exists; a missing or bad hand-off ends the session.
    if (! juce::File (handOffFlagPath).existsAsFile() || ! readHostHeader())
        endHostSession (hostSessionExitCode);
}

void GenericAppComponent::startHostSession()
{
    if (! isHost (1) || ! takesPixelsBack (hostKind))
        return;

    if (! readHostHeader())
    {
        endHostSession (hostSessionExitCode);
        return;
    }

    if (! isLayerStackMode())
        selectEffectGroupByName (hostEffectName, 0, true);

    startTimer (loadHostDataTimerId, 325);
}

void GenericAppComponent::endHostSession (int exitCode)
{
    std::cerr << "The host's hand-off files are missing or damaged." << std::endl;

    // The process ends without its destructors: what was saved reaches the disk first.
    if (settingsWriter != nullptr)
        settingsWriter->flush();

    std::_Exit (exitCode);
}

bool GenericAppComponent::loadHostData()
{
    if (! isHost (1) || ! takesPixelsBack (hostKind))
        return false;

    // The hand-off is read once: the file is gone after this read, and a timed load still
    // pending would find nothing and end the session (it would come during the render).
    stopTimer (loadHostDataTimerId);

    juce::MemoryBlock data;
    HostImageFile file;
    std::unique_ptr<SxImageRgbaBytes> picture;
    std::vector<uint8_t> mask;

    try
    {
        if (loadHostFile (handOffImagePath, data) && readHostImageFile (data.getData(), data.getSize(), file).wasOk())
            picture = convertHostPixels (file, hostRequiresOriginalSize(), mask);
    }
    catch (const std::bad_alloc&)
    {
        picture.reset();
    }

    if (picture == nullptr)
    {
        endHostSession (hostSessionExitCode);
        return false;
    }

    hostEffectName = file.effectName;
    hostRepeatLength = file.repeatLength;
    hostImageRecord = file.record;
    hostProfile = std::move (file.profile); // a copy of an empty block hands memcpy a null pointer
    hostMask = std::move (mask);
    previewMask.reset();
    convertHostImageToSrgb (*picture);
    replaceOriginalImage (std::move (picture));

    if (! hostRequiresOriginalSize())
        juce::File (handOffImagePath).deleteFile();

    applyHostActionData();

    if (hostRepeatLength == 0 && document != nullptr)
        document->fitInWindow (false);

    return true;
}

bool GenericAppComponent::handBackToHost()
{
    if (! isHost (1) || ! takesPixelsBack (hostKind))
        return false;

    juce::MemoryBlock pixels;
    bool wrongSize = false, outOfMemory = false;

    // Both roads convert on the render's worker, under its window: the message thread only
    // writes the finished bytes.
    const auto toHostLayout = [this, &pixels, &wrongSize, &outOfMemory] (SxImageRgbaBytes& result)
    {
        wrongSize = hostRequiresOriginalSize() && (result.width != hostImageRecord.getWidth() || result.height != hostImageRecord.getHeight());

        if (wrongSize)
            return;

        try
        {
            pixels = encodeResultForHost (result);
        }
        catch (const std::bad_alloc&)
        {
            outOfMemory = true;
            pixels.reset();
        }
    };

    const juce::Component::SafePointer<GenericAppComponent> alive (this);
    auto result = hostRepeatPending ? renderHostRepeat (toHostLayout) : renderFullSizeThen (toHostLayout);

    if (alive == nullptr)
        return true; // the window closed during the render: nothing goes back

    if (result == nullptr)
    {
        reportSaveFailure (lastSaveError.isNotEmpty() ? lastSaveError : juce::String ("There is no picture to hand back."));
        return true;
    }

    result.reset();

    if (outOfMemory)
    {
        reportSaveFailure ("There is not enough memory to hand the picture back to the host.");
        return true;
    }

    if (wrongSize)
    {
        new SxAlertComponent ("HostSizeAlert", getProductName(), "The host requires the original image dimensions. Undo the crop or resize before applying.", nullptr);
        return true;
    }

    if (releasesFullSizeAfterHandOff())
        return true;

    SxPropertySet action;

    if (auto* effect = layerManager != nullptr ? layerManager->getEffectLayer() : nullptr)
    {
        if (isLayerStackMode())
            layerManager->saveToPropertySet (action, nullptr);
        else
            effect->saveToPropertySet (action, nullptr);

        action.setValue ("EffectName", effect->getDisplayName());
    }

    const auto actionText = makeHostActionData (action);

    const juce::File imageFile (handOffImagePath), dataFile (handOffDataPath);

    if (imageFile.existsAsFile())
        dataFile.deleteFile();

    const auto contents = makeHostReturnFile (getApplicationName(), actionText, pixels);

    if (! writeFileAtomically (imageFile, 16384, [&contents] (juce::OutputStream& out)
                               { return out.write (contents.getData(), contents.getSize()); }))
    {
        reportSaveFailure ("The picture could not be handed back to the host.");
        return true;
    }

    // The data file holding 32 tells the host that the picture is complete.
    dataFile.deleteFile();
    juce::MemoryOutputStream done;
    done.writeInt (32);
    dataFile.replaceWithData (done.getData(), done.getDataSize());
    handedBackToHost = true;
    requestQuit();
    return true;
}

juce::MemoryBlock GenericAppComponent::encodeResultForHost (SxImageRgbaBytes& result)
{
    const auto& r = hostImageRecord;

    // The host's selection keeps the unchanged photo outside it.
    if (originalImage != nullptr)
        if (const auto mask = makeHostMaskForPhoto())
            applyHostMask (result, *originalImage, *mask);

    convertSrgbToHostProfile (result);

    // The selection plane of a 5-plane layout goes back as the host sent it.
    std::vector<uint8_t> mask;

    if (hostMask.size() == (size_t) r.getWidth() * (size_t) r.getHeight() && result.width == r.getWidth() && result.height == r.getHeight())
        mask = hostMask;

    return encodeHostPixels (result, r, hostRequiresOriginalSize(), mask);
}

void GenericAppComponent::enterPhotosHostMode()
{
    hostKind = hostPhotos;

    // The host supplies the photo and takes it back: its button replaces the save and
    // get-photo buttons of a screen already built.
    for (auto* name : { "savePhotoButton", "getPhotoButton" })
        if (auto* old = findScreenChild (name); old != nullptr && old->getParentComponent() == this)
            delete old;

    const auto packed = [] (juce::uint8 r, juce::uint8 g, juce::uint8 b)
    { return packedKitFromColour (juce::Colour (r, g, b)); };

    auto* apply = new SxRoundRectangleButton ("savePhotoButton", "Apply to Photo", {}, 0, packed (79, 195, 212), packed (129, 129, 129), packed (39, 39, 39), packed (49, 49, 49));
    addAndMakeVisible (apply);
    apply->setBounds ("15, 5, left + 130, top + 24");
    apply->addListener (this);
    apply->setTooltip ("Apply your image back to Photos.");

    // An edit control like the save button it replaces: off while there is nothing to apply.
    addModalControlledComponent (apply);
    apply->setEnabled (controlsEnabled);
    menuItemsChanged();
}

void GenericAppComponent::photosHostRenderCompleted()
{
    if (! isHost (hostPhotos) || renderCompleteSeen)
        return;

    renderCompleteSeen = true;
    startTimer (photosPresetTimerId, 100);
}

void GenericAppComponent::applyPhotosHostPreset()
{
    if (isHost (hostPhotos) && pendingPresetPath.isNotEmpty())
        presetChosen (juce::File (pendingPresetPath));
}

bool GenericAppComponent::confirmPluginQuit()
{
    if (! isPluginMode())
        return true;

    if (pluginAlertAnswers == nullptr)
        pluginAlertAnswers = std::make_unique<PluginQuitAlertAnswers> (*this);

    // The alert shows and deletes itself.
    new SxPluginAlertComponent ("pluginQuitAlert", "Quit or Apply?", "Plugin is active, would you like to Quit or Apply?", pluginAlertAnswers.get());
    return false;
}
