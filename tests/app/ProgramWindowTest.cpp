// The real program driven as a user drives it: on an X server of the test's own (no other
// test's window can cover it), with real pointer and key events, the screen's pixels read
// back and the files it writes decoded. Each test starts the program with a home of its own
// and a photo whose pixels it made, and ends it through its Quit key.

#include "app/VantrokeAppComponent.h"
#include "core/base/SxRandom.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "guilib/GuiLibraryHooks.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/XDisplaySession.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace
{
constexpr int screenWidth = 1280, screenHeight = 800;
constexpr int photoWidth = 1600, photoHeight = 1200;
constexpr const char* seed = "4242";
#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build of the program is several times slower, and its first start writes
// the built-in presets on a worker while the test clicks.
constexpr int patience = 90000;
#else
constexpr int patience = 20000; // ms for anything the program does on a loaded machine
#endif

// Where the main screen puts what the tests press, from the top-left corner of the
// 1024-wide window the program opens on this screen: the top bar hangs from the top, the
// preset strip with its segments from the bottom (y counted up from the window's bottom).
constexpr juce::Point<int> getPhotoButton { 41, 40 }, saveButton { 107, 40 }, cropButton { 325, 40 };
constexpr juce::Point<int> segmentFold { 383, -141 }, segmentCrease { 490, -141 }, segmentCrumple { 598, -141 };
constexpr juce::Point<int> addPresetButton { 950, -141 };
constexpr juce::Point<int> emptyMenuBar { 700, 10 }, emptyTopBar { 260, 40 };

// The naming dialog's sheet (400 wide, centred) once it has slid down from under the menu bar.
const juce::Rectangle<int> namingSheetArea { 362, 40, 300, 80 };

// The share pop-over under the save button: an area it covers, its "Save" row, and the row
// of the one program of the "Send To..." section with the program's name in it.
const juce::Rectangle<int> popoverArea { 30, 80, 250, 300 };
constexpr juce::Point<int> saveRow { 95, 110 }, testerRow { 99, 395 };
const juce::Rectangle<int> testerRowLabel { 78, 386, 45, 18 };

/** The strip's thumbnails sit 81 px apart. */
juce::Point<int> thumbnail (int index)
{
    return { 43 + 81 * index, -84 };
}

/** Inside the picture the view shows (the photo fitted into the view's middle). */
constexpr XScreenRect viewInside { 160, 110, 450, 330 };

/** The whole view between the sub-tool bar, the effect panel and the preset strip, and a
    band across its upper part that the centred activity overlay leaves free.
*/
const juce::Rectangle<int> wholeView { 0, 92, 776, 380 }, upperBand { 160, 110, 450, 80 };

// A slider of the first effect's panel (its thumb, and where a drag takes it), and the
// crop pop-over's "Square" segment and Apply button.
constexpr juce::Point<int> sliderThumb { 901, 246 }, sliderMoved { 961, 246 };
constexpr juce::Point<int> squareSegment { 375, 428 }, cropApply { 325, 466 };

/** Polls the condition until it holds or the program's time is up. */
bool soon (const std::function<bool()>& condition)
{
    return waitFor (condition, patience);
}

/** A red-to-blue photo with a yellow disc: every region differs from its neighbours. */
juce::MemoryBlock makePhotoPng()
{
    juce::Image image (juce::Image::RGB, photoWidth, photoHeight, false);

    for (int y = 0; y < photoHeight; ++y)
        for (int x = 0; x < photoWidth; ++x)
        {
            const auto dx = x - photoWidth / 2, dy = y - photoHeight / 2;
            const bool disc = dx * dx + dy * dy < 300 * 300;
            const auto down = (juce::uint8) (y * 255 / (photoHeight - 1));
            image.setPixelAt (x, y, disc ? juce::Colour (255, 230, 0) : juce::Colour ((juce::uint8) (255 - down), (juce::uint8) (x * 80 / photoWidth), down));
        }

    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** True when no channel of the two 0xRRGGBB colours differs by more than `tolerance`. */
bool closeColours (std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > tolerance)
            return false;

    return true;
}

/** Share of the pixels whose channels differ by more than `tolerance` (0 to 1). */
double differingShare (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int tolerance = 6)
{
    if (a.size() != b.size() || a.empty())
        return 1.0;

    size_t differing = 0;

    for (size_t i = 0; i < a.size(); ++i)
        if (! closeColours (a[i], b[i], tolerance))
            ++differing;

    return (double) differing / (double) a.size();
}

/** Share of the pixels that could be the test's photo as drawn (0 to 1): its yellow disc,
    or its ramp, whose red and blue add up to 255 over a green of at most 80. Effects shade
    the photo, which breaks that sum.
*/
double plainPhotoShare (const std::vector<std::uint32_t>& rgb)
{
    if (rgb.empty())
        return 0.0;

    const auto plain = std::count_if (rgb.begin(), rgb.end(), [] (std::uint32_t c)
                                      {
                                          const int r = (int) (c >> 16) & 0xff, g = (int) (c >> 8) & 0xff, b = (int) c & 0xff;
                                          const bool disc = r > 245 && std::abs (g - 230) < 10 && b < 10;
                                          return disc || (std::abs (r + b - 255) <= 6 && g <= 86); });
    return (double) plain / (double) rgb.size();
}

/** The size of the picture in a view read back: the span of the rows and columns that hold
    a pixel other than the view's background (its top-left pixel).
*/
juce::Point<int> pictureSize (const std::vector<std::uint32_t>& rgb, int width)
{
    if (rgb.empty() || width <= 0)
        return {};

    const auto background = rgb.front();
    const int height = (int) rgb.size() / width;
    int left = width, right = -1, top = height, bottom = -1;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (! closeColours (rgb[(size_t) (y * width + x)], background, 6))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    return right < left ? juce::Point<int>() : juce::Point<int> { right - left + 1, bottom - top + 1 };
}

/** How many pixels are light (text on the kit's dark surfaces). */
int lightPixels (const std::vector<std::uint32_t>& rgb)
{
    return (int) std::count_if (rgb.begin(), rgb.end(), [] (std::uint32_t c)
                                { return ((c >> 16) & 0xff) > 170 && ((c >> 8) & 0xff) > 170 && (c & 0xff) > 170; });
}

/** The product with its save chooser answered, for the reference render. */
struct ReferenceApp : VantrokeAppComponent
{
    juce::File chooseSaveFile (const juce::File&) override { return answer; }
    void reportSaveFailure (const juce::String& message) override { failures.add (message); }

    juce::File answer;
    juce::StringArray failures;
};

/** The real program on a private X server, in a private home, with the test's photo. */
struct ProgramWindow : ::testing::Test
{
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // Beside a full parallel suite the sanitizer build of the program misses its steps'
        // time; ./test.sh runs these tests again on their own with this variable set.
        if (std::getenv ("VANTROKE_PROGRAM_TESTS_ALONE") == nullptr)
            GTEST_SKIP() << "sanitizer build: run alone with VANTROKE_PROGRAM_TESTS_ALONE=1";
#endif
        std::string failure;
        session = XDisplaySession::start (screenWidth, screenHeight, failure);

        if (session == nullptr)
            GTEST_SKIP() << "no X server of our own: " << failure;

        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        makers.createDirectory();
        const auto png = makePhotoPng();
        photo.replaceWithData (png.getData(), png.getSize());
    }

    void TearDown() override
    {
        const bool running = program != nullptr && program->process.isRunning();

        if (running)
            program->process.kill();

        if (reader.joinable())
            reader.join();

        // A layout expression that does not resolve is a fault of the program.
        if (program != nullptr)
            EXPECT_EQ (programOutput().find (layoutExpressionErrorPrefix), std::string::npos);

        // What the program said is what explains a failed step (it may have ended early).
        if (HasFailure() && program != nullptr)
            ADD_FAILURE() << (running ? "the program was still running" : "the program had ended")
                          << "; it wrote:\n"
                          << programOutput();
    }

    /** Starts the program with the photo and waits for its window and first composite. */
    void launch()
    {
        ASSERT_NO_FATAL_FAILURE (start ({ photo.getFullPathName() }));
        ASSERT_NO_FATAL_FAILURE (waitForWindow (photo.getFileName()));
        ASSERT_TRUE (soon ([&]
                           { return renders.load() > 0; }))
            << "no composite was rendered";
        steadyView();
    }

    /** Starts the program with the arguments and reads what it writes. */
    void start (const juce::StringArray& arguments)
    {
        {
            const ScopedEnvironment display ("DISPLAY", session->getDisplayName().c_str());
            const ScopedEnvironment homeFolder ("HOME", root.getFullPathName().toRawUTF8());
            const ScopedEnvironment config ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8());
            const ScopedEnvironment runtimeFolder ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8());
            const ScopedEnvironment random ("VANTROKE_RANDOM_SEED", seed);
            const ScopedEnvironment sendTo ("VANTROKE_SENDTO_FOLDER", makers.getFullPathName().toRawUTF8());
            program = std::make_unique<Program> (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        }

        ASSERT_TRUE (program->started);

        // The program's output arrives a byte at a time: its render lines are short and the
        // read blocks until the bytes asked for arrive or the program ends.
        reader = std::thread ([this]
                              {
                                  std::string line;
                                  char c = 0;

                                  while (program->process.readProcessOutput (&c, 1) == 1)
                                  {
                                      if (c != '\n')
                                      {
                                          line += c;
                                          continue;
                                      }

                                      if (line.rfind ("Render Complete", 0) == 0)
                                          ++renders;

                                      {
                                          const std::lock_guard<std::mutex> lock (outputLock);
                                          output += line + "\n";
                                      }

                                      line.clear();
                                  } });
    }

    /** Waits for the main window with the text in its title. */
    void waitForWindow (const juce::String& title)
    {
        ASSERT_TRUE (soon ([&]
                           { return session->findWindow (title.toStdString(), window); }))
            << "the program's window never showed; it wrote:\n"
            << programOutput();
    }

    std::string programOutput()
    {
        const std::lock_guard<std::mutex> lock (outputLock);
        return output;
    }

    /** A negative y counts from the window's bottom. */
    juce::Point<int> onScreen (juce::Point<int> inWindow) const
    {
        return { window.x + inWindow.x, window.y + (inWindow.y < 0 ? window.height + inWindow.y : inWindow.y) };
    }

    /** Clicks there, then rests the pointer on the empty middle of the menu bar, where it
        raises no hover pop-up over the view (the strip's thumbnails show a large one).
    */
    void click (juce::Point<int> inWindow)
    {
        const auto at = onScreen (inWindow);
        session->click (at.x, at.y);
        restPointer();
    }

    void restPointer()
    {
        const auto rest = onScreen (emptyMenuBar);
        session->movePointer (rest.x, rest.y);
    }

    /** The pixels of a rectangle of the window (a negative y counts from its bottom). */
    std::vector<std::uint32_t> readArea (const juce::Rectangle<int>& inWindow)
    {
        const auto at = onScreen (inWindow.getPosition());
        std::vector<std::uint32_t> rgb;
        session->readPixels ({ at.x, at.y, inWindow.getWidth(), inWindow.getHeight() }, rgb);
        return rgb;
    }

    std::vector<std::uint32_t> readView()
    {
        std::vector<std::uint32_t> rgb;
        session->readPixels ({ window.x + viewInside.x, window.y + viewInside.y, viewInside.width, viewInside.height }, rgb);
        return rgb;
    }

    /** The view once it and the renders stopped changing: the same pixels and no further
        completed render in six reads 150 ms apart (the activity overlay's spinner turns).
    */
    std::vector<std::uint32_t> steadyView()
    {
        auto last = readView();
        int rendered = renders.load();
        int same = 0;

        soon ([&]
              {
                  juce::Thread::sleep (100);
                  auto now = readView();
                  same = now == last && renders.load() == rendered ? same + 1 : 0;
                  last = std::move (now);
                  rendered = renders.load();
                  return same >= 5; });
        return last;
    }

    /** Waits until the area differs from `before` and then stays still for 150 ms (a sliding
        pop-over or sheet has arrived); `shown` gets its pixels. False when it never does.
    */
    bool appeared (const juce::Rectangle<int>& area, const std::vector<std::uint32_t>& before, std::vector<std::uint32_t>& shown)
    {
        if (! soon ([&]
                    { return differingShare (before, readArea (area)) > 0.3; }))
            return false;

        return soon ([&]
                     {
                         const auto earlier = readArea (area);
                         juce::Thread::sleep (150);
                         shown = readArea (area);
                         return differingShare (earlier, shown) < 0.01; });
    }

    /** Runs the action, waits for a render it starts to complete, then for a steady view. */
    std::vector<std::uint32_t> afterRender (const std::function<void()>& action)
    {
        const int before = renders.load();
        action();
        EXPECT_TRUE (soon ([&]
                           { return renders.load() > before; }))
            << "no render followed";
        auto view = steadyView();
        saveScreenshotIfAsked (("program-step-" + std::to_string (++shots)).c_str());
        return view;
    }

    /** A key with Control, given to the main window (a closed chooser leaves no X focus). */
    void pressControlKey (const std::string& key)
    {
        click (emptyTopBar);
        session->pressKey (key, true);
    }

    /** Waits for the chooser, replaces the proposed name with the typed one, Return. */
    void answerSaveChooser (const juce::String& name)
    {
        typeIntoChooser ("Save Image Location", name);
        session->pressKey ("Return");
    }

    /** Waits for the chooser with the title and types the text into its file-name box. */
    void typeIntoChooser (const std::string& title, const juce::String& text)
    {
        XScreenRect chooser;
        ASSERT_TRUE (soon ([&]
                           { return session->findWindow (title, chooser); }))
            << "the chooser \"" << title << "\" never showed";
        // The file-name box runs along the chooser's foot.
        session->click (chooser.x + chooser.width / 2, chooser.y + chooser.height - 62);
        session->pressKey ("a", true);
        session->typeText (text.toStdString());
    }

    /** A file that exists, stopped growing and decodes; null otherwise. */
    static std::unique_ptr<SxImageRgbaBytes> waitForImageFile (const juce::File& file)
    {
        std::unique_ptr<SxImageRgbaBytes> image;
        soon ([&]
              { return file.existsAsFile() && (image = loadImageFile (file.getFullPathName())) != nullptr; });
        return image;
    }

    /** Quits through the Quit key and expects a clean end. */
    void quit()
    {
        pressControlKey ("q");
        EXPECT_EQ (program->waitForExit(), 0);
    }

    void saveScreenshotIfAsked (const char* name)
    {
        if (const char* folder = std::getenv ("VANTROKE_TEST_SHOTS"))
            session->saveScreenshot (std::string (folder) + "/" + name + ".ppm");
    }

    std::unique_ptr<XDisplaySession> session;
    PrivateFolder home { "vt-win-" };
    juce::File root = home.folder;
    juce::File runtime = root.getChildFile ("run");
    juce::File makers = root.getChildFile ("makers");
    juce::File photo = root.getChildFile ("photo.png");
    juce::File productFolder = root.getChildFile ("config").getChildFile ("Vantroke");
    std::unique_ptr<Program> program;
    std::thread reader;
    std::mutex outputLock;
    std::string output;
    std::atomic<int> renders { 0 };
    XScreenRect window;
    int shots = 0;
};
} // namespace

TEST_F (ProgramWindow, SegmentPresetAndUndoShowInTheViewAndCtrlSSavesTheFullSizeRender)
{
    ASSERT_NO_FATAL_FAILURE (launch());
    const auto fold = steadyView();

    // Another effect, then one of its presets: each shows a different picture.
    const auto crease = afterRender ([&]
                                     { click (segmentCrease); });
    EXPECT_GT (differingShare (fold, crease), 0.2);
    const auto creasePreset = afterRender ([&]
                                           { click (thumbnail (1)); });
    EXPECT_GT (differingShare (crease, creasePreset), 0.05);

    // Ctrl+Z brings back the picture seen before the preset.
    const auto undone = afterRender ([&]
                                     { pressControlKey ("z"); });
    EXPECT_LT (differingShare (crease, undone), 0.002);

    // The first effect with its third preset, saved through the chooser under a typed name.
    afterRender ([&]
                 { click (segmentFold); });
    const auto shown = afterRender ([&]
                                    { click (thumbnail (2)); });
    saveScreenshotIfAsked ("program-before-save");
    pressControlKey ("s");
    answerSaveChooser ("saved.png");

    const auto savedFile = root.getChildFile ("saved.png");
    const auto saved = waitForImageFile (savedFile);
    ASSERT_NE (saved, nullptr) << "nothing decodable was saved";
    // 1600 x 1200 is enlarged to 2000 wide, the height by the same spans (1199 x 1999 / 1599 + 1).
    EXPECT_EQ (saved->width, 2000);
    EXPECT_EQ (saved->height, 1499);

    // The window still shows the composite it showed before the save.
    const auto afterSave = steadyView();
    saveScreenshotIfAsked ("program-after-save");
    EXPECT_LT (differingShare (shown, afterSave), 0.002);
    quit();

    // The same photo and preset rendered off screen by the product's own component.
    const auto preset = productFolder.getChildFile ("EffectPresets").getChildFile ("Fold").getChildFile ("Fold 03.pre");
    ASSERT_TRUE (preset.existsAsFile());
    const ScopedProductFolder scope;
    seedAllRandomDraws (juce::String (seed).getLargeIntValue());
    auto* app = new ReferenceApp();
    KitTestWindow referenceWindow (1024, 768, app, true);
    const auto idle = [&]
    { return ! app->isRenderRunning() && app->controlsEnabled; };
    app->openImage (photo, false);
    ASSERT_TRUE (pumpUntil (idle, 60000));
    app->presetChosen (preset);
    ASSERT_TRUE (pumpUntil (idle, 60000));
    app->answer = root.getChildFile ("reference.png");
    app->savePhoto();
    ASSERT_TRUE (app->failures.isEmpty()) << app->failures.joinIntoString ("\n");
    const auto reference = loadImageFile (app->answer.getFullPathName());
    ASSERT_NE (reference, nullptr);
    ASSERT_EQ (reference->width, saved->width);
    ASSERT_EQ (reference->height, saved->height);

    std::vector<std::uint32_t> a, b;
    a.reserve ((size_t) saved->width * (size_t) saved->height);
    b.reserve (a.capacity());

    for (int y = 0; y < saved->height; ++y)
        for (int x = 0; x < saved->width; ++x)
        {
            // Alpha is the first byte of our pixels: the colour bytes are the upper three.
            a.push_back ((std::uint32_t) saved->getPixel (x, y) >> 8);
            b.push_back ((std::uint32_t) reference->getPixel (x, y) >> 8);
        }

    EXPECT_LT (differingShare (a, b, 3), 0.001) << "the saved file is not the full-size render of what the window showed";
}

TEST_F (ProgramWindow, SharePopoverSavesAndSendsACompletePngToAnInstalledProgram)
{
    // A program of the maker's: it records its arguments and copies the picture it was given
    // the moment it starts, so the copy shows whether the file was complete by then.
    const auto tester = makers.getChildFile ("Tester");
    const auto arguments = root.getChildFile ("arguments.txt");
    const auto received = root.getChildFile ("received.png");
    tester.replaceWithText ("#!/bin/sh\ncp \"$1\" '" + received.getFullPathName() + "'\nprintf '%s\\n' \"$#\" \"$@\" > '"
                                + arguments.getFullPathName() + ".tmp'\nmv '" + arguments.getFullPathName() + ".tmp' '"
                                + arguments.getFullPathName() + "'\n",
                            false,
                            false,
                            "\n");
    ASSERT_EQ (::chmod (tester.getFullPathName().toRawUTF8(), 0755), 0);

    ASSERT_NO_FATAL_FAILURE (launch());
    const auto closed = readArea (popoverArea);

    // The pop-over hangs from the save button; its last section lists the program by name.
    std::vector<std::uint32_t> shown;
    const auto open = [&]
    {
        click (saveButton);
        EXPECT_TRUE (appeared (popoverArea, closed, shown)) << "the pop-over did not open";
    };
    // The area lies inside the pop-over: once it closed, the view shows there instead.
    const auto shut = [&] (const char* how)
    {
        EXPECT_TRUE (soon ([&]
                           { return differingShare (shown, readArea (popoverArea)) > 0.3; }))
            << how << " did not close the pop-over";
    };
    open();
    saveScreenshotIfAsked ("program-share-popover");
    EXPECT_GT (lightPixels (readArea (testerRowLabel)), 20) << "no program row under \"Send To...\"";

    // Escape closes it; the key goes to the window under the pointer, the pop-over's.
    const auto overPopover = onScreen (popoverArea.getCentre());
    session->movePointer (overPopover.x, overPopover.y);
    session->pressKey ("Escape");
    restPointer();
    shut ("Escape");

    // So does a click outside.
    open();
    click (emptyTopBar);
    shut ("a click outside");

    // "Save" takes the save road: the chooser, a typed name, the full-size file.
    open();
    click (saveRow);
    answerSaveChooser ("from-popover.png");
    const auto saved = waitForImageFile (root.getChildFile ("from-popover.png"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->width, 2000);
    EXPECT_EQ (saved->height, 1499);

    // The program's row writes the picture and starts the program with its path alone.
    open();
    click (testerRow);
    ASSERT_TRUE (soon ([&]
                       { return arguments.existsAsFile(); }))
        << "the program was not started; it wrote:\n"
        << programOutput() << "pictures: " << root.getChildFile ("Pictures").findChildFiles (juce::File::findFiles, true).size();
    const auto sent = root.getChildFile ("Pictures").getChildFile ("Orlomet").getChildFile ("photo.png");
    juce::StringArray lines;
    arguments.readLines (lines);
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("|");
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], sent.getFullPathName());

    // What the program found at its start was the whole full-size picture.
    const auto copy = loadImageFile (received.getFullPathName());
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->width, 2000);
    EXPECT_EQ (copy->height, 1499);
    EXPECT_EQ (received.getSize(), sent.getSize());
    quit();
}

TEST_F (ProgramWindow, APresetSavedThroughItsDialogBringsItsSettingsBack)
{
    ASSERT_NO_FATAL_FAILURE (launch());
    const auto opened = steadyView();

    // The strip's star opens the naming dialog, whose box has the keys; Return saves.
    const auto firstThumbnail = juce::Rectangle<int> (10, -110, 60, 50);
    const auto stripBefore = readArea (firstThumbnail);
    const auto sheetBefore = readArea (namingSheetArea);
    click (addPresetButton);

    // Its name box has the keys from the start, but Return does nothing while it slides.
    std::vector<std::uint32_t> sheet;
    ASSERT_TRUE (appeared (namingSheetArea, sheetBefore, sheet)) << "the naming dialog never came down";
    saveScreenshotIfAsked ("program-naming-dialog");
    session->typeText ("A Mine");
    session->pressKey ("Return");
    const auto preset = productFolder.getChildFile ("EffectPresets").getChildFile ("Fold").getChildFile ("A Mine.pre");
    ASSERT_TRUE (soon ([&]
                       { return preset.existsAsFile(); }))
        << "the dialog saved nothing";

    // The strip reloads with the new preset first (names in order), the built-ins after it.
    ASSERT_TRUE (soon ([&]
                       { return differingShare (stripBefore, readArea (firstThumbnail)) > 0.3; }))
        << "the strip never showed the new preset";

    // Other settings, another effect and back: the other settings show.
    const auto other = afterRender ([&]
                                    { click (thumbnail (3)); });
    EXPECT_GT (differingShare (opened, other), 0.05);
    afterRender ([&]
                 { click (segmentCrumple); });
    const auto back = afterRender ([&]
                                   { click (segmentFold); });
    EXPECT_LT (differingShare (other, back), 0.002);

    // The new preset brings back the picture it was saved with.
    const auto mine = afterRender ([&]
                                   { click (thumbnail (0)); });
    EXPECT_LT (differingShare (opened, mine), 0.002);
    quit();
}

TEST_F (ProgramWindow, APhotoTypedIntoTheChooserShowsPlainThenRenderedAndFollowsASliderAndASquareCrop)
{
    // Without a photo the window carries the program's name over an empty view.
    ASSERT_NO_FATAL_FAILURE (start ({}));
    ASSERT_NO_FATAL_FAILURE (waitForWindow ("Vantroke"));
    EXPECT_LT (plainPhotoShare (steadyView()), 0.05);

    // JUCE's own chooser (no desktop dialog helper on the test's server): a typed path and
    // Return show its folder with the name in the box, a second Return opens it.
    click (getPhotoButton);
    ASSERT_NO_FATAL_FAILURE (typeIntoChooser ("Image Selection", photo.getFullPathName()));
    session->pressKey ("Return");
    session->pressKey ("Return");

    // Until the first render completes the view shows the plain photo (read as often as
    // the server answers: a fast render leaves it on screen briefly).
    bool plainShown = false;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) patience;

    while (renders.load() == 0 && juce::Time::getMillisecondCounter() < end)
        plainShown = plainPhotoShare (readArea (upperBand)) > 0.9 || plainShown;

    ASSERT_GT (renders.load(), 0) << "the chosen photo was never rendered";
    const auto opened = steadyView();
    saveScreenshotIfAsked ("program-opened-by-chooser");
    EXPECT_TRUE (plainShown) << "the plain photo did not show before the render";
    EXPECT_LT (plainPhotoShare (readArea (upperBand)), 0.3) << "the view does not show the rendered picture";
    EXPECT_TRUE (session->findWindow (photo.getFileName().toStdString(), window)) << "the title does not name the photo";

    // A slider of the effect panel reports once, on its release: nothing renders while it
    // is held, its release renders once and the picture changes.
    const auto from = onScreen (sliderThumb), to = onScreen (sliderMoved);
    const int beforeDrag = renders.load();
    session->pressButton (from.x, from.y);
    session->moveHeld (from.x, from.y, to.x, to.y);
    const auto held = steadyView();
    EXPECT_EQ (renders.load(), beforeDrag) << "a render ran while the slider was held";
    EXPECT_LT (differingShare (opened, held), 0.002);
    const auto released = afterRender ([&]
                                       {
                                           session->releaseButton();
                                           restPointer(); });
    EXPECT_EQ (renders.load(), beforeDrag + 1);
    EXPECT_GT (differingShare (opened, released), 0.05) << "the release did not change the picture";

    // "Square" in the crop pop-over, then Apply: the document becomes square.
    const auto viewBefore = readArea (wholeView);
    const auto before = pictureSize (viewBefore, wholeView.getWidth());
    EXPECT_NEAR ((double) before.x / before.y, (double) photoWidth / photoHeight, 0.02) << before.x << " x " << before.y;
    click (cropButton);
    EXPECT_TRUE (soon ([&]
                       { return differingShare (viewBefore, readArea (wholeView)) > 0.2; }))
        << "the crop pop-over did not open";
    saveScreenshotIfAsked ("program-crop-popover");
    click (squareSegment);
    saveScreenshotIfAsked ("program-crop-square");
    afterRender ([&]
                 { click (cropApply); });
    const auto after = pictureSize (readArea (wholeView), wholeView.getWidth());
    EXPECT_LE (std::abs (after.x - after.y), 1) << after.x << " x " << after.y;
    quit();
}
