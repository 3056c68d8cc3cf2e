#include "platform/files/WriterNotices.h"

#include <algorithm>
#include <vector>

#include "platform/files/OwnFolders.h"
#include "platform/files/WriterJournal.h"

namespace platform {

namespace {
constexpr char kNoticeFolder[] = "notices";
}  // namespace

std::vector<std::string> TakeWriterNotices() {
  std::vector<std::string> notices;
  const std::string folder = UserStateSubfolder(kNoticeFolder);
  if (folder.empty()) return notices;
  std::vector<std::string> names = RecordNames(folder);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string text;
    // Given out by the one caller whose removal took it.
    if (!ReadRecord(folder, name, text) || !RemoveRecord(folder, name)) continue;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    notices.push_back(text);
  }
  return notices;
}

namespace writer_journal {

std::string SettledBatchNotice(const SettledBatch& settled) {
  if (settled.completed)
    return "A save into \"" + settled.label + "\" was cut short after it had replaced all of its files; it is complete now.";
  if (settled.replaced == 0) return std::string();
  return "A save into \"" + settled.label + "\" was cut short after it had replaced " + std::to_string(settled.replaced) +
         " of its " + std::to_string(settled.files) + " files; they were put back as they were before it" +
         (settled.left == 0 ? std::string(".")
                            : "; " + std::to_string(settled.left) + " files that had changed since were left as they are.");
}

void LeaveWriterNotice(const std::string& text) {
  const std::string folder = UserStateSubfolder(kNoticeFolder);
  if (!folder.empty()) WriteRecord(folder, NewWriterTemporaryToken(), text);
}

}  // namespace writer_journal
}  // namespace platform
