// The host hand-off mode's picture roads: the host's colour profile, the host's selection
// (in the view and in the picture handed back), the repeat of an earlier edit from its
// action data, and the hosts that take a file back instead of pixels.

#include "app/GenericAppComponent.h"

#include "app/host/HostColourProfile.h"
#include "app/host/HostHandOff.h"
#include "app/presets/PresetFile.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayerManager.h"

#include <iostream>

namespace
{
// These codes get a saved file, while handBackToHost serves 2, 9, 10 and 11. The two sets do not
// overlap, so host 8 can only take the file road and host 9 only the pixel road.
bool takesFileBack (int code) noexcept
{
    return code == 3 || code == 4 || code == 8;
}

bool sameSize (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b) noexcept
{
    return a.width == b.width && a.height == b.height;
}

/** The action-data file, read whole only when its size is plausible. */
juce::Result loadHostActionDataFile (const juce::String& path, SxPropertySet& settings)
{
    const juce::File file (path);
    const auto size = file.getSize();
    juce::MemoryBlock data;

    // The size is tested before the read, so an oversized file never reaches memory. An empty file
    // fails here as well.
    if (! file.existsAsFile() || size <= 0 || size > (juce::int64) maxHostActionDataBytes || ! file.loadFileAsData (data))
        return juce::Result::fail ("The host's action data is missing or too large.");

    return readHostActionData (data.getData(), data.getSize(), settings);
}
} // namespace

//==============================================================================
bool GenericAppComponent::convertHostImageToSrgb (SxImageRgbaBytes& image)
{
    return convertWithHostProfile (image, HostProfileDirection::hostToSrgb);
}

bool GenericAppComponent::convertSrgbToHostProfile (SxImageRgbaBytes& image)
{
    return convertWithHostProfile (image, HostProfileDirection::srgbToHost);
}

// Returns true only when the pixels were converted. False is no reason to stop: the image goes on
// with the colours it had, and loadHostData and encodeResultForHost both carry on.
bool GenericAppComponent::convertWithHostProfile (SxImageRgbaBytes& image, HostProfileDirection direction)
{
    // A host that sent no profile is an ordinary case and passes without a message. loadHostData
    // has to store the new profile before it converts, because this reads the member.
    if (! isHost (1) || hostProfile.isEmpty())
        return false;

    if (convertImageWithHostProfile (image, hostProfile.getData(), hostProfile.getSize(), direction))
        return true;

    std::cerr << "The host's colour profile cannot be used: the picture is " << (direction == HostProfileDirection::hostToSrgb ? "taken" : "handed back") << " unconverted." << std::endl;
    return false;
}

//==============================================================================
std::unique_ptr<SxImageAlphaByte> GenericAppComponent::makeHostMaskForPhoto() const
{
    const int width = hostImageRecord.getWidth(), height = hostImageRecord.getHeight();

    // The mask must hold one byte per pixel of the host's record: a 4 by 3 picture needs exactly
    // 12. Any other size, an empty mask included, gives null, and encodeResultForHost then leaves
    // the whole edit in place.
    if (originalImage == nullptr || originalImage->isEmpty() || width <= 0 || height <= 0 || hostMask.size() != (size_t) width * (size_t) height)
        return nullptr;

    auto mask = std::make_unique<SxImageAlphaByte> (width, height);

    // Rows lie end to end without padding, so in a picture 4 wide row 2 starts at byte 8. The
    // offset is computed in size_t to keep large pictures clear of int overflow.
    for (int y = 0; y < height; ++y)
        mask->setRow (hostMask.data() + (size_t) y * (size_t) width, y);

    // A crop changed the photo: the selection follows it as the picture was scaled.
    if (width != originalImage->width || height != originalImage->height)
        mask->resize (originalImage->width, originalImage->height, 1);

    return mask;
}

// Changes result in place. All three sizes must agree before the first pixel is touched, so a
// false return leaves result as it was.
bool GenericAppComponent::applyHostMask (SxImageRgbaBytes& result, const SxImageRgbaBytes& photo, const SxImageAlphaByte& mask)
{
    if (! isPluginMode() || ! sameSize (result, photo) || mask.width != photo.width || mask.height != photo.height)
        return false;

    compositeOverMasked (result, photo, mask);
    result.multiplyAlphaBy (photo);
    return true;
}

void GenericAppComponent::maskCompositeForHost()
{
    // The same codes stand in takesPixelsBack beside handBackToHost, which is local to its own
    // source. A host added to one list has to be added to the other.
    const bool takesPixelsBack = hostKind == 2 || hostKind == 9 || hostKind == 10 || hostKind == 11;

    if (! takesPixelsBack || previewMask == nullptr || compositeImage == nullptr || previewImage == nullptr)
        return;

    if (! sameSize (*compositeImage, *previewImage) || previewMask->width != previewImage->width || previewMask->height != previewImage->height)
        return;

    // The masking works on a clone, so the composite that was rendered keeps its own pixels.
    // release() passes the clone's ownership to the SxRef, which hostMaskedComposite then holds
    // for as long as compositeImage points at it.
    auto shown = SxRef<SxImageRgbaBytes>::adopt (compositeImage->clone().release());
    compositeOverMasked (*shown, *previewImage, *previewMask);
    compositeImage = shown.get();
    hostMaskedComposite = std::move (shown); // the view moves to it before the old copy goes
}

//==============================================================================
void GenericAppComponent::applyHostActionData()
{
    // Length 0 means there is no earlier edit to repeat: the user edits in the window, and nothing
    // is read from the action data.
    if (hostRepeatLength == 0)
    {
        rebuildDocument (false);
        refreshControls();
        return;
    }

    // The repeat is unseen: no preview render starts while it runs.
    const juce::ScopedValueSetter<bool> hold (batchRunning, true);
    rebuildDocument (false);

    SxPropertySet settings;

    if (const auto read = loadHostActionDataFile (handOffActionDataPath, settings); read.failed())
    {
        std::cerr << read.getErrorMessage() << std::endl;
        // endHostSession leaves through std::_Exit, so a repeat with unreadable settings hands
        // nothing back.
        endHostSession (hostSessionExitCode);
        return;
    }

    // The two branches mirror what handBackToHost writes: the whole stack in layer-stack mode,
    // otherwise one effect's settings with its display name under "EffectName".
    if (isLayerStackMode())
    {
        if (layerManager != nullptr)
        {
            layerManager->loadFromPropertySet (settings, this, nullptr, false);
            layerManager->markAllLayersChanged();
        }
    }
    else
    {
        refreshControls();
        // The group must be selected before getGroupEffects is asked, since the index found below
        // counts within that group.
        selectEffectGroupByName (hostEffectName, 0, true);
        const auto name = settings.getValue ("EffectName");
        const auto effects = getGroupEffects();
        int index = -1;

        // The loop runs to the end, so the last match wins: with names A, B, A and a search for A,
        // index ends at 2. It stays -1 when nothing matches.
        for (int i = 0; i < (int) effects.size(); ++i)
            if (effects[(size_t) i] != nullptr && effects[(size_t) i]->getDisplayName() == name)
                index = i;

        // Settings of an effect this group does not have would be applied to another one.
        if (index < 0)
        {
            std::cerr << "The host's action data names no effect of the group: " << name << std::endl;
            endHostSession (hostSessionExitCode);
            return;
        }

        // The effect is selected first, because getEffectLayer below must return the one these
        // settings belong to.
        selectEffect (index, false);

        if (auto* effect = layerManager != nullptr ? layerManager->getEffectLayer() : nullptr)
        {
            effect->loadFromPropertySet (settings, nullptr);
            effect->markChanged (true);
        }
    }

    // The hand-back renders the host's picture directly, without the preview road.
    const juce::ScopedValueSetter<bool> repeat (hostRepeatPending, true);
    // While hostRepeatPending is set, handBackToHost renders through renderHostRepeat. Both scoped
    // setters restore their flags on leaving, so a later save takes the ordinary road.
    savePhoto();
}

//==============================================================================
bool GenericAppComponent::handFileBackToHost()
{
    // False means that this host does not take a file and nothing was done. From here on the
    // result is true even after a failure, which has then been reported already.
    if (! isHost (1) || ! takesFileBack (hostKind))
        return false;

    const juce::Component::SafePointer<GenericAppComponent> alive (this);
    auto rendered = renderFullSize();

    if (alive == nullptr)
        return true; // the window closed during the render

    // The render lands in a local first. Assigning it straight to the member would write into a
    // destroyed component if the window had closed meanwhile.
    fullSizeImage = std::move (rendered);

    if (fullSizeImage == nullptr)
    {
        reportSaveFailure (lastSaveError.isNotEmpty() ? lastSaveError : juce::String ("There is no photo to save."));
        return true;
    }

    const auto written = writeSavedImage (currentFile, *fullSizeImage);
    // The full-size picture is released as soon as it is written, whether or not the write
    // succeeded.
    fullSizeImage.reset();

    if (written.failed())
    {
        reportSaveFailure (written.getErrorMessage());
        return true;
    }

    // Photos also gets the settings as a preset, from the whole stack or the single effect. If
    // that write fails the program stays open, although the picture is already on disk.
    if (hostKind == hostPhotos && hostPresetPath.isNotEmpty())
    {
        SxPropertySet settings;

        if (isLayerStackMode() && layerManager != nullptr)
            layerManager->saveToPropertySet (settings, nullptr);
        else if (auto* effect = layerManager != nullptr ? layerManager->getEffectLayer() : nullptr)
            effect->saveToPropertySet (settings, nullptr);

        if (! writeVer2PresetFile (juce::File (hostPresetPath), settings))
        {
            reportSaveFailure ("The settings could not be handed back to Photos.");
            return true;
        }
    }

    // Set only after every required write has succeeded, and before the quit is requested.
    handedBackToHost = true;
    requestQuit();
    return true;
}
