// The interface of the data-set factories: making, merging and converting data sets in memory,
// and reading a data set from memory or a stream, whole or up to a stop tag.
#pragma once

#include <cstdint>
#include <istream>

#include "dicom/elements/dataset/TanDDESet.h"
#include "dicom/elements/dataset/TanIOD.h"

namespace ORN_dicom {

class iIODFactory {
 public:
  virtual ~iIODFactory() = default;

  // Data sets in memory: an empty object of the factory's kind (null with a message when none
  // can be had); the elements of several sets re-encoded into one target; one set converted
  // element by element (group lengths above group 0002 left out; private elements that cannot
  // be converted left out when tolerate is true); the same conversion for pointer arguments.
  virtual TanIOD* MakeIOD() = 0;
  virtual bool AddDDEsFromSets(TanDDESet<iDDE>* target, int32_t count, TanDDESet<iDDE>** sets) = 0;
  virtual bool ConvertIOD(TanDDESet<iDDE>& target, TanDDESet<iDDE>& source, bool tolerate) = 0;
  virtual bool ConvertIODPtr(TanDDESet<iDDE>* target, TanDDESet<iDDE>* source, bool tolerate) = 0;

  // count: in, the bytes available from block; out, the bytes consumed.
  virtual bool ReadFromMemory(TanDDESet<iDDE>& target, const void* block, uint32_t& count, bool skip) = 0;
  virtual bool ReadFromMemoryUntilTag(TanDDESet<iDDE>& target, const void* block, uint32_t& count, uint16_t stopGroup,
                                      uint16_t stopElement, bool skip) = 0;
  virtual bool ReadFromStream(TanDDESet<iDDE>& target, std::istream& in, uint32_t& count, bool skip) = 0;
  virtual bool ReadFromStreamUntilTag(TanDDESet<iDDE>& target, std::istream& in, uint32_t& count, uint16_t stopGroup,
                                      uint16_t stopElement, bool skip) = 0;
  virtual const char* GetLastMessage() = 0;

  // The reads up to a stop tag also end in front of a tag below this one (the meta group
  // read ends at the first element outside group 0002, whichever side of it): files whose data
  // set starts with command-group elements, as some archives leave them, failed to load when
  // the meta read took those in its own explicit encoding.
  uint32_t FLowestTag = 0;
  // The end of the stream (an absolute position) when the caller knows it; -1 makes a stream
  // reader find it by seeking, which drops the stream's buffer.
  int64_t FKnownStreamEnd = -1;
  // The whole-stream reader leaves a top-level pixel data value of defined length in the stream
  // when it lies inside the stream's end: the set gets the element empty, the value is stepped
  // over. Anything else about the element (its header, an undefined length) reads as always.
  bool FPassOverPixelValue = false;
  // The length of the pixel data value the last read stepped over; 0 when it stepped over none.
  uint64_t FPassedOverLength = 0;
};

}  // namespace ORN_dicom
