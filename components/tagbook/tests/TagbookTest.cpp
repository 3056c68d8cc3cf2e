// The component on its own, through its binary interface, as any client loads it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "components/tagbook/TagbookInterface.h"
#include "platform/com/ComClient.h"
#include "platform/com/Library.h"
#include "platform/files/tests/BoundedFifoRead.h"

namespace tagbook {
namespace {

using platform::com::ComClient;
using platform::com::HRESULT;
namespace hr = platform::com::hr;
using orn_com_wrapper::CLSID_DicomDataElementRegistry;
using orn_com_wrapper::IDicomDataElementRegistry;
using orn_com_wrapper::IID_IDicomDataElementRegistry;

// Tests Tagbook.dll from outside, through its interface alone. The fixture gives each test an
// object already initialised from the program's data folder, and Lookup chains the two searches
// and the five getters as a client would. The TagbookLoad tests create their own objects, because
// they check what happens before Initialize and when it fails, with data files they write under
// the program folder and remove again. Expected failures are mostly written as plain numbers, so a
// changed code shows up here; 0x80070490 wraps Win32 error 1168, not found.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490u);

std::wstring DataFolder() { return platform::Utf8ToWide(platform::ProgramFolder() + "LEXICA_DATA"); }

class TagbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal check, since the next line calls through this pointer; after a fatal failure in
    // SetUp the test body is not run.
    ASSERT_NE(FClient.Get(), nullptr) << FClient.ErrorText();
    ASSERT_EQ(Registry()->Initialize(DataFolder().c_str()), hr::Ok);
  }
  IDicomDataElementRegistry* Registry() { return FClient.Get(); }

  // The start values are ones no case expects: retired is 0 or 1 and both multiplicities are at
  // least 1, so a getter that reports success without writing is caught by the comparison.
  struct Answer {
    std::string vr, name;
    uint16_t retired = 0xFFFF, vmMin = 0, vmMax = 0;
  };
  // A failed search is returned as it is, with *a untouched. Getter failures are recorded as test
  // failures instead, because a pair that both searches accepted must have an entry.
  HRESULT Lookup(uint16_t group, uint16_t element, Answer* a) {
    uint16_t gi = 0, ei = 0;
    HRESULT s = Registry()->FindGroup(group, &gi);
    if (s != hr::Ok) return s;
    s = Registry()->FindElement(gi, element, &ei);
    if (s != hr::Ok) return s;
    const char* vr = nullptr;
    const char* name = nullptr;
    EXPECT_EQ(Registry()->GetVR(gi, ei, &vr), hr::Ok);
    EXPECT_EQ(Registry()->GetName(gi, ei, &name), hr::Ok);
    EXPECT_EQ(Registry()->IsRetired(gi, ei, &a->retired), hr::Ok);
    EXPECT_EQ(Registry()->GetFirstNumber(gi, ei, &a->vmMin), hr::Ok);
    EXPECT_EQ(Registry()->GetSecondNumber(gi, ei, &a->vmMax), hr::Ok);
    // Copying into std::string frees the answer from the component's memory, to which the raw
    // pointers belong.
    a->vr = vr;
    a->name = name;
    return hr::Ok;
  }

  // A member, so each test has its own object: Initialize succeeds once per object, and a shared
  // one would fail in the second SetUp.
  ComClient<IDicomDataElementRegistry> FClient{nullptr, CLSID_DicomDataElementRegistry, IID_IDicomDataElementRegistry, "Tagbook.dll"};
};

// The last case is the subtle one: FindGroup(0x7FE0) cannot know which element will follow, so
// FindElement has to reach the repeating group from the index of the exact one. Pixel Data,
// 7FE0,0010, shows that the exact entry still wins where there is one.
TEST_F(TagbookTest, AnswersStandardEntriesOfEveryKind) {
  const struct {
    uint16_t group, element;
    const char* vr;
    const char* name;
    uint16_t retired, vmMin, vmMax;
  } cases[] = {
      {0x0010, 0x0010, "PN", "Patient's Name", 0, 1, 1},
      {0x0008, 0x0119, "UC", "Long Code Value", 0, 1, 1},
      {0x0002, 0x0026, "UR", "Source Presentation Address", 0, 1, 1},
      {0x0066, 0x0022, "OD", "Double Point Coordinates Data", 0, 1, 1},
      {0x0066, 0x0040, "OL", "Long Primitive Point Index List", 0, 1, 1},
      {0x0072, 0x0081, "OV", "Selector OV Value", 0, 1, 1},
      {0x0072, 0x0082, "SV", "Selector SV Value", 0, 1, 0xFFFF},
      {0x0072, 0x0083, "UV", "Selector UV Value", 0, 1, 0xFFFF},
      {0x0018, 0x9810, "US or SS", "Zero Velocity Pixel Value", 0, 1, 1},
      {0x0028, 0x1101, "US or SS", "Red Palette Color Lookup Table Descriptor", 0, 3, 3},
      {0x0000, 0x0001, "UL", "Command Length to End", 1, 1, 1},
      {0x0020, 0x0032, "DS", "Image Position (Patient)", 0, 3, 3},
      {0x7FE0, 0x0010, "OB or OW", "Pixel Data", 0, 1, 1},
      // Repeating groups and elements: any even group of the range, masked elements.
      {0x6000, 0x0010, "US", "Overlay Rows", 0, 1, 1},
      {0x601E, 0x3000, "OB or OW", "Overlay Data", 0, 1, 1},
      {0x5002, 0x0005, "US", "Curve Dimensions", 1, 1, 1},
      {0x0020, 0x3105, "CS", "Source Image IDs", 1, 1, 0xFFFF},
      {0x1000, 0x0121, "US", "Run Length Triplet", 1, 3, 3},
      {0x7F00, 0x0010, "OB or OW", "Variable Pixel Data", 1, 1, 1},
      // An exactly known group falls back to the repeating one that covers it.
      {0x7FE0, 0x0011, "US", "Variable Next Data Group", 1, 1, 1},
  };
  for (const auto& c : cases) {
    Answer a;
    // Stops the test at the first tag not found, as the answer would then hold only its start
    // values and the comparisons below would add nothing.
    ASSERT_EQ(Lookup(c.group, c.element, &a), hr::Ok) << std::hex << c.group << "," << c.element;
    EXPECT_EQ(a.vr, c.vr) << std::hex << c.group << "," << c.element;
    EXPECT_EQ(a.name, c.name);
    EXPECT_EQ(a.retired, c.retired) << a.name;
    EXPECT_EQ(a.vmMin, c.vmMin) << a.name;
    EXPECT_EQ(a.vmMax, c.vmMax) << a.name;
  }
}

// A client built elsewhere knows only slot numbers: call through the table by index.
TEST_F(TagbookTest, OperationsSitInTheirSlots) {
  // The object begins with the pointer to its virtual table, so table[n] is slot n. The function
  // types below take the object as an explicit first argument, in the place where a member
  // function receives this.
  void** table = *reinterpret_cast<void***>(Registry());
  using FindGroupFn = HRESULT (*)(void*, uint16_t, uint16_t*);
  using FindElementFn = HRESULT (*)(void*, uint16_t, uint16_t, uint16_t*);
  using NumberFn = HRESULT (*)(void*, uint16_t, uint16_t, uint16_t*);
  using TextFn = HRESULT (*)(void*, uint16_t, uint16_t, const char**);
  // retired starts at 9, which the flag can never be, so the 0 expected below must have been
  // written by the call.
  uint16_t gi = 0, ei = 0, first = 0, second = 0, retired = 9;
  const char* vr = nullptr;
  const char* name = nullptr;
  // The searches come first because slots 13 to 17 take indexes, not tags: 0028,0030 becomes gi
  // and ei, which then read back as "DS", two values, not retired, "Pixel Spacing".
  ASSERT_EQ(reinterpret_cast<FindGroupFn>(table[9])(Registry(), 0x0028, &gi), hr::Ok);
  ASSERT_EQ(reinterpret_cast<FindElementFn>(table[10])(Registry(), gi, 0x0030, &ei), hr::Ok);
  EXPECT_EQ(reinterpret_cast<NumberFn>(table[13])(Registry(), gi, ei, &first), hr::Ok);
  EXPECT_EQ(reinterpret_cast<NumberFn>(table[14])(Registry(), gi, ei, &second), hr::Ok);
  EXPECT_EQ(reinterpret_cast<NumberFn>(table[15])(Registry(), gi, ei, &retired), hr::Ok);
  EXPECT_EQ(reinterpret_cast<TextFn>(table[16])(Registry(), gi, ei, &vr), hr::Ok);
  EXPECT_EQ(reinterpret_cast<TextFn>(table[17])(Registry(), gi, ei, &name), hr::Ok);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(retired, 0);
  EXPECT_STREQ(vr, "DS");
  EXPECT_STREQ(name, "Pixel Spacing");
  using InitializeFn = HRESULT (*)(void*, const wchar_t*);
  // SetUp has already initialised this object, so the right slot answers hr::Unexpected. Its
  // neighbours, slots 6 and 8, answer hr::NotImpl, so a table shifted by one would be noticed.
  EXPECT_EQ(reinterpret_cast<InitializeFn>(table[7])(Registry(), DataFolder().c_str()), hr::Unexpected)
      << "slot 7 is Initialize, refused the second time";
}

TEST_F(TagbookTest, UnknownTagsAndForeignIndexesFail) {
  uint16_t gi = 0xBEEF, ei = 0xBEEF;
  EXPECT_EQ(Registry()->FindGroup(0x0006, &gi), kNotFound);
  EXPECT_EQ(Registry()->FindGroup(0xFFF0, &gi), kNotFound);
  ASSERT_EQ(Registry()->FindGroup(0x0010, &gi), hr::Ok);
  // The group exists but lacks this element, so the second search fails by itself, with the same
  // code as an unknown group.
  EXPECT_EQ(Registry()->FindElement(gi, 0x0011, &ei), kNotFound);
  // A group index that matches nothing counts as not found here, while the getters below call a
  // wrong index an invalid argument.
  EXPECT_EQ(Registry()->FindElement(0xFFFF, 0x0010, &ei), kNotFound);

  ASSERT_EQ(Registry()->FindElement(gi, 0x0010, &ei), hr::Ok);
  uint16_t otherGroup = 0;
  ASSERT_EQ(Registry()->FindGroup(0x0008, &otherGroup), hr::Ok);
  // A known start value, to show that the two refused calls leave the caller's pointer alone.
  const char* vr = "unchanged";
  // An element index belongs to the group index it was found with: the one from group 0010 is
  // refused with group 0008 instead of reading some other entry.
  EXPECT_EQ(Registry()->GetVR(otherGroup, ei, &vr), hr::InvalidArg);
  EXPECT_EQ(Registry()->GetVR(gi, 0xFFFF, &vr), hr::InvalidArg);
  EXPECT_STREQ(vr, "unchanged");
  EXPECT_EQ(Registry()->GetVR(gi, ei, nullptr), hr::Pointer);

  EXPECT_EQ(Registry()->Reserved3(), hr::NotImpl);
  EXPECT_EQ(Registry()->Initialize(DataFolder().c_str()), hr::Unexpected) << "initialised once";
}

// One client lives through the whole test: it is refused before Initialize, with a null folder and
// with a missing one, and must still accept good data at the end. A failed Initialize therefore
// must not use up the one that may succeed.
TEST(TagbookLoad, RefusesMissingAndMalformedDataAndLookupsBeforeInitialize) {
  ComClient<IDicomDataElementRegistry> client(nullptr, CLSID_DicomDataElementRegistry, IID_IDicomDataElementRegistry, "Tagbook.dll");
  ASSERT_NE(client.Get(), nullptr);
  uint16_t gi = 0;
  EXPECT_EQ(client.Get()->FindGroup(0x0010, &gi), hr::Unexpected);
  EXPECT_EQ(client.Get()->Initialize(nullptr), hr::Pointer);
  EXPECT_EQ(static_cast<uint32_t>(client.Get()->Initialize(L"/no/such/folder")), 0x80070002u);

  const std::string folder = platform::ProgramFolder() + "tagbook_bad_data";
  // Clears what an earlier run may have left. The file goes first, because std::remove deletes a
  // folder only when it is empty.
  std::remove((folder + "/datadict.txt").c_str());
  std::remove(folder.c_str());
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  // A line holds group, element, VR, multiplicity, retired flag and name, separated by tabs. Each
  // text breaks one rule, and the whole file must be refused with 0x8007000D, Win32 error 13,
  // invalid data.
  const char* bad[] = {
      "0010\t0010\tPN\t1\t0\n",                      // too few fields
      "001G\t0010\tPN\t1\t0\tPatient's Name\n",      // not hex
      "0010\t0010\tP\t1\t0\tPatient's Name\n",       // VR too short
      "0010\t0010\tPN\tone\t0\tPatient's Name\n",    // VM not a number
      "0010\t0010\tPN\t1\t2\tPatient's Name\n",      // retired flag not 0 or 1
      "0010\t0010\tPN\t1\t0\tA\n0010\t0010\tPN\t1\t0\tB\n",  // duplicate
      "# only a comment\n",                            // no entries
  };
  for (const char* content : bad) {
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before Initialize opens it.
    std::ofstream(folder + "/datadict.txt", std::ios::binary) << content;
    // A new object for each text: if one were wrongly accepted, a shared object would answer
    // hr::Unexpected to all later ones and hide their results.
    ComClient<IDicomDataElementRegistry> fresh(nullptr, CLSID_DicomDataElementRegistry, IID_IDicomDataElementRegistry, "Tagbook.dll");
    EXPECT_EQ(static_cast<uint32_t>(fresh.Get()->Initialize(platform::Utf8ToWide(folder).c_str())), 0x8007000Du)
        << content;
  }
  // Ends in "\r\n" to show that a carriage return is accepted. The folder is passed with a
  // trailing slash here and without one in the loop, which covers both ways of building the path.
  std::ofstream(folder + "/datadict.txt", std::ios::binary) << "0010\t0010\tPN\t1\t0\tPatient's Name\r\n";
  EXPECT_EQ(client.Get()->Initialize(platform::Utf8ToWide(folder + "/").c_str()), hr::Ok);
  EXPECT_EQ(client.Get()->FindGroup(0x0010, &gi), hr::Ok);
  std::remove((folder + "/datadict.txt").c_str());
  std::remove(folder.c_str());
}


// The data file is read whole only when it is a plain file of at most 16 MiB with lines of at
// most 4,096 characters: a FIFO at its name is refused at once (never waited for), and so are
// a link, a folder and a file over the limit, each with the code of its reason.
TEST(TagbookLoad, ReadsOnlyAPlainFileWithinItsLimits) {
  namespace fs = std::filesystem;
  const fs::path folder = platform::ProgramFolder() + "tagbook_file_kinds";
  const fs::path file = folder / "datadict.txt";
  // These five fields with their tabs take 17 characters, so the line cases add 4096 - 17 = 4079
  // or 4097 - 17 = 4080 letters of name. The line end does not count towards the limit.
  const std::string start = "0010\t0010\tPN\t1\t0\t";
  const std::string good = start + "Patient's Name\n";
  auto write = [&](const std::string& content) { std::ofstream(file, std::ios::binary) << content; };
  // make puts the thing to be tested at the file's name; code is the expected HRESULT, with 0 for
  // success. The low 16 bits are the Win32 error, so 0x800700DF is 223, file too large.
  const struct {
    const char* what;
    std::function<void()> make;
    uint32_t code;
  } cases[] = {
      {"plain file", [&] { write(good); }, 0},
      {"line of 4,096 characters", [&] { write(start + std::string(4096 - start.size(), 'N') + "\r\n"); }, 0},
      {"line of 4,097 characters", [&] { write(start + std::string(4097 - start.size(), 'N') + "\n"); },
       0x8007000Du},
      {"file at the limit", [&] {
         // The "#" opens a comment that the resize extends with zero bytes up to exactly
         // 16,777,216. That size is still allowed, so the refusal is about the line length, and
         // the code is 0x8007000D rather than 0x800700DF.
         write(good + "#");
         fs::resize_file(file, 16u << 20);  // a comment line of zeros, too long
       }, 0x8007000Du},
      {"file over the limit", [&] {
         write(good);
         // One byte more gives the size error, although the zeros would also make a malformed
         // line: the size has to be judged before the content.
         fs::resize_file(file, (16u << 20) + 1);
       }, 0x800700DFu},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, 0x80070005u},
      {"folder", [&] { fs::create_directory(file); }, 0x80070005u},
      {"link to a plain file", [&] {
         // The target is good data, so only the link itself can be the reason for the refusal. Its
         // relative name resolves from the folder that holds the link.
         std::ofstream(folder / "target.txt", std::ios::binary) << good;
         fs::create_symlink("target.txt", file);
       }, 0x80070781u},
      {"nothing", [] {}, 0x80070002u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs the name free: mkfifo and create_symlink fail on an existing entry, and the
    // "nothing" case relies on there being none.
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.make();
    ComClient<IDicomDataElementRegistry> fresh(nullptr, CLSID_DicomDataElementRegistry, IID_IDicomDataElementRegistry,
                                               "Tagbook.dll");
    ASSERT_NE(fresh.Get(), nullptr);
    HRESULT status = hr::Ok;
    // A plain blocking open of a FIFO for reading waits until a writer comes, so Initialize runs
    // inside this check and hands its result out through status.
    EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter(file.string(), [&] {
      status = fresh.Get()->Initialize(platform::Utf8ToWide(folder.string()).c_str());
    }));
    EXPECT_EQ(static_cast<uint32_t>(status), c.code);
    uint16_t gi = 0;
    // After a refused file the object must still count as not initialised: hr::Unexpected, not
    // kNotFound from an empty dictionary.
    EXPECT_EQ(fresh.Get()->FindGroup(0x0010, &gi), c.code == 0 ? hr::Ok : hr::Unexpected);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tagbook
