/*
 * Feeds one input to the data-file reader twice, through a seekable and an unseekable stream, and
 * once to the projection-record reader. Whatever reads successfully is written again and compared
 * with the input, and a broken expectation aborts so that the fuzzer notices it.
 */
#include "derived/mpr/fuzz/FuzzEntries.h"

#include <cstdlib>
#include <cstring>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "derived/mpr/SecondaryMprData.h"
#include "protocol/MprRecords.h"

namespace ORN_vistrel::fuzz {
namespace {

// Unlike assert, this still checks in a build with NDEBUG.
void Require(bool condition) {
  if (!condition) std::abort();
}

// The bytes as a stream that cannot seek, so cannot tell how many bytes are left.
class UnseekableBuffer : public std::streambuf {
 public:
  // The stream buffer's default seek fails, so tellg answers -1 and the pixel reader takes its
  // piecewise path. The cast only satisfies setg; the bytes are just read.
  UnseekableBuffer(const uint8_t* data, size_t size) {
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
    setg(begin, begin, begin + size);
  }
};

// The data file read from `in`; on success, the bytes it was read from, written again.
bool ReadDataFile(std::istream& in, std::string& written) {
  TanSecondaryMprData record;
  if (!record.Read(in)) return false;
  std::ostringstream out;
  Require(record.Write(out));
  written = out.str();
  Require(record.FPixelData->GetSize() == 0 || record.FPixelData->GetData() != nullptr);
  return true;
}

}  // namespace

int ReadMprInput(const uint8_t* data, size_t size) {
  int read = 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream file(bytes);
  std::string fromFile;
  if (ReadDataFile(file, fromFile)) {
    // Compared as a prefix, since bytes may follow the record: of 100 input bytes, a 60-byte
    // record has to match the first 60.
    Require(fromFile.size() <= size && std::memcmp(fromFile.data(), data, fromFile.size()) == 0);
    read |= 1;
  }
  UnseekableBuffer pipeBuffer(data, size);
  std::istream pipe(&pipeBuffer);
  std::string fromPipe;
  Require(ReadDataFile(pipe, fromPipe) == ((read & 1) != 0));
  // After two failed reads both strings are still empty, so this holds then too.
  Require(fromPipe == fromFile);

  ORN_image::engine_msg::MprProjectionRecord record;
  std::string error;
  if (ORN_image::engine_msg::ReadMprProjectionRecord(data, size, record, error)) {
    const std::vector<uint8_t> again = ORN_image::engine_msg::WriteMprProjectionRecord(record);
    Require(again.size() <= size && std::memcmp(again.data(), data, again.size()) == 0);
    read |= 2;
  } else {
    // A refused record must come with a reason.
    Require(!error.empty());
  }
  return read;
}

}  // namespace ORN_vistrel::fuzz
