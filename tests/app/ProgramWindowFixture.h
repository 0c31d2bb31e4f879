#pragma once

// The real program driven as a user drives it: on an X server of the test's own (no other
// test's window can cover it), with real pointer and key events, the screen's pixels read
// back and the files it writes decoded. Each test starts the program with a home of its own
// and a photo whose pixels it made, and ends it through its Quit key. Shared by the files of
// the ProgramWindow tests, which are one suite with this one fixture.

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "guilib/GuiLibraryHooks.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/XDisplaySession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace programwindow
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
// 1024 x 625 window the program opens on this screen (its content at 1024 x 601 below the
// menu bar): the top bar hangs from the top, the
// preset strip with its segments from the bottom (y counted up from the window's bottom).
constexpr juce::Point<int> getPhotoButton { 41, 40 }, saveButton { 107, 40 }, cropButton { 325, 40 };
constexpr juce::Point<int> segmentFold { 383, -141 }, segmentCrease { 490, -141 }, segmentCrumple { 598, -141 };
constexpr juce::Point<int> addPresetButton { 942, -141 };
constexpr juce::Point<int> emptyMenuBar { 700, 10 }, emptyTopBar { 260, 40 };

// The share pop-over under the save button: an area it covers, its "Save" row, and the row
// of the one program of the "Send To..." section with the program's name in it.
const juce::Rectangle<int> popoverArea { 30, 80, 250, 300 };
constexpr juce::Point<int> saveRow { 95, 110 }, testerRow { 99, 395 };
const juce::Rectangle<int> testerRowLabel { 78, 386, 45, 18 };

/** The strip's thumbnails sit 81 px apart. */
inline juce::Point<int> thumbnail (int index)
{
    return { 43 + 81 * index, -84 };
}

// Inside the sheets that slide down from under the menu bar, over the top bar and the
// sub-tool bar (not the view, which moves as it fits a new photo): the naming dialog (400
// wide) and the preferences (450 wide), both centred.
const juce::Rectangle<int> namingSheetArea { 330, 28, 370, 56 }, preferencesSheetArea { 300, 28, 430, 56 };

/** Inside the picture the view shows (the photo fitted into the view's middle). */
constexpr XScreenRect viewInside { 160, 110, 450, 330 };

/** The whole view between the sub-tool bar, the effect panel and the preset strip, and a
    band across its upper part that the centred activity overlay leaves free.
*/
const juce::Rectangle<int> wholeView { 0, 92, 768, 376 }, upperBand { 160, 110, 450, 80 };

// A slider of the first effect's panel (its thumb, and where a drag takes it), and the
// crop pop-over's "Square" segment and Apply button.
constexpr juce::Point<int> sliderThumb { 893, 246 }, sliderMoved { 953, 246 };
constexpr juce::Point<int> squareSegment { 375, 428 }, cropApply { 325, 466 };

/** Polls the condition until it holds or the program's time is up. */
inline bool soon (const std::function<bool()>& condition)
{
    return waitFor (condition, patience);
}

/** A red-to-blue photo with a yellow disc: every region differs from its neighbours. */
inline juce::MemoryBlock makePhotoPng()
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
inline bool closeColours (std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > tolerance)
            return false;

    return true;
}

/** Share of the pixels whose channels differ by more than `tolerance` (0 to 1). */
inline double differingShare (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int tolerance = 6)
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
inline double plainPhotoShare (const std::vector<std::uint32_t>& rgb)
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
inline juce::Point<int> pictureSize (const std::vector<std::uint32_t>& rgb, int width)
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
inline int lightPixels (const std::vector<std::uint32_t>& rgb)
{
    return (int) std::count_if (rgb.begin(), rgb.end(), [] (std::uint32_t c)
                                { return ((c >> 16) & 0xff) > 170 && ((c >> 8) & 0xff) > 170 && (c & 0xff) > 170; });
}

/** The real program on a private X server, in a private home, with the test's photo. */
struct ProgramWindow : ::testing::Test
{
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // Beside a full parallel suite the sanitizer build of the program misses its steps'
        // time; ./test.sh and scripts/tsan.sh run these tests again on their own with this
        // variable set.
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
        if (HasFailure() && session != nullptr)
            saveScreenshotIfAsked ((std::string ("program-failed-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());

        const bool running = program != nullptr && program->process.isRunning();

        if (running)
            program->process.kill();

        if (reader.joinable())
            reader.join();

        // A layout expression that does not resolve is a fault of the program.
        if (program != nullptr)
        {
            EXPECT_EQ (programOutput().find (layoutExpressionErrorPrefix), std::string::npos);
        }

        // What the program said is what explains a failed step (it may have ended early).
        if (HasFailure() && program != nullptr)
            ADD_FAILURE() << (running ? "the program was still running" : "the program had ended")
                          << "; it wrote:\n"
                          << programOutput();
    }

    /** Starts the program with the photo and waits for its window and first composite. */
    void launch()
    {
        const int before = renders.load();
        ASSERT_NO_FATAL_FAILURE (start ({ photo.getFullPathName() }));
        ASSERT_NO_FATAL_FAILURE (waitForWindow (photo.getFileName()));
        ASSERT_TRUE (soon ([&]
                           { return renders.load() > before; }))
            << "no composite was rendered";
        steadyView();
    }

    /** Starts the program with the arguments and reads what it writes (after a program
        started before has ended: its output is read to its end first).
    */
    void start (const juce::StringArray& arguments)
    {
        if (reader.joinable())
            reader.join();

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
        windowTitle = title.toStdString();
        ASSERT_TRUE (soon ([&]
                           { return session->findWindow (windowTitle, window); }))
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

    /** Waits until the area shows something else than `before` (more than a third of its
        pixels) and then holds still for 150 ms: a sheet or pop-over that slides in has
        arrived. Returns what it shows then, or nothing when it never came.
    */
    std::vector<std::uint32_t> waitForArrival (const juce::Rectangle<int>& area, const std::vector<std::uint32_t>& before)
    {
        std::vector<std::uint32_t> shown;

        if (! soon ([&]
                    { return differingShare (before, readArea (area)) > 0.3; }))
            return {};

        soon ([&]
              {
                  const auto earlier = readArea (area);
                  juce::Thread::sleep (150);
                  shown = readArea (area);
                  return differingShare (earlier, shown) < 0.01; });
        return shown;
    }

    /** Opens the menu of the menu bar's title, waits until it covers `menuArea` and holds
        still (a menu takes no click in its first moments), then clicks the item.
    */
    void chooseMenuItem (juce::Point<int> title, const juce::Rectangle<int>& menuArea, juce::Point<int> item)
    {
        const auto closed = readArea (menuArea);
        click (title);
        ASSERT_FALSE (waitForArrival (menuArea, closed).empty()) << "the menu did not open";
        // A menu takes a release as a choice only once 250 ms have passed since it opened;
        // a busy machine can show it steady sooner than that.
        juce::Thread::sleep (300);
        click (item);
    }

    /** Waits until the area shows again what it showed before a sheet or pop-over came. */
    bool waitForReturn (const juce::Rectangle<int>& area, const std::vector<std::uint32_t>& before)
    {
        return soon ([&]
                     { return differingShare (before, readArea (area)) < 0.01; });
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

    /** A key with Control, typed with the pointer resting over the window, whatever was
        clicked last (a closed chooser leaves the system's focus to the pointer's window).
    */
    void pressControlKey (const std::string& key)
    {
        restPointer();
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

    /** Quits through the Quit key and expects a clean end; returns once the X server has
        taken the window down too (a program started next must not be mistaken for it).
    */
    void quit()
    {
        pressControlKey ("q");
        EXPECT_EQ (program->waitForExit(), 0);
        EXPECT_TRUE (soon ([&]
                           {
                               XScreenRect gone;
                               return ! session->findWindow (windowTitle, gone); }))
            << "the window stayed after the program ended";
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
    std::string windowTitle;
    int shots = 0;
};} // namespace programwindow
