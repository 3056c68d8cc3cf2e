// The client of one interface of an in-process component loaded by file name, without the
// registry. All clients of the same interface type share the loaded module and its class
// factory; a use count keeps them, and a lock guards loading and unloading. Each client holds
// its own instance of the component object.
//
// The lock is a static mutex, constant-initialised before any thread can reach it, so no
// client ever sees it uninitialised. Only the first client (the use count was 0) loads the
// module and its factory; a later client that finds no factory, because the first one failed
// to load it, makes no call and stays without an interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/com/HResult.h"
#include "platform/com/Library.h"
#include "platform/com/Unknown.h"
#include "platform/core/LastError.h"
#include "platform/core/SystemMessage.h"

namespace platform::com {

template <class Interface>
class ComClient {
 public:
  ComClient(IUnknown* outer, const CLSID& clsid, const IID& iid, const std::string& dllFileName) {
    const bool first = SUseCount.fetch_add(1, std::memory_order_acq_rel) == 0;
    std::lock_guard<std::mutex> lock(SLock);
    try {
      // A first client that finds the factory still there came while the last one was leaving
      // and keeps what is loaded.
      if (first && SFactory == nullptr) LoadShared(clsid, dllFileName);
      if (FErrorText.empty() && SFactory != nullptr) {
        void* object = nullptr;
        FStatus = SFactory->CreateInstance(outer, iid, &object);
        if (Failed(FStatus)) {
          // An object handed back with a failing status may be half made: it is released and
          // never called.
          if (object != nullptr) static_cast<IUnknown*>(object)->Release();
          FErrorText = HResultMessage(FStatus);
        } else {
          FInterface = static_cast<Interface*>(object);
        }
      }
    } catch (...) {
    }
  }

  ~ComClient() {
    if (FInterface != nullptr) FInterface->Release();
    if (SUseCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(SLock);
      // Another client may have arrived meanwhile; it keeps what is loaded.
      if (SUseCount.load(std::memory_order_acquire) == 0) UnloadShared();
    }
  }

  ComClient(const ComClient&) = delete;
  ComClient& operator=(const ComClient&) = delete;

  Interface* Get() const { return FInterface; }
  const std::string& ErrorText() const { return FErrorText; }
  HRESULT Status() const { return FStatus; }
  // Records a failure: the status and its message, after the component's own reason when one
  // is given.
  void SetError(HRESULT status, const std::string& reason = std::string()) {
    FStatus = status;
    FErrorText = reason.empty() ? HResultMessage(status) : reason + "\r\n" + HResultMessage(status);
  }
  // An export of the module the clients of this interface loaded (the component's own extras);
  // null when none is loaded or it has no such export.
  void* ModuleExport(const char* name) const {
    std::lock_guard<std::mutex> lock(SLock);
    return SModule != nullptr ? ModuleSymbol(SModule, name) : nullptr;
  }

  // How often the module was loaded in this process, and how many clients live (for tests).
  static uint32_t LoadCount() { return SLoadCount.load(); }
  static uint32_t UseCount() { return SUseCount.load(); }

 private:
  void LoadShared(const CLSID& clsid, const std::string& dllFileName) {
    if (SModule == nullptr) {
      SModule = LoadModule(dllFileName);
      if (SModule == nullptr) {
        FErrorText = SystemMessage(GetLastError());
        FStatus = hr::DllNotFound;
        return;
      }
      SLoadCount.fetch_add(1);
    }
    auto entry = reinterpret_cast<DllGetClassObjectFunction>(ModuleSymbol(SModule, kDllGetClassObjectName));
    if (entry == nullptr) {
      FErrorText = SystemMessage(GetLastError());
      FStatus = -1;
      return;
    }
    void* factory = nullptr;
    FStatus = entry(clsid, IID_IClassFactory, &factory);
    if (Failed(FStatus)) {
      // As with an instance: a factory handed back with a failing status is never called.
      if (factory != nullptr) static_cast<IUnknown*>(factory)->Release();
      FErrorText = HResultMessage(FStatus);
    } else {
      SFactory = static_cast<IClassFactory*>(factory);
    }
  }

  static void UnloadShared() {
    if (SFactory != nullptr) {
      SFactory->Release();
      SFactory = nullptr;
    }
    if (SModule != nullptr) {
      FreeModule(SModule);
      SModule = nullptr;
    }
  }

  Interface* FInterface = nullptr;
  std::string FErrorText;
  HRESULT FStatus = -1;

  static inline std::mutex SLock;
  static inline std::atomic<uint32_t> SUseCount{0};
  static inline std::atomic<uint32_t> SLoadCount{0};
  static inline ModuleHandle SModule = nullptr;
  static inline IClassFactory* SFactory = nullptr;
};

}  // namespace platform::com
