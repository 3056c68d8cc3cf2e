// The UID maker: new Series and SOP Instance UIDs for the objects the workstation creates, made
// of the maker's root and a unique string of the unique-identifier component, at most 64
// characters. A maker that could not reach its component, or whose first UID failed, stays not
// valid for its life; a valid maker stays valid whatever later calls return.
#pragma once

#include <cstddef>
#include <string>

#include "platform/com/HResult.h"

namespace orn_dicom {

class iDICOM_INSTANCE_UID {
 public:
  virtual bool IsValid() const = 0;
  virtual bool MakeUid() = 0;
  virtual const char* GetUid() const = 0;
  virtual int GetUidLength() const = 0;
  virtual const char* GetErrorText() const = 0;
  virtual ~iDICOM_INSTANCE_UID() = default;
};

}  // namespace orn_dicom

namespace orn_dicom_impl {

class iDICOM_INSTANCE_UID : public orn_dicom::iDICOM_INSTANCE_UID {};

inline constexpr size_t kMaxUidLength = 64;
inline constexpr const char* kUidRoot = "2.25.40263187551.0.";
inline constexpr const char* kInternalErrorText = "internal error.";
inline constexpr const char* kUidCapacityExceededText = "A required string size exceeds the capacity.";

// The unique part as it goes behind the root: the leading "0" and "." characters removed, and
// leading zeros removed from every later component as well (a component of zeros alone becomes
// "0"), so that no component of the UID starts with a zero. Empty when nothing is left or a
// component is empty or holds anything but digits.
std::string CanonicalUniquePart(const std::string& unique);

template <class Wrapper>
class dicom_instance_uid_impl : public iDICOM_INSTANCE_UID {
 public:
  dicom_instance_uid_impl(const char* root, const char* componentFileName)
      : FUid(std::string(root != nullptr ? root : "").substr(0, kMaxUidLength)),
        FWrapper(componentFileName != nullptr ? componentFileName : "") {
    if (FWrapper.HasInterface()) {
      FWrapper.MakeUniqueText();  // the component's first string is not used
      TrimBlanks(FUid);
      if (!FUid.empty() && FUid.back() != '.' && FUid.size() < kMaxUidLength) FUid += '.';
      FRootLength = int(FUid.size());
      MakeUid();
    } else {
      FErrorText = FWrapper.ClientErrorText();
      if (FErrorText.empty()) FErrorText = platform::com::HResultMessage(platform::com::hr::Unexpected);
    }
    if (!FErrorText.empty()) {
      FRootLength = -1;
      FUid.clear();
    }
  }

  bool IsValid() const override { return FRootLength != -1; }

  bool MakeUid() override {
    if (!IsValid()) return false;
    if (!FWrapper.MakeUniqueText()) {
      FErrorText = FWrapper.GetErrorText();
      return false;
    }
    const std::string unique = CanonicalUniquePart(FWrapper.GetUniqueText());
    if (unique.empty() || size_t(FRootLength) + unique.size() > kMaxUidLength) {
      FErrorText = kUidCapacityExceededText;
      return false;
    }
    if (FUid.size() < size_t(FRootLength)) {
      FErrorText = kInternalErrorText;
      return false;
    }
    FUid.resize(size_t(FRootLength));
    FUid += unique;
    FErrorText.clear();
    return true;
  }

  const char* GetUid() const override { return FUid.c_str(); }
  int GetUidLength() const override { return int(FUid.size()); }
  const char* GetErrorText() const override { return FErrorText.c_str(); }

 private:
  static void TrimBlanks(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const size_t first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
  }

  std::string FUid;  // at most kMaxUidLength characters
  Wrapper FWrapper;
  std::string FErrorText;
  int FRootLength = 0;
};

}  // namespace orn_dicom_impl

// The forwarders through which the creating callbacks use their maker; a null maker is not valid.
bool UidMakerIsValid(orn_dicom::iDICOM_INSTANCE_UID* maker);
bool UidMakerMakeUid(orn_dicom::iDICOM_INSTANCE_UID* maker);
const char* UidMakerGetUid(orn_dicom::iDICOM_INSTANCE_UID* maker);
const char* UidMakerGetErrorText(orn_dicom::iDICOM_INSTANCE_UID* maker);
// A new UID of the maker; empty when there is none (a null or not valid maker, or a failed call,
// whose reason UidMakerGetErrorText gives).
std::string UidMakerNewUid(orn_dicom::iDICOM_INSTANCE_UID* maker);
