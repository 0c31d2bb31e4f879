// The built-in presets as the program links them: they install into the effects' preset
// folders, load and save back unchanged, render, look distinct, mean what their names say,
// and the generator repeats itself byte for byte.

#include "core/files/SxJpegDecoder.h"
#include "core/image/SxPixelOps.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"
#include "effects/crease/AutoFoldEffect.h"
#include "effects/crease/CrumpleEffect.h"
#include "tests/effects/CreaseEffectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
/** One effect's table with a way to make the effect and its preset folder's name. */
struct BuiltInTable
{
    // Name of the folder below "EffectPresets" in the product folder, where the effect's files are
    // installed.
    const char* folder;
    // Counts presets, not files. Each preset has a picture and a document, so 25 presets mean 50
    // table entries.
    size_t presets;
    // Makes a new effect on each call and returns it as the base type, so one loop can treat the
    // three effects alike.
    std::function<std::unique_ptr<CreaseEffect>()> create;
    // Only a view of the effect's table; the entries are not copied. Even indices hold the ".jpg"
    // files, odd ones the ".pre" files.
    std::span<const SxBuiltInPresetFile> table;
};

// The order Crease, Fold, Crumple matters: EveryTableEntryHasItsFileInTableOrder walks the
// registered files in step with it.
std::vector<BuiltInTable> builtInTables()
{
    return {
        { "Crease", 25, []
          { return std::make_unique<CreaseEffect>(); },
          getCreaseEffectPresetTable() },
        { "Fold", 25, []
          { return std::unique_ptr<CreaseEffect> (std::make_unique<AutoFoldEffect>()); },
          getAutoFoldEffectPresetTable() },
        { "Crumple", 20, []
          { return std::unique_ptr<CreaseEffect> (std::make_unique<CrumpleEffect>()); },
          getCrumpleEffectPresetTable() },
    };
}

/** The registered bytes of a file of the tables; fails the test when there are none. */
juce::MemoryBlock builtInBytes (const juce::String& fileName)
{
    // A missing file is recorded as a failure but does not stop the test. The caller goes on with
    // an empty block.
    const auto* file = findBuiltInPresetFile (fileName);
    EXPECT_NE (file, nullptr) << fileName;
    return file == nullptr ? juce::MemoryBlock() : juce::MemoryBlock (file->data, file->length);
}

/** A ".pre" document read the way the program reads an XML preset. */
SxPropertySet readDocument (const juce::String& fileName)
{
    SxPropertySet set;
    const auto xml = parsePropertySetXml (builtInBytes (fileName).toString());
    EXPECT_NE (xml, nullptr) << fileName;

    // A document that cannot be parsed has already failed the test above; the caller then gets an
    // empty set instead of a null dereference.
    if (xml != nullptr)
    {
        EXPECT_TRUE (set.restoreFromPlistXml (*xml)) << fileName;
    }

    return set;
}

/** The keys whose values differ between two sets (a key one lacks counts). */
juce::StringArray differingKeys (juce::PropertySet a, juce::PropertySet b)
{
    juce::StringArray keys;
    const auto& pa = a.getAllProperties();
    const auto& pb = b.getAllProperties();

    // The first pass finds keys that b lacks or holds with another value, the second those that
    // only b has, so no key is listed twice. Values are compared as text: "1" and "1.0" count as
    // different.
    for (const auto& key : pa.getAllKeys())
        if (! pb.containsKey (key) || pb[key] != pa[key])
            keys.add (key);

    for (const auto& key : pb.getAllKeys())
        if (! pa.containsKey (key))
            keys.add (key);

    return keys;
}

/** The colour stored under prefix ".red", ".green", ".blue" in a nested light. */
juce::Colour storedColour (const juce::PropertySet& light, const juce::String& prefix)
{
    // A missing component reads as 0, so a light without the colour keys comes out black and fails
    // the colour checks that ask for a bright channel.
    return juce::Colour ((juce::uint8) light.getIntValue (prefix + ".red"), (juce::uint8) light.getIntValue (prefix + ".green"), (juce::uint8) light.getIntValue (prefix + ".blue"));
}

/** The 300 x 300 thumbnail reduced to 64 x 64 by area averaging (each output pixel the
    mean of the source pixels whose centres fall in its box), as R, G, B values. */
std::vector<int> reducedThumbnail (const juce::String& fileName)
{
    const auto bytes = builtInBytes (fileName);
    const auto image = decodeJpegImage (bytes.getData(), bytes.getSize(), nullptr, 4096 * 4096);
    std::vector<int> out;

    // Returns an empty list after recording the failure, so callers that compare two thumbnails
    // have to check the sizes first.
    if (image == nullptr)
    {
        ADD_FAILURE() << fileName << " does not decode";
        return out;
    }

    EXPECT_EQ (image->width, 300) << fileName;
    EXPECT_EQ (image->height, 300) << fileName;
    constexpr int n = 64;

    for (int oy = 0; oy < n; ++oy)
        for (int ox = 0; ox < n; ++ox)
        {
            int sum[3] = {}, count = 0;

            // Integer bounds make the boxes tile the picture without gaps or overlap. For 300
            // pixels, box 0 covers rows 0 to 3, box 1 rows 4 to 8 and box 63 rows 295 to 299, so a
            // side is 4 or 5 pixels long.
            for (int y = oy * image->height / n; y < (oy + 1) * image->height / n; ++y)
                for (int x = ox * image->width / n; x < (ox + 1) * image->width / n; ++x)
                {
                    const auto p = image->getPixel (x, y);
                    sum[0] += (int) pixelRed (p);
                    sum[1] += (int) pixelGreen (p);
                    sum[2] += (int) pixelBlue (p);
                    ++count;
                }

            // Adding half the count rounds to the nearest level: a sum of 110 over 20 pixels gives
            // (110 + 10) / 20 = 6, where plain division would give 5.
            for (const int s : sum)
                out.push_back ((s + count / 2) / count);
        }

    // Holds 64 x 64 x 3 = 12288 values, row by row with red, green and blue together, so equal
    // indices in two lists mean the same place and channel.
    return out;
}

// Gives each test the registered presets and an empty product folder of its own, so installing
// presets does not touch the user's folder.
struct BuiltInPresets : public ::testing::Test
{
    BuiltInPresets()
    {
        registerBuiltInPresetFiles();
        setProductFolder (productFolder.getFile());
    }

    ~BuiltInPresets() override
    {
        // The product folder is a setting of the whole process. It is cleared before the folder is
        // deleted, so later tests do not inherit a path that is gone.
        setProductFolder (juce::File());
        productFolder.getFile().deleteRecursively();
    }

    juce::TemporaryFile productFolder;
};
} // namespace

//==============================================================================
TEST_F (BuiltInPresets, EveryTableEntryHasItsFileInTableOrder)
{
    // The registered files are the tables' entries, effect by effect, in table order.
    size_t next = 0;
    // The position "next" runs on across the three tables, while i starts again for each of them.
    const auto files = getBuiltInPresetFiles();

    for (const auto& t : builtInTables())
    {
        // Stops here if the table is incomplete, since the checks below rely on picture and
        // document alternating.
        ASSERT_EQ (t.table.size(), 2 * t.presets) << t.folder;

        for (size_t i = 0; i < t.table.size(); ++i, ++next)
        {
            // Has to stop the test: the next line indexes files with this position.
            ASSERT_LT (next, files.size());
            EXPECT_STREQ (files[next].fileName, t.table[i].fileName);
            EXPECT_TRUE (juce::String (t.table[i].fileName).endsWith (i % 2 == 0 ? ".jpg" : ".pre")) << t.table[i].fileName;
            EXPECT_GT (files[next].length, 1000u) << t.table[i].fileName;
        }
    }

    // Every registered file has been matched, so there is none that belongs to no table.
    EXPECT_EQ (next, files.size());
    // The name lacks its last letter, so a lookup that accepted a prefix would find "Crease
    // 01.jpg".
    EXPECT_EQ (findBuiltInPresetFile ("Crease 01.jp"), nullptr);
}

TEST_F (BuiltInPresets, InstallIntoTheEffectFolders)
{
    for (const auto& t : builtInTables())
    {
        const auto effect = t.create();
        // The product folder is new for this test, so presets found here would come from somewhere
        // else.
        EXPECT_FALSE (effect->hasEffectPresets());
        effect->installDefaultPresets();
        EXPECT_TRUE (effect->hasEffectPresets());

        const auto folder = productFolder.getFile().getChildFile ("EffectPresets").getChildFile (t.folder);
        // The exact count also catches stray files that the comparison by table entry below would
        // not see.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), (int) t.table.size()) << t.folder;

        for (const auto& entry : t.table)
        {
            juce::MemoryBlock written;
            ASSERT_TRUE (folder.getChildFile (entry.fileName).loadFileAsData (written)) << entry.fileName;
            // Installed files must be the registered bytes unchanged, pictures and documents
            // alike.
            EXPECT_TRUE (written == builtInBytes (entry.fileName)) << entry.fileName;
        }

        // "Rebuild Default Presets" puts a deleted one back.
        ASSERT_TRUE (folder.getChildFile (t.table[1].fileName).deleteFile());
        // Entry 1 is the first preset's document. A second install over a folder that still holds
        // the other files has to restore it.
        effect->installDefaultPresets();
        EXPECT_TRUE (folder.getChildFile (t.table[1].fileName).existsAsFile());
    }
}

TEST_F (BuiltInPresets, EachDocumentLoadsAndSavesBackTheSameValues)
{
    for (const auto& t : builtInTables())
        for (size_t i = 1; i < t.table.size(); i += 2)
        {
            const juce::String name (t.table[i].fileName);
            const auto text = builtInBytes (name).toString();
            EXPECT_TRUE (text.startsWith ("<?xml")) << name;

            // the plist form: one dictionary of alternating key and string elements
            const auto xml = parsePropertySetXml (text);
            ASSERT_NE (xml, nullptr) << name;
            EXPECT_TRUE (xml->hasTagName ("plist")) << name;
            // Has to stop the test, because the child taken next is dereferenced without a null
            // check.
            ASSERT_EQ (xml->getNumChildElements(), 1) << name;
            const auto* dict = xml->getChildElement (0);
            EXPECT_TRUE (dict->hasTagName ("dict"));
            // An odd number would leave a key without its value. The loop below then checks that
            // even positions are keys and odd ones strings.
            EXPECT_EQ (dict->getNumChildElements() % 2, 0) << name;

            for (int c = 0; c < dict->getNumChildElements(); ++c)
                EXPECT_TRUE (dict->getChildElement (c)->hasTagName (c % 2 == 0 ? "key" : "string")) << name << " element " << c;

            // Loaded with the creases in their own 1000 x 1000 space, the effect saves every
            // key it holds with the same value: nothing was missing or out of its range.
            const auto stored = readDocument (name);
            auto effect = t.create();
            // Set before the load and left alone until the save, so that crease end points are
            // read and written in the same space.
            effect->segmentCanvasSize = { 1000.0f, 1000.0f };
            const LayerSaveOptions options;
            effect->loadFromPropertySet (stored, &options);
            SxPropertySet saved;
            effect->saveToPropertySet (saved, &options);
            // Compared in both directions and as text: a value that was limited on load, a key
            // that was dropped, a key added on save or a number written differently all show up
            // here.
            EXPECT_EQ (differingKeys (stored, saved), juce::StringArray()) << name;
        }
}

TEST_F (BuiltInPresets, LightsAndCreasesStayInsideTheirControlsRanges)
{
    // The effect's load limits its own settings (checked above); the nested lights and
    // crease records are the light and crease tools' values, whose ranges are these.
    const struct
    {
        // Together with an index this names a nested set in the document, for example "light0" or
        // "segmentData2".
        const char* prefix;
        // Key in the outer document that tells how many such nested sets there are. With a count
        // of 0 the row checks nothing, which is allowed for creases.
        const char* countKey;
        const char* key;
        // Both ends are included. The row for lightType with 0 and 0 therefore admits a single
        // value.
        double low, high;
    } ranges[] = {
        { "light", "lightCount", "lightType", 0, 0 },
        { "light", "lightCount", "lightDirection.elevation", 0, 1 },
        { "light", "lightCount", "lightStrength", 0, 1 },
        { "light", "lightCount", "shadowStrength", 0, 1 },
        { "light", "lightCount", "shadowHeight", 0, 15 },
        { "light", "lightCount", "shadowRadius", 0, 25 },
        { "segmentData", "manualSegmentData.size", "mCreaseType", 0, 1 },
        { "segmentData", "manualSegmentData.size", "mDepth", 0, 1 },
        { "segmentData", "manualSegmentData.size", "mWidth", 0, 1 },
        { "segmentData", "manualSegmentData.size", "mWayup", 0, 1 },
        { "segmentData", "manualSegmentData.size", "mUneven", 0, 1 },
        { "segmentData", "manualSegmentData.size", "mBumps", 0, 1 },
        { "segment", "manualSegments.size", "mPt1.x", 0, 1000 },
        { "segment", "manualSegments.size", "mPt1.y", 0, 1000 },
        { "segment", "manualSegments.size", "mPt2.x", 0, 1000 },
        { "segment", "manualSegments.size", "mPt2.y", 0, 1000 },
    };

    for (const auto& t : builtInTables())
        for (size_t i = 1; i < t.table.size(); i += 2)
        {
            const auto set = readDocument (t.table[i].fileName);
            // Without a light the light rows below would have nothing to loop over and would pass
            // unnoticed.
            EXPECT_GE (set.getIntValue ("lightCount"), 1) << t.table[i].fileName;

            for (const auto& r : ranges)
                for (int n = 0; n < set.getIntValue (r.countKey); ++n)
                {
                    const auto nested = getPropertySetValue (set, r.prefix + juce::String (n));
                    // Presence is checked first because a missing key reads as 0, and 0 lies
                    // inside every range of the table.
                    ASSERT_TRUE (nested.containsKey (r.key)) << t.table[i].fileName << " " << r.prefix << n << " " << r.key;
                    const double value = nested.getDoubleValue (r.key);
                    EXPECT_TRUE (value >= r.low && value <= r.high) << t.table[i].fileName << " " << r.prefix << n << " " << r.key << " = " << value;
                }
        }
}

TEST_F (BuiltInPresets, EachRendersOnASmallPicture)
{
    // the program's own archive: every texture and paper a preset names is there
    setResourceArchiveFile (juce::File (VANTROKE_RESOURCE_ARCHIVE));
    // The effects receive a pointer to this picture, so it is declared outside the loops and
    // outlives each of them.
    auto picture = makeGradientPicture (64, 48);

    for (const auto& t : builtInTables())
        for (size_t i = 1; i < t.table.size(); i += 2)
        {
            const juce::String name (t.table[i].fileName);
            auto effect = t.create();
            effect->sourceImageChanged (&picture, true);
            const LayerSaveOptions options;
            effect->loadFromPropertySet (readDocument (name), &options);
            const auto* out = renderCreaseEffect (*effect, picture);
            // Has to stop the test before the result is dereferenced for its size and pixels.
            ASSERT_NE (out, nullptr) << name;
            EXPECT_EQ (out->width, 64);
            EXPECT_EQ (out->height, 48);
            // A preset that loads but changes nothing would give the source back pixel for pixel.
            EXPECT_FALSE (out->isEqualTo (picture)) << name;
        }

    // The archive is a process-wide setting that the fixture does not reset, so the test clears it
    // itself.
    setResourceArchiveFile (juce::File());
}

TEST_F (BuiltInPresets, ThumbnailsOfOneEffectDifferByAtLeastFourLevels)
{
    for (const auto& t : builtInTables())
    {
        std::vector<std::vector<int>> reduced;

        // Only the even entries are pictures, so thumbnail a in this list belongs to table entry 2
        // * a, as the failure message below uses it.
        for (size_t i = 0; i < t.table.size(); i += 2)
            reduced.push_back (reducedThumbnail (t.table[i].fileName));

        // Starting b after a compares each pair once and no picture with itself: 25 presets give
        // 300 pairs, 20 give 190.
        for (size_t a = 0; a < reduced.size(); ++a)
            for (size_t b = a + 1; b < reduced.size(); ++b)
            {
                // A picture that failed to decode left an empty list; this stops before the loop
                // would read past its end.
                ASSERT_EQ (reduced[a].size(), reduced[b].size());
                long total = 0;

                for (size_t k = 0; k < reduced[a].size(); ++k)
                    total += std::abs (reduced[a][k] - reduced[b][k]);

                // The mean absolute difference per channel value, on the 0 to 255 scale. With
                // 12288 values the total has to reach 49152. Averaging over boxes first keeps fine
                // noise from counting as a different look.
                EXPECT_GE ((double) total / (double) reduced[a].size(), 4.0) << t.table[2 * a].fileName << " and " << t.table[2 * b].fileName;
            }
    }
}

TEST_F (BuiltInPresets, VariantsDifferFromTheirBaseInWhatTheirNameSays)
{
    // variant, base, the light or shadow colour the name asks for (none for others)
    const struct
    {
        // File names without ".pre", which is added when the documents are read.
        const char* variant;
        const char* base;
        // Used twice: as the only prefix under which the two lights may differ, and as the stem of
        // the ".red", ".green" and ".blue" keys that are read.
        const char* colourKey;
        // Gold and beige share the red minimum but differ in how far blue falls below red. A light
        // of 255, 215, 120 is gold, and its distance of 135 is too large for beige, which must
        // stay under 110.
        std::function<bool (juce::Colour)> colourIs;
    } cases[] = {
        { "Crease 03 Gold Light", "Crease 03", "lightColor", [] (juce::Colour c)
          { return c.getRed() > 200 && c.getGreen() > c.getBlue() + 60 && c.getRed() > c.getBlue() + 100; } },
        { "Crease 09 BeigeLight", "Crease 09", "lightColor", [] (juce::Colour c)
          { return c.getRed() > 200 && c.getRed() >= c.getGreen() && c.getGreen() > c.getBlue() && c.getRed() - c.getBlue() < 110; } },
        { "Crease 14 Blue Light", "Crease 14", "lightColor", [] (juce::Colour c)
          { return c.getBlue() > c.getRed() + 60 && c.getBlue() > c.getGreen(); } },
        { "Fold 04 Gold Light", "Fold 04", "lightColor", [] (juce::Colour c)
          { return c.getRed() > 200 && c.getGreen() > c.getBlue() + 60 && c.getRed() > c.getBlue() + 100; } },
        { "Fold 10 BeigeLight", "Fold 10", "lightColor", [] (juce::Colour c)
          { return c.getRed() > 200 && c.getRed() >= c.getGreen() && c.getGreen() > c.getBlue() && c.getRed() - c.getBlue() < 110; } },
        { "Fold 19 Blue Shadow", "Fold 19", "shadowColor", [] (juce::Colour c)
          { return c.getBlue() > c.getRed() + 60 && c.getBlue() > c.getGreen(); } },
    };

    for (const auto& c : cases)
    {
        const auto variant = readDocument (juce::String (c.variant) + ".pre");
        const auto base = readDocument (juce::String (c.base) + ".pre");
        const auto keys = differingKeys (variant, base);
        // Identical documents would skip the loop below and pass without a colour having been
        // looked at.
        ASSERT_FALSE (keys.isEmpty()) << c.variant;

        // only lights differ, and in them only the named colour
        for (const auto& key : keys)
        {
            // The light count is ruled out because a variant may not add or remove lights. It also
            // is a plain number, while the keys that remain are read as nested sets.
            ASSERT_TRUE (key.startsWith ("light") && key != "lightCount") << c.variant << ": " << key;
            const auto variantLight = getPropertySetValue (variant, key);
            const auto baseLight = getPropertySetValue (base, key);

            // Within a changed light, a different direction, strength or shadow size fails here,
            // as does a change to the colour the name does not mention.
            for (const auto& inner : differingKeys (variantLight, baseLight))
                EXPECT_TRUE (inner.startsWith (c.colourKey)) << c.variant << ": " << key << " " << inner;

            // Checked for each light that differs from the base; lights that are the same in both
            // documents are not looked at.
            EXPECT_TRUE (c.colourIs (storedColour (variantLight, c.colourKey))) << c.variant << ": " << storedColour (variantLight, c.colourKey).toDisplayString (false);
        }
    }

    // "Fold 07 Down" and "Fold 07 Up" differ in the fold direction alone.
    const auto down = readDocument ("Fold 07 Down.pre"), up = readDocument ("Fold 07 Up.pre");
    // The whole list is compared, so one further differing key fails the test. The values after it
    // fix the sense: 1 is down and 0 is up.
    EXPECT_EQ (differingKeys (down, up), juce::StringArray ("foldDirection"));
    EXPECT_EQ (down.getIntValue ("foldDirection"), 1);
    EXPECT_EQ (up.getIntValue ("foldDirection"), 0);

    // "Fold 11 CreaseTool" is "Fold 11" with manual creases.
    const auto tool = readDocument ("Fold 11 CreaseTool.pre"), plain = readDocument ("Fold 11.pre");
    // The default of -1 tells a missing key from a stored 0; the plain preset has to state that it
    // has no manual creases.
    EXPECT_EQ (plain.getIntValue ("manualSegments.size", -1), 0);
    const int creases = tool.getIntValue ("manualSegments.size");
    EXPECT_GE (creases, 2);
    // Each crease is split over two nested sets, its end points in "segment" and its look in
    // "segmentData", so both counts have to agree.
    EXPECT_EQ (tool.getIntValue ("manualSegmentData.size"), creases);

    // Allows the two counts and the nested sets, such as "segment0" and "segmentData0". Folds,
    // lights and paper have to match the plain preset.
    for (const auto& key : differingKeys (tool, plain))
        EXPECT_TRUE (key.startsWith ("manualSegment") || key.startsWith ("segment")) << key;
}

TEST_F (BuiltInPresets, NamedLooksHoldWhatTheirNamesSay)
{
    // "Fold 18 Blue Lights": several lights, every one blue.
    const auto blueLights = readDocument ("Fold 18 Blue Lights.pre");
    const int lights = blueLights.getIntValue ("lightCount");
    // Also makes sure that the loop below has lights to check.
    EXPECT_GE (lights, 2);

    for (int i = 0; i < lights; ++i)
    {
        const auto colour = storedColour (getPropertySetValue (blueLights, "light" + juce::String (i)), "lightColor");
        // Looser than the test for the single blue lights: 120, 180, 180 passes here, because blue
        // may equal green and needs only 40 levels over red.
        EXPECT_TRUE (colour.getBlue() > colour.getRed() + 40 && colour.getBlue() >= colour.getGreen()) << colour.toDisplayString (false);
    }

    // "Fold 17 Orange Light": an orange light (red high, green well below it, blue lowest).
    const auto orange = storedColour (getPropertySetValue (readDocument ("Fold 17 Orange Light.pre"), "light0"), "lightColor");
    // Green has to stay below three quarters of red: for a red of 240 the limit is 180. This
    // separates orange from the gold lights, whose green may be higher.
    EXPECT_TRUE (orange.getRed() > 200 && orange.getGreen() < orange.getRed() * 3 / 4 && orange.getBlue() < orange.getGreen()) << orange.toDisplayString (false);

    // "Fold 20 Lines": many narrow folds.
    const auto lines = readDocument ("Fold 20 Lines.pre");
    // Each number is cut to a whole one before adding, so 6.9 columns and 5.9 rows count as 11 and
    // are not enough.
    EXPECT_GE ((int) lines.getDoubleValue ("columns") + (int) lines.getDoubleValue ("rows"), 12);
    EXPECT_LE (lines.getDoubleValue ("foldWidth"), 0.15);

    // Crumple presets: scales in 0.15 .. 0.5, and manual creases drawn over the network.
    for (const auto& entry : getCrumpleEffectPresetTable())
        if (juce::String (entry.fileName).endsWith (".pre"))
        {
            const auto set = readDocument (entry.fileName);
            const double scale = set.getDoubleValue ("crumpleScale");
            EXPECT_TRUE (scale >= 0.15 && scale <= 0.5) << entry.fileName << " " << scale;
            // A document without the key reads as 0 and fails as well.
            EXPECT_GE (set.getIntValue ("manualSegments.size"), 1) << entry.fileName;
        }

    const auto goldCrumple = storedColour (getPropertySetValue (readDocument ("Crumple 11 GoldLight.pre"), "light0"), "lightColor");
    // The same limits as for the gold variants of Crease and Fold, so gold means one thing across
    // the effects.
    EXPECT_TRUE (goldCrumple.getRed() > 200 && goldCrumple.getGreen() > goldCrumple.getBlue() + 60 && goldCrumple.getRed() > goldCrumple.getBlue() + 100) << goldCrumple.toDisplayString (false);

    for (const auto& other : getAutoFoldEffectPresetTable())
        if (juce::String (other.fileName).endsWith (".pre") && juce::String (other.fileName) != "Fold 20 Lines.pre")
        {
            const auto set = readDocument (other.fileName);
            // The counterpart of the check on "Fold 20 Lines": with the same cut to whole numbers,
            // the other fold presets stay below 12, so that one keeps its distinct look.
            EXPECT_LT ((int) set.getDoubleValue ("columns") + (int) set.getDoubleValue ("rows"), 12) << other.fileName;
        }
}

#if defined(VANTROKE_PRESET_GENERATOR) && defined(VANTROKE_PRESET_TABLE_DIR) && defined(VANTROKE_RESOURCE_ARCHIVE)
// Compares files on disk only, so it needs neither the registered presets nor the product folder
// of the fixture.
TEST (BuiltInPresetGenerator, RepeatsItselfByteForByte)
{
    const juce::TemporaryFile folder;
    // TemporaryFile only picks an unused name; the folder itself has to be created before the
    // generator gets its path.
    ASSERT_TRUE (folder.getFile().createDirectory());
    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { VANTROKE_PRESET_GENERATOR, folder.getFile().getFullPathName(), "--archive", VANTROKE_RESOURCE_ARCHIVE }));
    // Reads until the generator closes its output, which keeps it from blocking on a full pipe,
    // and comes before the exit code is asked for. The text is shown if the run failed.
    const auto output = generator.readAllProcessOutput();
    ASSERT_EQ (generator.getExitCode(), 0u) << output;

    const juce::File built (VANTROKE_PRESET_TABLE_DIR);
    juce::MemoryBlock first, second;
    ASSERT_TRUE (built.getChildFile ("SxBuiltInPresetBlob.bin").loadFileAsData (first));
    ASSERT_TRUE (folder.getFile().getChildFile ("SxBuiltInPresetBlob.bin").loadFileAsData (second));
    // Compared as a plain truth value, so a failure does not print two large blocks of bytes.
    EXPECT_TRUE (first == second);

    // the index differs only in where it finds the blob
    const auto builtIndex = built.getChildFile ("SxBuiltInPresetIndex.cpp").loadFileAsString().replace (built.getFullPathName(), "@");
    // Each index contains the path of its own output folder. Replacing both paths with "@" leaves
    // text that has to be equal.
    const auto newIndex = folder.getFile().getChildFile ("SxBuiltInPresetIndex.cpp").loadFileAsString().replace (folder.getFile().getFullPathName(), "@");
    EXPECT_EQ (builtIndex, newIndex);
    // The folder now holds the generated files, so it is removed with its contents here.
    folder.getFile().deleteRecursively();
}
#endif
