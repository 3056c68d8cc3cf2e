// One image of the stack: what the engine knows of it after reading its header (geometry,
// pixel layout, modality LUT, windows, VOI LUT, presentation LUT, palette, plane, texts), and
// the decoding of its frame into stored values (grey) or RGB triplets (colour).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dicom/elements/dataset/TanDDESet.h"
#include "engine/DoseDecay.h"
#include "engine/OverlayPlane.h"
#include "engine/UltrasoundRegions.h"
#include "imaging/GreyDisplay.h"

namespace ORN_dicom {
class iDDE;
}

namespace ORN_engine {

// A lookup table of a LUT descriptor: entries, first mapped input value, bits per entry.
struct LookupTable {
  int32_t FirstMapped = 0;
  int32_t Bits = 0;
  std::vector<uint16_t> Entries;
  bool Empty() const { return Entries.empty(); }
  // The entry for an input value, clamped to the table's ends.
  uint16_t At(int64_t input) const {
    int64_t i = input - FirstMapped;
    if (i < 0) i = 0;
    if (i >= int64_t(Entries.size())) i = int64_t(Entries.size()) - 1;
    return Entries[size_t(i)];
  }
};

struct ImageHeader {
  std::string Path;
  int32_t Frame = 0;  // 0-based frame inside the file
  std::string Error;  // empty when the header was read and the image can be drawn
  bool HeaderRead = false;  // the file's header was read: an Error is then why its picture is refused

  int32_t Columns = 0, Rows = 0, Samples = 1, BitsAllocated = 0, BitsStored = 0, HighBit = 0;
  bool Signed = false;
  int32_t Planar = 0;
  int32_t Frames = 1;
  std::string Photometric;
  ORN_dicom::TransferSyntaxKind Kind = ORN_dicom::TransferSyntaxKind::Unsupported;  // of the file

  double Slope = 1.0, Intercept = 0.0;
  LookupTable ModalityLut;
  std::vector<double> WindowCentres, WindowWidths;
  std::vector<std::string> WindowExplanations;  // one per window, empty where the file gives none
  bool FrameWindows = false;  // the windows are the frame's own (Frame VOI LUT of its functional groups)
  ORN_image::VoiFunction WindowFunction = ORN_image::VoiFunction::Linear;  // VOI LUT Function of the windows
  LookupTable VoiLut;
  std::string PresentationLutShape;  // Presentation LUT Shape, empty when absent
  LookupTable PaletteRed, PaletteGreen, PaletteBlue;  // also expanded from segmented tables
  std::string PaletteRefusal;  // why segmented palette tables were not expanded; empty when they were
  // Pixel padding of a grey image: the stored values from PaddingLow to PaddingHigh (both
  // included; Pixel Padding Value alone, or up to Pixel Padding Range Limit) are no part of the
  // picture, compared before the modality LUT.
  bool HasPadding = false;
  int32_t PaddingLow = 0, PaddingHigh = 0;
  bool Padding(int32_t stored) const { return HasPadding && stored >= PaddingLow && stored <= PaddingHigh; }

  std::string PatientName, Modality, SopInstanceUid, SopClassUid, FrameOfReferenceUid;
  std::string Units;  // Units of the values (PET: BQML, CNTS ...), empty when the file gives none
  DoseTiming Dose;    // what the image says of the decay of its injected dose (PET, NM), for its frame
  // When each frame of the file began after its acquisition (FrameStartsOf), shared by the
  // frames of one file; null for a single frame.
  std::shared_ptr<const std::vector<std::optional<double>>> FrameStarts;
  int32_t InstanceNumber = 0;
  // Texts of the information overlay, as UTF-8 by the file's Specific Character Set; dates
  // and times as the file gives them.
  std::string PatientId, BirthDate, Sex, Institution, StudyDate, StudyTime, StudyDescription,
      SeriesDescription, SeriesNumber, SliceLocation;
  bool Lossy = false;       // Lossy Image Compression "01" or a lossy transfer syntax
  std::string LossyRatio;   // Lossy Image Compression Ratio, empty when not given
  // Patient Orientation: the patient directions of the rows (toward the right edge) and of the
  // columns (toward the bottom) as the file gives them; empty when it gives not both.
  std::string RowDirection, ColumnDirection;
  bool HasPlane = false;
  double Position[3] = {0, 0, 0};
  double Orientation[6] = {1, 0, 0, 0, 1, 0};
  double Spacing[2] = {1, 1};  // Pixel Spacing: row spacing, column spacing (1, 1 when absent)
  bool HasSpacing = false;
  double Aspect = 1;  // a pixel's height over its width as drawn: row over column spacing, else Pixel Aspect Ratio
  double ImagerSpacing[2] = {0, 0};
  bool HasImagerSpacing = false;
  std::vector<UltrasoundRegion> Regions;  // Sequence of Ultrasound Regions
  double SliceThickness = 0;
  double FrameRate = 0;  // frames per second of a cine (FramesPerSecond), 0 when the file gives none
  std::vector<OverlayPlane> Overlays;  // the image's graphic overlay planes of its frame
  std::vector<OverlayPlane> PixelDataOverlays;  // planes in unused bits of the samples, bits taken when decoded

  bool Grey() const { return Samples == 1 && Photometric != "PALETTE COLOR"; }
  bool Palette() const { return Samples == 1 && Photometric == "PALETTE COLOR" && !PaletteRed.Empty(); }
};

// The decoded pixels of one image.
struct DecodedImage {
  // Tells decoded images apart for the tables drawn from them, also when one is freed and
  // another takes its address.
  const uint64_t Serial = NextSerial();
  static uint64_t NextSerial() {
    static std::atomic<uint64_t> counter{0};  // images are decoded on several threads for a volume
    return ++counter;
  }
  int32_t Columns = 0, Rows = 0;
  bool Colour = false;
  std::vector<int32_t> Values;  // grey and palette: stored values, one per pixel
  std::vector<uint8_t> Rgb;     // colour: R, G, B per pixel
  // Smallest and largest modality values (grey only).
  double Minimum = 0, Maximum = 0;
  // The same over the pixels that are no padding (all pixels when every one is): the range of
  // the automatic and full-range windows.
  double NativeMinimum = 0, NativeMaximum = 0;
  // Smallest and largest stored values as the decoding saw them (grey only), so that a colour
  // table need not pass over the pixels again; unknown while the smallest exceeds the largest.
  int32_t StoredMinimum = 1, StoredMaximum = 0;
  // The graphic planes the frame keeps in bits of its samples above or below the stored ones.
  std::vector<OverlayPlane> Overlays;
  size_t Bytes() const { return Values.size() * sizeof(int32_t) + Rgb.size(); }
};

// What a file says of its frames' timing; 0 or empty where it says nothing.
struct CineTiming {
  double RecommendedRate = 0;           // Recommended Display Frame Rate, frames per second
  double FrameTime = 0;                 // Frame Time, ms per frame
  std::vector<double> FrameTimeVector;  // Frame Time Vector, ms from each frame's predecessor
  double CineRate = 0;                  // Cine Rate, frames per second
};
// The rate to play the frames at, 0 when none is given. The rate meant for display comes
// first; then the acquisition's timing that the Cine module requires (Frame Time, else the
// mean step of Frame Time Vector); the optional Cine Rate last.
double FramesPerSecond(const CineTiming& timing);

// Reads the header of the file (up to its pixel data); Error tells why it cannot be drawn.
ImageHeader ReadImageHeader(const std::string& path, int32_t frame);

// The files whose headers ReadImageHeaders has read, kept between its calls so that the frames
// of a multi-frame file are made from one reading of its header, not one each: the header of an
// enhanced image grows with its frames (an item of per-frame functional groups each). The last
// few files are kept; the reading threads share it, and a thread that needs a file another one
// is reading waits for that reading.
class HeaderFiles {
 public:
  HeaderFiles();
  ~HeaderFiles();
  HeaderFiles(const HeaderFiles&) = delete;
  HeaderFiles& operator=(const HeaderFiles&) = delete;
  // The header of the frame of the file, which is read when it is not kept.
  ImageHeader Read(const std::string& path, int32_t frame);
  // Lets go of the kept files.
  void Clear();

 private:
  struct File;
  std::mutex lock_;
  std::vector<std::pair<std::string, std::shared_ptr<File>>> files_;  // the last used last
};

// Reads the headers of images [first, first + count) of `paths` (the frame of image i is
// frames[i], 0 past the list's end) into out[0 .. count) on up to `threads` threads (this one
// included). No image is begun once `until` has passed, but for the first: returns n, the
// images read, always [first, first + n) whatever order the threads finished them in. The files
// are kept in `files` for the next call, else for this call only.
size_t ReadImageHeaders(const std::vector<std::string>& paths, const std::vector<int32_t>& frames, size_t first,
                        size_t count, ImageHeader* out, int threads,
                        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max(),
                        HeaderFiles* files = nullptr);
// Reads the file and decodes the header's frame; null with `error` set on failure.
std::shared_ptr<DecodedImage> DecodeImage(const ImageHeader& header, std::string& error);
// ReadImageHeader and DecodeImage in one reading of the file: its header into `header` (Error
// tells why it cannot be drawn) and the frame's pixels; null with `error` set on failure.
std::shared_ptr<DecodedImage> ReadAndDecodeImage(const std::string& path, int32_t frame, ImageHeader& header,
                                                 std::string& error);
// A LUT from its descriptor and data elements; empty when malformed or missing.
LookupTable ReadLut(ORN_dicom::iDDE* descriptor, ORN_dicom::iDDE* data, bool signedInput);
// The modality value of a stored value.
double ModalityValue(const ImageHeader& header, int32_t stored);

}  // namespace ORN_engine
