// A soak of the report link: many standard exchanges against a gateway that echoes each request's
// number, with random late and missing answers, refused transfers, unplugging and cancels. Every
// answer the link hands over must belong to the request that is waiting, no answer that came in
// time may be lost, and the worker threads must end when the link stops.
//
// KORVAN_SOAK_EXCHANGES sets the number of exchanges (default 1000; the long run uses 100000).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "link/report_link.h"

namespace korvan::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kTimeout{250};

std::uint32_t SequenceOf(const Report& report) {
    return static_cast<std::uint32_t>(report[3]) << 24 | static_cast<std::uint32_t>(report[4]) << 16 |
           static_cast<std::uint32_t>(report[5]) << 8 | report[6];
}

enum class Fate { kAnswer, kLate, kSilent, kRefuse, kUnplug };

// Answers each written request with its number (code 6), unless its fate says otherwise.
class EchoGateway : public HidDevice {
  public:
    void SetNextFate(Fate fate) {
        std::lock_guard<std::mutex> lock(mutex_);
        fate_ = fate;
    }
    HidTransfer Write(const Report& report) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) {
            return HidTransfer::kClosed;
        }
        if (dead_) {
            return HidTransfer::kFailed;
        }
        Report answer{};
        answer[2] = 6;
        std::copy_n(report.begin() + 3, 4, answer.begin() + 3);
        switch (fate_) {
            case Fate::kAnswer:
                queue_.push_back({Clock::now(), answer});
                break;
            case Fate::kLate:
                queue_.push_back({Clock::now() + kTimeout + milliseconds(30), answer});
                break;
            case Fate::kSilent:
                break;
            case Fate::kRefuse:
                return HidTransfer::kFailed;
            case Fate::kUnplug:
                dead_ = true;
                changed_.notify_all();
                return HidTransfer::kFailed;
        }
        changed_.notify_all();
        return HidTransfer::kCompleted;
    }
    HidTransfer Read(Report& report) override {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (closed_) {
                return HidTransfer::kClosed;
            }
            if (dead_) {
                return HidTransfer::kFailed;
            }
            if (!queue_.empty() && queue_.front().due <= Clock::now()) {
                report = queue_.front().report;
                queue_.pop_front();
                return HidTransfer::kCompleted;
            }
            if (queue_.empty()) {
                changed_.wait(lock);
            } else {
                changed_.wait_until(lock, queue_.front().due);
            }
        }
    }
    void FlushInput() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only what has arrived is discarded; answers still on their way come later.
        while (!queue_.empty() && queue_.front().due <= Clock::now()) {
            queue_.pop_front();
        }
    }
    void Close() override {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    bool Dead() {
        std::lock_guard<std::mutex> lock(mutex_);
        return dead_;
    }

  private:
    struct Pending {
        Clock::time_point due;
        Report report;
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> queue_;
    Fate fate_ = Fate::kAnswer;
    bool closed_ = false;
    bool dead_ = false;
};

class CountingSink : public LinkMessageSink {
  public:
    void ShowLinkMessage(LinkMessage) override { ++messages; }
    std::atomic<int> messages{0};
};

std::uint32_t ExchangesToRun() {
    if (const char* value = std::getenv("KORVAN_SOAK_EXCHANGES")) {
        return static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
    }
    return 1000;
}

TEST(LinkSoak, EveryAnswerBelongsToItsRequestAndNoneIsLost) {
    CountingSink sink;
    ReportLink link(&sink, LinkTimeouts{kTimeout, kTimeout});
    link.Start();
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> percent(0, 99);

    std::shared_ptr<EchoGateway> gateway;
    // Each command opens the gateway afresh, as the tool's commands do.
    auto reopen = [&] {
        gateway = std::make_shared<EchoGateway>();
        struct Handle : HidDevice {
            std::shared_ptr<EchoGateway> g;
            HidTransfer Write(const Report& r) override { return g->Write(r); }
            HidTransfer Read(Report& r) override { return g->Read(r); }
            void FlushInput() override { g->FlushInput(); }
            void Close() override { g->Close(); }
        };
        auto handle = std::make_unique<Handle>();
        handle->g = gateway;
        link.SetDevice(std::move(handle));
    };

    const std::uint32_t total = ExchangesToRun();
    std::uint32_t answered = 0, notSent = 0, noAnswer = 0, stopped = 0, refusals = 0, commands = 0;
    std::uint32_t sequence = 0;
    // A command opens the gateway afresh and exchanges up to three times on the same handle; like
    // the tool's commands it ends at its first exchange that does not succeed.
    while (sequence < total) {
        reopen();
        ++commands;
        LinkOperation operation(link);
        link.FlushInput();
        const int exchanges = 1 + percent(random) % 3;
        bool cancelled = false;  // a stop request holds until the next command
        for (int e = 0; e < exchanges && sequence < total; ++e) {
            ++sequence;
            const int roll = percent(random);
            const Fate fate = roll < 1 ? Fate::kLate
                              : roll < 2 ? Fate::kSilent
                              : roll < 4 ? Fate::kRefuse
                              : roll < 5 ? Fate::kUnplug
                                         : Fate::kAnswer;
            const bool cancel = percent(random) < 3;
            cancelled = cancelled || cancel;
            gateway->SetNextFate(fate);
            Report& tx = link.Tx();
            tx[kCommandByte] = 6;
            tx[3] = static_cast<std::uint8_t>(sequence >> 24);
            tx[4] = static_cast<std::uint8_t>(sequence >> 16);
            tx[5] = static_cast<std::uint8_t>(sequence >> 8);
            tx[6] = static_cast<std::uint8_t>(sequence);
            std::thread canceller;
            if (cancel) {
                canceller = std::thread([&link, delay = percent(random) % 3] {
                    std::this_thread::sleep_for(milliseconds(delay));
                    link.RequestStop();
                });
            }
            const ExchangeResult result = link.Exchange();
            if (canceller.joinable()) {
                canceller.join();
            }
            if (fate == Fate::kRefuse || fate == Fate::kUnplug) {
                ++refusals;
            }
            bool ended = true;
            switch (result) {
                case ExchangeResult::kAnswered: {
                    ++answered;
                    const LinkAnswer answer = link.Answer();
                    ASSERT_EQ(answer.code, 6);
                    ASSERT_EQ(SequenceOf(answer.report), sequence) << "an answer reached the wrong request";
                    ended = false;
                    break;
                }
                case ExchangeResult::kNotSent:
                    ++notSent;
                    EXPECT_TRUE(fate == Fate::kRefuse || fate == Fate::kUnplug || cancelled) << sequence;
                    break;
                case ExchangeResult::kNoAnswer:
                    ++noAnswer;
                    // Only a late or silent (or refused) exchange may go unanswered.
                    EXPECT_NE(fate, Fate::kAnswer) << "an answer that came in time was lost at " << sequence;
                    break;
                case ExchangeResult::kStopped:
                    ++stopped;
                    EXPECT_TRUE(cancelled);
                    break;
            }
            if (ended) {
                break;
            }
        }
    }
    link.Stop();  // returns only when both workers have ended
    const LinkActivity activity = link.Activity();
    EXPECT_FALSE(activity.writerBusy);
    EXPECT_FALSE(activity.readerBusy);
    EXPECT_EQ(answered + notSent + noAnswer + stopped, total);
    EXPECT_GT(commands, total / 3);
    EXPECT_GT(answered, total / 2);
    EXPECT_GT(sink.messages.load(), 0);
    std::printf("soak: %u exchanges in %u commands: %u answered, %u not sent, %u unanswered, %u stopped; %u refused or "
                "unplugged; %d messages\n",
                total, commands, answered, notSent, noAnswer, stopped, refusals, sink.messages.load());
}

}  // namespace
}  // namespace korvan::test
