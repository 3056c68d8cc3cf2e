/*
 * Draws small header pictures, a blank one and two triangles, and keeps them in an image list
 * whose index selects the picture. A list can be redrawn at another size, or have pictures swapped
 * for bitmaps from a resource module. Both changes empty the list and add the pictures again in
 * index order, so a replacement first copies out the pictures it has to keep.
 */
#include "viewer/tagviewer/SortBitmaps.h"

#include <memory>
#include <vector>

namespace {

constexpr TColor kBackground = 0xFF00FF;

std::unique_ptr<TBitmap> BuiltInPicture(int kind, int w, int h, TColor ink) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(w, h);
  TCanvas* canvas = picture->Canvas();
  canvas->Brush.Color = kBackground;
  canvas->FillRect(Rect(0, 0, w, h));
  canvas->Brush.Color = ink;
  canvas->Pen.Color = ink;
  // Kind 0 stays plain background and so is fully transparent once masked. At 12 x 12, kind 1 has
  // the corners (3,4), (9,4) and (6,8) and points down.
  if (kind == 1) canvas->Polygon({{w / 4, h / 3}, {w * 3 / 4, h / 3}, {w / 2, h * 2 / 3}});
  if (kind == 2) canvas->Polygon({{w / 4, h * 2 / 3}, {w * 3 / 4, h * 2 / 3}, {w / 2, h / 3}});
  canvas->Release();
  picture->SetTransparentColor(kBackground);
  return picture;
}

std::unique_ptr<TBitmap> CopyOf(const TImageList& list, int index) {
  auto picture = std::make_unique<TBitmap>();
  if (!list.GetBitmap(index, picture.get())) return nullptr;
  return picture;
}

}  // namespace

void AddBuiltInSortImages(TImageList& list, TColor ink) {
  for (int kind = 0; kind < 3; ++kind) {
    auto picture = BuiltInPicture(kind, list.Width, list.Height, ink);
    list.AddMasked(picture.get(), kBackground);
  }
}

void ResizeSortImages(TImageList& list, int width, int height) {
  if (width <= 0 || height <= 0 || (width == list.Width && height == list.Height)) return;
  list.Clear();
  list.Width = width;
  list.Height = height;
  AddBuiltInSortImages(list, 0xFFFFFF);
}

void ReplaceSortImages(TImageList& list, platform::ResourceModuleHandle module, const std::wstring (&names)[3]) {
  std::vector<std::unique_ptr<TBitmap>> pictures;
  std::vector<TColor> masks;
  for (int i = 0; i < list.Count(); ++i) {
    pictures.push_back(CopyOf(list, i));
    // clNone marks a kept picture; a loaded one overwrites it with its own mask colour.
    masks.push_back(clNone);
  }
  bool changed = false;
  for (int i = 0; i < 3 && i < int(pictures.size()); ++i) {
    if (names[i].empty()) continue;
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf24bit);
    if (!picture->LoadFromResourceName(module, names[i])) continue;
    picture->SetPixelFormat(pf24bit);
    // Read before SetSize, which may cut the bottom row off.
    const TColor transparent = picture->Canvas()->Pixel(0, picture->Height() - 1);
    picture->SetSize(list.Width, list.Height);
    picture->SetTransparentColor(transparent);
    masks[size_t(i)] = transparent;
    pictures[size_t(i)] = std::move(picture);
    changed = true;
  }
  if (!changed) return;
  list.Clear();
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (!pictures[i]) continue;
    if (masks[i] == clNone) {
      // A kept picture: its clear pixels (alpha 0) become the mask.
      TBitmap mask;
      mask.SetPixelFormat(pf24bit);
      mask.SetSize(pictures[i]->Width(), pictures[i]->Height());
      for (int y = 0; y < pictures[i]->Height(); ++y) {
        const uint8_t* source = pictures[i]->ScanLine(y);
        uint8_t* target = mask.ScanLine(y);
        for (int x = 0; x < pictures[i]->Width(); ++x) {
          // The kept copy is read as four bytes per pixel with alpha last, the mask has three;
          // white marks a clear pixel.
          const uint8_t value = source[x * 4 + 3] == 0 ? 0xFF : 0x00;
          target[x * 3] = target[x * 3 + 1] = target[x * 3 + 2] = value;
        }
      }
      list.Add(pictures[i].get(), &mask);
    } else {
      list.AddMasked(pictures[i].get(), masks[i]);
    }
  }
}
