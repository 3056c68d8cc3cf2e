// Skins of tool bars and pop-up menus from the XML sections of the GUI pages, with bitmaps from
// the images module. SkinToolBar sizes a tool bar and its four image lists from a tool-bar
// section and loads each button's normal, pressed, hot and disabled pictures; every skinned
// button keeps where its pictures are in a TToolButtonImages record, through which its picture
// is switched between normal and pressed. ApplyMenuCaptions and ApplyMenuBitmaps give the items
// of a pop-up menu their captions and bitmaps from a menu section.
#pragma once

#include <cstdint>
#include <string>

#include "gui/support/StringBasis.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"

namespace app {

class TsgPropertiesPage;

// Where a skinned button's pictures are; -1 for a picture it has not.
struct TToolButtonImages {
  int32_t normalIndex = -1;   // in the store list
  int32_t pressedIndex = -1;  // in the store list
  int32_t hotIndex = -1;      // in the hot list
  int32_t disabledIndex = -1;  // in the disabled list
};

// The record in the button's Tag, or null when the Tag holds none (it may hold anything else).
TToolButtonImages* ButtonImagesOf(const TToolButton* button);
// The button's record, made and stored in its Tag when the Tag is 0; null when the Tag holds
// something else.
TToolButtonImages* EnsureButtonImages(TToolButton* button);

// The smallest button side a section may give: the image lists are 8 pixels smaller.
constexpr int kMinimumButtonSize = 9;

void SkinToolBar(TComponent* owner, HMODULE images, const std::wstring& section, TToolBar* toolBar,
                 int defaultWidth, int defaultHeight);
void SkinToolButtons(TComponent* owner, HMODULE images, TsgPropertiesPage& page, TToolBar* toolBar,
                     TImageList* normal, TImageList* store, TImageList* hot, TImageList* disabled);

// Shows the store list's pressed picture (down) or normal picture (up) at the button's place
// in the normal list; nothing for a button without a pressed picture.
void UpdateToggleButtonImage(TToolButton* button, TImageList* normal, TImageList* store, bool down);

void ApplyMenuCaptions(const std::wstring& section, TPopupMenu* menu);
void ApplyMenuItemCaption(TsgPropertiesPage& page, TMenuItem* item);
void ApplyMenuBitmaps(HMODULE images, const std::wstring& section, TPopupMenu* menu);
void ApplyMenuItemBitmap(HMODULE images, TsgPropertiesPage& page, TMenuItem* item);

}  // namespace app
