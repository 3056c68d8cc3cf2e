#include "derived/mpr/SecondaryMprCreationRun.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "derived/mpr/MprImageObject.h"
#include "derived/mpr/UniqueStringsComWrapper.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/proxy/FileAccessProxies.h"
#include "fileset/proxy/iDICOM_FILE_OBJECT_PROXY.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/FileAttributes.h"
#include "platform/files/FileOperations.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/OwnFolders.h"
#include "viewer/handoff/StampedLog.h"

namespace vistrel {

namespace fs = std::filesystem;
using ORN_dicom::TanDicomFileObject;

namespace {

using DefaultMaker = orn_dicom_impl::dicom_instance_uid_impl<orn_com::unique_strings_ms_com_wrapper<36>>;

// The names of the files directly in the folder (links are no files of it).
std::set<std::string> FilesOf(const std::string& folder) {
  std::set<std::string> names;
  std::vector<platform::FolderEntry> entries;
  platform::ListFolderEntries(folder, entries);
  for (const platform::FolderEntry& entry : entries)
    if (entry.kind == platform::EntryKind::File) names.insert(entry.name);
  return names;
}

// The source stack's records, or nulls when a number lies outside the tree.
struct SourceStack {
  ORN_dicom::TanStudyIE* Study = nullptr;
  ORN_dicom::TanSeriesIE* Series = nullptr;
  ORN_dicom::TanPrivateIE* Stack = nullptr;
};

SourceStack Locate(const MprCreationContext& c, const MprCreationSlice& s) {
  SourceStack at;
  auto* dir = c.FileSet ? c.FileSet->GetDicomDir() : nullptr;
  if (dir == nullptr || c.Patient < 0 || uint32_t(c.Patient) >= uint32_t(dir->Patients().Count())) return at;
  auto* patient = dir->Patients()[uint32_t(c.Patient)];
  if (s.Study < 0 || uint32_t(s.Study) >= uint32_t(patient->FStudies.Count())) return at;
  at.Study = patient->FStudies[uint32_t(s.Study)];
  if (s.Series < 0 || uint32_t(s.Series) >= uint32_t(at.Study->FSeries.Count())) return at;
  at.Series = at.Study->FSeries[uint32_t(s.Series)];
  if (s.Stack < 0 || uint32_t(s.Stack) >= uint32_t(at.Series->Stacks().Count())) return at;
  at.Stack = at.Series->Stacks()[uint32_t(s.Stack)];
  return at;
}

}  // namespace

SecondaryMprCreationRun::SecondaryMprCreationRun(MakerFactory makeMaker) : FMakeMaker(std::move(makeMaker)) {
  if (!FMakeMaker) FMakeMaker = [] { return std::make_unique<DefaultMaker>(orn_dicom_impl::kUidRoot, "Uidsmith.dll"); };
}

SecondaryMprCreationRun::~SecondaryMprCreationRun() = default;

bool SecondaryMprCreationRun::Run(const MprCreationContext& c, const MprCreationSlice& s, int32_t& outputStack) {
  const auto log = [&](const std::string& text) { handoff::AppendStampedLine(c.LogFile, text); };
  log("Creating DICOM data for frame #" + std::to_string(s.Index + 1));
  if (!FMaker) FMaker = FMakeMaker();
  if (!FMaker || !UidMakerIsValid(FMaker.get())) {
    log("UID Generator was not initialized.");
    const char* reason = FMaker ? UidMakerGetErrorText(FMaker.get()) : "";
    const std::string narrow = reason ? reason : "";
    if (c.ShowError) c.ShowError(c.UidGenerationError + std::wstring(narrow.begin(), narrow.end()));
    return false;
  }
  log("UID Generator was initialized.");
  const SourceStack at = Locate(c, s);
  if (at.Stack == nullptr) {
    log("Some object references were not correct.");
    if (c.ShowError) c.ShowError(c.ErrorSaving);
    return false;
  }
  log("All the object references were correct.");

  if (s.First) {
    // A new run: whatever an abandoned one kept goes first, so nothing stale is reused when
    // this run cannot make its own series UID or read its source.
    if (!FSeriesUid.empty()) c.FileSet->DeleteSeries(FSeriesUid, "", "");
    FSeriesUid.clear();
    FSource.reset();
    FRenamed.clear();
    FNextInstance = 1;
    if (UidMakerMakeUid(FMaker.get())) {
      log("New Series Instance UID was generated.");
      FSeriesUid = UidMakerGetUid(FMaker.get());
      const int32_t first = at.Stack->GetStackImageCount() > 0 ? at.Stack->GetStackImageIndex(0) : -1;
      if (first >= 0 && uint32_t(first) < uint32_t(at.Series->FImages.Count())) {
        // Through the file-object proxy: a host's file set (no folder of its own) names its
        // images by the host's file IDs, which only the host's proxy can read.
        const std::string& folder = c.FileSet->GetFolderWithSeparator();
        std::string path = folder + at.Series->FImages[uint32_t(first)]->GetReferencedFileID();
        if (!folder.empty()) std::replace(path.begin(), path.end(), '\\', '/');
        ORN_dicom::iDICOM_FILE_OBJECT_PROXY* proxy = ORN_dicom::GetOrCreateFileObjectProxy();
        auto source = std::make_unique<TanDicomFileObject>();
        if (proxy && proxy->LoadFileObject(path.c_str(), source.get(), false, true) == 0) {
          log("Source file was read successfully.");
          FSource = std::move(source);
        }
      }
    }
  }
  // A run whose first slice could not make its series UID tries once more with each slice.
  if (FSeriesUid.empty() && UidMakerMakeUid(FMaker.get())) FSeriesUid = UidMakerGetUid(FMaker.get());
  std::string sop;
  if (!FSeriesUid.empty()) sop = UidMakerNewUid(FMaker.get());
  if (FSeriesUid.empty() || sop.empty() || !FSource || !FSource->HasContent()) {
    log("Cannot cterate some prerequisite objects.");
    return Fail(c);
  }
  log("All the prerequisite objects were created.");
  log("Creating DICOM file " + s.TargetPath);

  ORN_vistrel::TMprImageInputs in;
  in.Patient = c.Patient;
  in.Study = s.Study;
  in.Series = s.Series;
  in.Stack = s.Stack;
  in.MprDataPath = s.MprDataPath.c_str();
  in.TargetPath = s.TargetPath.c_str();
  in.SopInstanceUid = sop.c_str();
  in.SeriesInstanceUid = FSeriesUid.c_str();
  in.OperatorName = s.UserName.c_str();
  in.Name = s.Name;
  in.Description = s.Description;
  in.Mip = s.Mip;
  in.InstanceNumber = FNextInstance;
  // A failed write leaves nothing of its own, and a file at the target's name is not this run's.
  if (!ORN_vistrel::BuildMprImage(*c.FileSet, *FSource, in)) {
    log("Cannot create the DICOM file.");
    return Fail(c);
  }
  log("The DICOM file was created successfully.");
  ++FNextInstance;

  // The file just written goes when it cannot take its new name (never one already there).
  const std::string renamed = s.TargetPath + ".ornkitmp";
  const platform::FileIdentity written = platform::PlainFileIdentity(s.TargetPath);
  if (!written.Known() || !platform::MoveFile(s.TargetPath, renamed, 0)) {
    log("Cannot either rename the DICOM file or add it to DICOMDIR.");
    platform::RemoveSameFile(s.TargetPath, written);
    return Fail(c);
  }
  FRenamed.push_back({renamed, written});
  log("The DICOM file was renamed and added to DICOMDIR.");
  platform::SetFileAttributes(renamed, platform::attr::Normal);
  platform::SetFileAttributes(renamed, platform::attr::Hidden);
  if (!s.Last) return true;
  return Finish(c, s, outputStack);
}

bool SecondaryMprCreationRun::Finish(const MprCreationContext& c, const MprCreationSlice& s, int32_t& outputStack) {
  const auto log = [&](const std::string& text) { handoff::AppendStampedLine(c.LogFile, text); };
  log("Coming into final operation.");
  // A slice the file set refuses fails the run; the file set would move it to its reject
  // folder, so it is taken out again there: the same file, known by its identity, and nothing
  // else (the folder may hold other files, also ones put there meanwhile).
  const std::string rejectFolder = c.FileSet->GetRejectFolder();
  while (!FRenamed.empty()) {
    const RenamedSlice slice = FRenamed.back();
    if (!c.FileSet->AddFile(slice.Path)) {
      log("Cannot add the DICOM file " + slice.Path + " to DICOMDIR: " + c.FileSet->GetLastError());
      if (!rejectFolder.empty())
        for (const std::string& name : FilesOf(rejectFolder))
          if (platform::RemoveSameFile(rejectFolder + "/" + name, slice.Identity)) break;
      return Fail(c);
    }
    FRenamed.pop_back();
  }
  const bool refreshed = c.FileSet->Refresh() && c.FileSet->GetDicomDirLength() > 0;
  if (!refreshed) {
    log("Cannot refresh DICOMDIR.");
    return Fail(c);
  }
  log("DICOMDIR was refreshed successfully.");
  const std::string saved = fs::path(s.TargetPath).parent_path().parent_path().string();
  if (c.StartExport && !c.StartExport(saved)) {
    log("Cannot statrt Export Process.");
    return Fail(c);
  }
  log("Export Process was started successfully.");
  const SourceStack at = Locate(c, s);
  if (at.Study != nullptr) {
    int32_t before = 0;
    for (uint32_t i = 0; i < uint32_t(at.Study->FSeries.Count()); ++i) {
      ORN_dicom::TanSeriesIE* series = at.Study->FSeries[i];
      if (series->GetSeriesInstanceUID() == FSeriesUid) {
        outputStack = before;
        break;
      }
      before += int32_t(series->Stacks().Count());
    }
  }
  FSeriesUid.clear();
  FSource.reset();
  FRenamed.clear();
  return true;
}

bool SecondaryMprCreationRun::Fail(const MprCreationContext& c) {
  if (!FSeriesUid.empty() && c.FileSet) c.FileSet->DeleteSeries(FSeriesUid, "", "");
  // The slices of the failed run are no objects of any series: their files go too.
  for (const RenamedSlice& slice : FRenamed) platform::RemoveSameFile(slice.Path, slice.Identity);
  FSeriesUid.clear();
  FSource.reset();
  FRenamed.clear();
  if (c.ShowError) c.ShowError(c.ErrorSaving);
  return false;
}

}  // namespace vistrel
