// The data-broker proxies against the real Fetchbay.dll stand-in over a host store made by the
// test: the host's file set and files, patient navigation, messages, study statuses, the
// header fetch, the fault switch for every call, and the result codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dicom/entities/records/TanPatientIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/file/TanPrivatePixelDataInfo.h"
#include "fileset/proxy/BrokerProxies.h"
#include "fileset/proxy/DataBrokerClients.h"
#include "fileset/proxy/KeyObjectSaver.h"
#include "fileset/proxy/TanDICOMFileObjectWebServiceProxyImplementation.h"
#include "fileset/proxy/TanWebSettingsIni.h"
#include "fileset/proxy/testing/HostStoreBuilder.h"
#include "fileset/proxy/tests/ProxyTestFolder.h"
#include "fileset/set/TanDicomFileSet.h"
#include "platform/files/tests/BoundedFifoRead.h"
#include "platform/process/Process.h"

namespace {

namespace fs = std::filesystem;
using ORN_dicom::iDICOM_FILE_OBJECT_PROXY;
using ORN_dicom::iDICOM_FILE_SET_PROXY;

constexpr int64_t kSession = 4242;

std::string ReadText(const fs::path& path) { return proxy_test::ReadAll(path); }

int CountLines(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.rfind(prefix, 0) == 0;
  return n;
}

class BrokerProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    FStore = proxy_test::ScratchFolder("host");
    std::string error;
    ASSERT_TRUE(host_store_test::BuildHostStore(FStore, kSession, error)) << error;
    ASSERT_TRUE(platform::SetEnvironmentVariable("VISTREL_HOST_STORE", FStore.string()));
    FSet = ORN_dicom::CreateBrokerFileSetProxy(static_cast<uint32_t>(kSession), 0);
    FObject = ORN_dicom::CreateBrokerFileObjectProxy(static_cast<uint32_t>(kSession), 0);
    ASSERT_NE(FSet, nullptr);
    ASSERT_NE(FObject, nullptr);
  }
  void TearDown() override {
    ORN_dicom::NewLocalFileSetProxy(nullptr);
    ORN_dicom::NewLocalFileObjectProxy();
    fs::remove_all(FStore);
  }

  void SetFault(const std::string& method, const std::string& result) {
    std::ofstream ini(FStore / "host.ini", std::ios::app);
    ini << "[FAULTS]\nMethod=" << method << "\nResult=" << result << "\n";
  }

  std::string LoadedPatientID() {
    ORN_dicom::TanDicomFileSet fileSet;
    EXPECT_EQ(FSet->CallLoadFileSet(&fileSet, false), 0) << fileSet.GetLastError();
    if (!fileSet.FValid || fileSet.GetDicomDir()->Patients().Count() != 1) return "";
    return fileSet.GetDicomDir()->Patients().At(0)->GetPatientID();
  }

  fs::path FStore;
  iDICOM_FILE_SET_PROXY* FSet = nullptr;
  iDICOM_FILE_OBJECT_PROXY* FObject = nullptr;
};

TEST_F(BrokerProxy, LoadsTheHostsCurrentPatientAndItsStartSelection) {
  EXPECT_TRUE(FSet->CallIsAvailable());
  EXPECT_TRUE(FObject->IsAvailable());
  ORN_dicom::TanDicomFileSet fileSet;
  ASSERT_EQ(FSet->CallLoadFileSet(&fileSet, false), 0) << fileSet.GetLastError();
  EXPECT_TRUE(fileSet.IsOwnDicomDir());
  EXPECT_TRUE(fileSet.GetFolder().empty());
  ASSERT_EQ(fileSet.GetDicomDir()->Patients().Count(), 1);
  EXPECT_EQ(fileSet.GetDicomDir()->Patients().At(0)->GetPatientID(), "HOSTPID1");

  char patient[65] = {}, study[65] = {}, series[65] = {};
  ASSERT_EQ(FSet->CallGetStartSelection(patient, study, series, nullptr), 0);
  EXPECT_STREQ(patient, "HOSTPID1");
  EXPECT_STREQ(study, host_store_test::StudyUID(1, 2).c_str());
  EXPECT_STREQ(series, (host_store_test::StudyUID(1, 2) + ".1").c_str());
}

// A host that tells a DICOMDIR of no bytes is not asked for the image: there is no buffer
// for it to write into, and no file image to read.
TEST_F(BrokerProxy, AnEmptyDicomDirIsRefusedWithoutAskingForIt) {
  for (const auto& entry : fs::recursive_directory_iterator(FStore))
    if (entry.path().filename() == "DICOMDIR") proxy_test::WriteAll(entry.path(), "");
  SetFault("GetDicomDir", "0x80004005");
  ORN_dicom::TanDicomFileSet fileSet;
  EXPECT_EQ(FSet->CallLoadFileSet(&fileSet, false), 5);
  EXPECT_FALSE(fileSet.FValid);
  EXPECT_EQ(ReadText(FStore / "requests.log").find("fault GetDicomDir"), std::string::npos);
}

TEST_F(BrokerProxy, EachInterfaceKeepsTheBrokerWhileAClientLives) {
  using Client1 = orn_com::com_client<ORN_dicom_com::IDataBroker>;
  using Client5 = orn_com::com_client<ORN_dicom_com::IDataBroker5>;
  // Both proxies hold one client of each interface.
  EXPECT_EQ(Client1::UseCount(), 2u);
  EXPECT_EQ(Client5::UseCount(), 2u);
  ORN_dicom::NewLocalFileObjectProxy();
  EXPECT_EQ(Client1::UseCount(), 1u);
  EXPECT_TRUE(FSet->CallIsAvailable());
  ORN_dicom::NewLocalFileSetProxy(nullptr);
  EXPECT_EQ(Client1::UseCount(), 0u);
  EXPECT_EQ(Client5::UseCount(), 0u);
  // A new proxy loads the broker again.
  FSet = ORN_dicom::CreateBrokerFileSetProxy(static_cast<uint32_t>(kSession), 0);
  EXPECT_TRUE(FSet->CallIsAvailable());
  EXPECT_EQ(Client5::UseCount(), 1u);
}

TEST_F(BrokerProxy, NavigationMovesTheHostsCurrentPatient) {
  struct Step {
    char operation;  // Next, Previous, First, Last
    int position;
    const char* patient;
  };
  const Step steps[] = {
      {'N', 1, "HOSTPID2"}, {'N', 2, "HOSTPID3"},
      {'N', 2, "HOSTPID3"},  // at the end: stays, not a failure
      {'P', 1, "HOSTPID2"}, {'F', 0, "HOSTPID1"}, {'P', 0, "HOSTPID1"}, {'L', 2, "HOSTPID3"},
  };
  for (const Step& step : steps) {
    const int32_t code = step.operation == 'N'   ? FSet->CallNextPatient()
                         : step.operation == 'P' ? FSet->CallPreviousPatient()
                         : step.operation == 'F' ? FSet->CallFirstPatient()
                                                 : FSet->CallLastPatient();
    EXPECT_EQ(code, 0);
    int32_t count = -5, position = -5;
    ASSERT_EQ(FSet->CallGetPatientPosition(&count, &position), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(position, step.position);
    EXPECT_EQ(LoadedPatientID(), step.patient);
  }
  EXPECT_EQ(FSet->CallShowPatientList(), 0);
  EXPECT_NE(ReadText(FStore / "requests.log").find("ShowPatientList"), std::string::npos);
}

TEST_F(BrokerProxy, PatientPositionWithNullPointersWritesNothingBack) {
  EXPECT_EQ(FSet->CallGetPatientPosition(nullptr, nullptr), 0);
  int32_t count = 7;
  EXPECT_EQ(FSet->CallGetPatientPosition(&count, nullptr), 0);
  EXPECT_EQ(count, 3);
}

TEST_F(BrokerProxy, MessagesComeOneAtATimeThenEmpty) {
  char buffer[256];
  std::vector<std::string> got;
  for (int i = 0; i < 4; ++i) {
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    ASSERT_EQ(FSet->CallGetNextMessage(buffer), 0);
    got.push_back(buffer);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"Welcome from the host", "The second host message", "", ""}));
  // A message longer than the buffer ends within it.
  proxy_test::WriteAll(FStore / "messages.txt", std::string(400, 'm') + "\n");
  ASSERT_EQ(FSet->CallGetNextMessage(buffer), 0);
  EXPECT_EQ(std::string(buffer).size(), 255u);
}

TEST_F(BrokerProxy, StudyStatusesAreReadSetAndReleased) {
  char folder[255] = {};
  const char* definitions = nullptr;
  int32_t length = 0;
  ASSERT_EQ(FSet->CallGetStudyStatusDefinitions(folder, &definitions, &length), 0);
  ASSERT_NE(definitions, nullptr);
  EXPECT_EQ(std::string(definitions, 3), "\xEF\xBB\xBF");
  EXPECT_NE(std::string(definitions, static_cast<size_t>(length)).find("StatusName=\"Reported\""), std::string::npos);
  EXPECT_EQ(std::string(folder), (FStore / "statuses" / "icons").string() + "/");
  EXPECT_EQ(FSet->CallReleaseBuffer(definitions), 0);

  const std::string study = host_store_test::StudyUID(1, 1);
  EXPECT_EQ(FSet->CallSetStudyStatus(study.c_str(), 8), 0);
  EXPECT_NE(ReadText(FStore / "statuses" / "studies.txt").find(study + "=8"), std::string::npos);

  const char* states = nullptr;
  ASSERT_EQ(FSet->CallGetPatientStudyStatuses("HOSTPID1", &states, &length), 0);
  const std::string text(states, static_cast<size_t>(length));
  EXPECT_NE(text.find("StudyUID=\"" + study + "\" StatusID=\"8\""), std::string::npos) << text;
  EXPECT_NE(text.find("StudyUID=\"" + host_store_test::StudyUID(1, 2) + "\" StatusID=\"2\""), std::string::npos);
  EXPECT_EQ(FSet->CallReleaseBuffer(states), 0);
  // A text given back twice, or one the broker never gave, is refused and not freed.
  EXPECT_EQ(FSet->CallReleaseBuffer(states), 0x0057);
  EXPECT_EQ(FSet->CallReleaseBuffer("not the broker's"), 0x0057);
  // A study the host does not know keeps no status.
  EXPECT_EQ(FSet->CallSetStudyStatus("1.2.3.999", 4), 0x0057);
  EXPECT_EQ(FSet->CallGetPatientStudyStatuses("NOBODY", &states, &length), 0x0057);
  // The ID as a DICOM record stores it, with its padding space, names the same patient; a
  // space before it does not.
  ASSERT_EQ(FSet->CallGetPatientStudyStatuses("HOSTPID1 ", &states, &length), 0);
  EXPECT_NE(std::string(states, static_cast<size_t>(length)).find(study), std::string::npos);
  EXPECT_EQ(FSet->CallReleaseBuffer(states), 0);
  EXPECT_EQ(FSet->CallGetPatientStudyStatuses(" HOSTPID1", &states, &length), 0x0057);
}

// A record of the host that is there and does not read whole (here, its messages and its study
// statuses one byte past the size a read takes, as a statuses file of 450,000 lines was) stays as
// it is, and every call that reads or changes it fails with the reason (223, file too large):
// none takes it for an empty record or writes it over with the one new entry.
TEST_F(BrokerProxy, ARecordThatDoesNotReadFailsItsCallsAndStays) {
  const std::string study = host_store_test::StudyUID(1, 1);
  const fs::path records[] = {FStore / "messages.txt", FStore / "statuses" / "studies.txt"};
  constexpr uintmax_t kOverTheLimit = (16u << 20) + 1;
  for (const fs::path& record : records) {
    proxy_test::WriteAll(record, study + "=2\n");
    fs::resize_file(record, kOverTheLimit);
  }
  char buffer[256] = {};
  const char* states = nullptr;
  int32_t length = 0;
  EXPECT_EQ(FSet->CallShowPatientList(), 223);
  EXPECT_EQ(FSet->CallShowStudyAttachments(study.c_str()), 223);
  EXPECT_EQ(FSet->CallGetNextMessage(buffer), 223);
  EXPECT_EQ(std::string(buffer), "");
  EXPECT_EQ(FSet->CallSetStudyStatus(study.c_str(), 8), 223);
  EXPECT_EQ(FSet->CallGetPatientStudyStatuses("HOSTPID1", &states, &length), 223);
  for (const fs::path& record : records) {
    EXPECT_EQ(fs::file_size(record), kOverTheLimit) << record;
    EXPECT_EQ(ReadText(record).substr(0, study.size() + 3), study + "=2\n") << record;
  }
}

TEST_F(BrokerProxy, AttachmentsAndSeriesNoticesReachTheHost) {
  const std::string study = host_store_test::StudyUID(1, 1);
  EXPECT_EQ(FSet->CallShowStudyAttachments(study.c_str()), 0);
  char buffer[256] = {};
  for (int i = 0; i < 3; ++i) FSet->CallGetNextMessage(buffer);
  EXPECT_EQ(std::string(buffer), "Attachments of study " + study + ": referral.pdf, report.txt");
  EXPECT_NE(FSet->CallShowStudyAttachments(host_store_test::StudyUID(2, 1).c_str()), 0);
  EXPECT_NE(FSet->CallShowStudyAttachments("../../etc"), 0);
  EXPECT_EQ(FSet->CallNotifySeriesDisplayed("HOSTPID1", study.c_str(), (study + ".1").c_str(), 0), 0);
  EXPECT_NE(ReadText(FStore / "requests.log").find("NotifySeriesDisplayed HOSTPID1 " + study), std::string::npos);
}

TEST_F(BrokerProxy, FilesAreFetchedByIDAndPathsReadFromDisk) {
  ORN_dicom::TanDicomFileObject whole;
  ASSERT_EQ(FObject->LoadFileObject("ST1\\IM2", &whole, true, false), 0);
  EXPECT_EQ(whole.FFileName, "ST1\\IM2");
  EXPECT_TRUE(whole.HasPixelData());

  // The header of a short file costs one fetch of the first 102400 bytes, past the file's end,
  // and reads as the file's header.
  ASSERT_LT(fs::file_size(FStore / "PAT1" / "ST1" / "IM1"), 102400u);
  fs::remove(FStore / "requests.log");
  ORN_dicom::TanDicomFileObject header;
  ASSERT_EQ(FObject->LoadFileObject("ST1/IM1", &header, false, false), 0);
  const std::string log = ReadText(FStore / "requests.log");
  EXPECT_EQ(CountLines(log, "ReadFileRange"), 1) << log;
  EXPECT_EQ(log, "ReadFileRange ST1/IM1 0 102400\n");
  EXPECT_EQ(header.FFileName, "ST1/IM1");
  EXPECT_EQ(header.FDataSet.Find(0x7FE00010u), nullptr);
  EXPECT_NE(header.FDataSet.Find(0x00080018u), nullptr);

  // A path with an extension is read from disk even in a session.
  const fs::path copy = FStore / "copy.dcm";
  fs::copy_file(FStore / "PAT1" / "ST1" / "IM1", copy);
  ORN_dicom::TanDicomFileObject local;
  fs::remove(FStore / "requests.log");
  EXPECT_EQ(FObject->LoadFileObject(copy.string().c_str(), &local, false, false), 0);
  EXPECT_FALSE(fs::exists(FStore / "requests.log"));

  // Unknown IDs, IDs that leave the patient's folder and empty texts.
  EXPECT_EQ(FObject->LoadFileObject("ST1/IM9", &local, false, false), 5);  // 0x80070002: low bits 2
  EXPECT_EQ(FObject->LoadFileObject("../PAT2/ST1/IM1", &local, true, false), 0x0057);
  EXPECT_EQ(FObject->LoadFileObject("", &local, true, false), 1);
}

// A host file past 64 MiB whose header passes the first 100 KiB fetch (and which carries no
// pixel-data index): the header is read from the whole file, as any other header is.
// The broker reads a host file only when a plain file stands at its name (a link to one
// counts): a FIFO there is refused at once (never waited for), as a folder is; a range that
// passes the end gives the file's bytes at the start of the buffer (the rest stays as it was),
// one that starts past the end is refused, and a plain file's range reads as it is on disk.
TEST_F(BrokerProxy, OnlyAPlainHostFileIsReadAndNeverWaitedFor) {
  using platform::com::HRESULT;
  namespace hr = platform::com::hr;
  constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002u);
  constexpr HRESULT kHandleEof = static_cast<HRESULT>(0x80070026u);
  const fs::path study = FStore / "PAT1" / "ST1";
  const std::string image = ReadText(study / "IM1");
  ASSERT_GT(image.size(), 200u);
  ASSERT_EQ(::mkfifo((study / "PIPE").c_str(), 0600), 0);
  fs::create_directory(study / "DIR");
  fs::create_symlink("IM1", study / "LINK");
  const struct {
    const char* id;
    uint64_t offset, length;
    HRESULT size, read;
  } cases[] = {
      {"ST1/IM1", 100, 100, hr::Ok, hr::Ok},
      {"ST1/IM1", 0, image.size(), hr::Ok, hr::Ok},
      {"ST1/IM1", 1, image.size(), hr::Ok, hr::Ok},
      {"ST1/IM1", 0, 102400, hr::Ok, hr::Ok},
      {"ST1/IM1", image.size() + 1, 0, hr::Ok, kHandleEof},
      {"ST1/PIPE", 0, 0, kFileNotFound, kFileNotFound},
      {"ST1/DIR", 0, 0, kFileNotFound, kFileNotFound},
      {"ST1/LINK", 100, 100, hr::Ok, hr::Ok},
  };
  ORN_dicom_com::TanDLLClientWebServiceProxy broker;
  ASSERT_NE(broker.Get(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.offset) + " " + std::to_string(c.length));
    uint64_t size = 0;
    EXPECT_EQ(broker.Get()->GetFileSize(kSession, c.id, &size), c.size);
    if (c.size == hr::Ok) {
      EXPECT_EQ(size, image.size());
    }
    std::string bytes(c.length, '\0');
    HRESULT status = hr::Fail;
    EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter((study / "PIPE").string(), [&] {
      status = broker.Get()->ReadFileRange(kSession, c.id, c.offset, c.length, bytes.data());
    }));
    EXPECT_EQ(status, c.read);
    if (c.read == hr::Ok) {
      const std::string there = image.substr(c.offset, c.length);
      EXPECT_EQ(bytes, there + std::string(c.length - there.size(), '\0'));
    }
  }
}

// A host file whose header passes the first fetch, with the pixel data's own bytes after it
// (zeros, left sparse); `index`: the private pixel-data index put into its meta group, if any.
// The header's length in `header`.
fs::path WriteLongHeaderFile(const fs::path& store, const std::string& index, uint32_t pixelBytes, uint64_t& header) {
  auto put16 = [](std::string& s, uint32_t v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); };
  auto put32 = [&](std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); };
  auto element = [&](uint16_t g, uint16_t e, const std::string& vr, const std::string& value) {
    std::string s;
    put16(s, g), put16(s, e);
    s += vr;
    if (vr == "OB" || vr == "OW") put16(s, 0), put32(s, uint32_t(value.size()));
    else put16(s, uint32_t(value.size()));
    return s + value;
  };
  std::string meta = element(0x0002, 0x0001, "OB", std::string("\0\1", 2)) +
                     element(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.4") +
                     element(0x0002, 0x0003, "UI", "1.2.3.4.5.6") + element(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  if (!index.empty()) meta += element(0x0002, 0x0102, "OB", index);
  std::string length;
  put32(length, uint32_t(meta.size()));
  const std::string privateBytes(200 * 1024, 'Z');
  std::string bytes = std::string(128, '\0') + "DICM" + element(0x0002, 0x0000, "UL", length) + meta +
                      element(0x0008, 0x0060, "CS", "MR") + element(0x0009, 0x0010, "LO", "VISTREL TEST") +
                      element(0x0009, 0x1010, "OB", privateBytes);
  header = bytes.size();
  bytes += element(0x7FE0, 0x0010, "OW", "").substr(0, 8);
  put32(bytes, pixelBytes);
  const fs::path file = store / "PAT1" / "ST1" / "BIG";
  {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
  fs::resize_file(file, bytes.size() + pixelBytes);
  return file;
}

// The header read: the private element before the pixel data whole, no pixel data.
void ExpectLongHeader(ORN_dicom::TanDicomFileObject& read) {
  ORN_dicom::iDDE* kept = read.FDataSet.Find(0x00091010u);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetLength(), 200u * 1024);
  EXPECT_EQ(read.GetModality(), "MR");
  EXPECT_FALSE(read.HasPixelData());
}

TEST_F(BrokerProxy, HeaderOfALargeHostFileIsReadFromTheWholeFile) {
  uint64_t header = 0;
  const fs::path file = WriteLongHeaderFile(FStore, "", 70u << 20, header);
  ASSERT_GT(fs::file_size(file), uint64_t{64} << 20);

  ORN_dicom::TanDicomFileObject read;
  ASSERT_EQ(FObject->LoadFileObject("ST1/BIG", &read, false, false), 0);
  EXPECT_EQ(read.FFileName, "ST1/BIG");
  ExpectLongHeader(read);
  EXPECT_GT(header, ORN_dicom_impl::TanDICOMFileObjectWebServiceProxyImplementation::kHeaderFetch);
}

// The private pixel-data index names where the first frame's first fragment starts: the header
// is fetched up to there, but never past the file's end, whatever the index says.
TEST_F(BrokerProxy, HeaderFetchOfAnIndexedHostFileStaysWithinTheFile) {
  auto index = [](uint32_t offset) {
    std::string s = std::string(ORN_dicom::kPrivatePixelDataTitle) + '\0';
    auto put = [&](uint64_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i) & 0xFF);
    };
    put(1, 2), put(1, 2), put(offset, 4), put(16, 4);  // one frame of one fragment
    return s;
  };
  constexpr uint32_t kPixelBytes = 1u << 20;
  struct Case {
    const char* what;
    uint32_t offset;  // 0: at the header's end
    bool wholeFile;   // the fetch is the whole file
  } cases[] = {
      {"at the pixel data", 0, false},
      {"past the file's end", 0x7FFF0000u, true},
      {"at the largest offset", 0xFFFFFFFFu, true},
  };
  for (const Case& c : cases) {
    // The header's length is the same whatever the offset: known from a first writing.
    uint64_t header = 0;
    WriteLongHeaderFile(FStore, index(0), kPixelBytes, header);
    const fs::path file = WriteLongHeaderFile(FStore, index(c.offset ? c.offset : uint32_t(header)), kPixelBytes, header);
    const uint64_t size = fs::file_size(file);
    fs::remove(FStore / "requests.log");

    ORN_dicom::TanDicomFileObject read;
    ASSERT_EQ(FObject->LoadFileObject("ST1/BIG", &read, false, false), 0) << c.what;
    ExpectLongHeader(read);
    const std::string log = ReadText(FStore / "requests.log");
    const uint64_t expected = c.wholeFile ? size : header;
    EXPECT_NE(log.find("ReadFileRange ST1/BIG 0 " + std::to_string(expected) + "\n"), std::string::npos)
        << c.what << "\n" << log;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("ReadFileRange ", 0) != 0) continue;
      EXPECT_LE(std::stoull(line.substr(line.rfind(' ') + 1)), size) << c.what << ": " << line;
    }
  }
}

// A link planted at the host's request log is never written through: the request is served,
// the link stays, and the file it points at keeps its text.
TEST_F(BrokerProxy, RequestLogNeverWritesThroughALinkAtItsName) {
  std::ofstream(FStore / "elsewhere", std::ios::binary) << "kept\n";
  fs::remove(FStore / "requests.log");
  fs::create_symlink(FStore / "elsewhere", FStore / "requests.log");
  ORN_dicom::TanDicomFileObject header;
  EXPECT_EQ(FObject->LoadFileObject("ST1/IM1", &header, false, false), 0);
  EXPECT_TRUE(fs::is_symlink(FStore / "requests.log"));
  EXPECT_EQ(ReadText(FStore / "elsewhere"), "kept\n");
}

// Any name whose last component has an extension (trimmed) is a path on disk; a file ID of the
// host has none.
TEST_F(BrokerProxy, DiskPathTestLooksAtTheLastComponentsExtension) {
  using P = ORN_dicom_impl::TanDICOMFileObjectWebServiceProxyImplementation;
  const std::pair<const char*, bool> cases[] = {
      {"/a/b/image.dcm", true}, {"IMAGE.", false},        {"/IMAGE. ", false},       {"/dir.x/IM1", false},
      {"\\dir\\IM1.x", true},   {"C:\\dir\\IM1.x", true}, {"/a.b", true},            {"/x.d/y.e/z", false},
      {"dir\\IM1.x", true},     {"a.b", true},            {"ST1/IM001.dcm", true},   {"ST1\\IM1", false},
      {"IM1.\t", false},        {"keys/1/x.ORNKITMP", true}, {"keys/1/20261214.ornkitmp", true}};
  for (const auto& [text, path] : cases) EXPECT_EQ(P::IsDiskPath(text), path) << text;
}

// A name with an extension is read from disk even in a session, relative to the current folder:
// a host file of that name is not fetched, and no request reaches the broker.
TEST_F(BrokerProxy, ANameWithAnExtensionIsAPathOnDisk) {
  fs::copy_file(FStore / "PAT1" / "ST1" / "IM1", FStore / "PAT1" / "ST1" / "IM001.dcm");
  fs::remove(FStore / "requests.log");
  ORN_dicom::TanDicomFileObject header, whole;
  EXPECT_EQ(FObject->LoadFileObject("ST1/IM001.dcm", &header, false, false), 5);
  EXPECT_EQ(FObject->LoadFileObject("ST1\\IM001.dcm", &whole, true, false), 5);
  EXPECT_FALSE(fs::exists(FStore / "requests.log"));
  // The same name relative to the current folder is the file there.
  const fs::path previous = fs::current_path();
  fs::current_path(FStore / "PAT1");
  const int32_t code = FObject->LoadFileObject("ST1/IM001.dcm", &header, false, false);
  fs::current_path(previous);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(FStore / "requests.log"));
}

// The fault switch makes each broker call fail in turn: every operation answers the low bits
// of a failure, "failed" for low bits that would read as the proxy's own codes, and 6 for a
// broker that throws. Nothing crashes and the file set stays closed.
TEST_F(BrokerProxy, EveryCallFailingGivesItsCode) {
  char a[256] = {}, b[65] = {}, c[65] = {};
  const char* text = nullptr;
  int32_t n = 0, m = 0;
  ORN_dicom::TanDicomFileObject file;
  const std::string study = host_store_test::StudyUID(1, 1);
  struct Call {
    const char* method;
    std::function<int32_t()> run;
  };
  auto loadFileSet = [this] {
    ORN_dicom::TanDicomFileSet fileSet;
    const int32_t code = FSet->CallLoadFileSet(&fileSet, false);
    EXPECT_FALSE(fileSet.FValid);
    return code;
  };
  const std::vector<Call> calls = {
      {"GetDicomDirSize", loadFileSet},
      {"GetDicomDir", loadFileSet},
      {"GetStartSelection", [&] { return FSet->CallGetStartSelection(b, c, a, nullptr); }},
      {"GetFileSize", [&] { return FObject->LoadFileObject("ST1/IM1", &file, true, false); }},
      {"ReadFileRange", [&] { return FObject->LoadFileObject("ST1/IM1", &file, false, false); }},
      {"GetPatientPosition", [&] { return FSet->CallGetPatientPosition(&n, &m); }},
      {"FirstPatient", [&] { return FSet->CallFirstPatient(); }},
      {"LastPatient", [&] { return FSet->CallLastPatient(); }},
      {"NextPatient", [&] { return FSet->CallNextPatient(); }},
      {"PreviousPatient", [&] { return FSet->CallPreviousPatient(); }},
      {"ShowPatientList", [&] { return FSet->CallShowPatientList(); }},
      {"ShowStudyAttachments", [&] { return FSet->CallShowStudyAttachments(study.c_str()); }},
      {"NotifySeriesDisplayed", [&] { return FSet->CallNotifySeriesDisplayed("P", "S", "R", 0); }},
      {"GetNextMessage", [&] { return FSet->CallGetNextMessage(a); }},
      {"GetPatientStudyStatuses", [&] { return FSet->CallGetPatientStudyStatuses("HOSTPID1", &text, &n); }},
      {"SetStudyStatus", [&] { return FSet->CallSetStudyStatus(study.c_str(), 4); }},
      {"GetStudyStatusDefinitions", [&] { return FSet->CallGetStudyStatusDefinitions(a, &text, &n); }},
  };
  const std::pair<const char*, int32_t> results[] = {
      {"0x80004005", 0x4005}, {"0x80040000", 5}, {"0x80070006", 5}, {"0x8007000E", 0x000E}, {"throw", 6}};
  const std::string clean = ReadText(FStore / "host.ini");
  for (const Call& call : calls)
    for (const auto& [result, code] : results) {
      proxy_test::WriteAll(FStore / "host.ini", clean);
      SetFault(call.method, result);
      n = m = 77;
      EXPECT_EQ(call.run(), code) << call.method << " " << result;
      if (std::string(call.method) == "GetPatientPosition") {
        EXPECT_EQ(n, 77);
      }
    }
  // A session the host does not know is refused by every call.
  proxy_test::WriteAll(FStore / "host.ini", clean);
  ORN_dicom::CreateBrokerFileSetProxy(1, 0);
  EXPECT_EQ(ORN_dicom::GetFileSetProxy()->CallNextPatient(), 0x0057);
}

TEST(BrokerResultCode, NegativeResultsAreFailuresNeverDone) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0}, {1, 0}, {0x7FFFFFFF, 0}, {int32_t(0x80004005u), 0x4005}, {int32_t(0x80040000u), 5},
      {int32_t(0x80070001u), 5}, {int32_t(0x80070008u), 5}, {int32_t(0x80070009u), 9}, {-1, 0xFFFF}};
  for (const auto& [result, code] : cases) EXPECT_EQ(ORN_dicom_impl::BrokerResultCode(result), code) << result;
}

TEST(WebSettingsIni, LossyFollowsTheKeyWhenTheFileExists) {
  const fs::path folder = proxy_test::ScratchFolder("web");
  const fs::path ini = folder / "Vistrel.ini";
  orn_ini::TanWebSettingsIni missing((folder / "none.ini").string());
  missing.SetLossy(true);
  EXPECT_FALSE(fs::exists(folder / "none.ini"));
  EXPECT_FALSE(missing.HasLossy());
  EXPECT_FALSE(missing.GetLossy());
  const std::pair<const char*, std::pair<bool, bool>> cases[] = {
      {"", {false, false}},          {"[WEB SETTINGS]\nLossy=-1\n", {false, false}},
      {"[WEB SETTINGS]\nLossy=0\n", {true, false}}, {"[WEB SETTINGS]\nLossy=3\n", {true, true}},
      {"[WEB SETTINGS]\nLossy=x\n", {false, false}}};
  for (const auto& [text, expected] : cases) {
    proxy_test::WriteAll(ini, text);
    orn_ini::TanWebSettingsIni settings(ini.string());
    EXPECT_EQ(settings.HasLossy(), expected.first) << text;
    EXPECT_EQ(settings.GetLossy(), expected.second) << text;
  }
  orn_ini::TanWebSettingsIni settings(ini.string());
  settings.SetLossy(true);
  EXPECT_TRUE(settings.GetLossy());
  settings.SetLossy(false);
  EXPECT_TRUE(settings.HasLossy());
  EXPECT_FALSE(settings.GetLossy());
  fs::remove_all(folder);
}

TEST(KeyObjectSaver, CommandLineAndWindowTitle) {
  EXPECT_EQ(ORN_key_images::BuildSaverCommandLine("/p/Markstow.exe", 12, 345, "/tmp/keys", 0, 0xFFFFFFFFu, 0xFFFFFFFFu),
            "/p/Markstow.exe 12 345 \"/tmp/keys \" 0 18446744073709551615 end");
  ORN_key_images::TgbKeyImagesProcess record{77, "/tmp/keys/"};
  EXPECT_EQ(ORN_key_images::SaverWindowTitle(record), "Saver77 /tmp/keys");
  // No saver, or no window of it: nothing is posted, and the wait is bounded.
  EXPECT_FALSE(ORN_key_images::NotifyKeyObjectSaver(ORN_key_images::TgbKeyImagesProcess{}));
  EXPECT_FALSE(ORN_key_images::NotifyKeyObjectSaver(record));
}

}  // namespace
