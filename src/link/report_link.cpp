#include "link/report_link.h"

#include <algorithm>
#include <utility>

namespace korvan {

ReportLink::ReportLink(LinkMessageSink* sink, LinkTimeouts timeouts) : sink_(sink), timeouts_(timeouts) {}

ReportLink::~ReportLink() {
    Stop();
}

void ReportLink::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (writer_.joinable() || reader_.joinable()) {
        return;
    }
    stopping_ = false;
    writer_ = std::thread(&ReportLink::WriterLoop, this);
    reader_ = std::thread(&ReportLink::ReaderLoop, this);
}

void ReportLink::Stop() {
    std::shared_ptr<HidDevice> device;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        device = std::move(device_);
        ++deviceGeneration_;
    }
    NotifyAll();
    // Closing the device ends a transfer a worker may be blocked in.
    if (device) {
        device->Close();
    }
    if (writer_.joinable()) {
        writer_.join();
    }
    if (reader_.joinable()) {
        reader_.join();
    }
    // A request latched before the stop must not be written after the next Start().
    std::lock_guard<std::mutex> lock(mutex_);
    sendRequest_ = false;
    sendDone_ = false;
    receiveRequest_ = false;
    receiveDone_ = false;
    holdReader_ = false;
}

void ReportLink::BeginOperation() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        operationEnded_ = false;
        stopRequested_ = false;
        holdReader_ = false;
        deviceGone_ = false;
    }
    NotifyAll();
}

void ReportLink::EndOperation() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        operationEnded_ = true;
        holdReader_ = false;
    }
    NotifyAll();
}

void ReportLink::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    NotifyAll();
}

bool ReportLink::StopRequested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopRequested_;
}

ExchangeResult ReportLink::Exchange(std::chrono::milliseconds timeout) {
    StartRequest();
    if (!WaitSent(timeout)) {
        CancelSend();
        return StopRequested() ? ExchangeResult::kStopped : ExchangeResult::kNotSent;
    }
    RequestReply();
    if (!WaitReply(timeout)) {
        return StopRequested() ? ExchangeResult::kStopped : ExchangeResult::kNoAnswer;
    }
    return ExchangeResult::kAnswered;
}

LinkAnswer ReportLink::Answer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return LinkAnswer{responseCode_.load(std::memory_order_relaxed), rx_};
}

RxReport ReportLink::Rx() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rx_;
}

void ReportLink::SetRx(const RxReport& report) {
    std::lock_guard<std::mutex> lock(mutex_);
    rx_ = report;
}

void ReportLink::SetResponseCode(std::int32_t code) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdReader_ = false;
        responseCode_.store(code, std::memory_order_release);
    }
    NotifyAll();
}

void ReportLink::StartRequest() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdReader_ = false;
        receiveDone_ = false;
        sendDone_ = false;
        receiveRequest_ = false;
        pendingTx_ = tx_;
        ++requestSequence_;
        sendRequest_ = true;
    }
    // Only the writer can go on: the reader's request and the latches were cleared.
    writerWake_.notify_one();
}

bool ReportLink::WaitLatch(bool& latch, std::chrono::milliseconds timeout, bool holdReader) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::exchange(holdReader_, false)) {
        readerWake_.notify_one();
    }
    if (!callerWake_.wait_for(lock, timeout, [this, &latch] { return latch || stopRequested_; }) ||
        stopRequested_) {
        return false;
    }
    latch = false;
    // After a reply the reader stays put until the operation's next step, so the report the
    // operation is about to look at cannot be replaced under it.
    holdReader_ = holdReader;
    return true;
}

bool ReportLink::WaitSent(std::chrono::milliseconds timeout) {
    return WaitLatch(sendDone_, timeout, false);
}

bool ReportLink::WaitReply(std::chrono::milliseconds timeout) {
    return WaitLatch(receiveDone_, timeout, true);
}

void ReportLink::RequestReply() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdReader_ = false;
        receiveRequest_ = true;
    }
    readerWake_.notify_one();
}

void ReportLink::ResetEvent(LinkEvent event) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdReader_ = false;
        switch (event) {
            case LinkEvent::kSendRequest:
                sendRequest_ = false;
                break;
            case LinkEvent::kSendDone:
                sendDone_ = false;
                break;
            case LinkEvent::kReceiveRequest:
                receiveRequest_ = false;
                break;
            case LinkEvent::kReceiveDone:
                receiveDone_ = false;
                break;
        }
    }
    NotifyAll();
}

bool ReportLink::IsSignalled(LinkEvent event) const {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (event) {
        case LinkEvent::kSendRequest:
            return sendRequest_;
        case LinkEvent::kSendDone:
            return sendDone_;
        case LinkEvent::kReceiveRequest:
            return receiveRequest_;
        case LinkEvent::kReceiveDone:
            return receiveDone_;
    }
    return false;
}

void ReportLink::FlushInput() {
    std::shared_ptr<HidDevice> device;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdReader_ = false;
        device = device_;
    }
    NotifyAll();
    if (device) {
        device->FlushInput();
    }
}

void ReportLink::SetDevice(std::unique_ptr<HidDevice> device) {
    std::shared_ptr<HidDevice> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        previous = std::exchange(device_, std::shared_ptr<HidDevice>(std::move(device)));
        ++deviceGeneration_;
    }
    if (previous) {
        previous->Close();
    }
}

bool ReportLink::DeviceGone() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceGone_;
}

bool ReportLink::HasDevice() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return device_ != nullptr;
}

LinkActivity ReportLink::Activity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return activity_;
}

void ReportLink::RefuseTransfer(std::unique_lock<std::mutex>& lock, std::uint64_t generation, bool gone) {
    if (generation != deviceGeneration_) {
        // The handle was replaced meanwhile: its failure concerns nobody any more.
        lock.unlock();
        return;
    }
    std::shared_ptr<HidDevice> device = std::move(device_);
    ++deviceGeneration_;
    // A transfer left over from a command that has ended (a read still pending after a time-out,
    // when the gateway is unplugged later) drops the handle without a message: no command waits.
    const bool tell = !stopping_ && !operationEnded_;
    deviceGone_ = deviceGone_ || (tell && gone);
    lock.unlock();
    if (device) {
        device->Close();
    }
    if (sink_ != nullptr && tell) {
        sink_->ShowLinkMessage(LinkMessage::kCommunicationFailed);
    }
}

void ReportLink::NotifyAll() {
    writerWake_.notify_all();
    readerWake_.notify_all();
    callerWake_.notify_all();
}

void ReportLink::WriterLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        activity_.writerBusy = false;
        writerWake_.wait(lock, [this] { return stopping_ || sendRequest_; });
        if (stopping_) {
            return;
        }
        sendRequest_ = false;
        activity_.writerBusy = true;
        const std::shared_ptr<HidDevice> device = device_;
        const std::uint64_t generation = deviceGeneration_;
        const std::uint64_t sequence = requestSequence_;
        writerBuffer_ = pendingTx_;
        // The request may carry passwords: the writer's copy is the only one kept until the write
        // ends, and that one is wiped then.
        BlankPasswords(pendingTx_);
        lock.unlock();

        const HidTransfer result = device ? device->Write(writerBuffer_) : HidTransfer::kFailed;

        lock.lock();
        BlankPasswords(writerBuffer_);
        ++activity_.writesEnded;
        if (result == HidTransfer::kCompleted) {
            // Only the request that is still current is completed; a write that ends after the next
            // StartRequest, or on a handle that has since been closed, signals nothing.
            if (generation == deviceGeneration_ && sequence == requestSequence_ && !operationEnded_) {
                sendDone_ = true;
                callerWake_.notify_all();
            }
        } else if (result == HidTransfer::kFailed || result == HidTransfer::kGone) {
            RefuseTransfer(lock, generation, result == HidTransfer::kGone);
            lock.lock();
        }
        // kClosed: the handle was closed under the transfer.
    }
}

void ReportLink::ReaderLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        activity_.readerBusy = false;
        // A new read waits until the operation has taken the last report, so a second report can
        // never replace the first before the operation has looked at it.
        readerWake_.wait(lock,
                         [this] { return stopping_ || (receiveRequest_ && !receiveDone_ && !holdReader_); });
        if (stopping_) {
            return;
        }
        receiveRequest_ = false;
        activity_.readerBusy = true;
        const std::shared_ptr<HidDevice> device = device_;
        const std::uint64_t generation = deviceGeneration_;
        lock.unlock();

        const HidTransfer result = device ? device->Read(readerBuffer_) : HidTransfer::kFailed;

        lock.lock();
        ++activity_.readsEnded;
        if (result == HidTransfer::kCompleted) {
            // A read may span several requests of one operation (request latching), so it is tied
            // to the handle: a report read on a handle that has since been closed, or while no
            // command runs, is stale and never taken as an answer.
            if (generation == deviceGeneration_ && !operationEnded_) {
                rx_ = readerBuffer_;
                responseCode_.store(ResponseCodeOf(rx_), std::memory_order_release);
                receiveDone_ = true;
                callerWake_.notify_all();
            }
        } else if (result == HidTransfer::kFailed || result == HidTransfer::kGone) {
            RefuseTransfer(lock, generation, result == HidTransfer::kGone);
            lock.lock();
        }
    }
}

}  // namespace korvan
