/*
 * Reads a patient's identifying texts from a file and decides whether two such sets contradict
 * each other. A missing value is an empty text and never counts as a difference, so two patients
 * disagree only on a value both sides give.
 */
#include "dicom/entities/tree/PatientIdentity.h"

#include <algorithm>
#include <cctype>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/registry/RecordKeys.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "platform/text/CForm.h"

namespace ORN_dicom {
namespace {

std::string FileText(TanDicomFileObject& file, uint32_t tag) {
  iDDE* e = file.FDataSet.Find(tag);
  return e == nullptr ? std::string() : TrimText(e->GetString());
}

std::string ComparableName(std::string name) {
  // An escape byte (0x1B) can switch character sets within a text, so it makes the name unknown
  // just as non-ASCII bytes do.
  if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c >= 0x80 || c == 0x1B; })) return {};
  while (!name.empty() && (name.back() == '^' || name.back() == ' ' || name.back() == '=')) name.pop_back();
  // For example, "Abc^^ " becomes "ABC", and a name of nothing but separators becomes empty and so
  // matches anything.
  return platform::AsciiUppercase(name);
}

}  // namespace

TPatientIdentity PatientIdentityOf(TanDicomFileObject& file) {
  return {FileText(file, tag::PatientName), FileText(file, tag::PatientSex), FileText(file, tag::PatientBirthDate)};
}

bool PatientsDisagree(const TPatientIdentity& a, const TPatientIdentity& b) {
  const auto differs = [](const std::string& x, const std::string& y) { return !x.empty() && !y.empty() && x != y; };
  return differs(TrimText(a.Sex), TrimText(b.Sex)) || differs(TrimText(a.BirthDate), TrimText(b.BirthDate)) ||
         differs(ComparableName(TrimText(a.Name)), ComparableName(TrimText(b.Name)));
}

}  // namespace ORN_dicom
