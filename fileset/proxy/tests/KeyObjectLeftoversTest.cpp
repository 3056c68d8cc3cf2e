#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fileset/proxy/KeyObjectFolder.h"
#include "fileset/proxy/tests/ProxyTestFolder.h"

using namespace proxy_test;
namespace key_objects = ORN_dicom_impl::key_objects;

namespace {

// The leftovers beside a DICOMDIR at start: copies are judged against the DICOMDIR, which is read
// only when there is a copy to judge; temporaries of older namings stay (no name proves a file
// ours). A DICOMDIR that
// must be read and does not read leaves everything where it is.
struct LeftoversCase {
  const char* name;
  bool readableDicomDir;
  bool listedCopy;                  // KEYOBJ/KO000001 listed by the DICOMDIR
  std::vector<std::string> added;   // files put into KEYOBJ afterwards, unlisted
  std::set<std::string> remaining;  // what KEYOBJ holds after the cleaning
};

class KeyObjectLeftovers : public ::testing::TestWithParam<LeftoversCase> {};

TEST_P(KeyObjectLeftovers, AreRemovedBesideTheDicomDir) {
  const LeftoversCase& c = GetParam();
  const fs::path set = ScratchFolder("key_leftovers") / "set";
  WriteImage(set / "IM1", "1.2.3.1", 1);
  if (c.listedCopy) WriteImage(set / "KEYOBJ" / "KO000001", "1.2.3.9", 1);
  SaveDicomDir(set);
  fs::create_directories(set / "KEYOBJ");
  for (const std::string& name : c.added) WriteAll(set / "KEYOBJ" / name, "left");
  if (!c.readableDicomDir) WriteAll(set / "DICOMDIR", "not a DICOMDIR");

  key_objects::RemoveLeftoversBeside((set / "DICOMDIR").string());

  std::set<std::string> remaining;
  for (const auto& entry : fs::directory_iterator(set / "KEYOBJ")) remaining.insert(entry.path().filename().string());
  EXPECT_EQ(remaining, c.remaining);
  EXPECT_TRUE(fs::exists(set / "DICOMDIR"));
  fs::remove_all(set.parent_path());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyObjectLeftovers,
    ::testing::Values(
        LeftoversCase{"UnlistedCopyGoesOldTemporaryStays", true, true, {"KO000002", "KO000003.copying"},
                      {"KO000001", "KO000003.copying"}},
        LeftoversCase{"OldTemporariesStay", false, false, {"KO000002.tmp77", ".vistrel-copy-x"},
                      {"KO000002.tmp77", ".vistrel-copy-x"}},
        LeftoversCase{"CopiesStayWhenTheDicomDirDoesNotRead",
                      false,
                      false,
                      {"KO000002", "KO000003.copying"},
                      {"KO000002", "KO000003.copying"}},
        LeftoversCase{"OtherFilesStay", true, false, {"notes.txt", "KO12"}, {"notes.txt", "KO12"}}),
    [](const ::testing::TestParamInfo<LeftoversCase>& info) { return std::string(info.param.name); });

}  // namespace
