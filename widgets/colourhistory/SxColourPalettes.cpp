/*
 * Turns a name typed by the user into a pair of files in the palette folder and writes a palette
 * there. saveColourPaletteAsking() resolves the name, then writes at once or, when the palette
 * exists, after the dialog's answer. The swatch painter is reached through one global services
 * pointer; without it a flat picture is written, so saving does not depend on it.
 */
#include "widgets/colourhistory/SxColourPalettes.h"

#include "core/files/SxAtomicFile.h"
#include "core/files/SxJpegEncoder.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"

#include <memory>

namespace
{
SxColourPaletteServices* installedServices = nullptr;
}

SxColourPaletteServices* getColourPaletteServices() noexcept
{
    return installedServices;
}

// Keeps the pointer without owning it, so the object must stay alive until another one or null is
// set.
void setColourPaletteServices (SxColourPaletteServices* services) noexcept
{
    installedServices = services;
}

juce::File getColourPaletteFolder()
{
    return getProductFolder().getChildFile ("ColorPalettes");
}

std::optional<SxPaletteFiles> resolvePaletteFiles (const juce::String& name)
{
    const auto trimmed = name.trim();

    // The name is the user's text: it names a file in the folder, never a path.
    if (trimmed.isEmpty() || trimmed.containsAnyOf ("/\\") || trimmed == "." || trimmed == "..")
        return std::nullopt;

    // Separators are refused above because this call strips them: "a/b" would quietly become "ab".
    // Stripping can also leave nothing, as with "?", so the result is checked again.
    const auto legal = juce::File::createLegalFileName (trimmed);

    if (legal.isEmpty() || legal == "." || legal == "..")
        return std::nullopt;

    const auto folder = getColourPaletteFolder();
    const auto base = folder.getChildFile (legal);

    if (base.getParentDirectory() != folder || base.getFileNameWithoutExtension().isEmpty())
        return std::nullopt;

    SxPaletteFiles files;
    // An extension in the name is replaced, not kept: "Sunset.old" becomes Sunset.opl and
    // Sunset.jpg.
    files.palette = base.withFileExtension (".opl");
    files.swatch = files.palette.withFileExtension (".jpg");
    return files;
}

bool writeColourPalette (const SxPaletteFiles& files, const SxPropertySet& palette, const std::vector<uint32_t>& colours)
{
    const auto xml = palette.createPlistXml();

    if (xml == nullptr || ! files.palette.getParentDirectory().createDirectory())
        return false;

    SxImageRgbaBytes swatch (200, 200);

    if (auto* services = getColourPaletteServices())
        services->drawColourSwatchGrid (swatch, colours);
    else
        swatch.fill (0xFFu);

    // The swatch goes first, so a failure here leaves an existing palette file as it was.
    const bool swatchWritten = writeFileAtomically (files.swatch, 65536, [&swatch] (juce::OutputStream& out)
                                                    { return encodeJpegImage (swatch, 0.8f, {}, out); });

    if (! swatchWritten)
        return false;

    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    const auto document = xml->toString (format);

    // The text goes out as UTF-8 without a byte order mark, in line with the encoding set above;
    // the null leaves its line breaks unchanged.
    return writeFileAtomically (files.palette, 65536, [&document] (juce::OutputStream& out)
                                { return out.writeText (document, false, false, nullptr); });
}

void saveColourPaletteAsking (const juce::String& name, const SxPropertySet& palette, const std::vector<uint32_t>& colours, juce::Component* associated, std::function<void()> onSaved)
{
    const auto files = resolvePaletteFiles (name);

    if (! files)
        return;

    // The dialog answers after this function has returned, so the lambda holds copies of what it
    // needs. The shared pointer lets the lambda itself be copied without copying the set again.
    auto set = std::make_shared<SxPropertySet> (palette);
    auto write = [files = *files, set, colours, onSaved]
    {
        if (writeColourPalette (files, *set, colours) && onSaved)
            onSaved();
    };

    if (! files->palette.existsAsFile())
    {
        write();
        return;
    }

    // The question shows the resolved name, so typing "Sunset.old" asks about "Sunset". A result
    // of 0 means Cancel and leaves both files alone.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Replace Palette?", "A color palette named \"" + files->palette.getFileNameWithoutExtension() + "\" already exists. Do you want to replace it?", "OK", "Cancel", associated, juce::ModalCallbackFunction::create ([write] (int result)
                                                                                                                                                                                                                                                                                            {
                                                                                 if (result != 0)
                                                                                     write(); }));
}
