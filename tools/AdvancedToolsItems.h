// The advanced tools: outside programs that get the whole file set in a named mapping. Their
// list comes from a tool-list ini, one section per tool (Description, Executive, Icon,
// Autorun, Enabled).
#pragma once

#include <string>
#include <vector>

namespace ORN_gui {

class iADVANCED_TOOLS_ITEM {
 public:
  virtual bool IsValid() const = 0;
  virtual bool Enabled() const = 0;
  virtual bool Autorun() const = 0;
  virtual const char* Description() const = 0;
  virtual const char* Executive() const = 0;
  virtual const char* Icon() const = 0;
  virtual ~iADVANCED_TOOLS_ITEM() = default;
};

class iADVANCED_TOOLS_ITEMS {
 public:
  virtual bool IsEmpty() const = 0;
  virtual unsigned Count() const = 0;
  virtual const iADVANCED_TOOLS_ITEM& At(unsigned index) const = 0;
  virtual iADVANCED_TOOLS_ITEM& At(unsigned index) = 0;
  virtual const iADVANCED_TOOLS_ITEM& Front() const = 0;
  virtual iADVANCED_TOOLS_ITEM& Front() = 0;
  virtual const iADVANCED_TOOLS_ITEM& Back() const = 0;
  virtual iADVANCED_TOOLS_ITEM& Back() = 0;
  virtual bool LoadFromFile(const char* path) = 0;
  virtual iADVANCED_TOOLS_ITEMS& Clear() = 0;
  virtual ~iADVANCED_TOOLS_ITEMS() = default;
};

}  // namespace ORN_gui

namespace ORN_gui_impl {

class TanAdvancedToolsItem : public ORN_gui::iADVANCED_TOOLS_ITEM {
 public:
  TanAdvancedToolsItem(std::string description, std::string executive, std::string icon, bool enabled, bool autorun)
      : description_(std::move(description)),
        executive_(std::move(executive)),
        icon_(std::move(icon)),
        enabled_(enabled),
        autorun_(autorun) {}

  bool IsValid() const override { return !description_.empty(); }
  bool Enabled() const override { return enabled_; }
  bool Autorun() const override { return autorun_; }
  const char* Description() const override { return description_.c_str(); }
  const char* Executive() const override { return executive_.c_str(); }
  const char* Icon() const override { return icon_.c_str(); }

 private:
  std::string description_;
  std::string executive_;
  std::string icon_;
  bool enabled_;
  bool autorun_;
};

class TanAdvancedToolsItems : public ORN_gui::iADVANCED_TOOLS_ITEMS {
 public:
  bool IsEmpty() const override { return items_.empty(); }
  unsigned Count() const override { return static_cast<unsigned>(items_.size()); }
  // An index not below Count throws std::out_of_range("vector").
  const ORN_gui::iADVANCED_TOOLS_ITEM& At(unsigned index) const override;
  ORN_gui::iADVANCED_TOOLS_ITEM& At(unsigned index) override;
  const ORN_gui::iADVANCED_TOOLS_ITEM& Front() const override { return items_.front(); }
  ORN_gui::iADVANCED_TOOLS_ITEM& Front() override { return items_.front(); }
  const ORN_gui::iADVANCED_TOOLS_ITEM& Back() const override { return items_.back(); }
  ORN_gui::iADVANCED_TOOLS_ITEM& Back() override { return items_.back(); }
  // Refills the list from the file; true when it holds a tool afterwards. A missing or
  // unreadable file leaves the list empty.
  bool LoadFromFile(const char* path) override;
  TanAdvancedToolsItems& Clear() override;
  bool HasItems() const { return !items_.empty(); }

 private:
  std::vector<TanAdvancedToolsItem> items_;
};

}  // namespace ORN_gui_impl
