#pragma once

// A gateway that plays back a recorded conversation (a korvan-cli --trace file): it answers each
// recorded request with the answers recorded after it. A request other than the next recorded one
// is refused and noted, as is every recorded exchange left over at the end. Put behind the emulated
// node with EmulatedGateway::ServeWith, so the tool's real back end talks to it.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/hid_device.h"
#include "link/report_trace.h"

namespace korvan::hidraw_test {

class ReplayedGateway {
  public:
    explicit ReplayedGateway(std::vector<TracedReport> recording);

    // A handle on the conversation, as a device's gateway side (each plug-in opens one).
    std::unique_ptr<HidDevice> Open();

    // Everything that went otherwise than recorded: unexpected requests and the exchanges left
    // over. Empty when the tool held exactly the recorded conversation.
    std::vector<std::string> Problems() const;

    struct State {
        std::vector<TracedReport> recording;
        std::size_t next = 0;  // the next recorded report to be written or sent
        std::deque<Report> answers;
        std::vector<std::string> unexpected;
        mutable std::mutex mutex;
        std::condition_variable changed;
    };

  private:
    std::shared_ptr<State> state_;
};

}  // namespace korvan::hidraw_test
