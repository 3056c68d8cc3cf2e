// Test-only: the image pixel attributes of a plain one-sample image, made through the typed
// element making and inserted into a data set, as tests and benchmarks build their images.
#pragma once

#include <cstdint>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/dataset/TanDDESet.h"
#include "dicom/elements/factory/MakeElement.h"

namespace ORN_dicom::testing {

struct PlainImage {
  uint16_t rows = 0, columns = 0;
  uint16_t bitsAllocated = 16, bitsStored = 12;
  bool isSigned = false;
  const char* photometric = "MONOCHROME2";
};

// Samples per Pixel, Photometric Interpretation, Rows, Columns, Bits Allocated, Bits Stored,
// High Bit (one below the bits stored) and Pixel Representation.
inline void InsertPixelAttributes(TanDDESet<iDDE>& set, iDDEFactory& f, const PlainImage& image) {
  set.Insert(MakeElement<tag::SamplesPerPixel>(f, uint16_t{1}));
  set.Insert(MakeElement<tag::PhotometricInterpretation>(f, image.photometric));
  set.Insert(MakeElement<tag::Rows>(f, image.rows));
  set.Insert(MakeElement<tag::Columns>(f, image.columns));
  set.Insert(MakeElement<tag::BitsAllocated>(f, image.bitsAllocated));
  set.Insert(MakeElement<tag::BitsStored>(f, image.bitsStored));
  set.Insert(MakeElement<tag::HighBit>(f, static_cast<uint16_t>(image.bitsStored - 1)));
  set.Insert(MakeElement<tag::PixelRepresentation>(f, uint16_t{image.isSigned}));
}

}  // namespace ORN_dicom::testing
