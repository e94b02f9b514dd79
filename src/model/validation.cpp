/*
 * Checks the image against its consistency rules in a fixed order: numbers, relays, wired inputs,
 * RF outputs, RF inputs, status reports, zones. Each check hands every failing rule to a sink and
 * returns true as soon as the sink asks to stop, and RunChecks then skips the remaining checks.
 * ValidateImage's sink stops at the first problem, while FindValidationProblems' sink never stops
 * and collects all of them in test order.
 */
#include "model/validation.h"

#include <functional>

#include "model/records.h"

namespace korvan {

namespace {
using Rule = ValidationRule;

// These counts index records through RecordAt, so each must not exceed its section's record count,
// or CheckedIndex rejects the index.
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
    // For example, kReactClosed with only the open text entered fails the second test.
    // kReactStatusChange needs both texts.
    if ((reactTo == kReactOpen || reactTo == kReactStatusChange) && !openEntered)
        return true;
    if ((reactTo == kReactClosed || reactTo == kReactStatusChange) && !closedEntered)
        return true;
    return false;
}

template <class R>
bool SmsCommandsEntered(const R& r) {
    // Entering any one of the four SMS commands is enough to require an SMS priority.
    return r.smsDelayOff().Entered() || r.smsDelayOn().Entered() || r.smsOff().Entered() ||
           r.smsOn().Entered();
}

// Takes each failing rule in test order; returns true to stop the validation there.
using Sink = std::function<bool(const ValidationProblem&)>;

// Only pairs with i < j are compared, so a duplicate at 3 and 7 is reported once, as (3, 7).
// Entries whose inUse is 0 are skipped on both sides. Every incoming number is also compared with
// every outgoing number in use.
bool CheckNumbers(const ConfigImage& img, const Sink& report) {
    for (int i = 0; i < kIncomingNumbers; ++i) {
        const auto in = IncomingNumber(img, i);
        if (in.inUse().Get() == 0)
            continue;
        for (int j = i + 1; j < kIncomingNumbers; ++j) {
            const auto other = IncomingNumber(img, j);
            // report is called last in the && chain, so the sink sees only rules that actually
            // fail.
            if (other.inUse().Get() != 0 && SameNumber(in, other) && report({Rule::DuplicateIncoming, i, j}))
                return true;
        }
        for (int k = 0; k < kOutgoingNumbers; ++k) {
            const auto out = OutgoingNumber(img, k);
            if (out.inUse().Get() != 0 && SameNumber(in, out) &&
                report({Rule::DuplicateIncomingOutgoing, i, k}))
                return true;
        }
    }
    // Outgoing duplicates are tested only after every incoming comparison, which fixes their place
    // in the order of problems.
    for (int a = 0; a < kOutgoingNumbers; ++a) {
        const auto out = OutgoingNumber(img, a);
        if (out.inUse().Get() == 0)
            continue;
        for (int b = a + 1; b < kOutgoingNumbers; ++b) {
            const auto other = OutgoingNumber(img, b);
            if (other.inUse().Get() != 0 && SameNumber(out, other) && report({Rule::DuplicateOutgoing, a, b}))
                return true;
        }
    }
    return false;
}

bool CheckRelays(const ConfigImage& img, const Sink& report) {
    for (int r = 0; r < kRelays; ++r) {
        const auto relay = Relay(img, r);
        // A ring action needs at least one ring priority. An SMS priority is required only when an
        // SMS command is entered.
        if (relay.ringAction().Get() != 0 && relay.ringPriorities().Get() == 0 &&
            report({Rule::RelayRingPriority, r}))
            return true;
        if (relay.smsPriorities().Get() == 0 && SmsCommandsEntered(relay) && report({Rule::RelaySmsPriority, r}))
            return true;
    }
    return false;
}

bool CheckWiredInputs(const ConfigImage& img, const Sink& report) {
    for (int k = 0; k < kWiredInputs; ++k) {
        const auto in = WiredInput(img, k);
        const std::uint8_t reactTo = in.reactTo().Get();
        // An input that reacts to nothing is skipped, so its targets and texts are not checked.
        if (reactTo == kReactNone)
            continue;
        if (in.targets().Get() == 0 && report({Rule::InputTarget, k}))
            return true;
        // Missing texts matter only for the SMS action; a ring action needs targets alone.
        if (in.action().Get() == kActionSms &&
            SmsTextsMissing(reactTo, in.smsClosed().Entered(), in.smsOpen().Entered()) &&
            report({Rule::InputSms, k})) {
            return true;
        }
    }
    return false;
}

bool CheckRfOutputs(const ConfigImage& img, const Sink& report) {
    for (int k = 0; k < kRfOutputs; ++k) {
        const auto out = RfOutput(img, k);
        if (out.ringAction().Get() != 0 && out.ringPriorities().Get() == 0 &&
            report({Rule::RfOutputRingPriority, k}))
            return true;
        if (out.smsPriorities().Get() == 0 && SmsCommandsEntered(out) && report({Rule::RfOutputSmsPriority, k}))
            return true;
        // An actuator in use needs a nonzero address; 0 is the value FormatRfAddress shows as no
        // address.
        if (out.actuatorType().Get() != kActuatorNotUsed && out.rfAddress().Get() == 0 &&
            report({Rule::RfOutputAddress, k})) {
            return true;
        }
    }
    return false;
}

bool CheckRfInputs(const ConfigImage& img, const Sink& report) {
    for (int k = 0; k < kRfInputs; ++k) {
        const auto in = RfInput(img, k);
        // Only the NT33/34 and NT31 types have their reactions checked, and only the two TQM types
        // need an address; every other type passes.
        switch (in.sensorType().Get()) {
            case kSensorNt3334:
            case kSensorNt31: {
                const std::uint8_t reactTo = in.reactTo().Get();
                if (reactTo == kReactNone)
                    break;
                if (in.targets().Get() == 0 && report({Rule::RfInputTarget, k}))
                    return true;
                if (in.action().Get() == kActionSms &&
                    SmsTextsMissing(reactTo, in.smsClosed().Entered(), in.smsOpen().Entered()) &&
                    report({Rule::RfInputSms, k})) {
                    return true;
                }
                break;
            }
            case kSensorTqmIn:
            case kSensorTqmOut:
                if (in.rfAddress().Get() == 0 && report({Rule::TqmAddress, k}))
                    return true;
                break;
            default:
                break;
        }
    }
    return false;
}

bool CheckStatusReports(const ConfigImage& img, const Sink& report) {
    for (int r = 0; r < kStatusReports; ++r) {
        const auto rep = StatusReport(img, r);
        // A report that covers any input or output needs a sample question; an empty report needs
        // none.
        if ((rep.inputMask().Get() != 0 || rep.outputMask().Get() != 0) && !rep.sampleQuestion().Entered() &&
            report({Rule::SampleQuestion, r})) {
            return true;
        }
    }
    return false;
}

// A zone's indication and alarm outputs must be able to signal, which a DK-10 actuator cannot.
bool NamesDk10(const ConfigImage& img, std::uint8_t ref) {
    // References that do not name an RF output never fail. An RF output fails only if its actuator
    // type is DK-10.
    const OutputRef out{ref};
    return out.IsRfOutput() && RfOutput(img, out.RfOutputIndex()).actuatorType().Get() == kActuatorDk10;
}

bool CheckZones(const ConfigImage& img, const Sink& report) {
    for (int z = 0; z < kZones; ++z) {
        const auto zone = Zone(img, z);
        // The indication output is tested before the alarm output within each zone, so a zone 0
        // alarm problem comes before a zone 1 indication problem.
        if (NamesDk10(img, zone.indicationOutput().Get()) && report({Rule::ZoneIndicationOutput, z}))
            return true;
        if (NamesDk10(img, zone.alarmOutput().Get()) && report({Rule::ZoneAlarmOutput, z}))
            return true;
    }
    return false;
}

// Runs the rules in their order until the sink asks to stop.
void RunChecks(const ConfigImage& image, const Sink& report) {
    // This list sets the test order, which decides which rule ValidateImage returns when several
    // fail.
    for (auto check : {CheckNumbers, CheckRelays, CheckWiredInputs, CheckRfOutputs, CheckRfInputs,
                       CheckStatusReports, CheckZones}) {
        if (check(image, report))
            return;
    }
}
}  // namespace

// Empty when no rule fails; otherwise the first failing rule in test order.
std::optional<ValidationRule> ValidateImage(const ConfigImage& image) {
    std::optional<ValidationRule> first;
    // The sink returns true, so validation stops at the first problem.
    RunChecks(image, [&first](const ValidationProblem& p) {
        first = p.rule;
        return true;
    });
    return first;
}

std::vector<ValidationProblem> FindValidationProblems(const ConfigImage& image) {
    std::vector<ValidationProblem> problems;
    // The sink returns false, so every check runs to its end. The vector is empty for a valid
    // image.
    RunChecks(image, [&problems](const ValidationProblem& p) {
        problems.push_back(p);
        return false;
    });
    return problems;
}

}  // namespace korvan
