#include "model/validation.h"

#include "model/records.h"

namespace korvan {

namespace {
using Rule = ValidationRule;
using Result = std::optional<Rule>;

constexpr int kIncomingNumbers = 30;
constexpr int kStatusReports = 5;
constexpr int kZones = 3;

// Byte-for-byte equal up to the terminator or the end of the field: two empty numbers are equal.
template <class A, class B>
bool SameNumber(const A& a, const B& b) {
    return a.number().Get() == b.number().Get();
}

// An input that sends SMS needs the text for each change it reacts to (the open text is looked at first).
bool SmsTextsMissing(std::uint8_t reactTo, bool closedEntered, bool openEntered) {
    if ((reactTo == kReactOpen || reactTo == kReactStatusChange) && !openEntered)
        return true;
    if ((reactTo == kReactClosed || reactTo == kReactStatusChange) && !closedEntered)
        return true;
    return false;
}

template <class R>
bool SmsCommandsEntered(const R& r) {
    return r.smsDelayOff().Entered() || r.smsDelayOn().Entered() || r.smsOff().Entered() ||
           r.smsOn().Entered();
}

Result CheckNumbers(const ConfigImage& img) {
    for (int i = 0; i < kIncomingNumbers; ++i) {
        const auto in = IncomingNumber(img, i);
        if (in.inUse().Get() == 0)
            continue;
        for (int j = i + 1; j < kIncomingNumbers; ++j) {
            const auto other = IncomingNumber(img, j);
            if (other.inUse().Get() != 0 && SameNumber(in, other))
                return Rule::DuplicateIncoming;
        }
        for (int k = 0; k < kOutgoingNumbers; ++k) {
            const auto out = OutgoingNumber(img, k);
            if (out.inUse().Get() != 0 && SameNumber(in, out))
                return Rule::DuplicateIncomingOutgoing;
        }
    }
    for (int a = 0; a < kOutgoingNumbers; ++a) {
        const auto out = OutgoingNumber(img, a);
        if (out.inUse().Get() == 0)
            continue;
        for (int b = a + 1; b < kOutgoingNumbers; ++b) {
            const auto other = OutgoingNumber(img, b);
            if (other.inUse().Get() != 0 && SameNumber(out, other))
                return Rule::DuplicateOutgoing;
        }
    }
    return {};
}

Result CheckRelays(const ConfigImage& img) {
    for (int r = 0; r < kRelays; ++r) {
        const auto relay = Relay(img, r);
        if (relay.ringAction().Get() != 0 && relay.ringPriorities().Get() == 0)
            return Rule::RelayRingPriority;
        if (relay.smsPriorities().Get() == 0 && SmsCommandsEntered(relay))
            return Rule::RelaySmsPriority;
    }
    return {};
}

Result CheckWiredInputs(const ConfigImage& img) {
    for (int k = 0; k < kWiredInputs; ++k) {
        const auto in = WiredInput(img, k);
        const std::uint8_t reactTo = in.reactTo().Get();
        if (reactTo == kReactNone)
            continue;
        if (in.targets().Get() == 0)
            return Rule::InputTarget;
        if (in.action().Get() == kActionSms &&
            SmsTextsMissing(reactTo, in.smsClosed().Entered(), in.smsOpen().Entered())) {
            return Rule::InputSms;
        }
    }
    return {};
}

Result CheckRfOutputs(const ConfigImage& img) {
    for (int k = 0; k < kRfOutputs; ++k) {
        const auto out = RfOutput(img, k);
        if (out.ringAction().Get() != 0 && out.ringPriorities().Get() == 0)
            return Rule::RfOutputRingPriority;
        if (out.smsPriorities().Get() == 0 && SmsCommandsEntered(out))
            return Rule::RfOutputSmsPriority;
        if (out.actuatorType().Get() != kActuatorNotUsed && out.rfAddress().Get() == 0) {
            return Rule::RfOutputAddress;
        }
    }
    return {};
}

Result CheckRfInputs(const ConfigImage& img) {
    for (int k = 0; k < kRfInputs; ++k) {
        const auto in = RfInput(img, k);
        switch (in.sensorType().Get()) {
            case kSensorNt3334:
            case kSensorNt31: {
                const std::uint8_t reactTo = in.reactTo().Get();
                if (reactTo == kReactNone)
                    break;
                if (in.targets().Get() == 0)
                    return Rule::RfInputTarget;
                if (in.action().Get() == kActionSms &&
                    SmsTextsMissing(reactTo, in.smsClosed().Entered(), in.smsOpen().Entered())) {
                    return Rule::RfInputSms;
                }
                break;
            }
            case kSensorTqmIn:
            case kSensorTqmOut:
                if (in.rfAddress().Get() == 0)
                    return Rule::TqmAddress;
                break;
            default:
                break;
        }
    }
    return {};
}

Result CheckStatusReports(const ConfigImage& img) {
    for (int r = 0; r < kStatusReports; ++r) {
        const auto rep = StatusReport(img, r);
        if ((rep.inputMask().Get() != 0 || rep.outputMask().Get() != 0) && !rep.sampleQuestion().Entered()) {
            return Rule::SampleQuestion;
        }
    }
    return {};
}

// A zone's indication and alarm outputs must be able to signal, which a DK-10 actuator cannot.
bool NamesDk10(const ConfigImage& img, std::uint8_t ref) {
    const OutputRef out{ref};
    return out.IsRfOutput() && RfOutput(img, out.RfOutputIndex()).actuatorType().Get() == kActuatorDk10;
}

Result CheckZones(const ConfigImage& img) {
    for (int z = 0; z < kZones; ++z) {
        const auto zone = Zone(img, z);
        if (NamesDk10(img, zone.indicationOutput().Get()))
            return Rule::ZoneIndicationOutput;
        if (NamesDk10(img, zone.alarmOutput().Get()))
            return Rule::ZoneAlarmOutput;
    }
    return {};
}
}  // namespace

std::optional<ValidationRule> ValidateImage(const ConfigImage& image) {
    for (auto check : {CheckNumbers, CheckRelays, CheckWiredInputs, CheckRfOutputs, CheckRfInputs,
                       CheckStatusReports, CheckZones}) {
        if (Result r = check(image))
            return r;
    }
    return {};
}

}  // namespace korvan
