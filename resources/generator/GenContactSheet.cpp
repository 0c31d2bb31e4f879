#include "GenContactSheet.h"

#include "GenOutput.h"

bool genWriteContactSheet (const std::vector<GenSheetEntry>& entries, int columns, const juce::File& target)
{
    // Each picture at most 120 pixels, once on the kit's grey and once on a checkerboard,
    // with its caption beneath.
    constexpr int cell = 132, labelHeight = 30;
    columns = juce::jmax (1, columns);
    const int rows = juce::jmax (1, ((int) entries.size() + columns - 1) / columns);
    juce::Image sheet (juce::Image::RGB, columns * cell * 2, rows * (cell + labelHeight), true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (24, 24, 24));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const int x = (int) (i % (size_t) columns) * cell * 2, y = (int) (i / (size_t) columns) * (cell + labelHeight);
        const auto greyCell = juce::Rectangle<int> (x + 2, y + 2, cell - 4, cell - 4);
        const auto checkCell = greyCell.translated (cell, 0);
        g.setColour (juce::Colour (52, 52, 52));
        g.fillRect (greyCell);

        for (int cy = 0; cy < checkCell.getHeight(); cy += 8)
            for (int cx = 0; cx < checkCell.getWidth(); cx += 8)
            {
                g.setColour (((cx + cy) / 8) % 2 == 0 ? juce::Colour (200, 200, 200) : juce::Colour (140, 140, 140));
                g.fillRect (checkCell.getX() + cx, checkCell.getY() + cy, juce::jmin (8, checkCell.getWidth() - cx), juce::jmin (8, checkCell.getHeight() - cy));
            }

        for (auto area : { greyCell, checkCell })
            g.drawImageWithin (entries[i].image, area.getX() + 4, area.getY() + 4, area.getWidth() - 8, area.getHeight() - 8, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);

        g.setColour (juce::Colours::white);
        g.setFont (11.0f);
        g.drawFittedText (entries[i].caption, x + 2, y + cell, cell * 2 - 4, labelHeight, juce::Justification::centredTop, 2, 0.7f);
    }

    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    return png.writeImageToStream (sheet, out) && genWriteIfChanged (target, out.getData(), out.getDataSize());
}
