/*
 * Passes the program's codec calls on to a component's COM object and turns the COM status into
 * the answers the interfaces promise. Operations that report success go through Succeeded, while
 * HasFrame and the integer getters bypass it and hand back the component's own number. The
 * wrappers keep no state besides the held pointer and check neither arguments nor the order of
 * calls, so both are left to the caller and the component.
 */
#include "codecs/CodecWrappers.h"

namespace {
// An HRESULT carries failure in its sign bit: 0x80004005 is negative and fails, while 0 and the
// positive S_FALSE (1) both count as success.
bool Succeeded(platform::com::HRESULT status) { return status >= 0; }
}  // namespace

namespace ORN_decompressor {

bool TgbJpegDecompressorWrapper::Decode(const uint8_t* data, uint32_t length) {
  return FCom != nullptr && Succeeded(FCom->Decode(data, length));
}
bool TgbJpegDecompressorWrapper::DecodeInColourSpace(const uint8_t* data, uint32_t length, int32_t colourSpace) {
  return FCom != nullptr && Succeeded(FCom->DecodeInColourSpace(data, length, colourSpace));
}
bool TgbJpegDecompressorWrapper::Reset() { return FCom != nullptr && Succeeded(FCom->Reset()); }
// Returned untested, because Succeeded would merge 0 and 1 into one answer.
int32_t TgbJpegDecompressorWrapper::HasFrame() { return FCom != nullptr ? FCom->HasFrame() : 0; }
bool TgbJpegDecompressorWrapper::GetPixels(void* destination) {
  return FCom != nullptr && Succeeded(FCom->GetPixels(destination));
}

// Name stands for both the wrapper's method and the COM method, so this fits only getters named
// alike on both sides.
#define GETTER(Name)                         \
  int32_t TgbJpegDecompressorWrapper::Name() { \
    int32_t value = 0;                       \
    if (FCom != nullptr) FCom->Name(&value); \
    return value;                            \
  }
GETTER(GetWidth)
GETTER(GetHeight)
GETTER(GetComponentCount)
GETTER(GetBitDepth)
GETTER(GetPrecision)
GETTER(GetFrameMarker)
#undef GETTER

bool TgbRLEDecompressorWrapper::DecodeRGB(int32_t columns, int32_t rows, uint8_t planar, const uint8_t* source,
                                          uint32_t length, uint8_t* destination) {
  return FCom != nullptr && Succeeded(FCom->DecodeRGB(columns, rows, planar, source, length, destination));
}
bool TgbRLEDecompressorWrapper::Decode(int32_t columns, int32_t rows, int32_t bits, const uint8_t* source,
                                       uint32_t length, uint8_t* destination) {
  return FCom != nullptr && Succeeded(FCom->Decode(columns, rows, bits, source, length, destination));
}

}  // namespace ORN_decompressor

namespace ORN_compressor {

bool TgbJpegCompressorWrapper::Initialize(int32_t mode, int32_t bitDepth, uint8_t quality) {
  return FCom != nullptr && Succeeded(FCom->Initialize(mode, bitDepth, quality));
}
// The numbers differ on the COM side: Reserved2 calls Reserved4 and Reserved3 calls Reserved5.
bool TgbJpegCompressorWrapper::Reserved2() { return FCom != nullptr && Succeeded(FCom->Reserved4()); }
bool TgbJpegCompressorWrapper::Reserved3() { return FCom != nullptr && Succeeded(FCom->Reserved5()); }
bool TgbJpegCompressorWrapper::Encode(int32_t columns, int32_t rows, int32_t samplesPerPixel, int32_t* bitDepth,
                                      int32_t* pixelRepresentation, const uint8_t* source, uint8_t* destination,
                                      uint32_t* length, int32_t reserved1, int32_t reserved2, double* rescaleSlope,
                                      double* rescaleIntercept) {
  if (FCom == nullptr) {
    // The length came in as the capacity; left alone, it would read as a compressed size.
    if (length != nullptr) *length = 0;
    return false;
  }
  return Succeeded(FCom->Encode(columns, rows, samplesPerPixel, bitDepth, pixelRepresentation, source, destination,
                                length, reserved1, reserved2, rescaleSlope, rescaleIntercept));
}

// The RLE encoders hand the component the destination's room in the length (it writes no further)
// and give 0 when the component's call fails: the length a failed call leaves would be taken by
// the caller as an encoded frame of that length, a failed encode told as success.
uint32_t TgbRLECompressorWrapper::EncodeRGB(int32_t columns, int32_t rows, uint8_t interleaved,
                                            const uint8_t* source, uint8_t* destination, uint32_t capacity) {
  uint32_t length = capacity;
  if (FCom == nullptr) return 0;
  // With a capacity of 1000 and a component that sets 640, the caller gets 640; a negative status
  // gives 0 even if length still holds 1000.
  if (!Succeeded(FCom->EncodeRGB(columns, rows, interleaved, source, destination, &length))) return 0;
  return length;
}
uint32_t TgbRLECompressorWrapper::Encode(int32_t columns, int32_t rows, int32_t bits, const uint8_t* source,
                                         uint8_t* destination, uint32_t capacity) {
  uint32_t length = capacity;
  if (FCom == nullptr) return 0;
  if (!Succeeded(FCom->Encode(columns, rows, bits, source, destination, &length))) return 0;
  return length;
}

}  // namespace ORN_compressor
