// A small host behind the file-set proxy, as a session's data broker reaches it: it hands out
// queued messages (up to 256 bytes each, as the broker's buffer holds) and answers study
// statuses with a code the test chooses. The proxy is installed process-wide; its state lives
// in a shared record, so a test keeps reading it after the proxy was replaced.
#pragma once

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fileset/proxy/FileAccessProxies.h"

namespace vistrel_main::test {

struct FakeHostState {
  bool available = true;
  std::deque<std::string> messages;  // sent as they stand, at most 256 bytes each
  int32_t statusAnswer = 0;
  std::vector<std::pair<std::string, int>> statusesSet;
  int messageCalls = 0;
};

class FakeHostProxy : public ORN_dicom::iDICOM_FILE_SET_PROXY {
 public:
  explicit FakeHostProxy(std::shared_ptr<FakeHostState> state) : state_(std::move(state)) {}

 protected:
  int32_t LoadFileSet(ORN_dicom::TanDicomFileSet*, bool) override { return 8; }
  int32_t GetStartSelection(char*, char*, char*, int32_t*) override { return 8; }
  bool IsAvailable() override { return state_->available; }
  int32_t SaveKeyObjects(const char*, platform::WindowHandle) override { return 8; }
  int32_t ShowPatientList() override { return 8; }
  int32_t FirstPatient() override { return 8; }
  int32_t LastPatient() override { return 8; }
  int32_t NextPatient() override { return 8; }
  int32_t PreviousPatient() override { return 8; }
  int32_t GetPatientPosition(int32_t*, int32_t*) override { return 8; }
  int32_t ShowStudyAttachments(const char*) override { return 8; }
  int32_t NotifySeriesDisplayed(const char*, const char*, const char*, uint8_t) override { return 8; }
  int32_t GetNextMessage(char* buffer) override {
    ++state_->messageCalls;
    if (state_->messages.empty()) return -1;
    const std::string text = state_->messages.front();
    state_->messages.pop_front();
    std::memcpy(buffer, text.data(), std::min<size_t>(text.size(), 256));
    if (text.size() < 256) buffer[text.size()] = '\0';
    return 0;
  }
  int32_t GetPatientStudyStatuses(const char*, const char**, int32_t*) override { return 8; }
  int32_t SetStudyStatus(const char* uid, uint8_t status) override {
    state_->statusesSet.emplace_back(uid, status);
    return state_->statusAnswer;
  }
  int32_t GetStudyStatusDefinitions(char*, const char**, int32_t*) override { return 8; }
  int32_t ReleaseBuffer(const char*) override { return 0; }

 private:
  std::shared_ptr<FakeHostState> state_;
};

// Installs a new host and answers its state.
inline std::shared_ptr<FakeHostState> InstallFakeHost() {
  auto state = std::make_shared<FakeHostState>();
  ORN_dicom_impl::InstallFileSetProxy(new FakeHostProxy(state));
  return state;
}

}  // namespace vistrel_main::test
