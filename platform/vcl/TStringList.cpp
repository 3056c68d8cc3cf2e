#include "platform/vcl/TStringList.h"

#include "platform/vcl/SysUtils.h"

int TStringList::AddObject(const System::AnsiString& text, void* object) {
  FItems.push_back({text, object});
  return Count() - 1;
}

void TStringList::Delete(int index) {
  Entry(index);
  FItems.erase(FItems.begin() + index);
}

int TStringList::IndexOf(const System::AnsiString& text) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[static_cast<size_t>(i)].text, text)) return i;
  return -1;
}

