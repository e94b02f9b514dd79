#pragma once

// The device link: one output and one input report, four auto-reset events that hand them between
// the operation's thread and two worker threads, and the current gateway handle. Every device
// operation is written in terms of the link steps below.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "link/hid_device.h"
#include "link/protocol.h"

namespace korvan {

// The output and input reports; their layout is in link/protocol.h.
using TxReport = Report;
using RxReport = Report;

// Response code of an input report: byte 1 * 256 + byte 2.
constexpr std::int32_t ResponseCodeOf(const RxReport& report) {
    return static_cast<std::int32_t>(report[1]) * 256 + static_cast<std::int32_t>(report[2]);
}

// Bounds on every wait for the gateway. Tests shorten them; the defaults are the product's.
struct LinkTimeouts {
    std::chrono::milliseconds exchange{1000};                  // each report written, each answer
    std::chrono::milliseconds lastWriteAcknowledgement{5000};  // final acknowledgement of a write
};

// The four auto-reset events. Each is a one-bit latch: signalling a set latch changes nothing, a
// satisfied wait clears it, a reset clears it whether set or not.
enum class LinkEvent {
    kSendRequest,     // TxReport is ready: the writer writes it
    kSendDone,        // the write has completed
    kReceiveRequest,  // the reader reads the next input report
    kReceiveDone,     // RxReport and ResponseCode hold a new report
};

// What a worker thread tells the user. The text itself comes from the UI's catalogue.
enum class LinkMessage {
    kCommunicationFailed,  // a transfer was refused: "Communication with \"Korvan\" failed"
};

// One answer of the gateway as the operation sees it: the response code and the report it came
// from, taken together so that they always belong to the same report.
struct LinkAnswer {
    std::int32_t code = 0;
    RxReport report{};
    // Payload byte k of the answer (report byte 3 + k).
    std::uint8_t Payload(std::size_t k) const { return report[3 + k]; }
};

// How a standard exchange (one request, one reply) ended.
enum class ExchangeResult {
    kAnswered,  // the request was written and an answer came in time
    kNotSent,   // the write did not complete in time; the request was withdrawn
    kNoAnswer,  // written, but no answer came in time
    kStopped,   // RequestStop() ended a wait
};

// Implemented by the UI. Called on a worker thread after a refused transfer. It may block while the
// message is shown (only that worker waits), but it must not wait for the thread that calls
// ReportLink::Stop(): posting the message to the UI thread and returning is the simple way.
class LinkMessageSink {
  public:
    virtual ~LinkMessageSink() = default;
    virtual void ShowLinkMessage(LinkMessage message) = 0;
};

// Counters of the worker threads, for diagnostics, benchmarks and tests that must know when a
// worker has gone back to waiting. A busy flag is cleared in the same step in which the worker
// decides whether a latched request is waiting, so "ended == n && !busy" means it is idle.
struct LinkActivity {
    std::uint64_t writesEnded = 0;  // writes that returned, whatever their outcome
    std::uint64_t readsEnded = 0;   // reads that returned, whatever their outcome
    bool writerBusy = false;
    bool readerBusy = false;
};

class ReportLink {
  public:
    explicit ReportLink(LinkMessageSink* sink = nullptr, LinkTimeouts timeouts = {});
    ~ReportLink();  // Stop()
    ReportLink(const ReportLink&) = delete;
    ReportLink& operator=(const ReportLink&) = delete;

    // Starts the writer thread, then the reader thread. Stop() closes the device, which ends any
    // transfer in progress, joins both threads and clears every latch, so nothing requested before
    // Stop() is carried out after the next Start().
    void Start();
    void Stop();

    const LinkTimeouts& Timeouts() const { return timeouts_; }

    // The output report. Written only by the thread that runs the current operation; StartRequest
    // hands a copy to the writer, so the operation may prepare the next request at any time.
    // Bytes a command does not set keep what earlier requests left in them.
    TxReport& Tx() { return tx_; }
    const TxReport& Tx() const { return tx_; }

    // A copy of the last input report read on the current device. The reader takes up a reply
    // request only after the operation has taken the previous report: ReceiveDone is clear and,
    // after a WaitReply, the operation has called its next link step. Reports that arrive meanwhile
    // wait in the device's input queue, so Rx() and ResponseCode() hold still while the operation
    // looks at them.
    RxReport Rx() const;
    // Replaces RxReport (the version query's placeholder when no gateway is present). ResponseCode
    // is not changed.
    void SetRx(const RxReport& report);

    // Big-endian code of the last input report; operations that poll set it to 0 themselves.
    std::int32_t ResponseCode() const { return responseCode_.load(std::memory_order_acquire); }
    void SetResponseCode(std::int32_t code);

    // Brackets one device command (each command opens the gateway afresh, so a transfer left over
    // from an earlier command ends with its handle). A report read while no command runs is dropped:
    // it can only be a late answer that nobody waits for any more. A transfer that fails while no
    // command runs closes the handle silently, since no message must appear when no command is
    // waiting. Without any bracket (the link's own tests) the link behaves as if one command ran.
    void BeginOperation();
    void EndOperation();

    // Ends the current and every later wait at once (they report a time-out) until the next
    // BeginOperation. Any thread may call it: a cancel button uses it to stop an operation that runs
    // on another thread.
    void RequestStop();
    bool StopRequested() const;

    // The standard exchange: StartRequest, WaitSent (CancelSend on a time-out), RequestReply,
    // WaitReply. The answer is read with Answer().
    ExchangeResult Exchange(std::chrono::milliseconds timeout);
    ExchangeResult Exchange() { return Exchange(timeouts_.exchange); }
    // The last answer: ResponseCode and RxReport as one consistent snapshot.
    LinkAnswer Answer() const;

    // The link steps. A request posted while its worker is busy stays latched and is taken up when
    // the worker is free. A transfer that is refused, or that ends because its handle was closed,
    // signals nothing: the operation's wait runs into its time-out.
    void StartRequest();  // reset ReceiveDone, SendDone, ReceiveRequest; signal SendRequest
    bool WaitSent(std::chrono::milliseconds timeout);  // true when SendDone came in time
    bool WaitSent() { return WaitSent(timeouts_.exchange); }
    void RequestReply();                                // signal ReceiveRequest
    bool WaitReply(std::chrono::milliseconds timeout);  // true when ReceiveDone came in time
    bool WaitReply() { return WaitReply(timeouts_.exchange); }
    void CancelSend() { ResetEvent(LinkEvent::kSendRequest); }
    void CancelReply() { ResetEvent(LinkEvent::kReceiveRequest); }
    void FlushInput();  // discards the input reports queued for the current device

    void ResetEvent(LinkEvent event);
    bool IsSignalled(LinkEvent event) const;

    // DeviceHandle: the open gateway or none. Replacing or closing it closes the previous device,
    // which ends a transfer still pending on it; such a transfer never completes a later request.
    void SetDevice(std::unique_ptr<HidDevice> device);
    void CloseDevice() { SetDevice(nullptr); }
    bool HasDevice() const;
    // True when a transfer of the current command (since BeginOperation) failed because the device
    // is gone (the back end saw it unplugged), rather than for another reason. Such a failure also
    // drops the handle and shows kCommunicationFailed as every refused transfer does.
    bool DeviceGone() const;

    // The version number discovery last found (0 until then).
    std::uint16_t DeviceVersion() const { return deviceVersion_.load(std::memory_order_acquire); }
    void SetDeviceVersion(std::uint16_t version) { deviceVersion_.store(version, std::memory_order_release); }

    // The path of the gateway discovery opened last, kept after it is closed: a password session
    // belongs to that gateway. The operation's thread only.
    const std::string& GatewayPath() const { return gatewayPath_; }
    void SetGatewayPath(std::string path) { gatewayPath_ = std::move(path); }

    // True once the user has given the password during this connection.
    bool SessionAuthorized() const { return sessionAuthorized_.load(std::memory_order_acquire); }
    void SetSessionAuthorized(bool authorized) {
        sessionAuthorized_.store(authorized, std::memory_order_release);
    }

    LinkActivity Activity() const;

  private:
    void WriterLoop();
    void ReaderLoop();
    bool WaitLatch(bool& latch, std::chrono::milliseconds timeout, bool holdReader);
    // For state changes outside the report hand-over: wakes every waiter to look again.
    void NotifyAll();
    // Called with mutex_ held after a transfer on `generation` failed (`gone`: because the device
    // is gone); unlocks it.
    void RefuseTransfer(std::unique_lock<std::mutex>& lock, std::uint64_t generation, bool gone);

    LinkMessageSink* const sink_;
    const LinkTimeouts timeouts_;

    TxReport tx_{};  // the operation's thread only

    mutable std::mutex mutex_;
    // One wake-up per waiter, so that a report handed over wakes only the thread that takes it
    // (at 1 ms per report every needless wake-up of the others costs time on a busy machine).
    std::condition_variable writerWake_;  // the writer: sendRequest_, stopping_
    std::condition_variable readerWake_;  // the reader: receiveRequest_, receiveDone_, holdReader_, stopping_
    std::condition_variable callerWake_;  // the operation's waits: the latches, stopRequested_
    // Everything below is guarded by mutex_.
    bool sendRequest_ = false;
    bool sendDone_ = false;
    bool receiveRequest_ = false;
    bool receiveDone_ = false;
    bool stopping_ = false;
    bool stopRequested_ = false;  // RequestStop(): waits end at once
    // Set by EndOperation, cleared by BeginOperation: no command waits for the workers.
    bool operationEnded_ = false;
    bool holdReader_ = false;  // set by a satisfied WaitReply until the operation's next step
    bool deviceGone_ = false;  // DeviceGone()
    TxReport pendingTx_{};     // the copy of tx_ taken by the last StartRequest
    RxReport rx_{};
    std::shared_ptr<HidDevice> device_;
    std::string gatewayPath_;  // see GatewayPath(); not guarded, the operation's thread only
    // Bumped whenever the device is replaced or dropped: a transfer that ends on an older
    // generation belongs to a closed handle and is ignored.
    std::uint64_t deviceGeneration_ = 0;
    // Bumped by every StartRequest: a write that ends after the next StartRequest does not
    // complete the new request.
    std::uint64_t requestSequence_ = 0;
    LinkActivity activity_;

    std::atomic<std::int32_t> responseCode_{0};
    std::atomic<std::uint16_t> deviceVersion_{0};
    std::atomic<bool> sessionAuthorized_{false};

    // Buffers owned by the worker threads, so no report is allocated per transfer.
    Report writerBuffer_{};
    Report readerBuffer_{};

    std::thread writer_;
    std::thread reader_;
};

}  // namespace korvan

namespace korvan {

// BeginOperation for the lifetime of a device command, EndOperation when it ends, however it ends.
class LinkOperation {
  public:
    explicit LinkOperation(ReportLink& link) : link_(link) { link_.BeginOperation(); }
    ~LinkOperation() { link_.EndOperation(); }
    LinkOperation(const LinkOperation&) = delete;
    LinkOperation& operator=(const LinkOperation&) = delete;

  private:
    ReportLink& link_;
};

}  // namespace korvan
