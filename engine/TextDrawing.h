// Texts over the picture (annotations, measurement labels, presentation-state texts): drawn
// in the platform's font when the engine runs a GUI application, so every character shows
// (lower case, accents, other scripts; a right-to-left text stays in logical order and is
// shown as the bidirectional algorithm orders it), with a dark outline. Without a GUI
// application nothing is drawn.
#pragma once

#include <cstdint>
#include <string>

namespace ORN_engine {

// Width in pixels of one line of UTF-8 text, and the height of a line.
int TextLineWidth(const std::string& utf8);
int TextLineHeight();
// One line with its top-left corner at (x, y) of a cell (left, top, width x height of a
// surface of `stride` pixels per row), with a dark outline one pixel wide; cut at the cell's
// edges.
void DrawTextLine(uint32_t* pixels, int stride, int left, int top, int width, int height, int x, int y,
                  const std::string& utf8, uint32_t colour);

// The code page of a Specific Character Set (its first value); 0, the ANSI code page, for
// none or one not known.
uint32_t CodePageOfCharacterSet(const std::string& specificCharacterSet);
// 8-bit text of a data set in that code page as UTF-8 (the bytes as they are when they do not
// convert).
std::string TextAsUtf8(const std::string& bytes, uint32_t codePage);

// UTF-8 of UTF-16 text (unpaired surrogates become U+FFFD) and back.
std::string Utf8Of(const std::u16string& text);
std::u16string Utf16FromUtf8(const std::string& text);

}  // namespace ORN_engine
