// The colour history store: its list rules, its settings file and its property-set form.

#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/colour/ColorHistoryAddon.h"

#include <gtest/gtest.h>

namespace
{
// Kit packing worked by hand: alpha lowest, then red, green, blue.
constexpr uint32_t packed (uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // For example packed (255, 16, 32, 48) is 0x302010FF. Nothing is masked, so each argument must
    // stay within 0 to 255 or it would run into the next channel.
    return a | (r << 8) | (g << 16) | (b << 24);
}

struct HistoryLog : ColorHistoryChangedCallback
{
    // Counting the calls lets a test prove silence as well as notification. The list arrives by
    // value, so it can be moved into the log.
    void colorHistoryChanged (std::vector<uint32_t> colours, bool userEdit) override
    {
        ++calls;
        last = std::move (colours);
        lastUserEdit = userEdit;
    }
    int calls = 0;
    std::vector<uint32_t> last;
    bool lastUserEdit = false;
};

struct ColorHistoryFixture : ::testing::Test
{
    // The settings file lies on disk under a fixed name and would carry colours from one test into
    // the next, so it is removed before and after each one. The folder is created first because a
    // test may write the file directly.
    void SetUp() override
    {
        store.getSettingsFile().getParentDirectory().createDirectory();
        store.getSettingsFile().deleteFile();
    }
    void TearDown() override { store.getSettingsFile().deleteFile(); }

    // The red value is the entry's position counted from 1, so a test can tell which entry moved
    // or dropped out. It holds for counts up to 255.
    std::vector<uint32_t> distinct (int count)
    {
        std::vector<uint32_t> list;
        for (int i = 1; i <= count; ++i)
            list.push_back (packed (255, (uint32_t) i, 0, 0));
        return list;
    }

    ColorHistoryAddon store;
    HistoryLog log;
};
} // namespace

TEST_F (ColorHistoryFixture, StartsEmptyWithItsDefaults)
{
    EXPECT_EQ (store.capacity, 27);
    EXPECT_EQ (store.name, "Color History");
    EXPECT_EQ (store.listener, nullptr);
    EXPECT_TRUE (store.colors.empty());
    EXPECT_EQ (store.getSettingsFile(), getProductFolder().getChildFile ("Color History.plist"));
}

TEST_F (ColorHistoryFixture, AddPutsNewColoursFirstAndKeepsTheCapacity)
{
    store.setChangedCallback (&log);
    const auto red = packed (255, 255, 0, 0), green = packed (255, 0, 255, 0);
    store.addColor (red);
    store.addColor (green);
    EXPECT_EQ (store.colors, (std::vector<uint32_t> { green, red }));
    EXPECT_EQ (log.calls, 2);
    EXPECT_TRUE (log.lastUserEdit);
    EXPECT_EQ (log.last, store.colors);

    store.addColor (red); // already listed: order and notifications unchanged
    EXPECT_EQ (store.colors, (std::vector<uint32_t> { green, red }));
    EXPECT_EQ (log.calls, 2);

    // Exactly the capacity, reds 1 to 27, so the next add has to push one entry out. Red 27 at the
    // end goes and red 26 becomes the last.
    store.setColors (distinct (27));
    EXPECT_EQ (log.calls, 2); // replacing the list tells nobody
    const auto newest = packed (255, 9, 9, 9);
    store.addColor (newest);
    ASSERT_EQ (store.colors.size(), 27u);
    EXPECT_EQ (store.colors.front(), newest);
    EXPECT_EQ (store.colors.back(), packed (255, 26, 0, 0)); // entry 27 (the oldest) dropped
}

TEST_F (ColorHistoryFixture, RemoveKeepsTheLengthAndSkipsTheEntryThatMovedUp)
{
    const uint32_t a = packed (255, 1, 2, 3), b = packed (255, 4, 5, 6), c = packed (255, 7, 8, 9);

    // The results match a forward scan that steps on after erasing. In { a, b, a, c } the first a
    // goes, b moves to place 0 and is passed over, and the a now at place 1 is found. In { a, a, b
    // } the second a moves to place 0 and is missed. Zeros at the end restore the length, and one
    // call to removeColor notifies at most once.
    struct Case
    {
        std::vector<uint32_t> before;
        uint32_t removed;
        std::vector<uint32_t> after;
        int notifications;
    };

    const Case cases[] = {
        { { a, b, c }, b, { a, c, 0 }, 1 },
        { { a, b, a, c }, a, { b, c, 0, 0 }, 1 },
        { { a, a, b }, a, { a, b, 0 }, 1 }, // the second a moved into the removed place
        { { a, b }, c, { a, b }, 0 },
    };

    for (const auto& t : cases)
    {
        HistoryLog caseLog;
        store.setChangedCallback (&caseLog);
        store.setColors (t.before);
        store.removeColor (t.removed);
        EXPECT_EQ (store.colors, t.after);
        EXPECT_EQ (caseLog.calls, t.notifications);
        // caseLog ends with this pass of the loop, so the store must let go of its address first.
        store.setChangedCallback (nullptr);
    }

    // A full list behaves the same way: 26 colours remain and a zero takes the last place.
    store.setColors (distinct (27));
    store.removeColor (packed (255, 5, 0, 0));
    ASSERT_EQ (store.colors.size(), 27u);
    EXPECT_EQ (store.colors.back(), 0u);
}

TEST_F (ColorHistoryFixture, ClearLeavesCapacityEmptyPlacesAndNotifies)
{
    store.setChangedCallback (&log);
    store.setColors (distinct (3));
    // Three entries become 27 zeros: clearing fills up to the capacity rather than keeping the old
    // length or leaving an empty list.
    store.clearColors();
    EXPECT_EQ (store.colors, std::vector<uint32_t> (27, 0u));
    EXPECT_EQ (log.calls, 1);
    EXPECT_TRUE (log.lastUserEdit);

    store.setChangedCallback (nullptr); // no listener: changes go on silently
    store.addColor (packed (255, 1, 1, 1));
    EXPECT_EQ (log.calls, 1);
}

TEST_F (ColorHistoryFixture, SettingsFileHoldsFourChannelKeysPerEntry)
{
    // No save call follows, so the add itself must have written the file that is read back below.
    store.addColor (packed (255, 16, 32, 48));

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile file (store.getSettingsFile(), options);
    // The fallback of -1 is no valid channel value, so a missing key fails the comparison.
    EXPECT_EQ (file.getIntValue ("red0", -1), 16);
    EXPECT_EQ (file.getIntValue ("green0", -1), 32);
    EXPECT_EQ (file.getIntValue ("blue0", -1), 48);
    EXPECT_EQ (file.getIntValue ("alpha0", -1), 255);

    // A second store with the same default name uses the same file. Its listener is set before
    // loading to show that this load is silent, unlike the one from a property set.
    ColorHistoryAddon reader;
    reader.setChangedCallback (&log);
    reader.loadFromSettings();
    ASSERT_EQ (reader.colors.size(), 27u); // missing places read as zero colours
    EXPECT_EQ (reader.colors[0], packed (255, 16, 32, 48));
    EXPECT_EQ (reader.colors[1], 0u);
    EXPECT_EQ (log.calls, 0);
}

TEST_F (ColorHistoryFixture, MissingOrCorruptSettingsReadAsEmptyPlaces)
{
    store.loadFromSettings();
    EXPECT_EQ (store.colors, std::vector<uint32_t> (27, 0u));

    // The text breaks off inside a tag. The values before the break must not be picked up either,
    // hence 27 zeros again.
    ASSERT_TRUE (store.getSettingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"red0\" val=\"999\"/><VALUE name=\"alpha0\" val=\"-4\"/><broken"));
    store.loadFromSettings();
    EXPECT_EQ (store.colors, std::vector<uint32_t> (27, 0u));

    // The same values in well-formed XML are read, with 999 limited to 255 and -4 to 0. Unlimited,
    // 999 is 0x3E7 and its upper bits would turn up as 3 in the green channel.
    ASSERT_TRUE (store.getSettingsFile().replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"red0\" val=\"999\"/><VALUE name=\"alpha0\" val=\"-4\"/></PROPERTIES>"));
    store.loadFromSettings();
    EXPECT_EQ (store.colors[0], packed (0, 255, 0, 0)); // clamped, nothing spills over
}

TEST_F (ColorHistoryFixture, PropertySetFormRoundTripsAndIsCheckedOnTheWayIn)
{
    SxPropertySet set;
    // The zero in the middle is written as an entry of its own, so the third colour keeps index 2
    // in the keys.
    store.setColors ({ packed (255, 16, 32, 48), 0u, packed (128, 1, 2, 3) });
    store.saveToPropertySet (set);
    EXPECT_EQ (set.getIntValue ("totalColors"), 3);
    EXPECT_EQ (set.getIntValue ("ColorRed0"), 16);
    EXPECT_EQ (set.getIntValue ("ColorGreen0"), 32);
    EXPECT_EQ (set.getIntValue ("ColorBlue0"), 48);
    EXPECT_EQ (set.getIntValue ("ColorAlpha0"), 255);
    EXPECT_EQ (set.getIntValue ("ColorAlpha2"), 128);

    ColorHistoryAddon other;
    other.setChangedCallback (&log);
    other.loadFromPropertySet (set);
    EXPECT_EQ (other.colors, store.colors);
    EXPECT_EQ (log.calls, 1);
    // Loading a property set does notify, but is marked as not being a user edit.
    EXPECT_FALSE (log.lastUserEdit);

    struct Case
    {
        const char* totalColors; // null: key absent
        size_t entries;
    };
    // An absent count means the capacity, a negative one means no entries, and a huge one stops at
    // 1024. A count of 40 is kept although it exceeds the capacity of 27, because loading does not
    // trim to it.
    const Case cases[] = { { nullptr, 27 }, { "-5", 0 }, { "0", 0 }, { "40", 40 }, { "2000000000", 1024 } };

    for (const auto& t : cases)
    {
        SxPropertySet counted;
        if (t.totalColors != nullptr)
            counted.setValue ("totalColors", t.totalColors);
        // Channels are limited on the way in: 300 becomes 255, -20 becomes 0, and the absent green
        // reads as 0.
        counted.setValue ("ColorRed0", 300);
        counted.setValue ("ColorBlue0", -20);
        counted.setValue ("ColorAlpha0", 255);
        other.loadFromPropertySet (counted);
        // Has to stop the test on a mismatch, since the check below indexes the list.
        ASSERT_EQ (other.colors.size(), t.entries) << (t.totalColors != nullptr ? t.totalColors : "absent");
        if (t.entries > 0)
        {
            EXPECT_EQ (other.colors[0], packed (255, 255, 0, 0));
        }
    }

    other.addColor (packed (255, 7, 7, 7)); // the next add trims a long list to the capacity
    EXPECT_EQ (other.colors.size(), 27u);
}

TEST (ColorHistoryApp, TheApplicationComponentReadsItsHistoryAtStart)
{
    {
        // The seed store writes the file and is gone before the window starts the application
        // component. Deleting the old file first makes this colour the start of a fresh history.
        ColorHistoryAddon seed;
        seed.getSettingsFile().deleteFile();
        seed.addColor (packed (255, 200, 100, 50));
    }

    KitTestWindow window;
    // The application component is itself a history store, so the reference needs no lookup.
    ColorHistoryAddon& history = *window.app;
    ASSERT_EQ (history.colors.size(), 27u);
    EXPECT_EQ (history.colors[0], packed (255, 200, 100, 50));
    history.getSettingsFile().deleteFile();
}
