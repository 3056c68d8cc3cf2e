// Texts over the picture (annotations, measurement labels, presentation-state texts): drawn
// in the platform's font when the engine runs a GUI application, so every character shows
// (lower case, accents, other scripts; a right-to-left text stays in logical order and is
// shown as the bidirectional algorithm orders it); else in the built-in capitals font.
#pragma once

#include <cstdint>
#include <string>

namespace ORN_engine {

// Width in pixels of one line of UTF-8 text, and the height of a line.
int TextLineWidth(const std::string& utf8);
int TextLineHeight();
// One line with its top-left corner at (x, y) of a cell (left, top, width x height of a
// surface of `stride` pixels per row), with a dark shadow one pixel down and right; cut at
// the cell's edges.
void DrawTextLine(uint32_t* pixels, int stride, int left, int top, int width, int height, int x, int y,
                  const std::string& utf8, uint32_t colour);

// UTF-8 of UTF-16 text (unpaired surrogates become U+FFFD) and back.
std::string Utf8Of(const std::u16string& text);
std::u16string Utf16FromUtf8(const std::string& text);

}  // namespace ORN_engine
