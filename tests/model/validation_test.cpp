/*
 * Checks the image validator against a table of cases. Each case is a defaulted image with one
 * edit and the rule expected to be reported, or nullopt when the image passes. ValidateImage
 * returns one rule, the earliest failing one. FindValidationProblems lists every failure with the
 * records involved, and its first entry must match ValidateImage on every case. The last test
 * confirms validation only reads the image.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/defaults.h"
#include "model/records.h"
#include "model/validation.h"

namespace korvan {
namespace {

using Rule = ValidationRule;
using Edit = std::function<void(ConfigImage&)>;

// Indices are zero-based, so Incoming(i, 2, …) is incoming number 3 in the case names. Priority
// follows inUse, 1 or 0.
void Incoming(ConfigImage& img, int i, const char* number, bool inUse = true) {
    IncomingNumber(img, i).inUse().Set(inUse ? 1 : 0);
    IncomingNumber(img, i).priority().Set(inUse ? 1 : 0);
    IncomingNumber(img, i).number().Set(number);
}
// Sets only inUse and the number, so outgoing priorities keep their default value.
void Outgoing(ConfigImage& img, int i, const char* number, bool inUse = true) {
    OutgoingNumber(img, i).inUse().Set(inUse ? 1 : 0);
    OutgoingNumber(img, i).number().Set(number);
}

// Every case starts from the same defaulted image, so only the edit decides the outcome.
std::optional<Rule> Validate(const Edit& edit) {
    ConfigImage img;
    ResetToDefaults(img);
    edit(img);
    return ValidateImage(img);
}

// expected is nullopt when the edited image must pass.
struct Case {
    const char* name;
    Edit edit;
    std::optional<Rule> expected;
};

// Each rule failing, and the nearest image that passes it.
const Case kCases[] = {
    {"defaults pass", [](ConfigImage&) {}, std::nullopt},
    {"incoming 3 and 17 equal", [](auto& i) { Incoming(i, 2, "420111"), Incoming(i, 16, "420111"); },
     Rule::DuplicateIncoming},
    {"incoming 17 not in use", [](auto& i) { Incoming(i, 2, "420111"), Incoming(i, 16, "420111", false); },
     std::nullopt},
    {"two empty incoming numbers", [](auto& i) { Incoming(i, 0, ""), Incoming(i, 1, ""); },
     Rule::DuplicateIncoming},
    {"incoming 1 equals outgoing 2", [](auto& i) { Incoming(i, 0, "777"), Outgoing(i, 1, "777"); },
     Rule::DuplicateIncomingOutgoing},
    {"outgoing 2 not in use", [](auto& i) { Incoming(i, 0, "777"), Outgoing(i, 1, "777", false); },
     std::nullopt},
    {"outgoing 1 and 6 equal", [](auto& i) { Outgoing(i, 0, "5"), Outgoing(i, 5, "5"); },
     Rule::DuplicateOutgoing},
    {"outgoing differ", [](auto& i) { Outgoing(i, 0, "5"), Outgoing(i, 5, "55"); }, std::nullopt},
    {"relay rings without priority", [](auto& i) { Relay(i, 1).ringAction().Set(kFunctionOn); },
     Rule::RelayRingPriority},
    {"relay rings with priority",
     [](auto& i) { Relay(i, 1).ringAction().Set(kFunctionOn), Relay(i, 1).ringPriorities().Set(2); },
     std::nullopt},
    {"relay SMS without priority", [](auto& i) { Relay(i, 0).smsDelayOff().Set("X"); },
     Rule::RelaySmsPriority},
    {"relay report texts need no priority", [](auto& i) { Relay(i, 0).smsClosed().Set("X"); }, std::nullopt},
    {"input without target",
     [](auto& i) {
         // Reacting with no targets fails InputTarget even though the action is none. The comma
         // operator chains the two Set calls in one statement.
         WiredInput(i, 0).reactTo().Set(kReactClosed), WiredInput(i, 0).action().Set(kActionNone);
     },
     Rule::InputTarget},
    {"input status change, SMS, closed text missing",
     [](auto& i) {
         auto in = WiredInput(i, 3);
         // A status change with SMS needs both texts, and only the open text is entered here.
         in.reactTo().Set(kReactStatusChange), in.action().Set(kActionSms), in.targets().Set(1);
         in.smsOpen().Set("OPEN");
     },
     Rule::InputSms},
    {"input closed, SMS, closed text entered",
     [](auto& i) {
         auto in = WiredInput(i, 3);
         in.reactTo().Set(kReactClosed), in.action().Set(kActionSms), in.targets().Set(1);
         in.smsClosed().Set("CLOSED");
     },
     std::nullopt},
    {"RF output rings without priority", [](auto& i) { RfOutput(i, 9).ringAction().Set(kFunctionOff); },
     Rule::RfOutputRingPriority},
    {"RF output SMS without priority", [](auto& i) { RfOutput(i, 0).smsOn().Set("ON"); },
     Rule::RfOutputSmsPriority},
    {"DK-10 without address", [](auto& i) { RfOutput(i, 4).actuatorType().Set(kActuatorDk10); },
     Rule::RfOutputAddress},
    {"DK-10 with address",
     [](auto& i) { RfOutput(i, 4).actuatorType().Set(kActuatorDk10), RfOutput(i, 4).rfAddress().Set(1); },
     std::nullopt},
    {"RF input type 1 without target",
     [](auto& i) { RfInput(i, 0).sensorType().Set(1), RfInput(i, 0).reactTo().Set(2); }, Rule::RfInputTarget},
    {"RF input type 2, SMS, open text missing",
     [](auto& i) {
         auto in = RfInput(i, 1);
         // Type 2 reacting to open with SMS and a target, but with the open text left empty.
         in.sensorType().Set(2), in.reactTo().Set(kReactOpen), in.action().Set(kActionSms),
             in.targets().Set(4);
     },
     Rule::RfInputSms},
    {"RF input type 3 is not checked",
     [](auto& i) { RfInput(i, 0).sensorType().Set(3), RfInput(i, 0).reactTo().Set(2); }, std::nullopt},
    {"TQM without address", [](auto& i) { RfInput(i, 6).sensorType().Set(kSensorTqmIn); }, Rule::TqmAddress},
    {"TQM with address",
     [](auto& i) { RfInput(i, 6).sensorType().Set(kSensorTqmOut), RfInput(i, 6).rfAddress().Set(9); },
     std::nullopt},
    {"report without question", [](auto& i) { StatusReport(i, 2).inputMask().Set(1); }, Rule::SampleQuestion},
    {"report with question",
     [](auto& i) {
         StatusReport(i, 2).outputMask().Set(1), StatusReport(i, 2).sampleQuestion().Set("STATUS?");
     },
     std::nullopt},
    {"indication on a DK-10",
     [](auto& i) {
         // Output number 3 is RF output index 0, a DK-10 here.
         RfOutput(i, 0).actuatorType().Set(kActuatorDk10), RfOutput(i, 0).rfAddress().Set(1);
         Zone(i, 1).indicationOutput().Set(3);
     },
     Rule::ZoneIndicationOutput},
    {"alarm on a DK-10",
     [](auto& i) {
         // Output number 12 is RF output index 9, also a DK-10.
         RfOutput(i, 9).actuatorType().Set(kActuatorDk10), RfOutput(i, 9).rfAddress().Set(1);
         Zone(i, 2).alarmOutput().Set(12);
     },
     Rule::ZoneAlarmOutput},
    {"alarm on an unused RF output, a relay, or no output",
     [](auto& i) {
         // 12 is an RF output left at default, 2 is a relay and 200 matches no output. None of
         // them fails.
         Zone(i, 0).alarmOutput().Set(12), Zone(i, 1).alarmOutput().Set(2),
             Zone(i, 2).indicationOutput().Set(200);
     },
     std::nullopt},
};

TEST(ValidateImage, EachRuleFailsAndPasses) {
    for (const Case& c : kCases) {
        EXPECT_EQ(Validate(c.edit), c.expected) << c.name;
    }
}

// Reporting follows the validator's rule order, not the order of the edits.
TEST(ValidateImage, FirstFailureWins) {
    // Incoming and outgoing duplicates together: only the incoming one is reported.
    EXPECT_EQ(Validate([](auto& i) {
                  Incoming(i, 0, "1"), Incoming(i, 1, "1"), Outgoing(i, 0, "2"), Outgoing(i, 1, "2");
              }),
              Rule::DuplicateIncoming);
    // Every later rule broken at once still yields the earliest one.
    EXPECT_EQ(Validate([](auto& i) {
                  StatusReport(i, 0).inputMask().Set(1);
                  RfOutput(i, 0).actuatorType().Set(kActuatorDk10);
                  Relay(i, 1).ringAction().Set(kFunctionOn);
              }),
              Rule::RelayRingPriority);
}

// On every table case, the list's first entry and the single result must agree, including both
// being empty.
TEST(FindValidationProblems, FirstProblemIsTheRuleValidateImageReports) {
    for (const Case& c : kCases) {
        ConfigImage img;
        ResetToDefaults(img);
        c.edit(img);
        const auto problems = FindValidationProblems(img);
        const std::optional<Rule> first =
            problems.empty() ? std::nullopt : std::optional<Rule>(problems.front().rule);
        EXPECT_EQ(first, ValidateImage(img)) << c.name;
    }
}

TEST(FindValidationProblems, ListsEveryFailureWithItsRecords) {
    ConfigImage img;
    ResetToDefaults(img);
    // The same number on incoming 3, incoming 17 and outgoing 5 gives one incoming pair and two
    // incoming–outgoing pairs.
    Incoming(img, 2, "420111"), Incoming(img, 16, "420111"), Outgoing(img, 4, "420111");
    Relay(img, 1).ringAction().Set(kFunctionOn);
    Relay(img, 1).smsOn().Set("ON");
    auto in = WiredInput(img, 3);
    in.reactTo().Set(kReactClosed), in.action().Set(kActionSms);  // no target and no text
    StatusReport(img, 4).inputMask().Set(1);

    // Each entry holds the rule, the first record index and the second index, or -1 when one
    // record is involved. Entries follow rule order, then record order.
    const std::vector<ValidationProblem> expected = {
        {Rule::DuplicateIncoming, 2, 16},       {Rule::DuplicateIncomingOutgoing, 2, 4},
        {Rule::DuplicateIncomingOutgoing, 16, 4}, {Rule::RelayRingPriority, 1, -1},
        {Rule::RelaySmsPriority, 1, -1},        {Rule::InputTarget, 3, -1},
        {Rule::InputSms, 3, -1},                {Rule::SampleQuestion, 4, -1},
    };
    EXPECT_EQ(FindValidationProblems(img), expected);
}

// The bytes i × 31 + 7 fill the image with data unlike the defaults, so a write anywhere would
// break the equality with the saved copy.
TEST(ValidateImage, NeverChangesTheImage) {
    ConfigImage img;
    for (std::size_t i = 0; i < kImageSize; ++i)
        img.Data()[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const ConfigImage before = img;
    (void)ValidateImage(img);
    EXPECT_EQ(img, before);
}

}  // namespace
}  // namespace korvan
