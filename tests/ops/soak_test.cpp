// A soak of the device commands against the simulated gateway: version queries, diagnostics polls,
// configuration reads and writes, each opening the gateway afresh as the tool's commands do, with
// random faults (answers missing, late or of another code, repeated read packets, stalled and
// refused writes, unplugging) and cancels from another thread. Every command must end with the
// outcome its fault calls for; an answer is never handed to a command it does not belong to (a
// version query only ever shows the gateway's name, a read only ever the gateway's image); and the
// worker threads end when the link stops.
//
// KORVAN_SOAK_EXCHANGES sets how many requests the gateway must have received (default 1000; the
// long run uses 100000).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "ops/configuration_transfer.h"
#include "ops/diagnostics.h"
#include "ops/password.h"
#include "ops/version.h"
#include "ops_fixture.h"

namespace korvan::test {
namespace {

using std::chrono::milliseconds;

constexpr char kPassword[] = "1234";
// Longer than the exchange time-out (250 ms), shorter than the last write acknowledgement's.
constexpr std::uint32_t kLateBy = 400;

std::uint64_t ExchangesToRun() {
    if (const char* value = std::getenv("KORVAN_SOAK_EXCHANGES")) {
        return std::strtoull(value, nullptr, 10);
    }
    return 1000;
}

enum class Command { kVersionQuery, kDiagnostics, kRead, kWrite };

// What a command ended with, reduced to what the soak can predict.
enum class Ending { kDone, kNotSent, kNoAnswer, kOtherAnswer, kStopped, kOther };

const char* Name(Ending ending) {
    static const char* const names[] = {"done", "not sent", "no answer", "other answer", "stopped", "other"};
    return names[static_cast<int>(ending)];
}

Ending EndingOf(VersionOutcome outcome) {
    switch (outcome) {
        case VersionOutcome::kAnswered:
            return Ending::kDone;
        case VersionOutcome::kNotSent:
            return Ending::kNotSent;
        case VersionOutcome::kNoAnswer:
            return Ending::kNoAnswer;
        case VersionOutcome::kOtherAnswer:
            return Ending::kOtherAnswer;
        case VersionOutcome::kStopped:
            return Ending::kStopped;
    }
    return Ending::kOther;
}

Ending EndingOf(DiagnosticsOutcome outcome) {
    switch (outcome) {
        case DiagnosticsOutcome::kValues:
            return Ending::kDone;
        case DiagnosticsOutcome::kNotSent:
            return Ending::kNotSent;
        case DiagnosticsOutcome::kNoAnswer:
            return Ending::kNoAnswer;
        case DiagnosticsOutcome::kOtherAnswer:
            return Ending::kOtherAnswer;
        case DiagnosticsOutcome::kStopped:
            return Ending::kStopped;
        default:
            return Ending::kOther;
    }
}

Ending EndingOf(ReadOutcome outcome) {
    switch (outcome) {
        case ReadOutcome::kRead:
            return Ending::kDone;
        case ReadOutcome::kNotSent:
            return Ending::kNotSent;
        case ReadOutcome::kNoAnswer:
            return Ending::kNoAnswer;
        case ReadOutcome::kWrongAnswer:
            return Ending::kOtherAnswer;
        case ReadOutcome::kStopped:
            return Ending::kStopped;
        default:
            return Ending::kOther;
    }
}

Ending EndingOf(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::kWritten:
            return Ending::kDone;
        case WriteOutcome::kNotSent:
            return Ending::kNotSent;
        case WriteOutcome::kNoAnswer:
            return Ending::kNoAnswer;
        case WriteOutcome::kStopped:
            return Ending::kStopped;
        default:
            return Ending::kOther;
    }
}

// The ending a fault calls for.
Ending Expected(const std::optional<SimFault>& fault) {
    if (!fault) {
        return Ending::kDone;
    }
    switch (fault->kind) {
        case SimFaultKind::kNoAnswer:
            // A packet missing from a read's stream shows as the next one coming too early.
            return fault->command == kReadCommand && fault->index + 1 < kPacketCount ? Ending::kOtherAnswer
                                                                                     : Ending::kNoAnswer;
        case SimFaultKind::kLateAnswer:
            return Ending::kNoAnswer;
        case SimFaultKind::kWrongCode:
            return Ending::kOtherAnswer;
        case SimFaultKind::kRepeatPackets:
            return Ending::kDone;  // the read takes them again
        case SimFaultKind::kStallWrite:
        case SimFaultKind::kRefuseTransfer:
        case SimFaultKind::kUnplug:
            return Ending::kNotSent;
        case SimFaultKind::kRefusal:
            return Ending::kOther;
    }
    return Ending::kOther;
}

class Soak {
  public:
    Soak() : random_(20261213) { Replace(); }
    ~Soak() { link_.Stop(); }

    void Run(std::uint64_t exchanges) {
        while (received_ + gateway_->RequestsReceived() < exchanges) {
            RunCommand();
        }
        link_.Stop();  // returns only when both workers have ended
        const LinkActivity activity = link_.Activity();
        EXPECT_FALSE(activity.writerBusy);
        EXPECT_FALSE(activity.readerBusy);
        received_ += gateway_->RequestsReceived();
        std::printf(
            "soak: %llu requests in %u commands (%u versions, %u diagnostics, %u reads, %u writes); "
            "%u faults, %u cancels (%u stopped a command)\n",
            static_cast<unsigned long long>(received_), commands_, counts_[0], counts_[1], counts_[2],
            counts_[3], faults_, cancels_, stopped_);
        EXPECT_GT(counts_[2], 0u);
        EXPECT_GT(counts_[3], 0u);
    }

  private:
    // A fresh gateway with a known image. Taken after any fault or cancel, since either leaves the
    // gateway's count of requests (which the next fault's position relies on) unknown or unplugged.
    void Replace() {
        if (gateway_) {
            received_ += gateway_->RequestsReceived();
        }
        GatewaySimulatorOptions options;
        options.password = kPassword;
        options.name = "SOAK GATEWAY";
        options.firmwareVersion = "1.08";
        options.image = PatternImage(static_cast<std::uint8_t>(commands_));
        gateway_ = std::make_shared<GatewaySimulator>(options);
        enumerator_ = GatewaySimulator::MakeEnumerator(gateway_);
        versions_ = diagnostics_ = 0;
        link_.Start();  // no effect while the workers run
    }

    int Percent() { return std::uniform_int_distribution<int>(0, 99)(random_); }
    std::uint32_t Below(std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_);
    }

    Command PickCommand() {
        const int roll = Percent();
        return roll < 44   ? Command::kVersionQuery
               : roll < 88 ? Command::kDiagnostics
               : roll < 97 ? Command::kRead
                           : Command::kWrite;
    }

    // One in twelve commands meets a fault of a kind that can strike it.
    std::optional<SimFault> PickFault(Command command) {
        if (Percent() >= 8) {
            return std::nullopt;
        }
        SimFault fault;
        switch (command) {
            case Command::kVersionQuery:
            case Command::kDiagnostics: {
                static const SimFaultKind kinds[] = {SimFaultKind::kNoAnswer,       SimFaultKind::kLateAnswer,
                                                     SimFaultKind::kWrongCode,      SimFaultKind::kStallWrite,
                                                     SimFaultKind::kRefuseTransfer, SimFaultKind::kUnplug};
                fault.kind = kinds[Below(6)];
                fault.command = command == Command::kVersionQuery ? kVersionCommand : kDiagnosticsCommand;
                // These commands count from the gateway's start: the next one is the fault's.
                fault.index = command == Command::kVersionQuery ? versions_ : diagnostics_;
                break;
            }
            case Command::kRead: {
                static const SimFaultKind kinds[] = {SimFaultKind::kNoAnswer,   SimFaultKind::kLateAnswer,
                                                     SimFaultKind::kWrongCode,  SimFaultKind::kRepeatPackets,
                                                     SimFaultKind::kStallWrite, SimFaultKind::kRefuseTransfer,
                                                     SimFaultKind::kUnplug};
                fault.kind = kinds[Below(7)];
                fault.command = kReadCommand;
                // Answer faults pick a packet of the stream; the read has a single request.
                fault.index =
                    Expected(fault) == Ending::kNotSent ? 0 : Below(static_cast<std::uint32_t>(kPacketCount));
                if (fault.kind == SimFaultKind::kRepeatPackets) {
                    fault.value = 1 + Below(5);
                }
                break;
            }
            case Command::kWrite: {
                static const SimFaultKind kinds[] = {SimFaultKind::kStallWrite, SimFaultKind::kRefuseTransfer,
                                                     SimFaultKind::kUnplug, SimFaultKind::kNoAnswer};
                fault.kind = kinds[Below(4)];
                fault.command = kWriteCommand;
                // A request fault picks a packet; the answer fault strikes the answer to packet 0.
                fault.index = fault.kind == SimFaultKind::kNoAnswer
                                  ? 0
                                  : Below(static_cast<std::uint32_t>(kPacketCount));
                break;
            }
        }
        if (fault.kind == SimFaultKind::kLateAnswer) {
            fault.value = kLateBy;
        } else if (fault.kind == SimFaultKind::kUnplug) {
            fault.value = 20;  // back 20 ms later
        }
        return fault;
    }

    void RunCommand() {
        const Command command = PickCommand();
        const std::optional<SimFault> fault = PickFault(command);
        if (fault) {
            gateway_->AddFault(*fault);
            ++faults_;
        }
        const bool cancel = Percent() < 3;
        ++commands_;
        ++counts_[static_cast<int>(command)];
        SCOPED_TRACE(testing::Message()
                     << "command " << commands_ << " of kind " << static_cast<int>(command)
                     << (fault ? " with fault " : " without fault ")
                     << (fault ? static_cast<int>(fault->kind) : -1) << " at " << (fault ? fault->index : 0));

        Ending ending = Ending::kOther;
        {
            LinkOperation operation(link_);
            std::thread canceller;
            if (cancel) {
                ++cancels_;
                canceller = std::thread([this, delay = Below(3)] {
                    std::this_thread::sleep_for(milliseconds(delay));
                    link_.RequestStop();
                });
            }
            ending = Carry(command);
            if (canceller.joinable()) {
                canceller.join();
            }
        }
        if (ending == Ending::kStopped) {
            ++stopped_;
        }
        if (cancel) {
            // A cancel may come before, during or after the command's waits.
            EXPECT_TRUE(ending == Ending::kStopped || ending == Expected(fault)) << Name(ending);
        } else {
            EXPECT_STREQ(Name(ending), Name(Expected(fault)));
        }
        if (fault || cancel) {
            Replace();
        } else if (command == Command::kVersionQuery) {
            ++versions_;
        } else if (command == Command::kDiagnostics) {
            ++diagnostics_;
        }
    }

    bool Reopen() {
        std::ostringstream out, err;
        return ReopenGateway(link_, *enumerator_, {&out, &err}).found;
    }

    Ending Carry(Command command) {
        // Every request carries the password, as after the tool's password entry.
        SetPasswordField(link_, u"1234");
        switch (command) {
            case Command::kVersionQuery: {
                EXPECT_TRUE(Reopen());
                const VersionResult result = QueryGatewayVersion(link_);
                if (result.outcome == VersionOutcome::kAnswered) {
                    EXPECT_EQ(result.version.name, "SOAK GATEWAY") << "an answer of another request";
                    EXPECT_EQ(result.version.firmwareVersion, "1.08");
                }
                return EndingOf(result.outcome);
            }
            case Command::kDiagnostics: {
                std::ostringstream out, err;
                const DiagnosticsResult result = PollDiagnostics(link_, *enumerator_, {&out, &err});
                if (result.outcome == DiagnosticsOutcome::kValues) {
                    const SimDiagnostics expected;
                    EXPECT_EQ(result.diagnostics.imei, expected.imei) << "an answer of another request";
                    EXPECT_EQ(result.diagnostics.simLocations, expected.simLocations);
                }
                return EndingOf(result.outcome);
            }
            case Command::kRead: {
                EXPECT_TRUE(Reopen());
                ConfigImage image;
                image.Replace(PatternImage(0xA5));
                const ConfigImage before = image;
                const ReadResult result = ReadConfiguration(link_, image);
                if (result.outcome == ReadOutcome::kRead) {
                    EXPECT_TRUE(std::ranges::equal(image.Data(), gateway_->Image()))
                        << "a packet out of place";
                } else {
                    EXPECT_TRUE(std::ranges::equal(image.Data(), before.Data()))
                        << "a failed read changed the image";
                }
                return EndingOf(result.outcome);
            }
            case Command::kWrite: {
                EXPECT_TRUE(Reopen());
                ConfigImage image;
                image.Replace(PatternImage(static_cast<std::uint8_t>(commands_ * 3)));
                const WriteResult result = WriteConfiguration(link_, image);
                if (result.outcome == WriteOutcome::kWritten) {
                    EXPECT_TRUE(std::ranges::equal(image.Data(), gateway_->Image()));
                }
                return EndingOf(result.outcome);
            }
        }
        return Ending::kOther;
    }

    std::mt19937 random_;
    CountingSink sink_;
    ReportLink link_{&sink_, kOpsTimeouts};
    std::shared_ptr<GatewaySimulator> gateway_;
    std::unique_ptr<HidEnumerator> enumerator_;
    std::uint32_t versions_ = 0, diagnostics_ = 0;  // answered since the gateway started
    std::uint64_t received_ = 0;                    // requests of the gateways already replaced
    std::uint32_t commands_ = 0, faults_ = 0, cancels_ = 0, stopped_ = 0;
    std::uint32_t counts_[4] = {};
};

TEST(OpsSoak, EveryCommandEndsAsItsFaultSaysAndNoAnswerStrays) {
    Soak soak;
    soak.Run(ExchangesToRun());
}

}  // namespace
}  // namespace korvan::test
