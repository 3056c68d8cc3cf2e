// The file-set wrapper as the engine's data-set provider, over a patient that pydicom wrote
// (make_provider_set.py): every question of the script's table gets pydicom's answer, or no
// answer where the records hold none, where the value is no number of its VR, where a private
// creator is empty or unknown, and where a single-frame image has no functional groups.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "hp/references/TsgDFSWrapper.h"
#include "hp/tests/PythonOutput.h"
#include "platform/text/CForm.h"

namespace {

namespace fs = std::filesystem;
using ORN_hp::TsgFileSetWrapper;

using hp_testing::kPython;

// Decodes two hex digits to a byte, so 4354 gives CT; a single digit left at the end is dropped.
// The word EMPTY stands for an empty text, because rows are split at white space and an empty
// field would vanish.
std::string Unhex(const std::string& text) {
  if (text == "EMPTY") return std::string();
  std::string bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}

// Copies char by char with no character-set decoding, so the texts and creators in the table must
// be ASCII.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

uint16_t Hex16(const std::string& text) { return static_cast<uint16_t>(std::stoul(text, nullptr, 16)); }

// The folder and the table are made once for the suite, while each test builds its own wrapper
// over them. A test may therefore close its wrapper or spoil a reference's indexes without
// touching the next test.
class DataSetProvider : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the interpreter the table stays empty, and the assertion in SetUp then fails each
    // test instead of letting it pass with no rows.
    if (!fs::exists(kPython)) return;
    // The process id keeps test runs at the same time out of each other's folder. The name is
    // stored before the script runs, so that the tear-down removes the folder even if the script
    // fails.
    Folder() = (fs::temp_directory_path() / ("hp_provider_" + std::to_string(::getpid()))).string();
    // Process ids come round again: files left by an earlier run would otherwise be read into the
    // set.
    fs::remove_all(Folder());
    std::istringstream lines(hp_testing::PythonOutput(std::string(HP_REFERENCES_TESTS_DIR) +
                                                      "/make_provider_set.py " + Folder() + " 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::vector<std::string> fields;
      for (std::string w; words >> w;) fields.push_back(w);
      if (fields.size() == 3 && fields[0] == "SERIES") SeriesUids()[fields[1]] = fields[2];
      // Drops the leading word, so that c[0] is the series label, c[1] the question and c.back()
      // the expected answer. A row "CASE CT1 COUNT 5" is kept as CT1, COUNT, 5; with fewer fields
      // one of these three would be missing.
      if (fields.size() > 3 && fields[0] == "CASE") Cases().push_back({fields.begin() + 1, fields.end()});
    }
  }
  static void TearDownTestSuite() {
    if (!Folder().empty()) fs::remove_all(Folder());
  }
  // Static locals in functions give the suite its shared state without definitions outside the
  // class.
  static std::string& Folder() {
    static std::string folder;
    return folder;
  }
  static std::map<std::string, std::string>& SeriesUids() {
    static std::map<std::string, std::string> uids;
    return uids;
  }
  static std::vector<std::vector<std::string>>& Cases() {
    static std::vector<std::vector<std::string>> cases;
    return cases;
  }

  void SetUp() override {
    ASSERT_FALSE(Cases().empty()) << "pydicom could not write the file set";
    // The stacks are built only if the folder was read, as && stops at the first failure. A failed
    // assertion here also keeps the test body from running.
    ASSERT_TRUE(wrapper.BuildFromFolder(Folder(), false) && wrapper.BuildStacks(true)) << wrapper.GetLastError();
  }

  // The key of the first stack of the series with the label's UID.
  std::string KeyOf(const std::string& label) {
    // Walks patients, studies and series in tree order and takes the first match. A label the
    // script did not print gets an empty UID from operator[], so it normally matches no series.
    auto& patients = wrapper.GetDicomDir()->Patients();
    for (int32_t i = 0; i < patients.Count(); ++i)
      for (int32_t j = 0; j < patients.At(i)->FStudies.Count(); ++j) {
        auto* study = patients.At(i)->FStudies.At(j);
        for (int32_t k = 0; k < study->FSeries.Count(); ++k)
          if (study->FSeries.At(k)->GetSeriesInstanceUID() == SeriesUids()[label] &&
              study->FSeries.At(k)->Stacks().Count() > 0)
            return study->FSeries.At(k)->Stacks().At(0)->GetStackKey();
      }
    // No such series, or one without stacks: the empty key is the caller's sign of failure.
    return std::string();
  }

  // Makes the prefixed form of a study key, the patient index, a hyphen and the UID, as in
  // 0-1.2.3, from the reference of the series' first stack.
  std::string StudyKeyOf(const std::string& label) {
    const auto* reference = wrapper.GetStackReference(KeyOf(label));
    return reference == nullptr ? std::string()
                                : std::to_string(reference->GetPatientIndex()) + "-" + reference->GetStudyInstanceUid();
  }

  TsgFileSetWrapper wrapper;
};

// One row of the script's table, asked through the provider interface.
TEST_F(DataSetProvider, AnswersAsPydicomReadsTheFiles) {
  ORN_hp::iHP_DATASET_PROVIDER& provider = wrapper;
  for (const auto& c : Cases()) {
    std::ostringstream row;
    for (const auto& f : c) row << f << " ";
    SCOPED_TRACE(row.str());
    const std::string key = KeyOf(c[0]);
    ASSERT_FALSE(key.empty());
    const std::string& question = c[1];
    const std::string& expected = c.back();
    // FALSE marks a row without an answer; it cannot be mistaken for a hex text, since L and S are
    // no hex digits.
    const bool answers = expected != "FALSE";
    // The outputs start at values that no row should expect, so that a write without an answer
    // shows up below.
    double number = -12345.0;
    std::wstring text = L"unchanged";
    std::string narrow = "unchanged";
    bool got = false;
    // Keeps two cases apart: "-" passes a null creator, EMPTY a valid pointer to an empty text.
    // The pointer returned points into the holder, which must stay alive and unchanged until the
    // provider has been called.
    auto creatorOf = [](const std::string& field, std::wstring& holder) -> const wchar_t* {
      if (field == "-") return nullptr;
      holder = Widen(Unhex(field));
      return holder.c_str();
    };
    // Two holders, because an item question needs both pointers at once; with a shared one the
    // second creator would overwrite the first.
    std::wstring creator, sequenceCreator;
    if (question == "NUM" || question == "TEXT") {
      const wchar_t* who = creatorOf(c[6], creator);
      // Value numbers are decimal in the table, whereas groups and elements are hexadecimal.
      const uint16_t n = static_cast<uint16_t>(std::stoi(c[5]));
      got = question == "NUM"
                ? provider.GetNumericValue(key.c_str(), Hex16(c[2]), Hex16(c[3]), c[4].c_str(), n, number, who)
                : provider.GetTextValue(key.c_str(), Hex16(c[2]), Hex16(c[3]), c[4].c_str(), n, text, who);
    } else if (question == "ITEMNUM" || question == "ITEMTEXT") {
      // Row layout: sequence tag in c[2] and c[3], its creator in c[4], the attribute's tag in
      // c[5] and c[6], then VR, value number and the attribute's creator.
      const wchar_t* sequenceWho = creatorOf(c[4], sequenceCreator);
      const wchar_t* who = creatorOf(c[9], creator);
      const uint16_t n = static_cast<uint16_t>(std::stoi(c[8]));
      got = question == "ITEMNUM"
                ? provider.GetItemNumericValue(key.c_str(), Hex16(c[2]), Hex16(c[3]), sequenceWho, Hex16(c[5]),
                                               Hex16(c[6]), c[7].c_str(), n, number, who)
                : provider.GetItemTextValue(key.c_str(), Hex16(c[2]), Hex16(c[3]), sequenceWho, Hex16(c[5]),
                                            Hex16(c[6]), c[7].c_str(), n, text, who);
    } else if (question == "FGNUM" || question == "FGTEXT") {
      // Row layout: macro tag in c[2] and c[3], nested tag in c[4] and c[5], attribute tag in c[6]
      // and c[7], then VR and value number. These rows carry no creators, so all three are passed
      // as null.
      const uint16_t n = static_cast<uint16_t>(std::stoi(c[9]));
      got = question == "FGNUM"
                ? provider.GetFunctionalGroupNumericValue(key.c_str(), Hex16(c[2]), Hex16(c[3]), nullptr, Hex16(c[4]),
                                                          Hex16(c[5]), nullptr, Hex16(c[6]), Hex16(c[7]),
                                                          c[8].c_str(), n, number, nullptr)
                : provider.GetFunctionalGroupTextValue(key.c_str(), Hex16(c[2]), Hex16(c[3]), nullptr, Hex16(c[4]),
                                                       Hex16(c[5]), nullptr, Hex16(c[6]), Hex16(c[7]), c[8].c_str(),
                                                       n, text, nullptr);
    } else if (question == "MODALITY") {
      got = provider.GetStackModality(key.c_str(), narrow);
      // Copied only on an answer; otherwise text must keep its starting value for the check below.
      if (got) text = Widen(narrow);
    } else if (question == "LATERALITY") {
      char side = '\0';  // as the engine's callers start it
      got = provider.GetStackLaterality(key.c_str(), &side);
      // The answer is a single character, so the expected text of such a row must be one character
      // long.
      if (got) text = std::wstring(1, static_cast<wchar_t>(side));
      else EXPECT_EQ(side, '\0');
      if (!got) {
        // Nothing found leaves the caller's character, and that gives the answer.
        side = 'X';
        EXPECT_TRUE(provider.GetStackLaterality(key.c_str(), &side));
        EXPECT_EQ(side, 'X');
      }
    } else if (question == "COUNT") {
      int32_t count = -7;
      got = provider.GetStackImageCount(key.c_str(), &count);
      number = count;
    } else {
      // FAIL leaves the test at once, so a question without a branch here cannot pass unnoticed.
      FAIL() << "unknown question";
    }
    EXPECT_EQ(got, answers);
    if (!answers) {
      EXPECT_EQ(number, -12345.0);  // nothing written without an answer
      EXPECT_EQ(text, L"unchanged");
      continue;
    }
    // Numbers stand in the table as plain decimals and are compared with a tolerance of a few
    // rounding steps; the other answers are hex texts and must match exactly.
    if (question == "NUM" || question == "ITEMNUM" || question == "FGNUM" || question == "COUNT")
      EXPECT_DOUBLE_EQ(number, platform::ReadC(expected.c_str()));
    else
      EXPECT_EQ(text, Widen(Unhex(expected)));
  }
}

TEST_F(DataSetProvider, UnknownKeysAndMissingOutsAnswerNothing) {
  double number = 0;
  std::wstring text;
  std::string narrow;
  int32_t count = 0;
  // The cast gives the braced list one element type; a bare nullptr beside string literals would
  // not compile.
  for (const char* key : {static_cast<const char*>(nullptr), "", "no such stack"}) {
    // Declared inside the loop so that each key starts from '\0': the 'R' set further down would
    // make the next key's first laterality question answer true.
    char side = '\0';
    EXPECT_FALSE(wrapper.GetNumericValue(key, 0x0020, 0x0037, "DS", 1, number, nullptr));
    EXPECT_FALSE(wrapper.GetTextValue(key, 0x0008, 0x0060, "CS", 1, text, nullptr));
    EXPECT_FALSE(wrapper.GetItemTextValue(key, 0x0008, 0x1032, nullptr, 0x0008, 0x0100, "SH", 1, text, nullptr));
    // The nested tag 0xFFFF, 0xFFFF means that no nested sequence is asked for.
    EXPECT_FALSE(wrapper.GetFunctionalGroupTextValue(key, 0x0018, 0x9226, nullptr, 0xFFFF, 0xFFFF, nullptr, 0x0008,
                                                     0x9007, "CS", 1, text, nullptr));
    EXPECT_FALSE(wrapper.GetStackModality(key, narrow));
    EXPECT_FALSE(wrapper.GetStackLaterality(key, &side));
    side = 'R';  // the caller's own character answers for an unknown stack
    EXPECT_TRUE(wrapper.GetStackLaterality(key, &side));
    EXPECT_EQ(side, 'R');
    EXPECT_FALSE(wrapper.GetStackImageCount(key, &count));
  }
  const std::string key = KeyOf("CT1");
  // With the key of a real stack, it is the missing VR or output pointer that has to give false,
  // not the look-up.
  EXPECT_FALSE(wrapper.GetNumericValue(key.c_str(), 0x0020, 0x0037, nullptr, 1, number, nullptr));
  EXPECT_FALSE(wrapper.GetStackLaterality(key.c_str(), nullptr));
  EXPECT_FALSE(wrapper.GetStackImageCount(key.c_str(), nullptr));
  // The V1 item and functional-group questions are never answered.
  EXPECT_FALSE(wrapper.GetItemTextValueV1(key.c_str(), 0x0008, 0x0100, 0x0008, 0x1032, "SH", 1, text, nullptr));
  // The two tags stand in the reverse order of the same question in the loop above.
  EXPECT_FALSE(wrapper.GetFunctionalGroupTextValueV1(key.c_str(), 0x0008, 0x9007, 0x0018, 0x9226, "CS", 1, text,
                                                     nullptr));
}

// A reference whose series index no longer fits the tree: the modality and laterality questions
// throw out_of_range "vector", which the engine's callback object turns into its error result.
TEST_F(DataSetProvider, IndexesThatNoLongerFitTheTreeLeaveModalityAndLaterality) {
  const std::string key = KeyOf("CT1");
  auto* reference = wrapper.GetStackReference(key);
  ASSERT_NE(reference, nullptr);
  // Changes the wrapper's own reference in place, so the later look-ups by key meet the bad index.
  // Only the series index is replaced; the other three are written back as they were.
  reference->SetIndexes(reference->GetPatientIndex(), reference->GetStudyIndex(), 999, reference->GetStackIndex());
  std::string narrow;
  char side = '\0';
  EXPECT_THROW(wrapper.GetStackModality(key.c_str(), narrow), std::out_of_range);
  EXPECT_THROW(wrapper.GetStackLaterality(key.c_str(), &side), std::out_of_range);
  // The exception has to come before anything is written to the caller's character.
  EXPECT_EQ(side, '\0');
}

TEST_F(DataSetProvider, StudyStackKeysFromTheKeysPatientOn) {
  const std::string ct1 = KeyOf("CT1"), ct5 = KeyOf("CT5");
  const std::string study1 = StudyKeyOf("CT1"), study2 = StudyKeyOf("CT5");
  ASSERT_FALSE(study1.empty());
  // Cuts the patient prefix at the first hyphen, which is enough because a UID holds only digits
  // and dots.
  const std::string uid1 = study1.substr(study1.find('-') + 1);
  struct Row {
    std::string key;
    bool answers;
    std::string holds;  // a key the list must hold
  };
  // The search runs forward from the patient named by the prefix. Index 0 therefore finds uid1,
  // index 1 starts past it, and a prefix that is no valid number counts as 0.
  const Row rows[] = {
      {study1, true, ct1},
      {"0-" + uid1, true, ct1},
      {"abc-" + uid1, true, ct1},  // no number before the hyphen: from patient 0
      {"1x-" + uid1, true, ct1},   // digits and more are no number either
      {"99999999999-" + uid1, true, ct1},  // nor is one beyond 32 bits
      {uid1, true, ct1},           // a bare UID
      {study2, true, ct5},
      {"1-" + uid1, false, ""},    // starts after the only patient
      {"0-1.2.3.4", false, ""},
      {"", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    // A fresh list for each row, since texts left from the row before would turn a false answer
    // into true.
    std::vector<std::string> list;
    EXPECT_EQ(wrapper.GetStudyStackKeys(row.key.c_str(), list), row.answers);
    if (!row.holds.empty()) {
      EXPECT_NE(std::find(list.begin(), list.end(), row.holds), list.end());
    }
    if (row.answers) {
      // CT5 lies in the other study, so its key may appear only when that study was asked for;
      // this catches stacks listed from the wrong study.
      EXPECT_EQ(std::find(list.begin(), list.end(), ct5) != list.end(), row.holds == ct5);
    }
  }
  std::vector<std::string> list;
  EXPECT_FALSE(wrapper.GetStudyStackKeys(nullptr, list));
  // A list that held texts on entry answers true, whatever was found.
  list = {"earlier"};
  EXPECT_TRUE(wrapper.GetStudyStackKeys("0-1.2.3.4", list));
  // After a close nothing is found: the references went with the tree.
  wrapper.Close();
  // Without this the text left from the check above would make the answer true even after the
  // close.
  list.clear();
  EXPECT_FALSE(wrapper.GetStudyStackKeys(study1.c_str(), list));
  std::wstring text;
  // The key is the test's own copy, so it can still be passed after the tree is gone.
  EXPECT_FALSE(wrapper.GetTextValue(ct1.c_str(), 0x0008, 0x0060, "CS", 1, text, nullptr));
}

}  // namespace
