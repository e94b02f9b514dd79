#pragma once

#include <optional>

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

}  // namespace korvan
