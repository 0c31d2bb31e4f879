// Writes the application icon ("icon_png") as the desktop's hicolor icons:
// <folder>/hicolor/<n>x<n>/apps/vantroke.png for n = 16, 32, 48 and 256.

#include "app/SxAppIcon.h"
#include "resources/SxUiCatalogue.h"

#include <iostream>

// Decodes the icon once through JUCE and rescales it for each size, stopping at the first one that
// cannot be written; PNGs finished before that stay on disk. The exit code is 2 for a wrong
// argument count, 1 for an icon that does not decode or a file that cannot be written, and 0 when
// all four sizes are out.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: vantroke_icons <output folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    installUiCatalogue();

    // The icon store outlives main; empty it before JUCE's leak check runs.
    struct ReleaseIcon { ~ReleaseIcon() { releaseApplicationIcon(); } } const releaseIcon;
    const auto icon = getApplicationIcon();

    if (! icon.isValid())
    {
        std::cerr << "vantroke_icons: the icon resource does not decode\n";
        return 1;
    }

    // getChildFile takes an absolute path as it stands, so the argument may be relative or
    // absolute.
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    for (const int size : { 16, 32, 48, 256 })
    {
        const auto file = root.getChildFile ("hicolor").getChildFile (juce::String (size) + "x" + juce::String (size)).getChildFile ("apps").getChildFile ("vantroke.png");
        file.getParentDirectory().createDirectory();
        // FileOutputStream opens an existing file at its end, so without this a second run would
        // append to the old PNG.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (icon.rescaled (size, size, juce::Graphics::highResamplingQuality), out))
        {
            std::cerr << "vantroke_icons: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
