// The three sort images of the tag grid's header (0 unsorted, 1 descending, 2 ascending):
// built-in triangles, and the pictures a GUI page names in their place.
#pragma once

#include <string>

#include "platform/resources/ResourceModule.h"
#include "platform/vcl/ComCtrls.h"

// Fills an empty list with the built-in pictures drawn in the ink colour.
void AddBuiltInSortImages(TImageList& list, TColor ink);
// A new size empties a list (as the VCL's image list does); the built-in pictures are put
// back at the new size, so the list always holds its three images.
void ResizeSortImages(TImageList& list, int width, int height);
// Replaces image i by the bitmap resource names[i] of the module where the name is not empty
// (24-bit, transparent by its bottom-left pixel, cut or extended to the list's size). A name
// the module lacks leaves that image as it was.
void ReplaceSortImages(TImageList& list, platform::ResourceModuleHandle module, const std::wstring (&names)[3]);
