// The binary interface of Uidsmith.dll, the unique-identifier component, shared by the
// component and its client. Slots 0 to 2 are IUnknown's, the rest in declaration order. Each
// object holds one current unique string of two parts of decimal digits; GetFirstPartLength
// renews it from a new UUID, so every round of two lengths and two copies hands out a fresh one.
// Lengths and copies count characters without a terminator; copies write no terminator.
#pragma once

#include <cstdint>

#include "platform/com/Unknown.h"

namespace orn_com {

using platform::com::HRESULT;

class IUidsmithID : public platform::com::IUnknown {
 public:
  virtual HRESULT Renew() = 0;                                           // slot 3
  virtual HRESULT CopyFirstPart(uint16_t length, char* buffer) = 0;      // slot 4
  virtual HRESULT CopySecondPart(uint16_t length, char* buffer) = 0;     // slot 5
  // The whole string, "<first>.<second>".
  virtual HRESULT GetStringLength(uint16_t* length) = 0;                 // slot 6
  virtual HRESULT GetFirstPartLength(uint16_t* length) = 0;              // slot 7
  virtual HRESULT GetSecondPartLength(uint16_t* length) = 0;             // slot 8
  virtual HRESULT CopyString(uint16_t length, char* buffer) = 0;         // slot 9

 protected:
  ~IUidsmithID() = default;
};

// {5B0D7E21-3C84-4F19-A6D2-8E4F1B9C7A30}
inline constexpr platform::com::CLSID CLSID_Uidsmith = {
    0x5B0D7E21, 0x3C84, 0x4F19, {0xA6, 0xD2, 0x8E, 0x4F, 0x1B, 0x9C, 0x7A, 0x30}};
// {5B0D7E22-3C84-4F19-A6D2-8E4F1B9C7A30}
inline constexpr platform::com::IID IID_IUidsmithID = {
    0x5B0D7E22, 0x3C84, 0x4F19, {0xA6, 0xD2, 0x8E, 0x4F, 0x1B, 0x9C, 0x7A, 0x30}};

inline constexpr const char* kUidsmithFileName = "Uidsmith.dll";

}  // namespace orn_com
