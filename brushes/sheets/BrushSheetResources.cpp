/*
 * Reads a description and an atlas from the resource archive and joins them into one sheet,
 * handing out nothing unless both were found.
 */
#include "brushes/sheets/BrushSheetResources.h"

#include "brushes/sheets/SpriteSheet.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"

std::unique_ptr<SpriteSheet> loadSpriteSheetFromResources (const juce::String& name, float scale)
{
    juce::MemoryBlock description;
    appendResourceArchiveEntry (resourceFolderBrushSheets, name + resourceBrushDescriptionSuffix, description);
    std::unique_ptr<SxImageRgbaBytes> atlas (loadResourceArchiveRgbaImage (resourceFolderBrushSheets, name));

    if (description.isEmpty() || atlas == nullptr || atlas->isEmpty())
        return {};

    auto sheet = std::make_unique<SpriteSheet>();
    // release() gives up the raw atlas to the sheet, whose ownsImage flag then settles whether the
    // sheet deletes it.
    sheet->loadDescription (atlas.release(), juce::String::fromUTF8 ((const char*) description.getData(), (int) description.getSize()), scale);
    return sheet;
}
