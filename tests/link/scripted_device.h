#pragma once

// A HID device that plays a script: each expected request, in order, with what the device does
// with it and the reports it answers with. A request that does not match the next expected one, or
// that comes when none is expected, fails the test; so does an expected exchange left over at the
// end. Tests also deliver reports unasked and hold transfers to put the link's threads where they
// want them, always waiting on conditions, never on the clock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/hid_device.h"
#include "link/report_link.h"

namespace korvan::test {

// A report with `code` in bytes 1-2 and `payload` from byte 3.
Report InputReport(std::uint16_t code, std::initializer_list<std::uint8_t> payload = {});
std::string Hex(const Report& report);

enum class WriteAction {
    kComplete,          // the write completes at once
    kRefuse,            // the system refuses the write
    kHold,              // the write waits for ReleaseWrite() (then completes) or Close() (then ends)
    kHoldIgnoringClose  // the write waits for ReleaseWrite() even after Close(), then completes
};

class ScriptedDevice : public std::enable_shared_from_this<ScriptedDevice> {
  public:
    ~ScriptedDevice();  // fails the test if expected exchanges are left over

    // The next expected request, what the device does with it, and the answers it then queues.
    ScriptedDevice& Expect(const Report& request, std::vector<Report> answers = {},
                           WriteAction action = WriteAction::kComplete);

    // The next read fails as a refused transfer.
    void RefuseNextRead();
    // A read in progress (or the next one) fails, as when the gateway is unplugged under it:
    // kFailed from a back end that cannot tell, kGone from one that saw the device go.
    void FailPendingRead(HidTransfer how = HidTransfer::kFailed);
    // The next read, once the handle is closed, waits for ReleaseRead() and then completes with
    // `stale`, as a transfer that finishes after its handle was closed.
    void CompleteReadAfterClose(const Report& stale);

    void Deliver(const Report& report);  // an input report arrives
    void ReleaseWrite();
    void ReleaseRead();

    // Waits (up to a generous guard time) until so many transfers have started.
    bool WaitWritesStarted(int count);
    bool WaitReadsStarted(int count);

    int ReadsStarted() const;
    int Flushes() const;
    std::size_t QueuedInput() const;
    bool Closed() const;
    std::size_t ExpectationsLeft() const;

    // A handle for the link. The script lives as long as any handle or the test holds it.
    std::unique_ptr<HidDevice> Handle();

  private:
    friend class ScriptedHandle;
    struct Exchange {
        Report request;
        std::vector<Report> answers;
        WriteAction action;
    };

    HidTransfer Write(const Report& report);
    HidTransfer Read(Report& report);
    void Flush();
    void Close();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Exchange> script_;
    std::deque<Report> input_;
    bool closed_ = false;
    bool writeReleased_ = false;
    bool readReleased_ = false;
    bool failPendingRead_ = false;
    HidTransfer pendingReadEnds_ = HidTransfer::kFailed;
    bool refuseNextRead_ = false;
    bool holdReadAfterClose_ = false;
    Report stale_{};
    int writesStarted_ = 0;
    int readsStarted_ = 0;
    int flushes_ = 0;
};

// Records the worker threads' messages.
class RecordingSink : public LinkMessageSink {
  public:
    void ShowLinkMessage(LinkMessage message) override;
    bool WaitMessages(int count);  // guard time as above
    int Count() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<LinkMessage> messages_;
};

// Short bounds for waits that are expected to time out, and a generous one for waits that are
// expected to succeed (it only limits how long a broken test hangs).
inline constexpr std::chrono::milliseconds kExpectTimeout{30};
inline constexpr std::chrono::milliseconds kGuard{5000};

// Waits until the link's workers have ended so many transfers and gone back to waiting.
bool WaitIdle(const ReportLink& link, std::uint64_t writesEnded, std::uint64_t readsEnded);

}  // namespace korvan::test
