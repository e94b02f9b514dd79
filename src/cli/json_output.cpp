/*
 * Builds the JSON values the command line prints. PrintJson writes any value, indented or on one
 * line. ProblemJson combines a validation problem's rule key from RuleKey, its catalogue message
 * and the paths that LocationPaths recovers from ProblemLocation's text. DiagnosticsJson names
 * each diagnostic check and the optional SIM and signal readings.
 */
#include "cli/json_output.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "cli/cli_common.h"
#include "formats/image_json.h"
#include "text/messages.h"

namespace korvan::cli {

void PrintJson(std::ostream& out, const Json& value, bool oneLine) {
    // Texts from the gateway are 8-bit and already turned into UTF-8; replacing keeps a broken byte
    // from ending the command half-way through its output.
    out << value.dump(oneLine ? -1 : 2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

// Each rule gets a fixed camelCase key, like the JSON form's member names. A value outside the
// switch gives "unknown".
std::string_view RuleKey(ValidationRule rule) {
    using R = ValidationRule;
    switch (rule) {
        case R::DuplicateIncoming:
            return "duplicateIncoming";
        case R::DuplicateIncomingOutgoing:
            return "duplicateIncomingOutgoing";
        case R::DuplicateOutgoing:
            return "duplicateOutgoing";
        case R::RelayRingPriority:
            return "relayRingPriority";
        case R::RelaySmsPriority:
            return "relaySmsPriority";
        case R::InputTarget:
            return "inputTarget";
        case R::InputSms:
            return "inputSms";
        case R::RfOutputRingPriority:
            return "rfOutputRingPriority";
        case R::RfOutputSmsPriority:
            return "rfOutputSmsPriority";
        case R::RfOutputAddress:
            return "rfOutputAddress";
        case R::RfInputTarget:
            return "rfInputTarget";
        case R::RfInputSms:
            return "rfInputSms";
        case R::TqmAddress:
            return "tqmAddress";
        case R::SampleQuestion:
            return "sampleQuestion";
        case R::ZoneIndicationOutput:
            return "zoneIndicationOutput";
        case R::ZoneAlarmOutput:
            return "zoneAlarmOutput";
    }
    return "unknown";
}

// Splits the location on ", " and then expands a parenthesised field list. For example,
// ".wiredInputs[2] (smsClosed/smsOpen)" gives ".wiredInputs[2].smsClosed" and
// ".wiredInputs[2].smsOpen". An empty location gives an empty list.
std::vector<std::string> LocationPaths(const std::string& location) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < location.size()) {
        std::size_t end = location.find(", ", start);
        if (end == std::string::npos) {
            end = location.size();
        }
        const std::string part = location.substr(start, end - start);
        // ".wiredInputs[2] (smsClosed/smsOpen)": the record and the fields of it that are meant.
        const std::size_t open = part.find(" (");
        if (open != std::string::npos && part.back() == ')') {
            const std::string record = part.substr(0, open);
            // The field list starts after " (" and excludes the final ')', hence the length size -
            // open - 3.
            const std::string fields = part.substr(open + 2, part.size() - open - 3);
            std::size_t from = 0;
            // The test uses <= so the name after the last slash is taken too. After it, from
            // becomes size + 1 and the loop ends.
            while (from <= fields.size()) {
                std::size_t slash = fields.find('/', from);
                if (slash == std::string::npos) {
                    slash = fields.size();
                }
                paths.push_back(record + "." + fields.substr(from, slash - from));
                from = slash + 1;
            }
        } else {
            paths.push_back(part);
        }
        // Skips the two-character separator. After the last part, start passes the end and the
        // loop stops.
        start = end + 2;
    }
    return paths;
}

Json ProblemJson(const ValidationProblem& problem, const std::string& location) {
    const TextId message = ValidationMessage(problem.rule);
    return {
        {"rule", RuleKey(problem.rule)},
        {"messageId", static_cast<int>(message)},
        {"message", CatalogueLine(message)},
        {"paths", LocationPaths(location)},
    };
}

Json DiagnosticsJson(const Diagnostics& d) {
    // In the order the window shows them.
    static constexpr const char* kCheckKeys[kDiagnosticsChecks] = {
        "backupBattery", "rfModuleInitialization", "gsmModuleVerification",
        "pinStatus",     "gsmModuleInitialization", "smsAfterPowerRecovery"};
    Json j = Json::object();
    for (std::size_t i = 0; i < kDiagnosticsChecks; ++i) {
        j[kCheckKeys[i]] = d.checks[i];
    }
    // A missing reading becomes null instead of being left out, so every key is always present.
    j["simLocations"] = d.simLocations ? Json(*d.simLocations) : Json(nullptr);
    j["gsmSignalPercent"] = d.signalPercent ? Json(*d.signalPercent) : Json(nullptr);
    // The IMEI is 8-bit text like the image's texts and is converted in the same way.
    j["imei"] = Utf8FromLatin1(d.imei);
    return j;
}

}  // namespace korvan::cli
