// Texts over the picture (annotations, measurement labels, presentation-state texts): drawn
// in the platform's font when the engine runs a GUI application, so every character shows
// (lower case, accents, other scripts; a right-to-left text stays in logical order and is
// shown as the bidirectional algorithm orders it), with a dark outline. Without a GUI
// application nothing is drawn.
#pragma once

#include <cstdint>
#include <string>

#include "dicom/elements/charset/TanDicomAnsiToUnicode.h"
#include "dicom/elements/dataset/TanDDESet.h"
#include "dicom/elements/element/iDDE.h"

namespace ORN_engine {

// Width in pixels of one line of UTF-8 text, and the height of a line.
int TextLineWidth(const std::string& utf8);
int TextLineHeight();
// One line with its top-left corner at (x, y) of a cell (left, top, width x height of a
// surface of `stride` pixels per row), with a dark outline one pixel wide; cut at the cell's
// edges.
void DrawTextLine(uint32_t* pixels, int stride, int left, int top, int width, int height, int x, int y,
                  const std::string& utf8, uint32_t colour);

// The bytes of a text value of a data set as UTF-8, decoded by the data set's Specific
// Character Set (every value of it, with the ISO 2022 escape sequences) by the DICOM library's
// decoder, so that the picture shows a text as the main window does.
std::string DicomTextAsUtf8(const std::string& specificCharacterSet, const std::string& bytes,
                            ORN_string_utils::TanDicomAnsiToUnicode::TTextKind kind =
                                ORN_string_utils::TanDicomAnsiToUnicode::TTextKind::Text);
// The text of element `tag` of a data set as UTF-8 (DicomTextAsUtf8 of all its bytes, read as
// its VR says: a person name, a long text or a text of values); empty when the set has none.
std::string DicomTextOf(const ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set, uint32_t tag,
                        const std::string& specificCharacterSet);

// UTF-8 of UTF-16 text (unpaired surrogates become U+FFFD) and back.
std::string Utf8Of(const std::u16string& text);
std::u16string Utf16FromUtf8(const std::string& text);

}  // namespace ORN_engine
