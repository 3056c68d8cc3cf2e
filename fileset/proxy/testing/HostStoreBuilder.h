// Test-only: a host store on disk as the data-broker stand-in serves it (components/fetchbay):
// three patients, one file set each with its DICOMDIR and the lossy copies of its images (a
// "LOSSY" folder beside them), start selections, status definitions with icons (UTF-8 with a
// byte-order mark), study statuses, messages and attachments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileset/set/TanDicomFileSet.h"
#include "fileset/testing/TestImages.h"

namespace host_store_test {

namespace fs = std::filesystem;

// One study with its single series; BuildHostStore writes three images for it.
struct HostStudy {
  std::string uid;
  std::string seriesUID;
};

// The folder is relative to the store's root. At least one study is needed, and startStudy is a
// zero-based index that must lie within the list.
struct HostPatient {
  std::string folder, patientID, name;
  std::vector<HostStudy> studies;
  int startStudy = 0;  // the study the host wants shown first
};

// Patient and study numbers count from 1 and form the last two parts, so patient 1, study 2 ends
// in ".1.2" and its series in ".1.2.1".
inline std::string StudyUID(int patient, int study) {
  return "1.2.826.0.1.3680043.10.511." + std::to_string(patient) + "." + std::to_string(study);
}

// The three patients of the store: the first has two studies, the others one.
inline std::vector<HostPatient> StorePatients() {
  std::vector<HostPatient> patients;
  const char* names[] = {"Alpha^Ann", "Bravo^Ben", "Charlie^Cy"};
  for (int p = 1; p <= 3; ++p) {
    HostPatient patient;
    patient.folder = "PAT" + std::to_string(p);
    patient.patientID = "HOSTPID" + std::to_string(p);
    patient.name = names[p - 1];
    const int studies = p == 1 ? 2 : 1;
    for (int s = 1; s <= studies; ++s) patient.studies.push_back({StudyUID(p, s), StudyUID(p, s) + ".1"});
    // Patient 1 starts at index 1, its second study, so a reader that simply takes the first study
    // shows the wrong one.
    patient.startStudy = p == 1 ? 1 : 0;
    patients.push_back(patient);
  }
  return patients;
}

// Creates missing parent folders and replaces an existing file. Binary mode keeps line ends and
// icon bytes exactly as given, also on Windows.
inline bool WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

// A 16 x 16 icon of one colour (32-bit BMP inside an ICO).
inline std::string IconBytes(uint8_t r, uint8_t g, uint8_t b) {
  std::string bytes;
  // Both helpers append the low byte first, as the ICO format requires: u32(22) gives the bytes
  // 22, 0, 0, 0.
  auto u16 = [&](uint16_t v) { bytes += char(v & 0xFF), bytes += char(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
  // The pixels take 1024 bytes. A mask row of 16 bits is padded to 4 bytes, so the mask takes 64,
  // and with the 40-byte header the image has 1128.
  const uint32_t pixels = 16 * 16 * 4, mask = 16 * 4, image = 40 + pixels + mask;
  u16(0), u16(1), u16(1);                                        // ICONDIR
  bytes += char(16), bytes += char(16), bytes += char(0), bytes += char(0);
  // The image starts at byte 22, after the 6-byte directory and its single 16-byte entry.
  u16(1), u16(32), u32(image), u32(6 + 16);                      // ICONDIRENTRY
  // The height is given as 32 for a 16-row icon because an ICO bitmap counts the colour rows and
  // the mask rows together.
  u32(40), u32(16), u32(32), u16(1), u16(32), u32(0), u32(pixels), u32(0), u32(0), u32(0), u32(0);
  // Stored as blue, green, red and an opaque alpha. With a single colour the bottom-up row order
  // of a bitmap makes no difference.
  for (int i = 0; i < 16 * 16; ++i) bytes += char(b), bytes += char(g), bytes += char(r), bytes += char(0xFF);
  bytes.append(mask, '\0');
  return bytes;
}

// Writes the store of `patients` into `root` for `session`; false (with the reason) when a file
// set fails.
inline bool BuildHostStore(const fs::path& root, int64_t session, std::string& error,
                           const std::vector<HostPatient>& patients = StorePatients()) {
  // The ini text and the status list grow patient by patient and are written only at the end, so a
  // failed file set leaves no new host.ini behind.
  std::string ini = "[HOST]\nSession=" + std::to_string(session) + "\nCurrent=0\n[PATIENTS]\nCount=" +
                    std::to_string(patients.size()) + "\n";
  std::string statuses;
  for (size_t p = 0; p < patients.size(); ++p) {
    const HostPatient& patient = patients[p];
    const fs::path folder = root / patient.folder;
    fs::create_directories(folder);
    std::string studies;
    for (size_t s = 0; s < patient.studies.size(); ++s) {
      const HostStudy& study = patient.studies[s];
      for (int i = 1; i <= 3; ++i) {
        ORN_dicom::testing::TestImage image;
        image.patientID = patient.patientID;
        image.patientName = patient.name;
        image.studyUID = study.uid;
        image.seriesUID = study.seriesUID;
        // The study's number supplies the last digit of an eight-digit date, which holds for up to
        // nine studies per patient.
        image.studyDate = "2024010" + std::to_string(s + 1);
        image.sopInstance = study.seriesUID + "." + std::to_string(i);
        image.instanceNumber = i;
        // The three slices lie 1 apart along z, at 1, 2 and 3, in the same order as their instance
        // numbers.
        image.position = std::vector<double>{0, 0, double(i)};
        image.rows = image.columns = 16;
        // Names such as ST1 and IM3 keep to the capitals, digits and eight-character limit of
        // DICOM file IDs, so a DICOMDIR can refer to them.
        const fs::path file = folder / ("ST" + std::to_string(s + 1)) / ("IM" + std::to_string(i));
        fs::create_directories(file.parent_path());
        if (!ORN_dicom::testing::WriteTestImage(file.string(), image)) {
          error = "cannot write " + file.string();
          return false;
        }
      }
      // Joined with semicolons between the UIDs and none at the ends, as "A;B" for two studies.
      studies += (s ? ";" : "") + study.uid;
      // Each study begins with status 2, which the definitions below name "New"; the two must be
      // changed together.
      statuses += study.uid + "=2\n";
    }
    ORN_dicom::TanDicomFileSet fileSet;
    // Built before the lossy copies are made, because afterwards the scanned folder would hold
    // each image twice.
    if (!fileSet.BuildFromFolder(folder.string(), false) || !fileSet.SaveDicomDir(false)) {
      error = fileSet.GetLastError();
      return false;
    }
    // The lossy copies, which the DICOMDIR does not list.
    for (size_t s = 0; s < patient.studies.size(); ++s) {
      const fs::path study = folder / ("ST" + std::to_string(s + 1));
      // With an error code the file calls report failure instead of throwing; the loop stops at
      // the first one, and the cause ends up in the error text.
      std::error_code failed;
      fs::create_directories(study / "LOSSY", failed);
      for (int i = 1; i <= 3 && !failed; ++i)
        fs::copy_file(study / ("IM" + std::to_string(i)), study / "LOSSY" / ("IM" + std::to_string(i)),
                      fs::copy_options::overwrite_existing, failed);
      if (failed) {
        error = "cannot write the lossy copies of " + study.string();
        return false;
      }
    }
    const HostStudy& start = patient.studies[size_t(patient.startStudy)];
    // Sections are numbered from 1, so the patient at index 0 is written as [PATIENT1].
    ini += "[PATIENT" + std::to_string(p + 1) + "]\nFolder=" + patient.folder + "\nPatientID=" + patient.patientID +
           "\nStudyUID=" + start.uid + "\nSeriesUID=" + start.seriesUID + "\nStudies=" + studies + "\n";
  }
  const std::string bom = "\xEF\xBB\xBF";
  const std::string definitions =
      bom +
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StudyStatuses>\n"
      "  <Status StatusID=\"2\" StatusName=\"New\" DisplayName=\"New\" IconFileName=\"new.ico\" Manual=\"true\"/>\n"
      "  <Status StatusID=\"4\" StatusName=\"Read\" DisplayName=\"Read\" IconFileName=\"read.ico\" Manual=\"true\"/>\n"
      "  <Status StatusID=\"6\" StatusName=\"InReview\" DisplayName=\"In review\" IconFileName=\"review.ico\" "
      "Manual=\"false\"/>\n"
      "  <Status StatusID=\"8\" StatusName=\"Reported\" DisplayName=\"Reported\" IconFileName=\"reported.ico\" "
      "Manual=\"true\"/>\n"
      "</StudyStatuses>\n";
  // Stops at the first file that cannot be written and leaves the error text as it was. The
  // attachments belong to the first patient's first study, so the patient list must not be empty;
  // in the default store that is not the study shown first.
  return WriteFile(root / "host.ini", ini) && WriteFile(root / "statuses" / "definitions.xml", definitions) &&
         WriteFile(root / "statuses" / "icons" / "new.ico", IconBytes(0x20, 0x60, 0xF0)) &&
         WriteFile(root / "statuses" / "icons" / "read.ico", IconBytes(0x20, 0xC0, 0x40)) &&
         WriteFile(root / "statuses" / "icons" / "review.ico", IconBytes(0xF0, 0xC0, 0x20)) &&
         WriteFile(root / "statuses" / "icons" / "reported.ico", IconBytes(0xD0, 0x30, 0x30)) &&
         WriteFile(root / "statuses" / "studies.txt", statuses) &&
         WriteFile(root / "messages.txt", "Welcome from the host\nThe second host message\n") &&
         WriteFile(root / "attachments" / patients[0].studies[0].uid / "report.txt", "Report of the first study\n") &&
         WriteFile(root / "attachments" / patients[0].studies[0].uid / "referral.pdf", "%PDF-1.4\n");
}

}  // namespace host_store_test
