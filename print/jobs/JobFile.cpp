#include "print/jobs/JobFile.h"

#include <algorithm>

#include "platform/files/FileHandle.h"
#include "platform/files/FileIo.h"
#include "platform/files/FileOperations.h"
#include "platform/files/OwnFolders.h"
#include "platform/xml/XmlText.h"
#include "print/jobs/PrintFolders.h"

namespace vistrel::print {

namespace {

using platform::xml::Attribute;

std::string Attribute(const char* name, int32_t value) { return Attribute(name, std::to_string(value)); }

}  // namespace

std::string JobHeader(const std::string& id, const std::string& type, int32_t columns, int32_t rows,
                      const std::optional<TJobPage>& page) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Root>\r\n";
  text += "<Job" + Attribute("id", id) + Attribute("type", type) + ">\r\n";
  text += "<Matrix" + Attribute("columns", columns) + Attribute("rows", rows) + "></Matrix>\r\n";
  if (page) text += "<Page" + Attribute("page_number", page->Number) + Attribute("number_of_pages", page->Count) + "></Page>\r\n";
  text += "</Job>\r\n<Status></Status>\r\n<Files>\r\n";
  return text;
}

std::string JobFileLine(const TJobFileEntry& entry) {
  std::string text = "<File" + Attribute("name", entry.Name);
  if (entry.Info) text += Attribute("info", *entry.Info) + Attribute("default", entry.Default);
  if (entry.Row && entry.Column) text += Attribute("row", *entry.Row) + Attribute("column", *entry.Column);
  return text + "></File>\r\n";
}

std::string JobFooter() { return "</Files>\r\n</Root>\r\n"; }

TJobFile::TJobFile(std::string jobFolder) : FFolder(std::move(jobFolder)) {
  while (FFolder.size() > 1 && FFolder.back() == '/') FFolder.pop_back();
  FTemporary = FFolder + ".TMP";
  FJobPath = FFolder + ".JOB";
}

TJobFile::~TJobFile() { Close(); }

void TJobFile::Close() {
  if (FHandle == platform::kInvalidFileHandle) return;
  platform::CloseFile(FHandle);
  FHandle = platform::kInvalidFileHandle;
}

std::string TJobFile::Id() const {
  const size_t slash = FFolder.rfind('/');
  return slash == std::string::npos ? FFolder : FFolder.substr(slash + 1);
}

bool TJobFile::Create() {
  // Made by this call or not at all: anything at the name (also a link) makes it fail, and only
  // what this call made is removed by Discard. The handle stays open for the writes, so that
  // they reach the file made here whatever happens to its name.
  FHandle = platform::CreateFile(FTemporary, platform::access::GenericWrite, platform::share::Read | platform::share::Write,
                                 platform::Disposition::CreateNew, 0);
  if (FHandle == platform::kInvalidFileHandle) return false;
  FCreated = platform::OpenFileIdentity(FHandle);
  FFailed = false;
  return true;
}

bool TJobFile::Write(const std::string& text) {
  if (!Good()) return false;
  // Unbuffered: each line is in the file as soon as it is written, for a watcher of the temporary.
  for (size_t done = 0; done < text.size();) {
    uint32_t moved = 0;
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(text.size() - done, 1u << 30));
    if (!platform::WriteFile(FHandle, text.data() + done, count, &moved, nullptr) || moved == 0) {
      FFailed = true;
      return false;
    }
    done += moved;
  }
  return true;
}

bool TJobFile::WriteHeader(const std::string& type, int32_t columns, int32_t rows, const std::optional<TJobPage>& page) {
  return Write(JobHeader(Id(), type, columns, rows, page));
}

bool TJobFile::WriteFile(const TJobFileEntry& entry) { return Write(JobFileLine(entry)); }

bool TJobFile::Finish() {
  // On the disk before it can take the job file's name (Commit): a job file is whole or absent.
  const bool good = Write(JobFooter()) && platform::FlushFileBuffers(FHandle);
  Close();
  return good;
}

bool TJobFile::Commit(bool replaceExisting) {
  Close();
  // Only the file Create made takes the job file's name: a link or another file put at the
  // temporary name meanwhile is no job of ours.
  if (!FCreated.Known() || platform::PlainFileIdentity(FTemporary) != FCreated) return false;
  // A job file of the same name is never overwritten unasked: the outside program owns it.
  // The rename replaces in one step, and the folder is flushed so that the name is on the disk.
  if (!platform::MoveFile(FTemporary, FJobPath, replaceExisting ? platform::move_flags::ReplaceExisting : 0)) return false;
  const size_t slash = FJobPath.rfind('/');
  platform::FlushFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : FJobPath.substr(0, slash));
  return true;
}

void TJobFile::Discard() {
  Close();
  platform::RemoveSameFile(FTemporary, FCreated);
  FCreated = {};
}

}  // namespace vistrel::print
