// Reading the protocol file: the XML tree is walked once, and every element, attribute and
// number is checked, so that a mistake in the file is named by the reader instead of showing up
// as a strange layout.
#include "components/hangwright/ProtocolSet.h"

#include <charconv>
#include <cmath>
#include <cwctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "components/hangwright/TextTrim.h"
#include "platform/core/LastError.h"
#include "platform/files/ReadWholeFile.h"
#include "platform/text/CForm.h"
#include "platform/text/CodePageConversion.h"
#include "platform/xml/XmlDocument.h"

namespace hangwright {
namespace {

using platform::xml::NodeType;
using platform::xml::XmlNode;

// 4u << 20 is 4,194,304 bytes; a file of exactly that size is still read. The limit is tested
// twice, by ReadWholeFile for a path and by ReadProtocolBytes for bytes handed in directly.
constexpr uintmax_t kMaxFileSize = 4u << 20;  // far beyond any real protocol file
constexpr uint32_t kUtf8 = 65001;

// A mistake in the file; the reader turns it into the error text.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Bridges the two text forms: names and values stay wide for the plan, while error texts and
// std::from_chars work on UTF-8 bytes.
std::string Narrow(const std::wstring& text) {
  std::string bytes;
  platform::WideToMultiByte(kUtf8, text, bytes);
  return bytes;
}

// An error text as one line: the parser's message and the values named in a reason may quote
// the file across line ends.
std::string OneLine(std::string line) {
  // The cast matters where char is signed: bytes of a UTF-8 letter beyond ASCII would be negative,
  // count as below 0x20 and be blanked. Each control byte becomes one blank, so CR LF leaves two.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return line;
}

std::wstring NameOf(const XmlNode& node) {
  std::wstring name;
  node.nodeName(name);
  return name;
}

// An element as the error texts name it: <Name> or <Name name="..."> for a named one.
class Element {
 public:
  // FNode is declared before FName and so is set first; NameOf must read FNode, because the
  // parameter has been moved from by then.
  explicit Element(XmlNode node) : FNode(std::move(node)), FName(NameOf(FNode)) {
    platform::xml::XmlNamedNodeMap map;
    // Attributes are copied into the map once, here; the checks below never go back to the tree.
    // If the node gives no attribute map, the element counts as having none, and Text then reports
    // a required one as missing.
    if (FNode.attributes(map) == platform::com::hr::Ok) {
      for (int32_t i = 0; i < map.length(); ++i) {
        XmlNode attribute;
        map.item(i, attribute);
        platform::xml::Variant value;
        attribute.nodeValue(value);
        FAttributes[NameOf(attribute)] = value.bstrVal;
      }
    }
  }

  const std::wstring& Name() const { return FName; }

  std::string Where() const {
    auto named = FAttributes.find(L"name");
    if (named == FAttributes.end()) return "<" + Narrow(FName) + ">";
    return "<" + Narrow(FName) + " name=\"" + Narrow(named->second) + "\">";
  }

  // Ends the reading of the whole file: the exception passes through every reader up to
  // ReadProtocolText, which puts the source name before it. Being noreturn, it can stand as the
  // last statement of a function that answers a value, as in Flag.
  [[noreturn]] void Fail(const std::string& what) const { throw FileError(what + " in " + Where()); }

  // Only these attributes may appear.
  void AllowAttributes(std::initializer_list<const wchar_t*> allowed) const {
    // The map is sorted by name, so with several unknown attributes the error names the first in
    // that order, not the first in the file.
    for (const auto& [name, value] : FAttributes) {
      bool known = false;
      for (const wchar_t* each : allowed) known = known || name == each;
      if (!known) Fail("unknown attribute \"" + Narrow(name) + "\"");
    }
  }

  // A child that has no place here.
  [[noreturn]] void FailUnknown(const Element& child) const {
    throw FileError("unknown element <" + Narrow(child.Name()) + "> inside " + Where());
  }

  bool Has(const wchar_t* name) const { return FAttributes.count(name) != 0; }

  // Only absence fails here. An attribute that is present but blank comes back as an empty text,
  // so callers that need a name test for that themselves.
  std::wstring Text(const wchar_t* name) const {
    auto found = FAttributes.find(name);
    if (found == FAttributes.end()) Fail("missing attribute \"" + Narrow(name) + "\"");
    return Trim(found->second);
  }

  // The whole trimmed text must be one number within low and high, both included. from_chars
  // ignores the locale and stops at the first foreign character, so "12px" ends early and is
  // refused, as are "+5" and a value too large for 32 bits.
  int32_t Integer(const wchar_t* name, int32_t low, int32_t high) const {
    const std::string text = Narrow(Text(name));
    int32_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || status != std::errc() || end != text.data() + text.size())
      Fail("bad number \"" + text + "\" for \"" + Narrow(name) + "\"");
    if (value < low || value > high)
      Fail("\"" + Narrow(name) + "\" must be from " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
           text);
    return value;
  }

  double Decimal(const wchar_t* name) const {
    const std::string text = Narrow(Text(name));
    double value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which would slip past later range checks, since
    // every comparison with a NaN is false; isfinite refuses them. "40,5" stops at the comma and
    // fails too.
    if (text.empty() || status != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
      Fail("bad number \"" + text + "\" for \"" + Narrow(name) + "\"");
    return value;
  }

  // The fallback stands only for an absent attribute. One that is present must be exactly true or
  // false, so "1", "True" and a blank value are errors.
  bool Flag(const wchar_t* name, bool fallback) const {
    if (!Has(name)) return fallback;
    const std::wstring text = Text(name);
    if (text == L"true") return true;
    if (text == L"false") return false;
    Fail("\"" + Narrow(name) + "\" must be true or false, not \"" + Narrow(text) + "\"");
  }

  // The element children; comments are passed over, text is refused unless `text` takes it.
  std::vector<Element> Children(std::wstring* text = nullptr) const {
    std::vector<Element> children;
    XmlNode child;
    // The step to the next sibling calls through a temporary copy, because child is both the node
    // asked and the place the answer is written to.
    for (platform::com::HRESULT status = FNode.firstChild(child); status == platform::com::hr::Ok && child;
         status = XmlNode(child).nextSibling(child)) {
      NodeType type{};
      child.nodeType(type);
      if (type == platform::xml::NodeElement) {
        children.emplace_back(child);
      } else if ((type == platform::xml::NodeText || type == platform::xml::NodeCData) && text != nullptr) {
        // Pieces are appended, not replaced, so a value interrupted by a comment or a CDATA
        // section is joined again: "C", a comment and "T" give "CT".
        std::wstring part;
        child.text(part);
        *text += part;
      } else if (type != platform::xml::NodeComment) {
        // Reached by text where the caller passed no buffer, and by other node kinds such as
        // processing instructions.
        Fail("unexpected content");
      }
    }
    return children;
  }

  // The element's own text (an element that holds only text).
  std::wstring OwnText() const {
    std::wstring text;
    if (!Children(&text).empty()) Fail("elements inside a value");
    return Trim(text);
  }

 private:
  XmlNode FNode;
  std::wstring FName;
  std::map<std::wstring, std::wstring> FAttributes;
};

// A value list "A\B\C": the alternatives, none empty.
std::vector<std::wstring> Alternatives(const Element& element) {
  element.AllowAttributes({});
  const std::wstring text = element.OwnText();
  std::vector<std::wstring> values;
  std::wstringstream stream(text);
  for (std::wstring part; std::getline(stream, part, L'\\');) {
    part = Trim(part);
    if (part.empty()) element.Fail("an empty value");
    values.push_back(part);
  }
  // An empty element gives getline nothing to read, so the loop body never runs and the blank-part
  // test cannot catch it; this one does.
  if (values.empty()) element.Fail("no value");
  return values;
}

// One criterion element into `criteria`; false when the element is no criterion.
bool ReadCriterion(const Element& element, StackCriteria& criteria) {
  // A repeated Modality, BodyPart, StudyDescription or Laterality element adds its values to the
  // earlier ones. MeetsCriteria accepts a stack that matches one value of each list and skips a
  // list that is empty.
  const std::wstring& name = element.Name();
  if (name == L"Modality") {
    for (auto& value : Alternatives(element)) criteria.modalities.push_back(value);
  } else if (name == L"BodyPart") {
    for (auto& value : Alternatives(element)) criteria.bodyParts.push_back(value);
  } else if (name == L"StudyDescription") {
    for (auto& value : Alternatives(element)) criteria.descriptions.push_back(value);
  } else if (name == L"Laterality") {
    for (auto& value : Alternatives(element)) {
      // value[0] exists because Alternatives refuses blank parts. The letter is stored in upper
      // case since MeetsCriteria raises only the stack's side before comparing: a stored "l" would
      // match nothing.
      const wchar_t side = platform::AsciiUpper(value[0]);
      if (value.size() != 1 || std::wstring(L"LRBU").find(side) == std::wstring::npos)
        element.Fail("laterality must be L, R, B or U, not \"" + Narrow(value) + "\"");
      criteria.lateralities.push_back(side);
    }
  } else if (name == L"Frames") {
    element.AllowAttributes({L"min", L"max"});
    if (!element.Has(L"min") && !element.Has(L"max")) element.Fail("neither \"min\" nor \"max\"");
    if (element.Has(L"min")) criteria.minFrames = element.Integer(L"min", 1, INT32_MAX);
    if (element.Has(L"max")) criteria.maxFrames = element.Integer(L"max", 1, INT32_MAX);
    // Equal bounds are allowed and ask for an exact count: min 1 with max 1 takes only
    // single-frame stacks. A second Frames element replaces just the bounds it names, and the test
    // runs on the combined result.
    if (criteria.minFrames && criteria.maxFrames && *criteria.minFrames > *criteria.maxFrames)
      element.Fail("\"min\" above \"max\"");
    if (!element.Children().empty()) element.Fail("elements inside");
  } else {
    return false;
  }
  return true;
}

// One view setting into `view`; false when the element is no view setting.
bool ReadViewSetting(const Element& element, ViewSettings& view) {
  const std::wstring& name = element.Name();
  if (name == L"WindowLevel") {
    element.AllowAttributes({L"centre", L"width"});
    // Both attributes are required, as Decimal fails on a missing one; a window is never set by
    // half.
    view.windowCentre = element.Decimal(L"centre");
    view.windowWidth = element.Decimal(L"width");
    if (*view.windowWidth <= 0) element.Fail("\"width\" must be above 0");
  } else if (name == L"Zoom") {
    element.AllowAttributes({L"factor"});
    // "fit" is stored as factor 0, so a written 0 means the same. Any other word goes on to
    // Decimal and fails there as a bad number.
    view.zoom = element.Text(L"factor") == L"fit" ? 0.0 : element.Decimal(L"factor");
    if (*view.zoom < 0 || *view.zoom > 64) element.Fail("\"factor\" must be \"fit\" or from 0 to 64");
  } else if (name == L"Rotate") {
    element.AllowAttributes({L"degrees"});
    const int32_t degrees = element.Integer(L"degrees", 0, 270);
    // The range alone would let 45 through, and the remainder alone would let 360 through;
    // together they leave the four quarter turns.
    if (degrees % 90 != 0) element.Fail("\"degrees\" must be 0, 90, 180 or 270");
    view.rotation = static_cast<uint32_t>(degrees);
  } else if (name == L"Flip") {
    element.AllowAttributes({L"horizontal", L"vertical"});
    // An attribute left out reads as false, so a Flip element naming only horizontal also sets
    // vertical to false.
    view.flipHorizontal = element.Flag(L"horizontal", false);
    view.flipVertical = element.Flag(L"vertical", false);
  } else if (name == L"Link") {
    element.AllowAttributes({L"on"});
    // Here the fallback is true: a bare Link element switches linking on, and on="false" is needed
    // to switch it off. Information below works the same way.
    view.linked = element.Flag(L"on", true);
  } else if (name == L"Information") {
    element.AllowAttributes({L"shown"});
    view.information = element.Flag(L"shown", true);
  } else {
    return false;
  }
  // Shared by all the settings above. Children is called without a text buffer, so stray text
  // inside a setting is refused as well.
  if (!element.Children().empty()) element.Fail("elements inside");
  return true;
}

// Takes criteria only; a view setting such as Zoom is an unknown element here. An empty selection
// sets no condition, and MeetsCriteria then accepts every stack.
StackCriteria ReadSelect(const Element& element) {
  element.AllowAttributes({});
  StackCriteria criteria;
  for (const Element& child : element.Children())
    if (!ReadCriterion(child, criteria)) element.FailUnknown(child);
  return criteria;
}

ImageSet ReadImageSet(const Element& element) {
  element.AllowAttributes({L"name", L"by", L"unit", L"from", L"span", L"required"});
  if (!element.Children().empty()) element.Fail("elements inside");
  ImageSet set;
  set.name = element.Text(L"name");
  if (set.name.empty()) element.Fail("an empty name");
  const std::wstring by = element.Has(L"by") ? element.Text(L"by") : L"current";
  if (by == L"current") {
    // Refused rather than ignored: StudyOfImageSet answers the current study without looking at
    // these values, so they would have no effect.
    if (element.Has(L"unit") || element.Has(L"from") || element.Has(L"span"))
      element.Fail("\"unit\", \"from\" or \"span\" for the current study");
    set.choice = StudyChoice::Current;
  } else if (by == L"position") {
    if (element.Has(L"unit")) element.Fail("\"unit\" for a choice by position");
    set.choice = StudyChoice::Position;
    // Kinds 1 to 7 are the time units below, in the order of kUnits; 8 marks a choice by position.
    // StudyOfImageSet passes the number on to RelatedStudies, so the order of kUnits must not
    // change.
    set.kind = 8;
    set.from = element.Has(L"from") ? element.Integer(L"from", -1000, 1000) : 1;
  } else if (by == L"time") {
    static const wchar_t* const kUnits[] = {L"seconds", L"minutes", L"hours", L"days", L"weeks", L"months", L"years"};
    const std::wstring unit = element.Text(L"unit");
    // The kind is the index plus one: "days" is at index 3 and becomes 4. That keeps 0 free to
    // mean that no unit matched.
    for (int32_t i = 0; i < 7; ++i)
      if (unit == kUnits[i]) set.kind = i + 1;
    if (set.kind == 0) element.Fail("unknown unit \"" + Narrow(unit) + "\"");
    set.choice = StudyChoice::Time;
    set.from = element.Has(L"from") ? element.Integer(L"from", -1, 100000) : 0;
  } else {
    element.Fail("\"by\" must be current, position or time, not \"" + Narrow(by) + "\"");
  }
  if (set.choice != StudyChoice::Current) set.span = element.Has(L"span") ? element.Integer(L"span", -1, 100000) : 1;
  // Required unless the file says otherwise: MakePlan gives up the protocol when a required image
  // set has no stacks, while an optional one only leaves its cells without a stack.
  set.required = element.Flag(L"required", true);
  return set;
}

// Needs the protocol's layout and image sets already complete, since the cell is checked against
// rows and columns and the image set is looked up by name.
DisplaySet ReadDisplaySet(const Element& element, const Protocol& protocol) {
  element.AllowAttributes({L"imageSet", L"row", L"column", L"stack"});
  DisplaySet set;
  if (element.Has(L"imageSet")) {
    const std::wstring name = element.Text(L"imageSet");
    size_t index = 0;
    while (index < protocol.imageSets.size() && protocol.imageSets[index].name != name) ++index;
    if (index == protocol.imageSets.size()) element.Fail("unknown image set \"" + Narrow(name) + "\"");
    // Kept as an index, which MakePlan also uses for imageSetStacks; the image sets must therefore
    // keep their order once display sets are read.
    set.imageSet = index;
  }
  set.row = element.Integer(L"row", 1, protocol.rows);
  set.column = element.Integer(L"column", 1, protocol.columns);
  // Counted from 1 among the stacks that pass the filter: MakePlan takes fitting[stack - 1], so 2
  // is the second fitting one. Without it, the first fitting stack not yet shown is taken.
  if (element.Has(L"stack")) set.stack = element.Integer(L"stack", 1, 100000);
  // Each child is offered first as a criterion, then as a view setting; both readers answer false
  // for a name they don't know, and only a double refusal is an error.
  for (const Element& child : element.Children())
    if (!ReadCriterion(child, set.filter) && !ReadViewSetting(child, set.view)) element.FailUnknown(child);
  return set;
}

Protocol ReadProtocol(const Element& element) {
  element.AllowAttributes({L"name"});
  Protocol protocol;
  protocol.name = element.Text(L"name");
  if (protocol.name.empty()) element.Fail("an empty name");
  const std::vector<Element> children = element.Children();
  bool layout = false, select = false;
  std::set<std::wstring> setNames;  // a set, so that a file of many image sets is still read in linear time
  // Image sets and the layout first: the display sets name them.
  for (const Element& child : children) {
    if (child.Name() == L"ImageSet") {
      protocol.imageSets.push_back(ReadImageSet(child));
      if (!setNames.insert(protocol.imageSets.back().name).second) child.Fail("a second image set of that name");
    } else if (child.Name() == L"Layout") {
      if (layout) child.Fail("a second layout");
      layout = true;
      child.AllowAttributes({L"rows", L"columns"});
      if (!child.Children().empty()) child.Fail("elements inside");
      protocol.rows = child.Integer(L"rows", 1, kMaxLayoutSide);
      protocol.columns = child.Integer(L"columns", 1, kMaxLayoutSide);
    } else if (child.Name() == L"Select") {
      if (select) child.Fail("a second selection");
      select = true;
      protocol.selection = ReadSelect(child);
    } else if (child.Name() != L"DisplaySet") {
      // DisplaySet elements are let through in this pass and read in the next, so they may stand
      // before the layout in the file.
      element.FailUnknown(child);
    }
  }
  if (!layout) element.Fail("no <Layout>");
  // Must come before the display sets are read, so that they have an image set to refer to,
  // including by the name "current". A file that declares its own sets doesn't get this one.
  if (protocol.imageSets.empty()) protocol.imageSets.push_back(ImageSet{L"current"});
  std::set<std::pair<int32_t, int32_t>> cells;
  for (const Element& child : children) {
    if (child.Name() != L"DisplaySet") continue;
    protocol.displaySets.push_back(ReadDisplaySet(child, protocol));
    const DisplaySet& set = protocol.displaySets.back();
    // The pair is the key, so row 1, column 2 and row 2, column 1 are different cells; insert
    // answers false when the cell is already taken.
    if (!cells.insert({set.row, set.column}).second)
      child.Fail("a second display set for row " + std::to_string(set.row) + ", column " + std::to_string(set.column));
  }
  if (protocol.displaySets.empty()) element.Fail("no <DisplaySet>");
  return protocol;
}

}  // namespace

// On failure protocols is empty and error holds one line that begins with the source; on success
// error is empty and protocols holds at least one protocol.
bool ReadProtocolText(const std::wstring& text, const std::string& source, std::vector<Protocol>& protocols,
                      std::string& error) {
  protocols.clear();
  error.clear();
  platform::xml::XmlDocument document;
  bool parsed = false;
  // Both answers are needed: the call's status and the separate flag that says whether the text
  // was parsed.
  if (document.loadXML(text, &parsed) != platform::com::hr::Ok || !parsed) {
    const auto& parse = document.parseError();
    error = source + ": not well-formed XML (line " + std::to_string(parse.line) + "): " + OneLine(Narrow(parse.reason));
    return false;
  }
  try {
    XmlNode root;
    document.documentElement(root);
    if (!root) throw FileError("no root element");
    const Element top(root);
    if (top.Name() != L"HangingProtocols")
      throw FileError("the root element is <" + Narrow(top.Name()) + ">, not <HangingProtocols>");
    top.AllowAttributes({});
    // Collected apart and moved over only at the end, so a mistake in the third protocol doesn't
    // leave the first two in the caller's list.
    std::vector<Protocol> read;
    std::set<std::wstring> names;
    for (const Element& child : top.Children()) {
      if (child.Name() != L"Protocol") top.FailUnknown(child);
      read.push_back(ReadProtocol(child));
      if (!names.insert(read.back().name).second) child.Fail("a second protocol of that name");
    }
    if (read.empty()) throw FileError("no <Protocol>");
    protocols = std::move(read);
    return true;
  } catch (const FileError& failure) {
    error = source + ": " + OneLine(failure.what());
    return false;
  }
}

bool ReadProtocolBytes(std::string_view bytes, const std::string& source, std::vector<Protocol>& protocols,
                       std::string& error) {
  // Cleared here too, because the size test can return before ReadProtocolText gets to do it.
  protocols.clear();
  if (bytes.size() > kMaxFileSize) {
    error = source + ": the file is too large (" + std::to_string(bytes.size()) + " bytes, at most " +
            std::to_string(kMaxFileSize) + ")";
    return false;
  }
  // Drops a UTF-8 byte order mark, which would otherwise reach the parser as a character before
  // the first tag. For fewer than three bytes substr just gives a shorter piece, which doesn't
  // match.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::wstring text;
  platform::MultiByteToWide(kUtf8, bytes, text);
  return ReadProtocolText(text, source, protocols, error);
}

bool ReadProtocolFile(const std::string& path, std::vector<Protocol>& protocols, std::string& error) {
  protocols.clear();
  const std::string source = std::filesystem::path(path).filename().string();
  // Read in one go: a FIFO put at the name is refused at once instead of waited for, and no
  // check before the open leaves room for one to be swapped in.
  std::string bytes;
  if (!platform::ReadWholeFile(path, kMaxFileSize, bytes)) {
    // Fetched before anything else, because the file system query below may overwrite the last
    // error.
    const uint32_t code = platform::GetLastError();
    std::error_code status;
    // Looks at the name itself, not at a link's target. The error_code form doesn't throw; if the
    // query fails, an access error is reported as a file that cannot be read.
    const auto type = std::filesystem::symlink_status(path, status).type();
    if (code == platform::err::FileNotFound || code == platform::err::PathNotFound ||
        (code == platform::err::AccessDenied && !status && type != std::filesystem::file_type::regular)) {
      // Nothing there, or a folder, pipe or device in the file's place.
      error = (source.empty() ? path : source) + ": no such protocol file (" + path + ")";
    } else if (code == platform::err::FileTooLarge) {
      error = source + ": the file is too large or cannot be measured";
    } else if (code == platform::err::CantResolveFilename) {
      error = source + ": the file cannot be read (a symbolic link at its name is not followed)";
    } else {
      error = source + ": the file cannot be read";
    }
    return false;
  }
  return ReadProtocolBytes(bytes, source, protocols, error);
}

}  // namespace hangwright
