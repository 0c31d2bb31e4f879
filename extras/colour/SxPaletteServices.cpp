/*
 * Connects the colour widgets to the palette panel, the swatch painter and the colour chooser
 * through one shared service object.
 */
#include "extras/colour/SxPaletteServices.h"

#include "artistic/SxColourSwatchGrid.h"
#include "extras/colour/SxColorPaletteList.h"
#include "extras/colour/SxColourSelectorBase.h"

namespace
{
class PaletteServices : public SxColourPaletteServices
{
public:
    void showColorPaletteList (SxColorPaletteListCallback& requester) override
    {
        (new SxColorPaletteList())->show (requester); // it deletes itself after closing
    }

    // The leading :: in the body names the free function; without it this method would be found
    // first.
    void drawColourSwatchGrid (SxImageRgbaBytes& image, const std::vector<uint32_t>& colours) override
    {
        ::drawColourSwatchGrid (image, colours);
    }

    std::unique_ptr<SxColourSelectorAccess> createColourSelector (int sectionsToShow, int edgeGap, int gapAroundColourSpace) override
    {
        return std::make_unique<SxColourSelectorBase> (sectionsToShow, edgeGap, gapAroundColourSpace);
    }
};
} // namespace

void installColourPaletteServices()
{
    // Static, so the address handed over stays valid after the return.
    static PaletteServices services;
    setColourPaletteServices (&services);
}
