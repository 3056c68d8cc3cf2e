#include "tools/ToolRun.h"

namespace app {

namespace {

// One piece of the parameter text: literal text from the ini, or a macro's value that is
// taken as it stands.
struct Piece {
  System::AnsiString text;
  bool opaque;
};

// Splits the pieces into arguments as a Windows program splits its command line (blanks and
// tabs separate, quotes group, 2n backslashes before a quote give n and toggle quoting, 2n+1
// give n and a literal quote, "" inside quotes is a literal quote). Characters of opaque
// pieces are always literal.
std::vector<std::string> SplitPieces(const std::vector<Piece>& pieces) {
  struct Char {
    char c;
    bool opaque;
  };
  std::vector<Char> chars;
  for (const Piece& piece : pieces)
    for (char c : piece.text) chars.push_back({c, piece.opaque});
  std::vector<std::string> arguments;
  std::string current;
  bool started = false, quoted = false;
  for (size_t i = 0; i < chars.size();) {
    const Char ch = chars[i];
    if (ch.opaque) {
      current.push_back(ch.c);
      started = true;
      ++i;
    } else if ((ch.c == ' ' || ch.c == '\t') && !quoted) {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
      ++i;
    } else if (ch.c == '\\') {
      size_t n = 0;
      while (i < chars.size() && !chars[i].opaque && chars[i].c == '\\') ++n, ++i;
      if (i < chars.size() && !chars[i].opaque && chars[i].c == '"') {
        current.append(n / 2, '\\');
        if (n % 2 == 1) {
          current.push_back('"');
          ++i;
        }  // an even count leaves the quote to the next round, where it toggles
      } else {
        current.append(n, '\\');
      }
      started = true;
    } else if (ch.c == '"') {
      started = true;
      if (quoted && i + 1 < chars.size() && !chars[i + 1].opaque && chars[i + 1].c == '"') {
        current.push_back('"');
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else {
      current.push_back(ch.c);
      started = true;
      ++i;
    }
  }
  if (started) arguments.push_back(current);
  return arguments;
}

bool IsBlankCode(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

System::AnsiString TrimControls(const System::AnsiString& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlankCode(text[begin])) ++begin;
  while (end > begin && IsBlankCode(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

TsgToolLaunch BuildToolLaunch(const TsgGeneralTool& tool, const TsgToolServices& services) {
  TsgToolLaunch launch;
  launch.Program = tool.ExePath;
  std::vector<Piece> pieces;
  const auto& commandLine = tool.GetCommandLine();
  for (int i = 0; i < commandLine.GetCount(); ++i) {
    const TsgToolParameter* parameter = commandLine.GetParameter(i);
    const auto& value = parameter->GetValue();
    System::AnsiString text = TrimControls(value.GetText());
    bool opaque = false;
    if (text.empty()) {
      const System::AnsiString identifier = value.GetIdentifier();
      text = identifier;
      if (identifier == "TAG" && value.GetArgumentCount() == 2 && services.OnGetTagValue) {
        text = TrimControls(services.OnGetTagValue(value.GetArgument(0), value.GetArgument(1)));
        opaque = true;
      } else if (identifier == "DICOMDIR_PATH" && services.OnGetDicomDirPath) {
        text = TrimControls(services.OnGetDicomDirPath());
        opaque = true;
      } else if (identifier == "SESSION_UID" && services.OnGetSessionId) {
        text = TrimControls(services.OnGetSessionId());
        opaque = true;
      }
    }
    // In the text, a value with a blank stands in quotes unless it is quoted already.
    System::AnsiString shown = text;
    const bool selfQuoted = shown.size() >= 2 && shown.front() == '"' && shown.back() == '"';
    if (!shown.empty() && shown.find(' ') != System::AnsiString::npos && !selfQuoted) shown = "\"" + shown + "\"";
    const System::AnsiString head = " " + parameter->GetPrefix().GetText() + parameter->GetName().GetText() +
                                    parameter->GetEqualizer().GetText();
    const System::AnsiString tail = parameter->GetPostfix().GetText();
    launch.Parameters += head + shown + tail;
    pieces.push_back({head, false});
    // A macro's value goes in whole; a value from the ini is split like the rest of the text.
    pieces.push_back(opaque ? Piece{text, true} : Piece{shown, false});
    pieces.push_back({tail, false});
  }
  launch.Arguments = SplitPieces(pieces);
  return launch;
}

}  // namespace app
