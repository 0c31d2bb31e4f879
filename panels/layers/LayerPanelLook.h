#pragma once

#include "core/resources/SxUiImageNames.h"

#include <juce_graphics/juce_graphics.h>

//==============================================================================
// The pictures and colours of the layers panel and its rows, in one place. Every picture
// is a catalogue constant, so a name the panel asks for can never go missing.

inline const juce::String layerImageNameRowSelected = uiImageLayerLayerSelected.name;
inline const juce::String layerImageNameRowInactive = uiImageLayerLayerInactive.name;
inline const juce::String layerImageNameLargeSelected = uiImageLayerLayerLargeSelected.name;
inline const juce::String layerImageNameLargeInactive = uiImageLayerLayerLargeInactive.name;
inline const juce::String layerImageNameSubSelected = uiImageSublayerFxSelected.name;
inline const juce::String layerImageNameSubInactive = uiImageSublayerFxInactive.name;
inline const juce::String layerImageNameBackground = uiImageLayerNameBkgnd.name;
inline const juce::String layerImageNameShow = uiImageLayerShow.name;
inline const juce::String layerImageNameHide = uiImageLayerHide.name;
inline const juce::String layerImageNameDim = uiImageLayerDim.name;
inline const juce::String layerImageNameLock = uiImageLayerLock.name;
inline const juce::String layerImageNameSource = uiImageIconMtabAddPhoto.name;
inline const juce::String layerImageNameSourceActive = uiImageIconMtabAddPhotoActive.name;
inline const juce::String layerImageNameDragShadow = uiImageBarTopShadow.name;
inline const juce::String layerImageNameMenuItem = uiImageShareTableButtonDown.name;
inline const juce::String layerImageNameMenuBreaker = uiImageBreakerBarShare.name;

/** Every catalogue picture the panel and its rows name (the title-bar buttons included). */
inline constexpr SxUiImageName layerPanelImages[] = {
    uiImageLayerLayerSelected,
    uiImageLayerLayerInactive,
    uiImageLayerLayerLargeSelected,
    uiImageLayerLayerLargeInactive,
    uiImageSublayerFxSelected,
    uiImageSublayerFxInactive,
    uiImageLayerNameBkgnd,
    uiImageLayerShow,
    uiImageLayerHide,
    uiImageLayerDim,
    uiImageLayerLock,
    uiImageIconMtabAddPhoto,
    uiImageIconMtabAddPhotoActive,
    uiImageBarTopShadow,
    uiImageShareTableButtonDown,
    uiImageBreakerBarShare,
    uiImageToolMLayerFx,
    uiImageToolMLayerFxDown,
    uiImageToolMAdd,
    uiImageToolMAddDown,
    uiImageToolMDelete,
    uiImageToolMDeleteDown,
    uiImageToolMLayerDuplicate,
    uiImageToolMLayerDuplicateDown
};

inline const juce::Colour layerPanelColour (65, 65, 65); // the panel and its title bar
inline const juce::Colour layerListColour (77, 77, 77); // behind the rows
inline const juce::Colour layerDisclosureColour (81, 196, 212);
inline const juce::Colour layerEditHighlightColour (142, 210, 219);
inline const juce::Colour subLayerNameColour (52, 52, 52);
inline const juce::Colour subLayerKindColour (70, 70, 70);
inline const juce::Colour layerMenuTextColour (250, 250, 250);

/** The disclosure triangle around (cx, cy): pointing right (sub-rows hidden) or down. */
juce::Path makeDisclosureTriangle (float cx, float cy, bool pointsDown);
