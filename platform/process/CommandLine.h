// Splitting a Win32 command line into arguments, and quoting arguments into one.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits as Windows programs do: blanks and tabs separate; the program name runs to the next
// blank, or between quotes when it starts with one; in the other arguments quotes group
// blanks, 2n backslashes before a quote give n backslashes and toggle quoting, 2n+1 give n
// backslashes and a literal quote, and "" inside quotes is a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Quotes one argument so that SplitCommandLine gives it back unchanged (no quotes when it
// needs none).
std::string QuoteArgument(const std::string& argument);

// The command line that SplitCommandLine gives back as exactly this program and these
// arguments; empty when the program's name cannot be carried: a program name is never
// unescaped, so a quote in it (or a backslash before the closing quote of a quoted name) would
// name another program.
std::string JoinCommandLine(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace platform
