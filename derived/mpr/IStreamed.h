// The base of every part of a secondary MPR data file: read from and written to a stream in the
// file's order (little endian, no header). Parts are never deleted through it.
#pragma once

#include <istream>
#include <ostream>

namespace ORN_vistrel {

class IStreamed {
 public:
  virtual bool Read(std::istream& in) = 0;
  virtual bool Write(std::ostream& out) const = 0;

 protected:
  ~IStreamed() = default;
};

}  // namespace ORN_vistrel
