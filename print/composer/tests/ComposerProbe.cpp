// A stand-in composer for the composer-process tests: started as "<probe> <root> <answer>
// <run id>", it opens the run's events, answers CAN_CLOSE with YES or NO as its argument says
// ("silent" does not answer), writes "activated" into the root on ACTIVATE and ends on CLOSE.
#include <fstream>
#include <string>

#include "platform/process/Event.h"
#include "platform/process/Wait.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string root = argv[1], answer = argv[2], id = argv[3];
  auto open = [&id](const char* word) { return platform::Event::Open(std::string("COMPOSERMSG_") + word + id); };
  auto canClose = open("CAN_CLOSE_"), yes = open("CAN_CLOSE_YES_"), no = open("CAN_CLOSE_NO_"), close = open("CLOSE_"),
       activate = open("ACTIVATE_");
  if (!canClose || !yes || !no || !close || !activate) return 3;
  std::ofstream(root + "/started") << id;
  for (;;) {
    const uint32_t which = platform::WaitForObjects({canClose.get(), close.get(), activate.get()}, 60000);
    if (which == platform::kWaitObject0) {
      if (answer == "yes") yes->Set();
      if (answer == "no") no->Set();
    } else if (which == platform::kWaitObject0 + 1) {
      return 0;
    } else if (which == platform::kWaitObject0 + 2) {
      std::ofstream(root + "/activated", std::ios::app) << "1\n";
    } else {
      return 1;
    }
  }
}
