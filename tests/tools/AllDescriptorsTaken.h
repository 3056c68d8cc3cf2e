// Every descriptor of this process taken, for as long as the object lives: the limit is lowered
// first so that taking them all is quick, and both are given back at its end. Tests of looks
// that must tell "could not look now" from "gone" use it.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace vistrel_tests {

class AllDescriptorsTaken {
 public:
  AllDescriptorsTaken() {
    ::getrlimit(RLIMIT_NOFILE, &kept_);
    rlimit low = kept_;
    low.rlim_cur = std::min<rlim_t>(kept_.rlim_cur, 4096);
    ::setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::dup(2)) >= 0;) taken_.push_back(fd);
  }
  ~AllDescriptorsTaken() {
    for (const int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &kept_);
  }
  AllDescriptorsTaken(const AllDescriptorsTaken&) = delete;
  AllDescriptorsTaken& operator=(const AllDescriptorsTaken&) = delete;

 private:
  rlimit kept_{};
  std::vector<int> taken_;
};

}  // namespace vistrel_tests
