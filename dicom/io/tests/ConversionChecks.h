// What the factory tests share: converting a whole data set element by element through a
// factory, and the error lines dciodvfy reports for a written file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dicom/io/tests/FactoryBinding.h"

namespace ORN_dicom::test_support {

// Every element of source converted by f into target, in tag order; a failure names the
// element the factory refused.
inline bool Convert(TanDDEFactoryBasis& f, TanDDESet<iDDE>& source, TanDDESet<iDDE>& target, TransferSyntaxKind kind) {
  BindFactory(f, source, target, kind);
  for (uint32_t i = 0; i < source.Count(); ++i) {
    iDDE* made = f.MakeDDEFromDDEPtr(source.At(i));
    if (made == nullptr) {
      ADD_FAILURE() << "no element for " << source.At(i)->TagText() << ": " << f.FLastMessage;
      return false;
    }
    if (!target.Insert(made)) {
      delete made;
      return false;
    }
  }
  return true;
}

// The error lines dciodvfy reports for `file`; its whole report goes to `log`.
inline std::vector<std::string> DciodvfyErrors(const std::filesystem::path& file, const std::filesystem::path& log) {
  std::system(("dciodvfy '" + file.string() + "' >'" + log.string() + "' 2>&1").c_str());
  std::ifstream in(log);
  std::vector<std::string> errors;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Error", 0) == 0) errors.push_back(line);
  return errors;
}

}  // namespace ORN_dicom::test_support
