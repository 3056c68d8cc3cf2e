// The VCL's string list: an ordered list of 8-bit texts, each with an optional object pointer.
// Strings[i] reads and writes an item; an index outside the list throws std::out_of_range.
// IndexOf ignores ASCII case, as the VCL's list does.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vcl/SystemTypes.h"

class TStringList {
 public:
  TStringList() : Strings(*this) {}
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;
  virtual ~TStringList() = default;

  // Appends a text and returns its index.
  int Add(const System::AnsiString& text) { return AddObject(text, nullptr); }
  int AddObject(const System::AnsiString& text, void* object);
  void Delete(int index);
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }

  int IndexOf(const System::AnsiString& text) const;

  void* Objects(int index) const { return Entry(index).object; }
  void SetObject(int index, void* object) { Entry(index).object = object; }

  class StringsProperty {
   public:
    explicit StringsProperty(TStringList& owner) : FOwner(owner) {}
    System::AnsiString& operator[](int index) { return FOwner.Entry(index).text; }
    const System::AnsiString& operator[](int index) const { return FOwner.Entry(index).text; }

   private:
    TStringList& FOwner;
  };
  StringsProperty Strings;

 private:
  struct Item {
    System::AnsiString text;
    void* object = nullptr;
  };
  Item& Entry(int index) const {
    if (index < 0 || index >= Count())
      throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return const_cast<Item&>(FItems[static_cast<size_t>(index)]);
  }

  std::vector<Item> FItems;
};
