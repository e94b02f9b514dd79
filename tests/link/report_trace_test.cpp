// The trace of korvan-cli --trace: what a line holds of each request kind, and a stream that fails.
#include "link/report_trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

#include "link/protocol.h"

namespace korvan {
namespace {

// A request of `command` whose every byte from 1 on is 0x5A: whatever the line keeps shows.
Report Filled(std::uint8_t command) {
    Report report{};
    report.fill(0x5A);
    report[0] = 0;
    report[kCommandByte] = command;
    return report;
}

TEST(ReportTrace, EveryRequestKindLosesItsPasswordFieldAndAPasswordChangeItsNewPassword) {
    for (std::uint8_t command = kWriteCommand; command <= kTavrelCommand; ++command) {
        SCOPED_TRACE(static_cast<int>(command));
        const Report blanked = WithoutPassword(Filled(command));
        for (std::size_t i = 1; i < kReportSize; ++i) {
            const bool password = i >= kPasswordFieldOffset ||
                                  (command == kPasswordCommand && i >= kNewPasswordOffset &&
                                   i < kNewPasswordOffset + kNewPasswordSize);
            const std::uint8_t expected = i == kCommandByte ? command : password ? 0 : 0x5A;
            EXPECT_EQ(blanked[i], expected) << "byte " << i;
        }
        const std::string line = TraceLine({true, Filled(command)});
        std::istringstream in(line + "\n");
        std::string error;
        const auto parsed = ParseReportTrace(in, error);
        ASSERT_TRUE(parsed.has_value()) << error;
        ASSERT_EQ(parsed->size(), 1u);
        EXPECT_EQ((*parsed)[0].report, blanked);
    }
    // What the gateway sends is logged as it came.
    EXPECT_EQ(TraceLine({false, Filled(kPasswordCommand)}).substr(2, 10), "005a055a5a");
}

// Takes `room` characters, then refuses everything, as a full disk does.
class FullAfter final : public std::streambuf {
  public:
    explicit FullAfter(std::size_t room) : room_(room) {}

  protected:
    int_type overflow(int_type c) override {
        if (room_ == 0) {
            return traits_type::eof();
        }
        --room_;
        return traits_type::not_eof(c);
    }

  private:
    std::size_t room_;
};

TEST(ReportTrace, ASinkWhoseStreamFailsSaysItIsIncompleteAndWritesNothingMore) {
    std::ostringstream fine;
    ReportTraceSink whole(fine);
    whole.Log({true, Filled(kReadCommand)});
    EXPECT_TRUE(whole.Complete());

    FullAfter disk(300);
    std::ostream out(&disk);
    ReportTraceSink sink(out);
    EXPECT_TRUE(sink.Complete());  // the header fits
    sink.Log({true, Filled(kReadCommand)});
    EXPECT_FALSE(sink.Complete());
    sink.Note("nothing more");
    EXPECT_FALSE(sink.Complete());
}

}  // namespace
}  // namespace korvan
