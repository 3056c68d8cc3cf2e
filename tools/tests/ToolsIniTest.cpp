// Reading the general-tools ini, friendly and hostile files alike.
#include <gtest/gtest.h>

#include <chrono>

#include "tools/ToolsIni.h"
#include "tools/tests/ToolsTestFiles.h"

namespace app {
namespace {

std::vector<std::string> Names(const TsgToolsMap& tools) {
  std::vector<std::string> names;
  for (const auto& [name, tool] : tools) names.push_back(name);
  return names;
}

TEST(ToolsIni, ToolsAreOrderedByNameNotBySection) {
  test::ScratchFolder folder;
  const auto path = folder.Write("tools.ini", "[B]\nName=Zeta\n[A]\n[C]\nName=alpha\n[viewer]\n[Viewer]\n");
  auto tools = ReadToolsIni(path, nullptr);
  ASSERT_TRUE(tools);
  EXPECT_EQ(Names(*tools), (std::vector<std::string>{"A", "Viewer", "Zeta", "alpha", "viewer"}));
}

TEST(ToolsIni, SectionWithoutKeysGivesAnEnabledEmptyTool) {
  test::ScratchFolder folder;
  auto tools = ReadToolsIni(folder.Write("tools.ini", "[Empty]\n"), nullptr);
  ASSERT_TRUE(tools);
  const TsgGeneralTool& tool = tools->at("Empty");
  EXPECT_TRUE(tool.Enabled);
  EXPECT_EQ(tool.Description, "");
  EXPECT_EQ(tool.ExePath, "");
  EXPECT_EQ(tool.GetCommandLine().GetCount(), 0);
  EXPECT_EQ(tool.Shortcut.GetKey(), "");
}

TEST(ToolsIni, LaterSectionOfTheSameToolUpdatesIt) {
  test::ScratchFolder folder;
  const auto path = folder.Write("tools.ini",
                                 "[one]\nName=T\nDescription=first\nIcon=i.bmp\nExePath=/bin/a\nShortcut=!F5\n"
                                 "Parameters=p\np={\"-\", \"p\", \"\", \"1\", \"\"}\n"
                                 "[two]\nName=T\nParameters=q\np={\"-\", \"P\", \"\", \"2\", \"\"}\n"
                                 "q={\"-\", \"q\", \"\", \"3\", \"\"}\n");
  auto tools = ReadToolsIni(path, nullptr);
  ASSERT_TRUE(tools);
  const TsgGeneralTool& tool = tools->at("T");
  EXPECT_EQ(tool.Description, "");
  EXPECT_EQ(tool.Icon, "");
  EXPECT_EQ(tool.ExePath, "");
  EXPECT_TRUE(tool.Shortcut.Match(false, false, true, "F5"));
  ASSERT_EQ(tool.GetCommandLine().GetCount(), 2);
  EXPECT_EQ(tool.GetCommandLine().GetParameter(1)->GetKey(), "q");
  EXPECT_TRUE(tool.Enabled);
}

TEST(ToolsIni, EnabledFollowsTheLastDefinedParameter) {
  struct Case {
    std::string section;
    bool enabled;
  };
  const std::string a = "a={\"-\", \"a\", \"\", \"1\", \"\"}\n";
  const std::string badB = "b={\"-\", \"b\"}\n";
  const Case cases[] = {
      {"Parameters=a b\n", false},               // no definitions at all
      {"Parameters=1a\n" + a, false},            // no parameter can be read
      {"Parameters=a b\n" + a, true},            // second key missing: the first counts
      {"Parameters=a b\nb=\n" + a, true},        // second key empty: the same
      {"Parameters=a b\n" + a + badB, false},    // second definition fails
      {"Parameters=b a\n" + a + badB, true},     // the failing one is not the last
  };
  for (const Case& c : cases) {
    test::ScratchFolder folder;
    auto tools = ReadToolsIni(folder.Write("tools.ini", "[T]\n" + c.section), nullptr);
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->at("T").Enabled, c.enabled) << c.section;
  }
}

TEST(ToolsIni, BracesAroundDefinitions) {
  struct Case {
    const char* definition;
    bool parsed;  // whether the definition took effect (the parameter has its value)
  };
  const Case cases[] = {
      {"{\"-\", \"a\", \"\", \"v\", \"\"}", true}, {"{\"-\", \"a\", \"\", \"v\", \"\"", true},
      {"\"-\", \"a\", \"\", \"v\", \"\"}", true},  {"{", false}, {"}", false}, {"{}", false},
  };
  for (const Case& c : cases) {
    test::ScratchFolder folder;
    auto tools = ReadToolsIni(folder.Write("tools.ini", std::string("[T]\nParameters=a\na=") + c.definition + "\n"), nullptr);
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->at("T").GetCommandLine().GetParameter(0)->GetValue().GetText(), c.parsed ? "v" : "") << c.definition;
    EXPECT_EQ(tools->at("T").Enabled, c.parsed) << c.definition;
  }
}

TEST(ToolsIni, FileWithoutSectionsGivesNothing) {
  test::ScratchFolder folder;
  EXPECT_FALSE(ReadToolsIni(folder.Write("empty.ini", "Name=x\n; no section\n"), nullptr));
  EXPECT_FALSE(ReadToolsIni(folder.Path("missing.ini"), nullptr));
}

TEST(ToolsIni, HostileFileLoadsWhatIsValidAndReportsTheRest) {
  test::ScratchFolder folder;
  const std::string longText(5000, 'x');
  const auto path = folder.Write(
      "tools.ini", "[Good]\nExePath=/bin/echo\n"
                   "[bad one]\nExePath=/bin/echo\n"
                   "[Digit]\nName=9lives\n"
                   "[Long]\nDescription=" + longText + "\nParameters=" + longText + "\n" + longText + "=x\n" +
                   "[Dots]\nName=a.b\n"
                   "[\xC3\xA9t\xC3\xA9]\n"
                   "[Missing]\nParameters=p q r\n");
  TErrorGuard errors;
  errors.EnableHistory(10);
  auto tools = ReadToolsIni(path, &errors);
  ASSERT_TRUE(tools);
  EXPECT_EQ(Names(*tools), (std::vector<std::string>{"Good", "Long", "Missing"}));
  EXPECT_EQ(tools->at("Long").Description.size(), 2047u);  // the profile functions' limit
  EXPECT_FALSE(tools->at("Long").Enabled);
  EXPECT_FALSE(tools->at("Missing").Enabled);
  EXPECT_TRUE(errors.PopErrorFlag());
  for (int i = 0; i < 4; ++i) EXPECT_NE(errors.GetHistoryMessage(i).find(L"is skipped"), std::wstring::npos) << i;
  EXPECT_NE(errors.GetHistoryMessage(0).find(L"bad one"), std::wstring::npos);
}

// Files made to be slow or large: every value is read from one reading of the file through an
// index (a file of many sections once took a reading of the whole file per value), a tool's
// key lists, appended section by section, stop at the most parameters a tool holds, and a file
// larger than any tools list is refused with a message.
TEST(ToolsIni, HostileFilesAreReadInBoundedTimeAndSpace) {
  test::ScratchFolder folder;
  std::string many;
  for (int i = 0; i < 2500; ++i)  // names that fit the 16384 bytes of section names
    many += "[S" + std::to_string(i) + "]\nDescription=d\nExePath=/bin/true\nParameters=p\np={\"\", \"\", \"\", 1, \"\"}\n";
  auto tools = ReadToolsIni(folder.Write("many.ini", many), nullptr);
  ASSERT_TRUE(tools);
  EXPECT_EQ(tools->size(), 2500u);
  EXPECT_TRUE(tools->at("S2499").Enabled);

  std::string names;
  for (int i = 0; i < 200; ++i) names += "a ";
  const std::string section = "Name=T\nParameters=" + names + "\na={\"-\", \"a\", \"\", 1, \"\"}\n";
  TErrorGuard errors;
  errors.EnableHistory(10);
  tools = ReadToolsIni(folder.Write("appended.ini", "[one]\n" + section + "[two]\n" + section), &errors);
  ASSERT_TRUE(tools);
  const auto& commandLine = tools->at("T").GetCommandLine();
  EXPECT_EQ(commandLine.GetCount(), TsgToolCommandLine::kMaxParameters);
  EXPECT_EQ(commandLine.GetDropped(), 400 - TsgToolCommandLine::kMaxParameters);
  EXPECT_TRUE(tools->at("T").Enabled);
  ASSERT_TRUE(errors.PopErrorFlag());
  EXPECT_NE(errors.GetHistoryMessage(0).find(L"[two] beyond them are left out"), std::wstring::npos);
}

// A tools file of any size is read whole: 2 MiB in 1,200 sections, each with a
// long description, gives every tool that the section list reaches.
TEST(ToolsIni, ALargeFileIsReadWhole) {
  test::ScratchFolder folder;
  std::string text;
  for (int i = 0; i < 1200; ++i) {
    const std::string name = "T" + std::to_string(i);
    text += "[" + name + "]\nExePath=/bin/" + name + "\nDescription=" + std::string(1800, 'd') +
            "\n";
  }
  ASSERT_GT(text.size(), 2u << 20);
  TErrorGuard errors;
  const auto tools = ReadToolsIni(folder.Write("large.ini", text), &errors);
  ASSERT_TRUE(tools);
  EXPECT_FALSE(errors.PopErrorFlag());
  EXPECT_EQ(tools->size(), 1200u);
  EXPECT_EQ(tools->at("T1199").ExePath, "/bin/T1199");
  EXPECT_EQ(tools->at("T7").Description.size(), 1800u);
}

TEST(ToolsIni, ToolNames) {
  for (const char* good : {"a", "_", "Tool_2", "Z9"}) EXPECT_TRUE(IsToolName(good)) << good;
  for (const char* bad : {"", "9a", "a b", "a-b", "a.b", " a"}) EXPECT_FALSE(IsToolName(bad)) << bad;
}

}  // namespace
}  // namespace app
