/*
 * Saves how an image was rendered as an XML document and, if there are drawings, an SVG document
 * beside it under the same base path. PresentationStateXml assembles the XML in memory from small
 * helpers that append to one XmlLines buffer. WritePresentationStateFiles then writes the XML
 * first and the SVG second, logging each outcome.
 */
#include "print/state/PresentationStateFiles.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/files/SafeFileWrite.h"
#include "platform/xml/XmlText.h"

namespace vistrel::print {

namespace {

using ORN_image::TanDicomScreenInfoHandler;
using ORN_image::TanScreenInfoHandler;
using ORN_image::engine_msg::RenderedImageState;

// Heads both documents, the XML and the SVG.
const char* const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

using platform::xml::Attribute;
using platform::xml::XmlUtf8;

std::string Flag(int32_t value) { return value != 0 ? "true" : "false"; }

// Collects the document line by line. It does not check nesting, so callers must pair opening and
// closing tags and pass the right depth themselves.
class XmlLines {
 public:
  // tabs must not be negative: converted to size_t it would become a huge length and the string
  // constructor would throw.
  void Line(int tabs, const std::string& text) { FText += std::string(size_t(tabs), '\t') + text + "\r\n"; }
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
};

// A corner without notes still gets its element with an empty InfoNotes inside.
void WriteCorner(XmlLines& xml, int tabs, const char* name, const ORN_image::TanStringSetBuffer& notes) {
  xml.Line(tabs, std::string("<") + name + ">");
  xml.Line(tabs + 1, "<InfoNotes>");
  for (const std::wstring& note : notes) xml.Line(tabs + 2, "<InfoNote" + Attribute("text", XmlUtf8(note)) + " />");
  xml.Line(tabs + 1, "</InfoNotes>");
  xml.Line(tabs, std::string("</") + name + ">");
}

// The set index fixes the corner: 0 and 1 are the top left and right, 2 and 3 the bottom left and
// right.
void WriteScreenInfo(XmlLines& xml, int tabs, const TanDicomScreenInfoHandler& layout, bool visible) {
  xml.Line(tabs, "<ScreenInfo" + Attribute("name", XmlUtf8(layout.GetName())) + Attribute("visible", Flag(visible)) + ">");
  WriteCorner(xml, tabs + 1, "TopLeftCorner", layout.GetSet(0));
  WriteCorner(xml, tabs + 1, "TopRightCorner", layout.GetSet(1));
  WriteCorner(xml, tabs + 1, "BottomLeftCorner", layout.GetSet(2));
  WriteCorner(xml, tabs + 1, "BottomRightCorner", layout.GetSet(3));
  xml.Line(tabs, "</ScreenInfo>");
}

std::string Area(double left, double top, double width, double height) {
  return Attribute("left", FormatNumber(left)) + Attribute("top", FormatNumber(top)) +
         Attribute("width", FormatNumber(width)) + Attribute("height", FormatNumber(height));
}

// Line feeds of the SVG document become CR LF. A CR LF already there stays one line end: a
// second CR in front of it would reach the reader as an extra line break in the document.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // Looks back at the input, not at the output, so "a\nb\r\nc" becomes "a\r\nb\r\nc". The test
    // for i == 0 keeps a leading line feed from reading before the text.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

// Six significant digits, trailing zeros dropped: 40.0 gives "40", 0.1234567 gives "0.123457" and
// 1234567 gives "1.23457e+06". to_chars ignores the locale, so the decimal separator is a point on
// every system. It writes no terminator, hence the string is built up to result.ptr.
std::string FormatNumber(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, result.ptr);
}

std::string PresentationStateXml(bool infoVisible, const RenderedImageState& state, const TanScreenInfoHandler& texts) {
  XmlLines xml;
  xml.Line(0, kXmlDeclaration);
  xml.Line(0, "<Root>");
  xml.Line(1, "<ImageState" + Attribute("locked", "false") + " >");
  // The width is spelled out by hand with a space before the equals sign, which XML permits.
  xml.Line(2, "<WindowLevel" + Attribute("window_center", FormatNumber(state.WindowCenter)) + " window_width =\"" +
                  FormatNumber(state.WindowWidth) + "\" />");
  xml.Line(2, "<DisplayedArea" +
                  Area(state.DisplayedLeft, state.DisplayedTop, state.DisplayedWidth, state.DisplayedHeight) + " />");
  xml.Line(2, "<AreaOfInterest" +
                  Area(state.InterestLeft, state.InterestTop, state.InterestWidth, state.InterestHeight) + " />");
  xml.Line(2, "<Quality" + Attribute("lossy", Flag(state.Lossy)) + Attribute("sharpening", Flag(state.Sharpening)) +
                  " />");
  xml.Line(1, "</ImageState>");

  const auto& layouts = texts.GetScreenInfos();
  // Without layouts one nameless element stands in, marked not visible whatever infoVisible says,
  // and no ScreenInfoList follows.
  if (layouts.empty()) {
    xml.Line(1, "<ScreenInfo" + Attribute("name", "") + Attribute("visible", "false") + ">");
    xml.Line(1, "</ScreenInfo>");
  } else {
    // The first layout is written twice, alone here and again as the first of the list: three
    // layouts give four ScreenInfo elements. All of them carry the same visible flag.
    WriteScreenInfo(xml, 1, layouts.front(), infoVisible);
    xml.Line(1, "<ScreenInfoList>");
    for (const TanDicomScreenInfoHandler& layout : layouts) WriteScreenInfo(xml, 2, layout, infoVisible);
    xml.Line(1, "</ScreenInfoList>");
  }
  xml.Line(1, "<PatientOrientation" + Attribute("top", XmlUtf8(texts.GetOrientationTop())) +
                  Attribute("left", XmlUtf8(texts.GetOrientationLeft())) +
                  Attribute("bottom", XmlUtf8(texts.GetOrientationBottom())) +
                  Attribute("right", XmlUtf8(texts.GetOrientationRight())) + " />");
  xml.Line(0, "</Root>");
  return xml.Text();
}

bool WritePresentationStateFiles(bool infoVisible, const RenderedImageState& state, const TanScreenInfoHandler& texts,
                                 const std::string& basePath, const TLogLine& log) {
  // The log is optional; the wrapper spares each message below its own check.
  const auto Log = [&log](const std::string& line) {
    if (log) log(line);
  };
  std::string svg;
  // The whole XML text is made before anything is written, and each file is written through the
  // write home: a failure midway writes nothing, where a file kept with the lines written so far
  // would leave the composer a truncated, malformed document under the picture's name (and would
  // already have replaced a whole file of that name).
  try {
    const std::string xml = PresentationStateXml(infoVisible, state, texts);
    if (!platform::WriteFileSafely(basePath + ".xml", xml)) {
      Log("Unable to create a Presentation State XML file.");
      return false;
    }
    Log("A Presentation State XML file was created.");
    svg = XmlUtf8(texts.GetSvgText());
  } catch (...) {
    Log("Unable to create a Presentation State XML file.");
    return false;
  }
  // No drawings is a success: only the XML file is written and the result is true.
  if (svg.empty()) {
    Log("There are no SVG objects.");
    return true;
  }
  // False here concerns the SVG alone; the XML file written before it stays in place.
  if (!platform::WriteFileSafely(basePath + ".svg", std::string(kXmlDeclaration) + "\r\n" + WithCrLf(svg) + "\r\n")) {
    Log("Unable to create a SVG file.");
    return false;
  }
  Log("A SVG file was created.");
  return true;
}

}  // namespace vistrel::print
