/*
 * Builds the job's XML text by walking the nested lists from patients through studies, series and
 * stacks down to frames, then writes it to disk in one step. Lines collects the text; it keeps no
 * record of open elements, so each container opened with Element needs a matching Close with the
 * same depth and name. An empty list leaves out its "Entries" element, while the record that holds
 * the list is still written.
 */
#include "derived/export/ExportJob.h"

#include "platform/files/SafeFileWrite.h"
#include "platform/text/CodePageConversion.h"
#include "platform/xml/XmlText.h"

namespace ORN_xml {

namespace {

constexpr uint32_t kUtf8 = 65001;

// An empty result stands for both an empty text and a failed conversion; WriteExportJobDocument
// refuses to write in either case.
std::string Utf8(const std::wstring& text) {
  std::string out;
  if (!text.empty() && !platform::WideToMultiByte(kUtf8, text, out)) out.clear();
  return out;
}

// Attributes are a vector of pairs, so they come out in the order given, and a key given twice is
// written twice.
class Lines {
 public:
  using Attributes = std::vector<std::pair<const char*, std::string>>;
  // With container the tag stays open for children and the caller must close it; otherwise it ends
  // in "/>" and takes no Close.
  void Element(int tabs, const char* name, const Attributes& attributes, bool container) {
    text_.append(size_t(tabs), '\t');
    text_ += "<";
    text_ += name;
    // Values are escaped ("&", "<", ">", '"', and tab, line feed and carriage return as
    // references): written unchanged, a patient name such as "Smith & Sons" or one holding a
    // double quote made a malformed document that the export program refused (or read other
    // attributes out of the name), and the export of that patient never happened.
    for (const auto& [key, value] : attributes) text_ += platform::xml::Attribute(key, value);
    text_ += container ? ">\n" : "/>\n";
  }
  void Close(int tabs, const char* name) {
    text_.append(size_t(tabs), '\t');
    text_ += std::string("</") + name + ">\n";
  }
  // Nothing is escaped here, so pass fixed markup only; values from a job belong in Element.
  void Raw(const char* line) { text_ += std::string(line) + "\n"; }
  std::string& Text() { return text_; }

 private:
  std::string text_;
};

using platform::xml::XmlUtf8;

// A size of 0 means unknown: the attribute is still written but empty, so 0 gives rows="" and 512
// gives rows="512".
std::string Size(int32_t v) { return v == 0 ? std::string() : std::to_string(v); }

}  // namespace

// Session, Location and Image are written for every job, even one without patients, which then has
// no PatientEntries. The depth numbers follow the nesting: each record sits one tab inside its
// list, and each list one tab inside its record.
std::string ExportJobDocumentText(const TanJobInfo& job) {
  Lines l;
  l.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");
  l.Raw("<!DOCTYPE job_instruction>");
  l.Raw("<job_instruction signature=\"vistrel_bmp_jpej_export\" version=\"1\">");
  l.Element(1, "Session", {{"id", std::to_string(job.session_id)}}, false);
  l.Element(1, "Location", {{"path", XmlUtf8(job.location_path)}}, false);
  l.Element(1, "Image",
            {{"paint", job.color ? "COLOR" : "GRAYSCALE"},
             {"format", job.jpeg ? "JPEG" : "BMP"},
             {"quality", std::to_string(job.quality)},
             {"view_info", job.view_info ? "True" : "False"}},
            false);
  if (!job.patients.empty()) {
    l.Element(1, "PatientEntries", {}, true);
    for (const TanJobPatientInfo& patient : job.patients) {
      l.Element(2, "Patient", {{"name", XmlUtf8(patient.name)}, {"id", XmlUtf8(patient.id)}, {"sex", patient.sex}}, true);
      if (!patient.studies.empty()) {
        l.Element(3, "StudyEntries", {}, true);
        for (const TanJobStudyInfo& study : patient.studies) {
          l.Element(4, "Study",
                    {{"accession_number", XmlUtf8(study.accession_number)},
                     {"id", XmlUtf8(study.id)},
                     {"modalities", study.modalities},
                     {"date", study.date},
                     {"time", study.time}},
                    true);
          if (!study.series.empty()) {
            l.Element(5, "SeriesEntries", {}, true);
            for (const TanJobSeriesInfo& series : study.series) {
              l.Element(6, "Series",
                        {{"uid", series.uid}, {"number", series.number}, {"date", series.date}, {"time", series.time}},
                        true);
              if (!series.stacks.empty()) {
                l.Element(7, "StackEntries", {}, true);
                for (const TanJobStackInfo& stack : series.stacks) {
                  l.Element(8, "Stack",
                            {{"guid", stack.guid}, {"rows", Size(stack.rows)}, {"columns", Size(stack.columns)}},
                            true);
                  if (!stack.frame_file_ids.empty()) {
                    l.Element(9, "FrameEntries", {}, true);
                    // File ids and indexes are paired by position, and the file list sets the
                    // count. With three files and the indexes "4" and "5", the third frame gets
                    // index "0"; surplus indexes are ignored.
                    for (size_t i = 0; i < stack.frame_file_ids.size(); ++i)
                      l.Element(10, "Frame",
                                {{"file_id", stack.frame_file_ids[i]},
                                 {"index", i < stack.frame_indexes.size() ? stack.frame_indexes[i] : "0"}},
                                false);
                    l.Close(9, "FrameEntries");
                  }
                  if (!stack.presentation_state_file_ids.empty()) {
                    l.Element(9, "PresentationStateEntries", {}, true);
                    // Presentation states hang on the stack beside its frames, not on a single
                    // frame, so their order says nothing about which frame they belong to.
                    for (const std::string& file : stack.presentation_state_file_ids)
                      l.Element(10, "PresentationState", {{"file_id", file}}, false);
                    l.Close(9, "PresentationStateEntries");
                  }
                  l.Close(8, "Stack");
                }
                l.Close(7, "StackEntries");
              }
              l.Close(6, "Series");
            }
            l.Close(5, "SeriesEntries");
          }
          l.Close(4, "Study");
        }
        l.Close(3, "StudyEntries");
      }
      l.Close(2, "Patient");
    }
    l.Close(1, "PatientEntries");
  }
  l.Raw("</job_instruction>");
  // Text() gives a reference, so without the move the whole document would be copied; the builder
  // is not used after this.
  return std::move(l.Text());
}

// The path is converted and checked before the disk is touched, so a path that cannot be expressed
// in UTF-8 fails without disturbing an existing file.
bool WriteExportJobDocument(const TanJobInfo& job, const std::wstring& path) {
  const std::string text = ExportJobDocumentText(job);
  const std::string name = Utf8(path);
  if (text.empty() || name.empty()) return false;
  // Whole or not at all: the export program never reads half a document, and a failed write
  // keeps the one that was there.
  return platform::WriteFileSafely(name, text);
}

}  // namespace ORN_xml
