// The names the print manager gives a job's PDF file: "<job id>.pdf", and when that name is
// taken "<job id>-2.pdf", "<job id>-3.pdf", ... up to kPdfNameTries names. Job ids are reused
// once a job is done, so an earlier print keeps its PDF and the new one takes the next name.
// Header-only: the workstation, which names the PDF a print will become, uses the same rule.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace outside_print {

constexpr int kPdfNameTries = 10000;

// The job's n-th PDF name (n from 1).
inline std::string PdfName(const std::string& id, int n) {
  return n <= 1 ? id + ".pdf" : id + "-" + std::to_string(n) + ".pdf";
}

// Which of the job's PDF names a file name is: its n, or 0 when it is none of them.
inline int PdfNameNumber(const std::string& id, const std::string& name) {
  if (name == id + ".pdf") return 1;
  const std::string head = id + "-", tail = ".pdf";
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return 0;
  const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  if (digits.size() > 5 || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int n = std::stoi(digits);
  return n >= 2 && n <= kPdfNameTries ? n : 0;
}

// Whether nothing at all stands at the path: no file, folder or link, not even a dangling one.
inline bool NameIsFree(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
}

// The first of the job's PDF names that is free in the folder now; empty when all are taken.
inline std::filesystem::path FirstFreePdfName(const std::filesystem::path& folder, const std::string& id) {
  for (int n = 1; n <= kPdfNameTries; ++n)
    if (NameIsFree(folder / PdfName(id, n))) return folder / PdfName(id, n);
  return {};
}

}  // namespace outside_print
