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

namespace {

// At most this many files are named in one notice; the others are counted.
constexpr std::size_t kNamedFiles = 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

template <class Item, class Name>
std::string Listed(const std::vector<Item>& items, Name name) {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < kNamedFiles; ++i) text += (i == 0 ? "" : ", ") + name(items[i]);
  if (items.size() > kNamedFiles) text += " and " + std::to_string(items.size() - kNamedFiles) + " more";
  return text;
}

}  // namespace

std::string SettledBatchNotice(const SettledBatch& settled) {
  const std::string save = "A save into " + Quoted(settled.label) + " was cut short ";
  if (settled.completed) return save + "after it had replaced all of its files; it is complete now.";
  if (!settled.Tells()) return std::string();
  const std::string files = std::to_string(settled.files);
  std::string text =
      settled.replaced == 0 ? save + "before it had replaced any of its " + files + " files."
      : settled.putBack == settled.replaced
          ? save + "after it had replaced " + std::to_string(settled.replaced) + " of its " + files +
                " files; they were put back as they were before it."
          : save + "after it had replaced " + std::to_string(settled.replaced) + " of its " + files + " files; " +
                std::to_string(settled.putBack) + " of them were put back as they were before it.";
  if (!settled.notPutBack.empty())
    text += " " + std::to_string(settled.notPutBack.size()) +
            " could not be put back, as their old content is no longer there: " +
            Listed(settled.notPutBack, [](const std::string& target) { return Quoted(target); }) + ".";
  if (!settled.changed.empty())
    text += " " + std::to_string(settled.changed.size()) +
            " had been changed by another program since and were left as they are, the save's file kept "
            "beside them: " +
            Listed(settled.changed,
                   [](const std::pair<std::string, std::string>& pair) {
                     return Quoted(pair.first) + (pair.second.empty() ? "" : " (beside it " + Quoted(pair.second) + ")");
                   }) +
            ".";
  return text;
}

std::string SetAsideNotice(const std::string& journal, const std::string& reason) {
  return "The record of files being written, " + Quoted(journal) + ", cannot be read: " + reason +
         ". It was set aside, and the files it names were left as they are.";
}

std::atomic<bool>& NoticesCannotBeLeft() {
  static std::atomic<bool> refused{false};
  return refused;
}

bool LeaveWriterNotice(const std::string& name, const std::string& text) {
  if (NoticesCannotBeLeft()) return false;
  const std::string folder = UserStateSubfolder(kNoticeFolder);
  if (folder.empty()) return false;
  // A notice of that name is there already: this one was told before (and is not yet taken).
  return WriteRecord(folder, name, text) || IsPlainFileNoLink(folder + "/" + name);
}

}  // namespace writer_journal
}  // namespace platform
