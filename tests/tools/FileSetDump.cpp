/*
 * Runs one of three file-set jobs chosen by the first argument and prints the resulting record
 * tree. FileSetMode checks the arguments and hands the path to the job; each job fills a file set
 * of its own, and WriteTree then walks the directory's root records, with WriteRecord descending
 * through the children. The two jobs that change the set run the stacks, the pixel-data index and
 * the save in that order before printing. The tree and the errors go to standard output, warnings
 * to standard error.
 */
#include "FileSetDump.h"

#include <exception>
#include <iostream>
#include <string>

#include "components/tagbook/TagNames.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "fileset/set/TanDicomFileSet.h"

namespace dump {

namespace {

using ORN_dicom::TanDirectoryRecord;

// The keys shown for every record that has them, in this order.
const struct {
  uint32_t tag;
  // The label printed before '='; it can be shorter than the tag's name, as SOPInstanceUID is.
  const char* name;
} kKeys[] = {
    {tag::PatientID, "PatientID"},
    {tag::PatientName, "PatientName"},
    {tag::StudyInstanceUID, "StudyInstanceUID"},
    {tag::SeriesInstanceUID, "SeriesInstanceUID"},
    {tag::Modality, "Modality"},
    {tag::SeriesNumber, "SeriesNumber"},
    {tag::ReferencedSOPInstanceUIDInFile, "SOPInstanceUID"},
    {tag::InstanceNumber, "InstanceNumber"},
};

void WriteRecord(std::ostream& out, const TanDirectoryRecord& record, int level) {
  out << std::string(static_cast<size_t>(2 * level), ' ') << record.GetRecordType();
  for (const auto& key : kKeys) {
    if (!record.HasElement(key.tag)) continue;
    out << ' ' << key.name << '=' << record.GetText(key.tag);
  }
  const std::string file = record.GetReferencedFileID();
  if (!file.empty()) out << " file=" << file;
  // A private record with an empty stack key prints as a plain record, without the stack and image
  // count.
  if (const auto* stack = dynamic_cast<const ORN_dicom::TanPrivateIE*>(&record);
      stack != nullptr && !stack->GetStackKey().empty())
    out << " stack=" << stack->GetStackKey() << " images=" << stack->GetStackImageCount();
  out << '\n';
  record.ForEachChild([&](TanDirectoryRecord& child) { WriteRecord(out, child, level + 1); });
}

void WriteTree(std::ostream& out, ORN_dicom::TanDicomDirObject& dir) {
  auto& info = dir.DirectoryInfo();
  for (auto* r : info.Patients()) WriteRecord(out, *r, 0);
  for (auto* r : info.HangingProtocols()) WriteRecord(out, *r, 0);
  for (auto* r : info.Topics()) WriteRecord(out, *r, 0);
  for (auto* r : info.Privates()) WriteRecord(out, *r, 0);
}

int Fail(const std::string& text) {
  std::cout << "error: " << text << '\n';
  return 1;
}

int OpenFileSet(const std::string& path) {
  ORN_dicom::TanDicomFileSet fileSet;
  if (!fileSet.OpenDicomDir(path)) return Fail(fileSet.GetLastError());
  fileSet.Refresh();
  WriteTree(std::cout, *fileSet.GetDicomDir());
  return 0;
}

// Every pass that opens, rewrites or saves files of an opened file set, as a new file set's
// passes run; failures of a pass are warnings, so that each pass runs.
int ReworkFileSet(const std::string& path) {
  ORN_dicom::TanDicomFileSet fileSet;
  if (!fileSet.OpenDicomDir(path)) return Fail(fileSet.GetLastError());
  fileSet.Refresh();
  // A false from any of the three passes only prints a warning, so the status is 0 once the set
  // has opened.
  if (!fileSet.BuildStacks(true)) std::cerr << "warning: " << fileSet.GetLastError() << '\n';
  if (!fileSet.BuildPrivatePixelDataInfo()) std::cerr << "warning: " << fileSet.GetLastError() << '\n';
  // A series left without stacks (its images out of reach) stops the save; the tree still shows.
  if (!fileSet.SaveDicomDir(false)) std::cerr << "warning: " << fileSet.GetLastError() << '\n';
  WriteTree(std::cout, *fileSet.GetDicomDir());
  return 0;
}

int BuildFileSet(const std::string& folder, const std::string& rejectFolder) {
  ORN_dicom::TanDicomFileSet fileSet(rejectFolder);
  fileSet.BuildFromFolder(folder, true);
  // The build's outcome is read from FValid. From here on, failed stacks or a failed save end the
  // job with status 1 and no tree, while a failed pixel-data index is only a warning.
  if (!fileSet.FValid) return Fail(fileSet.GetLastError());
  if (!fileSet.BuildStacks(true)) return Fail(fileSet.GetLastError());
  if (!fileSet.BuildPrivatePixelDataInfo()) std::cerr << "warning: " << fileSet.GetLastError() << '\n';
  if (!fileSet.SaveDicomDir(false)) return Fail(fileSet.GetLastError());
  // Looked at even after a successful save: a text left in the last error shows as a warning and
  // the status stays 0.
  if (!fileSet.GetLastError().empty()) std::cerr << "warning: " << fileSet.GetLastError() << '\n';
  WriteTree(std::cout, *fileSet.GetDicomDir());
  return 0;
}

}  // namespace

int FileSetMode(int argc, char** argv) {
  if (argc < 3) return -1;
  const std::string mode = argv[1];
  // argc is at least 3 here, so --build passes with 3 or 4: the folder alone, or the folder and
  // the reject folder. A second path after --fileset or --rework gives -1.
  if (!((mode == "--fileset" || mode == "--rework") && argc == 3) && !(mode == "--build" && argc <= 4)) return -1;
  try {
    if (mode == "--rework") return ReworkFileSet(argv[2]);
    return mode == "--fileset" ? OpenFileSet(argv[2]) : BuildFileSet(argv[2], argc == 4 ? argv[3] : "");
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

}  // namespace dump
