// Test-only: small Part 10 images written with the system's own writer, with the attributes the
// file set reads (patient, study, series, instance, plane, pixel layout, frames).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/tests/PlainImageAttributes.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "platform/text/CForm.h"

namespace ORN_dicom::testing {

// The defaults describe one single-frame CT slice of 4 by 4 pixels, so a test sets only what it is
// about. An empty optional leaves its element out of the data set; a plain string is written even
// when empty, except seriesDescription, which is left out.
struct TestImage {
  std::string sopClass = "1.2.840.10008.5.1.4.1.1.2";
  std::string sopInstance = "1.2.3.4.100.1";
  std::string studyUID = "1.2.3.4.1";
  std::string seriesUID = "1.2.3.4.1.1";
  std::string patientID = "PID1";
  std::string patientName = "Doe^John";
  std::string modality = "CT";
  std::string imageType = "ORIGINAL\\PRIMARY\\AXIAL";
  std::string seriesDescription;
  std::string seriesNumber = "1";
  std::string studyDate = "20240101";
  std::string studyTime = "101010";
  std::optional<int32_t> instanceNumber = 1;
  // Resetting this also drops orientation and spacing, since BuildTestImage writes the three plane
  // elements together or not at all.
  std::optional<std::vector<double>> position = std::vector<double>{0, 0, 0};
  std::vector<double> orientation{1, 0, 0, 0, 1, 0};
  std::vector<double> spacing{0.5, 0.5};
  std::optional<double> thickness;
  // Kept as text, so that a value which is no number reaches the element unchanged.
  std::optional<std::string> numberOfFrames;
  uint16_t rows = 4, columns = 4;
  // The pixel data's length in bytes, where it is not that of every frame declared.
  std::optional<uint32_t> pixelBytes;
  // Further elements, inserted last.
  std::function<void(TanDDESet<iDDE>&, iDDEFactory&)> extra;
};

// The backslash is DICOM's separator between values, so {0.5, 0.5} gives "0.5\0.5" and a single
// value has none. "%g" keeps six significant digits: 123.4567 is written as 123.457.
inline std::string Joined(const std::vector<double>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += '\\';
    text += platform::FormatC("%g", values[i]);
  }
  return text;
}

// The image's data set (and no meta group) in the file object.
inline void BuildTestImage(TanDicomFileObject& file, const TestImage& image) {
  // The factory and the data set are given the same transfer syntax, so elements are made for the
  // encoding they are stored in.
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  file.FDataSet.SetTransferSyntax(TransferSyntaxKind::ExplicitLittle);
  TanDDESet<iDDE>& data = file.FDataSet;
  iDDEFactory& f = *factory;
  auto put = [&](iDDE* e) { data.Insert(e); };
  put(MakeElement<tag::ImageType>(f, image.imageType));
  put(MakeElement<tag::SOPClassUID>(f, image.sopClass));
  put(MakeElement<tag::SOPInstanceUID>(f, image.sopInstance));
  put(MakeElement<tag::StudyDate>(f, image.studyDate));
  put(MakeElement<tag::StudyTime>(f, image.studyTime));
  put(MakeElement<tag::Modality>(f, image.modality));
  if (!image.seriesDescription.empty()) put(MakeElement<tag::SeriesDescription>(f, image.seriesDescription));
  put(MakeElement<tag::PatientName>(f, image.patientName));
  put(MakeElement<tag::PatientID>(f, image.patientID));
  put(MakeElement<tag::PatientBirthDate>(f, "19700101"));
  put(MakeElement<tag::PatientSex>(f, "M"));
  if (image.thickness) put(MakeElement<tag::SliceThickness>(f, Joined({*image.thickness})));
  put(MakeElement<tag::StudyInstanceUID>(f, image.studyUID));
  put(MakeElement<tag::SeriesInstanceUID>(f, image.seriesUID));
  put(MakeElement<tag::StudyID>(f, "1"));
  put(MakeElement<tag::SeriesNumber>(f, image.seriesNumber));
  if (image.instanceNumber) put(MakeElement<tag::InstanceNumber>(f, std::to_string(*image.instanceNumber)));
  if (image.position) {
    put(MakeElement<tag::ImagePositionPatient>(f, Joined(*image.position)));
    put(MakeElement<tag::ImageOrientationPatient>(f, Joined(image.orientation)));
    put(MakeElement<tag::PixelSpacing>(f, Joined(image.spacing)));
  }
  if (image.numberOfFrames) put(MakeElement<tag::NumberOfFrames>(f, *image.numberOfFrames));
  InsertPixelAttributes(data, f, {.rows = image.rows, .columns = image.columns});
  int frames = 1;
  // atoi gives 0 for text without a leading number, and the lower bound of 1 then still yields one
  // frame of pixels. Negative counts end at 1 too.
  if (image.numberOfFrames) frames = std::max(1, std::atoi(image.numberOfFrames->c_str()));
  // Two bytes per pixel: the default image has 4 * 4 * 2 * 1 = 32 bytes, and "3" frames make 96. A
  // set pixelBytes wins over this product, which lets a test declare more frames than the data
  // holds.
  std::vector<uint8_t> pixels(image.pixelBytes ? *image.pixelBytes
                                               : static_cast<size_t>(image.rows) * image.columns * 2 * frames);
  // A repeatable pattern that wraps at 256: byte 36 is 252 and byte 37 is 3.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  put(MakeElement<tag::PixelData>(f, pixels));
  // Runs after the pixel data is in, so the callback sees the complete data set.
  if (image.extra) image.extra(data, *factory);
}

inline bool WriteTestImage(const std::string& path, const TestImage& image) {
  TanDicomFileObject file;
  BuildTestImage(file, image);
  return file.SaveAs(path, false);
}

// A Part 10 file in explicit VR little endian whose meta group names the transfer syntax; its
// data set is a CT image header with no pixel data.
inline std::string Part10HeaderBytes(const std::string& transferSyntax) {
  // Encodes one explicit VR element: tag, two-letter VR, length, value. Values must have even
  // length, so an odd one gets a NUL that the length counts: the 11 characters of "1.2.3.4.9.9"
  // are stored as 12.
  auto element = [](uint16_t group, uint16_t number, const char* vr, std::string value) {
    if (value.size() % 2) value += '\0';
    std::string out;
    auto put16 = [&](uint16_t v) { out += char(v & 0xff), out += char(v >> 8); };
    put16(group), put16(number);
    out += vr;
    // OB has two reserved bytes and a 32-bit length; UI, UL and LO, the other VRs used below, have
    // a 16-bit length. Another long-form VR would need adding to this test.
    if (std::string(vr) == "OB") {
      put16(0);
      const uint32_t n = static_cast<uint32_t>(value.size());
      for (int i = 0; i < 4; ++i) out += char((n >> (8 * i)) & 0xff);
    } else {
      put16(static_cast<uint16_t>(value.size()));
    }
    return out + value;
  };
  // The explicit size of 2 is needed because a string made from the bare literal would end at its
  // leading NUL.
  std::string meta = element(0x0002, 0x0001, "OB", std::string("\0\1", 2)) +
                     element(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.2") +
                     element(0x0002, 0x0003, "UI", "1.2.3.4.9.9") + element(0x0002, 0x0010, "UI", transferSyntax);
  const uint32_t length = static_cast<uint32_t>(meta.size());
  std::string group = element(0x0002, 0x0000, "UL", std::string(4, '\0'));
  // The group length counts the bytes after its own element, which is the size of meta. Its value
  // starts at offset 8, after 4 bytes of tag, 2 of VR and 2 of length, and overwrites the zero
  // placeholder.
  for (int i = 0; i < 4; ++i) group[8 + i] = char((length >> (8 * i)) & 0xff);
  return std::string(128, '\0') + "DICM" + group + meta + element(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.2") +
         element(0x0008, 0x0018, "UI", "1.2.3.4.9.9") + element(0x0010, 0x0020, "LO", "PID1");
}

}  // namespace ORN_dicom::testing
