#pragma once

#include <optional>
#include <vector>

#include "model/config_image.h"

namespace korvan {

// The checks an image must pass before it is saved or sent to the gateway, in the order they
// are tested. The user interface shows each as its own message.
enum class ValidationRule {
    DuplicateIncoming,
    DuplicateIncomingOutgoing,
    DuplicateOutgoing,
    RelayRingPriority,
    RelaySmsPriority,
    InputTarget,
    InputSms,
    RfOutputRingPriority,
    RfOutputSmsPriority,
    RfOutputAddress,
    RfInputTarget,
    RfInputSms,
    TqmAddress,
    SampleQuestion,
    ZoneIndicationOutput,
    ZoneAlarmOutput,
};

// The first rule that fails, or nothing when the image may leave the tool. Never changes the image.
std::optional<ValidationRule> ValidateImage(const ConfigImage& image);

// One failing rule and the records it is about: `record` is the 0-based record of the rule's own
// section (incoming number, relay, wired input, RF output, RF input, status report or zone);
// `other` is the second record of a duplicate pair (an incoming or outgoing number), else -1.
struct ValidationProblem {
    ValidationRule rule;
    int record = 0;
    int other = -1;
    friend bool operator==(const ValidationProblem&, const ValidationProblem&) = default;
};

// Every failing rule, in the order ValidateImage tests them, so the first one is the rule
// ValidateImage returns. A record may fail several rules; each duplicate pair is listed once.
std::vector<ValidationProblem> FindValidationProblems(const ConfigImage& image);

}  // namespace korvan
