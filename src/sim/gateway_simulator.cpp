/*
 * Simulates the USB gateway as an in-process HID device, so the link and the pages can be driven
 * without hardware. GatewaySimulator owns a shared State, guarded by one mutex, that holds the
 * gateway's memory image, password, plug state and the progress of multi-report commands.
 * SimHandle::Write passes each request to State::HandleRequest, which builds answer reports.
 * SendAnswer and SendLater either deliver them straight into every open handle's InputRing or
 * place them on a timed heap that the scheduler thread drains. SimHandle::Read takes them back
 * out. Faults queued in the options are consumed one at a time to stall, refuse, delay, alter or
 * repeat specific requests and answers.
 */
#include "sim/gateway_simulator.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "link/discovery.h"
#include "model/defaults.h"
#include "link/report_link.h"

namespace korvan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kInputQueueLimit = 1024;  // like a driver's ring: the oldest report is dropped
// The gateway's name ends before the firmware version's text; each keeps its terminating zero.
constexpr std::size_t kNameMax = kFirmwareVersionOffset - kGatewayNameOffset - 1;  // 23
constexpr std::size_t kFirmwareTextMax = kRxPayloadSize - kFirmwareVersionOffset - 1;  // 37

// Byte k of the payload, counted from kPayloadOffset rather than from the start of the report.
std::uint8_t Payload(const Report& report, std::size_t k) {
    return report[kPayloadOffset + k];
}

// Text of a zero-terminated field of at most `size` bytes; nullopt when no zero ends it.
std::optional<std::string> ZeroTerminated(const Report& report, std::size_t offset, std::size_t size) {
    // Scans at most `size` bytes: a field holding "abc" then a zero gives "abc", and a field of
    // `size` nonzero bytes gives nullopt.
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = report[offset + i];
        if (byte == 0) {
            return text;
        }
        text.push_back(static_cast<char>(byte));
    }
    return std::nullopt;
}

// Writes at most `max` characters, then a zero, so the field takes up to max + 1 bytes after
// `payloadOffset`, which is itself counted from the payload's start.
void PutText(Report& report, std::size_t payloadOffset, const std::string& text, std::size_t max) {
    const std::size_t length = std::min(text.size(), max);
    for (std::size_t i = 0; i < length; ++i) {
        report[kPayloadOffset + payloadOffset + i] = static_cast<std::uint8_t>(text[i]);
    }
    report[kPayloadOffset + payloadOffset + length] = 0;
}

// Builds a report with the 16-bit answer code big-endian in bytes 1 and 2 and the payload bytes
// from kPayloadOffset; every other byte stays zero.
Report Answer(std::uint16_t code, std::initializer_list<std::uint8_t> payload = {}) {
    Report report{};
    report[1] = static_cast<std::uint8_t>(code >> 8);
    report[2] = static_cast<std::uint8_t>(code & 0xFF);
    std::size_t k = 0;
    for (std::uint8_t byte : payload) {
        report[kPayloadOffset + k++] = byte;
    }
    return report;
}

// Splits the fault kinds: these alter an answer and are taken by SendAnswer and SendLater, while
// all other kinds are taken by SimHandle::Write on the request.
bool IsAnswerFault(SimFaultKind kind) {
    return kind == SimFaultKind::kNoAnswer || kind == SimFaultKind::kLateAnswer ||
           kind == SimFaultKind::kWrongCode || kind == SimFaultKind::kRepeatPackets ||
           kind == SimFaultKind::kRefusal;
}

// The major number comes from the high byte and the minor from the low byte, padded to two digits:
// 0x0105 gives "1.05" and 0x020C gives "2.12".
std::string DefaultFirmwareText(std::uint16_t version) {
    const unsigned major = version >> 8;
    const unsigned minor = version & 0xFF;
    std::string text = std::to_string(major) + ".";
    if (minor < 10) {
        text += "0";
    }
    return text + std::to_string(minor);
}

class SimHandle;

}  // namespace

// Each byte's bits are shifted in from the bottom of a 16-bit register, lowest bit first, and the
// constant is XORed in whenever a set top bit is shifted out. Empty input leaves the starting
// 0x0001. A single byte 0x01 makes the register 0x0003 after its first bit, and the seven zero
// bits then shift it to 0x0180.
std::uint16_t GatewayChecksum(std::span<const std::uint8_t> bytes) {
    std::uint16_t reg = 0x0001;
    for (std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool top = (reg & 0x8000) != 0;
            reg = static_cast<std::uint16_t>((reg << 1) | ((byte >> bit) & 1));
            if (top) {
                reg ^= 0x1083;
            }
        }
    }
    return reg;
}

// Everything the simulated gateway holds. It is shared by the GatewaySimulator, the scheduler
// thread and every open handle, so it lives as long as any one of them.
struct GatewaySimulator::State {
    explicit State(GatewaySimulatorOptions opts);

    // All members are guarded by mutex.
    mutable std::mutex mutex;
    std::condition_variable ioChanged;        // input queues, closes, plugging
    std::condition_variable scheduleChanged;  // the schedule and stopping

    GatewaySimulatorOptions options;
    GatewayImage image{};
    std::string password;
    bool plugged = true;
    // A handle stores the epoch it was opened in, so even after a replug its old handles keep
    // reporting kGone until they are reopened.
    std::uint64_t plugEpoch = 0;  // bumped on unplugging: handles opened before stay dead
    // Non-owning pointers: each handle adds itself on Open and removes itself in Close, so Deliver
    // never reaches a closed handle.
    std::vector<SimHandle*> handles;
    std::uint64_t requestsReceived = 0;

    // Reports waiting for their time. Ordered answers keep their order among themselves (a late
    // answer holds back those after it); unasked reports (SIM stages, a found sensor) do not.
    struct Scheduled {
        // A kReplug entry carries no report; when it comes due the scheduler only sets plugged
        // again.
        enum class Kind { kReport, kReplug } kind = Kind::kReport;
        Report report{};
        bool ordered = false;
        // Nonzero only for search results, so that CancelTagged can withdraw a pending
        // found-sensor report.
        int tag = 0;
    };
    // A binary heap, earliest first (ties in the order of scheduling), over storage that is kept
    // between transfers: scheduling a report allocates nothing once the heap has grown.
    struct Entry {
        Clock::time_point due;
        std::uint64_t order = 0;
        Scheduled item;
    };
    // Comparator for the std heap functions. It places the smallest due time at the front, and
    // among equal due times the smallest scheduling order.
    static bool Later(const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
    std::vector<Entry> schedule;
    std::uint64_t scheduleOrder = 0;
    // Count of ordered entries still on the heap. While it is nonzero, SendAnswer queues new
    // answers instead of delivering them, so they cannot overtake earlier ones.
    int orderedPending = 0;
    // Due time of the last ordered answer. Each new answer is due no earlier than this.
    Clock::time_point lastAnswerDue{};
    // The frame clock of written reports: when the last one was taken. Reports written back to back
    // are taken one slot apart, so timer slack does not add up over a long transfer.
    Clock::time_point lastWriteDue{};
    bool stopping = false;

    struct Sequence {
        std::uint32_t requests = 0;
        std::uint32_t answers = 0;
    };
    // One counter pair for each value of the command byte, so any command byte indexes the array.
    std::array<Sequence, 256> sequences{};

    // Command 2: the three-phase write.
    bool writeActive = false;
    // Number of the packet the write accepts next. Any other number abandons the transfer.
    std::size_t writeExpected = 0;
    std::array<std::uint8_t, kPhaseSize> writePhase{};
    // Command 7: SIM card replacement.
    bool signedOff = false;
    // Command 9: firmware upload.
    bool uploadActive = false;
    std::size_t uploadBlocks = 0;
    std::size_t uploadBlock = 0;
    std::size_t uploadPacket = 0;
    std::vector<std::uint8_t> uploadBuffer;
    std::array<std::uint8_t, kFirmwareFileHeaderSize> uploadHeader{};
    std::vector<std::uint8_t> firmware;
    std::array<std::uint8_t, kFirmwareFileHeaderSize> firmwareHeader{};
    // The payload byte of the last kTavrelCommand request. That command is never answered.
    std::optional<std::uint8_t> tavrelAction;

    // Tag 0 marks untagged reports, so search results use a tag of their own.
    static constexpr int kSearchTag = 1;

    void SchedulerLoop();
    bool Dead(std::uint64_t epoch) const { return !plugged || epoch != plugEpoch; }
    void Deliver(const Report& report);
    void Unplug(std::uint32_t replugAfterMs);

    std::optional<SimFault> TakeFault(std::uint8_t command, std::uint32_t index, bool answerFault);
    // Counts a request into its command's sequence; returns its index there.
    std::uint32_t BeginRequest(const Report& request);
    // Sends an answer of `command` in order after earlier answers. Returns the fault applied.
    std::optional<SimFault> SendAnswer(std::uint8_t command, Report report);
    // Sends an unasked report of `command` after `delay`.
    void SendLater(std::uint8_t command, Report report, std::chrono::milliseconds delay, int tag);
    // Adds to orderedPending for ordered items and wakes the scheduler, whose wait may need to end
    // sooner for an earlier due time.
    void Enqueue(Clock::time_point due, Scheduled item);
    void CancelTagged(int tag);

    bool PasswordMatches(const Report& request) const;
    void HandleRequest(const Report& request);
    void HandleWrite(const Report& request);
    void HandleRead();
    void HandleSearch(const Report& request);
    void HandlePasswordChange(const Report& request);
    void HandleVersion();
    void HandleSim(const Report& request);
    void HandleDiagnostics(const Report& request);
    void HandleFirmware(const Report& request);
    void RefuseUpload(std::uint8_t error);
};

namespace {

// The input reports waiting for a read, in a ring allocated once per handle like a driver's buffer:
// queuing a report allocates nothing.
class InputRing {
  public:
    // All kInputQueueLimit slots are allocated here. PushBack does no bounds check, so Push must
    // make room first.
    InputRing() : slots_(kInputQueueLimit) {}
    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }
    const Report& Front() const { return slots_[head_]; }
    void PopFront() {
        // The modulo wraps the head back to slot 0 after the last slot.
        head_ = (head_ + 1) % slots_.size();
        --size_;
    }
    void PushBack(const Report& report) {
        // The tail slot is found from head and size, so no separate tail index is kept.
        slots_[(head_ + size_) % slots_.size()] = report;
        ++size_;
    }
    void Clear() {
        head_ = 0;
        size_ = 0;
    }

  private:
    std::vector<Report> slots_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

class SimHandle final : public HidDevice {
  public:
    SimHandle(std::shared_ptr<GatewaySimulator::State> state, std::uint64_t epoch)
        : state_(std::move(state)), epoch_(epoch) {}
    // Closing on destruction takes the handle out of the gateway's list before the object goes
    // away.
    ~SimHandle() override { Close(); }

    HidTransfer Write(const Report& report) override {
        GatewaySimulator::State& s = *state_;
        std::unique_lock<std::mutex> lock(s.mutex);
        if (closed_) {
            return HidTransfer::kClosed;
        }
        if (s.Dead(epoch_)) {
            return HidTransfer::kGone;
        }
        // Paces writes as a device's frame clock does. With 10 ms latency, a last slot at t=100
        // and a write at t=105, the report is taken at 110. A write at t=130 is past the slot and
        // is taken at 140.
        if (s.options.latency.count() > 0) {
            const auto now = Clock::now();
            const auto nextSlot = s.lastWriteDue + s.options.latency;
            const auto due = now <= nextSlot ? nextSlot : now + s.options.latency;
            s.lastWriteDue = due;
            // The wait ends early if the handle is closed or the gateway unplugged, and both are
            // checked again after it.
            s.ioChanged.wait_until(lock, due, [&] { return closed_ || s.Dead(epoch_); });
            if (closed_) {
                return HidTransfer::kClosed;
            }
            if (s.Dead(epoch_)) {
                return HidTransfer::kGone;
            }
        }
        // The request is counted before the faults are checked, so a fault index picks the request
        // by its place in the sequence, even one the fault then swallows.
        const std::uint32_t index = s.BeginRequest(report);
        if (const std::optional<SimFault> fault = s.TakeFault(report[kCommandByte], index, false)) {
            switch (fault->kind) {
                case SimFaultKind::kStallWrite:
                    // A stalled write blocks until the handle is closed or the gateway is
                    // unplugged. It never reaches the gateway and is not counted in
                    // requestsReceived.
                    s.ioChanged.wait(lock, [&] { return closed_ || s.Dead(epoch_); });
                    return closed_ ? HidTransfer::kClosed : HidTransfer::kGone;
                case SimFaultKind::kRefuseTransfer:
                    return HidTransfer::kFailed;
                case SimFaultKind::kUnplug:
                    // Unplugs with the handle's lock held; the fault's value is the replug delay
                    // in milliseconds, and zero leaves the gateway unplugged.
                    s.Unplug(fault->value);
                    return HidTransfer::kGone;
                default:
                    break;
            }
        }
        ++s.requestsReceived;
        s.HandleRequest(report);
        return HidTransfer::kCompleted;
    }

    HidTransfer Read(Report& report) override {
        GatewaySimulator::State& s = *state_;
        std::unique_lock<std::mutex> lock(s.mutex);
        // Blocks until a report is queued, the handle is closed, or the gateway goes. A close is
        // reported ahead of an unplug, even with reports still queued.
        s.ioChanged.wait(lock, [&] { return closed_ || s.Dead(epoch_) || !queue_.Empty(); });
        if (closed_) {
            return HidTransfer::kClosed;
        }
        if (s.Dead(epoch_)) {
            return HidTransfer::kGone;
        }
        report = queue_.Front();
        queue_.PopFront();
        return HidTransfer::kCompleted;
    }

    void FlushInput() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        queue_.Clear();
    }

    void Close() override {
        GatewaySimulator::State& s = *state_;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (closed_) {
                return;
            }
            closed_ = true;
            // Queued reports are dropped at once, and the handle is taken out of the list so
            // Deliver stops pushing to it.
            queue_.Clear();
            s.handles.erase(std::remove(s.handles.begin(), s.handles.end(), this), s.handles.end());
        }
        // The notify comes after the lock is released, and it wakes any Read or Write of this
        // handle that is still waiting.
        s.ioChanged.notify_all();
    }

    // Called by the gateway with its mutex held.
    void Push(const Report& report) {
        // Reports for closed handles and handles from an earlier plug epoch are dropped silently.
        if (closed_ || state_->Dead(epoch_)) {
            return;
        }
        // A full ring drops its oldest report: with 1024 queued, the next push loses the front
        // one.
        if (queue_.Size() >= kInputQueueLimit) {
            queue_.PopFront();
        }
        queue_.PushBack(report);
    }

  private:
    std::shared_ptr<GatewaySimulator::State> state_;
    const std::uint64_t epoch_;
    // Guarded by the gateway's mutex.
    bool closed_ = false;
    InputRing queue_;
};

class SimEnumerator final : public HidEnumerator {
  public:
    explicit SimEnumerator(std::shared_ptr<GatewaySimulator> gateway) : gateway_(std::move(gateway)) {}

    // Gives an empty list rather than nullopt while unplugged, so the gateway simply seems absent.
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        std::vector<HidInterfaceInfo> list;
        if (gateway_->Plugged()) {
            list.push_back(gateway_->Info());
        }
        return list;
    }

    HidOpenResult Open(const std::string& path) override {
        // Only the simulator's own path opens; any other path reports kNotFound.
        if (path != kSimulatorPath) {
            HidOpenResult result;
            result.error = HidOpenError::kNotFound;
            return result;
        }
        return gateway_->Open();
    }

  private:
    std::shared_ptr<GatewaySimulator> gateway_;
};

// What a gateway holds when nothing else was stored: the configuration File > New makes, so that a
// read shows the pages as a new configuration shows them (named inputs and outputs, the gateway's
// name) rather than blank rows.
GatewayImage NewConfigurationImage() {
    // Takes the defaults from a fresh ConfigImage and copies its bytes into the start of the
    // gateway image.
    ConfigImage fresh;
    ResetToDefaults(fresh);
    GatewayImage image{};
    std::copy(fresh.Data().begin(), fresh.Data().end(), image.begin());
    return image;
}

}  // namespace

GatewaySimulator::State::State(GatewaySimulatorOptions opts) : options(std::move(opts)) {
    // Reserved once, so that queuing one answer for each packet of a transfer does not grow the
    // heap.
    schedule.reserve(2 * kPacketCount);
    if (options.image) {
        image = *options.image;
    } else {
        image = NewConfigurationImage();
    }
    // A password longer than kPasswordMaxLength is cut to that length.
    password = options.password.substr(0, kPasswordMaxLength);
    plugged = options.plugged;
    // Without a firmware text in the options, it is derived from versionNumber, as
    // DefaultFirmwareText shows.
    if (options.firmwareVersion.empty()) {
        options.firmwareVersion = DefaultFirmwareText(options.versionNumber);
    }
}

void GatewaySimulator::State::SchedulerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    // Runs on the scheduler thread with the mutex held, except while waiting. Each pass re-reads
    // the heap front, because Enqueue or Unplug may have changed it during a wait.
    while (!stopping) {
        if (schedule.empty()) {
            scheduleChanged.wait(lock, [this] { return stopping || !schedule.empty(); });
            continue;
        }
        const Clock::time_point due = schedule.front().due;
        if (Clock::now() < due) {
            // The wait may end early, through a notify or a spurious wake, so the loop checks the
            // front's due time again instead of popping.
            scheduleChanged.wait_until(lock, due);
            continue;
        }
        // pop_heap moves the earliest entry to the back, where it is copied out and then removed.
        std::pop_heap(schedule.begin(), schedule.end(), Later);
        const Scheduled item = schedule.back().item;
        schedule.pop_back();
        if (item.ordered) {
            --orderedPending;
        }
        if (item.kind == Scheduled::Kind::kReplug) {
            plugged = true;
        } else {
            // Deliver runs with the mutex held, which Push requires of its callers.
            Deliver(item.report);
        }
    }
}

void GatewaySimulator::State::Deliver(const Report& report) {
    // Reports that come due while the gateway is unplugged are dropped.
    if (!plugged) {
        return;
    }
    for (SimHandle* handle : handles) {
        handle->Push(report);
    }
    ioChanged.notify_all();
}

void GatewaySimulator::State::Unplug(std::uint32_t replugAfterMs) {
    plugged = false;
    ++plugEpoch;
    // Power is gone: pending answers and half-done sequences are lost.
    schedule.clear();
    orderedPending = 0;
    // Resetting the answer clock lets the first answer after a replug wait only the latency.
    lastAnswerDue = Clock::time_point{};
    writeActive = false;
    signedOff = false;
    uploadActive = false;
    if (replugAfterMs > 0) {
        Scheduled item;
        item.kind = Scheduled::Kind::kReplug;
        Enqueue(Clock::now() + std::chrono::milliseconds(replugAfterMs), item);
    }
    ioChanged.notify_all();
}

std::optional<SimFault> GatewaySimulator::State::TakeFault(std::uint8_t command, std::uint32_t index,
                                                           bool answerFault) {
    // Only the first matching fault is returned, and it is erased, so each queued fault fires
    // once. Duplicates fire on successive matches, once the counter reaches the same index again.
    for (auto it = options.faults.begin(); it != options.faults.end(); ++it) {
        if (it->command == command && it->index == index && IsAnswerFault(it->kind) == answerFault) {
            const SimFault fault = *it;
            options.faults.erase(it);
            return fault;
        }
    }
    return std::nullopt;
}

std::uint32_t GatewaySimulator::State::BeginRequest(const Report& request) {
    const std::uint8_t command = request[kCommandByte];
    // Multi-report commands count from the request that opens them; the others count from the
    // gateway's start, so that a fault can pick, say, the fourth diagnostics poll.
    bool starts = false;
    // A write starts at packet number 0, which is payload bytes 0 and 1 both zero. A read always
    // starts.
    if (command == kWriteCommand) {
        starts = Payload(request, 0) == 0 && Payload(request, 1) == 0;
    } else if (command == kReadCommand) {
        starts = true;
    } else if (command == kFirmwareCommand) {
        starts = Payload(request, 0) == kFirmwareStartStep;
    } else if (command == kSimCommand) {
        starts = Payload(request, 0) == kSimSignOffStep;
    }
    Sequence& sequence = sequences[command];
    if (starts) {
        sequence = Sequence{};
    }
    // Returns the count before incrementing it, so the request that starts a sequence has index 0.
    return sequence.requests++;
}

void GatewaySimulator::State::Enqueue(Clock::time_point due, Scheduled item) {
    if (item.ordered) {
        ++orderedPending;
    }
    schedule.push_back(Entry{due, scheduleOrder++, item});
    std::push_heap(schedule.begin(), schedule.end(), Later);
    scheduleChanged.notify_all();
}

void GatewaySimulator::State::CancelTagged(int tag) {
    // Untagged entries have tag 0, so only calls with a nonzero tag target specific reports.
    // orderedPending drops for each ordered entry removed.
    std::erase_if(schedule, [this, tag](const Entry& entry) {
        if (entry.item.tag != tag) {
            return false;
        }
        if (entry.item.ordered) {
            --orderedPending;
        }
        return true;
    });
    // Erasing from the middle breaks the heap order, so the heap is rebuilt.
    std::make_heap(schedule.begin(), schedule.end(), Later);
}

std::optional<SimFault> GatewaySimulator::State::SendAnswer(std::uint8_t command, Report report) {
    // Answers have their own index within the command's sequence, independent of the request
    // index.
    const std::uint32_t index = sequences[command].answers++;
    const std::optional<SimFault> fault = TakeFault(command, index, true);
    std::chrono::milliseconds extra{0};
    if (fault) {
        switch (fault->kind) {
            case SimFaultKind::kNoAnswer:
                // The answer is dropped but its index is spent, so the next answer of the sequence
                // has the next index.
                return fault;
            case SimFaultKind::kLateAnswer:
                extra = std::chrono::milliseconds(fault->value);
                break;
            case SimFaultKind::kWrongCode: {
                // A fault value of 0 sends code 99 instead.
                const std::uint32_t code = fault->value != 0 ? fault->value : 99;
                report[1] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
                report[2] = static_cast<std::uint8_t>(code & 0xFF);
                break;
            }
            case SimFaultKind::kRefusal:
                // A firmware refusal carries the fault's value as its error byte. For every other
                // command the refusal comes under the password command's code.
                report = command == kFirmwareCommand
                             ? Answer(kFirmwareCommand, {kAnswerRefused, static_cast<std::uint8_t>(fault->value)})
                             : Answer(kPasswordCommand, {kAnswerRefused});
                break;
            default:
                break;
        }
    }
    const Clock::time_point now = Clock::now();
    // Ordered answers are spaced by at least the latency. With 5 ms latency, two answers sent at
    // t=100 are due at 105 and 110, while a late fault's extra delays this answer and every one
    // after it.
    const Clock::time_point due = std::max(now, lastAnswerDue) + options.latency + extra;
    lastAnswerDue = due;
    // Only with zero latency, no extra delay and an empty ordered queue is the answer delivered at
    // once, without the scheduler.
    if (due <= now && orderedPending == 0) {
        Deliver(report);
    } else {
        Scheduled item;
        item.report = report;
        item.ordered = true;
        Enqueue(due, item);
    }
    return fault;
}

void GatewaySimulator::State::SendLater(std::uint8_t command, Report report, std::chrono::milliseconds delay,
                                        int tag) {
    // Uses the answer index of the same sequence as SendAnswer, so faults count unasked reports
    // among the answers.
    const std::uint32_t index = sequences[command].answers++;
    if (const std::optional<SimFault> fault = TakeFault(command, index, true)) {
        switch (fault->kind) {
            case SimFaultKind::kNoAnswer:
                return;
            case SimFaultKind::kLateAnswer:
                delay += std::chrono::milliseconds(fault->value);
                break;
            case SimFaultKind::kWrongCode: {
                const std::uint32_t code = fault->value != 0 ? fault->value : 99;
                report[1] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
                report[2] = static_cast<std::uint8_t>(code & 0xFF);
                break;
            }
            case SimFaultKind::kRefusal:
                report = Answer(kPasswordCommand, {kAnswerRefused});
                break;
            default:
                break;
        }
    }
    // Unasked reports are not ordered: they may overtake or fall behind ordered answers, and only
    // their own delay and the latency set their time.
    Scheduled item;
    item.report = report;
    item.tag = tag;
    Enqueue(Clock::now() + delay + options.latency, item);
}

bool GatewaySimulator::State::PasswordMatches(const Report& request) const {
    const std::optional<std::string> given =
        ZeroTerminated(request, kPasswordFieldOffset, kPasswordFieldSize);
    // A password field with no terminating zero never matches.
    return given && *given == password;
}

void GatewaySimulator::State::HandleRequest(const Report& request) {
    const std::uint8_t command = request[kCommandByte];
    // These commands need the password. The version and tavrel commands and unknown commands do
    // not, and a password change checks the old password in its own handler.
    switch (command) {
        case kWriteCommand:
        case kReadCommand:
        case kSearchCommand:
        case kSimCommand:
        case kDiagnosticsCommand:
        case kFirmwareCommand:
            if (!PasswordMatches(request)) {
                // The refusal still uses the command's own answer sequence, so an answer fault can
                // target it.
                SendAnswer(command, Answer(kPasswordCommand, {kAnswerRefused}));
                if (command == kWriteCommand) {
                    writeActive = false;
                } else if (command == kFirmwareCommand) {
                    uploadActive = false;
                }
                return;
            }
            break;
        default:
            break;
    }
    switch (command) {
        case kWriteCommand:
            HandleWrite(request);
            break;
        case kReadCommand:
            HandleRead();
            break;
        case kSearchCommand:
            HandleSearch(request);
            break;
        case kPasswordCommand:
            HandlePasswordChange(request);
            break;
        case kVersionCommand:
            HandleVersion();
            break;
        case kSimCommand:
            HandleSim(request);
            break;
        case kDiagnosticsCommand:
            HandleDiagnostics(request);
            break;
        case kFirmwareCommand:
            HandleFirmware(request);
            break;
        case kTavrelCommand:
            tavrelAction = Payload(request, 0);
            break;
        default:
            break;  // unknown commands go unanswered
    }
}

void GatewaySimulator::State::HandleWrite(const Report& request) {
    // The packet number is big-endian in payload bytes 0 and 1. Packet 0 restarts a transfer even
    // in the middle of another.
    const std::size_t packet = static_cast<std::size_t>(Payload(request, 0)) * 256 + Payload(request, 1);
    if (packet == 0) {
        writeActive = true;
        writeExpected = 0;
    }
    if (!writeActive || packet != writeExpected) {
        writeActive = false;  // out of sequence: the transfer is abandoned
        return;
    }
    // Each packet fills its slot within the current phase buffer. The image is changed only when a
    // phase is complete.
    std::copy_n(request.begin() + kPacketDataOffset, kPacketSize,
                writePhase.begin() + (packet % kPacketsPerPhase) * kPacketSize);
    writeExpected = packet + 1;
    if (packet == 0) {
        // Packet 0 is acknowledged with answer byte 0, before any phase completes.
        SendAnswer(kWriteCommand, Answer(kWriteCommand, {0}));
    }
    // The last packet of phase p commits the phase to the image and sends answer bytes 2p+1 and
    // 2p+2: phase 0 gives 1 and 2, and phase 1 gives 3 and 4.
    if (packet % kPacketsPerPhase == kPacketsPerPhase - 1) {
        const std::size_t phase = packet / kPacketsPerPhase;
        std::copy(writePhase.begin(), writePhase.end(), image.begin() + phase * kPhaseSize);
        SendAnswer(kWriteCommand, Answer(kWriteCommand, {static_cast<std::uint8_t>(2 * phase + 1)}));
        SendAnswer(kWriteCommand, Answer(kWriteCommand, {static_cast<std::uint8_t>(2 * phase + 2)}));
        // After the last packet, any further packet other than 0 is out of sequence.
        if (packet == kPacketCount - 1) {
            writeActive = false;
        }
    }
}

void GatewaySimulator::State::HandleRead() {
    std::size_t packet = 0;
    // Queues one answer per packet, from the image as it stands now, so later image changes do not
    // alter them.
    while (packet < kPacketCount) {
        Report report = Answer(
            kReadCommand, {static_cast<std::uint8_t>(packet >> 8), static_cast<std::uint8_t>(packet & 0xFF)});
        std::copy_n(image.begin() + packet * kPacketSize, kPacketSize, report.begin() + kPacketDataOffset);
        const std::optional<SimFault> fault = SendAnswer(kReadCommand, report);
        if (fault && fault->kind == SimFaultKind::kRepeatPackets) {
            // Steps back by the fault's value, at least 1, and never below packet 0: a repeat of 3
            // at packet 5 resends from 2. The fault is consumed when taken, so the loop still
            // ends.
            const std::size_t back = std::max<std::uint32_t>(fault->value, 1);
            packet = packet >= back ? packet - back : 0;
        } else {
            ++packet;
        }
    }
}

void GatewaySimulator::State::HandleSearch(const Report& request) {
    const std::uint8_t step = Payload(request, 0);
    if (step == kSearchStopStep) {
        // A pending found-sensor report is withdrawn; any other step besides start is ignored.
        CancelTagged(kSearchTag);  // stop: the search ends without an answer
        return;
    }
    if (step != kSearchStartStep) {
        return;
    }
    // A new start replaces a result that is still pending, so at most one search result is ever
    // queued.
    CancelTagged(kSearchTag);
    // Only the low 24 bits of the address are sent, high byte first, followed by a byte that is 1
    // when searchSuffix is set.
    const std::uint32_t address = options.searchAddress & 0xFFFFFF;
    SendLater(kSearchCommand,
              Answer(kSearchCommand, {0, static_cast<std::uint8_t>(address >> 16),
                                  static_cast<std::uint8_t>((address >> 8) & 0xFF),
                                  static_cast<std::uint8_t>(address & 0xFF),
                                  static_cast<std::uint8_t>(options.searchSuffix ? 1 : 0)}),
              options.searchDelay, kSearchTag);
}

void GatewaySimulator::State::HandlePasswordChange(const Report& request) {
    // The new password is read from the start of the payload, while the current one is checked in
    // the password field.
    const std::optional<std::string> next = ZeroTerminated(request, kPayloadOffset, kPasswordFieldSize);
    if (!PasswordMatches(request) || !next) {
        SendAnswer(kPasswordCommand, Answer(kPasswordCommand, {kAnswerRefused}));
        return;
    }
    password = *next;
    SendAnswer(kPasswordCommand, Answer(kPasswordCommand, {kAnswerAccepted}));
}

void GatewaySimulator::State::HandleVersion() {
    Report report = Answer(kVersionCommand);
    PutText(report, 0, options.name, kNameMax);
    // The name and the firmware text are each cut to their maximum and end with a zero.
    PutText(report, kFirmwareVersionOffset, options.firmwareVersion, kFirmwareTextMax);
    SendAnswer(kVersionCommand, report);
}

void GatewaySimulator::State::HandleSim(const Report& request) {
    const std::uint8_t step = Payload(request, 0);
    if (step == kSimSignOffStep) {
        // The sign-off is accepted at once under the password command's code. The gateway then
        // reports the sign-off step itself after signOffDelay.
        SendAnswer(kSimCommand, Answer(kPasswordCommand, {kAnswerAccepted}));
        SendLater(kSimCommand, Answer(kSimCommand, {kSimSignOffStep}), options.signOffDelay, 0);
        signedOff = true;
    } else if (step == kSimCardReadStep && signedOff) {
        signedOff = false;
        SendLater(kSimCommand, Answer(kSimCommand, {kSimCardReadStep}), options.cardReadDelay, 0);
    }
}

void GatewaySimulator::State::HandleDiagnostics(const Report& request) {
    if (Payload(request, 0) != kDiagnosticsRequestStep) {
        return;
    }
    const SimDiagnostics& d = options.diagnostics;
    Report report = Answer(kDiagnosticsCommand, {d.status, d.simLocations, d.signalLevel});
    // The IMEI is cut to kImeiLength without a terminating zero, and a shorter one leaves the
    // remaining bytes zero.
    const std::size_t length = std::min(d.imei.size(), kImeiLength);
    for (std::size_t i = 0; i < length; ++i) {
        report[kPayloadOffset + kImeiOffset + i] = static_cast<std::uint8_t>(d.imei[i]);
    }
    SendAnswer(kDiagnosticsCommand, report);
}

void GatewaySimulator::State::RefuseUpload(std::uint8_t error) {
    // Later data packets are ignored once the upload is refused, until a new start.
    uploadActive = false;
    SendAnswer(kFirmwareCommand, Answer(kFirmwareCommand, {kAnswerRefused, error}));
}

void GatewaySimulator::State::HandleFirmware(const Report& request) {
    switch (Payload(request, 0)) {
        case kFirmwareStartStep: {
            // Payload byte 1 gives the number of blocks and byte 2 the packet size. A packet size
            // other than kFirmwarePacketSize is refused before any state changes.
            if (Payload(request, 2) != kFirmwarePacketSize) {
                RefuseUpload(kFirmwareBadPacketSize);
                return;
            }
            uploadActive = true;
            uploadBlocks = Payload(request, 1);
            uploadBlock = 0;
            uploadPacket = 0;
            // The buffer holds all blocks at once and is filled with 0xFF bytes before the data
            // arrives.
            uploadBuffer.assign(uploadBlocks * kFirmwareBlockSize, 0xFF);
            std::copy_n(request.begin() + kFirmwareHeaderOffset, kFirmwareFileHeaderSize, uploadHeader.begin());
            SendAnswer(kFirmwareCommand, Answer(kFirmwareCommand, {kAnswerAccepted}));
            return;
        }
        case kFirmwareDataStep: {
            if (!uploadActive) {
                return;  // refused or never started: the rest of the data is ignored
            }
            const std::size_t block = Payload(request, 1);
            const std::size_t packet = Payload(request, 2);
            // A packet must be the very next one expected. A data packet after the last block is
            // refused as well, which keeps the copy inside the buffer.
            if (block != uploadBlock || packet != uploadPacket || uploadBlock >= uploadBlocks) {
                RefuseUpload(kFirmwareOutOfOrder);
                return;
            }
            std::copy_n(request.begin() + kFirmwareDataOffset, kFirmwarePacketSize,
                        uploadBuffer.begin() + block * kFirmwareBlockSize + packet * kFirmwarePacketSize);
            // Only the last packet of a block carries the block checksum that is checked, in
            // payload bytes 3 and 4, high byte first.
            if (++uploadPacket < kFirmwarePacketsPerBlock) {
                return;
            }
            const std::uint16_t expected =
                static_cast<std::uint16_t>(Payload(request, 3) << 8 | Payload(request, 4));
            const std::span<const std::uint8_t> data(uploadBuffer.data() + block * kFirmwareBlockSize,
                                                     kFirmwareBlockSize);
            if (GatewayChecksum(data) != expected) {
                RefuseUpload(kFirmwareBlockChecksum);
                return;
            }
            // A good block gets two answers: accepted with the block's number, then next-block
            // with the number that follows.
            SendAnswer(kFirmwareCommand, Answer(kFirmwareCommand, {kAnswerAccepted, static_cast<std::uint8_t>(block)}));
            SendAnswer(kFirmwareCommand,
                       Answer(kFirmwareCommand, {kAnswerNextBlock, static_cast<std::uint8_t>(block + 1)}));
            ++uploadBlock;
            uploadPacket = 0;
            return;
        }
        case kFirmwareFinalStep: {
            if (!uploadActive) {
                RefuseUpload(kFirmwareNotStarted);
                return;
            }
            // The final step needs every block complete, with no packets of a further block begun.
            if (uploadBlock != uploadBlocks || uploadPacket != 0) {
                RefuseUpload(kFirmwareIncomplete);
                return;
            }
            const std::uint16_t expected =
                static_cast<std::uint16_t>(Payload(request, 1) << 8 | Payload(request, 2));
            // The whole-image checksum comes from payload bytes 1 and 2, high byte first, and
            // covers all blocks of the buffer.
            if (GatewayChecksum(uploadBuffer) != expected) {
                RefuseUpload(kFirmwareImageChecksum);
                return;
            }
            uploadActive = false;
            // Stored firmware and its header change only on a completed, verified upload.
            firmware = uploadBuffer;
            firmwareHeader = uploadHeader;
            SendAnswer(kFirmwareCommand, Answer(kFirmwareCommand, {kAnswerAccepted}));
            return;
        }
        default:
            return;
    }
}

GatewaySimulator::GatewaySimulator(GatewaySimulatorOptions options)
    : state_(std::make_shared<State>(std::move(options))) {
    // The thread holds its own shared_ptr to the State, so the State outlives the GatewaySimulator
    // until the thread has finished.
    scheduler_ = std::thread([state = state_] { state->SchedulerLoop(); });
}

GatewaySimulator::~GatewaySimulator() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Set under the lock so the scheduler cannot miss the change between its check and its
        // wait.
        state_->stopping = true;
    }
    state_->scheduleChanged.notify_all();
    scheduler_.join();
}

std::unique_ptr<HidEnumerator> GatewaySimulator::MakeEnumerator(std::shared_ptr<GatewaySimulator> gateway) {
    return std::make_unique<SimEnumerator>(std::move(gateway));
}

HidInterfaceInfo GatewaySimulator::Info() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    HidInterfaceInfo info;
    info.path = kSimulatorPath;
    info.vendorId = kGatewayVendorId;
    info.productId = kGatewayProductId;
    info.versionNumber = state_->options.versionNumber;
    info.productString = state_->options.productString;
    return info;
}

HidOpenResult GatewaySimulator::Open() {
    HidOpenResult result;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->plugged) {
        result.error = HidOpenError::kNotFound;
        return result;
    }
    // The handle records the current epoch, and registering it lets Deliver reach it until it
    // closes.
    auto handle = std::make_unique<SimHandle>(state_, state_->plugEpoch);
    state_->handles.push_back(handle.get());
    result.device = std::move(handle);
    return result;
}

void GatewaySimulator::SetPlugged(bool plugged) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Plugging back in only sets the flag. The epoch stays as the unplug left it, so handles
    // opened before that unplug stay dead.
    if (plugged) {
        state_->plugged = true;
    } else if (state_->plugged) {
        // Unplugs only a plugged gateway, and with no replug scheduled. Unplugging twice does not
        // bump the epoch a second time.
        state_->Unplug(0);
    }
}

bool GatewaySimulator::Plugged() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->plugged;
}

void GatewaySimulator::AddFault(const SimFault& fault) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Faults are matched by command, index and kind in TakeFault. One added while a sequence is
    // running applies to later indices of that sequence.
    state_->options.faults.push_back(fault);
}

GatewayImage GatewaySimulator::Image() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->image;
}

void GatewaySimulator::SetImage(const GatewayImage& image) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->image = image;
}

std::string GatewaySimulator::Password() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->password;
}

std::optional<std::uint8_t> GatewaySimulator::LastTavrelAction() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->tavrelAction;
}

std::vector<std::uint8_t> GatewaySimulator::Firmware() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->firmware;
}

std::array<std::uint8_t, kFirmwareHeaderSize> GatewaySimulator::FirmwareHeader() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->firmwareHeader;
}

std::uint64_t GatewaySimulator::RequestsReceived() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requestsReceived;
}

}  // namespace korvan
