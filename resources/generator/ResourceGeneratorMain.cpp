// vantroke_resgen: draws every picture of the resource archive from seeded noise and
// writes the archive (Vantroke.bin), optionally with a contact sheet of all pictures.
// The same sources always give the same archive, byte for byte.
//
//   vantroke_resgen <archive.bin> [--contact-sheet <sheet.png>] [--threads <n>]
//   vantroke_resgen --single <folder> <name> <file>   (one entry's stored bytes)

#include "TexBrushSheets.h"
#include "TexCatalogue.h"
#include "TexLibrary.h"
#include "GenOutput.h"

#include "core/files/SxAtomicFile.h"
#include "core/resources/SxResourceArchiveWriter.h"
#include "core/resources/SxResourceNames.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

#include <time.h>

namespace
{
constexpr int thumbnailSize = 130; // twice the 65-pixel list cells
constexpr int previewSize = 256; // one half of a contact-sheet cell
constexpr float greyQuality = 0.92f;
constexpr float colourQuality = 0.9f;

uint8_t toByte (float v) noexcept
{
    return (uint8_t) (texClamp01 (v) * 255.0f + 0.5f);
}

juce::Image toImage (const TexColourPlane& plane)
{
    juce::Image image (juce::Image::RGB, plane.width, plane.height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            data.setPixelColour (x, y, juce::Colour (toByte (plane.red.at (x, y)), toByte (plane.green.at (x, y)), toByte (plane.blue.at (x, y))));

    return image;
}

juce::Image toImage (const TexPlane& plane)
{
    return toImage (texGreyToColour (plane));
}

juce::MemoryBlock encodeJpeg (const juce::Image& image, float quality)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (quality);

    if (! jpeg.writeImageToStream (image, out))
        throw std::runtime_error ("JPEG encoding failed");

    return out.getMemoryBlock();
}

/** A relief strength that gives every texture a similar depth of light and shade:
    the steepest tenth of its slopes are lit at about the same angle. */
float reliefFor (const TexPlane& height)
{
    std::vector<float> slopes;
    slopes.reserve (height.pixels.size() / 16 + 1);

    for (int y = 1; y + 1 < height.height; y += 4)
        for (int x = 1; x + 1 < height.width; x += 4)
            slopes.push_back (std::abs (height.at (x + 1, y) - height.at (x - 1, y))
                              + std::abs (height.at (x, y + 1) - height.at (x, y - 1)));

    if (slopes.empty())
        return 3.0f;

    const auto tenth = slopes.begin() + (std::ptrdiff_t) (slopes.size() * 9 / 10);
    std::nth_element (slopes.begin(), tenth, slopes.end());
    return juce::jlimit (1.0f, 60.0f, 0.9f / std::max (*tenth, 1.0e-4f));
}

/** The surface of a grey texture as the user sees it: lit paper, warm white. */
TexColourPlane litPaper (const TexPlane& height, bool wrap)
{
    const TexPlane lit = texShade (height, reliefFor (height), wrap);
    TexColourPlane colour = texGreyToColour (lit);

    for (size_t i = 0; i < lit.pixels.size(); ++i)
    {
        const float v = 0.25f + 0.85f * lit.pixels[i];
        colour.red.pixels[i] = 0.98f * v;
        colour.green.pixels[i] = 0.96f * v;
        colour.blue.pixels[i] = 0.92f * v;
    }

    return colour;
}

/** A square region of the plane at full resolution; for tiles it straddles the
        corner where four copies meet, so a seam would show. */
TexPlane detailOf (const TexPlane& plane, int size, bool tiles)
{
    TexPlane region (size, size);
    const int left = tiles ? plane.width - size / 2 : (plane.width - size) / 2;
    const int top = tiles ? plane.height - size / 2 : (plane.height - size) / 2;

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            region.at (x, y) = plane.atWrapped (left + x, top + y);

    return region;
}

TexColourPlane squareCentre (const TexColourPlane& plane, int size)
{
    const int side = std::min (plane.width, plane.height);
    TexColourPlane square (side, side);
    const int left = (plane.width - side) / 2, top = (plane.height - side) / 2;

    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            square.red.at (x, y) = plane.red.at (left + x, top + y);
            square.green.at (x, y) = plane.green.at (left + x, top + y);
            square.blue.at (x, y) = plane.blue.at (left + x, top + y);
        }
    }

    return size == side ? square : texResize (square, size, size);
}

struct BuiltEntry
{
    juce::MemoryBlock data, thumbnail;
    juce::Image overview, detail; // for the contact sheet
    juce::String error;
    double seconds = 0.0;
};

BuiltEntry buildEntry (const TexEntryRecipe& recipe, bool wantPreviews)
{
    BuiltEntry built;

    if (recipe.makeGrey)
    {
        const TexPlane plane = recipe.makeGrey();
        built.data = encodeJpeg (toImage (plane), greyQuality);

        if (recipe.thumbnailFolder.isNotEmpty())
        {
            const TexPlane region = recipe.tiles ? detailOf (plane, 512, true) : texResize (plane, 512, 512, false);
            built.thumbnail = encodeJpeg (toImage (texResize (litPaper (region, recipe.tiles), thumbnailSize, thumbnailSize)),
                                          colourQuality);
        }

        if (wantPreviews)
        {
            built.overview = toImage (texResize (plane, previewSize, previewSize * plane.height / plane.width, recipe.tiles));
            built.detail = toImage (litPaper (detailOf (plane, previewSize, recipe.tiles), true));
        }
    }
    else
    {
        const TexColourPlane paper = recipe.makeColour();
        built.data = encodeJpeg (toImage (paper), colourQuality);

        if (recipe.thumbnailFolder.isNotEmpty())
            built.thumbnail = encodeJpeg (toImage (squareCentre (paper, thumbnailSize)), colourQuality);

        if (wantPreviews)
        {
            built.overview = toImage (texResize (paper, previewSize, previewSize * paper.height / paper.width));
            TexColourPlane detail (previewSize, previewSize);

            for (int y = 0; y < previewSize; ++y)
            {
                for (int x = 0; x < previewSize; ++x)
                {
                    const int sx = (paper.width - previewSize) / 2 + x, sy = (paper.height - previewSize) / 2 + y;
                    detail.red.at (x, y) = paper.red.at (sx, sy);
                    detail.green.at (x, y) = paper.green.at (sx, sy);
                    detail.blue.at (x, y) = paper.blue.at (sx, sy);
                }
            }

            built.detail = toImage (detail);
        }
    }

    return built;
}

/** CPU time of the calling thread, for the per-picture costs in the legend. */
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Builds every entry on a few threads; the results do not depend on the order. */
std::vector<BuiltEntry> buildAll (const std::vector<TexEntryRecipe>& catalogue, int threads, bool wantPreviews)
{
    std::vector<BuiltEntry> built (catalogue.size());
    std::atomic<size_t> nextIndex { 0 };

    const auto work = [&]
    {
        // The costly pictures sit at the end of the catalogue: starting there keeps
        // every thread busy until the end.
        for (size_t taken = nextIndex++; taken < catalogue.size(); taken = nextIndex++)
        {
            const size_t i = catalogue.size() - 1 - taken;

            try
            {
                const auto start = threadSeconds();
                built[i] = buildEntry (catalogue[i], wantPreviews);
                built[i].seconds = threadSeconds() - start;
            }
            catch (const std::exception& e)
            {
                built[i].error = e.what();
            }
        }
    };

    std::vector<std::thread> workers;

    for (int t = 1; t < threads; ++t)
        workers.emplace_back (work);

    work();

    for (auto& w : workers)
        w.join();

    return built;
}

bool writeContactSheet (const std::vector<TexEntryRecipe>& catalogue, const std::vector<BuiltEntry>& built,
                        const std::vector<TexBrushSheetEntry>& brushSheets, const juce::File& target)
{
    constexpr int columns = 6, gap = 8;
    const int cellWidth = 2 * previewSize + gap, cellHeight = previewSize + gap;
    const int rows = ((int) built.size() + columns - 1) / columns;
    // The brush sheets follow in a strip of their own, on a checkerboard that shows alpha.
    int brushStripHeight = 0;
    for (const auto& entry : brushSheets)
        if (entry.preview.isValid())
            brushStripHeight += entry.preview.getHeight() + gap;
    juce::Image sheet (juce::Image::RGB, columns * cellWidth + gap, rows * cellHeight + gap + brushStripHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff30343a));

    for (size_t i = 0; i < built.size(); ++i)
    {
        const int x = gap + (int) (i % columns) * cellWidth, y = gap + (int) (i / columns) * cellHeight;
        g.drawImageAt (built[i].overview, x, y);
        g.drawImageAt (built[i].detail, x + previewSize, y);
        std::cout << "  cell " << i << " (row " << i / columns << ", column " << i % columns << "): "
                  << catalogue[i].folder << "\\" << catalogue[i].name << ", "
                  << juce::String (built[i].seconds, 2) << " s\n";
    }

    int stripY = gap + rows * cellHeight;
    for (const auto& entry : brushSheets)
    {
        if (! entry.preview.isValid())
            continue;
        const juce::Rectangle<int> area (gap, stripY, entry.preview.getWidth(), entry.preview.getHeight());
        g.fillCheckerBoard (area.toFloat(), 8.0f, 8.0f, juce::Colour (0xff808080), juce::Colour (0xffa0a0a0));
        g.drawImageAt (entry.preview, area.getX(), area.getY());
        std::cout << "  brush strip at y " << stripY << ": " << entry.name << "\n";
        stripY += entry.preview.getHeight() + gap;
    }

    juce::PNGImageFormat png;
    return writeFileAtomically (target, 65536, [&] (juce::OutputStream& out)
                                { return png.writeImageToStream (sheet, out); });
}

int fail (const juce::String& message)
{
    std::cerr << "vantroke_resgen: " << message << std::endl;
    return 1;
}
} // namespace

/** Writes the stored bytes of one entry, so a test can check that drawing it again
    gives exactly what the archive holds. */
static int writeSingleEntry (const juce::String& folder, const juce::String& name, const juce::File& target)
{
    for (const auto& recipe : texBuildCatalogue())
    {
        if (recipe.folder == folder && recipe.name == name)
        {
            const auto built = buildEntry (recipe, false);
            const auto written = writeFileAtomically (target, 65536, [&] (juce::OutputStream& out)
                                                      { return out.write (built.data.getData(), built.data.getSize()); });
            return written ? 0 : fail ("cannot write " + target.getFullPathName());
        }
    }

    return fail ("no entry " + folder + "\\" + name);
}

int main (int argc, char* argv[])
{
    const GenJuceShutdown shutdown;
    if (argc == 5 && juce::String (argv[1]) == "--single")
        return writeSingleEntry (argv[2], argv[3], juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]));

    juce::File archive, contactSheet;
    int threads = (int) juce::jlimit (1u, 8u, std::thread::hardware_concurrency());

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--contact-sheet" && i + 1 < argc)
            contactSheet = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--threads" && i + 1 < argc)
            threads = juce::jlimit (1, 64, juce::String (argv[++i]).getIntValue());
        else if (archive == juce::File() && ! arg.startsWith ("--"))
            archive = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            return fail ("usage: vantroke_resgen <archive.bin> [--contact-sheet <sheet.png>] [--threads <n>]");
    }

    if (archive == juce::File())
        return fail ("usage: vantroke_resgen <archive.bin> [--contact-sheet <sheet.png>] [--threads <n>]");

    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const auto catalogue = texBuildCatalogue();
    const auto built = buildAll (catalogue, threads, contactSheet != juce::File());
    SxResourceArchiveWriter writer (1);

    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& recipe = catalogue[i];

        if (built[i].error.isNotEmpty())
            return fail ("cannot draw " + recipe.folder + "\\" + recipe.name + ": " + built[i].error);

        writer.addEntry (recipe.folder, texStoredName (recipe), built[i].data);

        if (recipe.thumbnailFolder.isNotEmpty())
            writer.addEntry (recipe.thumbnailFolder, texStoredName (recipe), built[i].thumbnail);
    }

    writer.setOptionText (resourceFolderPaperTextures, texOptionText (catalogue, resourceFolderPaperTextures));

    // The brush sprite sheets: PNG atlases and their descriptions.
    const auto brushSheets = texBuildBrushSheets();

    for (const auto& entry : brushSheets)
        writer.addEntry (resourceFolderBrushSheets, entry.storedName, entry.data);

    const auto written = writer.writeToFile (archive);

    if (written.failed())
        return fail (written.getErrorMessage());

    std::cout << "vantroke_resgen: wrote " << archive.getFullPathName() << " (" << archive.getSize() / 1024
              << " KB, " << catalogue.size() << " pictures) in "
              << juce::String ((juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0, 1) << " s"
              << std::endl;

    if (contactSheet != juce::File())
    {
        if (! writeContactSheet (catalogue, built, brushSheets, contactSheet))
            return fail ("cannot write " + contactSheet.getFullPathName());

        std::cout << "vantroke_resgen: contact sheet " << contactSheet.getFullPathName() << std::endl;
    }

    return 0;
}
