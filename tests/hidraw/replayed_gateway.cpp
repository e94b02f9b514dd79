/*
 * Plays a recorded HID conversation back to the tool. Every handle from Open shares one State, so
 * a handle opened after a replug continues the conversation where the last one stopped. Write
 * checks each request, with the password blanked, against the next recorded written report, then
 * queues the answers recorded after it. Read blocks on the shared condition variable until an
 * answer is queued or its own handle is closed. Mismatches are refused without advancing and are
 * noted in State; Problems adds whatever of the recording is left over.
 */
#include "replayed_gateway.h"

namespace korvan::hidraw_test {

namespace {

// Each handle keeps its own closed_ flag but reads and writes the one shared State under its
// mutex.
class ReplayHandle final : public HidDevice {
  public:
    explicit ReplayHandle(std::shared_ptr<ReplayedGateway::State> state) : state_(std::move(state)) {}

    HidTransfer Write(const Report& report) override {
        ReplayedGateway::State& s = *state_;
        std::lock_guard<std::mutex> lock(s.mutex);
        if (closed_) {
            return HidTransfer::kClosed;
        }
        // The recording has the password blanked, so the password is not compared.
        const Report request = WithoutPassword(report);
        // Refused when the recording is used up, when the next recorded report is an answer rather
        // than a request, or when the request differs. next does not move, so a later matching
        // request can still continue the conversation.
        if (s.next >= s.recording.size() || !s.recording[s.next].written || s.recording[s.next].report != request) {
            s.unexpected.push_back("unexpected request (" + TraceLine({true, report}) + ") where the recording has " +
                                   (s.next >= s.recording.size() ? std::string("nothing more")
                                                                 : "report " + std::to_string(s.next + 1) + " (" +
                                                                       TraceLine(s.recording[s.next]) + ")"));
            return HidTransfer::kFailed;
        }
        // Steps past the matched request and queues every answer up to the next request. For
        // example, recording [request, answer, answer, request] with next at 0 ends with next at 3
        // and two answers queued.
        ++s.next;
        while (s.next < s.recording.size() && !s.recording[s.next].written) {
            s.answers.push_back(s.recording[s.next++].report);
        }
        // The condition variable is shared, so this wakes readers waiting on any handle.
        s.changed.notify_all();
        return HidTransfer::kCompleted;
    }

    HidTransfer Read(Report& report) override {
        ReplayedGateway::State& s = *state_;
        std::unique_lock<std::mutex> lock(s.mutex);
        // Also waits on this handle's closed_, so Close wakes a reader blocked here. Answers come
        // out in recorded order whichever handle wrote the request.
        s.changed.wait(lock, [&] { return closed_ || !s.answers.empty(); });
        if (closed_) {
            return HidTransfer::kClosed;
        }
        report = s.answers.front();
        s.answers.pop_front();
        return HidTransfer::kCompleted;
    }

    // Queued answers are kept.
    void FlushInput() override {}

    void Close() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Only this handle is closed; the shared conversation and other handles go on.
        closed_ = true;
        state_->changed.notify_all();
    }

  private:
    std::shared_ptr<ReplayedGateway::State> state_;
    bool closed_ = false;  // guarded by the state's mutex
};

}  // namespace

// Answers recorded before the first request are queued at once, as Write queues those after each
// request.
ReplayedGateway::ReplayedGateway(std::vector<TracedReport> recording) : state_(std::make_shared<State>()) {
    state_->recording = std::move(recording);
    // Answers recorded before the first request (none in a trace korvan-cli writes) come at once.
    while (state_->next < state_->recording.size() && !state_->recording[state_->next].written) {
        state_->answers.push_back(state_->recording[state_->next++].report);
    }
}

std::unique_ptr<HidDevice> ReplayedGateway::Open() {
    return std::make_unique<ReplayHandle>(state_);
}

std::vector<std::string> ReplayedGateway::Problems() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<std::string> problems = state_->unexpected;
    // For example, 10 recorded reports with next at 7 and 2 queued answers reports 3 never
    // exchanged and 2 never read. The min keeps the index inside the recording when next has
    // reached its end but answers are still queued.
    if (state_->next < state_->recording.size() || !state_->answers.empty()) {
        problems.push_back(std::to_string(state_->recording.size() - state_->next) +
                           " recorded reports never exchanged and " + std::to_string(state_->answers.size()) +
                           " recorded answers never read, from report " + std::to_string(state_->next + 1) +
                           " (" + TraceLine(state_->recording[std::min(state_->next, state_->recording.size() - 1)]) + ")");
    }
    return problems;
}

}  // namespace korvan::hidraw_test
