/*
 * Adds parsed files to the record tree and keeps track of what is still owed to the files on disk.
 * AddFile reads a file and AddReadFile turns failures into text; InsertFileObject classifies it,
 * secures a Patient ID, finds or makes its branch and inserts the record. Changes that depend on
 * success wait in members until Commit, which the inserters call just before they touch a set. A
 * refused file ends in RemoveEmptyBranch, which prunes what the attempt created. This state
 * describes one add at a time, so adds must not overlap.
 */
#include "dicom/entities/tree/TanGeneralDirectoryInfo.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Int.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/entities/registry/TanFileDateTime.h"
#include "dicom/entities/registry/TanReestrSOPClassUID.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "dicom/modules/ImagePixelMacroModule.h"
#include "platform/files/FileOperations.h"

namespace ORN_dicom {
namespace {

constexpr char kDicomDirClass[] = "1.2.840.10008.1.3.10";

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Replaces the Patient ID text, or makes the element in the file's own transfer syntax and
// inserts it in tag order.
void PutPatientID(TanDicomFileObject& file, const std::string& id) {
  // An element that is present, even a blank one, is reused, so the data set never gets a second
  // Patient ID here.
  if (iDDE* e = file.FDataSet.Find(tag::PatientID)) {
    e->SetString(id);
    return;
  }
  const TransferSyntaxKind kind = file.GetTransferSyntaxKind();
  TanDDEFactory factory(kind);
  if (factory.Get() == nullptr) throw std::runtime_error("Cannot make Patient ID (0010,0020).");
  iDDE* e = MakeElement<tag::PatientID>(*factory, id);
  if (e == nullptr) throw std::runtime_error("Cannot make Patient ID (0010,0020).");
  // The data set takes over the element only when the insert succeeds; until then it has to be
  // deleted here.
  if (!file.FDataSet.Insert(e)) {
    delete e;
    throw std::runtime_error("Cannot make Patient ID (0010,0020).");
  }
}

// Hanging protocols are handled before this test is reached. iePrivate is refused because within a
// series that kind stands for the stacks, which are built from images and not added from files.
bool IsAddableKind(TanIEKind kind) { return kind == ieHL7StrucDoc || (IsSeriesLevelKind(kind) && kind != iePrivate); }

// Clears a member on every way out of the operation that set it.
template <class V>
class ResetOnExit {
 public:
  explicit ResetOnExit(V& value) : FValue(value) {}
  // V() is false for a flag, empty for a text or a list and no target for a function, so one
  // template serves all the members guarded in InsertFileObject.
  ~ResetOnExit() { FValue = V(); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  V& FValue;
};

}  // namespace

TanGeneralDirectoryInfo::TanGeneralDirectoryInfo() = default;

TanGeneralDirectoryInfo::~TanGeneralDirectoryInfo() {
  // The items are unlinked while the records still exist, before the sets are cleared.
  ReleaseItems();
  FPatients.Clear();
  FHangingProtocols.Clear();
  FTopics.Clear();
  FPrivateRecords.Clear();
}

// Works without an installed releaser too, so a tree that no Directory Record Sequence is attached
// to can be changed in the same way.
void TanGeneralDirectoryInfo::ReleaseItems() {
  if (FReleaseItems) FReleaseItems();
}

void TanGeneralDirectoryInfo::ForgetMemos() { FUIDMemos.clear(); }

std::vector<TanDuplicateFile> TanGeneralDirectoryInfo::TakeDuplicateFiles() {
  std::vector<TanDuplicateFile> files;
  // The swap empties the member as it hands the list over, so each displaced file is reported
  // once.
  files.swap(FDuplicateFiles);
  return files;
}

// Trimmed like FAddingPath, because Commit compares this path with the sources kept in FTakenFrom.
std::string TanGeneralDirectoryInfo::RecordFilePath(const TanDirectoryRecord& record) {
  return TrimText(record.GetReferencedFilePath());
}

// FBeforeCommit goes first because it may throw, and nothing has changed by then. A take-over is
// applied when its text is longer or when the stored text came from the displaced file. Say a
// record holds "AB" and file b brings "ABCD": the longer text is taken and b noted as its source.
// If file c with "ABC" later displaces b, the shorter text is taken all the same, because its
// source b has left the tree, and c becomes the source.
void TanGeneralDirectoryInfo::Commit(const std::string& displacedPath) {
  if (FBeforeCommit) FBeforeCommit();
  if (!FConflictPending.empty()) FConflictingPatientIDs.insert(FConflictPending);
  for (const TanTakeOver& t : FTakeOvers) {
    const auto key = std::make_pair(t.record, t.tag);
    const auto from = FTakenFrom.find(key);
    const bool fromDisplaced = !displacedPath.empty() && from != FTakenFrom.end() && from->second == displacedPath;
    if (!t.longer && !fromDisplaced) continue;
    ReleaseItems();
    t.set(t.value);
    FTakenFrom[key] = FAddingPath;
  }
  FTakeOvers.clear();
}

void TanGeneralDirectoryInfo::TakeOver(const void* record, uint32_t tag, size_t storedLength, const std::string& value,
                                       std::function<void(const std::string&)> set) {
  if (!FAdding) {
    // Outside an add (placement alone) a longer text is taken at once.
    if (storedLength < value.size()) {
      ReleaseItems();
      set(value);
    }
    return;
  }
  // Queued even when the text is not longer, since only Commit knows whether the stored text came
  // from a displaced file. The setter runs later, so the record has to live until then.
  FTakeOvers.push_back({record, tag, storedLength < value.size(), value, std::move(set)});
}

void TanGeneralDirectoryInfo::ForgetTakenFrom(const void* record) {
  // The map is ordered by record first and tag second, so the entries of one record lie together
  // and tag 0 leads to the first of them.
  for (auto it = FTakenFrom.lower_bound(std::make_pair(record, 0u));
       it != FTakenFrom.end() && it->first.first == record;)
    it = FTakenFrom.erase(it);
}

// Within an add the current file is noted as the source. Outside one there is no such file, so an
// older entry is dropped; otherwise Commit could match it against a displaced file wrongly.
void TanGeneralDirectoryInfo::TakenFrom(const void* record, std::initializer_list<uint32_t> tags) {
  for (const uint32_t tag : tags) {
    if (FAdding)
      FTakenFrom[std::make_pair(record, tag)] = FAddingPath;
    else
      FTakenFrom.erase(std::make_pair(record, tag));
  }
}

// Only notes the text. The inserters return normally after a refusal, and InsertFileObject hands
// the text on as its result.
void TanGeneralDirectoryInfo::RefuseDuplicate(const std::string& newPath, const std::string& storedPath) {
  FDuplicateRefusal =
      "The file " + Quoted(newPath) + " holds the same SOP instance as the file " + Quoted(storedPath) + ".";
}

// Called after the new record is in the set, so the list names only files that have really left
// the tree.
void TanGeneralDirectoryInfo::ReportDisplaced(const std::string& storedPath, const std::string& newPath) {
  FPendingPatientIDs.erase(storedPath);  // no record names the file any more
  FDuplicateFiles.push_back({storedPath, "The file " + Quoted(storedPath) +
                                             " holds the same SOP instance as the file " + Quoted(newPath) + "."});
}

bool TanGeneralDirectoryInfo::NewFileWins(const std::string& newPath, const std::string& storedPath) {
  // The very file that the record names, reached again: it is in the tree already.
  if (newPath == storedPath || ORN_utility::TanFileDateTime::IsSameFile(newPath, storedPath)) return false;
  const ORN_utility::TanFileDateTime stored(storedPath, 0);
  const ORN_utility::TanFileDateTime added(newPath, 0);
  // The stored file has to be strictly earlier to lose: with a stored time of 10:00 a new file of
  // 10:01 wins, while one of 10:00 is refused.
  if (ORN_utility::TanFileDateTime::IsEarlier(stored, added)) return true;
  RefuseDuplicate(newPath, storedPath);
  return false;
}

std::string TanGeneralDirectoryInfo::ReadForAdding(TanDicomFileObject& file, const std::string& path) {
  // For speed: the records need the attributes only; the pixel value is read once, by the
  // pixel-data pass that rewrites the image. A file that a whole read refuses is refused here
  // as well.
  return file.LoadWithoutPixelValue(path, false);
}

std::string TanGeneralDirectoryInfo::AddFile(const std::string& path) {
  TanDicomFileObject file;
  std::string error;
  std::exception_ptr thrown;
  try {
    error = ReadForAdding(file, path);
  } catch (...) {
    // The exception is carried along rather than handled here, so that a file read ahead on
    // another thread and one read here take the same way through AddReadFile.
    thrown = std::current_exception();
  }
  return AddReadFile(path, file, error, thrown);
}

std::string TanGeneralDirectoryInfo::AddReadFile(const std::string& path, TanDicomFileObject& file,
                                                 const std::string& readError, const std::exception_ptr& thrown) {
  // Reset here as well as in InsertFileObject, because a read error returns before that call and
  // would leave the answer of the previous file standing.
  FLastAddDuplicate = false;
  try {
    // Rethrown inside this try so that the handlers below turn a failed read into text like any
    // other failure.
    if (thrown) std::rethrow_exception(thrown);
    if (!readError.empty()) return readError;
    TanStudyIE* study = nullptr;
    TanSeriesIE* series = nullptr;
    TanIEKind kind = ieNone;
    const std::string result = InsertFileObject(file, &study, &series, &kind);
    if (!result.empty()) return result;
    if (kind == iePresentation) {
      if (study != nullptr) study->OrganizeSeries();
    } else if (series != nullptr) {
      ReleaseItems();
      series->Stacks().Clear();  // formed again before the DICOMDIR is written
      // A count of 1 means that the series has just got its first instance, or had its only one
      // replaced, so the order of the series is formed again. A series that grows from 5 to 6
      // leaves the order alone.
      if (series->GetInstanceCount() == 1 && study != nullptr) study->OrganizeSeries();
    }
    return result;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Internal error in the file " + Quoted(path) + ".";
  }
}

std::string TanGeneralDirectoryInfo::InsertFileObject(TanDicomFileObject& file, TanStudyIE** study,
                                                      TanSeriesIE** series, TanIEKind* kind) {
  // The guards stand before the first return, so a refused file leaves no commit step, take-over
  // or refusal text behind for the next add.
  ResetOnExit<std::function<void()>> resetCommit(FBeforeCommit);
  ResetOnExit<std::string> resetRefusal(FDuplicateRefusal);
  ResetOnExit<std::vector<TanTakeOver>> resetTakeOvers(FTakeOvers);
  ResetOnExit<bool> resetAdding(FAdding);
  ResetOnExit<std::string> resetConflict(FConflictPending);
  FBeforeCommit = nullptr;
  FConflictPending.clear();
  FDuplicateRefusal.clear();
  FLastAddDuplicate = false;
  FTakeOvers.clear();
  FAdding = true;
  const std::string path = file.FFileName;
  FAddingPath = TrimText(path);

  std::string mediaClass;
  if (iDDE* e = file.FMetaGroup.Find(tag::MediaStorageSOPClassUID)) mediaClass = e->GetString();
  if (TrimText(mediaClass) == kDicomDirClass) return "The file " + Quoted(path) + " is Dicom Directory File.";
  if (!HasDataSet(file)) return "A content of the file " + Quoted(path) + " is empty.";

  const TanReestrSOPClassUID registry(file);
  if (kind != nullptr) *kind = registry.kind;

  // A hanging protocol belongs to a root set and needs no patient, so it leaves before the Patient
  // ID step, which could refuse it.
  if (registry.kind == ieHangingProtocol) {
    try {
      AddHangingProtocol(file);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "Internal error in the file" + Quoted(path) + ".";
    }
    FLastAddDuplicate = !FDuplicateRefusal.empty();
    return FDuplicateRefusal;
  }

  std::string error;
  std::string assignedID;
  // The error text is empty when the file has neither an Accession Number nor a Study Instance UID
  // to use; the general text then stands in.
  if (!EnsurePatientID(file, error, &assignedID))
    return error.empty() ? "Cannot define PatientID in the file " + Quoted(path) + "." : error;
  if (!assignedID.empty()) {
    // The record holds the ID from now on; the file on disk gets it only when the tree is saved
    // (a refused file never gets it: the commit runs only for an added file).
    FBeforeCommit = [this, assignedID] { FPendingPatientIDs[FAddingPath] = assignedID; };
  }

  if (!IsAddableKind(registry.kind)) return "Unsupported Information Entity for the file " + Quoted(path) + ".";
  if (registry.kind == ieImage && !HasImagePixelModule(file))
    return "Some attributes of Image Pixel Macro Module in the file " + Quoted(path) + " are not correct.";
  if (registry.kind == ieImage) {
    // Has to run before the record is built, because it may lower the Number of Frames that the
    // record takes from the parsed file.
    if (std::string refusal = KeepWholeFrames(file, path); !refusal.empty()) return refusal;
  }

  // A file given a stand-in that names a patient already there joins that patient's own ID.
  bool joinsPatient = false;
  // Has to be settled before FindOrAddPatient runs: afterwards a patient made for this very file
  // would carry the ID too.
  for (int32_t i = 0; i < FPatients.Count() && !assignedID.empty() && !joinsPatient; ++i)
    joinsPatient = FPatients.At(i)->GetPatientID() == assignedID;

  int32_t patientIndex = -1;
  int32_t studyIndex = -1;
  int32_t seriesIndex = -1;
  // The branch is reported only when both pointers are given; with one of them null the other is
  // left unwritten.
  const bool report = study != nullptr && series != nullptr;
  std::string result;
  try {
    if (registry.kind == ieHL7StrucDoc) {
      AddHL7StrucDoc(file, patientIndex);
    } else {
      TanPatientIE* patient = FindOrAddPatient(FPatients, file, patientIndex);
      TanStudyIE* foundStudy = FindOrAddStudy(patient->FStudies, file, studyIndex);
      if (report) *study = foundStudy;
      TanSeriesIE* foundSeries = FindOrAddSeries(foundStudy->FSeries, file, seriesIndex);
      if (report) *series = foundSeries;
      // The set is chosen at run time by kind, but the lambda is compiled for each set type. The
      // constexpr test keeps AddInstance from being compiled for record types it cannot take.
      foundSeries->ForEachRecordSet([&](TanIEKind setKind, auto& set) {
        using Record = std::remove_pointer_t<decltype(set.At(0))>;
        if constexpr (std::is_base_of_v<TanInstatnceBasis, Record>) {
          if (setKind == registry.kind) AddInstance(set, file);
        }
      });
    }
    // A lost duplicate contest raises no exception, so its text has to be picked up here. It stays
    // empty when the file was already in the tree, and the add then counts as a success.
    result = FDuplicateRefusal;
    FLastAddDuplicate = !FDuplicateRefusal.empty();
  } catch (const std::exception& e) {
    result = e.what();
  } catch (...) {
    result = "Internal error in the file " + Quoted(path) + ".";
  }
  if (result.empty() && patientIndex >= 0 && patientIndex < FPatients.Count()) {
    // The stand-in marks the patient it made; a file's own ID takes the mark away.
    TanPatientIE* patient = FPatients.At(patientIndex);
    if (assignedID.empty()) patient->SetPatientIDMade(false);
    else if (!joinsPatient) patient->SetPatientIDMade(true);
  }
  if (!result.empty()) {
    // Only empty levels are removed, so a refusal in a filled series costs no record. The output
    // pointers are cleared next because they may name a series or study erased here.
    RemoveEmptyBranch(patientIndex, studyIndex, seriesIndex);
    if (report) {
      *study = nullptr;
      *series = nullptr;
    }
  }
  return result;
}

bool TanGeneralDirectoryInfo::EnsurePatientID(TanDicomFileObject& file, std::string& error, std::string* assignedID) {
  try {
    // The Patient ID as the PATIENT record would take it from the file.
    if (iDDE* e = file.FDataSet.Find(tag::PatientID); e != nullptr && !TrimText(e->GetString()).empty()) return true;
    // A temporary study record reads both values, so the ID is taken from the same texts that a
    // STUDY record gets from this file. With a blank Patient ID and the Accession Number " A12 "
    // the file gets "A12".
    const TanStudyIE study(file);
    std::string id = TrimText(study.GetAccessionNumber());
    if (id.empty()) id = TrimText(study.GetStudyInstanceUID());
    if (id.empty()) return false;
    PutPatientID(file, id);
    // Left untouched for a file with its own Patient ID; InsertFileObject takes an empty text as
    // nothing to keep pending.
    if (assignedID != nullptr) *assignedID = id;
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Unexpected exception.";
  }
  return false;
}

std::string TanGeneralDirectoryInfo::PutPendingPatientID(TanDicomFileObject& file, const std::string& patientID) {
  try {
    PutPatientID(file, patientID);
  } catch (const std::exception& e) {
    return e.what();
  }
  return std::string();
}

std::string TanGeneralDirectoryInfo::LoadWithPatientID(const std::string& path, const std::string& patientID,
                                                       TanDicomFileObject& copy, std::string& target) {
  // Through a symbolic link the target is rewritten: the link stays a link.
  if (!platform::ResolvedPath(path, &target)) target = path;
  // A large native pixel value stays in the file and is copied over in windows.
  const std::string error = copy.LoadForRewrite(target, false);
  return error.empty() ? PutPendingPatientID(copy, patientID) : error;
}

std::string TanGeneralDirectoryInfo::RewritePatientID(const std::string& path, const std::string& patientID) {
  TanDicomFileObject copy;
  std::string target;
  if (std::string error = LoadWithPatientID(path, patientID, copy, target); !error.empty()) return error;
  // The file object's writer writes a temporary beside the file and renames it into place.
  if (!copy.SaveToFile(std::string())) {
    return copy.FLastError.empty() ? "Cannot save the file " + Quoted(path) + "." : copy.FLastError;
  }
  return std::string();
}

// One failure does not stop the others, and a file that failed stays on the list for a later call.
// If the second of three files fails, the first and third leave the list and the error of the
// second is returned.
std::string TanGeneralDirectoryInfo::WritePendingPatientIDs() {
  std::string first;
  for (auto it = FPendingPatientIDs.begin(); it != FPendingPatientIDs.end();) {
    const std::string failure = RewritePatientID(it->first, it->second);
    if (failure.empty()) {
      it = FPendingPatientIDs.erase(it);
      continue;
    }
    if (first.empty()) first = failure;
    ++it;
  }
  return first;
}

// Elements without a value do not count: a data set made up only of zero-length elements is
// treated as empty.
bool TanGeneralDirectoryInfo::HasDataSet(TanDicomFileObject& file) {
  for (uint32_t i = 0; i < file.FDataSet.Count(); ++i)
    if (file.FDataSet.At(i)->Size() > 0) return true;
  return false;
}

std::string TanGeneralDirectoryInfo::KeepWholeFrames(TanDicomFileObject& file, const std::string& path) {
  const int64_t present = file.WholeFramesPresent();
  if (present < 0) return std::string();  // no frame size to count by: the decoder judges
  iDDE* declared = file.FDataSet.Find(tag::NumberOfFrames);
  // A file without Number of Frames counts as one frame, and as nothing is declared there, nothing
  // is lowered below. With 10 declared and 7 present the parsed value becomes "7"; with 5 declared
  // and 7 present it stays 5.
  const int32_t frames = declared == nullptr ? 1 : ORN_utility::TanStr2Int(declared->GetString()).ToInt();
  if (present == 0 || frames <= 0)
    return "The pixel data of the file " + Quoted(path) + " holds no whole frame (Number of Frames " +
           std::to_string(frames) + ").";
  // Frames declared but not in the file are no images of it: the record, and so the stack,
  // counts the whole frames present. Only the parsed file changes; the file on disk stays.
  if (frames > present && declared != nullptr) declared->SetString(std::to_string(present));
  return std::string();
}

bool TanGeneralDirectoryInfo::HasImagePixelModule(TanDicomFileObject& file) {
  ndl::TanImagePixelMacroModule module;
  return module.Initialize(file) && !module.IsEmpty();
}

// Settles a duplicate or finds a place by file time, for hanging protocols and HL7 documents. The
// UIDs are compared trimmed, so two blank ones match as well. A winner keeps the old position
// although its file is later, so the set need not be strictly in time order.
template <class T>
void TanGeneralDirectoryInfo::AddByFileTime(TanIESet<T>& set, ntl::auto_ptr<T> record, const std::string& newPath) {
  const std::string uid = TrimText(record->GetReferencedSOPInstanceUID());
  int32_t same = -1;
  for (int32_t i = 0; i < set.Count() && same < 0; ++i)
    if (TrimText(set.At(i)->GetReferencedSOPInstanceUID()) == uid) same = i;
  if (same >= 0) {
    // The winner takes the stored record's position.
    const std::string storedPath = RecordFilePath(*set.At(same));
    if (!NewFileWins(newPath, storedPath)) return;
    // Commit may throw to refuse the add, so it comes before the erase, while the set is still
    // whole.
    Commit(storedPath);
    ReleaseItems();
    set.EraseAt(same);
    set.InsertAt(same, std::move(record));
    ReportDisplaced(storedPath, newPath);
    return;
  }
  // Otherwise in file-time order: before the first record whose file is later than the new one.
  const ORN_utility::TanFileDateTime added(newPath, 0);
  // Equal times count as not later, so a new record goes behind its equals: with files of 9:00,
  // 10:00, 10:00 and 12:00 a new one of 10:00 gets position 3.
  int32_t position = 0;
  while (position < set.Count() &&
         ORN_utility::TanFileDateTime::IsNotLater(ORN_utility::TanFileDateTime(RecordFilePath(*set.At(position)), 0),
                                                  added))
    ++position;
  Commit();
  ReleaseItems();
  if (position < set.Count())
    set.InsertAt(position, std::move(record));
  else
    set.Append(std::move(record));
}

void TanGeneralDirectoryInfo::AddHangingProtocol(TanDicomFileObject& file) {
  AddByFileTime(FHangingProtocols, ntl::auto_ptr<TanHangingProtocolIE>(new TanHangingProtocolIE(file)),
                TrimText(file.FFileName));
}

void TanGeneralDirectoryInfo::AddHL7StrucDoc(TanDicomFileObject& file, int32_t& patientIndex) {
  // The index is handed out before the record is built, so that the caller can prune a patient
  // made here if the constructor throws.
  TanPatientIE* patient = FindOrAddPatient(FPatients, file, patientIndex);
  try {
    AddByFileTime(patient->FHL7StrucDocs, ntl::auto_ptr<TanHL7StrucDocIE>(new TanHL7StrucDocIE(file)),
                  TrimText(file.FFileName));
  } catch (const std::exception&) {
    throw;
  } catch (...) {
    throw std::runtime_error("Internal Erorr.");
  }
}

void TanGeneralDirectoryInfo::RemoveEmptyBranch(int32_t patientIndex, int32_t studyIndex, int32_t seriesIndex) {
  // The memos are keyed by the address of a set and hold record pointers, and both may go away
  // with the branch.
  FUIDMemos.clear();
  // A negative index means that the add did not get to that level. After a failed HL7 document
  // only the patient index is set, and only the patient is looked at.
  if (patientIndex < 0 || patientIndex >= FPatients.Count()) return;
  bool released = false;
  // Items are unlinked at the first real erase and only once, so a refusal that leaves no empty
  // level keeps them linked.
  const auto release = [&] {
    if (!released) ReleaseItems();
    released = true;
  };
  TanPatientIE* patient = FPatients.At(patientIndex);
  if (studyIndex >= 0 && studyIndex < patient->FStudies.Count()) {
    TanStudyIE* study = patient->FStudies.At(studyIndex);
    if (seriesIndex >= 0 && seriesIndex < study->FSeries.Count() && study->FSeries.At(seriesIndex)->IsEmpty()) {
      release();
      // Sources are keyed by the record's address, which a later record may be given, so they are
      // forgotten before the erase frees it.
      ForgetTakenFrom(study->FSeries.At(seriesIndex));
      study->FSeries.EraseAt(seriesIndex);
    }
    if (study->IsEmpty()) {
      release();
      ForgetTakenFrom(study);
      patient->FStudies.EraseAt(studyIndex);
    }
  }
  if (patient->FStudies.Count() == 0 && patient->FHL7StrucDocs.Count() == 0) {
    release();
    ForgetTakenFrom(patient);
    FPatients.EraseAt(patientIndex);
  }
}

}  // namespace ORN_dicom
