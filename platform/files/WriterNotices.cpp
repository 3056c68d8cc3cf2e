/*
 * Passes messages about interrupted saves from the clean-up to whoever shows them, using one
 * record per notice in a subfolder of the user's state folder. The text builders turn a settled or
 * waiting batch, or a journal that was set aside, into sentences and touch no files themselves.
 * LeaveWriterNotice stores such a text under a name, and TakeWriterNotices later reads, removes
 * and returns what is stored. Both find the folder through the same constant, so a notice left by
 * one process can be taken by another.
 */
#include "platform/files/WriterNotices.h"

#include <algorithm>
#include <vector>

#include "platform/files/OwnFolders.h"
#include "platform/files/WriterJournal.h"
#include "platform/text/CForm.h"

namespace platform {

namespace {
constexpr char kNoticeFolder[] = "notices";
}  // namespace

// Returns the notices in the order of their record names, not of their writing. Without a state
// folder the result is empty, the same as when nothing was left.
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
    // A record holding nothing but newlines still yields an entry, an empty string.
    notices.push_back(text);
  }
  return notices;
}

namespace writer_journal {

namespace {

// At most this many files are named in one notice; the others are counted.
constexpr std::size_t kNamedFiles = 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A target left as another program made it, and what its temporary's name holds: named for
// what it is, since the user's original there is not to be taken for a leftover of the save.
std::string ChangedText(const ChangedTarget& changed) {
  // Starts with a space because each use puts it straight after a noun inside the parentheses.
  const std::string kept = " kept beside it as " + Quoted(changed.temporary);
  switch (changed.beside) {
    case ChangedTarget::Beside::Nothing: return Quoted(changed.target);
    case ChangedTarget::Beside::Original: return Quoted(changed.target) + " (its content before the save" + kept + ")";
    case ChangedTarget::Beside::SavesFile: return Quoted(changed.target) + " (the save's new file" + kept + ")";
    case ChangedTarget::Beside::Other:
      return Quoted(changed.target) + " (another program's file that was at its name" + kept + ")";
    case ChangedTarget::Beside::Unknown: return Quoted(changed.target) + " (a file" + kept + ")";
  }
  // Reached only by a value outside the enumerators; it keeps every path returning a text.
  return Quoted(changed.target);
}

// `name` turns one item into its text. With 23 items the result is 20 texts joined by commas, then
// " and 3 more"; an empty list gives an empty string.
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
  if (!settled.Tells()) return std::string();
  // A completed batch needs no counts, so this returns before any of them is looked at.
  if (settled.completed) return save + "after it had replaced all of its files; it is complete now.";
  const std::string files = std::to_string(settled.files);
  // Zero has to be tested first: with nothing replaced, `putBack` equals `replaced` too, and the
  // text would speak of 0 files put back. With 5 files, 3 replaced and 2 put back, the last form
  // reads "replaced 3 of its 5 files; 2 of them were put back".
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
  // The number is the full count, even where the list after it is cut at kNamedFiles.
  if (!settled.changed.empty())
    text += " " + std::to_string(settled.changed.size()) +
            " had been changed by another program since and were left as they are: " +
            Listed(settled.changed, [](const ChangedTarget& changed) { return ChangedText(changed); }) + ".";
  return text;
}

std::string WaitingNotice(const SettledBatch& settled) {
  const std::string save = "A save into " + Quoted(settled.label) + " was cut short. ";
  // Ends in "once " so that each branch below finishes the sentence with its own condition.
  const std::string later =
      " Its files were left as they are; a later start completes the save or puts them back as they were "
      "before it, once ";
  if (settled.waiting.outcome == Outcome::Replaced)
    return save + Quoted(settled.waitingPath) +
           " is not the folder it saved into now (a symbolic link or another folder stands at its place)." + later +
           "the folder it saved into is back at its place.";
  if (settled.waiting.outcome == Outcome::Unreachable)
    return save + Quoted(settled.waitingPath) + " cannot be reached now." + later +
           "it can be reached again (its disk mounted, or the folder back at its place).";
  // Every remaining outcome is worded as a refusal. An error number of 0 gives no reason, and the
  // sentence then ends after the path instead of with a colon.
  const std::string reason = settled.waiting.error != 0 ? ErrorTextC(settled.waiting.error) : "";
  return save + "The system refused to change " + Quoted(settled.waitingPath) +
         (reason.empty() ? std::string(".") : ": " + reason + ".") + later +
         "the system lets it be changed (its disk writable again, the folder open to you).";
}

std::string SetAsideNotice(const std::string& journal, const std::string& reason) {
  return "The record of files being written, " + Quoted(journal) + ", cannot be read: " + reason +
         ". It was set aside, and the files it names were left as they are.";
}

// The flag is a function-local static, so all callers share one instance, made on first use and
// starting as false.
std::atomic<bool>& NoticesCannotBeLeft() {
  static std::atomic<bool> refused{false};
  return refused;
}

// A failed write still counts as success when a plain file of that name is there, so true does not
// mean that `text` is what the file holds.
bool LeaveWriterNotice(const std::string& name, const std::string& text) {
  if (NoticesCannotBeLeft()) return false;
  const std::string folder = UserStateSubfolder(kNoticeFolder);
  if (folder.empty()) return false;
  // A notice of that name is there already: this one was told before (and is not yet taken).
  return WriteRecord(folder, name, text) || IsPlainFileNoLink(folder + "/" + name);
}

}  // namespace writer_journal
}  // namespace platform
