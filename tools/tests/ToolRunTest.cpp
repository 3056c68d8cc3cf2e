// Running a general tool: the parameter text and the argument list, with macros.
#include <gtest/gtest.h>

#include "tools/ToolRun.h"

namespace app {
namespace {

// A tool of one parameter per definition.
TsgGeneralTool MakeTool(const std::vector<std::string>& definitions) {
  TsgGeneralTool tool;
  tool.ExePath = "/opt/my tools/echo";
  std::string keys;
  // Two definitions give the key list "p0 p1 "; the grammar accepts the blank at the end.
  for (size_t i = 0; i < definitions.size(); ++i) keys += "p" + std::to_string(i) + " ";
  tool.GetCommandLine().Parse(keys);
  // The result is not checked, so a test can pass a definition that fails on purpose.
  for (size_t i = 0; i < definitions.size(); ++i) tool.GetCommandLine().ParseParameter(static_cast<int>(i), definitions[i]);
  return tool;
}

// The tag is compared as text, so only 0x0010,0x0010 written exactly like this gets the value; any
// other pair gets "?".
TsgToolServices Services(const std::string& tagValue, const std::string& folder, const std::string& session) {
  TsgToolServices services;
  services.OnGetTagValue = [tagValue](const System::AnsiString& group, const System::AnsiString& element) {
    return group == "0x0010" && element == "0x0010" ? tagValue : System::AnsiString("?");
  };
  services.OnGetDicomDirPath = [folder] { return folder; };
  services.OnGetSessionId = [session] { return session; };
  return services;
}

// Each parameter adds a blank and then its five parts without gaps, so five empty parts give " "
// and no argument. A value with blanks inside is trimmed and quoted in the text, but the argument
// has no quotes: -d="/data/my set/" arrives as -d=/data/my set/. A value that already has its
// quotes gets no second pair. TAG needs exactly two arguments, otherwise its name is passed on,
// while DICOMDIR_PATH ignores the one it is given.
TEST(ToolRun, ParameterTextAndArguments) {
  struct Case {
    std::vector<std::string> definitions;
    const char* text;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {{}, "", {}},
      {{R"("", "", "", "", "")"}, " ", {}},
      {{R"("-", "d", "=", DICOMDIR_PATH, "")", R"("//", "", "", TAG(0x0010, 0x0010), "")"},
       R"( -d="/data/my set/" /Doe^John)", {"-d=/data/my set/", "/Doe^John"}},
      {{R"("", "", "", "  a b  ", "")"}, R"( "a b")", {"a b"}},
      {{R"("", "", "", "/"a b/"", "")"}, R"( "a b")", {"a b"}},
      {{R"("", "", "", "/"a b", "")"}, R"( ""a b")", {"a", "b"}},  // wrapped: split as Windows would
      {{R"("- ", "", "", "x", " +")"}, " - x +", {"-", "x", "+"}},
      {{R"("", "", "", tag, "")"}, " tag", {"tag"}},
      {{R"("", "", "", TAG(0x0010), "")", R"("", "", "", TAG(1,2,3), "")"}, " TAG TAG", {"TAG", "TAG"}},
      {{R"("", "", "", DICOMDIR_PATH("x"), "")"}, R"( "/data/my set/")", {"/data/my set/"}},
      {{R"("-s", "", "", SESSION_UID, "")"}, " -s-1", {"-s-1"}},
      {{R"("", "", "", 0x0010, "")"}, " 0x0010", {"0x0010"}},
      {{R"("a\", "", "", "", "")"}, R"( a\)", {"a\\"}},
  };
  const TsgToolServices services = Services("Doe^John", "/data/my set/", "-1");
  for (const Case& c : cases) {
    const TsgToolLaunch launch = BuildToolLaunch(MakeTool(c.definitions), services);
    EXPECT_EQ(launch.Program, "/opt/my tools/echo");
    EXPECT_EQ(launch.Parameters, c.text) << c.text;
    EXPECT_EQ(launch.Arguments, c.arguments) << c.text;
  }
}

// The value must reach the argument unchanged, behind the prefix. Were the arguments split from
// the quoted text, a" "b would fall apart, as the wrapped value in the table above does.
TEST(ToolRun, ValueFromTheDicomFileStaysOneArgument) {
  // Quotes, blanks, backslashes, shell characters: none of them may add or split an argument.
  const char* hostile[] = {
      R"(O'Brien "Bobby" $(touch /tmp/pwned); rm -rf ~ `id` \" \\)",
      R"(a" "b)",
      R"(\\server\share\")",
      "tab\there",
      "*?[a]|&>out",
  };
  for (const char* value : hostile) {
    const TsgToolLaunch launch = BuildToolLaunch(MakeTool({R"("--name=", "", "", TAG(0x0010,0x0010), "")"}),
                                                 Services(value, "", ""));
    // Stops the test here if the list is empty, because the next line reads its first entry.
    ASSERT_EQ(launch.Arguments.size(), 1u) << value;
    EXPECT_EQ(launch.Arguments[0], std::string("--name=") + value);
  }
}

// A macro without a service falls back to its own name, without the arguments.
TEST(ToolRun, UnsetServicesPassTheMacroNamesOn) {
  const TsgToolLaunch launch = BuildToolLaunch(
      MakeTool({R"("", "", "", TAG(0x0010,0x0010), "")", R"("", "", "", DICOMDIR_PATH, "")", R"("", "", "", SESSION_UID, "")"}),
      TsgToolServices{});
  EXPECT_EQ(launch.Parameters, " TAG DICOMDIR_PATH SESSION_UID");
}

// A service that answers with blanks only is different from one that is unset: the value is
// trimmed to nothing, and neither quotes nor the macro's name take its place.
TEST(ToolRun, EmptyMacroValueKeepsTheOtherParts) {
  const TsgToolLaunch launch =
      BuildToolLaunch(MakeTool({R"("-", "t", "=", TAG(0x0010,0x0010), ";")"}), Services("   ", "", ""));
  EXPECT_EQ(launch.Parameters, " -t=;");
  EXPECT_EQ(launch.Arguments, std::vector<std::string>{"-t=;"});
}

// The definition lacks its fifth part and fails to parse, yet the four parts read before that, the
// value included, still form the argument.
TEST(ToolRun, FailedDefinitionContributesWhatWasRead) {
  const TsgToolLaunch launch = BuildToolLaunch(MakeTool({R"("-", "n", "=", "v")"}), Services("", "", ""));
  EXPECT_EQ(launch.Parameters, " -n=v");
}

}  // namespace
}  // namespace app
