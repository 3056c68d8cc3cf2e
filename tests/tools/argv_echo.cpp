// argv_echo: a stand-in general tool. It writes the arguments it received, each followed by a
// NUL byte, to the file named by VISTREL_ARGV_ECHO_OUT (written beside it and renamed into
// place, so that a reader sees all or nothing).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("VISTREL_ARGV_ECHO_OUT");
  if (out == nullptr) return 2;
  const std::string temp = std::string(out) + ".part";
  {
    std::ofstream file(temp, std::ios::binary);
    for (int i = 1; i < argc; ++i) file << argv[i] << '\0';
    if (!file) return 3;
  }
  return std::rename(temp.c_str(), out) == 0 ? 0 : 4;
}
