// The process's soft limit of open files lowered (the usual 1,024 of a desktop session) for as
// long as the object lives, and given back at its end. Tests of writers that must not hold a
// descriptor for each of many files use it.
#pragma once

#include <sys/resource.h>

#include <algorithm>

namespace vistrel_tests {

class UnderOpenFileLimit {
 public:
  explicit UnderOpenFileLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &kept_);
    rlimit lowered = kept_;
    lowered.rlim_cur = std::min(soft, kept_.rlim_max);
    set_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~UnderOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &kept_); }
  UnderOpenFileLimit(const UnderOpenFileLimit&) = delete;
  UnderOpenFileLimit& operator=(const UnderOpenFileLimit&) = delete;
  bool Set() const { return set_; }

 private:
  rlimit kept_{};
  bool set_ = false;
};

}  // namespace vistrel_tests
