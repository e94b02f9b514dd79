/*
 * Handles the --device and --trace options and the "list" command, shared by every command that
 * talks to a gateway. The constructor registers them and records itself in a file-level pointer,
 * so ApplyGatewayChoice can reach the choice without being handed it. After parsing, Apply wraps
 * the enumerator: first in one that shows only the chosen gateway, then in a tracing one that logs
 * to a sink shared by every call. List opens each matching gateway in turn to ask its version.
 * FinishTrace runs once the command has ended, turning a trace that could not be written in full
 * into a failure.
 */
#include "cli/gateway_choice.h"

#include <filesystem>
#include <ostream>
#include <sstream>
#include <system_error>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/cli_files.h"
#include "cli/json_output.h"
#include "formats/image_json.h"
#include "link/discovery.h"
#include "link/report_link.h"
#include "link/report_trace.h"
#include "ops/version.h"
#include "text/access_hint.h"
#include "text/catalogue.h"
#include "text/messages.h"

namespace korvan::cli {

namespace {

// Points at the most recently constructed GatewayChoice. It is cleared only when that same
// instance is destroyed; while it is null, ApplyGatewayChoice changes nothing and returns kExitOk.
GatewayChoice* current = nullptr;

// Adds a colon unless the catalogue line is empty or already ends in one: "Name" gives "Name: x",
// and "Name:" also gives "Name: x".
std::string Labelled(TextId label, const std::string& value) {
    std::string text = CatalogueLine(label);
    if (!text.empty() && text.back() != ':') {
        text += ':';
    }
    return text + " " + value;
}

// A failed enumeration (no list at all) gives an empty result, the same as no gateway being
// attached.
std::vector<HidInterfaceInfo> PresentGateways(HidEnumerator& enumerator) {
    std::vector<HidInterfaceInfo> gateways;
    if (auto list = enumerator.Enumerate()) {
        for (const HidInterfaceInfo& info : *list) {
            if (MatchesGateway(info, kGatewayVendorId, kGatewayProductId)) {
                gateways.push_back(info);
            }
        }
    }
    return gateways;
}

// Shows the gateway the inner enumerator lists at `path` and nothing else, so that discovery,
// however often a command repeats it, finds that one.
class OnePathEnumerator final : public HidEnumerator {
  public:
    OnePathEnumerator(std::unique_ptr<HidEnumerator> inner, std::string path)
        : inner_(std::move(inner)), path_(std::move(path)) {}
    // Keeps only entries whose path equals path_ exactly and passes a failed enumeration through
    // unchanged. Open is not filtered.
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        auto list = inner_->Enumerate();
        if (list) {
            std::erase_if(*list, [&](const HidInterfaceInfo& info) { return info.path != path_; });
        }
        return list;
    }
    HidOpenResult Open(const std::string& path) override { return inner_->Open(path); }

  private:
    std::unique_ptr<HidEnumerator> inner_;
    std::string path_;
};

}  // namespace

GatewayChoice::GatewayChoice(CLI::App& app) {
    // An empty value (a script's unset variable) would otherwise mean "none given": the first
    // gateway, or no trace.
    const auto named = [](const char* what) {
        return CLI::Validator(
            [what](std::string& value) {
                // CLI11 accepts the value when the validator returns an empty string and reports
                // any other string as the error.
                return value.empty() ? std::string("an empty value names no ") + what : std::string();
            },
            "", "");
    };
    app.add_option("--device", device_,
                   "The gateway to talk to when several are attached: its path as \"korvan-cli list\" shows it "
                   "(/dev/hidraw1)")
        ->check(named("gateway"));
    app.add_option("--trace", trace_,
                   "Log every report exchanged with the gateway to this file (- for standard error), one line "
                   "each, with the passwords blanked (for a bug report)")
        ->check(named("file"));
    list_ = app.add_subcommand("list", "Show every attached gateway: its path (for --device), name, firmware "
                                       "version and USB version number.");
    list_->add_flag("--json", json_,
                    "JSON for scripts: {\"gateways\": [...]}, each gateway's path, name, firmwareVersion and usbVersion, and "
                    "error and message when it could not be asked (null otherwise)");
    // A later construction replaces this one as the target of ApplyGatewayChoice.
    current = this;
}

GatewayChoice::~GatewayChoice() {
    if (current == this) {
        current = nullptr;
    }
}

bool GatewayChoice::ListParsed() const {
    return list_->parsed();
}

int GatewayChoice::List(CliEnvironment& env, HidEnumerator& enumerator) {
    const std::vector<HidInterfaceInfo> gateways = PresentGateways(enumerator);
    Json list = Json::array();
    // Each failing gateway overwrites status, so the last failure wins. For example, access denied
    // on the first gateway and no answer on the second ends with kExitDevice.
    int status = gateways.empty() ? kExitNotConnected : kExitOk;
    for (const HidInterfaceInfo& info : gateways) {
        Json entry{{"path", info.path},      {"name", nullptr},  {"firmwareVersion", nullptr},
                   {"usbVersion", info.versionNumber}, {"error", nullptr}, {"message", nullptr}};
        // The failure of one gateway: said under its path, and in the JSON form as a key and its words.
        const auto failed = [&](const char* key, TextId message, int why) {
            if (json_) {
                entry["error"] = key;
                entry["message"] = CatalogueLine(message);
            } else {
                env.out << "  " << CatalogueLine(message) << '\n';
            }
            status = why;
        };
        if (!json_) {
            env.out << info.path << '\n';
        }
        HidOpenResult opened = enumerator.Open(info.path);
        if (!opened.device) {
            if (opened.error == HidOpenError::kAccessDenied) {
                failed("accessDenied", AccessDeniedMessage(), kExitNotConnected);
            } else {
                failed("notConnected", MSG_NOT_CONNECTED, kExitNotConnected);
            }
        } else {
            // The link is started before it gets the device and stopped right after the query. The
            // LinkOperation lives only inside the lambda, so it has ended before Stop runs.
            ReportLink link(nullptr, env.timeouts);
            link.Start();
            link.SetDevice(std::move(opened.device));
            const VersionResult r = [&] {
                LinkOperation operation(link);
                return QueryGatewayVersion(link);
            }();
            link.Stop();
            if (r.outcome != VersionOutcome::kAnswered) {
                failed("noAnswer", MSG_COMM_FAILED, kExitDevice);
            } else if (json_) {
                entry["name"] = Utf8FromLatin1(r.version.name);
                entry["firmwareVersion"] = Utf8FromLatin1(r.version.firmwareVersion);
            } else {
                env.out << "  " << Labelled(LBL_GATEWAY_NAME, Utf8FromLatin1(r.version.name)) << '\n'
                        << "  " << Labelled(LBL_FIRMWARE_VERSION, Utf8FromLatin1(r.version.firmwareVersion)) << '\n';
            }
        }
        if (!json_) {
            // In the plain form this line comes after the name lines or the failure line for that
            // gateway.
            env.out << "  USB version number: " << info.versionNumber << '\n';
        }
        list.push_back(std::move(entry));
    }
    if (json_) {
        PrintJson(env.out, Json{{"gateways", std::move(list)}});
    }
    // With no gateways the JSON form still prints an empty "gateways" array before the failure
    // line.
    if (gateways.empty()) {
        return Fail(env, kExitNotConnected, CatalogueLine(MSG_NOT_CONNECTED));
    }
    return status;
}

int GatewayChoice::Apply(CliEnvironment& env, std::unique_ptr<HidEnumerator>& enumerator) {
    // When only "list" was parsed and no --device was given, nothing is narrowed, so list sees
    // every gateway. With one or no gateway and no --device, the enumerator is also left as it
    // was.
    if (!device_.empty() || !list_->parsed()) {
        const std::vector<HidInterfaceInfo> gateways = PresentGateways(*enumerator);
        if (!device_.empty()) {
            bool present = false;
            for (const HidInterfaceInfo& info : gateways) {
                present = present || info.path == device_;
            }
            // --device must name the exact path of a matching gateway that is present now, or the
            // command fails before any gateway is opened.
            if (!present) {
                return Fail(env, kExitNotConnected,
                            "--device " + device_ + ": no gateway there (\"korvan-cli list\" shows the attached ones)");
            }
            enumerator = std::make_unique<OnePathEnumerator>(std::move(enumerator), device_);
        } else if (gateways.size() > 1) {
            env.err << kProgramName << ": " << gateways.size() << " gateways are attached; using "
                    << gateways.front().path << " (choose another with --device PATH)\n";
            enumerator = std::make_unique<OnePathEnumerator>(std::move(enumerator), gateways.front().path);
        }
    }
    if (!trace_.empty()) {
        // The sink and the file are made once and reused if Apply runs again. Each call still
        // wraps the current enumerator in a new TracingEnumerator that feeds the same sink.
        if (!traceSink_) {
            std::ostream* out = &env.err;
            if (trace_ != "-") {
                // Opening a named pipe would wait for a reader, and a device is no file to attach.
                std::error_code error;
                // An error from status leaves the status as not existing, so the code goes on to
                // open the file and reports there if that fails.
                const std::filesystem::file_status status = std::filesystem::status(FilePath(trace_), error);
                if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
                    return Fail(env, kExitOutput,
                                "--trace " + trace_ +
                                    ": not a regular file (a folder, a named pipe or a device); give a file name, "
                                    "or - for standard error");
                }
                // An existing trace file is truncated, so each run starts a fresh trace.
                traceFile_ = std::make_unique<std::ofstream>(FilePath(trace_), std::ios::trunc);
                if (!*traceFile_) {
                    return Fail(env, kExitOutput, "--trace " + trace_ + ": the file cannot be written");
                }
                out = traceFile_.get();
            }
            traceSink_ = std::make_shared<ReportTraceSink>(*out);
        }
        enumerator = std::make_unique<TracingEnumerator>(std::move(enumerator), traceSink_);
    }
    return kExitOk;
}

// Without --trace the status passes through unchanged.
int GatewayChoice::FinishTrace(CliEnvironment& env, int status) {
    if (!traceSink_) {
        return status;
    }
    bool complete = traceSink_->Complete();
    if (traceFile_) {
        // Closing flushes the file; a failure while flushing counts as an incomplete trace.
        traceFile_->close();
        complete = complete && !traceFile_->fail();
    }
    if (complete) {
        return status;
    }
    Fail(env, kExitOutput,
         "--trace " + trace_ + ": the trace could not be written in full (is the disk full?); it is incomplete");
    // An incomplete trace turns success into kExitOutput but keeps an earlier failure's status, so
    // kExitDevice stays kExitDevice.
    return status == kExitOk ? kExitOutput : status;
}

int ApplyGatewayChoice(CliEnvironment& env, std::unique_ptr<HidEnumerator>& enumerator) {
    // Without a constructed GatewayChoice, the enumerator is left as given.
    return current != nullptr ? current->Apply(env, enumerator) : kExitOk;
}

}  // namespace korvan::cli
