// The pixel description of an MPR slice: eight signed 16-bit numbers (Rows, Columns, samples,
// bits allocated, stored, high bit, a spare value, pixel representation) and the photometric
// interpretation ended by a NUL. Every value is read as it stands, a negative Rows or Columns
// too; the image builder refuses a slice whose size is not positive.
#pragma once

#include <cstdint>
#include <string>

#include "derived/mpr/IStreamed.h"

namespace ORN_vistrel {

class IPixelMacro : public IStreamed {
 public:
  virtual int16_t GetRows() const = 0;
  virtual void SetRows(int16_t v) = 0;
  virtual int16_t GetColumns() const = 0;
  virtual void SetColumns(int16_t v) = 0;
  virtual int16_t GetSamplesPerPixel() const = 0;
  virtual void SetSamplesPerPixel(int16_t v) = 0;
  virtual int16_t GetBitsAllocated() const = 0;
  virtual void SetBitsAllocated(int16_t v) = 0;
  virtual int16_t GetBitsStored() const = 0;
  virtual void SetBitsStored(int16_t v) = 0;
  virtual int16_t GetHighBit() const = 0;
  virtual void SetHighBit(int16_t v) = 0;
  virtual int16_t GetSpareValue() const = 0;
  virtual void SetSpareValue(int16_t v) = 0;
  virtual int16_t GetPixelRepresentation() const = 0;
  virtual void SetPixelRepresentation(int16_t v) = 0;
  virtual const char* GetPhotometricInterpretation() const = 0;
  virtual void SetPhotometricInterpretation(const char* text) = 0;

 protected:
  ~IPixelMacro() = default;
};

class TanPixelMacro final : public IPixelMacro {
 public:
  int16_t GetRows() const override { return FValues[0]; }
  void SetRows(int16_t v) override { FValues[0] = v; }
  int16_t GetColumns() const override { return FValues[1]; }
  void SetColumns(int16_t v) override { FValues[1] = v; }
  int16_t GetSamplesPerPixel() const override { return FValues[2]; }
  void SetSamplesPerPixel(int16_t v) override { FValues[2] = v; }
  int16_t GetBitsAllocated() const override { return FValues[3]; }
  void SetBitsAllocated(int16_t v) override { FValues[3] = v; }
  int16_t GetBitsStored() const override { return FValues[4]; }
  void SetBitsStored(int16_t v) override { FValues[4] = v; }
  int16_t GetHighBit() const override { return FValues[5]; }
  void SetHighBit(int16_t v) override { FValues[5] = v; }
  int16_t GetSpareValue() const override { return FValues[6]; }
  void SetSpareValue(int16_t v) override { FValues[6] = v; }
  int16_t GetPixelRepresentation() const override { return FValues[7]; }
  void SetPixelRepresentation(int16_t v) override { FValues[7] = v; }
  const char* GetPhotometricInterpretation() const override { return FPhotometric.c_str(); }
  void SetPhotometricInterpretation(const char* text) override { FPhotometric = text != nullptr ? text : ""; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  int16_t FValues[8] = {};
  std::string FPhotometric;
};

}  // namespace ORN_vistrel
