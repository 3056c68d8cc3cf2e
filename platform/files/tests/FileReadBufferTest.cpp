// The read buffer against std::ifstream on the same file: every position, read, peek and seek
// of a scripted walk gives what the standard file stream gives; and what is not a regular file
// is refused at once.
#include "platform/files/FileReadBuffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <istream>
#include <string>

#include "platform/files/tests/TempFolder.h"

namespace {

using platform::FileReadBuffer;

std::string Bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return s;
}

// One step of a walk, done on both streams.
struct Step {
  char op;       // 'r' read n, 's' seek to n from the beginning, 'e' seek to end + n, 'c' seek by n
                 // from here, 'p' peek, 'g' get one byte
  long long n;
};

void Walk(std::istream& a, std::istream& b, const std::vector<Step>& steps) {
  int k = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(k++) + " " + step.op + std::to_string(step.n));
    switch (step.op) {
      case 'r': {
        std::string x(static_cast<std::size_t>(step.n), '?'), y = x;
        a.read(x.data(), step.n);
        b.read(y.data(), step.n);
        EXPECT_EQ(a.gcount(), b.gcount());
        EXPECT_EQ(x, y);
        break;
      }
      case 's': a.seekg(step.n); b.seekg(step.n); break;
      case 'e': a.seekg(step.n, std::ios::end); b.seekg(step.n, std::ios::end); break;
      case 'c': a.seekg(step.n, std::ios::cur); b.seekg(step.n, std::ios::cur); break;
      case 'p': EXPECT_EQ(a.peek(), b.peek()); break;
      case 'g': EXPECT_EQ(a.get(), b.get()); break;
    }
    EXPECT_EQ(a.tellg(), b.tellg());
    EXPECT_EQ(a.good(), b.good());
    EXPECT_EQ(a.eof(), b.eof());
    if (!a.good()) a.clear();
    if (!b.good()) b.clear();
  }
}

TEST(FileReadBuffer, AnswersAsTheStandardFileStreamDoes) {
  vistrel_test::TempFolder folder;
  // Small buffers make every kind of step cross buffer edges.
  const std::string path = folder.Write("data.bin", Bytes(70000));
  const std::vector<std::vector<Step>> walks = {
      // a header read in small pieces, then the rest in one long read
      {{'s', 128}, {'r', 4}, {'r', 12}, {'g', 0}, {'p', 0}, {'r', 300}, {'r', 69555}, {'r', 10}},
      // seeks inside and outside the buffered bytes, backwards and forwards
      {{'r', 10}, {'c', -5}, {'r', 3}, {'c', 5000}, {'p', 0}, {'s', 2}, {'r', 40000}, {'c', -39000}, {'r', 7}},
      // the end: its position, a read that meets it, seeks before and past it
      {{'e', 0}, {'r', 1}, {'e', -10}, {'r', 20}, {'s', 69990}, {'r', 10}, {'g', 0}, {'s', 80000}, {'r', 5}},
      // a seek before the beginning fails and leaves the position
      {{'r', 100}, {'c', -1000}, {'r', 5}},
  };
  for (std::size_t bufferSize : {1u, 7u, 4096u, 8192u, 100000u}) {
    for (const auto& walk : walks) {
      SCOPED_TRACE("buffer " + std::to_string(bufferSize));
      FileReadBuffer buffer(path, bufferSize);
      ASSERT_TRUE(buffer.IsOpen());
      EXPECT_EQ(buffer.Size(), 70000);
      std::istream ours(&buffer);
      std::ifstream theirs(path, std::ios::binary);
      Walk(ours, theirs, walk);
    }
  }
}

TEST(FileReadBuffer, AnEmptyFileOpensAndEndsAtOnce) {
  vistrel_test::TempFolder folder;
  FileReadBuffer buffer(folder.Write("empty", ""));
  ASSERT_TRUE(buffer.IsOpen());
  std::istream in(&buffer);
  EXPECT_EQ(in.tellg(), 0);
  EXPECT_EQ(in.get(), std::char_traits<char>::eof());
  EXPECT_TRUE(in.eof());
}

TEST(FileReadBuffer, OnlyRegularFilesOpen) {
  vistrel_test::TempFolder folder;
  const std::string fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO without a writer would block an open for reading: it is refused instead.
  EXPECT_FALSE(FileReadBuffer(fifo).IsOpen());
  EXPECT_FALSE(FileReadBuffer(folder.Path()).IsOpen());
  EXPECT_FALSE(FileReadBuffer(folder / "missing").IsOpen());
  // A stream on a buffer that did not open fails at the first read.
  FileReadBuffer closed(folder / "missing");
  std::istream in(&closed);
  char c;
  EXPECT_FALSE(in.read(&c, 1));
  EXPECT_EQ(in.tellg(), -1);
}

}  // namespace
