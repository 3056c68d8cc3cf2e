// Module sets read from files that dcmtk and pydicom make at test time (dcmmklut tables,
// dcmpsmk presentation states, an enhanced multi-frame image, sigmoid windows) must give what
// pydicom gives: the LUT outputs of apply_modality_lut and apply_voi_lut at and beyond both
// ends of each table, windows, shapes, references, per-frame groups. Written back and saved,
// the files must read back alike, and dciodvfy must find no error the fixture did not have.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "components/tagbook/TagNames.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/modules/FunctionalGroupsModule.h"
#include "dicom/modules/ModalityLUTModule.h"
#include "dicom/modules/PresentationLUTModule.h"
#include "dicom/modules/PresentationStateRelationshipModule.h"
#include "dicom/modules/VOILUTModule.h"
#include "dicom/modules/tests/ModulesTestSupport.h"
#include "platform/text/CForm.h"

namespace ndl_test {
namespace {

namespace fs = std::filesystem;

// One line of facts.txt. The text is both question and answer: its first word and argument say
// what to ask, and the whole must come back unchanged.
struct Fact {
  std::string file, place;
  int kind = 0;
  uint32_t index = 0;
  std::string text;
};

// Answers are compared as text, so numbers need one fixed form; %g keeps six significant digits
// and hides smaller differences.
std::string G(long double v) { return platform::FormatC("%g", static_cast<double>(v)); }

// Turns the mapped range back into centre and width: -160 to 240 gives (-160 + 240) / 2 = 40 and
// 240 - -160 = 400, so "window 40 400".
std::string Window(const ndl::iDICOM_VOI_LUT& voi) {
  const long double low = voi.GetFirstMapped(), high = voi.GetLastMapped();
  return "window " + G((low + high) / 2) + " " + G(high - low);
}

// "map X=Y": the output for X by the element's Map, in the fact's form.
std::string MapFact(const std::string& fact, const std::function<int32_t(int32_t)>& map, const char* word = "map") {
  // stoi starts after the space and stops at '=', so "map -3=0" yields -3. The expected output
  // after '=' is not used, so the answer has to come from the element's Map.
  const int32_t x = std::stoi(fact.substr(fact.find(' ') + 1));
  return std::string(word) + " " + std::to_string(x) + "=" + std::to_string(map(x));
}

// The module sets of one place of a file.
struct Modules {
  // Results are ignored because a place need not hold every kind. A set that should have been read
  // but was not shows up later, when a fact finds it empty.
  Modules(ORN_dicom::TanDicomFileObject& file, ndl::DataSet& set) {
    modality.InitializeFromDataSet(file, set);
    voi.InitializeFromDataSet(file, set);
    presentation.InitializeFromDataSet(file, set);
    relationship.InitializeFromDataSet(file, set);
    groups.InitializeFromDataSet(file, set);
  }

  // Builds the reply in the same wording as the fact. Anything missing gives a short message
  // instead, which then appears in the failed comparison.
  std::string Answer(const Fact& f) {
    const std::string word = f.text.substr(0, f.text.find(' '));
    switch (f.kind) {
      case 9:
        // The count is checked first because At throws on a bad index, which would end the test
        // instead of failing one fact.
        if (f.index >= static_cast<uint32_t>(modality.GetCount())) return "no modality LUT";
        return MapFact(f.text, [&](int32_t x) { return modality.At(f.index)->Map(x); });
      case 7: {
        if (f.index >= static_cast<uint32_t>(voi.GetCount())) return "no VOI LUT";
        const ndl::iDICOM_VOI_LUT& e = *voi.At(f.index);
        if (word == "window") return Window(e);
        return MapFact(f.text, [&](int32_t x) { return e.Map(x); });
      }
      case 10: {
        if (presentation.GetCount() == 0) return "no presentation LUT";
        const auto& e = *presentation.Front();
        // The shape is known only by its sign here: negative is INVERSE, anything else IDENTITY.
        if (word == "shape") return e.GetDataKind() != 2 ? "no shape" : e.GetShape() < 0 ? "shape INVERSE" : "shape IDENTITY";
        return MapFact(f.text, [&](int32_t x) { return e.Map(x); });
      }
      case 20: {
        if (f.index >= static_cast<uint32_t>(relationship.GetCount())) return "no relationship";
        const auto& e = *relationship.At(f.index);
        if (word == "series") return std::string("series ") + (e.GetSeriesInstanceUID() ? e.GetSeriesInstanceUID() : "");
        // Searches all references for one that matches the whole fact, so their order in the file
        // does not matter.
        for (uint32_t i = 0; i < e.FReferences->GetCount(); ++i) {
          const auto& r = e.FReferences->At(i);
          const std::string text = std::string("image ") + r.GetSOPClassUID() + " " + r.GetSOPInstanceUID() + " " +
                                   std::to_string(r.GetFrameNumber());
          if (text == f.text) return text;
        }
        return "image not referenced";
      }
      case 28: {
        // The set holds one element for the whole image; from here on the fact's index picks a
        // macro inside it and not an element of the set.
        if (groups.GetCount() != 1) return std::string("no functional groups: ") + groups.GetErrorText();
        const auto& g = *groups.Front();
        if (word == "frames") return "frames " + std::to_string(g.GetNumberOfFrames());
        if (f.index >= g.Macros.GetCount()) return "no macro";
        const auto& m = g.Macros.At(f.index);
        if (word == "laterality") return std::string("laterality ") + m.GetFrameLaterality();
        if (word == "type") return std::string("type ") + m.GetFrameType();
        if (word == "stack") return "stack " + std::to_string(m.FrameContent.GetInStackPositionNumber());
        if (word == "temporal") return "temporal " + std::to_string(m.FrameContent.GetTemporalPositionIndex());
        if (word == "z") return "z " + G(m.ImagePlane.ImagePosition.GetZ());
        if (word == "spacing")
          return "spacing " + G(m.ImagePlane.PixelSpacing.GetRowSpacing()) + " " +
                 G(m.ImagePlane.PixelSpacing.GetColumnSpacing());
        // The reply has to start with the fact's own word, so "modality" takes the place of the
        // default "map".
        if (word == "modality") return MapFact(f.text, [&](int32_t x) { return m.ModalityLUT.Map(x); }, "modality");
        // Only the first window of the macro is compared.
        if (word == "window") return m.FrameVOILUTs.GetCount() == 0 ? "no window" : Window(m.FrameVOILUTs.At(0));
        return "unknown fact";
      }
      default:
        return "unknown kind";
    }
  }

  bool WriteBack(ndl::DataSet& set, ORN_dicom::iDDEFactory* factory, std::string& error) {
    // The functional groups are not in this list, so they are read and checked but not written
    // back.
    ndl::iDICOM_OBJECT_MODULE_SET_GENERAL* sets[] = {&modality, &voi, &presentation, &relationship};
    for (auto* s : sets) {
      // Empty sets are passed over, so only the kinds that were read from this place are written
      // to it.
      if (s->IsEmpty()) continue;
      if (!s->Write(set, factory)) {
        error = s->GetErrorText();
        return false;
      }
    }
    return true;
  }

  ndl::TanModalityLUTModule modality;
  ndl::TanVOILUTModule voi;
  ndl::TanPresentationLUTModule presentation;
  ndl::TanPresentationStateRelationshipModule relationship;
  ndl::TanFunctionalGroupsModule groups;
};

// Any name but "top" means the first item of the Softcopy VOI LUT Sequence. The pointer leads into
// the file object, which must outlive it; null means that the sequence is missing or empty.
ndl::DataSet* Place(ORN_dicom::TanDicomFileObject& file, const std::string& place) {
  if (place == "top") return &file.FDataSet;
  ORN_dicom::iDDE* sq = file.FDataSet.Find(tag::SoftcopyVOILUTSequence);  // Softcopy VOI LUT Sequence
  if (sq == nullptr || sq->GetSequence() == nullptr || sq->GetSequence()->Count() == 0) return nullptr;
  return sq->GetSequence()->At(0)->GetItem();
}

// Collects the distinct error lines, so a message that is repeated counts once.
std::set<std::string> DciodvfyErrors(const std::string& path) {
  std::set<std::string> errors;
  const std::string out = path + ".dciodvfy";
  // Only a negative result, when no shell could be started, ends this early. The exit code of the
  // program itself is ignored, since fixtures may have errors of their own and just the text
  // matters.
  if (std::system(("dciodvfy '" + path + "' > '" + out + "' 2>&1").c_str()) < 0) return errors;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Error", 0) == 0) errors.insert(line);
  return errors;
}

class PeerFixtures : public ModulesTest {
 protected:
  void SetUp() override {
    // The base class makes the factory that F() hands out.
    ModulesTest::SetUp();
    // Test name and random number keep tests that run side by side out of each other's directory,
    // which the next step deletes.
    dir = fs::temp_directory_path() /
          ("vistrel_module_fixtures_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string command = std::string("/usr/bin/python3 '") + DICOM_MODULES_SOURCE_DIR +
                                "/tests/pydicom_lut_fixtures.py' '" + dir.string() + "' '" + (dir / "facts.txt").string() +
                                "' > /dev/null 2>&1";
    // Skipping in SetUp also keeps the test body from running, so the tests never see an empty
    // fact list for this reason.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "pydicom, dcmmklut or dcmpsmk is not available";
    std::ifstream in(dir / "facts.txt");
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> p;
      std::stringstream s(line);
      for (std::string field; std::getline(s, field, '|');) p.push_back(field);
      // Only lines with exactly five fields count. One whose last field is empty splits into four
      // and is dropped, and a '|' inside the text makes six.
      if (p.size() != 5) continue;
      facts.push_back({p[0], p[1], std::stoi(p[2]), static_cast<uint32_t>(std::stoul(p[3])), p[4]});
    }
  }
  void TearDown() override { fs::remove_all(dir); }

  // Every fact of one file answered by the module sets of the file at path.
  void ExpectFacts(const std::string& name, const std::string& path) {
    ORN_dicom::TanDicomFileObject file;
    ASSERT_EQ(file.LoadFromFile(path, false), "") << path;
    // One group of module sets per place, made at its first fact and reused for the later ones, so
    // each place is read once.
    std::map<std::string, std::unique_ptr<Modules>> places;
    int checked = 0;
    for (const Fact& f : facts) {
      if (f.file != name) continue;
      // The lookup adds a null pointer for a new place, which the next test then fills.
      auto& m = places[f.place];
      if (!m) {
        ndl::DataSet* set = Place(file, f.place);
        ASSERT_NE(set, nullptr) << f.place;
        m = std::make_unique<Modules>(file, *set);
      }
      // A wrong answer does not stop the loop, so one run shows every fact that differs.
      EXPECT_EQ(m->Answer(f), f.text) << name << " " << f.place << " kind " << f.kind << " #" << f.index;
      ++checked;
    }
    // Without this a file name that no fact carries would pass with nothing compared.
    EXPECT_GT(checked, 0) << name;
  }

  fs::path dir;
  std::vector<Fact> facts;
};

TEST_F(PeerFixtures, ModuleSetsGiveWhatPydicomGives) {
  std::set<std::string> files;
  for (const Fact& f : facts) files.insert(f.file);
  // Guards against a fact list that was cut short, where the loop below would have little or
  // nothing to check.
  ASSERT_GE(files.size(), 9u);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    ExpectFacts(name, (dir / name).string());
  }
}

TEST_F(PeerFixtures, WrittenBackReadsAlikeAndDciodvfyFindsNothingNew) {
  std::set<std::string> files;
  for (const Fact& f : facts) files.insert(f.file);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const std::string source = (dir / name).string();
    ORN_dicom::TanDicomFileObject file;
    ASSERT_EQ(file.LoadFromFile(source, false), "");
    // New elements must be made for the file's own transfer syntax, since they are put among the
    // elements loaded from it.
    ORN_dicom::TanDDEFactory factory(file.FDataSet.GetTransferSyntaxKind());
    ASSERT_NE(factory.Get(), nullptr);
    // Each place's sets are read first, then written back over what they were read from.
    std::set<std::string> placeNames;
    for (const Fact& f : facts)
      if (f.file == name) placeNames.insert(f.place);
    for (const std::string& place : placeNames) {
      ndl::DataSet* set = Place(file, place);
      ASSERT_NE(set, nullptr);
      Modules modules(file, *set);
      std::string error;
      EXPECT_TRUE(modules.WriteBack(*set, factory.Get(), error)) << place << ": " << error;
    }
    const std::string written = (dir / ("written_" + name)).string();
    ASSERT_TRUE(file.SaveToFile(written)) << file.FLastError;
    // A 12-bit table keeps its depth and a 16-bit one stays 16 (the items written follow the
    // ones read); a reference to a single-frame image names no frame 0.
    auto depths = [&](uint32_t sequenceTag) {
      // Gathers the third descriptor value, the bits, of each item in order. Members that are not
      // items, such as a delimiter, have no descriptor to look for and are passed over.
      std::vector<int> bits;
      if (ORN_dicom::iDDE* sq = file.FDataSet.Find(sequenceTag))
        for (uint32_t i = 0; i < sq->GetSequence()->Count(); ++i) {
          ORN_dicom::iDDE* item = sq->GetSequence()->At(i);
          ORN_dicom::iDDE* descriptor =
              item->Tag() == tag::Item ? item->GetItem()->Find(tag::LUTDescriptor) : nullptr;
          uint16_t b = 0;
          if (descriptor != nullptr && descriptor->GetUShortAt(b, 2)) bits.push_back(b);
        }
      return bits;
    };
    if (name == "presentation_table.dcm") {
      // One table was read and written again behind itself, so its depth of 12 appears twice.
      EXPECT_EQ(depths(tag::PresentationLUTSequence), (std::vector<int>{12, 12}));
    }
    if (name == "voi_tables.dcm") {
      // Two tables read, 12 and 16 bits, followed by the same two as written. A depth taken from
      // the wrong table or lost in writing would break the repeat.
      EXPECT_EQ(depths(tag::VOILUTSequence), (std::vector<int>{12, 16, 12, 16}));
    }
    if (ORN_dicom::iDDE* series = file.FDataSet.Find(tag::ReferencedSeriesSequence)) {
      ORN_dicom::iDDE* images = series->GetSequence()->At(0)->GetItem()->Find(tag::ReferencedImageSequence);
      ASSERT_NE(images, nullptr);
      EXPECT_EQ(images->GetSequence()->At(0)->GetItem()->Find(tag::ReferencedFrameNumber), nullptr);
    }
    // The facts made for the source are put to the written file. Their indexes still fit because
    // the items read first keep their places and the new ones follow.
    ExpectFacts(name, written);
    std::set<std::string> added;
    // The source is examined as well, so errors that the fixture already had are not blamed on the
    // write.
    const std::set<std::string> before = DciodvfyErrors(source);
    for (const std::string& e : DciodvfyErrors(written))
      if (!before.count(e)) added.insert(e);
    // The message is evaluated only when the check fails, and then the set has a first member to
    // show.
    EXPECT_TRUE(added.empty()) << *added.begin();
  }
}

}  // namespace
}  // namespace ndl_test
