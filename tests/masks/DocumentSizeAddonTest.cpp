// The document-size display and its call-out, driven by clicks and keys through the
// window's peer on the real application component.

#include "masks/addons/DocumentSizeAddon.h"

#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxComponent.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/popups/SxCallOutBox.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// Tests a document-size label whose click opens a small editor, with input sent through a real
// window. The fixture builds the display into a bar, and SizeOwner records each applied size and
// decides whether editing is allowed. setDocumentSize feeds the label and the editors; Apply then
// either reports the typed size to the owner or, when a side is no size, leaves the call-out open.
struct SizeOwner : DocumentSizeAddonCallback
{
    void documentSizeChosen (DocumentSizeAddon*, const SxStrokePoint& size) override { chosen.push_back (size); }
    bool allowSizeEditing (DocumentSizeAddon*) override { return allow; }

    std::vector<SxStrokePoint> chosen;
    bool allow = true;
};

struct DocumentSizeTest : ::testing::Test
{
    DocumentSizeTest()
    {
        window.loadPhoto();
        bar.setBounds (0, 0, 700, 46);
        window.app->addAndMakeVisible (bar);
        addon.buildUI (&bar);
        pumpMessages();
    }

    // Runs before the members are destroyed, so a call-out box left to the message loop is deleted
    // while the window and bar still exist.
    ~DocumentSizeTest() override { pumpMessages(); }

    void clickOn (juce::Component& c)
    {
        window.waitPastDoubleClick();
        window.click (window.positionOf (c, c.getLocalBounds().getCentre()));
        pumpMessages();
    }

    void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        field.grabKeyboardFocus();
        field.selectAll();
        pumpMessages();

        // With no characters to type, nothing would replace the selected text, so the empty case
        // needs backspace.
        if (text.isEmpty())
            window.pressKey (juce::KeyPress (juce::KeyPress::backspaceKey));

        for (auto c : text)
            window.pressKey (juce::KeyPress (c, {}, c));

        pumpMessages();
    }

    // Needs the call-out's content to exist, so click the size label first.
    juce::Component& applyButton() { return *addon.popOver->findChildWithID ("applyButton"); }

    KitTestWindow window;
    SxComponent bar { "bar" };
    SizeOwner owner;
    DocumentSizeAddon addon { &owner };
};
} // namespace

TEST_F (DocumentSizeTest, ShowsTheSizeAtTheRightEndWidenedToTheText)
{
    ASSERT_NE (addon.sizeLabel, nullptr);
    EXPECT_EQ (addon.sizeLabel->getText(), "Doc Size: 0 x 0");

    addon.setDocumentSize ({ 1024.0f, 768.0f, 1.0f, 0.0f, 0.0f, 0.0f });
    EXPECT_EQ (addon.sizeLabel->getText(), "Doc Size: 1024 x 768");
    // The right edge stays at 680, so longer text grows leftwards: 130 pixels of text would make
    // 149, spanning 531 to 680.
    const int c = addon.sizeLabel->getTextWidth() + 5 + 14;
    EXPECT_EQ (addon.container->getWidth(), c);
    EXPECT_EQ (addon.container->getRight(), 700 - 20);

    addon.setDocumentSize ({ std::numeric_limits<float>::quiet_NaN(), -3.0f, 1.0f, 0.0f, 0.0f, 0.0f });
    EXPECT_EQ (addon.sizeLabel->getText(), "Doc Size: 0 x 0");
}

TEST_F (DocumentSizeTest, ApplyReportsTheTypedSizeAndKeepsTheShownOne)
{
    addon.setDocumentSize ({ 1024.0f, 768.0f, 1.0f, 0.0f, 0.0f, 0.0f });
    clickOn (*addon.sizeLabel);
    ASSERT_NE (addon.callOutBox, nullptr);
    EXPECT_TRUE (addon.callOutBox->isVisible());
    EXPECT_EQ (addon.popOver->getWidth(), 230);
    EXPECT_EQ (addon.popOver->getHeight(), 80);
    EXPECT_EQ (addon.widthEditor->getText(), "1024");

    typeInto (*addon.widthEditor, "+12");
    EXPECT_EQ (addon.widthEditor->getText(), "+12");
    clickOn (applyButton());

    ASSERT_EQ (owner.chosen.size(), 1u);
    // 12 comes from the typed +12, 768 from the untouched height field. Applying only informs the
    // owner, so the label below keeps 1024.
    EXPECT_EQ (owner.chosen[0], (SxStrokePoint { 12.0f, 768.0f, 1.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (addon.sizeLabel->getText(), "Doc Size: 1024 x 768");
    EXPECT_EQ (addon.callOutBox, nullptr); // handed to the message loop, deleted there
}

TEST_F (DocumentSizeTest, ASideThatIsNoSizeKeepsTheCallOutOpenWithItsTextSelected)
{
    addon.setDocumentSize ({ 640.0f, 480.0f, 1.0f, 0.0f, 0.0f, 0.0f });
    clickOn (*addon.sizeLabel);

    // One call-out serves all four texts, since a refusal leaves it open. The width stays a valid
    // 640, so the height alone causes each refusal.
    for (const char* bad : { "", "0", "-5", "+-" })
    {
        typeInto (*addon.heightEditor, bad);
        clickOn (applyButton());
        EXPECT_TRUE (owner.chosen.empty()) << bad;
        ASSERT_NE (addon.callOutBox, nullptr);
        EXPECT_TRUE (addon.callOutBox->isVisible()) << bad;
        EXPECT_EQ (addon.heightEditor->getHighlightedText(), juce::String (bad));
    }

    // 9999 is the largest side accepted, and 1.5 is refused rather than cut to 1.
    int side = 0;
    EXPECT_TRUE (DocumentSizeAddon::parseSide ("9999", side));
    EXPECT_EQ (side, 9999);
    EXPECT_FALSE (DocumentSizeAddon::parseSide ("10000", side));
    EXPECT_FALSE (DocumentSizeAddon::parseSide ("1.5", side));
}

TEST_F (DocumentSizeTest, NoCallOutWhenTheOwnerForbidsEditing)
{
    // The UI was built while editing was allowed, so this passes only if permission is asked at
    // the click.
    owner.allow = false;
    clickOn (*addon.sizeLabel);
    EXPECT_EQ (addon.callOutBox, nullptr);
}
