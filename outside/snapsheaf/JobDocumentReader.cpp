/*
 * Turns an XML export job into a TanJobInfo, returning false with a readable message when it
 * can't. ReadJobDocument loads the file under a size limit and hands the bytes to
 * ReadJobDocumentText, which parses them, checks the root element and fills the job from the top
 * down. The small helpers hide the XML calls: they read attributes as strings and walk named
 * children in document order. Failures before the root is accepted return at once, while later
 * ones are noted and the walk goes on to the end.
 */
#include "outside/snapsheaf/JobDocumentReader.h"

#include <charconv>
#include <cmath>
#include <istream>

#include "platform/files/FileAttributes.h"
#include "platform/files/FileReadBuffer.h"
#include "platform/text/CodePageConversion.h"
#include "platform/xml/XmlDocument.h"

namespace snapsheaf {

namespace {

using platform::xml::XmlNode;

constexpr uint32_t kUtf8 = 65001;

// A failed conversion yields an empty string, so callers see it just as they see a missing
// attribute.
std::string Narrow(const std::wstring& text) {
  std::string out;
  if (!text.empty() && !platform::WideToMultiByte(kUtf8, text, out)) out.clear();
  return out;
}

std::wstring Widen(const std::string& text) {
  std::wstring out;
  if (!text.empty() && !platform::MultiByteToWide(kUtf8, text, out)) out.clear();
  return out;
}

std::wstring NameOf(const XmlNode& node) {
  std::wstring name;
  node.nodeName(name);
  return name;
}

// A missing attribute and an empty one both come back as an empty string; callers that need a
// value test for that.
std::wstring Attribute(const XmlNode& node, const wchar_t* name) {
  platform::xml::XmlNamedNodeMap map;
  XmlNode attribute;
  if (node.attributes(map) != 0 || map.getNamedItem(name, attribute) != 0) return {};
  std::wstring value;
  attribute.text(value);
  return value;
}

std::string AttributeNarrow(const XmlNode& node, const wchar_t* name) {
  return Narrow(Attribute(node, name));
}

// The element children of a node with the given name, in order.
template <typename Visit>
void EachChild(const XmlNode& node, const wchar_t* name, Visit visit) {
  XmlNode child;
  for (node.firstChild(child); child; ) {
    if (NameOf(child) == name) visit(child);
    XmlNode next;
    child.nextSibling(next);
    child = next;
  }
}

// The children of a list container (`...Entries`) named `list` under `node`.
template <typename Visit>
void EachEntry(const XmlNode& node, const wchar_t* list, const wchar_t* name, Visit visit) {
  // If the list container occurs more than once, the entries of each are visited, one container
  // after the other.
  EachChild(node, list, [&](const XmlNode& entries) { EachChild(entries, name, visit); });
}

// The whole text must be a decimal integer: "12" and "-5" pass, while "", " 12", "+12" and "12a"
// fail, as does a value too large for 64 bits. Negative numbers get through, so callers check the
// range themselves.
bool Number(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ReadJobDocument(const std::string& path, ORN_xml::TanJobInfo& job, std::string& error) {
  // Only a regular file opens, at once: a FIFO or device at the path is refused, never waited on.
  platform::FileReadBuffer buffer(path, 1 << 16);
  if (!buffer.IsOpen()) {
    // The attributes are looked up only after the open has failed, to choose the wording of the
    // message.
    const uint32_t type = platform::GetFileTypeAttributes(path);
    const bool other = type != platform::kInvalidFileAttributes &&
                       (type & (platform::attr::Directory | platform::attr::Device)) != 0;
    error = "The job document " + path + (other ? " is no regular file; it was not opened." : " cannot be opened.");
    return false;
  }
  std::istream in(&buffer);
  // Read in pieces up to one byte past the limit: a larger file is refused without being read
  // whole.
  std::string bytes;
  char piece[1 << 16];
  // The last read is usually short and sets the fail bit, so the loop goes by gcount, which keeps
  // that final piece. The size is tested before each read, so bytes can pass the limit by at most
  // one piece, 65536 bytes.
  while (bytes.size() <= kMaxJobDocumentBytes && in.read(piece, sizeof piece).gcount() > 0)
    bytes.append(piece, size_t(in.gcount()));
  // Reaching the end of the file sets only the eof and fail bits, so bad() alone tells a real read
  // error from a normal finish.
  if (in.bad()) {
    error = "The job document " + path + " cannot be read.";
    return false;
  }
  if (bytes.size() > kMaxJobDocumentBytes) {
    error = "The job document " + path + " is larger than " + std::to_string(kMaxJobDocumentBytes >> 20) + " MiB.";
    return false;
  }
  return ReadJobDocumentText(bytes, path, job, error);
}

bool ReadJobDocumentText(const std::string& bytes, const std::string& path, ORN_xml::TanJobInfo& job,
                         std::string& error) {
  platform::xml::XmlDocument document;
  bool parsed = false;
  document.loadXML(Widen(bytes), &parsed);
  XmlNode root;
  if (!parsed) {
    // The parser's reason may span lines (the bytes it stopped at on a line of their own).
    std::string reason = Narrow(document.parseError().reason);
    for (char& c : reason)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    error = "The job document " + path + " is not well-formed XML: " + reason;
    return false;
  }
  // Name, signature and version must all match exactly; the version is compared as text, so "1.0"
  // or "01" is refused.
  if (document.documentElement(root) != 0 || NameOf(root) != L"job_instruction" ||
      Attribute(root, L"signature") != L"vistrel_bmp_jpej_export" || Attribute(root, L"version") != L"1") {
    error = "The file " + path + " is no export job of this system.";
    return false;
  }
  // The job is reset only here, so the earlier failures leave the caller's object as it was. From
  // here on a failed read can leave it partly filled, and only the return value tells whether it
  // may be used.
  job = {};
  bool valid = true;
  // Only the first problem is kept in error; later ones change nothing, since valid is already
  // false.
  auto fail = [&](const std::string& what) {
    if (valid) error = "The job document " + path + " holds " + what + ".";
    valid = false;
  };
  EachChild(root, L"Session", [&](const XmlNode& n) {
    if (!Number(AttributeNarrow(n, L"id"), job.session_id)) fail("no session number");
  });
  bool located = false;
  EachChild(root, L"Location", [&](const XmlNode& n) {
    job.location_path = Attribute(n, L"path");
    // With several Location elements the last one decides, both for the path and for whether a
    // folder counts as given.
    located = !job.location_path.empty();
  });
  if (!located) fail("no target folder");
  bool image = false;
  EachChild(root, L"Image", [&](const XmlNode& n) {
    image = true;
    const std::wstring paint = Attribute(n, L"paint"), format = Attribute(n, L"format");
    if (paint != L"COLOR" && paint != L"GRAYSCALE") fail("an unknown paint");
    if (format != L"JPEG" && format != L"BMP") fail("an unknown picture format");
    job.color = paint == L"COLOR";
    job.jpeg = format == L"JPEG";
    int64_t quality = 0;
    // The range check also makes the narrowing to 32 bits lossless for each accepted value.
    if (!Number(AttributeNarrow(n, L"quality"), quality) || quality < 1 || quality > 100) fail("a quality outside 1 to 100");
    job.quality = int32_t(quality);
    // Only the exact text "True" switches this on; other spellings, or no attribute, mean false
    // and are no error.
    job.view_info = Attribute(n, L"view_info") == L"True";
  });
  if (!image) fail("no picture settings");
  // Each level fills a local object, lets the nested visits append to it, and moves it into its
  // parent's list last. Moving it earlier would lose the children.
  EachEntry(root, L"PatientEntries", L"Patient", [&](const XmlNode& p) {
    // The values are matched to the members by position, so their order here must follow the
    // declaration of the struct; the same holds for the study and series below.
    ORN_xml::TanJobPatientInfo patient{Attribute(p, L"name"), Attribute(p, L"id"), AttributeNarrow(p, L"sex"), {}};
    EachEntry(p, L"StudyEntries", L"Study", [&](const XmlNode& s) {
      ORN_xml::TanJobStudyInfo study{Attribute(s, L"accession_number"), Attribute(s, L"id"),
                                     AttributeNarrow(s, L"modalities"), AttributeNarrow(s, L"date"),
                                     AttributeNarrow(s, L"time"), {}};
      EachEntry(s, L"SeriesEntries", L"Series", [&](const XmlNode& e) {
        ORN_xml::TanJobSeriesInfo series{AttributeNarrow(e, L"uid"), AttributeNarrow(e, L"number"),
                                         AttributeNarrow(e, L"date"), AttributeNarrow(e, L"time"), {}};
        EachEntry(e, L"StackEntries", L"Stack", [&](const XmlNode& k) {
          ORN_xml::TanJobStackInfo stack;
          stack.guid = AttributeNarrow(k, L"guid");
          int64_t rows = 0, columns = 0;
          // An empty size is "not known"; the picture then takes the image's own size.
          const std::string r = AttributeNarrow(k, L"rows"), c = AttributeNarrow(k, L"columns");
          // An empty attribute leaves the 0 set above, so rows="" gives 0 and passes, "512" gives
          // 512, and "-1", "9000" or "12a" fail.
          if ((!r.empty() && !Number(r, rows)) || (!c.empty() && !Number(c, columns)) || rows < 0 || columns < 0 ||
              rows > 8192 || columns > 8192)
            fail("a picture size that is no number from 0 to 8192");
          stack.rows = int32_t(rows), stack.columns = int32_t(columns);
          EachEntry(k, L"FrameEntries", L"Frame", [&](const XmlNode& f) {
            int64_t index = 0;
            if (!Number(AttributeNarrow(f, L"index"), index) || index < 0) fail("a frame index that is no number");
            // File id and index are appended together, so the same position in both lists
            // describes one frame. The index is written back from the parsed number, which turns
            // "007" into "7".
            stack.frame_file_ids.push_back(AttributeNarrow(f, L"file_id"));
            stack.frame_indexes.push_back(std::to_string(index));
          });
          EachEntry(k, L"PresentationStateEntries", L"PresentationState", [&](const XmlNode& f) {
            stack.presentation_state_file_ids.push_back(AttributeNarrow(f, L"file_id"));
          });
          series.stacks.push_back(std::move(stack));
        });
        study.series.push_back(std::move(series));
      });
      patient.studies.push_back(std::move(study));
    });
    job.patients.push_back(std::move(patient));
  });
  return valid;
}

}  // namespace snapsheaf
