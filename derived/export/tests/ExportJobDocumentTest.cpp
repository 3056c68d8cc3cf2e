// The job document of a series or study export: its lines, escaped values, and xmllint's
// verdict on documents with markup characters in every kind of value.
#include "derived/export/ExportJob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "platform/process/Process.h"
#include "platform/text/CodePageConversion.h"
#include "platform/xml/XmlDocument.h"
#include "tests/tools/UnderFileSizeLimit.h"

namespace fs = std::filesystem;

namespace {

ORN_xml::TanJobInfo OneStack(const std::wstring& patient) {
  ORN_xml::TanJobInfo job;
  job.location_path = L"/tmp/exports/20261212_job";
  job.jpeg = true;
  job.color = true;
  job.quality = 85;
  ORN_xml::TanJobStackInfo stack;
  stack.guid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  stack.rows = 0;
  stack.columns = 512;
  stack.frame_file_ids = {"/data/IMG1", "/data/IMG2"};
  stack.frame_indexes = {"0", "3"};
  ORN_xml::TanJobSeriesInfo series{"1.2.3", "4", "20260101", "101010", {stack}};
  ORN_xml::TanJobStudyInfo study{L"ACC", L"S1", "CT,MR", "20260101", "101010", {series}};
  job.patients.push_back({patient, L"P&1", "O", {study}});
  return job;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ExportJobDocument, LinesOfOneStackWithTwoFrames) {
  const std::string text = ORN_xml::ExportJobDocumentText(OneStack(L"Doe^John"));
  const auto lines = LinesOf(text);
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");
  EXPECT_EQ(lines[1], "<!DOCTYPE job_instruction>");
  EXPECT_EQ(lines[2], "<job_instruction signature=\"vistrel_bmp_jpej_export\" version=\"1\">");
  EXPECT_EQ(lines[3], "\t<Session id=\"-1\"/>");
  EXPECT_EQ(lines[4], "\t<Location path=\"/tmp/exports/20261212_job\"/>");
  EXPECT_EQ(lines[5], "\t<Image paint=\"COLOR\" format=\"JPEG\" quality=\"85\" view_info=\"False\"/>");
  EXPECT_EQ(lines[7], "\t\t<Patient name=\"Doe^John\" id=\"P&amp;1\" sex=\"O\">");
  EXPECT_EQ(lines[11], "\t\t\t\t\t\t<Series uid=\"1.2.3\" number=\"4\" date=\"20260101\" time=\"101010\">");
  EXPECT_EQ(lines[13], "\t\t\t\t\t\t\t\t<Stack guid=\"0f8fad5b-d9cb-469f-a165-70867728950e\" rows=\"\" columns=\"512\">");
  EXPECT_EQ(lines[15], "\t\t\t\t\t\t\t\t\t\t<Frame file_id=\"/data/IMG1\" index=\"0\"/>");
  EXPECT_EQ(lines[16], "\t\t\t\t\t\t\t\t\t\t<Frame file_id=\"/data/IMG2\" index=\"3\"/>");
  EXPECT_EQ(lines[17], "\t\t\t\t\t\t\t\t\t</FrameEntries>");
  EXPECT_EQ(lines[26], "</job_instruction>");
  EXPECT_EQ(text.find("PresentationStateEntries"), std::string::npos);
}

TEST(ExportJobDocument, XmllintAcceptsMarkupInEveryValue) {
  const fs::path folder = fs::temp_directory_path() / ("jobdoc-" + std::to_string(platform::CurrentProcessId()));
  fs::create_directories(folder);
  ORN_xml::TanJobInfo job = OneStack(L"O'Brien & <Sons>");
  job.location_path = L"/tmp/\"quoted\" & <folder> \u00e9";
  job.patients[0].studies[0].id = L"a\"b'c";
  job.patients[0].studies[0].series[0].stacks[0].presentation_state_file_ids = {"/data/PS<1>&\x01"};
  job.patients[0].studies[0].series[0].stacks[0].frame_file_ids[0] = "/data/a&b";
  job.jpeg = false;
  job.view_info = true;
  const fs::path document = folder / "JobDocument.xml";
  ASSERT_TRUE(ORN_xml::WriteExportJobDocument(job, document.wstring()));
  EXPECT_EQ(std::system(("xmllint --noout '" + document.string() + "'").c_str()), 0);
  // The values come back unchanged through an XML reader.
  const std::string name = "xmllint --xpath 'string(//Patient/@name)' '" + document.string() + "' > '" +
                           (folder / "name.txt").string() + "'";
  ASSERT_EQ(std::system(name.c_str()), 0);
  std::ifstream in(folder / "name.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "O'Brien & <Sons>\n");
  std::ifstream doc(document);
  const std::string text(std::istreambuf_iterator<char>(doc), {});
  EXPECT_NE(text.find("format=\"BMP\" quality=\"85\" view_info=\"True\""), std::string::npos);
  EXPECT_NE(text.find("<PresentationState file_id=\"/data/PS&lt;1&gt;&amp;\xEF\xBF\xBD\"/>"), std::string::npos);
  // A document in a missing folder is not written, and nothing is made.
  EXPECT_FALSE(ORN_xml::WriteExportJobDocument(job, (folder / "none" / "JobDocument.xml").wstring()));
  EXPECT_FALSE(fs::exists(folder / "none"));
  fs::remove_all(folder);
}

// The values of a job document as an XML reader (the export program's) finds them.
std::map<std::wstring, std::wstring> ReadValues(const std::string& text, const wchar_t* element) {
  std::map<std::wstring, std::wstring> values;
  std::wstring wide;
  platform::MultiByteToWide(65001, text, wide);
  platform::xml::XmlDocument document;
  bool parsed = false;
  document.loadXML(wide, &parsed);
  if (!parsed) return values;
  // Depth first to the first element of that name.
  std::vector<platform::xml::XmlNode> open{document.Node()};
  while (!open.empty()) {
    const platform::xml::XmlNode node = open.back();
    open.pop_back();
    std::wstring name;
    node.nodeName(name);
    if (name == element) {
      platform::xml::XmlNamedNodeMap map;
      node.attributes(map);
      for (int32_t i = 0; i < map.length(); ++i) {
        platform::xml::XmlNode attribute;
        map.item(i, attribute);
        std::wstring key, value;
        attribute.nodeName(key);
        attribute.text(value);
        values[key] = value;
      }
      return values;
    }
    platform::xml::XmlNode child;
    for (node.firstChild(child); child;) {
      open.push_back(child);
      platform::xml::XmlNode next;
      child.nextSibling(next);
      child = next;
    }
  }
  return values;
}

// Characters XML cannot carry, in a name from a DICOM file or in a file's path, become U+FFFD:
// the document stays readable (a noncharacter must not fail the whole export), and a path is
// not shortened into the name of another file (as dropping a control character would).
TEST(ExportJobDocument, CharactersXmlCannotCarryBecomeReplacementCharacters) {
  ORN_xml::TanJobInfo job = OneStack(std::wstring{L'A', wchar_t(0xFFFF), wchar_t(0xD800), L'B'});
  job.patients[0].studies[0].id = L"S\u0007";
  job.patients[0].studies[0].series[0].stacks[0].frame_file_ids = {"/data/IMG\x01" "2"};
  const std::string text = ORN_xml::ExportJobDocumentText(job);
  const auto patient = ReadValues(text, L"Patient");
  ASSERT_FALSE(patient.empty()) << "the document does not parse:\n" << text;
  EXPECT_EQ(patient.at(L"name"), L"A\uFFFD\uFFFDB");
  EXPECT_EQ(ReadValues(text, L"Study").at(L"id"), L"S\uFFFD");
  EXPECT_EQ(ReadValues(text, L"Frame").at(L"file_id"), L"/data/IMG\uFFFD2");
}

}  // namespace

// The export program reads the document the moment it starts: a write cut short (a full disk,
// here a file-size limit) keeps the document that was there byte for byte instead of leaving
// half of the new one, and a link at the document's name is replaced, never written through.
TEST(ExportJobDocument, WrittenWholeOrTheOldOneKeptAndNeverThroughALink) {
  const fs::path folder = fs::temp_directory_path() / ("jobdoc-whole-" + std::to_string(platform::CurrentProcessId()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  ORN_xml::TanJobInfo job = OneStack(L"Patient");
  std::vector<std::string>& frames = job.patients[0].studies[0].series[0].stacks[0].frame_file_ids;
  std::vector<std::string>& indexes = job.patients[0].studies[0].series[0].stacks[0].frame_indexes;
  for (int i = 0; i < 400; ++i) {
    frames.push_back("/data/frame" + std::to_string(i));
    indexes.push_back("0");
  }
  const std::string text = ORN_xml::ExportJobDocumentText(job);
  ASSERT_GT(text.size(), 16u * 1024);
  const fs::path document = folder / "JobDocument.xml";
  const auto contents = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  };
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  std::ofstream(document, std::ios::binary) << "<job_instruction/>\n";  // the previous job's
  EXPECT_EQ(vistrel_tests::WriteUnderFileSizeLimit(4096, [&] { return ORN_xml::WriteExportJobDocument(job, document.wstring()); }),
            0);
  EXPECT_EQ(read(document), "<job_instruction/>\n");
  EXPECT_EQ(contents(), std::set<std::string>{"JobDocument.xml"});

  fs::remove(document);
  std::ofstream(folder / "elsewhere.xml", std::ios::binary) << "the user's";
  fs::create_symlink(folder / "elsewhere.xml", document);
  ASSERT_TRUE(ORN_xml::WriteExportJobDocument(job, document.wstring()));
  EXPECT_FALSE(fs::is_symlink(document));
  EXPECT_TRUE(read(document) == text);  // the whole document (not printed: it is long)
  EXPECT_EQ(read(folder / "elsewhere.xml"), "the user's");
  EXPECT_EQ(contents(), (std::set<std::string>{"JobDocument.xml", "elsewhere.xml"}));
  fs::remove_all(folder);
}
