// The calling thread's id, as Thread::Id gives a thread's (the kernel's thread id).
#pragma once

#include <unistd.h>

#include <cstdint>

namespace platform {

inline uint32_t CurrentThreadId() { return static_cast<uint32_t>(::gettid()); }

}  // namespace platform
