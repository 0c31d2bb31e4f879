/*
 * Builds a framed panel from stretched picture strips, inset images and a dark fill. The title and
 * size come first, then buildPanel creates the children once, and their relative bounds make them
 * follow later resizes. Order of adding is order of stacking: the container goes in before the
 * title label, and the fill goes in last inside the container. In a bounds string the third and
 * fourth values are the right and bottom edges, not a width and height.
 */
#include "widgets/panelchrome/SxPanelComponent.h"

#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxBorderFills.h"
#include "widgets/painted/SxLabel.h"

//==============================================================================
HorizontalTileComponent::HorizontalTileComponent (const SxUiImageName& left, const SxUiImageName& middle, const SxUiImageName& right)
    : leftImage (getKitImage (left)), middleImage (getKitImage (middle)), rightImage (getKitImage (right))
{
}

void HorizontalTileComponent::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    const int h = getHeight();
    // Caps take half their pixel width on screen: two 20-pixel caps in a 100-pixel strip cover 10
    // each and leave 10 to 90 for the middle. An invalid image has width 0, so the middle also
    // fills the place of a missing cap.
    const int leftWidth = leftImage.getWidth() / 2;
    const int rightWidth = rightImage.getWidth() / 2;

    if (leftImage.isValid())
        g.drawImage (leftImage, 0, 0, leftWidth, h, 0, 0, leftImage.getWidth(), leftImage.getHeight());

    // Narrower than both caps: no room for the centre (the library rejects negative sizes).
    if (middleImage.isValid() && getWidth() > leftWidth + rightWidth)
        g.drawImage (middleImage, leftWidth, 0, getWidth() - leftWidth - rightWidth, h, 0, 0, middleImage.getWidth(), middleImage.getHeight());

    if (rightImage.isValid())
        g.drawImage (rightImage, getWidth() - rightWidth, 0, rightWidth, h, 0, 0, rightImage.getWidth(), rightImage.getHeight());
}

//==============================================================================
SxPanelComponent::SxPanelComponent (bool noTitle, bool extraBottom)
    : SxComponent ({}), noTitleBar (noTitle), extraBottomSpace (extraBottom)
{
}

SxPanelComponent::~SxPanelComponent() = default;

void SxPanelComponent::setTitle (const juce::String& text)
{
    title = text;

    // Before buildTitleBar has run there is no label; the stored title is then used when the label
    // is created.
    if (titleLabel != nullptr)
        titleLabel->setText (text, juce::sendNotification);
}

void SxPanelComponent::buildPanel()
{
    // A kit component, so the strips it holds go with it.
    auto* container = new SxComponent ("mainContainer");
    addAndMakeVisible (container);
    container->setBounds ("0,0, left + parent.width, top + parent.height");

    // Must follow setTitle or a later setTitle call, and comes before the body so that the title
    // strip lies lowest in the container.
    buildTitleBar (container);

    auto* body = new HorizontalTileComponent (uiImageUiBpanelLeft, uiImageUiBpanelCenter, uiImageUiBpanelRight);
    container->addAndMakeVisible (body);
    // On a panel 300 high the body ends at 273 in both cases, where the bottom bar begins; with a
    // title bar it starts at 27, which gives 27 + 300 - 54 = 273.
    body->setBounds (noTitleBar ? "0, 0, left + parent.width, top + parent.height - 27" : "0, 27, left + parent.width, top + parent.height - 27 - 27");

    auto* bottom = new HorizontalTileComponent (uiImageUiRpanelBottomLeft, uiImageUiRpanelBottomCenter, uiImageUiRpanelBottomRight);
    container->addAndMakeVisible (bottom);
    // The strips' caps are rounded with transparent corners: declared opaque, the corners
    // would show whatever the window held there before (a black notch).
    bottom->setBounds ("0, parent.height - 27, left + parent.width, top+27");

    auto* topInset = new SxImageComponent ("topInsetImgComp");
    topInset->setImage (getKitImage (uiImageUiInsetRpanelTop), juce::RectanglePlacement::stretchToFit);
    container->addAndMakeVisible (topInset);
    topInset->setBounds (noTitleBar ? "3, 23, left+parent.width - 6, top+27" : "3, 30, left+parent.width - 6, top+27");

    auto* inset = new SxImageComponent ("centerInsetImgComp");
    inset->setImage (getKitImage (uiImageUiInsetRpanelCenter), juce::RectanglePlacement::stretchToFit);
    container->addAndMakeVisible (inset);
    // extraBottomSpace is tested first, so it decides the bounds even when noTitleBar is also set.
    // On a panel 300 high with a title bar the inset runs from 27 to 273, or to 263 with the extra
    // space.
    inset->setBounds (extraBottomSpace ? "3, 27, left+parent.width - 6, top+parent.height - 27 - 27 - 10"
                      : noTitleBar     ? "3, 23, left+parent.width - 6, top+parent.height - 27"
                                       : "3, 27, left+parent.width - 6, top+parent.height - 27 - 27");

    auto* fill = new ColorComponent();
    fill->colour = juce::Colour (32, 32, 32);
    container->addAndMakeVisible (fill);
    // Holds as long as the colour has full alpha; a translucent colour would need this removed,
    // since JUCE skips painting what lies behind an opaque component.
    fill->setOpaque (true);
    // The same vertical range as the inset but 2 pixels narrower on either side, so the inset's
    // left and right edges stay visible. The two sets of bounds have to change together.
    fill->setBounds (extraBottomSpace ? "5, 27, left+parent.width - 10, top+parent.height - 27 - 27 - 10"
                     : noTitleBar     ? "5, 23, left+parent.width - 10, top+parent.height - 27"
                                      : "5, 27, left+parent.width - 10, top+parent.height - 27 - 27");
}

void SxPanelComponent::buildTitleBar (juce::Component* container)
{
    if (! noTitleBar)
    {
        auto* strip = new HorizontalTileComponent (uiImageUiRpanelTopLeft, uiImageUiRpanelTopCenter, uiImageUiRpanelTopRight);
        container->addAndMakeVisible (strip);
        strip->setBounds ("0, 0, left+parent.width, top+27");
    }

    auto label = std::make_unique<juce::Label> ("SxPanelComponentTitleLabel", title);
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    label->setJustificationType (juce::Justification::centred);
    // A plain pointer without ownership: the label belongs either to hiddenTitleLabel or, once
    // released, to the panel as a child.
    titleLabel = label.get();

    if (noTitleBar)
    {
        hiddenTitleLabel = std::move (label);
        return;
    }

    addAndMakeVisible (label.release());
    // The bounds expression reads the label's own width, so it has to be 190 beforehand: in a
    // panel 400 wide, left is 200 - 95 = 105 and right is 295. With a width of 0 the label would
    // start at 200.
    titleLabel->setSize (190, 23);
    titleLabel->setBounds ("(parent.width / 2) - (width / 2), 3, left + 190, top + 23");
}

//==============================================================================
SxDialogPanelComponent::SxDialogPanelComponent()
    : SxPanelComponent (false, false)
{
}

void SxDialogPanelComponent::addTitleStrip()
{
    auto* strip = new HorizontalTileComponent (uiImageUiInsetRpanelCenter, uiImageUiInsetRpanelCenter, uiImageUiInsetRpanelCenter);
    // Added to the panel rather than the container, so after buildPanel it lies above the title
    // label too.
    addAndMakeVisible (strip);
    strip->setBounds ("0, 0, left+parent.width, top+27");
}
