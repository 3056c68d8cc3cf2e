/*
 * Moves VOI windows and tables between data sets and VOI LUT objects. Reading pairs the values of
 * the centre, width and explanation attributes by index, or builds a table from a sequence item,
 * and appends the results to the caller's vector. Writing adds centres and widths window by
 * window, while the explanations collect in a TanVOIExplanation that is written once at the end.
 * The calls must therefore run in order: PrepareVOIExplanation, WriteVOIWindow for each window,
 * then WriteVOIExplanation.
 */
#include "dicom/modules/VOILUTModule.h"

#include <algorithm>
#include <cmath>

#include "components/tagbook/TagNames.h"
#include "dicom/elements/charset/TanStr2Float.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/modules/AnsiText.h"
#include "dicom/modules/DecimalText.h"
#include "dicom/modules/LUTTable.h"
#include "dicom/modules/ModalityLUTModule.h"

namespace ndl_impl {

using ORN_dicom::iDDE;

namespace {

// A missing element or an index past its last value gives empty text, so windows beyond the end of
// a short explanation list simply have no name.
std::string ValueText(iDDE* e, int32_t i) {
  std::string text;
  if (e != nullptr && i < e->GetCount()) e->GetStringAt(text, static_cast<uint32_t>(i));
  return text;
}

}  // namespace

// The centre must be the element directly before the width. An index of 0 is refused with the
// negative ones, because a width in first place has nothing before it.
bool ReadVOIWindows(ndl::DataSet& dataSet, VOIVector& vector) {
  TanCursorGuard cursor(dataSet);
  const int32_t widthIndex = dataSet.IndexOfFromCursor(tag::WindowWidth);
  if (widthIndex <= 0 || dataSet.At(static_cast<uint32_t>(widthIndex - 1))->Tag() != tag::WindowCenter) return false;
  iDDE* width = dataSet.At(static_cast<uint32_t>(widthIndex));
  iDDE* center = dataSet.At(static_cast<uint32_t>(widthIndex - 1));
  iDDE* explanation = dataSet.FindFromCursor(tag::WindowCenterWidthExplanation);
  iDDE* function = dataSet.FindFromCursor(tag::VOILUTFunction);
  // Only the exact text SIGMOID selects the sigmoid; a missing function or any other value is read
  // as linear.
  const bool sigmoid = function != nullptr && function->GetString() == "SIGMOID";
  int32_t bits = 0;
  if (sigmoid) {
    if (iDDE* stored = dataSet.Find(tag::BitsStored)) bits = stored->GetUShort();
  }
  // Unpaired values are ignored: three centres and two widths give two windows.
  const int32_t n = std::min(center->GetCount(), width->GetCount());
  ndl::TanVOILUTFactory factory;
  for (int32_t i = 0; i < n; ++i) {
    const double c = static_cast<double>(ORN_utility::TanStr2Float(ValueText(center, i)).ToFloat());
    const double w = static_cast<double>(ORN_utility::TanStr2Float(ValueText(width, i)).ToFloat());
    // Trailing blanks of a text value are padding, not part of the explanation: kept, the last
    // window written came back under another name ("X " for "X").
    std::string value = ValueText(explanation, i);
    // For a text that is empty or all blanks the search returns npos, and npos + 1 wraps to 0, so
    // the whole text is erased.
    value.erase(value.find_last_not_of(' ') + 1);
    const std::u16string text = AnsiToWide(value);
    std::unique_ptr<ndl::iDICOM_VOI_LUT> e(sigmoid ? factory.CreateSigmoid(bits, c, w, text.c_str())
                                                   : factory.CreateLinear(c, w, text.c_str()));
    // Drops windows of width 0 as well as failed creations. The others keep their own explanation,
    // as the texts are looked up by value index and not by position in the vector.
    if (e && !e->IsEmpty()) vector.push_back(std::move(e));
  }
  return !vector.empty();
}

bool ReadVOITable(ndl::DataSet& item, bool pixelSigned, VOIVector& vector) {
  TanCursorGuard cursor(item);
  TanLUTTable table;
  if (!ReadLUTTable(item, tag::LUTDescriptor, tag::LUTData, pixelSigned, table)) return false;
  if (iDDE* e = item.Find(tag::LUTExplanation); e != nullptr && !e->GetString().empty())
    table.Explanation = AnsiToWide(e->GetString());
  ndl::TanVOILUTFactory factory;
  const int32_t count = static_cast<int32_t>(table.Count);
  // The bit depth tells which entry vector to use: 8 takes Entries8, anything else, such as 12,
  // takes Entries16.
  std::unique_ptr<ndl::iDICOM_VOI_LUT> e(
      table.Bits == 8
          ? factory.CreateTable8(table.Entries8.data(), count, table.FirstMapped, table.Explanation.c_str())
          : factory.CreateTable16(table.Entries16.data(), count, table.FirstMapped, table.Explanation.c_str()));
  if (!e || e->IsEmpty()) return false;
  // The entry type shows only 8 or 16 bits, so a depth such as 12 has to be handed over
  // separately. Objects without this interface are left as they are.
  if (auto* depth = dynamic_cast<iLUT_STORED_DEPTH*>(e.get())) depth->SetStoredBits(table.Bits);
  vector.push_back(std::move(e));
  return true;
}

namespace {

// An absent attribute counts as 0 values, so a data set with no windows passes the pairing test
// below.
int32_t ValueCount(ndl::DataSet& dataSet, uint32_t tag) {
  iDDE* e = dataSet.Find(tag);
  return e != nullptr ? e->GetCount() : 0;
}

// Appends one value to a top-level text attribute, making the attribute when it is absent.
bool AppendText(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, uint32_t tag, const std::string& text) {
  if (iDDE* e = dataSet.Find(tag)) {
    e->AddString(text);
    return true;
  }
  return WriteTextAttribute(dataSet, factory, tag, text);
}

}  // namespace

// Two centres, two widths and one explanation pass, as the missing name can be padded. Two centres
// with one width fail, and so does an explanation without a centre.
bool VOIWindowsAppendable(ndl::DataSet& dataSet) {
  const int32_t centers = ValueCount(dataSet, tag::WindowCenter);
  return centers == ValueCount(dataSet, tag::WindowWidth) &&
         ValueCount(dataSet, tag::WindowCenterWidthExplanation) <= centers;
}

void PrepareVOIExplanation(ndl::DataSet& dataSet, TanVOIExplanation& explanation) {
  iDDE* centers = dataSet.Find(tag::WindowCenter);
  if (centers == nullptr) return;
  const int32_t nc = centers->GetCount();
  int32_t ne = 0;
  if (iDDE* existing = dataSet.Find(tag::WindowCenterWidthExplanation)) {
    ne = existing->GetCount();
    explanation.Text = existing->GetString();
  }
  // Adds one separator for each window without a name. Two centres and the single text A give A
  // and one separator, which is two values.
  if (nc > ne) explanation.Text.append(static_cast<size_t>(nc - ne), '\\');
  // With no explanation to begin with, n values need only n - 1 separators: for two centres two
  // were added, and one is removed here.
  if (ne == 0 && !explanation.Text.empty()) explanation.Text.erase(0, 1);
  explanation.Values = std::max(nc, ne);
}

// False means an empty object or a failed write. A table returns true so that a mixed list can go
// on to its next element.
bool WriteVOIWindow(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, const ndl::iDICOM_VOI_LUT& e,
                    TanVOIExplanation& explanation) {
  if (e.IsEmpty()) return false;
  if (e.GetDataKind() == 1) return true;
  try {
    TanCursorGuard cursor(dataSet);
    // Centre and width are written as whole numbers, truncated toward zero. A window narrower
    // than 1 is written with width 1, not 0: a width of 0 would be no window to any reader,
    // this one included, and the window would be lost.
    const long double low = e.GetFirstMapped(), high = e.GetLastMapped();
    // The interface offers only the edges, so the centre is taken as their midpoint. Adding 0.0
    // turns the -0.0 that truncating -0.3 yields into plain 0.
    const double centre = std::trunc(static_cast<double>(low + (high - low) * 0.5L)) + 0.0;
    double width = std::trunc(static_cast<double>(high - low)) + 0.0;
    if (width == 0 && high > low) width = 1;
    if (!AppendText(dataSet, factory, tag::WindowCenter, DecimalText(centre)) ||
        !AppendText(dataSet, factory, tag::WindowWidth, DecimalText(width)))
      return false;
    const char16_t* text = e.GetExplanation();
    // A separator for every value before this one, so each explanation stays with its window
    // even when the windows before it had none.
    if (explanation.Values > 0) explanation.Text += '\\';
    if (text != nullptr) explanation.Text += WideToAnsi(text);
    // Counted even when the window has no text, so that the next window still gets its separator.
    ++explanation.Values;
    // One function attribute serves all windows of the data set, so the first window written
    // decides it and later ones leave it alone.
    if (dataSet.Find(tag::VOILUTFunction) == nullptr) {
      const char* kind = e.GetDataKind() == 3 ? "SIGMOID" : "LINEAR";
      iDDE* function = ORN_dicom::MakeElement<tag::VOILUTFunction>(*factory, kind);
      if (function == nullptr) return false;
      // A refused element still belongs to this function and must be deleted here.
      if (!dataSet.Insert(function)) {
        delete function;
        return false;
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Text made only of separators holds no names and is not written. An existing attribute is
// replaced, not appended to, because the gathered text already starts with its old values. The
// gathered state is reset even after a failure, so it cannot leak into the next write.
bool WriteVOIExplanation(ndl::DataSet& dataSet, ORN_dicom::iDDEFactory* factory, TanVOIExplanation& explanation) {
  bool result = true;
  if (explanation.Text.find_first_not_of('\\') != std::string::npos) {
    if (iDDE* existing = dataSet.Find(tag::WindowCenterWidthExplanation)) existing->SetString(explanation.Text);
    else result = AppendText(dataSet, factory, tag::WindowCenterWidthExplanation, explanation.Text);
  }
  explanation = TanVOIExplanation();
  return result;
}

bool WriteVOITable(ndl::DataSet& item, ORN_dicom::iDDEFactory* factory, const ndl::iDICOM_VOI_LUT& e) {
  return WriteLUTTableItem(item, factory, e, true, [] { return true; });
}

}  // namespace ndl_impl
