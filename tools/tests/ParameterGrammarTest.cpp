// The parameter-string grammar: tokens with their error codes, values, definitions and key
// lists, as tables of valid and invalid texts.
#include <gtest/gtest.h>

#include "tools/CommandLine.h"

namespace app {
namespace {

// Positions count from 1, and the one afterwards is that of the first character not consumed:
// ".25" takes three characters and ends at 4. A token can come back together with an error, so
// callers must look at the code and not at whether the token is empty.
struct TokenCase {
  const char* text;
  const char* token;  // what the operation returns
  int error;          // GetError afterwards
  int end;            // the position afterwards
};

// GoogleTest prints a failing case through this operator; without it the message would show the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TokenCase& c) { return os << "[" << c.text << "]"; }

class NumberTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(NumberTokens, ReadsTokenAndLeavesErrorCode) {
  const TokenCase& c = GetParam();
  TCLParser parser;
  int pos = 1;
  EXPECT_EQ(parser.ParseNumber(c.text, pos), c.token);
  EXPECT_EQ(parser.GetError(), c.error);
  EXPECT_EQ(pos, c.end);
}

// Code 1 means that the text ended too early, while codes 5, 6 and 7 name a character that does
// not fit. "0x1fA)" takes five characters and stops at the bracket, position 6. Only a small x
// starts a hexadecimal number, so "0X10" stops after the 0 with code 6. "0x" passes without
// digits, but an exponent needs them: "0.5e-" fails with code 1 and still returns all it read. A
// plus sign is refused both in front and in the exponent.
INSTANTIATE_TEST_SUITE_P(
    Grammar, NumberTokens,
    ::testing::Values(TokenCase{".25", ".25", 0, 4}, TokenCase{"-0.5)", "-0.5", 0, 5},
                      TokenCase{".5e-12,", ".5e-12", 0, 7}, TokenCase{"0x1fA)", "0x1fA", 0, 6},
                      TokenCase{"0x", "0x", 0, 3}, TokenCase{"0x)", "0x", 0, 3}, TokenCase{".", ".", 0, 2},
                      TokenCase{"-.", "-.", 0, 3}, TokenCase{"  0.", "0.", 0, 5},
                      TokenCase{"-", "-", 1, 2}, TokenCase{"0", "0", 1, 2}, TokenCase{"0)", "0", 6, 2},
                      TokenCase{"0X10", "0", 6, 2}, TokenCase{"0.5e", "0.5e", 1, 5}, TokenCase{"0.5e-", "0.5e-", 1, 6},
                      TokenCase{"0.5e)", "0.5e", 5, 5}, TokenCase{".E+3", ".E", 5, 3},
                      // decimal numbers (our reading of a leading 1 to 9)
                      TokenCase{"16,", "16", 0, 3}, TokenCase{"-42)", "-42", 0, 4}, TokenCase{"1.5e3", "1.5e3", 0, 6},
                      TokenCase{"-a", "-", 7, 2},
                      // no number at all
                      TokenCase{"", "", 1, 1}, TokenCase{"   ", "", 1, 4}, TokenCase{"abc", "", 7, 1},
                      TokenCase{"+1", "", 7, 1}));

class QuotedTokens : public ::testing::TestWithParam<TokenCase> {};

// The token is the body without its quotes and with escapes resolved, so it can be shorter than
// the distance the position moves.
TEST_P(QuotedTokens, ReadsBodyAndLeavesErrorCode) {
  const TokenCase& c = GetParam();
  TCLParser parser;
  int pos = 1;
  EXPECT_EQ(parser.ParseQuotedString(c.text, pos), c.token);
  EXPECT_EQ(parser.GetError(), c.error);
  EXPECT_EQ(pos, c.end);
}

// The escape character is the slash: "//" stands for one slash and /" for a quote. The backslash
// is ordinary, so a Windows folder may end in one right before the closing quote. A body that
// never closes returns what was read with code 1, and a trailing lone slash is dropped from it. A
// quote with nothing after it gives code 2 instead, and a text that does not start with a quote
// gives 8 without moving.
INSTANTIATE_TEST_SUITE_P(
    Grammar, QuotedTokens,
    ::testing::Values(TokenCase{R"("a b",)", "a b", 0, 6}, TokenCase{R"(  "")", "", 0, 5},
                      TokenCase{R"("//")", "/", 0, 5}, TokenCase{R"("/"x/"")", "\"x\"", 0, 8},
                      TokenCase{R"("C:\dir\")", "C:\\dir\\", 0, 10}, TokenCase{R"("abc)", "abc", 1, 5},
                      TokenCase{R"("ab/)", "ab", 1, 5}, TokenCase{R"(")", "", 2, 2}, TokenCase{"x\"", "", 8, 1},
                      TokenCase{"", "", 1, 1}, TokenCase{"  ", "", 1, 3}));

class NameTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(NameTokens, ReadsNameAndLeavesErrorCode) {
  const TokenCase& c = GetParam();
  TCLParser parser;
  int pos = 1;
  EXPECT_EQ(parser.ParseName(c.text, pos), c.token);
  EXPECT_EQ(parser.GetError(), c.error);
  EXPECT_EQ(pos, c.end);
}

// Leading blanks are skipped but a tab is not, so "\tabc" fails at position 1. Letters are ASCII
// only: the first byte of a UTF-8 letter is refused with the same code 9 as a digit.
INSTANTIATE_TEST_SUITE_P(Grammar, NameTokens,
                         ::testing::Values(TokenCase{" _a1_b2 c", "_a1_b2", 0, 8}, TokenCase{"TAG(", "TAG", 0, 4},
                                           TokenCase{"1abc", "", 9, 1}, TokenCase{"\tabc", "", 9, 1},
                                           TokenCase{"", "", 1, 1}, TokenCase{"\xC3\xA9t\xC3\xA9", "", 9, 1}));

// The low-level readers have codes of their own. ReadName gives 4 when the position is past the
// end and 3 for a character that cannot start a name, where ParseName gives 1 and 9.
// ReadQuotedBody starts behind the opening quote, hence position 2 in a text of one character.
TEST(ParserLowLevel, ReadNameAndReadQuotedBodyCodes) {
  TCLParser parser;
  int pos = 4;
  EXPECT_EQ(parser.ReadName("abc", pos), "");
  EXPECT_EQ(parser.GetError(), 4);
  pos = 1;
  EXPECT_EQ(parser.ReadName("9a", pos), "");
  EXPECT_EQ(parser.GetError(), 3);
  EXPECT_EQ(pos, 1);
  pos = 2;
  parser.ReadQuotedBody("\"", pos);
  EXPECT_EQ(parser.GetError(), 2);
}

// Each operation has its own code for a wrong character: 10, 11 and 12. When only blanks are left,
// or nothing at all, the code is 1 instead, so a text that stops early can be told from a wrong
// one.
TEST(ParserLowLevel, BracketsAndCommaLeaveErrorUnchangedOnSuccess) {
  struct Case {
    bool (TCLParser::*op)(const System::AnsiString&, int&);
    const char* text;
    bool found;
    int error;
  };
  const Case cases[] = {
      {&TCLParser::ParseOpenBracket, "  (", true, 0},  {&TCLParser::ParseOpenBracket, "x", false, 10},
      {&TCLParser::ParseCloseBracket, ")", true, 0},   {&TCLParser::ParseCloseBracket, ",", false, 11},
      {&TCLParser::ParseComma, " ,", true, 0},         {&TCLParser::ParseComma, ")", false, 12},
      {&TCLParser::ParseComma, "   ", false, 1},       {&TCLParser::ParseOpenBracket, "", false, 1},
  };
  for (const Case& c : cases) {
    TCLParser parser;
    int pos = 1;
    EXPECT_EQ((parser.*c.op)(c.text, pos), c.found) << c.text;
    EXPECT_EQ(parser.GetError(), c.error) << c.text;
  }
}

// A value fills either the text or the identifier, never both: a quoted string or number goes to
// the text, a name to the identifier, where only a name can have arguments.
struct ValueCase {
  const char* text;
  bool ok;
  const char* valueText;
  const char* identifier;
  std::vector<std::string> arguments;
};

std::ostream& operator<<(std::ostream& os, const ValueCase& c) { return os << "[" << c.text << "]"; }

class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Values, ParsesTextNumberOrIdentifierWithArguments) {
  const ValueCase& c = GetParam();
  TsgValue<System::AnsiString, TCLParser> value;
  int pos = 1;
  EXPECT_EQ(value.Parse(c.text, pos), c.ok);
  EXPECT_EQ(value.GetText(), c.valueText);
  EXPECT_EQ(value.GetIdentifier(), c.identifier);
  ASSERT_EQ(value.GetArgumentCount(), static_cast<int>(c.arguments.size()));
  for (size_t i = 0; i < c.arguments.size(); ++i) EXPECT_EQ(value.GetArgument(static_cast<int>(i)), c.arguments[i]);
  // An index outside the list is harmless on both sides: it gives an empty text.
  EXPECT_EQ(value.GetArgument(-1), "");
  EXPECT_EQ(value.GetArgument(value.GetArgumentCount()), "");
}

// Numbers stay as they were written: 0x0010 and 16 are not converted into each other. Arguments
// must be quoted texts or numbers, so TAG(abc) fails, though the name read before it is kept. An
// omitted argument leaves no empty entry: X(,0x1) has one argument, not two. A missing closing
// bracket fails as well but keeps the argument already read.
INSTANTIATE_TEST_SUITE_P(
    Grammar, Values,
    ::testing::Values(ValueCase{R"( "a b ")", true, "a b ", "", {}}, ValueCase{"0x10", true, "0x10", "", {}},
                      ValueCase{"DICOMDIR_PATH", true, "", "DICOMDIR_PATH", {}},
                      ValueCase{"TAG ( 0x0010 , 0x0010 )", true, "", "TAG", {"0x0010", "0x0010"}},
                      ValueCase{"TAG(16,16)", true, "", "TAG", {"16", "16"}},
                      ValueCase{R"(X("a",.5))", true, "", "X", {"a", ".5"}}, ValueCase{"X()", true, "", "X", {}},
                      ValueCase{"X(,0x1)", true, "", "X", {"0x1"}}, ValueCase{"TAG(abc)", false, "", "TAG", {}},
                      ValueCase{"TAG(0x1", false, "", "TAG", {"0x1"}}, ValueCase{"", false, "", "", {}},
                      ValueCase{"\"unclosed", false, "", "", {}}, ValueCase{"(", false, "", "", {}}));

// The order is fixed: prefix, name, equalizer, value, postfix. The key comes from the constructor
// and not from the definition. Once the fifth part is read, parsing stops, so the rest of the text
// cannot make it fail.
TEST(Parameter, ReadsTheFiveParts) {
  TsgToolParameter parameter("p");
  EXPECT_TRUE(parameter.Parse(R"("-", "d", "=", DICOMDIR_PATH, "" trailing text is ignored)"));
  EXPECT_EQ(parameter.GetKey(), "p");
  EXPECT_EQ(parameter.GetPrefix().GetText(), "-");
  EXPECT_EQ(parameter.GetName().GetText(), "d");
  EXPECT_EQ(parameter.GetEqualizer().GetText(), "=");
  EXPECT_EQ(parameter.GetValue().GetIdentifier(), "DICOMDIR_PATH");
  EXPECT_EQ(parameter.GetValue().GetText(), "");
  EXPECT_EQ(parameter.GetPostfix().GetText(), "");
}

// Parse returns false but does not roll back: each part is stored as soon as it is read, and those
// not reached stay empty. In the second case the missing comma after "n" ends the reading, so the
// equalizer is empty although its text follows.
TEST(Parameter, FailureKeepsThePartsReadBeforeIt) {
  struct Case {
    const char* definition;
    const char* prefix;
    const char* name;
    const char* equalizer;
  };
  const Case cases[] = {
      {R"("-", "n", "=", "v")", "-", "n", "="},         // four parts: fails at the fourth comma
      {R"("-", "n" "=", "v", "")", "-", "n", ""},      // a comma missing
      {"\"-\", \"n\", \"=x", "-", "n", "=x"},       // the equalizer's quote never closes: it keeps what it read
      {R"(-, "n", "=", "v", "")", "", "", ""},         // no quote for the prefix
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    TsgToolParameter parameter("k");
    EXPECT_FALSE(parameter.Parse(c.definition)) << c.definition;
    EXPECT_EQ(parameter.GetPrefix().GetText(), c.prefix) << c.definition;
    EXPECT_EQ(parameter.GetName().GetText(), c.name) << c.definition;
    EXPECT_EQ(parameter.GetEqualizer().GetText(), c.equalizer) << c.definition;
    EXPECT_EQ(parameter.GetPostfix().GetText(), "") << c.definition;
  }
}

// Names are separated by blanks, and the list ends at the first thing that is not a name. "a 1b c"
// therefore gives only "a"; the valid "c" after the bad entry is never reached.
TEST(CommandLine, KeyListGivesParametersInOrder) {
  struct Case {
    const char* keys;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"first second", {"first", "second"}},
      {"a,b", {"a"}},
      {"a b   ", {"a", "b"}},
      {"p_1 q2", {"p_1", "q2"}},
      {"a 1b c", {"a"}},
      {"1b", {}},
  };
  for (const Case& c : cases) {
    TsgToolCommandLine line;
    EXPECT_EQ(line.Parse(c.keys), static_cast<int>(c.expected.size())) << c.keys;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(line.GetParameter(static_cast<int>(i))->GetKey(), c.expected[i]);
    EXPECT_EQ(line.GetParameter(-1), nullptr);
    EXPECT_EQ(line.GetParameter(line.GetCount()), nullptr);
    // The definition itself is well formed, so only the index, one past the last parameter, can be
    // the reason for the refusal.
    EXPECT_FALSE(line.ParseParameter(line.GetCount(), R"("", "", "", "", "")"));
  }
}

// Parse returns the total, not the number added: one earlier name plus two new ones make 3. Using
// the same object for a second key list therefore mixes both.
TEST(CommandLine, SecondParseAppends) {
  TsgToolCommandLine line;
  line.Parse("a");
  EXPECT_EQ(line.Parse("b c"), 3);
}

// Copying is ruled out at compile time, so tools are handed on by moving. The source must report
// no entries afterwards, or its count would promise parameters that now belong to the target.
TEST(CommandLine, MoveLeavesNoEntriesInTheSource) {
  static_assert(!std::is_copy_constructible_v<TsgToolCommandLine>);
  TsgToolCommandLine source;
  source.Parse("a b");
  ASSERT_TRUE(source.ParseParameter(1, R"("-", "b", "", "v", "")"));
  TsgToolCommandLine target(std::move(source));
  EXPECT_EQ(target.GetCount(), 2);
  EXPECT_EQ(target.GetParameter(1)->GetValue().GetText(), "v");
  EXPECT_EQ(source.GetCount(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(source.GetParameter(0), nullptr);
}

}  // namespace
}  // namespace app
