// Test-only: what a file set must show after a key-object save was killed or stopped at any
// point, and after the next start took up what was left: the DICOMDIR reads in dcmdump and
// passes dciodvfy, every copy under a final name is whole, each key image is listed once, and
// nothing is left behind (no temporaries, no copy the DICOMDIR does not list).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "fileset/set/TanDicomFileSet.h"
#include "tests/tools/ReadAll.h"

namespace key_object_checks {

namespace fs = std::filesystem;

using vistrel_tests::ReadAll;

inline std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// The images a DICOMDIR lists: Referenced File ID -> SOP Instance UID (empty map when it does
// not read).
inline std::multimap<std::string, std::string> Listed(const fs::path& dicomDir) {
  std::multimap<std::string, std::string> listed;
  ORN_dicom::TanDicomFileSet fileSet;
  if (!fileSet.OpenDicomDir(dicomDir.string())) return listed;
  for (auto* patient : fileSet.GetDicomDir()->Patients())
    for (auto* study : patient->FStudies)
      for (auto* series : study->FSeries)
        for (int32_t i = 0; i < series->FImages.Count(); ++i)
          listed.emplace(Trimmed(series->FImages.At(i)->GetReferencedFileID()),
                         Trimmed(series->FImages.At(i)->GetReferencedSOPInstanceUID()));
  return listed;
}

// dcmdump reads the DICOMDIR and dciodvfy finds no error in it; the faults found, or "".
inline std::string DicomDirFaults(const fs::path& dicomDir) {
  const std::string quoted = "'" + dicomDir.string() + "'";
  std::string faults;
  if (std::system(("dcmdump -q " + quoted + " >/dev/null 2>&1").c_str()) != 0) faults += "dcmdump cannot read it; ";
  const fs::path report = dicomDir.parent_path().parent_path() / "dciodvfy.txt";
  std::system(("dciodvfy " + quoted + " >'" + report.string() + "' 2>&1").c_str());
  std::istringstream lines(ReadAll(report));
  fs::remove(report);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Error", 0) == 0) faults += "dciodvfy: " + line + "; ";
  return faults;
}

// A writer's leftover by its name: a temporary of our writers or of an older naming.
inline bool IsTemporaryName(const std::string& name) {
  return name.find(".vtmp-") != std::string::npos || name.find(".part") != std::string::npos ||
         name.find(".tmp") != std::string::npos ||
         name.find(".copying") != std::string::npos || name.rfind(".vistrel-copy-", 0) == 0;
}

// What a kill may leave at any moment: the DICOMDIR whole, every listed copy present and every
// "KO<n>" copy whole (its bytes those of a key image). The faults found, or "".
inline std::string FaultsAfterKill(const fs::path& fileSetFolder, const std::set<std::string>& keyImageBytes) {
  std::string faults = DicomDirFaults(fileSetFolder / "DICOMDIR");
  for (const auto& [id, uid] : Listed(fileSetFolder / "DICOMDIR"))
    if (id.rfind("KEYOBJ\\", 0) == 0 && !fs::exists(fileSetFolder / "KEYOBJ" / id.substr(7)))
      faults += "listed but missing: " + id + "; ";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fileSetFolder / "KEYOBJ", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 8 && name.rfind("KO", 0) == 0 && !keyImageBytes.count(ReadAll(entry.path())))
      faults += "a partial copy under a final name: " + name + "; ";
  }
  return faults;
}

// After the next start: every key image listed exactly once, the key-object folder holding
// exactly the listed copies, no temporary anywhere below the folders given. The faults found.
inline std::string FaultsAfterRecovery(const fs::path& fileSetFolder, const std::vector<std::string>& keyImageUids,
                                       const std::vector<fs::path>& clean) {
  std::string faults = DicomDirFaults(fileSetFolder / "DICOMDIR");
  const auto listed = Listed(fileSetFolder / "DICOMDIR");
  std::map<std::string, int> times;
  std::set<std::string> copies;
  for (const auto& [id, uid] : listed) {
    ++times[uid];
    if (id.rfind("KEYOBJ\\", 0) == 0) copies.insert(id.substr(7));
  }
  for (const std::string& uid : keyImageUids)
    if (times[uid] != 1) faults += uid + " listed " + std::to_string(times[uid]) + " times; ";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fileSetFolder / "KEYOBJ", ec))
    if (!copies.count(entry.path().filename().string()))
      faults += "left in KEYOBJ: " + entry.path().filename().string() + "; ";
  for (const fs::path& folder : clean)
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (IsTemporaryName(it->path().filename().string())) faults += "left: " + it->path().string() + "; ";
  return faults;
}

}  // namespace key_object_checks
