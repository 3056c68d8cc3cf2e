// Test-only: a key object selection document as another system writes it, made by dcmtk's
// dump2dcm, for file sets of other writers (dcmmkdir lists it as a KEY OBJECT DOC record).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace ORN_dicom::testing {

// Whether dump2dcm and dcmmkdir are there.
inline bool HaveDcmtk() {
  return std::system("command -v dcmmkdir >/dev/null 2>&1 && command -v dump2dcm >/dev/null 2>&1") == 0;
}

// Writes the document (SOP Instance UID "1.2.3.4.5.6.7.1") at `path`; false when dump2dcm fails.
inline bool WriteKeyObjectDocument(const std::string& path) {
  const std::string dump = path + ".dump";
  std::ofstream(dump) << "(0002,0001) OB 00\\01\n(0002,0002) UI =KeyObjectSelectionDocumentStorage\n"
                         "(0002,0003) UI [1.2.3.4.5.6.7.1]\n(0002,0010) UI =LittleEndianExplicit\n"
                         "(0008,0016) UI =KeyObjectSelectionDocumentStorage\n(0008,0018) UI [1.2.3.4.5.6.7.1]\n"
                         "(0008,0020) DA [20240101]\n(0008,0023) DA [20240101]\n(0008,0030) TM [120000]\n"
                         "(0008,0033) TM [120000]\n(0008,0050) SH [A1]\n(0008,0060) CS [KO]\n"
                         "(0010,0010) PN [Key^Kay]\n(0010,0020) LO [KOPID]\n(0020,000d) UI [1.2.3.4.5.6.7.2]\n"
                         "(0020,000e) UI [1.2.3.4.5.6.7.3]\n(0020,0010) SH [S1]\n(0020,0011) IS [1]\n"
                         "(0020,0013) IS [1]\n(0040,a040) CS [CONTAINER]\n"
                         "(0040,a043) SQ (Sequence with explicit length #=1)\n"
                         "  (fffe,e000) na (Item with explicit length #=3)\n    (0008,0100) SH [113000]\n"
                         "    (0008,0102) SH [DCM]\n    (0008,0104) LO [Of Interest]\n"
                         "  (fffe,e00d) na (ItemDelimitationItem for re-encoding)\n"
                         "(fffe,e0dd) na (SequenceDelimitationItem for re-encod.)\n(0040,a050) CS [SEPARATE]\n";
  const std::string command = "dump2dcm +E '" + dump + "' '" + path + "' >/dev/null 2>&1";
  const bool made = std::system(command.c_str()) == 0;
  std::remove(dump.c_str());
  return made;
}

}  // namespace ORN_dicom::testing
