// Key images and secondary captures of real engine pictures: Pixtrane.exe is started on each
// source (pydicom's CT_small and MR_small, a two-frame colour image and a small colour image),
// asked for its screen-capture block as a stack window asks, and the block goes through the
// reader and the writers. Every file passes dciodvfy, reads in dcmdump, gdcmdump and pydicom,
// and holds the block's pixels (check_capture.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "derived/capture/SecondaryCaptureWriters.h"
#include "derived/capture/TgbSCDataReader.h"
#include "derived/tests/DerivedFilesTest.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/InstanceRecords.h"
#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/entities/records/TanSeriesIE.h"
#include "dicom/entities/records/TanStudyIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/set/TanDicomFileSet.h"
// After the file-set headers: the harness brings the window layer's keyword macros with it.
#include "engine/tests/EngineHarness.h"
#include "platform/process/Process.h"
#include "platform/windows/Application.h"
#include "tests/tools/DesktopLocale.h"

namespace fs = std::filesystem;
using namespace ORN_image;
using namespace ORN_dicom;
using ORN_engine::testing::EngineHarness;
namespace msg = ORN_image::engine_msg;

namespace {

using Bytes = std::vector<uint8_t>;

// The request a stack window posts: 512 by 512.
constexpr platform::WParam kKeyImageRequest = 0x02000200;

struct TPlace {
  int32_t Patient = -1, Study = -1, Series = -1, Stack = -1;
  std::string ClassUid, InstanceUid;
};

std::string Text(TanDicomFileObject& file, uint32_t tag) {
  iDDE* e = file.FDataSet.Find(tag);
  return e == nullptr ? "<absent>" : e->GetString();
}

// The block's pixels as a key image holds them, computed without the reader: rows turned
// top-down, blue and red exchanged.
Bytes TopDownRgb(const Bytes& pixels, int32_t rows, int32_t columns) {
  const size_t row = size_t(columns) * 3;
  Bytes out;
  for (int32_t r = rows - 1; r >= 0; --r) out.insert(out.end(), pixels.begin() + r * row, pixels.begin() + (r + 1) * row);
  for (size_t i = 0; i + 2 < out.size(); i += 3) std::swap(out[i], out[i + 2]);
  return out;
}

class EngineCapture : public derived_testing::DerivedFilesTest {
 protected:
  void SetUp() override { MakeSources("vistrel_engine_sc", "capture/tests/make_sources.py"); }

  TPlace Locate(const std::string& uid) {
    TPlace place;
    auto& patients = set_->GetDicomDir()->Patients();
    for (int32_t p = 0; p < patients.Count(); ++p)
      for (int32_t s = 0; s < patients[p]->FStudies.Count(); ++s)
        for (int32_t r = 0; r < patients[p]->FStudies[s]->FSeries.Count(); ++r) {
          TanSeriesIE* series = patients[p]->FStudies[s]->FSeries[r];
          for (int32_t k = 0; k < series->Stacks().Count(); ++k)
            for (int32_t i = 0; i < series->Stacks()[k]->GetStackImageCount(); ++i) {
              TanImageIE* image = series->FImages[series->Stacks()[k]->GetStackImageIndex(i)];
              if (image->GetReferencedSOPInstanceUID() == uid) place = {p, s, r, k, image->GetReferencedSOPClassUID(), uid};
            }
        }
    EXPECT_GE(place.Stack, 0) << uid;
    return place;
  }

  // The block the engine answers the key-image request with.
  static Bytes CaptureOf(EngineHarness& e, platform::WParam request) {
    if (!e.Request(msg::kKeyImageData, request, platform::LParam(e.Panel()))) return {};
    const ORN_engine::testing::Record* r = e.LastRecord(msg::kKeyImageData);
    return r == nullptr ? Bytes{} : r->Bytes;
  }

};

struct TSourceCase {
  const char* File;
  std::vector<std::string> Frames;  // the engine's frame list; one entry per stack image
  int32_t Shown;                    // the frame index the engine shows first
  const char* Orientation;          // of the picture; "" for a source without a plane
  const char* Locale = nullptr;     // the desktop's, when it is not the environment's
};

TEST_F(EngineCapture, KeyImagesAndSecondaryCapturesOfEngineCapturesPassTheTools) {
  const TSourceCase cases[] = {
      {"CT_small.dcm", {}, 0, "L\\P"},
      {"MR_small.dcm", {}, 0, "L\\P"},
      {"SC_rgb_rle_2frame.dcm", {"1", "0"}, 1, ""},
      {"SC_rgb_small_odd.dcm", {}, 0, ""},
      // A decimal-comma desktop changes no value.
      {"CT_small.dcm", {}, 0, "L\\P", vistrel_tests::kDecimalCommaLocale},
  };
  int n = 0;
  for (const TSourceCase& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + (c.Locale ? c.Locale : ""));
    const vistrel_tests::DesktopLocale desktop(c.Locale);
    ASSERT_TRUE(desktop.Installed()) << "scripts/install-deps.sh makes " << c.Locale;
    const std::string path = (folder_ / "in" / c.File).string();
    TanDicomFileObject source;
    ASSERT_EQ(source.LoadHeaderFromFile(path, true), "");
    const TPlace at = Locate(Text(source, tag::SOPInstanceUID));

    EngineHarness e;
    const std::vector<std::string> files(c.Frames.empty() ? 1 : c.Frames.size(), path);
    ASSERT_TRUE(e.Open(files, 300, 200, c.Frames));
    const Bytes block = CaptureOf(e, kKeyImageRequest);
    e.Stop();

    // The block as the reader takes it: 512 by 512 whatever the panel's size, the source named.
    ASSERT_EQ(block.size(), 156u + 136u + 512u * 512u * 3u);
    TgbSCDataReader reader;
    ASSERT_EQ(reader.ReadNext(block.data(), int64_t(block.size()), true), block.size());
    EXPECT_EQ(reader.Header().Rows, 512);
    EXPECT_EQ(reader.Header().Columns, 512);
    EXPECT_EQ(reader.GetPhotometricInterpretation(), "RGB");
    ASSERT_EQ(reader.ImageIDCount(), 1);
    EXPECT_EQ(reader.GetImageID(0)->ClassUid(), at.ClassUid);
    EXPECT_EQ(reader.GetImageID(0)->InstanceUid(), at.InstanceUid);
    EXPECT_EQ(reader.GetImageID(0)->FrameIndex, c.Shown);
    const Bytes pixels(block.begin() + 156 + 136, block.end());
    const Bytes topDown = TopDownRgb(pixels, 512, 512);
    ASSERT_EQ(reader.GetPixelDataSize(), topDown.size());
    EXPECT_EQ(std::memcmp(reader.GetPixelData(), topDown.data(), topDown.size()), 0);

    const fs::path key = folder_ / "out" / ("key" + std::to_string(n) + ".dcm");
    uint8_t created = 0;
    ASSERT_TRUE(WriteKeyImageObject(*set_, block.data(), int64_t(block.size()), at.Patient, at.Study, at.Series,
                                    at.Stack, key.string().c_str(), "2.25.77." + std::to_string(n),
                                    "2.25.40263187551.0.88", &created));
    EXPECT_EQ(created, 1);
    ExpectChecked(key, topDown);

    const fs::path sc = folder_ / "out" / ("sc" + std::to_string(n) + ".dcm");
    ASSERT_TRUE(WriteSecondaryCapture(*set_, block.data(), int64_t(block.size()), sc.string().c_str(),
                                      "2.25.78." + std::to_string(n), "2.25.79." + std::to_string(n), &source));
    ExpectChecked(sc, pixels);
    const fs::path stack = folder_ / "out" / ("stack" + std::to_string(n) + ".dcm");
    ASSERT_TRUE(WriteStackSecondaryCapture(*set_, block.data(), int64_t(block.size()), at.Patient, at.Study,
                                           at.Series, at.Stack, stack.string().c_str(),
                                           "2.25.80." + std::to_string(n), "2.25.81." + std::to_string(n), &source));
    ExpectChecked(stack, pixels);
    TanDicomFileObject file;
    ASSERT_EQ(file.LoadHeaderFromFile(key.string(), false), "");
    EXPECT_EQ(Text(file, tag::Rows), "512");
    EXPECT_EQ(Text(file, tag::Columns), "512");
    EXPECT_EQ(Text(file, tag::PhotometricInterpretation), "RGB");
    EXPECT_EQ(Text(file, tag::PatientOrientation), c.Orientation);
    ++n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
  platform::Application app(argc, argv, false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
