#include "platform/vcl/TIniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/files/Lock.h"
#include "platform/text/CForm.h"
#include "platform/vcl/SysUtils.h"

namespace {

// How long a change waits for another program's change of the same file.
constexpr uint32_t kIniLockWaitMs = 10000;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The lock of an ini file for one read, change and write: an exclusive lock of the file itself
// (made empty when missing). Each write puts a new file at the name, and the lock of the file
// replaced keeps nobody out: a lock had on a file no longer at the name is taken again on the
// one there now. Nothing but a plain file is opened (never through a link, never a pipe or a
// device); not held, the reason is in `reason`.
platform::Lock LockIniFile(const std::string& path, std::string& reason) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIniLockWaitMs);
  for (;;) {
    struct stat there {};
    if (::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
      reason = Quoted(path) + " is not a plain file.";
      return platform::Lock();
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
      reason = Quoted(path) + " cannot be opened: " + platform::ErrorTextC(errno) + ".";
      return platform::Lock();
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    platform::Lock lock = platform::Lock::Descriptor(fd, platform::Lock::Mode::Exclusive,
                                                     left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0, path);
    struct stat held {}, now {};
    const bool same = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::lstat(path.c_str(), &now) == 0 &&
                      now.st_dev == held.st_dev && now.st_ino == held.st_ino;
    ::close(fd);
    if (!lock.Held()) {
      reason = lock.Failure().Text();
      return lock;
    }
    if (same) return lock;
    if (std::chrono::steady_clock::now() >= end) {
      reason = "The lock of " + Quoted(path) + " is held by another program.";
      return platform::Lock();
    }
  }
}

}  // namespace

bool TCustomIniFile::SectionExists(const System::AnsiString& section) {
  TStringList keys;
  ReadSection(section, keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const System::AnsiString& section, const System::AnsiString& key) {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(key) >= 0;
}

int32_t TCustomIniFile::ReadInteger(const System::AnsiString& section, const System::AnsiString& key,
                                    int32_t fallback) {
  const System::AnsiString text = ReadString(section, key, "");
  if (text.empty()) return fallback;
  return StrToIntDef(text, fallback);
}

void TCustomIniFile::WriteInteger(const System::AnsiString& section, const System::AnsiString& key,
                                  int32_t value) {
  WriteString(section, key, IntToStr(value));
}

TIniFile::TIniFile(const System::AnsiString& fileName, ReadOnce) : TCustomIniFile(fileName), FOnce(IniDocument()) {
  FOnce->Load(fileName);
}

const IniDocument& TIniFile::Read(IniDocument& fresh) const {
  if (FOnce) return *FOnce;
  fresh.Load(FileName());
  return fresh;
}

void TIniFile::Change(const std::function<void(IniDocument&)>& change) {
  std::string reason;
  const platform::Lock lock = LockIniFile(FileName(), reason);
  IniDocument document;
  if (lock.Held()) {
    // A file there that was not read (too large, unreadable) is left as it is: the document
    // would hold only this change.
    platform::FileFailure failure;
    if (!document.Load(FileName(), &failure) && document.LoadRefused()) reason = failure.Text();
    if (reason.empty()) {
      change(document);
      if (!document.Save(FileName(), &failure)) reason = failure.Text().empty() ? "the write failed." : failure.Text();
    }
  }
  if (!reason.empty()) throw EIniFileException("Unable to write to " + Quoted(FileName()) + ": " + reason);
  if (FOnce) change(*FOnce);
}

System::AnsiString TIniFile::ReadString(const System::AnsiString& section, const System::AnsiString& key,
                                        const System::AnsiString& fallback) {
  IniDocument fresh;
  auto value = Read(fresh).Value(section, key);
  if (!value) return fallback.substr(0, kValueBytes - 1);
  System::AnsiString text = *value;
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  return text.substr(0, kValueBytes - 1);
}

void TIniFile::WriteString(const System::AnsiString& section, const System::AnsiString& key,
                           const System::AnsiString& value) {
  Change([&](IniDocument& document) { document.SetValue(section, key, value); });
}

void TIniFile::ReadSections(TStringList& sections) {
  sections.Clear();
  size_t used = 1;  // the closing NUL of the list
  IniDocument fresh;
  for (const auto& name : Read(fresh).SectionNames()) {
    if (used + name.size() + 1 > kSectionNameBytes) break;
    used += name.size() + 1;
    sections.Add(name);
  }
}

void TIniFile::ReadSection(const System::AnsiString& section, TStringList& keys) {
  keys.Clear();
  IniDocument fresh;
  for (const auto& key : Read(fresh).KeyNames(section)) keys.Add(key);
}

void TIniFile::EraseSection(const System::AnsiString& section) {
  Change([&](IniDocument& document) { document.EraseSection(section); });
}

void TIniFile::DeleteKey(const System::AnsiString& section, const System::AnsiString& key) {
  Change([&](IniDocument& document) { document.DeleteKey(section, key); });
}

TMemIniFile::TMemIniFile(const System::AnsiString& fileName) : TCustomIniFile(fileName) {
  FDocument.Load(fileName);
}

System::AnsiString TMemIniFile::ReadString(const System::AnsiString& section, const System::AnsiString& key,
                                           const System::AnsiString& fallback) {
  auto value = FDocument.Value(section, key);
  return value ? *value : fallback;
}

void TMemIniFile::WriteString(const System::AnsiString& section, const System::AnsiString& key,
                              const System::AnsiString& value) {
  FDocument.SetValue(section, key, value);
}

void TMemIniFile::ReadSections(TStringList& sections) {
  sections.Clear();
  for (const auto& name : FDocument.SectionNames()) sections.Add(name);
}

void TMemIniFile::ReadSection(const System::AnsiString& section, TStringList& keys) {
  keys.Clear();
  for (const auto& key : FDocument.KeyNames(section)) keys.Add(key);
}

void TMemIniFile::EraseSection(const System::AnsiString& section) { FDocument.EraseSection(section); }

void TMemIniFile::DeleteKey(const System::AnsiString& section, const System::AnsiString& key) {
  FDocument.DeleteKey(section, key);
}

void TMemIniFile::UpdateFile() {
  if (!FDocument.LoadRefused()) FDocument.Save(FileName());
}
