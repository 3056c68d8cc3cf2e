// One counted reference to a COM object: adopts the reference it is made from (no AddRef),
// adds one when copied, releases its own when it goes.
#pragma once

#include <utility>

namespace orn_hp {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* adopted) : FObject(adopted) {}
  ComRef(const ComRef& other) : FObject(other.FObject) {
    if (FObject) FObject->AddRef();
  }
  ComRef(ComRef&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
  ComRef& operator=(ComRef other) noexcept {
    std::swap(FObject, other.FObject);
    return *this;
  }
  ~ComRef() {
    if (FObject) FObject->Release();
  }

  T* Get() const { return FObject; }
  T* operator->() const { return FObject; }
  explicit operator bool() const { return FObject != nullptr; }
  void Reset() { ComRef().swap(*this); }
  void swap(ComRef& other) noexcept { std::swap(FObject, other.FObject); }

 private:
  T* FObject = nullptr;
};

}  // namespace orn_hp
