/*
 * Shows a document size as text near the right end of a bar and lets the user type a new one in a
 * call-out. Setting a size rebuilds the whole display, because its width follows the text. A click
 * fills the pop-over with fresh fields and opens the box around it; "Apply" parses the fields,
 * closes the box and reports the result to the owner. The displayed size does not change by
 * itself: the owner must hand the accepted size back. Labels and fields are plain pointers to
 * children, so they are renewed whenever the children are deleted.
 */
#include "masks/addons/DocumentSizeAddon.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxComponent.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/popups/SxCallOutBox.h"

#include <cmath>

namespace
{
SxImageComponent* addDivider (juce::Component& container, const juce::String& bounds)
{
    auto* divider = new SxImageComponent ({});
    divider->setImage (getKitImage ("icon_vert_divider"), juce::RectanglePlacement::stretchToFit);
    container.addAndMakeVisible (divider);
    divider->setBounds (bounds);
    return divider;
}

SxLabel* addLabel (juce::Component& owner, const juce::String& text, float fontSize, const juce::String& bounds)
{
    auto* label = new SxLabel ({}, text);
    label->setFont (juce::Font (fontSize, juce::Font::plain));
    label->setJustificationType (juce::Justification::centredLeft);
    owner.addAndMakeVisible (label);
    label->setBounds (bounds);
    return label;
}
} // namespace

DocumentSizeAddon::DocumentSizeAddon (DocumentSizeAddonCallback* owner)
    : callback (owner)
{
}

DocumentSizeAddon::~DocumentSizeAddon()
{
    // A box that is still modal leaves the application's modal state before it is deleted, so the
    // application is not left with a deleted modal component.
    if (callOutBox != nullptr && callOutBox->isCurrentlyModal())
        if (auto* app = getAppComponentAccess())
            app->exitModalComponent (callOutBox.get());

    // The fields use the filter this object owns: they go first.
    callOutBox.reset();
    popOver.reset();
    container.reset();
}

juce::String DocumentSizeAddon::sideText (float side)
{
    return juce::String (side);
}

void DocumentSizeAddon::buildUI (juce::Component* parentComponent)
{
    parent = parentComponent;

    if (container != nullptr)
    {
        // This deletes the old label too, so sizeLabel is invalid until it is assigned again
        // below.
        container->deleteAllChildren();
    }
    else
    {
        container = std::make_unique<SxComponent> ("DocumentSizeAddonContainer");

        if (parentComponent != nullptr)
            parentComponent->addAndMakeVisible (*container);

        // The width of 200 is provisional; the last line of the method replaces it once the text
        // has been measured.
        container->setBounds ("parent.width - 200, 0, left + 200, top + parent.height");
    }

    addDivider (*container, "0, 4, left + 2, top + 23");

    sizeLabel = addLabel (*container, "Doc Size: " + sideText (documentSize.x) + " x " + sideText (documentSize.y), 15.0f, "5, 3, left + 150, top + 22");
    sizeLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    sizeLabel->addMouseListener (this, true);

    const int w = sizeLabel->getTextWidth();
    addDivider (*container, juce::String (w + 12) + ", 4, left + 2, top + 23");

    // With a text width of 130 and the label at x 5, the second divider stands at 142 and c is
    // 149. The container then starts at parent.width - 169 and ends 20 pixels before the parent's
    // right edge.
    const int c = w + sizeLabel->getX() + 14;
    container->setBounds ("parent.width - " + juce::String (c) + " - 20, 0, left + " + juce::String (c) + ", top + parent.height");
}

void DocumentSizeAddon::setDocumentSize (const SxStrokePoint& size)
{
    documentSize = size;

    // Only a size can be shown: nothing below 0 and no text for a value that is not a number.
    for (auto* side : { &documentSize.x, &documentSize.y })
        if (! std::isfinite (*side) || *side < 0.0f)
            *side = 0.0f;

    buildUI (parent);
}

void DocumentSizeAddon::releaseCallOut()
{
    if (callOutBox == nullptr)
        return;

    // The box leaves callOutBox at once but is deleted in a later message, as the caller may be
    // running inside one of its callbacks. The lambda holds no pointer to the add-on, so it can
    // run after the add-on is gone; if the box was deleted meanwhile, the pointer is null and the
    // delete does nothing.
    juce::Component::SafePointer<juce::Component> box (callOutBox.release());
    juce::MessageManager::callAsync ([box]() mutable
                                     { delete box.getComponent(); });
}

void DocumentSizeAddon::showPopOver()
{
    if (callback == nullptr || ! callback->allowSizeEditing (this) || container == nullptr)
        return;

    releaseCallOut(); // a box dismissed earlier (Escape, a click outside) is only hidden

    if (popOver != nullptr)
    {
        // The earlier fields are deleted here, and widthEditor and heightEditor are set anew
        // below.
        popOver->deleteAllChildren();
    }
    else
    {
        popOver = std::make_unique<SxComponent> ("DocumentSizeAddonPopOverComp");
        popOver->setBounds ("0, 0, left + 230, top + 80");
    }

    const auto addField = [this] (const char* name, float side, const char* bounds)
    {
        auto* field = new juce::TextEditor (name);
        field->setComponentID (name);
        field->setMultiLine (false);
        field->setFont (juce::Font (12.0f));
        field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        // The false leaves ownership of the filter with this object, since both fields share it.
        field->setInputFilter (&sideFilter, false);
        field->setText (sideText (side), false);
        popOver->addAndMakeVisible (field);
        field->setBounds (bounds);
        return field;
    };

    addLabel (*popOver, "Width : ", 12.0f, "5, 5, left + 150, top + 22");
    widthEditor = addField ("DocumentSizeAddonWidthTextEditor", documentSize.x, "55, 5, left + 50, top + 23");
    addLabel (*popOver, "Height : ", 12.0f, "115, 5, left + 150, top + 22");
    heightEditor = addField ("DocumentSizeAddonHeightTextEditor", documentSize.y, "168, 5, left + 50, top + 23");

    auto* apply = new SxThreeImageButton ("applyButton", "Apply", false);
    apply->setComponentID ("applyButton");
    popOver->addAndMakeVisible (apply);
    // These bounds refer to the parent's size, so the button is added to popOver before they are
    // set.
    apply->setBounds ("parent.width - 102, parent.height - 23 - 10, left + 92, top + 23");
    apply->addListener (this);

    auto* app = getAppComponentAccess();
    auto* window = app != nullptr ? &app->getAppContainer() : container->getTopLevelComponent();
    // The box points at the size display, whose area is converted to the coordinates of the window
    // that holds the box.
    const auto target = window->getLocalArea (container.get(), container->getLocalBounds());

    callOutBox = std::make_unique<SxCallOutBox> (*popOver, target, window, false);
    callOutBox->setDismissCallback (nullptr);
    callOutBox->backgroundAlpha = 1.0f;
    callOutBox->allowDocumentInput = false;

    if (app != nullptr)
        app->enterModalComponent (callOutBox.get(), 0);

    widthEditor->grabKeyboardFocus();
}

bool DocumentSizeAddon::parseSide (const juce::String& text, int& side) noexcept
{
    // "+42" gives 42, " 1024 " gives 1024 and "0012" gives 12, while "-5", "+-" and "12345" fail.
    // The limit of four digits, counted without the sign, also keeps the conversion from
    // overflowing.
    auto digits = text.trim();

    if (digits.startsWithChar ('+'))
        digits = digits.substring (1);

    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 4)
        return false;

    side = digits.getIntValue();
    // "0" passes the digit test and is refused here, with side already set to 0, so callers must
    // go by the return value.
    return side >= 1 && side <= 9999;
}

void DocumentSizeAddon::buttonClicked (juce::Button*)
{
    // After a successful "Apply" callOutBox is null, so a further click before the box is deleted
    // reports nothing.
    if (widthEditor == nullptr || heightEditor == nullptr || callOutBox == nullptr)
        return;

    int width = 0, height = 0;

    // Width is tested before height, so with two bad entries the width field gets the focus.
    for (auto [field, side] : { std::pair { widthEditor, &width }, std::pair { heightEditor, &height } })
    {
        if (! parseSide (field->getText(), *side))
        {
            // Not a size: the call-out stays open with the field ready to retype.
            field->grabKeyboardFocus();
            field->selectAll();
            return;
        }
    }

    // The box is dismissed and released before the owner is told, so an owner that answers with
    // setDocumentSize does so with no call-out pending.
    callOutBox->inputCompletedWhenModal();
    releaseCallOut();

    if (callback != nullptr)
        callback->documentSizeChosen (this, { (float) width, (float) height, 1.0f, 0.0f, 0.0f, 0.0f });
}
