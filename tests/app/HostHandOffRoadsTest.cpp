// The host hand-off mode's picture roads: the host's colour profile both ways (sRGB gives
// the bytes unchanged, a linear-light profile follows the sRGB curve worked from its
// formula), the host's selection in the view and in the picture handed back (worked from
// the compositing rule), the unseen repeat from the action-data file, the host's effect
// group, and the hosts that take a file back.

#include "app/GenericAppComponent.h"
#include "app/host/HostColourProfile.h"
#include "app/host/HostHandOff.h"
#include "app/presets/PresetFile.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayer.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/HostFileSupport.h"
#include "tests/effects/PanelTestSupport.h"
#include "tests/guilib/GuiTestWindow.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/dialogs/SxAlertComponent.h"
#include "widgets/indicators/SxActivityContainer.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <atomic>
#include <new>
#include <cmath>

using namespace hostfiles;

namespace
{
//==============================================================================
// The sRGB transfer function, from its definition.
int srgbEncode (int v)
{
    // Works on the 0 to 1 scale, with a straight line near black and the power curve above it,
    // then rounds to nearest by adding 0.5 before the floor. For 128: x = 0.502, the curve gives
    // 0.7367, times 255 is 187.85, so 188. The tests take their expected values from here rather
    // than from the colour library, so both sides cannot share one mistake.
    const double x = v / 255.0;
    const double e = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow (x, 1.0 / 2.4) - 0.055;
    return (int) std::floor (e * 255.0 + 0.5);
}

// The inverse of srgbEncode, up to 8-bit rounding: 188 decodes to 128.2, so 128. Near black the
// byte scale is too coarse to be reversible: 1 to 6 all decode to 0, and 7 is the first value to
// reach 1. Comparisons of a round trip therefore need a tolerance.
int srgbDecode (int v)
{
    const double x = v / 255.0;
    const double d = x <= 0.04045 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
    return (int) std::floor (d * 255.0 + 0.5);
}

// Takes over the handle: the profile is closed here, so a caller passes a freshly created one and
// must not use it afterwards. The returned block is an independent copy of the profile's file
// form.
juce::MemoryBlock saveProfile (cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // With a null buffer the library only reports the number of bytes needed. The block is then
    // allocated to that size and filled by the second call.
    cmsSaveProfileToMem (profile, nullptr, &size);
    juce::MemoryBlock bytes (size);
    cmsSaveProfileToMem (profile, bytes.getData(), &size);
    cmsCloseProfile (profile);
    return bytes;
}

juce::MemoryBlock srgbProfile() { return saveProfile (cmsCreate_sRGBProfile()); }

/** sRGB's primaries and white with linear-light curves. */
juce::MemoryBlock linearRgbProfile()
{
    // Because primaries and white match sRGB, converting to or from this profile changes only the
    // tone curve. An equal R, G, B triple stays grey, so its expected value can be worked per
    // channel with srgbEncode or srgbDecode alone, without a matrix.
    const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
    const cmsCIExyYTRIPLE primaries { { 0.64, 0.33, 1.0 }, { 0.30, 0.60, 1.0 }, { 0.15, 0.06, 1.0 } };
    auto* linear = cmsBuildGamma (nullptr, 1.0);
    cmsToneCurve* curves[3] = { linear, linear, linear };
    auto bytes = saveProfile (cmsCreateRGBProfile (&white, &primaries, curves));
    // The three array entries are one and the same curve, so it is freed once. This comes after
    // saveProfile has written the profile out, when nothing needs the curve any longer.
    cmsFreeToneCurve (linear);
    return bytes;
}

// A well-formed profile with a single channel. It opens like any other, which lets a test show
// that a profile is refused for its colour space and not only for damaged bytes.
juce::MemoryBlock greyProfile()
{
    auto* linear = cmsBuildGamma (nullptr, 1.0);
    auto bytes = saveProfile (cmsCreateGrayProfile (cmsD50_xyY(), linear));
    cmsFreeToneCurve (linear);
    return bytes;
}

/** 256 x 1: pixel x holds A (x * 3) & 255, R x, G 255 - x, B (x * 7) & 255. */
SxImageRgbaBytes makeRamp()
{
    SxImageRgbaBytes image (256, 1);

    for (int x = 0; x < 256; ++x)
    {
        // Bytes are laid down in memory order A, R, G, B and copied, so the result does not depend
        // on the machine's byte order. The channels run differently to expose swaps: pixel 100 is
        // A 44, R 100, G 155, B 188. Pixel 0 has alpha 0 but green 255, so a conversion that
        // multiplied colour by alpha would lose the green and be noticed.
        const uint8_t bytes[4] = { (uint8_t) ((x * 3) & 255), (uint8_t) x, (uint8_t) (255 - x), (uint8_t) ((x * 7) & 255) };
        std::memcpy (image.getLinePointer (0) + x, bytes, 4);
    }

    return image;
}

bool samePixels (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.width == b.width && a.height == b.height && std::memcmp (a.getLinePointer (0), b.getLinePointer (0), (size_t) a.width * (size_t) a.height * 4) == 0;
}

//==============================================================================
/** An effect that adds its "Level" setting to the red channel. With enlargeTo, its
    full-size input is enlarged (nearest neighbour, by a whole factor) until the long side
    reaches that many pixels, as the paper effects enlarge small photos.
*/
class LevelEffect : public Layer
{
public:
    explicit LevelEffect (juce::String n, int enlargeToSide = 0)
        : name (std::move (n)), enlargeTo (enlargeToSide) {}

    // Only the name and the enlargement carry over. The new instance starts with level 0, no
    // render count and no duringRender hook, so a setting reaches it through the property set and
    // not through this call.
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<LevelEffect> (name, enlargeTo); }

    // Returns the very same pointer when there is nothing to enlarge and a newly allocated image
    // otherwise. The caller must compare the two to know whether it received a second picture.
    SxImageRgbaBytes* prepareInput (SxImageRgbaBytes* image) override
    {
        if (image == nullptr || enlargeTo <= 0 || juce::jmax (image->width, image->height) >= enlargeTo)
            return image;

        // Division rounded up, so that the long side reaches at least enlargeTo. A 2-pixel side
        // with 2000 gives 2001 / 2 = 1000, exactly 2000 pixels; a 3-pixel side gives 2002 / 3 =
        // 667, so 2001 pixels.
        const int factor = (enlargeTo + juce::jmax (image->width, image->height) - 1) / juce::jmax (image->width, image->height);
        auto* larger = new SxImageRgbaBytes (image->width * factor, image->height * factor);

        for (int y = 0; y < larger->height; ++y)
            for (int x = 0; x < larger->width; ++x)
                larger->getLinePointer (y)[x] = image->getLinePointer (y / factor)[x / factor];

        return larger;
    }
    juce::String getDisplayName() const override { return name; }

    void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options) override
    {
        // The base class writes its own values first. The key is "Level" for both test effects,
        // whatever their display name, so one property set can be loaded into either; which effect
        // it belongs to has to come from elsewhere, such as the "EffectName" value.
        Layer::saveToPropertySet (set, options);
        set.setValue ("Level", level.load());
    }

    void loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options) override
    {
        Layer::loadFromPropertySet (set, options);
        // A set without the key brings the level back to 0 instead of leaving the previous one, so
        // loading always ends in a state that depends on the set alone.
        level = set.getIntValue ("Level", 0);
    }

    void render (const LayerRenderContext& ctx) override
    {
        Layer::render (ctx);
        // Counted before the hook and before the null checks, so a render that had no image to
        // write still counts. Tests that expect 0 or 1 renders depend on this. The hook then runs
        // on whatever thread renders, which is how a test can hold a render open or learn its
        // thread.
        ++renders;

        if (duringRender != nullptr)
            duringRender();

        if (outputImage == nullptr || ctx.compositeImage == nullptr)
            return;

        for (int y = 0; y < outputImage->height; ++y)
            for (int x = 0; x < outputImage->width; ++x)
            {
                // The pixel is copied, changed in the copy and stored in the output, leaving the
                // composite as it was. Byte 1 is red because the bytes lie in the order A, R, G,
                // B. The sum stops at 255: red 240 with level 40 gives 255, not a wrapped 24.
                // Alpha, green and blue pass through.
                auto p = ctx.compositeImage->getLinePointer (y)[x];
                auto* bytes = reinterpret_cast<uint8_t*> (&p);
                bytes[1] = (uint8_t) juce::jmin (255, bytes[1] + level.load());
                outputImage->getLinePointer (y)[x] = p;
            }
    }

    const juce::String name;
    const int enlargeTo;
    // Atomic because tests set and read these on the message thread while a worker may be
    // rendering. The level is read again for each pixel, so a change made during a render can show
    // in part of its output.
    std::atomic<int> level { 0 }, renders { 0 };
    std::function<void()> duringRender; // set while no render runs
};

/** A product in host mode: group "Roads" with "Level", group "Second" with "Other". */
struct RoadsApp : GenericAppComponent
{
    explicit RoadsApp (int kind, int enlargeTo = 0)
        : kindToDetect (kind), enlargeInputTo (enlargeTo) {}

    juce::String getProductName() override { return "Roads"; }
    bool detectsHost() override { return true; }
    int detectHostKind() override { return kindToDetect; }
    // This and the next two overrides only record what the application asked for. A test can then
    // tell the three outcomes apart: a session ended with a code, a normal quit after the
    // hand-off, or a reported failure with the program still running.
    void endHostSession (int code) override { endedWith = code; }
    void requestQuit() override { ++quits; }
    void reportSaveFailure (const juce::String& message) override { failures.add (message); }
    // Zero or more replaces the system's reading, so a test can make a render appear not to fit
    // without using up memory. The default of -1 passes the question on to the base class.
    int64_t getMemoryAvailableForRender() override { return memoryForRender >= 0 ? memoryForRender : GenericAppComponent::getMemoryAvailableForRender(); }

    void registerEffects() override
    {
        // The effects move into the application and the raw pointers are kept only for access, so
        // they are usable after registration and only as long as the application keeps its
        // effects.
        level = dynamic_cast<LevelEffect*> (addEffect (std::make_unique<LevelEffect> ("Level", enlargeInputTo)));
        other = dynamic_cast<LevelEffect*> (addEffect (std::make_unique<LevelEffect> ("Other", enlargeInputTo)));
        auto& groups = getEffectGroups();
        // Both effects have been put in the first group by now. Taking off the last one leaves
        // "Level" there, and "Other" goes into a second group of its own. The order of the two
        // addEffect calls therefore matters, and the tests rely on "Second" being group index 1.
        groups[0].effects.pop_back();
        groups.push_back ({ { other }, "Second", {}, {} });
    }

    const int kindToDetect, enlargeInputTo;
    int64_t memoryForRender = -1; // the system's when negative
    int endedWith = 0, quits = 0;
    juce::StringArray failures;
    LevelEffect* level = nullptr;
    LevelEffect* other = nullptr;
};

/** A private home (the profile folder) and product folder for one test. */
struct HostHome
{
    // By the time this body runs the members are initialised, so previousFolder already holds the
    // product folder that was set before. Reading it after setProductFolder would make the
    // destructor restore the test's own folder.
    HostHome()
    {
        setProductFolder (home.folder.getChildFile ("product"));
        home.folder.getChildFile (hostFlagFileName).replaceWithText ("");
    }

    ~HostHome() { setProductFolder (previousFolder); }

    juce::File file (const char* name) const { return home.folder.getChildFile (name); }

    void writeImageFile (const HostFileBuilder& b) const
    {
        const auto bytes = b.build();
        file (hostImageFileName).replaceWithData (bytes.getData(), bytes.getSize());
    }

    // The declaration order is part of the design: homeVariable reads this folder's path while it
    // is initialised, so the folder must come first. Destruction runs backwards, which ends the
    // HOME setting before the folder object goes.
    PrivateFolder home;
    ScopedEnvironment homeVariable { "HOME", home.folder.getFullPathName().toRawUTF8() };
    const juce::File previousFolder = getProductFolder();
};

/** The fields of the image file the program wrote back. */
struct ReturnFile
{
    juce::String applicationName, actionData;
    juce::MemoryBlock pixels;
};

// Expects two length-prefixed strings followed by a length-prefixed pixel block, with
// little-endian 32-bit lengths. There is no record of 14 integers as in the files HostFileBuilder
// makes, so the two layouts are not interchangeable. A file that cannot be loaded gives empty
// fields, which the callers' comparisons then report.
ReturnFile readReturnFile (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    juce::MemoryInputStream in (data, false);
    ReturnFile r;

    auto readString = [&in]
    {
        const auto length = in.readInt();
        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, length);
        // The stored length includes the terminating zero, so "Roads" is stored with length 6 and
        // read as 5 bytes. The lower limit of 0 matters for an empty or failed read: a negative
        // size would make fromUTF8 search for a terminator in a block that has none.
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), juce::jmax (0, length - 1));
    };

    r.applicationName = readString();
    r.actionData = readString();
    in.readIntoMemoryBlock (r.pixels, in.readInt());
    return r;
}

/** Waits for the preview render a rebuild started. */
bool renderIdle (RoadsApp& app)
{
    // Returns true at once when no render is running, so the change has to be marked before the
    // call for the wait to mean anything. False means the wait ran out, which is why callers
    // assert on it. Messages are pumped meanwhile, so timers and finished renders are handled.
    return pumpUntil ([&app]
                      { return ! app.isRenderRunning(); });
}

/** A 3 x 2 PNG of (100, 50, 20) in the folder, as the photo-library host hands it over. */
juce::File writeHostPhoto (const juce::File& folder)
{
    // A failed write gives an empty File, which callers catch with existsAsFile. The stream closes
    // as the function returns, so the PNG is complete on disk before anyone opens it.
    const auto photo = folder.getChildFile ("photo.png");
    juce::Image image (juce::Image::ARGB, 3, 2, true);
    image.clear (image.getBounds(), juce::Colour (100, 50, 20));
    juce::FileOutputStream out (photo);
    return juce::PNGImageFormat().writeImageToStream (image, out) ? photo : juce::File();
}

bool dataFileSignalsDone (const juce::File& file)
{
    juce::MemoryBlock data;
    // The steps run in order, so the four bytes are only read once the file has loaded and has
    // exactly that size. A missing, shorter or longer file counts as not done, as does any other
    // number.
    return file.loadFileAsData (data) && data.getSize() == 4 && juce::ByteOrder::littleEndianInt (data.getData()) == 32;
}
} // namespace

//==============================================================================
TEST (HostColourProfile, SrgbKeepsTheBytesAndALinearProfileFollowsTheSrgbCurve)
{
    const auto ramp = makeRamp();

    // sRGB to sRGB: every byte unchanged, both ways.
    const auto srgb = srgbProfile();

    for (const auto direction : { HostProfileDirection::hostToSrgb, HostProfileDirection::srgbToHost })
    {
        // A new ramp for each direction, because the conversion works in place. With a shared
        // picture, an error in one direction could be hidden or blamed on the other.
        auto image = makeRamp();
        EXPECT_TRUE (convertImageWithHostProfile (image, srgb.getData(), srgb.getSize(), direction));
        EXPECT_TRUE (samePixels (image, ramp));
    }

    // Linear light with sRGB's primaries: a grey moves along the sRGB curve, alpha stays.
    const auto linear = linearRgbProfile();
    SxImageRgbaBytes greys (256, 1);

    for (int x = 0; x < 256; ++x)
    {
        // Alpha runs against the greys (grey 10 has alpha 245), so a conversion that touched alpha
        // or mixed it into a colour would show up across the whole row.
        const uint8_t bytes[4] = { (uint8_t) (255 - x), (uint8_t) x, (uint8_t) x, (uint8_t) x };
        std::memcpy (greys.getLinePointer (0) + x, bytes, 4);
    }

    for (const auto direction : { HostProfileDirection::hostToSrgb, HostProfileDirection::srgbToHost })
    {
        auto image = greys.clone();
        ASSERT_TRUE (convertImageWithHostProfile (*image, linear.getData(), linear.getSize(), direction));

        for (int x = 0; x < 256; ++x)
        {
            const auto* p = reinterpret_cast<const uint8_t*> (image->getLinePointer (0) + x);
            const int expected = direction == HostProfileDirection::hostToSrgb ? srgbEncode (x) : srgbDecode (x);
            EXPECT_EQ (p[0], 255 - x);

            // One step of tolerance covers the rounding inside the colour library. Alpha gets
            // none, since it must be carried over and not computed.
            for (int c = 1; c < 4; ++c)
                EXPECT_NEAR (p[c], expected, 1) << "grey " << x << " channel " << c;
        }
    }
}

// The cases fail at different depths: no bytes at all, fewer bytes than the 128 of an ICC header,
// 16 bytes of another format, and a readable profile with the wrong number of channels. In each
// case the call must return false and leave the pixels as they were, so a caller can go on with
// the unconverted picture.
TEST (HostColourProfile, AProfileThatCannotPairWithSrgbLeavesThePicture)
{
    const auto srgb = srgbProfile();
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "cut off", juce::MemoryBlock (srgb.getData(), 100) },
        { "not a profile", juce::MemoryBlock ("RIFF0000WAVEfmt ", 16) },
        { "grey", greyProfile() },
    };

    for (const auto& [what, profile] : cases)
    {
        auto image = makeRamp();
        EXPECT_FALSE (convertImageWithHostProfile (image, profile.getData(), profile.getSize(), HostProfileDirection::hostToSrgb)) << what;
        EXPECT_TRUE (samePixels (image, makeRamp())) << what;
    }
}

TEST (HostHandOff, ActionDataIsReadOnlyAsAnXmlPropertySet)
{
    SxPropertySet written;
    written.setValue ("EffectName", "Other");
    written.setValue ("Level", 60);
    const auto text = makeHostActionData (written);
    EXPECT_TRUE (text.contains ("<actionData")) << text;
    writeSeedIfAsked ("action_data.xml", text.toRawUTF8(), text.getNumBytesAsUTF8());

    SxPropertySet read;
    ASSERT_TRUE (readHostActionData (text.toRawUTF8(), text.getNumBytesAsUTF8(), read).wasOk());
    EXPECT_EQ (read.getValue ("EffectName"), "Other");
    EXPECT_EQ (read.getIntValue ("Level"), 60);

    // A property set can also be written in a byte form, here after a "VER2" marker. It holds the
    // same valid pairs as the XML text, so its refusal shows that the form is checked and not only
    // whether pairs can be found.
    juce::MemoryOutputStream ver2;
    ver2.write ("VER2", 4);
    written.writeToStream (ver2);
    const juce::String noPairs ("<actionData><dict/></actionData>"), notXml ("Level=60");
    // One byte beyond the limit, the smallest size that counts as too large.
    const std::vector<char> tooLarge (maxHostActionDataBytes + 1, ' ');

    const std::pair<const char*, juce::MemoryBlock> refused[] = {
        { "empty", {} },
        { "byte form", ver2.getMemoryBlock() },
        { "no pairs", juce::MemoryBlock (noPairs.toRawUTF8(), noPairs.getNumBytesAsUTF8()) },
        { "not XML", juce::MemoryBlock (notXml.toRawUTF8(), notXml.getNumBytesAsUTF8()) },
        { "too large", juce::MemoryBlock (tooLarge.data(), tooLarge.size()) },
    };

    for (const auto& [what, data] : refused)
    {
        SxPropertySet untouched;
        // The target already holds a value, so the loop can check that a refused read neither
        // clears nor partly fills it. Callers may therefore pass a set that is in use.
        untouched.setValue ("Kept", 1);
        EXPECT_TRUE (readHostActionData (data.getData(), data.getSize(), untouched).failed()) << what;
        EXPECT_EQ (untouched.getIntValue ("Kept"), 1) << what;
    }
}

TEST (HostHandOffRoads, SelectionKeepsThePhotoOutsideItInTheViewAndInThePictureHandedBack)
{
    HostHome home;

    // 4 x 1 RGBA (R 100, G 50, B 20; the last pixel's alpha 51) with a mask block:
    // selected 255, 0, 128, 255. Inverted (the photo's weight): 0, 255, 127, 0.
    HostFileBuilder b (3, 3, 4, 1, 16);
    b.effectName = "Roads";
    b.pixels = { 100, 50, 20, 255, 100, 50, 20, 255, 100, 50, 20, 255, 100, 50, 20, 51 };
    b.record[8] = 1;
    b.record[13] = 4;
    // The mask arrives as a separate block, one byte a pixel, where 255 means selected. The
    // application keeps the opposite, 255 minus the byte, as the weight of the untouched photo:
    // 128 becomes 127, and a fully selected pixel gets weight 0.
    b.mask = { 255, 0, 128, 255 };
    home.writeImageFile (b);
    const auto seed = b.build();
    writeSeedIfAsked ("rgba_mask_4x1.dat", seed.getData(), seed.getSize());

    RoadsApp app (2);
    app.initialise();
    app.startHostSession();
    ASSERT_TRUE (app.loadHostData());
    EXPECT_EQ (app.hostMask, (std::vector<uint8_t> { 0, 255, 127, 0 }));
    app.level->level = 40;
    // Setting the level alone starts nothing. Marking the effect as changed is what leads to the
    // new preview that renderIdle waits for, so these steps keep this order.
    app.level->markChanged (true);
    ASSERT_TRUE (renderIdle (app));

    // The view: the effect (red 140) inside the selection, the photo (red 100) outside,
    // and at the half-selected pixel's centre w = 127: (100 x 127 + 140 x 128) / 255 + 0.5 -> 120.
    app.renderNow();
    ASSERT_NE (app.compositeImage, nullptr);
    ASSERT_NE (app.previewImage, nullptr);
    const int w = app.previewImage->width;
    auto viewRed = [&app] (int x)
    { return (int) reinterpret_cast<const uint8_t*> (app.compositeImage->getLinePointer (0) + x)[1]; };
    // The preview may be wider than the 4-pixel picture, so the columns are found by spreading
    // pixels 0 to 3 over 0 to w - 1. Pixel i sits at i x (w - 1) / 3: with w = 301, pixel 1 is
    // column 100 and pixel 2 is column 200. Columns in between can hold blends. The division drops
    // fractions, hence the tolerance at the half-selected pixel.
    EXPECT_EQ (viewRed (0), 140);
    EXPECT_EQ (viewRed ((w - 1) / 3), 100);
    EXPECT_NEAR (viewRed ((w - 1) * 2 / 3), 120, 1);

    // Handed back: the same weights at full size; the result's alpha times the photo's
    // (the last pixel: 51 x 51 / 255 = 10.2 -> 10). Green and blue equal in both stay.
    app.savePhoto();
    EXPECT_TRUE (app.failures.isEmpty()) << app.failures.joinIntoString ("\n");
    EXPECT_EQ (app.quits, 1);
    EXPECT_TRUE (dataFileSignalsDone (home.file (hostDataFileName)));
    const auto back = readReturnFile (home.file (hostImageFileName));
    const uint8_t expected[16] = { 140, 50, 20, 255, 100, 50, 20, 255, 120, 50, 20, 255, 140, 50, 20, 10 };
    // The size is asserted before the loop because the loop reads 16 bytes straight from the block
    // and would run past the end of a shorter one.
    ASSERT_EQ (back.pixels.getSize(), 16u);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (static_cast<const uint8_t*> (back.pixels.getData())[i], expected[i]) << "byte " << i;

    EXPECT_TRUE (back.actionData.contains ("Level")) << back.actionData;
}

// The counterpart of the selection test: plain RGB rows of 6 bytes without a mask block. hostMask
// must stay empty, not become a list of zeros, and both pixels come back with the full effect, 100
// + 40 = 140.
TEST (HostHandOffRoads, NoSelectionHandsTheWholeEditBack)
{
    HostHome home;
    HostFileBuilder b (2, 3, 2, 1, 6);
    b.pixels = { 100, 50, 20, 100, 50, 20 };
    home.writeImageFile (b);

    RoadsApp app (10);
    app.initialise();
    ASSERT_TRUE (app.loadHostData());
    EXPECT_TRUE (app.hostMask.empty());
    app.level->level = 40;
    app.level->markChanged (true);
    ASSERT_TRUE (renderIdle (app));
    app.savePhoto();

    const auto back = readReturnFile (home.file (hostImageFileName));
    const juce::MemoryBlock expected ("\x8c\x32\x14\x8c\x32\x14", 6); // 140, 50, 20 twice
    EXPECT_EQ (back.pixels, expected);
}

TEST (HostHandOffRoads, HostProfileIsConvertedOnTheWayInAndBackOnTheWayOut)
{
    HostHome home;
    const auto linear = linearRgbProfile();
    HostFileBuilder b (2, 3, 3, 1, 9);
    b.profile.assign (static_cast<const uint8_t*> (linear.getData()), static_cast<const uint8_t*> (linear.getData()) + linear.getSize());
    // Only greys are used, because their expected values follow from the curve alone. Keeping the
    // level at 0 makes the second half a pure round trip: 32 becomes 99 on the way in and decodes
    // to 31.8, so 32, on the way out.
    b.pixels = { 32, 32, 32, 128, 128, 128, 200, 200, 200 };
    home.writeImageFile (b);
    const auto seed = b.build();
    writeSeedIfAsked ("rgb_linear_profile.dat", seed.getData(), seed.getSize());

    RoadsApp app (2);
    app.initialise();
    ASSERT_TRUE (app.loadHostData());
    ASSERT_NE (app.originalImage, nullptr);

    // In: linear light to sRGB by the sRGB curve (32 -> 99, 128 -> 188, 200 -> 231).
    for (int x = 0; x < 3; ++x)
    {
        const auto* p = reinterpret_cast<const uint8_t*> (app.originalImage->getLinePointer (0) + x);
        EXPECT_NEAR (p[1], srgbEncode (b.pixels[(size_t) x * 3]), 1) << x;
    }

    // Out, with the effect adding nothing: back to linear light, the host's own values.
    ASSERT_TRUE (renderIdle (app));
    app.savePhoto();
    const auto back = readReturnFile (home.file (hostImageFileName));
    ASSERT_EQ (back.pixels.getSize(), 9u);

    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (static_cast<const uint8_t*> (back.pixels.getData())[i], b.pixels[(size_t) i], 1) << "byte " << i;
}

// The effect group comes from the image file, the effect and its settings from the separate
// action-data file, and both must agree before anything is rendered. The third case names "Level",
// which exists in the application but in the first group, so it is refused like a missing file. A
// refusal ends the session with a code and writes nothing for the host.
TEST (HostHandOffRoads, RepeatAppliesTheActionDataUnseenAndHandsBack)
{
    struct Case
    {
        const char* what;
        const char* effectName; // in the action data; null: no action-data file
        bool handedBack;
    };

    const Case cases[] = {
        { "the named effect of the host's group", "Other", true },
        { "no action-data file", nullptr, false },
        { "an effect the group does not hold", "Level", false },
    };

    for (const auto& c : cases)
    {
        HostHome home;
        HostFileBuilder b (2, 3, 2, 1, 6);
        b.effectName = "Second";
        b.repeat = { 1, 2, 3 }; // the host's own data, skipped
        b.pixels = { 100, 50, 20, 10, 60, 30 };
        home.writeImageFile (b);

        if (c.effectName != nullptr)
        {
            SxPropertySet action;
            action.setValue ("EffectName", c.effectName);
            action.setValue ("Level", 60);
            home.file (hostActionDataFileName).replaceWithText (makeHostActionData (action));
        }

        RoadsApp app (2);
        app.initialise();
        EXPECT_EQ (app.hostEffectName, "Second") << c.what;
        app.startHostSession();
        EXPECT_EQ (app.getCurrentEffectGroupIndex(), 1) << c.what;

        // The repeat's render outlasts the start's timed load (325 ms): the direct load
        // takes its place, and the hand-off is not read a second time after it was used.
        ASSERT_FALSE (app.isRenderRunning()) << c.what;
        app.other->duringRender = [] { juce::Thread::sleep (700); };
        // The expectations follow without pumping any messages, so this call has to finish the
        // whole repeat, including the hand-back and the quit, before it returns. Its result is
        // left unused because the loop covers both accepted and refused repeats.
        app.loadHostData();

        if (! c.handedBack)
        {
            EXPECT_EQ (app.endedWith, hostSessionExitCode) << c.what;
            EXPECT_EQ (app.quits, 0) << c.what;
            EXPECT_FALSE (home.file (hostDataFileName).existsAsFile()) << c.what;
            continue;
        }

        EXPECT_EQ (app.endedWith, 0) << c.what;
        EXPECT_EQ (app.other->level.load(), 60) << c.what;
        EXPECT_EQ (app.quits, 1) << c.what;
        EXPECT_FALSE (app.batchRunning) << c.what;
        EXPECT_TRUE (dataFileSignalsDone (home.file (hostDataFileName))) << c.what;
        const auto back = readReturnFile (home.file (hostImageFileName));
        EXPECT_EQ (back.pixels, juce::MemoryBlock ("\xa0\x32\x14\x46\x3c\x1e", 6)) << c.what; // red + 60
        SxPropertySet returned;
        // What comes back must itself be readable action data with the same effect and level, so
        // that it can serve for a further repeat.
        ASSERT_TRUE (readHostActionData (back.actionData.toRawUTF8(), back.actionData.getNumBytesAsUTF8(), returned).wasOk()) << c.what;
        EXPECT_EQ (returned.getValue ("EffectName"), "Other") << c.what;
        EXPECT_EQ (returned.getIntValue ("Level"), 60) << c.what;
    }
}

TEST (HostHandOffRoads, FileBackHostsGetTheFileAndPhotosTheSettings)
{
    for (const int kind : { 3, 4, 8 })
    {
        HostHome home;
        // The same path serves for input and output: these hosts expect their own file to be
        // overwritten. The block below closes the stream before openImage reads the photo.
        const auto photo = home.home.folder.getChildFile ("photo.png");
        {
            juce::Image image (juce::Image::ARGB, 3, 2, true);
            image.clear (image.getBounds(), juce::Colour (100, 50, 20));
            juce::FileOutputStream out (photo);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }

        RoadsApp app (kind);
        app.initialise();
        EXPECT_EQ (app.hostKind, kind);
        app.hostPresetPath = home.home.folder.getChildFile ("settings.preset").getFullPathName();
        app.openImage (photo, false);
        ASSERT_TRUE (renderIdle (app)) << kind;
        app.level->level = 40;
        // There is no wait for the preview here, unlike in most of these tests. savePhoto has to
        // use the new level itself, so a save that wrote the last finished preview would give red
        // 100 instead of 140.
        app.level->markChanged (true);
        app.savePhoto();

        EXPECT_TRUE (app.failures.isEmpty()) << kind << ": " << app.failures.joinIntoString ("\n");
        EXPECT_EQ (app.quits, 1) << kind;
        const auto written = juce::ImageFileFormat::loadFrom (photo);
        ASSERT_TRUE (written.isValid()) << kind;
        EXPECT_EQ (written.getWidth(), 3) << kind;
        EXPECT_EQ (written.getPixelAt (2, 1).getRed(), 140) << kind;
        EXPECT_EQ (written.getPixelAt (2, 1).getGreen(), 50) << kind;

        const juce::File preset (app.hostPresetPath);
        // The preset path was set for all three kinds, so a preset file appearing for 3 or 4 would
        // show that the path alone triggers the writing. Only kind 8 may produce one.
        ASSERT_EQ (preset.existsAsFile(), kind == 8) << kind;

        if (kind == 8)
        {
            const auto contents = readPresetFile (preset, false);
            EXPECT_EQ (contents.form, PresetFileForm::ver2);
            EXPECT_EQ (contents.settings.getValue ("Level"), "40");
        }
    }
}

TEST (HostHandOffRoads, AFailedFileBackIsReportedAndNothingQuits)
{
    HostHome home;
    const auto folder = home.home.folder.getChildFile ("gone");
    folder.createDirectory();
    const auto photo = folder.getChildFile ("photo.png");
    {
        juce::Image image (juce::Image::RGB, 2, 2, true);
        juce::FileOutputStream out (photo);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    RoadsApp app (4);
    app.initialise();
    app.openImage (photo, false);
    ASSERT_TRUE (renderIdle (app));
    // The photo is already loaded, so rendering still works and only the write can fail. With the
    // parent folder gone it cannot succeed, and the save must not create the folder again. Without
    // a quit the user keeps the edit.
    folder.deleteRecursively(); // the host's file and its folder went away
    app.savePhoto();

    EXPECT_EQ (app.failures.size(), 1);
    EXPECT_EQ (app.quits, 0);
    EXPECT_FALSE (photo.existsAsFile());
}

TEST (HostHandOffRoads, TheRepeatRendersTheHostsPictureOnAWorkerUnderItsOwnWindow)
{
    struct Case
    {
        const char* what;
        int64_t memory; // for the render; negative: the system's
        bool handedBack;
    };

    const Case cases[] = {
        { "memory enough", -1, true },
        { "a render that would not fit", 1, false },
    };

    for (const auto& c : cases)
    {
        HostHome home;
        HostFileBuilder b (2, 3, 2, 1, 6);
        b.effectName = "Second";
        b.repeat = { 1 };
        b.pixels = { 100, 50, 20, 10, 60, 30 };
        home.writeImageFile (b);
        SxPropertySet action;
        action.setValue ("EffectName", "Other");
        action.setValue ("Level", 60);
        home.file (hostActionDataFileName).replaceWithText (makeHostActionData (action));

        // The effects enlarge small photos for a save: the repeat must not.
        auto* app = new RoadsApp (2, 2000);
        app->memoryForRender = c.memory;
        KitTestWindow window (1100, 700, app, true);

        // The render holds its worker until the message thread has seen the window.
        std::atomic<bool> windowSeen { false }, renderedOnWorker { false }, windowSeenMeanwhile { false };
        const Poller poller ([&windowSeen]
                             {
                                 // Looks at the front modal component. With none open the pointer
                                 // is null, the cast stays null and the test is skipped, so
                                 // polling may begin before the window exists.
                                 auto* top = dynamic_cast<SxActivityContainer*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));

                                 if (top != nullptr && top->isShowing() && top->messageLabel->getText() == "Saving...")
                                     windowSeen = true;
                             });
        app->other->duringRender = [&]
        {
            renderedOnWorker = ! juce::MessageManager::getInstance()->isThisTheMessageThread();

            // At most 1000 x 10 ms = 10 seconds. If the render ran on the message thread, the
            // poller could not run and the flag would never be set; the limit turns that deadlock
            // into a failed expectation on windowSeenMeanwhile.
            for (int i = 0; i < 1000 && ! windowSeen; ++i)
                juce::Thread::sleep (10);

            windowSeenMeanwhile = windowSeen.load();
        };

        // The host's picture is read by the first screen's timer, as in the program.
        app->other->renders = 0;
        app->startHostSession();
        // Waits for any of the three possible endings, not just the expected one, so a wrong
        // outcome is reported at once instead of after the 30 seconds.
        ASSERT_TRUE (pumpUntil ([app]
                                { return app->quits > 0 || ! app->failures.isEmpty() || app->endedWith != 0; },
                                30000))
            << c.what;
        // Lets messages that are still queued run, such as the closing of the window or an
        // unwanted further preview, before renders and modal components are counted.
        pumpMessages (100);
        // The hook refers to local variables of this pass by reference. They are destroyed before
        // the window, which was declared earlier, so the hook is removed while they still exist.
        app->other->duringRender = nullptr;
        EXPECT_EQ (app->endedWith, 0) << c.what;
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << c.what;

        if (! c.handedBack)
        {
            // The memory check has to come before the render starts: a render that began and was
            // then given up would already have raised the count.
            EXPECT_EQ (app->other->renders.load(), 0) << c.what;
            EXPECT_EQ (app->failures.size(), 1) << c.what;
            EXPECT_EQ (app->quits, 0) << c.what;
            EXPECT_FALSE (home.file (hostDataFileName).existsAsFile()) << c.what;
            continue;
        }

        EXPECT_TRUE (app->failures.isEmpty()) << app->failures.joinIntoString ("\n");
        EXPECT_TRUE (renderedOnWorker) << c.what;
        EXPECT_TRUE (windowSeenMeanwhile) << c.what;
        EXPECT_EQ (app->other->renders.load(), 1) << c.what; // no preview render after it
        EXPECT_EQ (app->quits, 1) << c.what;
        EXPECT_TRUE (dataFileSignalsDone (home.file (hostDataFileName))) << c.what;

        // The host's 2 x 1 picture, red + 60.
        EXPECT_EQ (readReturnFile (home.file (hostImageFileName)).pixels, juce::MemoryBlock ("\xa0\x32\x14\x46\x3c\x1e", 6)) << c.what;
    }
}

TEST (HostHandOffRoads, TheApplyConvertsOnTheRenderWorkerWhileTheWindowShows)
{
    /** Records the thread the conversion runs on, and holds it until the message thread
        has shown the render's window meanwhile. */
    struct WatchedApp : RoadsApp
    {
        using RoadsApp::RoadsApp;

        bool applyHostMask (SxImageRgbaBytes& result, const SxImageRgbaBytes& photo, const SxImageAlphaByte& mask) override
        {
            // The thread is noted before converting is set, because the poller acts on converting.
            // The wait has the same 10-second limit as in the repeat test. The exception is thrown
            // on the thread that converts, so the application must catch it there and turn it into
            // a report.
            convertedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            converting = true;

            for (int i = 0; i < 1000 && ! windowSeenWhileConverting; ++i)
                juce::Thread::sleep (10);

            if (runsOutOfMemory)
                throw std::bad_alloc();

            return RoadsApp::applyHostMask (result, photo, mask);
        }

        // convertedOnMessageThread starts as true, so a conversion that never ran fails the later
        // expectation instead of passing it by default.
        std::atomic<bool> converting { false }, convertedOnMessageThread { true }, windowSeenWhileConverting { false };
        bool runsOutOfMemory = false;
    };

    for (const bool outOfMemory : { false, true })
    {
        HostHome home;

        // 2 x 1, 8-bit RGBA with the selection plane, rows padded to 12 bytes: (100, 50, 20)
        // with alpha 255, selected; the same with alpha 51, not selected.
        HostFileBuilder b (4, 3, 2, 1, 12);
        b.effectName = "Roads";
        // Five bytes a pixel: R, G, B, alpha, selection. Two pixels take 10 bytes, and two zeros
        // fill the row to 12. Reading the selection as part of the next pixel, or ignoring the row
        // length, would shift the second pixel.
        b.pixels = { 100, 50, 20, 255, 255, 100, 50, 20, 51, 0, 0, 0 };
        home.writeImageFile (b);

        auto* app = new WatchedApp (2);
        app->runsOutOfMemory = outOfMemory;
        KitTestWindow window (1100, 700, app, true);
        const Poller poller ([app]
                             {
                                 auto* top = dynamic_cast<SxActivityContainer*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));

                                 // The converting flag is part of the condition because the same
                                 // window is already up during the render before it. Without the
                                 // flag, a window that closed before the conversion would still
                                 // pass.
                                 if (app->converting && top != nullptr && top->isShowing() && top->messageLabel->getText() == "Saving...")
                                     app->windowSeenWhileConverting = true;
                             });

        app->startHostSession();
        ASSERT_TRUE (pumpUntil ([app]
                                { return app->originalImage != nullptr && app->hostMask.size() == 2; }));
        ASSERT_TRUE (renderIdle (*app));
        app->level->level = 40;
        app->level->markChanged (true);
        ASSERT_TRUE (renderIdle (*app));

        auto* save = app->findScreenChild ("savePhotoButton");
        ASSERT_NE (save, nullptr);
        // The button becomes usable some time after the render ends, and a click on a disabled
        // button would do nothing and leave the test waiting.
        ASSERT_TRUE (pumpUntil ([save]
                                { return save->isEnabled(); }));
        window.clickWithPointer (window.positionOf (*save, { 25, 15 }));
        ASSERT_TRUE (pumpUntil ([app]
                                { return app->quits > 0 || ! app->failures.isEmpty(); },
                                30000))
            << outOfMemory;
        pumpMessages (100);

        EXPECT_TRUE (app->converting) << outOfMemory;
        EXPECT_FALSE (app->convertedOnMessageThread) << outOfMemory;
        EXPECT_TRUE (app->windowSeenWhileConverting) << outOfMemory;
        // Checked in both passes: the window must also go away when the conversion threw, or the
        // application would stay blocked behind it.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << outOfMemory;
        EXPECT_EQ (app->endedWith, 0) << outOfMemory;

        if (outOfMemory)
        {
            ASSERT_EQ (app->failures.size(), 1);
            EXPECT_TRUE (app->failures[0].contains ("memory")) << app->failures[0];
            EXPECT_EQ (app->quits, 0);
            EXPECT_FALSE (home.file (hostImageFileName).existsAsFile()); // read and deleted; nothing handed back
            EXPECT_FALSE (home.file (hostDataFileName).existsAsFile());
            continue;
        }

        EXPECT_TRUE (app->failures.isEmpty()) << app->failures.joinIntoString ("\n");
        EXPECT_EQ (app->quits, 1);
        EXPECT_TRUE (dataFileSignalsDone (home.file (hostDataFileName)));

        // Selected (mask weight 0): the effect's pixel, red 140, alpha 255. Not selected: the
        // photo (alpha 51) over the effect's pixel (alpha 51) at weight 255 x 51 / 255 = 51:
        // alpha (255 - 51) x 51 / 255 + 51 = 91.8 -> 91, red (100 x 51 + 140 x 40.8) / 91.8
        // + 0.5 -> 118, green and blue unchanged; then alpha 51 / 255 x 91 = 18.2 -> 18. Each
        // pixel ends with its selection byte (255 - the inverted mask); the padding stays 0.
        const auto back = readReturnFile (home.file (hostImageFileName)).pixels;
        // In groups: "8c 32 14 ff" is red 140, green 50, blue 20, alpha 255, followed by selection
        // "ff"; "76 32 14 12" is red 118, green 50, blue 20, alpha 18, followed by selection "00";
        // the last two bytes are padding.
        EXPECT_EQ (juce::String::toHexString (back.getData(), (int) back.getSize()), "8c 32 14 ff ff 76 32 14 12 00 00 00");
    }
}

TEST (HostHandOffRoads, PhotosModeAppliesThroughItsButtonOrTheQuitAlertAndThenQuitsWithoutAsking)
{
    for (const bool throughQuitAlert : { false, true })
    {
        HostHome home;
        const auto photo = writeHostPhoto (home.home.folder);
        ASSERT_TRUE (photo.existsAsFile());

        auto* app = new RoadsApp (0);
        KitTestWindow window (1100, 700, app, true);
        ASSERT_NE (app->findScreenChild ("getPhotoButton"), nullptr);
        app->hostPresetPath = home.home.folder.getChildFile ("settings.preset").getFullPathName();
        // The window was built in ordinary mode, with its button for getting a photo, and the mode
        // changes only now. The screen has to be rearranged while it exists, which is why the test
        // looks for a removed button and for exactly one save button, not an old and a new one.
        app->enterPhotosHostMode();

        EXPECT_EQ (app->hostKind, 8);
        EXPECT_TRUE (app->isPluginMode());
        EXPECT_EQ (app->findScreenChild ("getPhotoButton"), nullptr); // the host brings the photo

        int saveButtons = 0;

        for (auto* child : app->getChildren())
            saveButtons += child->getName() == "savePhotoButton" ? 1 : 0;

        EXPECT_EQ (saveButtons, 1);
        auto* apply = dynamic_cast<SxRoundRectangleButton*> (app->findScreenChild ("savePhotoButton"));
        ASSERT_NE (apply, nullptr);
        EXPECT_EQ (apply->getComponentID(), "savePhotoButton");
        EXPECT_EQ (apply->getBounds(), juce::Rectangle<int> (15, 5, 130, 24));
        EXPECT_EQ (apply->getTooltip(), "Apply your image back to Photos.");
        ASSERT_NE (apply->label, nullptr);
        EXPECT_EQ (apply->label->getText(), "Apply to Photo");
        EXPECT_EQ (apply->cornerSize, 0);
        EXPECT_EQ (apply->fillColor, packedKitFromColour (juce::Colour (39, 39, 39)));
        EXPECT_FALSE (apply->isEnabled()); // nothing to apply yet

        app->openImage (photo, false);
        ASSERT_TRUE (renderIdle (*app));
        ASSERT_TRUE (pumpUntil ([apply]
                                { return apply->isEnabled(); }));

        // Drawn as the top bar shows it: the dark fill, the caption in light text.
        const auto shot = apply->createComponentSnapshot (apply->getLocalBounds());
        // A point near the corner, clear of the caption. Alpha is set to 1 before comparing, so
        // only the fill colour counts.
        EXPECT_EQ (shot.getPixelAt (4, 4).withAlpha (1.0f), juce::Colour (39, 39, 39));
        int light = 0;

        // Counts bright pixels along the middle row of the 24-pixel-high button. More than 5 shows
        // that a light caption was drawn, without depending on the exact shapes of a font.
        for (int x = 0; x < shot.getWidth(); ++x)
            light += shot.getPixelAt (x, 12).getBrightness() > 0.6f ? 1 : 0;

        EXPECT_GT (light, 5);

        app->level->level = 40;
        app->level->markChanged (true);
        ASSERT_TRUE (renderIdle (*app));

        if (throughQuitAlert)
        {
            // With an unapplied edit the quit is refused for now and the alert asks instead.
            // Applying from there has to end in the same state as the button, so both ways share
            // the checks below.
            EXPECT_FALSE (app->confirmQuit());
            auto* alert = dynamic_cast<SxPluginAlertComponent*> (findNamed (*app, "pluginQuitAlert"));
            ASSERT_NE (alert, nullptr);
            // The alert slides in, and the click position is worked out once. Clicking during the
            // movement could miss the button.
            ASSERT_TRUE (pumpUntil ([alert]
                                    { return ! alert->animator.isAnimating (alert); }));
            window.clickWithPointer (window.positionOf (*alert->applyButton, { 48, 15 }));
        }
        else
        {
            window.clickWithPointer (window.positionOf (*apply, { 65, 12 }));
        }

        ASSERT_TRUE (pumpUntil ([app]
                                { return app->quits > 0; }))
            << throughQuitAlert;
        EXPECT_TRUE (app->failures.isEmpty()) << app->failures.joinIntoString ("\n");
        EXPECT_EQ (app->quits, 1);

        const auto written = juce::ImageFileFormat::loadFrom (photo);
        ASSERT_TRUE (written.isValid());
        EXPECT_EQ (written.getPixelAt (1, 1).getRed(), 140);
        EXPECT_EQ (readPresetFile (juce::File (app->hostPresetPath), false).settings.getValue ("Level"), "40");

        // The host has its picture: quitting now asks nothing.
        EXPECT_TRUE (app->confirmQuit());
        pumpMessages (600); // the answered alert has slid out
        int quitAlerts = 0;

        // An answered alert may still be a child of the application after sliding out above the
        // top edge. Only one whose bottom is below that edge counts as shown.
        for (auto* child : app->getChildren())
            quitAlerts += child->getName() == "pluginQuitAlert" && child->getBottom() > 0 ? 1 : 0;

        EXPECT_EQ (quitAlerts, 0) << throughQuitAlert;
    }
}

TEST (HostHandOffRoads, PhotosModeAppliesTheHostsPresetAfterTheFirstRenderOnly)
{
    for (const bool photosMode : { true, false })
    {
        HostHome home;
        const auto photo = writeHostPhoto (home.home.folder);
        SxPropertySet preset;
        preset.setValue ("Level", 25);
        const auto presetFile = home.home.folder.getChildFile ("host.preset");
        ASSERT_TRUE (writeVer2PresetFile (presetFile, preset));

        RoadsApp app (0);
        app.initialise();

        if (photosMode)
            app.enterPhotosHostMode();

        app.pendingPresetPath = presetFile.getFullPathName();
        app.openImage (photo, false);
        ASSERT_TRUE (renderIdle (app));
        // In Photos mode this ends as soon as the preset's level arrives, within 10 seconds. In
        // the other pass no change is expected, so it simply gives a wrong one 400 ms to appear.
        // The result is not asserted here because running out of time is correct in that pass; the
        // next line checks both.
        pumpUntil ([&app]
                   { return app.level->level.load() != 0; },
                   photosMode ? 10000 : 400);
        EXPECT_EQ (app.level->level.load(), photosMode ? 25 : 0) << photosMode;

        // A later render leaves the user's own setting alone.
        app.level->level = 5;
        // The second render is the point of the test: a preset applied after each render would put
        // 25 back over the user's 5. The extra 300 ms leaves time for such a late application to
        // show.
        app.level->markChanged (true);
        ASSERT_TRUE (renderIdle (app));
        pumpMessages (300);
        EXPECT_EQ (app.level->level.load(), 5) << photosMode;
    }
}
