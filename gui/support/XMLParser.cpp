/*
 * Wraps one XML document and moves a cursor over it: node_ is the current node and child_ one of
 * its children, or null. Navigation changes the two together, and the attribute getters look up a
 * node on either of them, read its value as a variant and convert it. Failures pass through Check
 * or CheckHResult of the error guard, which record a text, while the method returns false, an
 * empty result or the caller's fallback. SetXML has to succeed before navigation is of use, and it
 * leaves child_ null until a call such as FirstChild, Reset or SeekChild sets it.
 */
#include "gui/support/XMLParser.h"

#include <string>
#include <vector>

#include "gui/support/ORNValue.h"
#include "gui/support/Utf16Text.h"
#include "platform/files/ReadWholeFile.h"
#include "platform/text/CodePageConversion.h"

namespace app {

namespace hr = platform::com::hr;
using platform::xml::NodeElement;
using platform::xml::NodeType;
using platform::xml::Variant;
using platform::xml::VtBstr;

TsgXMLParser::TsgXMLParser() {
  document_ = std::make_unique<platform::xml::XmlDocument>();
  Check(!document_, L"Construcor XMLParser: CoCreateInstance ", 0);
}

TsgXMLParser::~TsgXMLParser() = default;

// A null pointer is tested first because a std::wstring must not be built from one.
std::wstring TsgXMLParser::BSTRToString(const wchar_t* bstr, int32_t) { return bstr ? std::wstring(bstr) : std::wstring(); }

std::wstring TsgXMLParser::StringToBSTR(const std::wstring& text, int32_t) {
  // Cuts at the first NUL; without one, find gives npos and substr keeps the whole text.
  return text.substr(0, text.find(L'\0'));
}

bool TsgXMLParser::SetXML(const std::wstring& text, int32_t codePage) {
  // Both positions are dropped before anything can fail, so after a refused text the cursor is
  // null instead of pointing into the earlier content.
  node_ = XmlNode();
  child_ = XmlNode();
  if (text.empty()) return false;
  const std::wstring bstr = StringToBSTR(text, ResolveCodePage(codePage));
  if (!document_) return false;
  const HRESULT result = document_->loadXML(bstr);
  // Check returns its condition, so a failed load goes on below, where the parser's own reason, if
  // there is one, is recorded after the general message.
  if (!Check(result != hr::Ok, L"SetXML XMLParser: loadXML ", 0)) {
    node_ = document_->Node();
    return true;
  }
  const std::wstring& reason = document_->parseError().reason;
  if (!reason.empty()) SetError(L"SetXML " + reason, 0);
  return false;
}

std::wstring TsgXMLParser::GetXML(int32_t) {
  std::wstring text;
  if (document_ && document_->parsed() && document_->xml(text) == hr::Ok) return text;
  return {};
}

bool TsgXMLParser::LoadFromFile(const std::wstring& path, int32_t codePage) {
  std::string utf8;
  // 65001 is the UTF-8 code page; the file reader takes the path in that form.
  if (!platform::WideToMultiByte(65001, path, utf8)) return false;
  // Read in one go: a file too large for the buffer of the whole text is refused, never read
  // in part, and a FIFO at the name is refused at once instead of waited for.
  std::vector<uint8_t> bytes;
  // A failure up to here returns before SetXML, so the document and cursor loaded earlier stay as
  // they were.
  if (!platform::ReadWholeFile(utf8, kMaxFileSize, bytes)) return false;
  // Measured before the zero byte is added: a file of two bytes or fewer holds no text after the
  // mark, and SetXML then returns false for the empty string.
  const std::size_t size = bytes.size();
  // A zero byte follows the data: an odd last byte b is read as the unit 00 b.
  bytes.push_back(0);
  // The first two bytes are taken as the byte-order mark.
  const std::wstring text = size > 2 ? Utf16LeToWide(bytes.data() + 2, bytes.size() - 2) : std::wstring();
  return SetXML(text, codePage);
}

std::wstring TsgXMLParser::Name() {
  if (Check(node_.IsNull(), L"Name XMLParser: Current node is NULL!", 0)) return {};
  std::wstring name;
  if (CheckHResult(node_.nodeName(name), L"Name ")) return {};
  return name;
}

// Looks at the first child alone, which must be a text node: <a>hi</a> gives "hi", but
// <a><b/>hi</a> gives an empty result and an error.
std::wstring TsgXMLParser::Text(int32_t) {
  if (Check(node_.IsNull(), L"Text XMLParser: Current node is NULL!", 0)) return {};
  XmlNode first;
  if (Check(node_.firstChild(first) == hr::InvalidArg, L"Text XMLParser: Error retrieving first child!", 0)) return {};
  std::wstring name;
  // With no child at all the name stays empty, so the next check reports an empty element as
  // having no text node.
  if (!first.IsNull() && CheckHResult(first.nodeName(name), L"Text ")) return {};
  if (Check(name != L"#text", L"Text XMLParser: Text node not found!", 0)) return {};
  Variant value;
  if (CheckHResult(first.nodeValue(value), L"Text ")) return {};
  if (Check(value.vt != VtBstr, L"Text XMLParser: Variant of BSTR type expected!", 0)) return {};
  return value.bstrVal;
}

// Makes the current child the current node and its first child the new child, null for a leaf. The
// move is done by the time the first child is judged, so an error there is recorded but the result
// is still true.
bool TsgXMLParser::Dive() {
  if (Check(child_.IsNull(), L"Dive XMLParser: Child is NULL!", 0)) return false;
  node_ = child_;
  XmlNode first;
  const HRESULT result = node_.firstChild(first);
  child_ = first;
  Check(result == hr::InvalidArg, L"Dive XMLParser: Error retrieving first child!", 0);
  return true;
}

// Searches the direct children of the current node by exact name and enters the first match;
// child_ plays no part in the search. When nothing matches, the cursor is left where it was.
bool TsgXMLParser::DiveTo(const std::wstring& name) {
  if (Check(node_.IsNull(), L"DiveTo XMLParser: Current node is NULL!", 0)) return false;
  bool has = false;
  const HRESULT result = node_.hasChildNodes(has);
  if (Check(result == hr::False || !has, L"DiveTo XMLParser: XML parser returns error retrieving children!", 0))
    return false;
  platform::xml::XmlNodeList list;
  if (CheckHResult(node_.childNodes(list), L"DiveTo  get childs XMLParser: Unexpected error!")) return false;
  list.reset();
  XmlNode node;
  while (list.nextNode(node) == hr::Ok && !node.IsNull()) {
    std::wstring nodeName;
    // A child whose name cannot be read is passed over, and the search goes on.
    if (node.nodeName(nodeName) != hr::Ok) continue;
    if (nodeName == name) {
      node_ = node;
      XmlNode first;
      node_.firstChild(first);
      child_ = first;
      return true;
    }
  }
  return false;
}

// Goes up one level. The child then is the first child of the parent, not the node just left:
// after raising from a third sibling, NextChild leads to the second. At the top the parent is
// null, and the cursor does not move.
bool TsgXMLParser::Raise() {
  if (node_.IsNull()) return false;
  XmlNode parent;
  const HRESULT result = node_.parentNode(parent);
  if (Check(result == hr::InvalidArg, L"Raise XMLParser: Unexpected error!", 0)) return false;
  if (Check(parent.IsNull(), L"Raise XMLParser: Root already reached!", 0)) return false;
  node_ = parent;
  XmlNode first;
  const HRESULT firstResult = node_.firstChild(first);
  child_ = first;
  // A false result here comes after the move, unlike the earlier returns, which leave the cursor
  // in place.
  return !CheckHResult(firstResult, L"Raise ");
}

// Returns to the document node, which lies above the root element. Its first child need not be the
// root: a comment in front of the root comes first.
bool TsgXMLParser::Reset() {
  if (Check(!document_, L"Reset XMLParser: loadXML ", 0)) return false;
  node_ = document_->Node();
  XmlNode first;
  const HRESULT result = node_.firstChild(first);
  child_ = first;
  return !Check(result == hr::InvalidArg, L"Reset XMLParser: Error retrieving first child!", 0);
}

std::wstring TsgXMLParser::ChildName() {
  if (Check(child_.IsNull(), L"ChildName XMLParser: Child is NULL!", 0)) return {};
  std::wstring name;
  if (CheckHResult(child_.nodeName(name), L"ChildName ")) return {};
  return name;
}

std::wstring TsgXMLParser::ChildXML(int32_t) {
  if (Check(child_.IsNull(), L"ChildXML XMLParser: Child is NULL!", 0)) return {};
  std::wstring text;
  if (CheckHResult(child_.xml(text), L"ChildXML XMLParser: Unexpected error!")) return {};
  return text;
}

// A node without children gives false with child_ null and no error text; InvalidArg alone is
// recorded as a failure.
bool TsgXMLParser::FirstChild() {
  if (Check(node_.IsNull(), L"FirstChild XMLParser: Current node is NULL!", 0)) return false;
  XmlNode first;
  const HRESULT result = node_.firstChild(first);
  child_ = first;
  if (Check(result == hr::InvalidArg, L"FirstChild XMLParser: Error retrieving first child!", 0)) return false;
  return !child_.IsNull();
}

// Stepping past the last sibling leaves child_ null, and another step from there is an error.
// FirstChild starts the walk again.
bool TsgXMLParser::NextChild() {
  if (Check(child_.IsNull(), L"NextChild XMLParser: Child is NULL!", 0)) return false;
  XmlNode next;
  const HRESULT result = child_.nextSibling(next);
  child_ = next;
  if (CheckHResult(result, L"NextChild ")) return false;
  return !child_.IsNull();
}

// The mirror of NextChild: stepping back from the first sibling also loses the position.
bool TsgXMLParser::PrevChild() {
  if (Check(child_.IsNull(), L"PrevChild XMLParser: Child is NULL!", 0)) return false;
  XmlNode previous;
  const HRESULT result = child_.previousSibling(previous);
  child_ = previous;
  if (CheckHResult(result, L"PrevChild ")) return false;
  return !child_.IsNull();
}

// Reads the node type without touching the error guard, so the element walks can test each node
// without recording anything for text or comments.
bool TsgXMLParser::IsElement(const XmlNode& node) const {
  NodeType type{};
  return !node.IsNull() && node.nodeType(type) == hr::Ok && type == NodeElement;
}

// Passes over text, comments and other nodes that are not elements: in <a>x<b/></a> FirstChild
// stops on the text, and one NextChild more reaches b.
bool TsgXMLParser::FirstElement() {
  if (!FirstChild()) return false;
  while (!IsElement(child_))
    if (!NextChild()) return false;
  return true;
}

bool TsgXMLParser::NextElement() {
  if (!NextChild()) return false;
  while (!IsElement(child_))
    if (!NextChild()) return false;
  return true;
}

// As in NextElement, the step comes before the test, so the element the cursor stands on is not
// returned again.
bool TsgXMLParser::PrevElement() {
  if (!PrevChild()) return false;
  while (!IsElement(child_))
    if (!PrevChild()) return false;
  return true;
}

// Starts from the first child on each call, so names can be sought in any order. child_ changes on
// a match alone, and after a failed search it still names the earlier child; callers must test the
// result before reading its attributes.
bool TsgXMLParser::SeekChild(const std::wstring& name) {
  if (node_.IsNull()) return false;
  XmlNode node;
  const HRESULT result = node_.firstChild(node);
  if (CheckHResult(result, L"SeekChild ") || node.IsNull()) return false;
  while (!node.IsNull()) {
    std::wstring nodeName;
    if (node.nodeName(nodeName) == hr::Ok && nodeName == name) {
      child_ = node;
      return true;
    }
    XmlNode next;
    if (node.nextSibling(next) != hr::Ok) return false;
    node = next;
  }
  return false;
}

// Judged by the markup the document gives back; a failed read is recorded, but the text alone
// decides the answer.
bool TsgXMLParser::IsEmpty() {
  if (!document_) return true;
  std::wstring text;
  CheckHResult(document_->xml(text), L"IsEmpty XMLParser: Unexpected error!");
  return text.empty();
}

// Shared by the getters for the node and for its child; the prefix puts the calling getter's name
// before each message. An empty node stands for every failure.
XmlNode TsgXMLParser::LookUpAttribute(const XmlNode& node, const std::wstring& name, const wchar_t* prefix,
                                      const wchar_t* missingNode) {
  const std::wstring p = prefix;
  if (Check(node.IsNull(), p + missingNode, 0)) return {};
  platform::xml::XmlNamedNodeMap map;
  if (CheckHResult(node.attributes(map), p + L"XMLParser: get_attributes not succeded!")) return {};
  if (Check(map.IsNull(), p + L"XMLParser: get_attributes not succeded!", 0)) return {};
  if (Check(map.length() == 0, p + L"XMLParser: Attribute list is empty!", 0)) return {};
  XmlNode attribute;
  // The result is not checked here: a missing name leaves the attribute null, and ReadValue
  // reports that.
  map.getNamedItem(name, attribute);
  return attribute;
}

XmlNode TsgXMLParser::fGetAttribute(const std::wstring& name) {
  return LookUpAttribute(node_, name, L"fGetAttribute ", L"XMLParser: Current node is NULL!");
}

XmlNode TsgXMLParser::fGetChildAttribute(const std::wstring& name) {
  return LookUpAttribute(child_, name, L"fGetChildAttribute ", L"XMLParser: Child is NULL!");
}

XmlNode TsgXMLParser::GetAttributeAt(int32_t index) {
  if (Check(node_.IsNull(), L"fGetAttribute XMLParser: Current node is NULL!", 0)) return {};
  platform::xml::XmlNamedNodeMap map;
  if (CheckHResult(node_.attributes(map), L"fGetAttribute XMLParser: get_attributes not succeded!")) return {};
  if (Check(map.IsNull(), L"fGetAttribute XMLParser: get_attributes not succeded!", 0)) return {};
  if (Check(map.length() == 0, L"fGetAttribute XMLParser: Attribute list is empty!", 0)) return {};
  XmlNode attribute;
  // A negative index never reaches the map and yields a null node without an error text.
  if (index >= 0) map.item(index, attribute);
  return attribute;
}

// Returns -1 when the attributes cannot be read and 0 when there are none; an empty list is no
// error here, though it is one in GetAttributeAt.
int32_t TsgXMLParser::GetAttributeCount() {
  if (Check(node_.IsNull(), L"fGetAttribute XMLParser: Current node is NULL!", 0)) return -1;
  platform::xml::XmlNamedNodeMap map;
  if (CheckHResult(node_.attributes(map), L"fGetAttribute XMLParser: get_attributes not succeded!")) return -1;
  if (Check(map.IsNull(), L"fGetAttribute XMLParser: get_attributes not succeded!", 0)) return -1;
  return map.length();
}

int32_t TsgXMLParser::AttributeCount() { return GetAttributeCount(); }

std::wstring TsgXMLParser::AttributeName(int32_t index, int32_t) {
  XmlNode attribute = GetAttributeAt(index);
  if (attribute.IsNull()) return {};
  std::wstring name;
  if (CheckHResult(attribute.nodeName(name), L"AttributeName ")) return {};
  return name;
}

// False means that value must not be used. A missing attribute is recorded as an error even though
// the caller goes on with its fallback, so a default taken on purpose also leaves an error
// pending.
bool TsgXMLParser::ReadValue(const XmlNode& attribute, const wchar_t* prefix, Variant& value) {
  const std::wstring p = prefix;
  if (Check(attribute.IsNull(), p + L"XMLParser: Attribute not exists!", 0)) return false;
  return !CheckHResult(attribute.nodeValue(value), p);
}

// The fallback covers a missing, unreadable, non-string or empty value. Other text goes to
// ToInteger, whose result is returned even where the text is no number.
int32_t TsgXMLParser::ReadInt(const XmlNode& attribute, const wchar_t* prefix, int32_t fallback) {
  Variant value;
  if (!ReadValue(attribute, prefix, value)) return fallback;
  if (value.vt != VtBstr) {
    SetError(std::wstring(prefix) + L"XMLParser: Variant of integer type expected!", 1);
    return fallback;
  }
  if (value.bstrVal.empty()) return fallback;
  return TsgORNValue<std::wstring>(value.bstrVal).ToInteger();
}

bool TsgXMLParser::ReadBool(const XmlNode& attribute, const wchar_t* prefix, bool fallback, bool words) {
  Variant value;
  if (!ReadValue(attribute, prefix, value)) return fallback;
  if (value.vt != VtBstr) {
    SetError(std::wstring(prefix) + L"XMLParser: Variant of boolean type expected!", 1);
    return fallback;
  }
  if (value.bstrVal.empty()) return fallback;
  TsgORNValue<std::wstring> text(value.bstrVal);
  // The conversion has to run before the flag is popped, as the flag tells whether the text was a
  // number. With words allowed, "Yes" then goes to ToBoolean; a number is true above zero, so "2"
  // is true and "-1" is false.
  const int32_t number = text.ToInteger();
  if (words && text.PopErrorFlag()) return text.ToBoolean();
  return number > 0;
}

// Unlike the integer and boolean readers, this keeps an empty value: value="" gives an empty
// string, not the fallback.
std::wstring TsgXMLParser::ReadText(const XmlNode& attribute, const wchar_t* prefix, const std::wstring& fallback) {
  Variant value;
  if (!ReadValue(attribute, prefix, value)) return fallback;
  if (Check(value.vt != VtBstr, std::wstring(prefix) + L"XMLParser: Variant of BSTR type expected!", 0)) return fallback;
  return value.bstrVal;
}

template <>
int32_t TsgXMLParser::GetAttribute<int32_t>(const std::wstring& name, int32_t fallback, int32_t) {
  return ReadInt(fGetAttribute(name), L"Attribute ", fallback);
}
template <>
bool TsgXMLParser::GetAttribute<bool>(const std::wstring& name, bool fallback, int32_t) {
  // The node's own getter reads numbers only: "Yes" is 0, so false; "2" is true.
  return ReadBool(fGetAttribute(name), L"Attribute ", fallback, false);
}
template <>
std::wstring TsgXMLParser::GetAttribute<std::wstring>(const std::wstring& name, std::wstring fallback, int32_t) {
  return ReadText(fGetAttribute(name), L"Attribute ", fallback);
}
template <>
int32_t TsgXMLParser::GetChildAttribute<int32_t>(const std::wstring& name, int32_t fallback, int32_t) {
  return ReadInt(fGetChildAttribute(name), L"ChildAttribute ", fallback);
}
// Words are accepted here, so the same "Yes" that is false on the node itself is handed to
// ToBoolean when it is read from the child.
template <>
bool TsgXMLParser::GetChildAttribute<bool>(const std::wstring& name, bool fallback, int32_t) {
  return ReadBool(fGetChildAttribute(name), L"ChildAttribute ", fallback, true);
}
template <>
std::wstring TsgXMLParser::GetChildAttribute<std::wstring>(const std::wstring& name, std::wstring fallback,
                                                          int32_t) {
  return ReadText(fGetChildAttribute(name), L"ChildAttribute ", fallback);
}

}  // namespace app
