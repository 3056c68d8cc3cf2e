// One secondary MPR data file in memory: the slice the rendering engine computed, with its pixel
// description, plane geometry, source stack positions, window and pixels, each part read and
// written in the file's order (little endian, no header). Every part is an interface with a
// concrete class that owns its sub-parts; interfaces are never deleted through.
//
// Reading refuses what the file cannot hold: a pixel byte count larger than the bytes left in
// the stream fails before anything is allocated (in a stream that cannot tell, such as a pipe,
// after at most 1 MiB beyond the bytes that came), and Rows or Columns outside the signed 16-bit
// range (negative values) fail instead of wrapping.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace ORN_vistrel {

class IStreamed {
 public:
  virtual bool Read(std::istream& in) = 0;
  virtual bool Write(std::ostream& out) const = 0;

 protected:
  ~IStreamed() = default;
};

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

class IPoint3d : public IStreamed {
 public:
  virtual double GetX() const = 0;
  virtual void SetX(double v) = 0;
  virtual double GetY() const = 0;
  virtual void SetY(double v) = 0;
  virtual double GetZ() const = 0;
  virtual void SetZ(double v) = 0;

 protected:
  ~IPoint3d() = default;
};

class IImageOrientation : public IStreamed {
 public:
  IPoint3d* FRowVector = nullptr;
  IPoint3d* FColumnVector = nullptr;

 protected:
  ~IImageOrientation() = default;
};

class IPixelSpacing : public IStreamed {
 public:
  virtual double GetRowSpacing() const = 0;
  virtual void SetRowSpacing(double v) = 0;
  virtual double GetColumnSpacing() const = 0;
  virtual void SetColumnSpacing(double v) = 0;

 protected:
  ~IPixelSpacing() = default;
};

class IImagePlane : public IStreamed {
 public:
  virtual double GetSliceThickness() const = 0;
  virtual void SetSliceThickness(double v) = 0;
  virtual double GetSliceLocation() const = 0;
  virtual void SetSliceLocation(double v) = 0;
  IPoint3d* FPosition = nullptr;
  IImageOrientation* FOrientation = nullptr;
  IPixelSpacing* FPixelSpacing = nullptr;

 protected:
  ~IImagePlane() = default;
};

class ISourceImageIndxes : public IStreamed {
 public:
  virtual bool IsEmpty() const = 0;
  virtual int32_t GetCount() const = 0;
  virtual void SetCount(int32_t v) = 0;
  virtual int32_t GetFirst() const = 0;
  virtual void SetFirst(int32_t v) = 0;
  // first + i for i below the count (compared unsigned), else -1.
  virtual int32_t IndexAt(uint32_t i) const = 0;

 protected:
  ~ISourceImageIndxes() = default;
};

class IWindowLevel : public IStreamed {
 public:
  virtual double GetWidth() const = 0;
  virtual void SetWidth(double v) = 0;
  virtual double GetCenter() const = 0;
  virtual void SetCenter(double v) = 0;

 protected:
  ~IWindowLevel() = default;
};

class IPixelData : public IStreamed {
 public:
  virtual const uint8_t* GetData() const = 0;
  virtual uint32_t GetSize() const = 0;
  virtual void Assign(const void* data, uint32_t size) = 0;

 protected:
  ~IPixelData() = default;
};

class ISecondaryMprData : public IStreamed {
 public:
  IPixelMacro* FPixelMacro = nullptr;
  IImagePlane* FImagePlane = nullptr;
  ISourceImageIndxes* FSourceImageIndxes = nullptr;
  IWindowLevel* FWindowLevel = nullptr;
  IPixelData* FPixelData = nullptr;

 protected:
  ~ISecondaryMprData() = default;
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

class TanPoint3d final : public IPoint3d {
 public:
  double GetX() const override { return FX; }
  void SetX(double v) override { FX = v; }
  double GetY() const override { return FY; }
  void SetY(double v) override { FY = v; }
  double GetZ() const override { return FZ; }
  void SetZ(double v) override { FZ = v; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  double FX = 0, FY = 0, FZ = 0;
};

class TanImageOrientation final : public IImageOrientation {
 public:
  TanImageOrientation();
  TanImageOrientation(const TanImageOrientation&) = delete;
  TanImageOrientation& operator=(const TanImageOrientation&) = delete;
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  TanPoint3d FRow, FColumn;
};

class TanPixelSpacing final : public IPixelSpacing {
 public:
  double GetRowSpacing() const override { return FRow; }
  void SetRowSpacing(double v) override { FRow = v; }
  double GetColumnSpacing() const override { return FColumn; }
  void SetColumnSpacing(double v) override { FColumn = v; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  double FRow = 0, FColumn = 0;
};

class TanImagePlane final : public IImagePlane {
 public:
  TanImagePlane();
  TanImagePlane(const TanImagePlane&) = delete;
  TanImagePlane& operator=(const TanImagePlane&) = delete;
  double GetSliceThickness() const override { return FThickness; }
  void SetSliceThickness(double v) override { FThickness = v; }
  double GetSliceLocation() const override { return FLocation; }
  void SetSliceLocation(double v) override { FLocation = v; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  TanPoint3d FPositionPart;
  TanImageOrientation FOrientationPart;
  TanPixelSpacing FSpacingPart;
  double FThickness = 0, FLocation = 0;
};

class TanSourceImageIndxes final : public ISourceImageIndxes {
 public:
  bool IsEmpty() const override { return FCount == 0; }
  int32_t GetCount() const override { return FCount; }
  void SetCount(int32_t v) override { FCount = v; }
  int32_t GetFirst() const override { return FFirst; }
  void SetFirst(int32_t v) override { FFirst = v; }
  int32_t IndexAt(uint32_t i) const override { return i < uint32_t(FCount) ? int32_t(uint32_t(FFirst) + i) : -1; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  int32_t FFirst = 0, FCount = 0;
};

class TanWindowLevel final : public IWindowLevel {
 public:
  double GetWidth() const override { return FWidth; }
  void SetWidth(double v) override { FWidth = v; }
  double GetCenter() const override { return FCenter; }
  void SetCenter(double v) override { FCenter = v; }
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  double FWidth = 0, FCenter = 0;
};

class TanPixelData final : public IPixelData {
 public:
  const uint8_t* GetData() const override { return FBytes.empty() ? nullptr : FBytes.data(); }
  uint32_t GetSize() const override { return uint32_t(FBytes.size()); }
  void Assign(const void* data, uint32_t size) override;
  // The count must not exceed the bytes left in the stream; a stream that cannot tell is read
  // in pieces of 1 MiB, so a count beyond its end costs at most one piece more.
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  std::vector<uint8_t> FBytes;
};

class TanSecondaryMprData final : public ISecondaryMprData {
 public:
  TanSecondaryMprData();
  TanSecondaryMprData(const TanSecondaryMprData&) = delete;
  TanSecondaryMprData& operator=(const TanSecondaryMprData&) = delete;
  bool Read(std::istream& in) override;
  bool Write(std::ostream& out) const override;

 private:
  TanPixelMacro FMacro;
  TanImagePlane FPlane;
  TanSourceImageIndxes FIndexes;
  TanWindowLevel FWindow;
  TanPixelData FPixels;
};

// Opens the file as binary and reads the root object; false when it cannot be opened or read.
bool ReadMprDataFile(ISecondaryMprData& data, const std::string& path);

}  // namespace ORN_vistrel
