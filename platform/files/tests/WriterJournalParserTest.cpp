// The journal's parser is total: every run of bytes gives the journal's content or the reason it
// cannot be read, never an exception, and a record cut short by a kill is only ignored.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/WriterJournalFormat.h"
#include "platform/files/WriterJournalParser.h"

using namespace std::string_literals;
using platform::writer_journal::ParseJournal;

namespace {

// The shape a batch's temporary must have to be read: an absolute path whose last part is a dot,
// the target's name, ".vtmp-" and 16 hex digits. The rows below that swap it for "/set/victim.txt"
// or drop the leading folder are refused because of this.
const std::string kTemporary = "/set/.IM1.vtmp-0123456789abcdef";
// A stamp as text, split by colons: device 2049, inode 131, size 4096, then the time of
// modification. Five parts are read here and four in the "@1234" row, while two or six are
// refused.
const std::string kStamp = "2049:131:4096:1700000000000000000:1700000000000000001";

// A batch record of one exchange, with the fields given.
std::string OneExchange(const std::string& serial, const std::string& count, const std::string& temporary,
                        const std::string& made, const std::string& old = kStamp) {
  // Fields in order: label, serial, time, count, then target, temporary, made and old stamp for
  // the exchange, each ended by a zero byte. The s suffix is needed: a plain literal turned into a
  // string would stop at its first zero byte.
  return "B/set\0"s + serial + '\0' + "1700000000000000000\0"s + count + '\0' + "/set/IM1\0"s + temporary + '\0' + made +
         '\0' + old + '\0';
}

// The same in the form with the exchanges' folders.
std::string OneExchangeInItsFolder(const std::string& folder) {
  // The literals are split after each \0 that a digit follows: written in one piece, "\01" would
  // be an octal escape for a single byte of value 1. The suffix on the last piece holds for the
  // whole joined literal. The folder, device:inode with an optional @ and file system, comes last.
  return "F/set\0" "1\0" "1700000000000000000\0" "1\0" "/set/IM1\0"s + kTemporary + '\0' + kStamp + '\0' + kStamp +
         '\0' + folder + '\0';
}

// A missing end and a bad field are told apart. Cutting 5 bytes off the batch takes its last zero
// byte and four digits, so the record has no end and is dropped, while the "+" before it still
// counts. A folder "2049" that does have its ending zero is complete but wrong, and the whole
// journal is refused. Likewise a zero byte at the very start means an empty journal, even with a
// record behind it, but an empty record after a good one is an error.
TEST(WriterJournalParser, EveryInputGivesItsContentOrAReason) {
  const std::string batch = OneExchange("1", "1", kTemporary, kStamp);
  const struct {
    const char* what;
    std::string bytes;
    bool readable;
    // Temporaries recorded with "+" and not yet ended with "-", and batches read. Both are
    // compared for readable rows only; the zeros in refused rows are fillers.
    std::size_t outstanding, batches;
  } cases[] = {
      {"nothing", "", true, 0, 0},
      {"a temporary", "+" + kTemporary + '\0', true, 1, 0},
      {"a temporary and its end", "+" + kTemporary + '\0' + "-" + kTemporary + '\0', true, 0, 0},
      {"a record cut short by a kill", "+" + kTemporary + '\0' + "+/set/.IM2.vtmp-01", true, 1, 0},
      {"a batch", "+" + kTemporary + '\0' + batch, true, 1, 1},
      {"a batch cut short", "+" + kTemporary + '\0' + batch.substr(0, batch.size() - 5), true, 1, 0},
      {"a batch, one exchange made and told", batch + "=1\0" "0\0"s + kStamp + '\0' + kStamp + '\0' + "T1\0"s, true, 0, 1},
      {"a device of 21 digits", OneExchange("1", "1", kTemporary, "999999999999999999999:1:1:1:1"), false, 0, 0},
      {"an inode of 41 digits", OneExchange("1", "1", kTemporary, "1:" + std::string(41, '9') + ":1:1:1"), false, 0, 0},
      {"a size past 64 bits", OneExchange("1", "1", kTemporary, "1:1:18446744073709551616:1:1"), false, 0, 0},
      {"a signed size", OneExchange("1", "1", kTemporary, "1:1:+1:1:1"), false, 0, 0},
      {"a time before 1970", OneExchange("1", "1", kTemporary, "1:1:1:-5:1"), true, 0, 1},
      {"a stamp of six parts", OneExchange("1", "1", kTemporary, kStamp + ":1"), false, 0, 0},
      {"a stamp of an earlier form", OneExchange("1", "1", kTemporary, "2049:131"), false, 0, 0},
      {"a count of 20 digits", OneExchange("1", "99999999999999999999", kTemporary, kStamp), false, 0, 0},
      {"a count past what the bytes hold", OneExchange("1", "999999", kTemporary, kStamp), false, 0, 0},
      {"a serial that is no number", OneExchange("one", "1", kTemporary, kStamp), false, 0, 0},
      {"a serial twice", batch + batch, false, 0, 0},
      {"a batch's temporary without a temporary's name", OneExchange("1", "1", "/set/victim.txt", kStamp), false, 0, 0},
      {"a batch's temporary by a relative path", OneExchange("1", "1", ".IM1.vtmp-0123456789abcdef", kStamp), false, 0, 0},
      {"an exchange of no batch", "=7\0" "0\0"s + kStamp + '\0' + kStamp + '\0', false, 0, 0},
      {"an exchange past its batch", batch + "=1\0" "1\0"s + kStamp + '\0' + kStamp + '\0', false, 0, 0},
      {"an exchange numbered past 64 bits", batch + "=1\0" "99999999999999999999\0"s + kStamp + '\0' + kStamp + '\0',
       false, 0, 0},
      {"told of no batch", "T3\0"s, false, 0, 0},
      {"a batch with its folders, done and told it waits", OneExchangeInItsFolder("2049:77") + "D1\0W1\0"s, true, 0, 1},
      {"a batch with its folders cut short in its folder",
       OneExchangeInItsFolder("2049:77").substr(0, OneExchangeInItsFolder("2049:77").size() - 3), true, 0, 0},
      {"a batch's folder without its inode", OneExchangeInItsFolder("2049"), false, 0, 0},
      {"a batch's folder of three parts", OneExchangeInItsFolder("2049:77:1"), false, 0, 0},
      {"a batch's folder with its file system", OneExchangeInItsFolder("2049:77@1234"), true, 0, 1},
      {"a folder's file system that is no number", OneExchangeInItsFolder("2049:77@uuid"), false, 0, 0},
      {"a folder's file system of none", OneExchangeInItsFolder("2049:77@0"), false, 0, 0},
      {"a folder's file system twice", OneExchangeInItsFolder("2049:77@1@2"), false, 0, 0},
      {"a stamp with its file system", OneExchange("1", "1", kTemporary, "2049:131@1234:4096:17"), true, 0, 1},
      {"a stamp's file system past 64 bits", OneExchange("1", "1", kTemporary, "2049:131@18446744073709551616:4096:17"),
       false, 0, 0},
      {"done of no batch", "D3\0"s, false, 0, 0},
      {"a batch its writer put back", batch + "U1\0"s, true, 0, 1},
      {"put back of no batch", batch + "U2\0"s, false, 0, 0},
      {"waiting told of no batch", batch + "W2\0"s, false, 0, 0},
      {"a batch of an earlier version", "X/set\0" "1\0/set/IM1\0"s + kTemporary + '\0' + "1:2\0" "1:3\0"s, false, 0, 0},
      {"a kind no writer writes", "+" + kTemporary + '\0' + "Q/set\0"s, false, 0, 0},
      {"a zero byte first, as a power cut leaves a journal's block", "\0"s + "+" + kTemporary + '\0', true, 0, 0},
      {"a temporary by a relative path", "+set/x\0"s, false, 0, 0},
      {"zero bytes only, as a power cut leaves a journal's block", std::string(4096, '\0'), true, 0, 0},
      {"an empty record", "+" + kTemporary + '\0' + '\0', false, 0, 0},
  };
  // Numbers are tried just past their limits: 18446744073709551616 is 2^64, one more than 64 bits
  // hold. Exchanges count from 0, so in a batch of one, "=1" with index 0 is read and with index 1
  // is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::writer_journal::JournalContent content = ParseJournal(c.bytes);
    // An empty reason is the parser's sign of success, so this one comparison covers both outcomes
    // and prints the reason when they differ.
    EXPECT_EQ(content.unreadable.empty(), c.readable) << content.unreadable;
    if (!c.readable) continue;
    EXPECT_EQ(content.outstanding.size(), c.outstanding);
    EXPECT_EQ(content.batches.size(), c.batches);
  }
}

// A journal of this version is read frame by frame: a torn end (a frame cut short, zeros to the
// end of a block, bytes of nothing, a frame whose last bytes were never written) is where the
// journal ends, and `whole` says where that is; a frame that does not check with a whole frame
// after it is damage. A whole frame whose record does not read is damage too.
TEST(WriterJournalParser, AFramedJournalEndsAtItsFirstFrameThatDoesNotCheck) {
  namespace wj = platform::writer_journal;
  // The three frames are kept apart because their sizes give the offsets the rows expect. The
  // order matters: the third reports exchange 0 of serial 1, which has to be announced by the
  // batch before it.
  const std::string first = wj::Framed(wj::TemporaryRecord(kTemporary));
  const std::string batch = wj::Framed(OneExchangeInItsFolder("2049:77"));
  const std::string made = wj::Framed("=1\0" "0\0"s + kStamp + '\0' + kStamp + '\0');
  const std::string journal = first + batch + made;
  // Flips one bit, so the byte is sure to change while the journal's length and the frame
  // boundaries stay as they were. Size minus 20 falls in the last frame, first.size() + 20 in the
  // middle one, and 5 just behind the first frame's four-byte mark.
  const auto flipped = [&](std::size_t at) {
    std::string bytes = journal;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    bool readable;
    // The offset just past the last frame that checks. Trailing zeros or stray bytes are not
    // counted, so a padded journal of 4096 bytes still gives journal.size(); with the last frame
    // damaged it is first.size() + batch.size().
    std::size_t whole, batches;
    // Whether the exchange reads as made, which depends on the third frame having survived.
    bool exchanged;
  } cases[] = {
      {"whole", journal, true, journal.size(), 1, true},
      {"its last frame cut 10 bytes short", journal.substr(0, journal.size() - 10), true, first.size() + batch.size(), 1,
       false},
      {"zeros to the end of its block", journal + std::string(4096 - journal.size(), '\0'), true, journal.size(), 1, true},
      {"five bytes of nothing after it", journal + "\x07garb", true, journal.size(), 1, true},
      {"a frame's mark and nothing more", journal + "\xFEVJR", true, journal.size(), 1, true},
      {"a byte of its last frame wrong", flipped(journal.size() - 20), true, first.size() + batch.size(), 1, false},
      {"a byte of its middle frame wrong", flipped(first.size() + 20), false, 0, 0, false},
      {"a byte of its first frame's length wrong", flipped(5), false, 0, 0, false},
      {"a frame of a record that does not read", first + wj::Framed("Q\0"s) + made, false, 0, 0, false},
      {"a frame with a field more than its kind", first + wj::Framed("T1\0" "2\0"s), false, 0, 0, false},
      {"a frame of a record short of its fields", first + wj::Framed("=1\0"s), false, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const wj::JournalContent content = ParseJournal(c.bytes);
    EXPECT_EQ(content.unreadable.empty(), c.readable) << content.unreadable;
    if (!c.readable) continue;
    EXPECT_TRUE(content.framed);
    EXPECT_EQ(content.whole, c.whole);
    // Stops the test here on a mismatch, as the next line indexes the first batch. Each readable
    // row expects exactly one.
    ASSERT_EQ(content.batches.size(), c.batches);
    EXPECT_EQ(content.batches[0].exchanges[0].exchanged, c.exchanged);
    // The first frame survives in each readable row and no "-" record follows it, so the temporary
    // is still outstanding even where the exchange was made.
    EXPECT_EQ(content.outstanding.count(kTemporary), 1u);
  }
}

// A journal an earlier version left (its records unframed) is still read, and a record cut short
// at its end is where its whole records end.
TEST(WriterJournalParser, AnUnframedJournalOfAnEarlierVersionIsRead) {
  const std::string batch = OneExchangeInItsFolder("2049:77");
  const std::string journal = "+" + kTemporary + '\0' + batch;
  // The added record has its serial and index, each properly ended, but neither stamp. At the end
  // of an unframed journal that counts as cut short; a whole frame holding a record short of its
  // fields is refused instead, as the test above shows.
  const platform::writer_journal::JournalContent content = ParseJournal(journal + "=1\0" "0\0"s);
  ASSERT_TRUE(content.unreadable.empty()) << content.unreadable;
  EXPECT_FALSE(content.framed);
  // The 5 bytes of the unfinished record are left out of the whole part.
  EXPECT_EQ(content.whole, journal.size());
  EXPECT_EQ(content.batches.size(), 1u);
}

// What the writer records reads back as it was written.
TEST(WriterJournalParser, ReadsBackWhatTheWriterRecords) {
  namespace wj = platform::writer_journal;
  wj::Batch batch;
  batch.label = "/set";
  // The largest 64-bit value, to show that serials are read over the full unsigned range; the time
  // of -1 below does the same for a sign.
  batch.serial = 18446744073709551615ull;
  batch.madeAt = -1;
  wj::Exchange& exchange = batch.exchanges.emplace_back();
  exchange.target = "/set/IM1";
  exchange.temporary = kTemporary;
  // Device, inode and file system, then size and modification time. The time is the smallest
  // signed 64-bit value, written as a subtraction because 9223372036854775808 does not fit a long
  // long before the minus is applied.
  exchange.made = {{18446744073709551615ull, 7, 18446744073709551613ull}, 18446744073709551615ull,
                   -9223372036854775807ll - 1};
  // An empty stamp has to survive the trip as well: it must read back as not known, instead of as
  // a file with zeros for its numbers.
  exchange.old = {};
  exchange.folder = {18446744073709551615ull, 18446744073709551614ull, 5};
  std::string text;
  ASSERT_TRUE(wj::BatchRecord(batch, text));
  // Device 1, inode 2, size 3, modified 4, with no file system given, so its text has no such part
  // and 0 is expected back.
  const platform::FileStamp target{{1, 2}, 3, 4};
  // "W" is an earlier version's record that it told the batch waits: read, and ignored.
  text += wj::TemporaryRecord(kTemporary) + wj::ExchangeMadeRecord(batch.serial, 0, target, {}) +
          wj::DoneRecord(batch.serial) + "W" + std::to_string(batch.serial) + '\0' + wj::ToldRecord(batch.serial);
  // The records are joined without frames, with the batch first, since made, done and told records
  // are refused when their serial names no batch read so far.
  const wj::JournalContent content = ParseJournal(text);
  ASSERT_TRUE(content.unreadable.empty()) << content.unreadable;
  ASSERT_EQ(content.batches.size(), 1u);
  const wj::Batch& read = content.batches[0];
  EXPECT_EQ(read.label, "/set");
  EXPECT_EQ(read.serial, batch.serial);
  EXPECT_EQ(read.madeAt, -1);
  EXPECT_TRUE(read.told);
  EXPECT_TRUE(read.done);
  EXPECT_FALSE(read.undone);
  // Appending the undone record to the same text changes this one answer from the false above.
  // at() throws if the journal was refused, where [] on an empty list would be undefined.
  EXPECT_TRUE(ParseJournal(text + wj::UndoneRecord(batch.serial)).batches.at(0).undone);
  ASSERT_EQ(read.exchanges.size(), 1u);
  EXPECT_EQ(read.exchanges[0].made, exchange.made);
  // Each part of an identity as written: the device number too, where the file systems' would
  // do for the comparison.
  EXPECT_EQ(read.exchanges[0].made.Identity.Device, exchange.made.Identity.Device);
  EXPECT_EQ(read.exchanges[0].made.Identity.FileSystem, exchange.made.Identity.FileSystem);
  EXPECT_EQ(read.exchanges[0].folder.Device, exchange.folder.Device);
  EXPECT_EQ(read.exchanges[0].folder.Inode, exchange.folder.Inode);
  EXPECT_EQ(read.exchanges[0].folder.FileSystem, 5u);
  EXPECT_EQ(read.exchanges[0].exchangedTarget.Identity.FileSystem, 0u) << "none written, none read";
  EXPECT_FALSE(read.exchanges[0].old.Known());
  EXPECT_TRUE(read.exchanges[0].exchanged);
  EXPECT_EQ(read.exchanges[0].exchangedTarget, target);
  // Done and told records do not end a temporary: without a "-" record it stays outstanding.
  EXPECT_EQ(content.outstanding.count(kTemporary), 1u);

  // The s suffix makes this three bytes long. Zero bytes end fields, so written out it would read
  // as a label "a" followed by "b" in the place of the serial.
  batch.label = "a\0b"s;
  EXPECT_FALSE(wj::BatchRecord(batch, text)) << "a zero byte in a path makes no record";
}

}  // namespace
