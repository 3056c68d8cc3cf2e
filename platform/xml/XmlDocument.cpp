/*
 * Parses a text with libxml2 into a tree, strips its blank text nodes and writes the tree back as
 * text. A load first clears the old state, then either fills the error fields and leaves the root
 * null, or hands the tree to a shared DocumentState that the root node and the nodes taken from it
 * hold. Nodes from an earlier load therefore stay usable after a new one. The serialiser and the
 * root element lookup both start from that root.
 */
#include "platform/xml/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/xml/DocumentState.h"

namespace platform::xml {

namespace {

// A null or empty text counts as white space too.
bool WhiteSpaceOnly(const xmlChar* text) {
  for (; text && *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
  return true;
}

// Drops the text nodes of white space alone, except under xml:space="preserve".
void DropBlankText(xmlNodePtr node) {
  for (xmlNodePtr child = node->children; child;) {
    // Read before the child may be freed, since its links go with it.
    xmlNodePtr next = child->next;
    // The setting is asked of the parent and is inherited from its ancestors. In <a> <b/> </a>
    // both blanks go; a CDATA section of blanks has another type and stays.
    if (child->type == XML_TEXT_NODE && WhiteSpaceOnly(child->content) &&
        xmlNodeGetSpacePreserve(node) != 1) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      DropBlankText(child);
    }
    child = next;
  }
}

// The parser's message as one line: some messages quote the document across its line breaks.
std::wstring OneLine(const char* message) {
  std::string text = message ? message : "";
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return FromUtf8(text);
}

}  // namespace

XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() = default;

HRESULT XmlDocument::loadXML(const std::wstring& text, bool* success) {
  root_ = XmlNode();
  error_ = ParseError{};
  declaration_ = false;
  if (success) *success = false;

  const std::string bytes = ToUtf8(text);
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) return com::hr::OutOfMemory;
  // The text is already decoded: an encoding named in its declaration is ignored, as MSXML
  // ignores it for a string.
  const int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  // An empty text is not given to the parser, so no error is recorded and the fallback code and
  // reason below are used.
  xmlDocPtr doc = bytes.empty() ? nullptr
                                : xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()),
                                                    nullptr, "UTF-8", options);
  if (!doc || !context->wellFormed) {
    const xmlError* e = xmlCtxtGetLastError(context);
    // The low 12 bits of the parser's code are set into the 0xC00CE000 range: code 76 becomes
    // 0xC00CE04C.
    error_.errorCode = e && e->code ? static_cast<int32_t>(0xC00CE000u | (static_cast<uint32_t>(e->code) & 0xFFF))
                                    : static_cast<int32_t>(0xC00CE558u);
    error_.reason = e && e->message ? OneLine(e->message) : L"XML document must have a top level element.";
    error_.line = e ? e->line : 0;
    error_.linepos = e ? e->int2 : 0;
    if (doc) xmlFreeDoc(doc);
    // The error belongs to the context, so its message and position had to be copied before this.
    xmlFreeParserCtxt(context);
    return com::hr::False;
  }
  xmlFreeParserCtxt(context);
  DropBlankText(reinterpret_cast<xmlNodePtr>(doc));
  // From here the tree is freed by the last node that shares this state, not by this function.
  auto state = std::make_shared<DocumentState>(doc);
  root_ = XmlNode(state, reinterpret_cast<xmlNodePtr>(doc));
  const auto start = bytes.find_first_not_of(" \t\r\n");
  declaration_ = start != std::string::npos && bytes.compare(start, 5, "<?xml") == 0;
  if (success) *success = true;
  return com::hr::Ok;
}

HRESULT XmlDocument::xml(std::wstring& text) const {
  text.clear();
  if (root_.IsNull()) return com::hr::Ok;
  root_.xml(text);
  // The root's text holds only the document's children, so the declaration is rebuilt here. It
  // names no encoding, as the result is a wide string.
  if (declaration_) {
    const xmlDocPtr doc = root_.document_->doc;
    std::string head = "<?xml version=\"";
    head += doc->version ? reinterpret_cast<const char*>(doc->version) : "1.0";
    head += "\"";
    if (doc->standalone == 1) head += " standalone=\"yes\"";
    text = FromUtf8(head + "?>\r\n") + text;
  }
  return com::hr::Ok;
}

HRESULT XmlDocument::documentElement(XmlNode& element) const {
  // A null root has no DocumentState, so it must be tested before the document is reached.
  element = XmlNode(root_.document_, root_.IsNull() ? nullptr : xmlDocGetRootElement(root_.document_->doc));
  return element.IsNull() ? com::hr::False : com::hr::Ok;
}

}  // namespace platform::xml
