/*
 * Declares the user-interface pictures as constant records of lookup name, stored pixel size and
 * format, then gathers copies of those records in one array. Code that needs one picture uses its
 * constant; code that must visit the whole catalogue loops over uiImageManifest with
 * uiImageManifestSize as the bound. Everything is fixed at build time, so there is no set-up call
 * and no order of initialisation to respect. Adding a picture takes two edits, a constant and an
 * array entry: a constant left out of the array still compiles, but such a loop does not reach it.
 */
#pragma once

#include <cstddef>

//==============================================================================
// The user-interface images compiled into the program: each name with the pixel size
// it is stored at (twice the size it is drawn at, unless the design states the size).
// The build's catalogue generator draws exactly these, and the program asks for them
// only through these constants, so a name can never go missing.

/** One picture of the compiled-in user-interface catalogue. */
struct SxUiImageName
{
    // The bare name without the folder prefix: for align_left the registry key is "ui/" +
    // "align_left" = "ui/align_left". Each constant below points at a string literal, which lives
    // as long as the program, so nothing has to free it.
    const char* name;
    // Counted in stored pixels: activity-window2 is kept at 472 by 338, so at half scale it covers
    // 236 by 169. Using these numbers directly as drawn bounds would make such a picture twice as
    // wide and twice as high.
    int width;
    // Width comes before height in every initialiser below. Both are int, so swapped values still
    // compile and show up only as a wrongly shaped picture.
    int height;
    // The initialisers are positional. A new field added after this one is zero in the existing
    // records, while one inserted earlier would shift the values of all of them.
    bool jpeg; ///< stored as JPEG (photographic pictures); the rest are PNG with alpha
};

/** The folder prefix under which the catalogue's pictures are registered for
    loadImageResource (the image registry holds prefix + name).
*/
inline constexpr const char* uiImageFolderPrefix = "ui/";

// Large enough to hold an activity ring: a 130-pixel ring centred here leaves (472 - 130) / 2 =
// 171 stored pixels at each side and (338 - 130) / 2 = 104 above and below.
inline constexpr SxUiImageName uiImageActivityWindow2 { "activity-window2", 472, 338, false };
// Only 40 high, so a 130-pixel activity ring does not fit inside it at the same scale. It cannot
// simply replace activity-window2 in a layout.
inline constexpr SxUiImageName uiImageActivityWindowSmall { "activity-window_small", 300, 40, false };
// Thick and thin have the same 130 by 130 bounds, so one can lie over the other or take its place
// without moving. Keep their sizes equal if either changes.
inline constexpr SxUiImageName uiImageActivityRingThick { "activity_ring_thick", 130, 130, false };
inline constexpr SxUiImageName uiImageActivityRingThin { "activity_ring_thin", 130, 130, false };
// The three align pictures share one size, so their order in a row does not affect its length:
// side by side they take 120 stored pixels, or 60 at half scale.
inline constexpr SxUiImageName uiImageAlignCenter { "align_center", 40, 40, false };
inline constexpr SxUiImageName uiImageAlignLeft { "align_left", 40, 40, false };
inline constexpr SxUiImageName uiImageAlignRight { "align_right", 40, 40, false };
// At 40 wide it has to be stretched or repeated to cover a longer bar. Doing so sideways leaves
// the height at 16 stored pixels, 8 at half scale.
inline constexpr SxUiImageName uiImageBarTopShadow { "bar_top-shadow", 40, 16, false };
// Capitals are part of the key, and string comparison respects case, so blueButton would be a
// different name. The disabled picture has the same 30 by 30 size, so a change of state needs no
// new layout.
inline constexpr SxUiImageName uiImageBlueButton { "BlueButton", 30, 30, false };
inline constexpr SxUiImageName uiImageBlueButtonDisabled { "BlueButtonDisabled", 30, 30, false };
inline constexpr SxUiImageName uiImageBoxBigDragHere { "box_big_drag_here", 116, 116, false };
// Two stored pixels high, which is one at half scale. Drawn any smaller it covers less than a full
// pixel row and gets blended with what lies behind it.
inline constexpr SxUiImageName uiImageBreakerBarShare { "breaker-bar_share", 294, 2, false };
// All fifteen butn-style-bar pictures are 214 by 56, 107 by 28 at half scale, so the choice
// between them never changes the bounds. A new size for one has to be given to the others to keep
// that true.
inline constexpr SxUiImageName uiImageButnStyleBar { "butn-style-bar", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarActive { "butn-style-bar-active", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarActiveMac { "butn-style-bar-active_mac", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarActiveMacMulti { "butn-style-bar-active_mac_multi", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarL { "butn-style-bar-l", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarLActive { "butn-style-bar-l-active", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarLActiveMac { "butn-style-bar-l-active_mac", 214, 56, false };
// The longest name of the family shows the order of its parts: -l, then -active, then _mac, then
// _multi. The first two are joined with hyphens and the last two with underscores, and a name put
// together differently matches nothing here.
inline constexpr SxUiImageName uiImageButnStyleBarLActiveMacMulti { "butn-style-bar-l-active_mac_multi", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarLMac { "butn-style-bar-l_mac", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarLMacMulti { "butn-style-bar-l_mac_multi", 214, 56, false };
// The stretch bars have no -active names. Appending -active works for butn-style-bar and
// butn-style-bar-l, but gives no catalogue name for this one.
inline constexpr SxUiImageName uiImageButnStyleBarStretch { "butn-style-bar-stretch", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarStretchMac { "butn-style-bar-stretch_mac", 214, 56, false };
// Ends in _multiApps where the other bars end in _multi, so the ending cannot be shared by code
// that builds names from parts. Use the constant.
inline constexpr SxUiImageName uiImageButnStyleBarStretchMacMultiApps { "butn-style-bar-stretch_mac_multiApps", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarMac { "butn-style-bar_mac", 214, 56, false };
inline constexpr SxUiImageName uiImageButnStyleBarMacMulti { "butn-style-bar_mac_multi", 214, 56, false };
// Two of the 194-wide dialog buttons side by side take 388 stored pixels, two more than this one,
// so the widths do not line up exactly. The height of 62 is common to all the dialog buttons.
inline constexpr SxUiImageName uiImageButnBlkDialogLong { "butn_blk-dialog-long", 386, 62, false };
inline constexpr SxUiImageName uiImageButnBlkDialogLongDown { "butn_blk-dialog-long-down", 386, 62, false };
// Has no -down partner, unlike butn_blu-dialog-r and butn_blk-dialog-long. A pressed look for this
// button has to come from something other than a second picture.
inline constexpr SxUiImageName uiImageButnBlkDialogR { "butn_blk-dialog-r", 194, 62, false };
inline constexpr SxUiImageName uiImageButnBluDialogR { "butn_blu-dialog-r", 194, 62, false };
inline constexpr SxUiImageName uiImageButnBluDialogRDown { "butn_blu-dialog-r-down", 194, 62, false };
// The spelling in the string is the lookup key, so keep it as it stands unless the registered name
// changes with it. At 50 by 40 this one is wider than it is high, so it needs bounds of its own.
inline constexpr SxUiImageName uiImageButnCalender { "butn_calender", 50, 40, false };
inline constexpr SxUiImageName uiImageButnClone { "butn_clone", 38, 38, false };
// Close and the favorite pair are 46 square, while clone, edit, lock, reset and unlock are 38.
// Centred on a common line, the smaller ones start (46 - 38) / 2 = 4 stored pixels further in.
inline constexpr SxUiImageName uiImageButnClose { "butn_close", 46, 46, false };
inline constexpr SxUiImageName uiImageButnEdit { "butn_edit", 38, 38, false };
inline constexpr SxUiImageName uiImageButnFavorite { "butn_favorite", 46, 46, false };
inline constexpr SxUiImageName uiImageButnFavoriteActive { "butn_favorite_active", 46, 46, false };
inline constexpr SxUiImageName uiImageButnIphoneDialog { "butn_iphone-dialog", 194, 62, false };
inline constexpr SxUiImageName uiImageButnIphoneDialogDown { "butn_iphone-dialog-down", 194, 62, false };
// Same size as butn_unlock, so a toggle can exchange the two in place.
inline constexpr SxUiImageName uiImageButnLock { "butn_lock", 38, 38, false };
inline constexpr SxUiImageName uiImageButnReset { "butn_reset", 38, 38, false };
// Two pixels wider than the 100 by 60 tool pictures: with tool_crop centred over it, one stored
// pixel stays uncovered at the left and one at the right.
inline constexpr SxUiImageName uiImageButnTool { "butn_tool", 102, 60, false };
inline constexpr SxUiImageName uiImageButnToolDown { "butn_tool-down", 102, 60, false };
inline constexpr SxUiImageName uiImageButnUnlock { "butn_unlock", 38, 38, false };
// The six Button_Cyan pictures are all 60 high, so a left, centre and right piece join without a
// step. The ends are 12 wide and the centre 4: for a button 100 stored pixels wide the centre has
// to be stretched to 100 - 12 - 12 = 76.
inline constexpr SxUiImageName uiImageButtonCyanCenter { "Button_Cyan_Center", 4, 60, false };
// Swap all three pieces together when the state changes; the active ones have the same sizes, so
// the joins stay where they were.
inline constexpr SxUiImageName uiImageButtonCyanCenterActive { "Button_Cyan_Center_Active", 4, 60, false };
inline constexpr SxUiImageName uiImageButtonCyanLeft { "Button_Cyan_Left", 12, 60, false };
inline constexpr SxUiImageName uiImageButtonCyanLeftActive { "Button_Cyan_Left_Active", 12, 60, false };
inline constexpr SxUiImageName uiImageButtonCyanRight { "Button_Cyan_Right", 12, 60, false };
inline constexpr SxUiImageName uiImageButtonCyanRightActive { "Button_Cyan_Right_Active", 12, 60, false };
// Here the pressed partner adds a hyphen and down to a camel-case name, giving buttonArrowR-down.
// Both are 24 by 24.
inline constexpr SxUiImageName uiImageButtonArrowR { "buttonArrowR", 24, 24, false };
inline constexpr SxUiImageName uiImageButtonArrowRDown { "buttonArrowR-down", 24, 24, false };
inline constexpr SxUiImageName uiImageCategoryFrame { "category_frame", 110, 110, false };
// Two pixels smaller than category_frame in each direction, so centred inside the 110-pixel frame
// it leaves a margin of one stored pixel all round.
inline constexpr SxUiImageName uiImageCategoryPlaceholder { "category_placeholder", 108, 108, false };
// Both states carry an ending, _active or _inactive. There is no plain check_box_square, so code
// cannot fall back to a name without an ending.
inline constexpr SxUiImageName uiImageCheckBoxSquareActive { "check_box_square_active", 32, 32, false };
inline constexpr SxUiImageName uiImageCheckBoxSquareInactive { "check_box_square_inactive", 32, 32, false };
// The B and T strips are 4 wide and 24 high, meant for stretching along the width only. With the
// 24-pixel corners placed outside a 400 by 300 document, all in stored pixels, the strips become
// 400 wide and the whole measures 448 by 348.
inline constexpr SxUiImageName uiImageDocShadowCntrB { "doc_shadow-cntr-B", 4, 24, false };
// L and R turn the measurements round: 24 is the depth of the strip and 4 the length to stretch.
// Stretching the wrong side would alter the depth, and the strip would no longer meet its corners
// evenly.
inline constexpr SxUiImageName uiImageDocShadowCntrL { "doc_shadow-cntr-L", 24, 4, false };
inline constexpr SxUiImageName uiImageDocShadowCntrR { "doc_shadow-cntr-R", 24, 4, false };
inline constexpr SxUiImageName uiImageDocShadowCntrT { "doc_shadow-cntr-T", 4, 24, false };
// The corners are 24 square to match the depth of the strips on both sides. Draw them at the same
// scale as the strips, without stretching, or the joins become visible.
inline constexpr SxUiImageName uiImageDocShadowLowL { "doc_shadow-low-L", 24, 24, false };
inline constexpr SxUiImageName uiImageDocShadowLowR { "doc_shadow-low-R", 24, 24, false };
inline constexpr SxUiImageName uiImageDocShadowUpL { "doc_shadow-up-L", 24, 24, false };
inline constexpr SxUiImageName uiImageDocShadowUpR { "doc_shadow-up-R", 24, 24, false };
inline constexpr SxUiImageName uiImageDragImageHere { "drag-image-here", 544, 544, false };
// Exactly half of drag-image-here in each direction, 272 against 544, so it keeps the same
// proportions and covers a quarter of the area at equal scale.
inline constexpr SxUiImageName uiImageDragImageHereSmaller { "drag-image-here_smaller", 272, 272, false };
// The same 100 by 54 as the tool_ellipseadd and tool_ellipsedelete pictures. Beside a 60-high tool
// picture it needs (60 - 54) / 2 = 3 stored pixels above and below to sit centred.
inline constexpr SxUiImageName uiImageEllipseNewToolbar { "Ellipse_New_Toolbar", 100, 54, false };
inline constexpr SxUiImageName uiImageEllipseNewToolbarActive { "Ellipse_New_Toolbar_Active", 100, 54, false };
// The record holds no hot spot, so code that turns this picture into a mouse cursor has to supply
// the click point itself, in the same scale as the picture.
inline constexpr SxUiImageName uiImageEyedropperCursor { "eyedropper_cursor", 32, 32, false };
// There is no icon-original to go with this pressed picture. tool_original has the same 100 by 60
// size, so the two can share bounds.
inline constexpr SxUiImageName uiImageIconOriginalDown { "icon-original-down", 100, 60, false };
// Every icon_Mtab picture is 48 by 48, 24 by 24 at half scale, so any of them fits the same slot.
// Where a name has an active form, it is the plain name plus _active.
inline constexpr SxUiImageName uiImageIconMtabAddPhoto { "icon_Mtab_add-photo", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabAddPhotoActive { "icon_Mtab_add-photo_active", 48, 48, false };
// Only the _active form of this name exists. Removing the ending to get the normal state gives a
// name that is not in the catalogue.
inline constexpr SxUiImageName uiImageIconMtabAppendPresetActive { "icon_Mtab_append_preset_active", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabBrushOn { "icon_Mtab_brush-on", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabBrushOnActive { "icon_Mtab_brush-on_active", 48, 48, false };
// Separators vary within the family, brush_orig here but brush-on and eye-dropper elsewhere. They
// are part of the key, so replacing hyphens by underscores, or the reverse, breaks the lookup.
inline constexpr SxUiImageName uiImageIconMtabBrushOrig { "icon_Mtab_brush_orig", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabBrushOrigActive { "icon_Mtab_brush_orig_active", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabBrushPaint { "icon_Mtab_brush_paint", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabBrushPaintActive { "icon_Mtab_brush_paint_active", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabBrushRestore { "icon_Mtab_brush_restore", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabBrushRestoreActive { "icon_Mtab_brush_restore_active", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabEraser { "icon_Mtab_eraser", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabEraserActive { "icon_Mtab_eraser_active", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabEyeDropper { "icon_Mtab_eye-dropper", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabEyeDropperActive { "icon_Mtab_eye-dropper_active", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabInfo { "icon_Mtab_info", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabInfoActive { "icon_Mtab_info_active", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabInvert { "icon_Mtab_invert", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabInvertActive { "icon_Mtab_invert_active", 48, 48, false };
// Neither lock nor unlock has an _active partner, so the state is shown by exchanging these two
// pictures rather than by an ending.
inline constexpr SxUiImageName uiImageIconMtabLock { "icon_Mtab_lock", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabReset { "icon_Mtab_reset", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabResetActive { "icon_Mtab_reset_active", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabSelectionImage { "icon_Mtab_selection_image", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabSelectionImageActive { "icon_Mtab_selection_image_active", 48, 48, false };
inline constexpr SxUiImageName uiImageIconMtabUnlock { "icon_Mtab_unlock", 48, 48, false };
// As a 32-bit image this takes 1024 x 1024 x 4 bytes = 4 MiB once decoded, however small it is
// drawn. Hold on to a scaled copy rather than decoding it for each small use.
inline constexpr SxUiImageName uiImageIconPng { "icon_png", 1024, 1024, false };
// The three icon_tab pairs are 96 by 60, but the second state is named differently: _active for
// adjust, _down for home and random. One fixed ending does not serve all three.
inline constexpr SxUiImageName uiImageIconTabAdjust { "icon_tab_adjust", 96, 60, false };
inline constexpr SxUiImageName uiImageIconTabAdjustActive { "icon_tab_adjust_active", 96, 60, false };
inline constexpr SxUiImageName uiImageIconTabHome { "icon_tab_home", 96, 60, false };
inline constexpr SxUiImageName uiImageIconTabHomeDown { "icon_tab_home_down", 96, 60, false };
inline constexpr SxUiImageName uiImageIconTabRandom { "icon_tab_random", 96, 60, false };
inline constexpr SxUiImageName uiImageIconTabRandomDown { "icon_tab_random_down", 96, 60, false };
// Not the same key as tool_light, though both are 100 by 60. Their second states differ as well:
// icon_tool_light_active here, tool_light-active there.
inline constexpr SxUiImageName uiImageIconToolLight { "icon_tool_light", 100, 60, false };
inline constexpr SxUiImageName uiImageIconToolLightActive { "icon_tool_light_active", 100, 60, false };
// Shorter than the 60-high tab and tool pictures. Centred between them it leaves (60 - 46) / 2 = 7
// stored pixels free at the top and at the bottom.
inline constexpr SxUiImageName uiImageIconVertDivider { "icon_vert_divider", 4, 46, false };
// The same 130 by 130 as shadow-image-list, so the two can be stacked in identical bounds. Change
// both sizes together.
inline constexpr SxUiImageName uiImageImageListBorder { "ImageListBorder", 130, 130, false };
// Dim, hide, lock and show are all 40 square, so they can take turns in one slot. In a 90-high
// layer row a centred icon has 25 stored pixels above and below, in a 122-high row 41.
inline constexpr SxUiImageName uiImageLayerDim { "layer_dim", 40, 40, false };
inline constexpr SxUiImageName uiImageLayerHide { "layer_hide", 40, 40, false };
// Rows are 512 wide in every layer_layer and sublayer_fx picture, so a list can mix them in one
// column. Only the height differs: 90 here, 122 for the large rows and 52 for the sublayers.
inline constexpr SxUiImageName uiImageLayerLayerInactive { "layer_layer_inactive", 512, 90, false };
// Large is 32 stored pixels higher than the normal row, 16 at half scale. A list that mixes both
// must add up the real heights instead of multiplying one height by the row count.
inline constexpr SxUiImageName uiImageLayerLayerLargeInactive { "layer_layer_large_inactive", 512, 122, false };
inline constexpr SxUiImageName uiImageLayerLayerLargeSelected { "layer_layer_large_selected", 512, 122, false };
inline constexpr SxUiImageName uiImageLayerLayerSelected { "layer_layer_selected", 512, 90, false };
inline constexpr SxUiImageName uiImageLayerLock { "layer_lock", 40, 40, false };
// As high as the layer icons, so they share a line. In a 512-wide row it leaves 212 stored pixels,
// enough for five 40-pixel icons (200) with 12 to spare.
inline constexpr SxUiImageName uiImageLayerNameBkgnd { "layer_name_bkgnd", 300, 40, false };
inline constexpr SxUiImageName uiImageLayerShow { "layer_show", 40, 40, false };
// The one record with jpeg set. JPEG has no alpha channel, so this picture is an opaque rectangle.
// It is also the largest: 2384 x 1704 x 4 bytes is about 15.5 MiB when decoded to 32 bits per
// pixel.
inline constexpr SxUiImageName uiImageMultiBrushPreview { "MultiBrush_Preview", 2384, 1704, true };
// Smaller than Thumbnail_Number-Circle, 26 against 40, so text sized for that circle may not fit
// in this one at the same scale.
inline constexpr SxUiImageName uiImageNotifyNumberCircle { "Notify_Number_Circle", 26, 26, false };
// The three open_circle pictures are numbered from 1, not 0, and share 82 by 82, so stepping from
// one to the next leaves the layout alone.
inline constexpr SxUiImageName uiImageOpenCircle1 { "open_circle_1", 82, 82, false };
inline constexpr SxUiImageName uiImageOpenCircle2 { "open_circle_2", 82, 82, false };
inline constexpr SxUiImageName uiImageOpenCircle3 { "open_circle_3", 82, 82, false };
// All fourteen seg_phone pictures are 54 high, with side pieces 24 wide and a centre of 8.
// Unstretched, left + centre + right is 24 + 8 + 24 = 56 stored pixels; for a segment of 120 the
// centre has to grow to 120 - 48 = 72.
inline constexpr SxUiImageName uiImageSegPhoneCLeft { "seg_phone_C_left", 24, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneCLeftActive { "seg_phone_C_left_active", 24, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneCRight { "seg_phone_C_right", 24, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneCRightActive { "seg_phone_C_right_active", 24, 54, false };
// One centre piece per state serves the C, L and R side pieces alike, so the name has no such
// letter. Its height must stay equal to theirs.
inline constexpr SxUiImageName uiImageSegPhoneCenter { "seg_phone_center", 8, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneCenterActive { "seg_phone_center_active", 8, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneLLeft { "seg_phone_L_left", 24, 54, false };
// The L pieces use a hyphen before active, while the C and R pieces use an underscore. Building
// the name from side and state with one pattern therefore fails for L; choose between the
// constants instead.
inline constexpr SxUiImageName uiImageSegPhoneLLeftActive { "seg_phone_L_left-active", 24, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneLRight { "seg_phone_L_right", 24, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneLRightActive { "seg_phone_L_right-active", 24, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneRLeft { "seg_phone_R_left", 24, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneRLeftActive { "seg_phone_R_left_active", 24, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneRRight { "seg_phone_R_right", 24, 54, false };
inline constexpr SxUiImageName uiImageSegPhoneRRightActive { "seg_phone_R_right_active", 24, 54, false };
// Repeats the seg_phone set piece for piece with the same widths but 48 high instead of 54. Pieces
// from both sets in one segment would differ by 6 stored pixels in height, so take all of them
// from one set.
inline constexpr SxUiImageName uiImageSegSmallCLeft { "seg_small_C_left", 24, 48, false };
inline constexpr SxUiImageName uiImageSegSmallCLeftActive { "seg_small_C_left_active", 24, 48, false };
inline constexpr SxUiImageName uiImageSegSmallCRight { "seg_small_C_right", 24, 48, false };
inline constexpr SxUiImageName uiImageSegSmallCRightActive { "seg_small_C_right_active", 24, 48, false };
inline constexpr SxUiImageName uiImageSegSmallCenter { "seg_small_center", 8, 48, false };
inline constexpr SxUiImageName uiImageSegSmallCenterActive { "seg_small_center_active", 8, 48, false };
inline constexpr SxUiImageName uiImageSegSmallLLeft { "seg_small_L_left", 24, 48, false };
// The hyphen before active returns for the L pieces of this set too, so the same care is needed
// with names as in the seg_phone set.
inline constexpr SxUiImageName uiImageSegSmallLLeftActive { "seg_small_L_left-active", 24, 48, false };
inline constexpr SxUiImageName uiImageSegSmallLRight { "seg_small_L_right", 24, 48, false };
inline constexpr SxUiImageName uiImageSegSmallLRightActive { "seg_small_L_right-active", 24, 48, false };
inline constexpr SxUiImageName uiImageSegSmallRLeft { "seg_small_R_left", 24, 48, false };
inline constexpr SxUiImageName uiImageSegSmallRLeftActive { "seg_small_R_left_active", 24, 48, false };
inline constexpr SxUiImageName uiImageSegSmallRRight { "seg_small_R_right", 24, 48, false };
inline constexpr SxUiImageName uiImageSegSmallRRightActive { "seg_small_R_right_active", 24, 48, false };
inline constexpr SxUiImageName uiImageShadowImageList { "shadow-image-list", 130, 130, false };
// At 220 by 220 it extends (220 - 130) / 2 = 45 stored pixels beyond shadow-image-list on each
// side when both are centred, so the two need separate bounds.
inline constexpr SxUiImageName uiImageShadowPreset { "shadow-preset", 220, 220, false };
// The share pictures from here to share_save are 64 square, 32 at half scale, and can be laid out
// in one grid of equal cells.
inline constexpr SxUiImageName uiImageShareContact { "share_contact", 64, 64, false };
inline constexpr SxUiImageName uiImageShareFb { "share_fb", 64, 64, false };
inline constexpr SxUiImageName uiImageShareNewsletter { "share_newsletter", 64, 64, false };
inline constexpr SxUiImageName uiImageSharePreset { "share_preset", 64, 64, false };
inline constexpr SxUiImageName uiImageShareSave { "share_save", 64, 64, false };
// Twice the 64 pixels of the other share_ icons. To stand in the same cell it must be drawn into
// explicit bounds, for at the same scale it would cover four cells.
inline constexpr SxUiImageName uiImageShareUnknownAppIcon { "share_unknown_app_icon", 128, 128, false };
inline constexpr SxUiImageName uiImageShareTableButtonDown { "ShareTableButton_Down", 516, 72, false };
// 35 is odd: half of it is 17.5, and integer division would give 17 and squeeze the picture
// slightly. Calculate its drawn height in floating point if it is halved.
inline constexpr SxUiImageName uiImageSliderCentreMark { "slider_centre_mark", 2, 35, false };
// Lower than the layer rows, 52 against 90. One layer row with two sublayers below it comes to 90
// + 2 x 52 = 194 stored pixels.
inline constexpr SxUiImageName uiImageSublayerFxInactive { "sublayer_fx_inactive", 512, 52, false };
inline constexpr SxUiImageName uiImageSublayerFxSelected { "sublayer_fx_selected", 512, 52, false };
// Both dots are 15 by 15, another odd size, so halving gives 7.5 rather than a whole pixel. As the
// sizes match, making a dot active does not shift its neighbours.
inline constexpr SxUiImageName uiImageSwipeDotActive { "swipe_dot_active", 15, 15, false };
inline constexpr SxUiImageName uiImageSwipeDotNormal { "swipe_dot_normal", 15, 15, false };
// Dot and gradient are both 12 by 12, so either fits the same place on the bar without a change to
// its bounds.
inline constexpr SxUiImageName uiImageTabBreakerBarDot { "tab_breaker_bar_dot", 12, 12, false };
inline constexpr SxUiImageName uiImageTabBreakerBarGradient { "tab_breaker_bar_gradient", 12, 12, false };
inline constexpr SxUiImageName uiImageThumbnailNumberCircle { "Thumbnail_Number-Circle", 40, 40, false };
// Left and right halves have the same size; side by side they take 404 by 60 stored pixels. The
// active forms match, so each half can change state without moving the other.
inline constexpr SxUiImageName uiImageTabAppNameL { "tab-app-name-l", 202, 60, false };
inline constexpr SxUiImageName uiImageTabAppNameLActive { "tab-app-name-l-active", 202, 60, false };
inline constexpr SxUiImageName uiImageTabAppNameR { "tab-app-name-r", 202, 60, false };
inline constexpr SxUiImageName uiImageTabAppNameRActive { "tab-app-name-r-active", 202, 60, false };
// The L and R arrows each come in three states, plain, -down and -hover, all at 60 by 60. Since
// the bounds are the same, moving the mouse over an arrow does not change the area that reacts to
// it.
inline constexpr SxUiImageName uiImageToolArrowL { "tool_arrowL", 60, 60, false };
inline constexpr SxUiImageName uiImageToolArrowLDown { "tool_arrowL-down", 60, 60, false };
inline constexpr SxUiImageName uiImageToolArrowLHover { "tool_arrowL-hover", 60, 60, false };
inline constexpr SxUiImageName uiImageToolArrowR { "tool_arrowR", 60, 60, false };
inline constexpr SxUiImageName uiImageToolArrowRDown { "tool_arrowR-down", 60, 60, false };
inline constexpr SxUiImageName uiImageToolArrowRHover { "tool_arrowR-hover", 60, 60, false };
inline constexpr SxUiImageName uiImageToolCrop { "tool_crop", 100, 60, false };
// The preset pictures and the plain and -down forms of tool_random-style are 88 square, unlike the
// 100 by 60 of tool_crop. They need a row at least 88 stored pixels high.
inline constexpr SxUiImageName uiImageToolDeletePreset { "tool_delete-preset", 88, 88, false };
inline constexpr SxUiImageName uiImageToolDeletePresetDown { "tool_delete-preset-down", 88, 88, false };
// Keep the spelling tool_diagnol: the string is the key, and the constant's name follows it.
inline constexpr SxUiImageName uiImageToolDiagnol { "tool_diagnol", 100, 60, false };
inline constexpr SxUiImageName uiImageToolDiagnolActive { "tool_diagnol-active", 100, 60, false };
// Not to be confused with tool_divider_1 to tool_divider_3, which are 508 by 94. This one is a 4
// by 38 upright line, with 11 stored pixels free above and below in a 60-high row.
inline constexpr SxUiImageName uiImageToolDividerLine { "tool_divider-line", 4, 38, false };
inline constexpr SxUiImageName uiImageToolDivider1 { "tool_divider_1", 508, 94, false };
// One picture carries the name 2or4. Forming a name as tool_divider_ plus a number therefore works
// for 1 and 3 but not for 2 or 4, which need this constant.
inline constexpr SxUiImageName uiImageToolDivider2or4 { "tool_divider_2or4", 508, 94, false };
inline constexpr SxUiImageName uiImageToolDivider3 { "tool_divider_3", 508, 94, false };
// Add and delete each have a plain, an _active and a _hover form, all 100 by 54. These endings use
// underscores, while the arrows and pan pictures use hyphens for hover.
inline constexpr SxUiImageName uiImageToolEllipseadd { "tool_ellipseadd", 100, 54, false };
inline constexpr SxUiImageName uiImageToolEllipseaddActive { "tool_ellipseadd_active", 100, 54, false };
inline constexpr SxUiImageName uiImageToolEllipseaddHover { "tool_ellipseadd_hover", 100, 54, false };
inline constexpr SxUiImageName uiImageToolEllipsedelete { "tool_ellipsedelete", 100, 54, false };
inline constexpr SxUiImageName uiImageToolEllipsedeleteActive { "tool_ellipsedelete_active", 100, 54, false };
inline constexpr SxUiImageName uiImageToolEllipsedeleteHover { "tool_ellipsedelete_hover", 100, 54, false };
inline constexpr SxUiImageName uiImageToolGetPhoto { "tool_get-photo", 100, 60, false };
inline constexpr SxUiImageName uiImageToolInfo { "tool_info", 100, 60, false };
inline constexpr SxUiImageName uiImageToolLight { "tool_light", 100, 60, false };
// Joined with a hyphen, whereas tool_light-bulb_active just below uses an underscore. The endings
// have to be copied exactly.
inline constexpr SxUiImageName uiImageToolLightActive { "tool_light-active", 100, 60, false };
// 110 by 116, close to twice the height of the 100 by 60 tool pictures, so it does not fit into
// their row at the same scale.
inline constexpr SxUiImageName uiImageToolLightBulb { "tool_light-bulb", 110, 116, false };
inline constexpr SxUiImageName uiImageToolLightBulbActive { "tool_light-bulb_active", 110, 116, false };
// Add, delete, layer_duplicate and layer_fx are 60 square in all their forms, and each pressed
// form ends in _down.
inline constexpr SxUiImageName uiImageToolMAdd { "tool_M_add", 60, 60, false };
inline constexpr SxUiImageName uiImageToolMAddDown { "tool_M_add_down", 60, 60, false };
// The same 60 by 60 as tool_M_add, so choosing the lessSpace form does not by itself bring its
// neighbours closer; any change of spacing belongs to the layout.
inline constexpr SxUiImageName uiImageToolMAddLessSpace { "tool_M_add_lessSpace", 60, 60, false };
inline constexpr SxUiImageName uiImageToolMAddLessSpaceDown { "tool_M_add_lessSpace_down", 60, 60, false };
inline constexpr SxUiImageName uiImageToolMDelete { "tool_M_delete", 60, 60, false };
inline constexpr SxUiImageName uiImageToolMDeleteDown { "tool_M_delete_down", 60, 60, false };
inline constexpr SxUiImageName uiImageToolMDeleteLessSpace { "tool_M_delete_lessSpace", 60, 60, false };
inline constexpr SxUiImageName uiImageToolMDeleteLessSpaceDown { "tool_M_delete_lessSpace_down", 60, 60, false };
inline constexpr SxUiImageName uiImageToolMLayerDuplicate { "tool_M_layer_duplicate", 60, 60, false };
inline constexpr SxUiImageName uiImageToolMLayerDuplicateDown { "tool_M_layer_duplicate_down", 60, 60, false };
inline constexpr SxUiImageName uiImageToolMLayerFx { "tool_M_layer_fx", 60, 60, false };
inline constexpr SxUiImageName uiImageToolMLayerFxDown { "tool_M_layer_fx_down", 60, 60, false };
// The exception among the tool_M pictures: 110 by 116 like tool_light-bulb, not 60 by 60. Code
// that assumes one size for the whole tool_M group would squash it.
inline constexpr SxUiImageName uiImageToolMLightBulb { "tool_M_light-bulb", 110, 116, false };
inline constexpr SxUiImageName uiImageToolMLightBulbActive { "tool_M_light-bulb_active", 110, 116, false };
inline constexpr SxUiImageName uiImageToolMove { "tool_move", 100, 60, false };
inline constexpr SxUiImageName uiImageToolMoveActive { "tool_move_active", 100, 60, false };
inline constexpr SxUiImageName uiImageToolOriginal { "tool_original", 100, 60, false };
// Clear, down and hover share 100 by 60, and there is no plain tool_pan. One of the three has to
// be named for every state.
inline constexpr SxUiImageName uiImageToolPanClear { "tool_pan-clear", 100, 60, false };
inline constexpr SxUiImageName uiImageToolPanDown { "tool_pan-down", 100, 60, false };
inline constexpr SxUiImageName uiImageToolPanHover { "tool_pan-hover", 100, 60, false };
inline constexpr SxUiImageName uiImageToolProducts { "tool_products", 100, 60, false };
inline constexpr SxUiImageName uiImageToolRandomStyle { "tool_random-style", 88, 88, false };
inline constexpr SxUiImageName uiImageToolRandomStyleDown { "tool_random-style-down", 88, 88, false };
// The hover form is 100 by 60 although the plain and -down forms are 88 square. Drawing it into
// the bounds of the plain picture would distort it, so take the size from its own record.
inline constexpr SxUiImageName uiImageToolRandomStyleHover { "tool_random-style-hover", 100, 60, false };
inline constexpr SxUiImageName uiImageToolRandomStyleHoverLight { "tool_random-style-hover_light", 100, 60, false };
// Pairs by size with tool_random-style-hover_light, both 100 by 60. The plain tool_random-style is
// 88 square and needs other bounds.
inline constexpr SxUiImageName uiImageToolRandomStyleLight { "tool_random-style_light", 100, 60, false };
inline constexpr SxUiImageName uiImageToolRandomize { "tool_randomize", 100, 60, false };
inline constexpr SxUiImageName uiImageToolRedo { "tool_redo", 100, 60, false };
// Has a -hover partner but no -down one, so a pressed state cannot be looked up by ending.
inline constexpr SxUiImageName uiImageToolReset { "tool_reset", 100, 60, false };
inline constexpr SxUiImageName uiImageToolResetHover { "tool_reset-hover", 100, 60, false };
inline constexpr SxUiImageName uiImageToolSave { "tool_save", 100, 60, false };
inline constexpr SxUiImageName uiImageToolSavePreset { "tool_save-preset", 88, 88, false };
inline constexpr SxUiImageName uiImageToolSavePresetDown { "tool_save-preset-down", 88, 88, false };
inline constexpr SxUiImageName uiImageToolText { "tool_text", 100, 60, false };
inline constexpr SxUiImageName uiImageToolUndo { "tool_undo", 100, 60, false };
inline constexpr SxUiImageName uiImageToolZoomIn { "tool_zoom-in", 100, 60, false };
inline constexpr SxUiImageName uiImageToolZoomOut { "tool_zoom-out", 100, 60, false };
// The name of an arrow, not the pressed state of another. The pressed forms are ui_arrow-left_down
// and ui_arrow-right_down, with an underscore; the up and down arrows have none.
inline constexpr SxUiImageName uiImageUiArrowDown { "ui_arrow-down", 82, 60, false };
inline constexpr SxUiImageName uiImageUiArrowLeft { "ui_arrow-left", 82, 60, false };
inline constexpr SxUiImageName uiImageUiArrowLeftDown { "ui_arrow-left_down", 82, 60, false };
inline constexpr SxUiImageName uiImageUiArrowRight { "ui_arrow-right", 82, 60, false };
inline constexpr SxUiImageName uiImageUiArrowRightDown { "ui_arrow-right_down", 82, 60, false };
inline constexpr SxUiImageName uiImageUiArrowUp { "ui_arrow-up", 82, 60, false };
// Written with underscores throughout, unlike ui_arrow-down. It has the same 82 by 60 size, so it
// can take that arrow's place.
inline constexpr SxUiImageName uiImageUiArrowDownGrey { "ui_arrow_down_grey", 82, 60, false };
// The three bpanel pieces are 54 high, with ends of 52 and a centre of 118: 52 + 118 + 52 = 222
// stored pixels unstretched. For any other width only the centre should change.
inline constexpr SxUiImageName uiImageUiBpanelCenter { "ui_bpanel-center", 118, 54, false };
inline constexpr SxUiImageName uiImageUiBpanelLeft { "ui_bpanel-left", 52, 54, false };
inline constexpr SxUiImageName uiImageUiBpanelRight { "ui_bpanel-right", 52, 54, false };
inline constexpr SxUiImageName uiImageUiButnBar { "ui_butn-bar", 640, 88, false };
// Higher but narrower than ui_butn-bar, 200 by 120 against 640 by 88. The two shadow strips that
// follow are also 200 wide, so one stretch factor fits all three across.
inline constexpr SxUiImageName uiImageUiButnBarPreset { "ui_butn-bar_preset", 200, 120, false };
inline constexpr SxUiImageName uiImageUiButnBarShadowbottom { "ui_butn-bar_shadowbottom", 200, 16, false };
inline constexpr SxUiImageName uiImageUiButnBarShadowtop { "ui_butn-bar_shadowtop", 200, 16, false };
inline constexpr SxUiImageName uiImageUiDividerLine { "ui_divider-line", 500, 4, false };
// The inset pieces stack from top to bottom instead of side by side: three at 446 by 54 make 162
// stored pixels. Their equal width keeps the edges in line, so stretch only the centre, and only
// in height.
inline constexpr SxUiImageName uiImageUiInsetRpanelBottom { "ui_inset-rpanel-bottom", 446, 54, false };
inline constexpr SxUiImageName uiImageUiInsetRpanelCenter { "ui_inset-rpanel-center", 446, 54, false };
inline constexpr SxUiImageName uiImageUiInsetRpanelTop { "ui_inset-rpanel-top", 446, 54, false };
// The rpanel pieces use the widths of the bpanel set, 52 + 118 + 52, in a top and a bottom row.
// There is no middle row here; the two rows alone are 108 stored pixels high, and anything between
// them must be filled in another way.
inline constexpr SxUiImageName uiImageUiRpanelBottomCenter { "ui_rpanel-bottom-center", 118, 54, false };
inline constexpr SxUiImageName uiImageUiRpanelBottomLeft { "ui_rpanel-bottom-left", 52, 54, false };
inline constexpr SxUiImageName uiImageUiRpanelBottomRight { "ui_rpanel-bottom-right", 52, 54, false };
inline constexpr SxUiImageName uiImageUiRpanelTopCenter { "ui_rpanel-top-center", 118, 54, false };
inline constexpr SxUiImageName uiImageUiRpanelTopLeft { "ui_rpanel-top-left", 52, 54, false };
inline constexpr SxUiImageName uiImageUiRpanelTopRight { "ui_rpanel-top-right", 52, 54, false };
// The phone thumb has the same 38 by 38 size, so the travel of a slider is the same with either:
// on a track of 300 stored pixels the thumb's left edge can move 300 - 38 = 262.
inline constexpr SxUiImageName uiImageUiSliderThumb { "ui_slider-thumb", 38, 38, false };
inline constexpr SxUiImageName uiImageUiSliderThumbPhone { "ui_slider_thumb_phone", 38, 38, false };

/** Every picture of the catalogue. */
inline constexpr SxUiImageName uiImageManifest[] = {
    uiImageActivityWindow2,
    uiImageActivityWindowSmall,
    uiImageActivityRingThick,
    uiImageActivityRingThin,
    uiImageAlignCenter,
    uiImageAlignLeft,
    uiImageAlignRight,
    uiImageBarTopShadow,
    uiImageBlueButton,
    uiImageBlueButtonDisabled,
    uiImageBoxBigDragHere,
    uiImageBreakerBarShare,
    uiImageButnStyleBar,
    uiImageButnStyleBarActive,
    uiImageButnStyleBarActiveMac,
    uiImageButnStyleBarActiveMacMulti,
    uiImageButnStyleBarL,
    uiImageButnStyleBarLActive,
    uiImageButnStyleBarLActiveMac,
    uiImageButnStyleBarLActiveMacMulti,
    uiImageButnStyleBarLMac,
    uiImageButnStyleBarLMacMulti,
    uiImageButnStyleBarStretch,
    uiImageButnStyleBarStretchMac,
    uiImageButnStyleBarStretchMacMultiApps,
    uiImageButnStyleBarMac,
    uiImageButnStyleBarMacMulti,
    uiImageButnBlkDialogLong,
    uiImageButnBlkDialogLongDown,
    uiImageButnBlkDialogR,
    uiImageButnBluDialogR,
    uiImageButnBluDialogRDown,
    uiImageButnCalender,
    uiImageButnClone,
    uiImageButnClose,
    uiImageButnEdit,
    uiImageButnFavorite,
    uiImageButnFavoriteActive,
    uiImageButnIphoneDialog,
    uiImageButnIphoneDialogDown,
    uiImageButnLock,
    uiImageButnReset,
    uiImageButnTool,
    uiImageButnToolDown,
    uiImageButnUnlock,
    uiImageButtonCyanCenter,
    uiImageButtonCyanCenterActive,
    uiImageButtonCyanLeft,
    uiImageButtonCyanLeftActive,
    uiImageButtonCyanRight,
    uiImageButtonCyanRightActive,
    uiImageButtonArrowR,
    uiImageButtonArrowRDown,
    uiImageCategoryFrame,
    uiImageCategoryPlaceholder,
    uiImageCheckBoxSquareActive,
    uiImageCheckBoxSquareInactive,
    uiImageDocShadowCntrB,
    uiImageDocShadowCntrL,
    uiImageDocShadowCntrR,
    uiImageDocShadowCntrT,
    uiImageDocShadowLowL,
    uiImageDocShadowLowR,
    uiImageDocShadowUpL,
    uiImageDocShadowUpR,
    uiImageDragImageHere,
    uiImageDragImageHereSmaller,
    uiImageEllipseNewToolbar,
    uiImageEllipseNewToolbarActive,
    uiImageEyedropperCursor,
    uiImageIconOriginalDown,
    uiImageIconMtabAddPhoto,
    uiImageIconMtabAddPhotoActive,
    uiImageIconMtabAppendPresetActive,
    uiImageIconMtabBrushOn,
    uiImageIconMtabBrushOnActive,
    uiImageIconMtabBrushOrig,
    uiImageIconMtabBrushOrigActive,
    uiImageIconMtabBrushPaint,
    uiImageIconMtabBrushPaintActive,
    uiImageIconMtabBrushRestore,
    uiImageIconMtabBrushRestoreActive,
    uiImageIconMtabEraser,
    uiImageIconMtabEraserActive,
    uiImageIconMtabEyeDropper,
    uiImageIconMtabEyeDropperActive,
    uiImageIconMtabInfo,
    uiImageIconMtabInfoActive,
    uiImageIconMtabInvert,
    uiImageIconMtabInvertActive,
    uiImageIconMtabLock,
    uiImageIconMtabReset,
    uiImageIconMtabResetActive,
    uiImageIconMtabSelectionImage,
    uiImageIconMtabSelectionImageActive,
    uiImageIconMtabUnlock,
    uiImageIconPng,
    uiImageIconTabAdjust,
    uiImageIconTabAdjustActive,
    uiImageIconTabHome,
    uiImageIconTabHomeDown,
    uiImageIconTabRandom,
    uiImageIconTabRandomDown,
    uiImageIconToolLight,
    uiImageIconToolLightActive,
    uiImageIconVertDivider,
    uiImageImageListBorder,
    uiImageLayerDim,
    uiImageLayerHide,
    uiImageLayerLayerInactive,
    uiImageLayerLayerLargeInactive,
    uiImageLayerLayerLargeSelected,
    uiImageLayerLayerSelected,
    uiImageLayerLock,
    uiImageLayerNameBkgnd,
    uiImageLayerShow,
    uiImageMultiBrushPreview,
    uiImageNotifyNumberCircle,
    uiImageOpenCircle1,
    uiImageOpenCircle2,
    uiImageOpenCircle3,
    uiImageSegPhoneCLeft,
    uiImageSegPhoneCLeftActive,
    uiImageSegPhoneCRight,
    uiImageSegPhoneCRightActive,
    uiImageSegPhoneCenter,
    uiImageSegPhoneCenterActive,
    uiImageSegPhoneLLeft,
    uiImageSegPhoneLLeftActive,
    uiImageSegPhoneLRight,
    uiImageSegPhoneLRightActive,
    uiImageSegPhoneRLeft,
    uiImageSegPhoneRLeftActive,
    uiImageSegPhoneRRight,
    uiImageSegPhoneRRightActive,
    uiImageSegSmallCLeft,
    uiImageSegSmallCLeftActive,
    uiImageSegSmallCRight,
    uiImageSegSmallCRightActive,
    uiImageSegSmallCenter,
    uiImageSegSmallCenterActive,
    uiImageSegSmallLLeft,
    uiImageSegSmallLLeftActive,
    uiImageSegSmallLRight,
    uiImageSegSmallLRightActive,
    uiImageSegSmallRLeft,
    uiImageSegSmallRLeftActive,
    uiImageSegSmallRRight,
    uiImageSegSmallRRightActive,
    uiImageShadowImageList,
    uiImageShadowPreset,
    uiImageShareContact,
    uiImageShareFb,
    uiImageShareNewsletter,
    uiImageSharePreset,
    uiImageShareSave,
    uiImageShareUnknownAppIcon,
    uiImageShareTableButtonDown,
    uiImageSliderCentreMark,
    uiImageSublayerFxInactive,
    uiImageSublayerFxSelected,
    uiImageSwipeDotActive,
    uiImageSwipeDotNormal,
    uiImageTabBreakerBarDot,
    uiImageTabBreakerBarGradient,
    uiImageThumbnailNumberCircle,
    uiImageTabAppNameL,
    uiImageTabAppNameLActive,
    uiImageTabAppNameR,
    uiImageTabAppNameRActive,
    uiImageToolArrowL,
    uiImageToolArrowLDown,
    uiImageToolArrowLHover,
    uiImageToolArrowR,
    uiImageToolArrowRDown,
    uiImageToolArrowRHover,
    uiImageToolCrop,
    uiImageToolDeletePreset,
    uiImageToolDeletePresetDown,
    uiImageToolDiagnol,
    uiImageToolDiagnolActive,
    uiImageToolDividerLine,
    uiImageToolDivider1,
    uiImageToolDivider2or4,
    uiImageToolDivider3,
    uiImageToolEllipseadd,
    uiImageToolEllipseaddActive,
    uiImageToolEllipseaddHover,
    uiImageToolEllipsedelete,
    uiImageToolEllipsedeleteActive,
    uiImageToolEllipsedeleteHover,
    uiImageToolGetPhoto,
    uiImageToolInfo,
    uiImageToolLight,
    uiImageToolLightActive,
    uiImageToolLightBulb,
    uiImageToolLightBulbActive,
    uiImageToolMAdd,
    uiImageToolMAddDown,
    uiImageToolMAddLessSpace,
    uiImageToolMAddLessSpaceDown,
    uiImageToolMDelete,
    uiImageToolMDeleteDown,
    uiImageToolMDeleteLessSpace,
    uiImageToolMDeleteLessSpaceDown,
    uiImageToolMLayerDuplicate,
    uiImageToolMLayerDuplicateDown,
    uiImageToolMLayerFx,
    uiImageToolMLayerFxDown,
    uiImageToolMLightBulb,
    uiImageToolMLightBulbActive,
    uiImageToolMove,
    uiImageToolMoveActive,
    uiImageToolOriginal,
    uiImageToolPanClear,
    uiImageToolPanDown,
    uiImageToolPanHover,
    uiImageToolProducts,
    uiImageToolRandomStyle,
    uiImageToolRandomStyleDown,
    uiImageToolRandomStyleHover,
    uiImageToolRandomStyleHoverLight,
    uiImageToolRandomStyleLight,
    uiImageToolRandomize,
    uiImageToolRedo,
    uiImageToolReset,
    uiImageToolResetHover,
    uiImageToolSave,
    uiImageToolSavePreset,
    uiImageToolSavePresetDown,
    uiImageToolText,
    uiImageToolUndo,
    uiImageToolZoomIn,
    uiImageToolZoomOut,
    uiImageUiArrowDown,
    uiImageUiArrowLeft,
    uiImageUiArrowLeftDown,
    uiImageUiArrowRight,
    uiImageUiArrowRightDown,
    uiImageUiArrowUp,
    uiImageUiArrowDownGrey,
    uiImageUiBpanelCenter,
    uiImageUiBpanelLeft,
    uiImageUiBpanelRight,
    uiImageUiButnBar,
    uiImageUiButnBarPreset,
    uiImageUiButnBarShadowbottom,
    uiImageUiButnBarShadowtop,
    uiImageUiDividerLine,
    uiImageUiInsetRpanelBottom,
    uiImageUiInsetRpanelCenter,
    uiImageUiInsetRpanelTop,
    uiImageUiRpanelBottomCenter,
    uiImageUiRpanelBottomLeft,
    uiImageUiRpanelBottomRight,
    uiImageUiRpanelTopCenter,
    uiImageUiRpanelTopLeft,
    uiImageUiRpanelTopRight,
    uiImageUiSliderThumb,
    uiImageUiSliderThumbPhone,
};

// Array bytes divided by the bytes of one record, so the count follows the list by itself. There
// are 260 entries now; with records of 24 bytes that is 6240 / 24 = 260, and valid indices run
// from 0 to 259. This works because uiImageManifest is a real array here; inside a function that
// receives it as a pointer, the same sizeof would measure the pointer.
inline constexpr size_t uiImageManifestSize = sizeof (uiImageManifest) / sizeof (uiImageManifest[0]);
