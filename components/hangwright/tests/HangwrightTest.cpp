// Hangwright.dll loaded by path as the program loads it, over a file set and a display written
// here: which protocols a study is offered, which studies and stacks they show in which cells
// with which view, and clean refusals of broken protocol files and bad requests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "components/hangwright/HangwrightInterface.h"
#include "components/hangwright/tests/FakeCallbacks.h"
#include "platform/com/ComClient.h"
#include "platform/com/Library.h"
#include "platform/files/tests/BoundedFifoRead.h"
#include "tests/tools/DesktopLocale.h"

using namespace orn_hp;
using platform::com::hr::False;
using platform::com::hr::InvalidArg;
using platform::com::hr::Ok;
using platform::com::hr::Unexpected;

namespace {

using namespace hangwright_fakes;

using Lines = std::vector<std::string>;
using Names = std::vector<std::wstring>;

// The patient of most cases: a current CT study (two stacks: a chest CT and a localizer), its
// prior CT, an older MR study of three stacks and a CR of one image.
class Hangwright : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = std::filesystem::temp_directory_path() /
              ("hangwright_test_" + std::to_string(std::random_device{}()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FFolder);
    files.studies["1.1"] = {"ct-axial", "ct-scout"};
    files.studies["1.2"] = {"prior-axial"};
    files.studies["1.3"] = {"mr-t1", "mr-t2", "mr-flair"};
    files.studies["1.4"] = {"cr-left"};
    files.stacks["ct-axial"] = {"CT", "CHEST ", "CT THORAX WITH CONTRAST", 0, std::nullopt};
    files.stacks["ct-scout"] = {"CT", "CHEST ", "CT THORAX WITH CONTRAST", 0, 1};
    files.stacks["prior-axial"] = {"CT", "CHEST ", "CT Thorax", 0, std::nullopt};
    files.stacks["mr-t1"] = {"MR", "HEAD", "MR Brain", 0, std::nullopt};
    files.stacks["mr-t2"] = {"MR", "HEAD", "MR Brain", 0, std::nullopt};
    files.stacks["mr-flair"] = {"MR", "HEAD", "MR Brain", 0, 30};
    files.stacks["cr-left"] = {"CR", "HAND", "", 'L', std::nullopt};
    files.related[{"0-1.1", 1, 1, 8}] = {"1.2"};
    files.related[{"0-1.1", 0, 24, 6}] = {"1.1", "1.2"};
    FClient = std::make_unique<platform::com::ComClient<IHangingProtocolMachine>>(
        nullptr, CLSID_Hangwright, IID_IHangingProtocolMachine, platform::ProgramFolder() + kHangwrightFileName);
    ASSERT_NE(FClient->Get(), nullptr) << FClient->ErrorText();
  }
  void TearDown() override {
    FClient.reset();
    // The engine gave back every buffer and every reference it took.
    EXPECT_EQ(files.outstanding, 0);
    EXPECT_EQ(files.refs, 1u);
    EXPECT_EQ(display.refs, 1u);
    std::filesystem::remove_all(FFolder);
  }

  IHangingProtocolMachine* Engine() { return FClient->Get(); }

  std::string Write(const std::string& body, const std::string& name = "HangingProtocol.xml") {
    const std::string path = (FFolder / name).string();
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }
  HRESULT Load(const std::string& protocols) {
    return Engine()->Initialize(Write("<HangingProtocols>" + protocols + "</HangingProtocols>").c_str(), &files,
                                &display);
  }
  static std::string ErrorText() {
    auto module = platform::LoadModule(platform::ProgramFolder() + kHangwrightFileName);
    auto text = reinterpret_cast<uint32_t (*)(char*, uint32_t)>(platform::ModuleSymbol(module, "HangwrightErrorText"));
    std::string result;
    if (text != nullptr) {
      result.resize(text(nullptr, 0));
      text(result.data(), static_cast<uint32_t>(result.size() + 1));
    }
    platform::FreeModule(module);
    return result;
  }
  Names ProtocolNames(const char* study) {
    uint32_t count = 0;
    wchar_t* block = nullptr;
    EXPECT_EQ(Engine()->GetProtocolNames(study, &count, &block), Ok);
    Names names;
    for (uint32_t at = 0; at < count; at += static_cast<uint32_t>(names.back().size()) + 1)
      names.emplace_back(block + at);
    if (block != nullptr) {
      EXPECT_EQ(Engine()->FreeBuffer(block), Ok);
    }
    return names;
  }
  IHangingProtocolMachine2* Engine2() {
    void* second = nullptr;
    EXPECT_EQ(Engine()->QueryInterface(IID_IHangingProtocolMachine2, &second), Ok);
    FSecond = static_cast<IHangingProtocolMachine2*>(second);
    FSecond->Release();  // the client holds the object; this only reaches its second table
    return FSecond;
  }

  FakeFileSet files;
  FakeDisplay display;

 private:
  std::filesystem::path FFolder;
  std::unique_ptr<platform::com::ComClient<IHangingProtocolMachine>> FClient;
  IHangingProtocolMachine2* FSecond = nullptr;
};

// One protocol per selection criterion, each offered only to the studies it describes.
TEST_F(Hangwright, EachSelectionCriterionPicksItsStudies) {
  const std::string cell = "<Layout rows='1' columns='1'/><DisplaySet row='1' column='1'/>";
  ASSERT_EQ(Load("<Protocol name='Any'>" + cell +
                 "</Protocol>"
                 "<Protocol name='CT'><Select><Modality>ct</Modality></Select>" +
                 cell +
                 "</Protocol>"
                 "<Protocol name='CT or MR'><Select><Modality>CT\\MR</Modality></Select>" +
                 cell +
                 "</Protocol>"
                 "<Protocol name='Chest'><Select><BodyPart>Chest</BodyPart></Select>" +
                 cell +
                 "</Protocol>"
                 "<Protocol name='Thorax'><Select><StudyDescription>thorax</StudyDescription></Select>" +
                 cell +
                 "</Protocol>"
                 "<Protocol name='Left'><Select><Laterality>L</Laterality></Select>" +
                 cell +
                 "</Protocol>"
                 "<Protocol name='Multi-frame'><Select><Frames min='2'/></Select>" +
                 cell +
                 "</Protocol>"
                 "<Protocol name='MR brain'><Select><Modality>MR</Modality><BodyPart>HEAD</BodyPart>"
                 "<StudyDescription>Spine\\brain</StudyDescription></Select>" +
                 cell +
                 "</Protocol>"
                 "<Protocol name='CT head'><Select><Modality>CT</Modality><BodyPart>HEAD</BodyPart></Select>" +
                 cell + "</Protocol>"),
            Ok);
  const struct {
    const char* study;
    Names names;
  } cases[] = {
      {"0-1.1", {L"Any", L"CT", L"CT or MR", L"Chest", L"Thorax"}},
      {"0-1.3", {L"Any", L"CT or MR", L"Multi-frame", L"MR brain"}},
      {"0-1.4", {L"Any", L"Left"}},
      {"0-9.9", {}},  // a study without stacks fits nothing
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.study);
    ASSERT_EQ(Engine()->AddStudy(each.study), Ok);
    EXPECT_EQ(ProtocolNames(each.study), each.names);
  }
}

// Under Turkish letters the C library maps 'i' to U+0130 but leaves 'I' as it is: the letters of
// the criteria still compare without regard to case ("BRAIN" is in "MR Brain").
TEST_F(Hangwright, CriteriaCompareLettersAlikeUnderTurkish) {
  const vistrel_tests::DesktopLocale turkish(vistrel_tests::kTurkishLocale);
  ASSERT_TRUE(turkish.Installed()) << "scripts/install-deps.sh makes " << vistrel_tests::kTurkishLocale;
  const std::string cell = "<Layout rows='1' columns='1'/><DisplaySet row='1' column='1'/>";
  ASSERT_EQ(Load("<Protocol name='Brain'><Select><Modality>mr</Modality><BodyPart>head</BodyPart>"
                 "<StudyDescription>BRAIN</StudyDescription></Select>" +
                 cell + "</Protocol><Protocol name='Left'><Select><Laterality>l</Laterality></Select>" + cell +
                 "</Protocol>"),
            Ok);
  ASSERT_EQ(Engine()->AddStudy("0-1.3"), Ok);
  EXPECT_EQ(ProtocolNames("0-1.3"), Names{L"Brain"});
  ASSERT_EQ(Engine()->AddStudy("0-1.4"), Ok);
  EXPECT_EQ(ProtocolNames("0-1.4"), Names{L"Left"});
}

TEST_F(Hangwright, CurrentAndPriorSideBySideLinked) {
  ASSERT_EQ(Load("<Protocol name='CT with prior'><Select><Modality>CT</Modality></Select>"
                 "<ImageSet name='current'/><ImageSet name='prior' by='position' from='1' span='1'/>"
                 "<Layout rows='1' columns='2'/>"
                 "<DisplaySet imageSet='current' row='1' column='1'><Link/></DisplaySet>"
                 "<DisplaySet imageSet='prior' row='1' column='2'><Link/></DisplaySet></Protocol>"),
            Ok);
  ASSERT_EQ(Engine()->AddStudy("0-1.1"), Ok);
  EXPECT_EQ(Engine()->HasStudy("0-1.1"), Ok);
  EXPECT_EQ(Engine()->HasStudy("1.1"), False);
  EXPECT_EQ(ProtocolNames("0-1.1"), Names{L"CT with prior"});
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), Ok);
  // The prior's stacks are asked under the current study's patient prefix.
  EXPECT_EQ(display.log, (Lines{"SetLayout 2 1", "PlaceStack ct-axial 0 0 0.5 1", "PlaceStack prior-axial 0.5 0 0.5 1",
                                "LinkStack ct-axial", "LinkStack prior-axial"}));
  EXPECT_EQ(files.searches.back(), std::make_tuple(std::string("0-1.1"), 1, 1, 8));
  EXPECT_EQ(files.stackQueries.back(), "0-1.2");

  // Without a prior the protocol is not offered, and applying it is refused.
  files.related.clear();
  EXPECT_EQ(ProtocolNames("0-1.1"), Names{});
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), InvalidArg);
  EXPECT_TRUE(display.log.empty());
}

// Priors by time: the search gets the unit's kind and the offsets; the current study, which a
// window reaching the current study answers first, is not its own prior.
TEST_F(Hangwright, PriorByTimeSkipsTheCurrentStudy) {
  ASSERT_EQ(Load("<Protocol name='Last two years'><ImageSet name='now'/>"
                 "<ImageSet name='earlier' by='time' unit='months' from='0' span='24'/>"
                 "<Layout rows='2' columns='1'/>"
                 "<DisplaySet imageSet='now' row='1' column='1'/><DisplaySet imageSet='earlier' row='2' column='1'/>"
                 "</Protocol>"
                 "<Protocol name='Optional prior'><ImageSet name='now'/>"
                 "<ImageSet name='old' by='time' unit='years' from='5' span='-1' required='false'/>"
                 "<Layout rows='1' columns='2'/>"
                 "<DisplaySet imageSet='now' row='1' column='1'/><DisplaySet imageSet='old' row='1' column='2'/>"
                 "</Protocol>"),
            Ok);
  ASSERT_EQ(Engine()->AddStudy("0-1.1"), Ok);
  EXPECT_EQ(ProtocolNames("0-1.1"), (Names{L"Last two years", L"Optional prior"}));
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), Ok);
  EXPECT_EQ(display.log,
            (Lines{"SetLayout 1 2", "PlaceStack ct-axial 0 0 1 0.5", "PlaceStack prior-axial 0 0.5 1 0.5"}));
  // An optional image set without a study leaves its cell empty.
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 1), Ok);
  EXPECT_EQ(display.log, (Lines{"SetLayout 2 1", "PlaceStack ct-axial 0 0 0.5 1"}));
  EXPECT_EQ(files.searches.back(), std::make_tuple(std::string("0-1.1"), 5, -1, 7));
}

// Display sets without a stack number take the next stack not yet shown; a stack number picks
// among the stacks that meet the filter; a cell without a stack stays empty.
TEST_F(Hangwright, LayoutAndCellAssignment) {
  ASSERT_EQ(Load("<Protocol name='MR 2x2'><Select><Modality>MR</Modality></Select><Layout rows='2' columns='2'/>"
                 "<DisplaySet row='1' column='1'/><DisplaySet row='1' column='2'/>"
                 "<DisplaySet row='2' column='1'/><DisplaySet row='2' column='2'/></Protocol>"
                 "<Protocol name='Picked'><Layout rows='1' columns='3'/>"
                 "<DisplaySet row='1' column='3' stack='2'/>"
                 "<DisplaySet row='1' column='1' stack='1'><Frames max='1'/></DisplaySet>"
                 "<DisplaySet row='1' column='2' stack='5'/></Protocol>"),
            Ok);
  ASSERT_EQ(Engine()->AddStudy("1.3"), Ok);
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("1.3", 0), Ok);
  EXPECT_EQ(display.log, (Lines{"SetLayout 2 2", "PlaceStack mr-t1 0 0 0.5 0.5", "PlaceStack mr-t2 0.5 0 0.5 0.5",
                                "PlaceStack mr-flair 0 0.5 0.5 0.5"}));
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("1.3", 1), Ok);
  EXPECT_EQ(display.log,
            (Lines{"SetLayout 3 1", "PlaceStack mr-t2 0.666667 0 0.333333 1", "PlaceStack mr-t1 0 0 0.333333 1"}));
}

TEST_F(Hangwright, DisplaySettingsAreSentAfterThePlacementsLinkLast) {
  ASSERT_EQ(Load("<Protocol name='Views'><Layout rows='1' columns='2'/>"
                 "<DisplaySet row='1' column='1'><WindowLevel centre='-600' width='1500'/><Zoom factor='fit'/>"
                 "<Link/><Rotate degrees='270'/><Flip horizontal='true' vertical='true'/><Information shown='false'/>"
                 "</DisplaySet>"
                 "<DisplaySet row='1' column='2'><Zoom factor='2.5'/><Link on='false'/><Information/></DisplaySet>"
                 "</Protocol>"),
            Ok);
  ASSERT_EQ(Engine()->AddStudy("0-1.1"), Ok);
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), Ok);
  EXPECT_EQ(display.log,
            (Lines{"SetLayout 2 1", "PlaceStack ct-axial 0 0 0.5 1", "PlaceStack ct-scout 0.5 0 0.5 1",
                   "HideInformation ct-axial", "SetWindowLevel ct-axial -600 1500", "SetZoom ct-axial 0",
                   "Rotate ct-axial 270", "FlipHorizontal ct-axial", "FlipVertical ct-axial", "LinkStack ct-axial",
                   "ShowInformation ct-scout", "SetZoom ct-scout 2.5", "UnlinkStack ct-scout"}));

  // A command the display refuses makes the answer 1; the rest is still sent.
  display.refuse = {"SetZoom"};
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), False);
  EXPECT_EQ(display.log.size(), 13u);
  // The information already as wanted (the window answers no) is no failure.
  display.refuse = {"ShowInformation", "HideInformation"};
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), Ok);
  EXPECT_EQ(display.log.size(), 13u);
}

// Protocol numbers count the protocols offered to the study, so the next protocol of a CT is
// the next one that fits a CT.
TEST_F(Hangwright, NextProtocolAndProtocolNumbers) {
  const std::string cell = "<Layout rows='1' columns='1'/><DisplaySet row='1' column='1'/>";
  ASSERT_EQ(Load("<Protocol name='First CT'><Select><Modality>CT</Modality></Select>" + cell +
                 "</Protocol>"
                 "<Protocol name='MR only'><Select><Modality>MR</Modality></Select>" +
                 cell +
                 "</Protocol>"
                 "<Protocol name='Second CT'><Select><Modality>CT</Modality></Select>"
                 "<Layout rows='1' columns='2'/><DisplaySet row='1' column='2'/></Protocol>"),
            Ok);
  ASSERT_EQ(Engine()->AddStudy("0-1.1"), Ok);
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 1), Ok);
  EXPECT_EQ(display.log, (Lines{"SetLayout 2 1", "PlaceStack ct-axial 0.5 0 0.5 1"}));
  for (int32_t number : {2, -1, 1000}) EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", number), InvalidArg) << number;
}

TEST_F(Hangwright, ProtocolForOneStack) {
  files.stacks["ct-axial"].frames = 120;  // an enhanced CT: one multi-frame image
  ASSERT_EQ(Load("<Protocol name='CT'><Select><Modality>CT</Modality></Select><Layout rows='1' columns='2'/>"
                 "<DisplaySet row='1' column='1'><Frames min='2'/><WindowLevel centre='40' width='400'/></DisplaySet>"
                 "<DisplaySet row='1' column='2'><Frames max='1'/><Zoom factor='fit'/></DisplaySet></Protocol>"),
            Ok);
  ASSERT_EQ(Engine()->AddStudy("0-1.1"), Ok);
  IHangingProtocolMachine2* second = Engine2();
  EXPECT_EQ(second->IsProtocolForStack("ct-axial", "0-1.1", 0), Ok);
  EXPECT_EQ(second->IsProtocolForStack("ct-scout", "0-1.1", 0), Ok);
  EXPECT_EQ(second->IsProtocolForStack("mr-t1", "0-1.1", 0), False);  // not a stack of the study
  EXPECT_EQ(second->IsProtocolForStack("ct-axial", "0-1.1", 1), InvalidArg);
  EXPECT_EQ(second->IsProtocolForStack("ct-axial", "0-1.3", 0), False);  // a study the engine was not told of
  // A stack the protocol places anyway: the study's layout as it is.
  const Lines whole{"SetLayout 2 1", "PlaceStack ct-axial 0 0 0.5 1", "PlaceStack ct-scout 0.5 0 0.5 1",
                    "SetWindowLevel ct-axial 40 400", "SetZoom ct-scout 0"};
  for (const char* stack : {"ct-axial", "ct-scout"}) {
    display.log.clear();
    EXPECT_EQ(second->ApplyProtocolToStack(stack, "0-1.1", 0), Ok) << stack;
    EXPECT_EQ(display.log, whole) << stack;
  }
  // A placement the window refuses makes the answer 1, all else is still sent.
  display.refuse.insert("PlaceStack");
  display.log.clear();
  EXPECT_EQ(second->ApplyProtocolToStack("ct-axial", "0-1.1", 0), False);
  EXPECT_EQ(display.log, whole);
  display.refuse.clear();
  EXPECT_EQ(second->ApplyProtocolToStack("mr-t1", "0-1.1", 0), False);
}

TEST_F(Hangwright, AStacksProtocolIsLaidOutAroundIt) {
  // One cell for any CT: the study's first CT goes there, or the stack the protocol is for.
  ASSERT_EQ(Load("<Protocol name='One'><Select><Modality>CT</Modality></Select><Layout rows='1' columns='1'/>"
                 "<DisplaySet row='1' column='1'><Modality>CT</Modality><Zoom factor='2'/></DisplaySet></Protocol>"
                 "<Protocol name='Empty first'><Select><Modality>CT</Modality></Select><Layout rows='1' columns='2'/>"
                 "<DisplaySet row='1' column='1'><Modality>MR</Modality></DisplaySet>"
                 "<DisplaySet row='1' column='2'><Modality>CT</Modality></DisplaySet></Protocol>"),
            Ok);
  ASSERT_EQ(Engine()->AddStudy("0-1.1"), Ok);
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), Ok);
  EXPECT_EQ(display.log, (Lines{"SetLayout 1 1", "PlaceStack ct-axial 0 0 1 1", "SetZoom ct-axial 2"}));
  display.log.clear();
  EXPECT_EQ(Engine2()->ApplyProtocolToStack("ct-scout", "0-1.1", 0), Ok);
  EXPECT_EQ(display.log, (Lines{"SetLayout 1 1", "PlaceStack ct-scout 0 0 1 1", "SetZoom ct-scout 2"}));
  // Where the first cell fits no stack, the stack takes the second cell's place; the first stays empty.
  display.log.clear();
  EXPECT_EQ(Engine2()->ApplyProtocolToStack("ct-scout", "0-1.1", 1), Ok);
  EXPECT_EQ(display.log, (Lines{"SetLayout 2 1", "PlaceStack ct-scout 0.5 0 0.5 1"}));
}

// Every broken protocol file is refused with E_INVALIDARG and a reason naming the mistake; the
// engine then refuses requests until a good file is given, and never crashes.
TEST_F(Hangwright, BrokenProtocolFilesGiveCleanErrors) {
  const std::string good = "<Layout rows='1' columns='1'/><DisplaySet row='1' column='1'/>";
  auto wrap = [](const std::string& protocols) { return "<HangingProtocols>" + protocols + "</HangingProtocols>"; };
  const struct {
    std::string text;  // empty: no file at all
    std::string reason;
  } cases[] = {
      {"", "no such protocol file"},
      {" ", "not well-formed XML"},
      {"<HangingProtocols><Protocol name='A'>", "not well-formed XML (line 1)"},
      {"<Protocols/>", "the root element is <Protocols>"},
      {wrap(""), "no <Protocol>"},
      {wrap("<Protocol name='A'>" + good + "<Stack/></Protocol>"),
       "unknown element <Stack> inside <Protocol name=\"A\">"},
      {wrap("<Protocol name='A' colour='red'>" + good + "</Protocol>"), "unknown attribute \"colour\""},
      {wrap("<Protocol>" + good + "</Protocol>"), "missing attribute \"name\""},
      {wrap("<Protocol name='A'>" + good + "</Protocol><Protocol name='A'>" + good + "</Protocol>"),
       "a second protocol of that name"},
      {wrap("<Protocol name='A'><Layout rows='two' columns='1'/><DisplaySet row='1' column='1'/></Protocol>"),
       "bad number \"two\" for \"rows\""},
      {wrap("<Protocol name='A'><Layout rows='0' columns='1'/><DisplaySet row='1' column='1'/></Protocol>"),
       "\"rows\" must be from 1 to 8, not 0"},
      {wrap("<Protocol name='A'><Layout rows='1' columns='99999999999'/><DisplaySet row='1' column='1'/></Protocol>"),
       "bad number \"99999999999\""},
      {wrap("<Protocol name='A'><Layout rows='1' columns='1'/><DisplaySet row='2' column='1'/></Protocol>"),
       "\"row\" must be from 1 to 1, not 2"},
      {wrap("<Protocol name='A'><Layout rows='1' columns='2'/><DisplaySet row='1' column='1'/>"
            "<DisplaySet row='1' column='1'/></Protocol>"),
       "a second display set for row 1, column 1"},
      {wrap("<Protocol name='A'><DisplaySet row='1' column='1'/></Protocol>"), "no <Layout>"},
      {wrap("<Protocol name='A'><Layout rows='1' columns='1'/></Protocol>"), "no <DisplaySet>"},
      {wrap(
           "<Protocol name='A'><Layout rows='1' columns='1'/><DisplaySet row='1' column='1' imageSet='x'/></Protocol>"),
       "unknown image set \"x\""},
      {wrap("<Protocol name='A'><ImageSet name='p' by='time' unit='fortnights'/>" + good + "</Protocol>"),
       "unknown unit \"fortnights\""},
      {wrap("<Protocol name='A'><ImageSet name='p' by='chance'/>" + good + "</Protocol>"), "\"by\" must be"},
      {wrap("<Protocol name='A'><Select><Laterality>X</Laterality></Select>" + good + "</Protocol>"),
       "laterality must be L, R, B or U"},
      {wrap("<Protocol name='A'><Select><Modality>CT\\\\</Modality></Select>" + good + "</Protocol>"),
       "an empty value"},
      {wrap("<Protocol name='A'><Select><Frames min='3' max='2'/></Select>" + good + "</Protocol>"),
       "\"min\" above \"max\""},
      {wrap("<Protocol name='A'><Layout rows='1' columns='1'/><DisplaySet row='1' column='1'>"
            "<Rotate degrees='45'/></DisplaySet></Protocol>"),
       "\"degrees\" must be 0, 90, 180 or 270"},
      {wrap("<Protocol name='A'><Layout rows='1' columns='1'/><DisplaySet row='1' column='1'>"
            "<WindowLevel centre='40' width='-1'/></DisplaySet></Protocol>"),
       "\"width\" must be above 0"},
      {wrap("<Protocol name='A'><Layout rows='1' columns='1'/><DisplaySet row='1' column='1'>"
            "<Zoom factor='1e999'/></DisplaySet></Protocol>"),
       "bad number \"1e999\""},
      {wrap("<Protocol name='A'><Layout rows='1' columns='1'/><DisplaySet row='1' column='1'>"
            "<Link on='yes'/></DisplaySet></Protocol>"),
       "\"on\" must be true or false"},
      {wrap("<Protocol name='A'>text" + good + "</Protocol>"), "unexpected content"},
      // Reasons that quote the file across line ends still make one line.
      {wrap("<!-- first\n-- second\n-->"), "not well-formed XML"},
      {wrap("<Protocol name='A'><Select><Laterality>L&#10;R</Laterality></Select>" + good + "</Protocol>"),
       "not \"L R\""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.text);
    const std::string path = each.text.empty() ? Write("").append(".missing") : Write(each.text);
    EXPECT_EQ(Engine()->Initialize(path.c_str(), &files, &display), InvalidArg);
    const std::string reason = ErrorText();
    EXPECT_NE(reason.find(each.reason), std::string::npos) << reason;
    EXPECT_EQ(reason.rfind("HangingProtocol.xml", 0), 0u) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    EXPECT_EQ(Engine()->AddStudy("0-1.1"), Unexpected);
    uint32_t count = 7;
    wchar_t* names = nullptr;
    EXPECT_EQ(Engine()->GetProtocolNames("0-1.1", &count, &names), Unexpected);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), Unexpected);
  }
  // A good file afterwards works, and its success clears the reason.
  ASSERT_EQ(Load("<Protocol name='A'>" + good + "</Protocol>"), Ok);
  EXPECT_EQ(ErrorText(), "");
  EXPECT_EQ(Engine()->AddStudy("0-1.1"), Ok);
  EXPECT_EQ(ProtocolNames("0-1.1"), Names{L"A"});
}

// The protocol file is read only as a plain file of at most 4 MB: a FIFO put in its place is
// refused at once (never waited for), as a folder is, and each refusal keeps its reason.
TEST_F(Hangwright, OnlyAPlainProtocolFileWithinTheLimitIsRead) {
  const std::string protocols =
      "<HangingProtocols><Protocol name='A'><Layout rows='1' columns='1'/><DisplaySet row='1' column='1'/>"
      "</Protocol></HangingProtocols>";
  const std::filesystem::path file = Write("");
  const struct {
    const char* what;
    std::function<void()> make;
    const char* reason;  // empty: read
  } cases[] = {
      {"plain file", [&] { Write(protocols); }, ""},
      {"file at the limit", [&] {
         Write(protocols);
         std::filesystem::resize_file(file, 4u << 20);  // zero bytes after the text end it
       }, ""},
      {"file over the limit", [&] {
         Write(protocols);
         std::filesystem::resize_file(file, (4u << 20) + 1);
       }, "the file is too large or cannot be measured"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "no such protocol file"},
      {"folder", [&] { std::filesystem::create_directory(file); }, "no such protocol file"},
      {"link", [&] {
         Write(protocols, "Target.xml");
         std::filesystem::create_symlink("Target.xml", file);
       }, "the file cannot be read (a symbolic link at its name is not followed)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    std::filesystem::remove_all(file);
    each.make();
    HRESULT status = Unexpected;
    EXPECT_TRUE(vistrel_test::ReturnsWithoutAWriter(file.string(), [&] {
      status = Engine()->Initialize(file.string().c_str(), &files, &display);
    }));
    EXPECT_EQ(status, *each.reason ? InvalidArg : Ok);
    const std::string reason = ErrorText();
    if (*each.reason) {
      EXPECT_EQ(reason.rfind("HangingProtocol.xml: ", 0), 0u) << reason;
      EXPECT_NE(reason.find(each.reason), std::string::npos) << reason;
    } else {
      EXPECT_EQ(reason, "");
    }
  }
}

TEST_F(Hangwright, BadArgumentsAndBuffers) {
  EXPECT_EQ(Engine()->Initialize(nullptr, &files, &display), InvalidArg);
  EXPECT_EQ(Engine()->Initialize(Write("<HangingProtocols/>").c_str(), nullptr, &display), InvalidArg);
  ASSERT_EQ(Load("<Protocol name='A'><Layout rows='1' columns='1'/><DisplaySet row='1' column='1'/></Protocol>"), Ok);
  EXPECT_EQ(Engine()->AddStudy(nullptr), InvalidArg);
  EXPECT_EQ(Engine()->AddStudy(""), InvalidArg);
  EXPECT_EQ(Engine()->HasStudy(nullptr), InvalidArg);
  EXPECT_EQ(Engine()->ApplyProtocol(nullptr, 0), InvalidArg);
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), False);  // not told of the study
  uint32_t count = 0;
  EXPECT_EQ(Engine()->GetProtocolNames("0-1.1", &count, nullptr), InvalidArg);
  EXPECT_EQ(Engine()->GetProtocolNames("0-1.1", nullptr, nullptr), InvalidArg);
  EXPECT_EQ(Engine2()->ApplyProtocolToStack(nullptr, "0-1.1", 0), False);
  EXPECT_EQ(Engine()->AddStudy("0-1.1"), Ok);
  EXPECT_EQ(Engine()->AddStudy("0-1.1"), Ok);  // a second time changes nothing
  EXPECT_EQ(Engine2()->ApplyProtocolToStack(nullptr, "0-1.1", 0), InvalidArg);
  // Only a block this engine gave, once.
  EXPECT_EQ(Engine()->FreeBuffer(nullptr), False);
  wchar_t foreign[2] = {};
  EXPECT_EQ(Engine()->FreeBuffer(foreign), InvalidArg);
  wchar_t* block = nullptr;
  ASSERT_EQ(Engine()->GetProtocolNames("0-1.1", &count, &block), Ok);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Engine()->FreeBuffer(block), Ok);
  EXPECT_EQ(Engine()->FreeBuffer(block), InvalidArg);
  // A block not given back goes with the engine (ASan sees a leak otherwise).
  ASSERT_EQ(Engine()->GetProtocolNames("0-1.1", &count, &block), Ok);
}

// A new file set opened while a protocol is being applied: the main window's message handling
// initialises the engine again (here with a broken file, so the protocols go) in the middle of
// the display commands. The request finishes with what it began with, and nothing dangles.
TEST_F(Hangwright, InitializedAgainWhileApplying) {
  ASSERT_EQ(
      Load("<Protocol name='Two'><Layout rows='1' columns='2'/><DisplaySet row='1' column='1'><Link/></DisplaySet>"
           "<DisplaySet row='1' column='2'><Link/></DisplaySet></Protocol>"),
      Ok);
  ASSERT_EQ(Engine()->AddStudy("0-1.1"), Ok);
  const std::string broken = Write("<HangingProtocols>", "Broken.xml");
  display.during = [&] { EXPECT_EQ(Engine()->Initialize(broken.c_str(), &files, &display), InvalidArg); };
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), Ok);
  EXPECT_EQ(display.log.size(), 5u);
  EXPECT_EQ(Engine()->HasStudy("0-1.1"), Unexpected);
}

// The last holder releases the engine during a display command (the proxy dropping it): the
// engine lives to the end of the request and then goes, giving back the callbacks.
TEST_F(Hangwright, ReleasedWhileApplying) {
  IHangingProtocolMachine* engine = nullptr;
  {
    platform::com::ComClient<IHangingProtocolMachine> other(nullptr, CLSID_Hangwright, IID_IHangingProtocolMachine,
                                                            platform::ProgramFolder() + kHangwrightFileName);
    engine = other.Get();
    ASSERT_NE(engine, nullptr);
    engine->AddRef();  // the only hold once the client is gone
  }
  ASSERT_EQ(engine->Initialize(Write("<HangingProtocols><Protocol name='One'><Layout rows='1' columns='1'/>"
                                     "<DisplaySet row='1' column='1'/></Protocol></HangingProtocols>")
                                   .c_str(),
                               &files, &display),
            Ok);
  ASSERT_EQ(engine->AddStudy("0-1.1"), Ok);
  display.during = [&] { engine->Release(); };
  EXPECT_EQ(engine->ApplyProtocol("0-1.1", 0), Ok);
  EXPECT_EQ(display.log, (Lines{"SetLayout 1 1", "PlaceStack ct-axial 0 0 1 1"}));
  EXPECT_EQ(files.refs, 1u);
  EXPECT_EQ(display.refs, 1u);
}

// The protocols shipped beside the program, as a radiologist meets them: a CT with a prior
// first gets both side by side, a CT alone its windows, an MR its 2x2, anything else one stack.
TEST_F(Hangwright, ShippedProtocolFile) {
  const std::string shipped = platform::ProgramFolder() + "HangingProtocol.xml";
  ASSERT_EQ(Engine()->Initialize(shipped.c_str(), &files, &display), Ok) << ErrorText();
  files.studies["1.5"] = {"us-heart"};
  files.stacks["us-heart"] = {"US", "", "Echo", 0, std::nullopt};
  const Names ctAlone = {L"CT: soft tissue", L"CT: lung", L"One stack 1x1"};
  const struct {
    const char* study;
    Names names;
  } cases[] = {
      {"0-1.1", {L"CT: current and prior", L"CT: soft tissue", L"CT: lung", L"One stack 1x1"}},
      {"0-1.2", ctAlone},
      {"0-1.3", {L"MR 2x2", L"One stack 1x1"}},
      {"0-1.5", {L"One stack 1x1"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.study);
    ASSERT_EQ(Engine()->AddStudy(each.study), Ok);
    EXPECT_EQ(ProtocolNames(each.study), each.names);
  }
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.1", 0), Ok);
  EXPECT_EQ(display.log, (Lines{"SetLayout 2 1", "PlaceStack ct-axial 0 0 0.5 1", "PlaceStack prior-axial 0.5 0 0.5 1",
                                "ShowInformation ct-axial", "LinkStack ct-axial", "ShowInformation prior-axial",
                                "LinkStack prior-axial"}));
  display.log.clear();
  EXPECT_EQ(Engine()->ApplyProtocol("0-1.3", 0), Ok);
  EXPECT_EQ(display.log[0], "SetLayout 2 2");
  EXPECT_EQ(display.log.size(), 1u + 3u + 3u * 2u);  // three series placed, each shown and linked
}

// Every cut of the shipped file (a file half written or half copied) is either refused with a
// reason or read whole; none leaves the engine half initialised.
TEST_F(Hangwright, EveryTruncationOfTheShippedFileIsRefusedCleanly) {
  std::ifstream shipped(platform::ProgramFolder() + "HangingProtocol.xml", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  ASSERT_GT(text.size(), 1000u);
  const std::string closing = "</HangingProtocols>";
  const size_t whole = text.rfind(closing) + closing.size();
  for (size_t length = 0; length < text.size(); length += 7) {
    const std::string path = Write(text.substr(0, length));
    const HRESULT status = Engine()->Initialize(path.c_str(), &files, &display);
    ASSERT_EQ(status, length >= whole ? Ok : InvalidArg) << length;
    if (status != Ok) {
      ASSERT_FALSE(ErrorText().empty()) << length;
      ASSERT_EQ(Engine()->AddStudy("0-1.1"), Unexpected) << length;
    }
  }
}

TEST(HangscribeComponent, StandsBesideTheEngineAndServesNoClass) {
  auto module = platform::LoadModule(platform::ProgramFolder() + "Hangscribe.dll");
  ASSERT_NE(module, nullptr);
  auto entry = reinterpret_cast<platform::com::DllGetClassObjectFunction>(
      platform::ModuleSymbol(module, platform::com::kDllGetClassObjectName));
  ASSERT_NE(entry, nullptr);
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(entry(CLSID_Hangwright, platform::com::IID_IClassFactory, &object), platform::com::hr::ClassNotAvailable);
  EXPECT_EQ(object, nullptr);
  platform::FreeModule(module);
}

}  // namespace
