/*
 * Tests WaitingHidDevice over FakeHandle, which behaves as a hidraw node polled with a wake-up
 * descriptor. FakeHandleState is shared between the fake and the test, so tests can queue input,
 * fail or hold transfers, and count waits, writes and closes while the device owns the handle. The
 * tests cover how a report is framed around its id byte, how handle failures and a gone device map
 * to HidTransfer values, how Close() ends blocked and stuck calls, and that the reader sleeps
 * instead of spinning. The last two tests check open-failure classification and the real hidapi
 * enumerator.
 */
#include "platform/hidapi/waiting_hid_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/hidapi/hidapi_enumerator.h"

namespace korvan {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the fake handle saw and holds; shared with the test after the device owns the handle.
struct FakeHandleState {
    // Guards every field except the two atomics. `changed` is notified on each change a test or
    // the fake waits on.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Bytes> input;
    std::vector<Bytes> written;
    bool failRead = false;
    bool failWrite = false;
    bool holdWrites = false;  // a write stays in the handle until this is cleared, as one stuck in the system
    bool goneOnWrite = false;  // writes fail as on a node whose device is gone (ENODEV)
    bool hangUp = false;       // the node hangs up, as hidraw does when its device is unplugged
    // Set by Wake() and never cleared, so once woken, every later WaitForInput returns kWoken at
    // once.
    bool woken = false;
    int closes = 0;
    int waits = 0;  // calls of WaitForInput: each is one wake-up of the reader
    int writeCalls = 0;
    // Counts callers inside ReadReady outside the mutex, so two overlapping takers are caught even
    // though each holds the lock only briefly. Once set, `overlapped` stays true, and the fixture
    // checks it at teardown.
    std::atomic<int> takers{0};
    std::atomic<bool> overlapped{false};

    // Notifies after unlocking so a WaitForInput blocked on an empty queue wakes and sees the
    // report.
    void Deliver(Bytes report) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            input.push_back(std::move(report));
        }
        changed.notify_all();
    }
};

// Behaves as a hidraw node polled with a wake-up descriptor, and notes two takers of input at once.
class FakeHandle final : public RawHidHandle {
  public:
    explicit FakeHandle(std::shared_ptr<FakeHandleState> state) : state_(std::move(state)) {}

    // Each entry is counted and notified before blocking, so the fixture can wait until the reader
    // is parked. When several flags hold, woken wins over hang-up and hang-up over failure. Only
    // input with none of the flags set yields kReport.
    Wait WaitForInput() override {
        std::unique_lock<std::mutex> lock(state_->mutex);
        ++state_->waits;
        state_->changed.notify_all();
        state_->changed.wait(lock, [&] {
            return !state_->input.empty() || state_->failRead || state_->woken || state_->hangUp;
        });
        if (state_->woken) {
            return Wait::kWoken;
        }
        if (state_->hangUp) {
            return Wait::kGone;
        }
        return state_->failRead ? Wait::kFailed : Wait::kReport;
    }

    // Returns the number of bytes copied, -1 when failRead is set, or 0 when nothing is queued. A
    // report longer than `length` is cut to fit. The takers counter is raised before the lock, so
    // any two callers inside at once mark an overlap.
    int ReadReady(std::uint8_t* data, std::size_t length) override {
        if (state_->takers.fetch_add(1) != 0) {
            state_->overlapped = true;
        }
        int result = 0;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (state_->failRead) {
                result = -1;
            } else if (!state_->input.empty()) {
                const Bytes report = std::move(state_->input.front());
                state_->input.pop_front();
                result = static_cast<int>(std::min(report.size(), length));
                std::copy_n(report.begin(), result, data);
            }
        }
        state_->takers.fetch_sub(1);
        return result;
    }

    // writeCalls is raised and notified before the hold, so tests can tell that the write has
    // entered the handle while it is still stuck. failWrite is checked before goneOnWrite, and a
    // successful write records exactly the bytes passed.
    int Write(const std::uint8_t* data, std::size_t length) override {
        std::unique_lock<std::mutex> lock(state_->mutex);
        ++state_->writeCalls;
        state_->changed.notify_all();
        state_->changed.wait(lock, [&] { return !state_->holdWrites; });
        if (state_->failWrite) {
            return kFailedResult;
        }
        if (state_->goneOnWrite) {
            return kGoneResult;
        }
        state_->written.emplace_back(data, data + length);
        return static_cast<int>(length);
    }

    // Setting woken makes the predicate in WaitForInput pass, so a blocked reader returns kWoken.
    void Wake() override {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->woken = true;
        }
        state_->changed.notify_all();
    }

    // Only counts the call. Tests use the count to check that the device closes the handle once,
    // and not while a write is still inside it.
    void Close() override {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            ++state_->closes;
        }
        state_->changed.notify_all();
    }

  private:
    std::shared_ptr<FakeHandleState> state_;
};

// The device owns its FakeHandle from construction while `state` stays shared with the test.
// `state` must be declared first, because the device's initializer reads it.
struct WaitingDeviceFixture : ::testing::Test {
    // Checked at teardown, after all of a test's calls, so an overlap anywhere in a test fails it.
    ~WaitingDeviceFixture() override {
        EXPECT_FALSE(state->overlapped) << "two takers of input reports overlapped";
    }

    // Waits until the reader has started its `count`-th wait for input.
    void WaitForWaits(int count) {
        std::unique_lock<std::mutex> lock(state->mutex);
        ASSERT_TRUE(state->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state->waits >= count; }));
    }

    std::shared_ptr<FakeHandleState> state = std::make_shared<FakeHandleState>();
    WaitingHidDevice device{std::make_unique<FakeHandle>(state)};
};

// A full 64-byte input lands in bytes 1-64 after a zero id byte. The three-byte input {0x00, 0x06,
// 'a'} fills bytes 1-3, and every other byte comes back zero, overwriting the 0xEE fill.
TEST_F(WaitingDeviceFixture, ReadPutsTheReportAfterTheIdByteAndZeroFillsAShortOne) {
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

// The report goes to the handle whole, id byte included, so byte 64 of the report is index 64 of
// what was written.
TEST_F(WaitingDeviceFixture, WriteSendsTheWholeReportWithItsIdByte) {
    Report report{};
    report[2] = 6;
    report[64] = 0x5A;
    ASSERT_EQ(device.Write(report), HidTransfer::kCompleted);
    ASSERT_EQ(state->written.size(), 1u);
    EXPECT_EQ(state->written[0], Bytes(report.begin(), report.end()));
}

// A write result of kFailedResult and a read result of -1 both surface as kFailed.
TEST_F(WaitingDeviceFixture, FailuresOfTheHandleAreFailedTransfers) {
    state->failWrite = true;
    EXPECT_EQ(device.Write(Report{}), HidTransfer::kFailed);
    state->failRead = true;
    Report report{};
    EXPECT_EQ(device.Read(report), HidTransfer::kFailed);
}

// Close() from another thread wakes the parked read with kClosed. Later calls return kClosed, and
// the second Close() leaves the handle's close count at one.
TEST_F(WaitingDeviceFixture, CloseEndsABlockedReadAndEveryLaterCall) {
    auto read = std::async(std::launch::async, [this] {
        Report report{};
        return device.Read(report);
    });
    WaitForWaits(1);
    device.Close();
    EXPECT_EQ(read.get(), HidTransfer::kClosed);

    Report report{};
    EXPECT_EQ(device.Read(report), HidTransfer::kClosed);
    EXPECT_EQ(device.Write(Report{}), HidTransfer::kClosed);
    device.FlushInput();
    device.Close();
    EXPECT_EQ(state->closes, 1);
}

// The write is held inside the handle while a read, a flush and Close() run on other threads. All
// of them, the write included, must return within the bound, and the handle must not be closed
// until the held write is let go.
TEST_F(WaitingDeviceFixture, CloseEndsAWriteStuckInTheSystemAtOnceAndTheHandleGoesWhenTheSystemLetsGo) {
    state->holdWrites = true;
    auto write = std::async(std::launch::async, [this] { return device.Write(Report{}); });
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        ASSERT_TRUE(state->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state->writeCalls == 1; }));
    }
    auto read = std::async(std::launch::async, [this] {
        Report report{};
        return device.Read(report);
    });
    WaitForWaits(1);
    auto flush = std::async(std::launch::async, [this] { device.FlushInput(); });
    auto close = std::async(std::launch::async, [this] { device.Close(); });

    // Bounds on a hang, not timings: each of these returns without the stuck write, the write
    // itself included (the thread that called it is joined when the tool ends).
    const auto ready = [](auto& call) {
        // Reports whether the future finished within five seconds, without consuming its result.
        return call.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    EXPECT_TRUE(ready(close));
    EXPECT_TRUE(ready(read));
    EXPECT_TRUE(ready(flush));
    // Sampled before the write is let go, so it shows whether Close() alone freed the caller.
    const bool writeEnded = ready(write);
    int closesWhileStuck = 0;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Read under the lock and before the release, so it captures only closes made while the
        // write was stuck.
        closesWhileStuck = state->closes;
        state->holdWrites = false;  // the system gives the write back
    }
    state->changed.notify_all();
    EXPECT_TRUE(writeEnded) << "Close() left the caller of a stuck write waiting for the system";
    EXPECT_EQ(write.get(), HidTransfer::kClosed);
    EXPECT_EQ(read.get(), HidTransfer::kClosed);
    EXPECT_EQ(device.Write(Report{}), HidTransfer::kClosed);
    EXPECT_EQ(closesWhileStuck, 0) << "the handle was released while a write was still in it";
    // The output thread lets go of the handle once the system has given the write back.
    std::unique_lock<std::mutex> lock(state->mutex);
    EXPECT_TRUE(state->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state->closes == 1; }))
        << "the handle was not released when the stuck write returned";
    // Only the one held write ever reached the handle; nothing was retried or sent after Close().
    EXPECT_EQ(state->writeCalls, 1);
}

// After Close(), the handle has been closed once and never written to.
TEST_F(WaitingDeviceFixture, AReportHandedOverAfterCloseIsNeverWritten) {
    device.Close();
    EXPECT_EQ(device.Write(Report{}), HidTransfer::kClosed);
    std::lock_guard<std::mutex> lock(state->mutex);
    EXPECT_EQ(state->writeCalls, 0);
    EXPECT_EQ(state->closes, 1);
}

// A write that ends with kGoneResult and a read that sees a hang-up both come out as kGone rather
// than kFailed.
TEST_F(WaitingDeviceFixture, AGoneDeviceIsToldFromAFailedOne) {
    state->goneOnWrite = true;
    EXPECT_EQ(device.Write(Report{}), HidTransfer::kGone);
    state->hangUp = true;
    Report report{};
    EXPECT_EQ(device.Read(report), HidTransfer::kGone);
}

// waits staying at 1 across the sleep shows the reader is parked in WaitForInput rather than going
// round again.
TEST_F(WaitingDeviceFixture, AWaitingReadSleepsUntilAReportComes) {
    auto read = std::async(std::launch::async, [this] {
        Report report{};
        return device.Read(report);
    });
    WaitForWaits(1);
    // Whatever time passes, the reader does not go round again while nothing arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        EXPECT_EQ(state->waits, 1);
    }
    state->Deliver({0x00, 0x07});
    EXPECT_EQ(read.get(), HidTransfer::kCompleted);
}

// Twenty writes and flushes complete while a read is parked. The flushes find nothing queued, so
// the report delivered afterwards still reaches that read, with its code in byte 2.
TEST_F(WaitingDeviceFixture, WritesAndFlushesGetThroughWhileAReadWaits) {
    auto read = std::async(std::launch::async, [this] {
        Report report{};
        const HidTransfer result = device.Read(report);
        return std::make_pair(result, report);
    });
    WaitForWaits(1);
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

// Both reports queued before FlushInput are gone from the handle. `input` is read without the lock
// here because no other thread is running.
TEST_F(WaitingDeviceFixture, FlushDiscardsQueuedReports) {
    state->Deliver({0x00, 0x01});
    state->Deliver({0x00, 0x02});
    device.FlushInput();
    EXPECT_TRUE(state->input.empty());
    state->Deliver({0x00, 0x03});
    Report report{};
    ASSERT_EQ(device.Read(report), HidTransfer::kCompleted);
    EXPECT_EQ(report[2], 0x03);
}

// EACCES and EPERM count as access denied, ENOENT and ENODEV as not found, and any other value,
// zero included, as a plain failure.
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

// Runs against the real hidapi back end. A missing path gives a null device, kNotFound and ENOENT.
// Enumerating whatever devices exist must succeed, with a non-empty path for each.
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
