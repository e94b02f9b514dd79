/*
 * Plays a scripted HID gateway for link tests. ScriptedHandle forwards the link's calls to a
 * shared ScriptedDevice, which matches each write against the front of its expected exchanges,
 * queues that exchange's answers as input, and hands them to reads in order. All state sits under
 * one mutex, and every change wakes the one condition variable, so tests can hold, refuse or fail
 * transfers and wait on counters instead of sleeping. Exchanges that are never consumed are
 * reported as test failures when the last owner lets the device go.
 */
#include "scripted_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace korvan::test {

// Bytes 1-2 carry the code high byte first: code 0x0106 gives report[1] = 0x01 and report[2] =
// 0x06. The payload is copied from kPayloadOffset on, so callers must keep it within the report.
Report InputReport(std::uint16_t code, std::initializer_list<std::uint8_t> payload) {
    Report report{};
    report[1] = static_cast<std::uint8_t>(code >> 8);
    report[2] = static_cast<std::uint8_t>(code & 0xFF);
    std::size_t k = kPayloadOffset;
    for (std::uint8_t byte : payload) {
        report[k++] = byte;
    }
    return report;
}

// Each byte becomes two upper-case hex digits and a space; the 4-byte buffer holds those three
// characters plus the terminator that snprintf writes.
std::string Hex(const Report& report) {
    std::string text;
    char buffer[4];
    for (std::uint8_t byte : report) {
        std::snprintf(buffer, sizeof buffer, "%02X ", byte);
        text += buffer;
    }
    return text;
}

// Holds a shared reference so the script outlives the link's handle, and sends every call to the
// private ScriptedDevice methods that the friend declaration opens to it.
class ScriptedHandle final : public HidDevice {
  public:
    explicit ScriptedHandle(std::shared_ptr<ScriptedDevice> script) : script_(std::move(script)) {}
    HidTransfer Write(const Report& report) override { return script_->Write(report); }
    HidTransfer Read(Report& report) override { return script_->Read(report); }
    void FlushInput() override { script_->Flush(); }
    void Close() override { script_->Close(); }

  private:
    std::shared_ptr<ScriptedDevice> script_;
};

// Runs when the last shared owner, test or handle, lets go. Each unconsumed exchange adds a
// non-fatal failure that names its request.
ScriptedDevice::~ScriptedDevice() {
    for (const Exchange& left : script_) {
        ADD_FAILURE() << "expected request never came: " << Hex(left.request);
    }
}

// Appends to the back, so exchanges are matched in the order the test declares them. Returning
// *this lets calls be chained.
ScriptedDevice& ScriptedDevice::Expect(const Report& request, std::vector<Report> answers,
                                       WriteAction action) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_.push_back(Exchange{request, std::move(answers), action});
    return *this;
}

void ScriptedDevice::RefuseNextRead() {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseNextRead_ = true;
}

// The notify comes after unlocking so that a Read already blocked wakes. A flag set before any
// read waits is taken by the next read. It has no effect if the handle is closed first, because
// Read only honours it while closed_ is false.
void ScriptedDevice::FailPendingRead(HidTransfer how) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failPendingRead_ = true;
        pendingReadEnds_ = how;
    }
    changed_.notify_all();
}

// No notify is needed, since the flag only matters once Close() wakes the read.
void ScriptedDevice::CompleteReadAfterClose(const Report& stale) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdReadAfterClose_ = true;
    stale_ = stale;
}

void ScriptedDevice::Deliver(const Report& report) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        input_.push_back(report);
    }
    changed_.notify_all();
}

void ScriptedDevice::ReleaseWrite() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        writeReleased_ = true;
    }
    changed_.notify_all();
}

void ScriptedDevice::ReleaseRead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readReleased_ = true;
    }
    changed_.notify_all();
}

// Returns false if the count is not reached within kGuard. Write and Read bump their counters on
// entry, before any hold, so a held transfer already counts as started.
bool ScriptedDevice::WaitWritesStarted(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kGuard, [&] { return writesStarted_ >= count; });
}

bool ScriptedDevice::WaitReadsStarted(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kGuard, [&] { return readsStarted_ >= count; });
}

int ScriptedDevice::ReadsStarted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readsStarted_;
}

int ScriptedDevice::Flushes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flushes_;
}

std::size_t ScriptedDevice::QueuedInput() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return input_.size();
}

bool ScriptedDevice::Closed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

std::size_t ScriptedDevice::ExpectationsLeft() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return script_.size();
}

// shared_from_this requires that the device itself is already owned by a shared_ptr.
std::unique_ptr<HidDevice> ScriptedDevice::Handle() {
    return std::make_unique<ScriptedHandle>(shared_from_this());
}

// Counting and notifying come first so that waiters see the write even if it then ends closed. A
// mismatched or unexpected request fails the test but still returns kCompleted without consuming
// the script, so the link keeps going and the exchange is reported again at destruction.
HidTransfer ScriptedDevice::Write(const Report& report) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++writesStarted_;
    changed_.notify_all();
    if (closed_) {
        return HidTransfer::kClosed;
    }
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected request: " << Hex(report);
        return HidTransfer::kCompleted;
    }
    if (script_.front().request != report) {
        ADD_FAILURE() << "request does not match the script\n  expected: " << Hex(script_.front().request)
                      << "\n  written:  " << Hex(report);
        return HidTransfer::kCompleted;
    }
    // The exchange leaves the script before any hold, so a held write no longer counts in
    // ExpectationsLeft().
    Exchange exchange = std::move(script_.front());
    script_.pop_front();
    switch (exchange.action) {
        case WriteAction::kRefuse:
            return HidTransfer::kFailed;
        case WriteAction::kHold:
            // writeReleased_ is cleared after each use, so one ReleaseWrite() frees one held
            // write. A release given before the write arrives is kept for it. If both release and
            // close are set, the release wins.
            changed_.wait(lock, [&] { return writeReleased_ || closed_; });
            if (!writeReleased_) {
                return HidTransfer::kClosed;
            }
            writeReleased_ = false;
            break;
        case WriteAction::kHoldIgnoringClose:
            changed_.wait(lock, [&] { return writeReleased_; });
            writeReleased_ = false;
            break;
        case WriteAction::kComplete:
            break;
    }
    // Answers are queued only when the write completes; refused writes and writes ended by Close()
    // queue nothing.
    for (const Report& answer : exchange.answers) {
        input_.push_back(answer);
    }
    changed_.notify_all();
    return HidTransfer::kCompleted;
}

HidTransfer ScriptedDevice::Read(Report& report) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++readsStarted_;
    changed_.notify_all();
    // The refusal is checked before waiting, so it applies even with input queued, and that input
    // stays for the following read.
    if (refuseNextRead_) {
        refuseNextRead_ = false;
        return HidTransfer::kFailed;
    }
    // After waking, a pending failure wins while the handle is open, then close, then input.
    // Queued input is never returned once the handle is closed.
    changed_.wait(lock, [&] { return closed_ || !input_.empty() || failPendingRead_; });
    if (failPendingRead_ && !closed_) {
        failPendingRead_ = false;
        return pendingReadEnds_;
    }
    if (closed_) {
        if (holdReadAfterClose_) {
            holdReadAfterClose_ = false;
            // Although the handle is closed, this read blocks until ReleaseRead() and then hands
            // back stale_ as a completed transfer.
            changed_.wait(lock, [&] { return readReleased_; });
            report = stale_;
            return HidTransfer::kCompleted;
        }
        return HidTransfer::kClosed;
    }
    report = input_.front();
    input_.pop_front();
    return HidTransfer::kCompleted;
}

// Drops every queued report, including answers queued by earlier writes. The count lets tests
// check that the link flushed.
void ScriptedDevice::Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++flushes_;
    input_.clear();
}

// Only sets the flag. Held kHold writes and blocked reads see it after the notify, while
// kHoldIgnoringClose writes keep waiting for a release.
void ScriptedDevice::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

void RecordingSink::ShowLinkMessage(LinkMessage message) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(message);
    }
    changed_.notify_all();
}

bool RecordingSink::WaitMessages(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kGuard, [&] { return static_cast<int>(messages_.size()) >= count; });
}

int RecordingSink::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(messages_.size());
}

// Polls Activity() in a yielding loop. It returns true once both end counters reach their targets
// and neither worker is busy, and false after kGuard.
bool WaitIdle(const ReportLink& link, std::uint64_t writesEnded, std::uint64_t readsEnded) {
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (std::chrono::steady_clock::now() < deadline) {
        const LinkActivity activity = link.Activity();
        if (activity.writesEnded >= writesEnded && activity.readsEnded >= readsEnded &&
            !activity.writerBusy && !activity.readerBusy) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

}  // namespace korvan::test
