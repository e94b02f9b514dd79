/*
 * Tests PollingHidDevice over a fake raw handle whose state the test keeps after the device takes
 * ownership of the handle. The fake blocks like a timed read and like a write that can be held,
 * and it counts calls and closes under one mutex, with a condition variable every call notifies so
 * a test can wait for a given call to begin. An atomic in-call counter marks any two handle calls
 * that overlap, and the fixture's destructor fails the test if that happened. The last two tests
 * check how the hidapi back end classifies open errors and how it opens a missing path.
 */
#include "platform/hidapi/polling_hid_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

#include "platform/hidapi/hidapi_enumerator.h"

namespace korvan {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the fake handle saw and holds; shared with the test after the device owns the handle.
struct FakeHandleState {
    // Guards every field below except the two atomics; changed is notified on each handle call,
    // delivery and close.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Bytes> input;
    std::vector<Bytes> written;
    bool failRead = false;
    bool failWrite = false;
    bool holdWrites = false;  // a write stays in the handle until this is cleared, as a stuck hid_write
    int closes = 0;
    int readCalls = 0;
    int writeCalls = 0;
    // Number of handle calls under way; more than one at a time is an overlap.
    std::atomic<int> inCall{0};
    // Stays true once any overlap is seen; the fixture destructor checks it.
    std::atomic<bool> overlapped{false};

    // Notifies after unlocking so a reader waiting in ReadTimeout wakes and finds the report.
    void Deliver(Bytes report) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            input.push_back(std::move(report));
        }
        changed.notify_all();
    }
};

// Behaves as hid_read_timeout and hid_write do, and notes any two calls that overlap.
class FakeHandle final : public RawHidHandle {
  public:
    explicit FakeHandle(std::shared_ptr<FakeHandleState> state) : state_(std::move(state)) {}

    // Notifies first so WaitReadCalls sees the call begin, then waits up to the timeout for input
    // or a forced failure. Returns -1 on failure, 0 when the time runs out with nothing queued,
    // otherwise the byte count copied, capped at length: a 64-byte report read into a 10-byte
    // buffer returns 10.
    int ReadTimeout(std::uint8_t* data, std::size_t length, int milliseconds) override {
        Enter();
        std::unique_lock<std::mutex> lock(state_->mutex);
        ++state_->readCalls;
        state_->changed.notify_all();
        state_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return !state_->input.empty() || state_->failRead; });
        int result = 0;
        if (state_->failRead) {
            result = -1;
        } else if (!state_->input.empty()) {
            const Bytes report = std::move(state_->input.front());
            state_->input.pop_front();
            result = static_cast<int>(std::min(report.size(), length));
            std::copy_n(report.begin(), result, data);
        }
        lock.unlock();
        Leave();
        return result;
    }

    // Blocks while holdWrites is set, so a write can be kept inside the handle. Once released, it
    // records the bytes and returns length, or returns -1 if failWrite is set.
    int Write(const std::uint8_t* data, std::size_t length) override {
        Enter();
        int result = -1;
        {
            std::unique_lock<std::mutex> lock(state_->mutex);
            ++state_->writeCalls;
            state_->changed.notify_all();
            state_->changed.wait(lock, [&] { return !state_->holdWrites; });
            if (!state_->failWrite) {
                state_->written.emplace_back(data, data + length);
                result = static_cast<int>(length);
            }
        }
        Leave();
        return result;
    }

    // Counts closes so tests can check the handle is released once and never while a held write is
    // inside it.
    void Close() override {
        Enter();
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            ++state_->closes;
        }
        state_->changed.notify_all();
        Leave();
    }

  private:
    // fetch_add returns the count from before this call, so a nonzero value means another call is
    // already inside the handle.
    void Enter() {
        if (state_->inCall.fetch_add(1) != 0) {
            state_->overlapped = true;
        }
    }
    void Leave() { state_->inCall.fetch_sub(1); }

    std::shared_ptr<FakeHandleState> state_;
};

struct PollingDeviceFixture : ::testing::Test {
    // Runs after every fixture test, so each one also checks that reads, writes and closes never
    // overlapped on the handle.
    ~PollingDeviceFixture() override {
        EXPECT_FALSE(state->overlapped) << "two calls on the handle overlapped";
    }

    // Waits until the reader is inside its next read slice.
    void WaitReadCalls(int count) {
        // Fails after five seconds instead of hanging if the reader never reaches the count.
        std::unique_lock<std::mutex> lock(state->mutex);
        ASSERT_TRUE(state->changed.wait_for(lock, std::chrono::seconds(5),
                                            [&] { return state->readCalls >= count; }));
    }

    std::shared_ptr<FakeHandleState> state = std::make_shared<FakeHandleState>();
    // state is declared first, so it already exists when the fake handle is built from it, because
    // members are initialized in declaration order.
    PollingHidDevice device{std::make_unique<FakeHandle>(state), std::chrono::milliseconds(1)};
};

// The fake's reports carry no id byte; Read must write a zero at report[0] and place the report
// after it. The 64 bytes 1..64 fill report[1..64]. The 3-byte report fills report[1..3] with 0, 6,
// 'a', and every later byte, preset to 0xEE, must come back zero.
TEST_F(PollingDeviceFixture, ReadPutsTheReportAfterTheIdByteAndZeroFillsAShortOne) {
    Bytes full(64);
    for (std::size_t i = 0; i < full.size(); ++i) {
        full[i] = static_cast<std::uint8_t>(i + 1);
    }
    state->Deliver(full);
    state->Deliver({0x00, 0x06, 'a'});

    Report report;
    report.fill(0xEE);
    ASSERT_EQ(device.Read(report), HidTransfer::kCompleted);
    EXPECT_EQ(report[0], 0);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), report.begin() + 1));

    report.fill(0xEE);
    ASSERT_EQ(device.Read(report), HidTransfer::kCompleted);
    Report expected{};
    expected[2] = 0x06;
    expected[3] = 'a';
    EXPECT_EQ(report, expected);
}

// The handle receives the whole Report, id byte at index 0 included; byte 64 is set to show that
// the last byte is sent.
TEST_F(PollingDeviceFixture, WriteSendsTheWholeReportWithItsIdByte) {
    Report report{};
    report[2] = 6;
    report[64] = 0x5A;
    ASSERT_EQ(device.Write(report), HidTransfer::kCompleted);
    ASSERT_EQ(state->written.size(), 1u);
    EXPECT_EQ(state->written[0], Bytes(report.begin(), report.end()));
}

// A -1 from the handle's write or read must come out as kFailed.
TEST_F(PollingDeviceFixture, FailuresOfTheHandleAreFailedTransfers) {
    state->failWrite = true;
    EXPECT_EQ(device.Write(Report{}), HidTransfer::kFailed);
    state->failRead = true;
    Report report{};
    EXPECT_EQ(device.Read(report), HidTransfer::kFailed);
}

// The read runs on its own thread, and the test waits for two read calls, so Close arrives while
// the device is looping over timed reads with no input. Every later call gives kClosed, and a
// second Close does not close the handle again.
TEST_F(PollingDeviceFixture, CloseEndsABlockedReadAndEveryLaterCall) {
    auto read = std::async(std::launch::async, [this] {
        Report report{};
        return device.Read(report);
    });
    WaitReadCalls(2);  // the reader is going round its slices
    device.Close();
    EXPECT_EQ(read.get(), HidTransfer::kClosed);

    Report report{};
    EXPECT_EQ(device.Read(report), HidTransfer::kClosed);
    EXPECT_EQ(device.Write(Report{}), HidTransfer::kClosed);
    device.FlushInput();
    device.Close();
    EXPECT_EQ(state->closes, 1);
}

// A held write keeps the handle busy while read, flush and close are started. Each must return
// within five seconds although the write has not ended. The handle must not be closed while the
// write is inside it, and must be closed once after holdWrites is cleared.
TEST_F(PollingDeviceFixture, CloseReturnsAtOnceWhileAWriteIsStuckAndTheHandleGoesWhenTheWriteReturns) {
    state->holdWrites = true;
    auto write = std::async(std::launch::async, [this] { return device.Write(Report{}); });
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // Waits until the write is actually inside the handle before starting the other calls.
        ASSERT_TRUE(state->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state->writeCalls == 1; }));
    }
    auto read = std::async(std::launch::async, [this] {
        Report report{};
        return device.Read(report);
    });
    auto flush = std::async(std::launch::async, [this] { device.FlushInput(); });
    auto close = std::async(std::launch::async, [this] { device.Close(); });

    // Bounds on a hang, not timings: each of these returns without the stuck write.
    const auto ready = [](auto& call) {
        return call.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    // Waits on close first; the write and the read are then expected to have ended with kClosed
    // because of it.
    const bool closeReturned = ready(close);
    const bool writeReturned = ready(write);
    const bool readReturned = ready(read);
    const bool flushReturned = ready(flush);
    int closesWhileStuck = 0;
    {
        // Read under the mutex before the write is released, so it counts only closes made while
        // the write was stuck.
        std::lock_guard<std::mutex> lock(state->mutex);
        closesWhileStuck = state->closes;
        state->holdWrites = false;  // the system gives the write up
    }
    state->changed.notify_all();
    EXPECT_TRUE(closeReturned);
    EXPECT_TRUE(writeReturned);
    EXPECT_TRUE(readReturned);
    EXPECT_TRUE(flushReturned);
    EXPECT_EQ(write.get(), HidTransfer::kClosed);
    EXPECT_EQ(read.get(), HidTransfer::kClosed);
    EXPECT_EQ(closesWhileStuck, 0) << "the handle was released while a write was still in it";

    std::unique_lock<std::mutex> lock(state->mutex);
    EXPECT_TRUE(state->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state->closes == 1; }))
        << "the handle was not released when the stuck write returned";
    // The stuck write was never retried.
    EXPECT_EQ(state->writeCalls, 1);
}

// Twenty writes and flushes must go through while a read waits for input. Because overlapping
// handle calls fail the fixture, they have to fit between the reader's timed calls. The report
// delivered at the end still completes that read.
TEST_F(PollingDeviceFixture, WritesAndFlushesGetThroughWhileAReadWaits) {
    auto read = std::async(std::launch::async, [this] {
        Report report{};
        const HidTransfer result = device.Read(report);
        return std::make_pair(result, report);
    });
    WaitReadCalls(1);
    for (int i = 0; i < 20; ++i) {
        Report out{};
        out[3] = static_cast<std::uint8_t>(i);
        ASSERT_EQ(device.Write(out), HidTransfer::kCompleted);
        device.FlushInput();
    }
    EXPECT_EQ(state->written.size(), 20u);

    state->Deliver({0x00, 0x08});
    const auto [result, report] = read.get();
    EXPECT_EQ(result, HidTransfer::kCompleted);
    EXPECT_EQ(report[2], 0x08);
}

// Both reports queued before FlushInput are dropped, checked directly on the fake's queue; only
// the one delivered afterward is read.
TEST_F(PollingDeviceFixture, FlushDiscardsQueuedReports) {
    state->Deliver({0x00, 0x01});
    state->Deliver({0x00, 0x02});
    device.FlushInput();
    EXPECT_TRUE(state->input.empty());
    state->Deliver({0x00, 0x03});
    Report report{};
    ASSERT_EQ(device.Read(report), HidTransfer::kCompleted);
    EXPECT_EQ(report[2], 0x03);
}

// EACCES and EPERM map to access denied, ENOENT and ENODEV to not found, and EIO and 0 to kFailed.
TEST(HidapiBackEnd, OpenFailuresAreClassifiedForTheUser) {
    struct Case {
        int error;
        HidOpenError kind;
    };
    const Case cases[] = {{EACCES, HidOpenError::kAccessDenied}, {EPERM, HidOpenError::kAccessDenied},
                          {ENOENT, HidOpenError::kNotFound},     {ENODEV, HidOpenError::kNotFound},
                          {EIO, HidOpenError::kFailed},          {0, HidOpenError::kFailed}};
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyOpenFailure(c.error), c.kind) << c.error;
    }
}

// Uses the real hidapi back end. A missing device node gives no device, kNotFound and ENOENT as
// systemError. Enumeration must still succeed, possibly with an empty list, and every listed
// interface has a path.
TEST(HidapiBackEnd, OpeningAPathThatDoesNotExistReportsNotFound) {
    std::unique_ptr<HidEnumerator> enumerator = MakeHidapiEnumerator();
    const HidOpenResult result = enumerator->Open("/dev/korvan-no-such-hidraw");
    EXPECT_EQ(result.device, nullptr);
    EXPECT_EQ(result.error, HidOpenError::kNotFound);
    EXPECT_EQ(result.systemError, ENOENT);
    const std::optional<std::vector<HidInterfaceInfo>> list = enumerator->Enumerate();
    ASSERT_TRUE(list.has_value());
    for (const HidInterfaceInfo& info : *list) {
        EXPECT_FALSE(info.path.empty());
    }
}

}  // namespace
}  // namespace korvan
