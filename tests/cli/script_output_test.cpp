// What scripts read from korvan-cli: the --json forms of validate, version, diagnostics and list,
// --version, and diff with the attached gateway as one side, against the simulated gateway.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/image_json.h"
#include "cli/image_report.h"
#include "cli/json_output.h"
#include "cli_test_support.h"
#include "model/defaults.h"
#include "model/records.h"

namespace korvan::cli {
namespace {

using nlohmann::json;

// Copies the image's bytes into the start of a zero-filled GatewayImage, the form in which the
// simulator's options take a stored configuration.
GatewayImage AsGateway(const ConfigImage& image) {
    GatewayImage g{};
    std::copy(image.Data().begin(), image.Data().end(), g.begin());
    return g;
}

ConfigImage Defaults() {
    ConfigImage image;
    ResetToDefaults(image);
    return image;
}

// Lists the simulated gateway and, before it, one more that this user may not open.
class WithDeniedGateway final : public HidEnumerator {
  public:
    // Wraps another enumerator. A successful listing gets an extra gateway at its front, and
    // opening that path fails with kAccessDenied; every other path goes to the wrapped enumerator,
    // and a failed listing is passed on unchanged.
    explicit WithDeniedGateway(std::unique_ptr<HidEnumerator> inner) : inner_(std::move(inner)) {}
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        auto list = inner_->Enumerate();
        if (list) {
            list->insert(list->begin(), HidInterfaceInfo{"/dev/hidraw7", kGatewayVendorId, kGatewayProductId, 264,
                                                         u"KORVAN-X5"});
        }
        return list;
    }
    HidOpenResult Open(const std::string& path) override {
        if (path == "/dev/hidraw7") {
            return {nullptr, HidOpenError::kAccessDenied, 13};
        }
        return inner_->Open(path);
    }

  private:
    std::unique_ptr<HidEnumerator> inner_;
};

// Runs korvan-cli against a simulator the test can seed and keep. The fields below are set by a
// test before the Run they should affect, and Prepare hands them to the environment.
class ScriptOutput : public test::CliTest {
  protected:
    void Prepare(CliEnvironment& env) override {
        // Every simulator made is kept in `gateway`, and a set `seed` replaces the image given by
        // the command line's options.
        env.makeSimulator = [this](const GatewaySimulatorOptions& options) {
            GatewaySimulatorOptions o = options;
            if (seed) {
                o.image = *seed;
            }
            gateway = std::make_shared<GatewaySimulator>(o);
            return gateway;
        };
        env.usbEnumerator = usbEnumerator;
        // Short timeouts and a short watch interval bound how long the fault and --watch cases
        // run.
        env.timeouts = LinkTimeouts{std::chrono::milliseconds(250), std::chrono::milliseconds(750)};
        env.watchCount = watchCount;
        env.watchInterval = std::chrono::milliseconds(20);
    }

    std::string PasswordFile(const std::string& text) {
        test::WriteText(dir / "pw.txt", text);
        return Path("pw.txt");
    }

    // Standard output as one JSON document; a failure names what was printed.
    json Parsed() const {
        // Parsing without exceptions gives a discarded value for text that is not JSON; the
        // failure is recorded, and the comparison that follows fails as well.
        const json j = json::parse(out, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not JSON: " << out;
        return j;
    }

    std::shared_ptr<GatewaySimulator> gateway;
    std::optional<GatewayImage> seed;
    std::function<std::unique_ptr<HidEnumerator>()> usbEnumerator;
    int watchCount = 0;
};

TEST_F(ScriptOutput, ValidateJsonNamesEachProblemsRuleMessageAndFields) {
    EXPECT_EQ(Run({"validate", "--json", SaveImage("good.gsm", Defaults())}), kExitOk);
    EXPECT_EQ(Parsed(), json::parse(R"({"valid": true, "problems": []})"));

    ConfigImage bad = Defaults();
    // Two used incoming numbers, 0 and 4, hold the same number, which gives the duplicateIncoming
    // problem naming both. RF output 6 gets an actuator type with its address left at the default,
    // which gives rfOutputAddress.
    for (int i : {0, 4}) {
        IncomingNumber(bad, i).inUse().Set(1);
        IncomingNumber(bad, i).priority().Set(1);
        IncomingNumber(bad, i).number().Set("420111");
    }
    RfOutput(bad, 6).actuatorType().Set(kActuatorDk10);
    // --json may also follow the file. A failed validation exits with kExitNegative and, with
    // --json, writes nothing to standard error.
    EXPECT_EQ(Run({"--lang", "en", "validate", SaveImage("bad.gsm", bad), "--json"}), kExitNegative);
    EXPECT_EQ(Parsed(), json::parse(R"({"valid": false, "problems": [
        {"rule": "duplicateIncoming", "messageId": 21, "message": "Duplicity found between incoming numbers",
         "paths": [".incomingNumbers[0].number", ".incomingNumbers[4].number"]},
        {"rule": "rfOutputAddress", "messageId": 30, "message": "Incorrectly entered address of RF actor",
         "paths": [".rfOutputs[6].rfAddress"]}]})"));
    EXPECT_EQ(err, "");

    // The keys stay English in another language; only the message follows it.
    EXPECT_EQ(Run({"--lang", "cs", "validate", Path("bad.gsm"), "--json"}), kExitNegative);
    const json cs = Parsed();
    EXPECT_EQ(cs["problems"][1]["rule"], "rfOutputAddress");
    EXPECT_NE(cs["problems"][1]["message"], "Incorrectly entered address of RF actor");

    // An unreadable input exits with kExitInput before any JSON is printed.
    EXPECT_EQ(Run({"validate", "--json", Path("missing.gsm")}), kExitInput);
    EXPECT_EQ(out, "");
}

// A location with a comma splits into its paths, and "record (a/b)" expands into one path per
// named field.
TEST(LocationPaths, SplitsPairsAndNamedFieldsOfARecord) {
    const struct {
        std::string location;
        std::vector<std::string> paths;
    } cases[] = {
        {".rfOutputs[6].rfAddress", {".rfOutputs[6].rfAddress"}},
        {".incomingNumbers[0].number, .outgoingNumbers[3].number",
         {".incomingNumbers[0].number", ".outgoingNumbers[3].number"}},
        {".wiredInputs[2] (smsClosed/smsOpen)", {".wiredInputs[2].smsClosed", ".wiredInputs[2].smsOpen"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocationPaths(c.location), c.paths) << c.location;
    }
}

// Every rule's problem names fields that exist: each path is a member of the exported document,
// and every rule has a key of its own.
TEST(LocationPaths, EveryRuleNamesFieldsOfTheJsonForm) {
    const json document = json::parse(ExportImageText(Defaults()));
    std::set<std::string> keys;
    // Walks every rule from value 0 through ZoneAlarmOutput, each with indexes 1 and 2, and checks
    // that every path it names exists in the default document.
    for (int r = 0; r <= static_cast<int>(ValidationRule::ZoneAlarmOutput); ++r) {
        const ValidationProblem p{static_cast<ValidationRule>(r), 1, 2};
        const json j = ProblemJson(p, ProblemLocation(p));
        keys.insert(j["rule"].get<std::string>());
        ASSERT_FALSE(j["paths"].empty()) << j;
        for (const std::string path : j["paths"]) {
            // ".zones[1].alarmOutput" is the JSON pointer /zones/1/alarmOutput
            std::string pointer;
            // Example: ".zones[1].alarmOutput" becomes "/zones/1]/alarmOutput" here, and erasing
            // ']' then gives "/zones/1/alarmOutput".
            for (char c : path) {
                pointer += c == '.' || c == '[' ? '/' : c;
            }
            std::erase(pointer, ']');
            EXPECT_TRUE(document.contains(json::json_pointer(pointer))) << path << " of " << j["rule"];
        }
    }
    // The keys are distinct, one per rule, and none falls back to "unknown".
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(ValidationRule::ZoneAlarmOutput) + 1);
    EXPECT_EQ(keys.count("unknown"), 0u);
}

TEST_F(ScriptOutput, VersionOptionShowsTheToolsVersion) {
    EXPECT_EQ(Run({"--version"}), kExitOk);
    // The project's version, which the packages carry, then the fixed program version, labelled.
    EXPECT_EQ(out, "korvan-cli " KORVAN_PROJECT_VERSION " (program version 1.08f, as the Version window shows it)\n");
    EXPECT_EQ(err, "");
}

TEST_F(ScriptOutput, VersionJson) {
    // The simulator's name and firmware options show up in the gateway object, beside the
    // usbVersion the simulator reports.
    ASSERT_EQ(Run({"--simulator=name=SITE 7,firmware=2.01", "version", "--json"}), kExitOk) << err;
    EXPECT_EQ(Parsed(), json::parse(R"({"programVersion": "1.08f",
        "gateway": {"name": "SITE 7", "firmwareVersion": "2.01", "usbVersion": 264}})"));

    // No gateway, or one that does not answer: the tool's version and no gateway, with the status.
    EXPECT_EQ(Run({"--simulator=plugged=0", "version", "--json"}), kExitNotConnected);
    EXPECT_EQ(Parsed(), json::parse(R"({"programVersion": "1.08f", "gateway": null})"));
    EXPECT_EQ(err, "korvan-cli: \"Korvan\" not connected\n");
    EXPECT_EQ(Run({"--simulator=fault=noanswer:6:0", "version", "--json"}), kExitDevice);
    EXPECT_EQ(Parsed(), json::parse(R"({"programVersion": "1.08f", "gateway": null})"));
}

const char* const kDiagnosticsObject =
    R"({"backupBattery": true, "rfModuleInitialization": true, "gsmModuleVerification": true,
        "pinStatus": true, "gsmModuleInitialization": true, "smsAfterPowerRecovery": true,
        "simLocations": 250, "gsmSignalPercent": 77, "imei": "3520990012345678"})";

TEST_F(ScriptOutput, DiagnosticsJsonIsOneObjectPerLine) {
    const std::string pw = PasswordFile("pw\n");
    ASSERT_EQ(Run({"--simulator=password=pw", "diagnostics", "--json", "--password-file", pw}), kExitOk) << err;
    // A single newline means the object comes out as one line, so a watching script reads one
    // object per line.
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(Parsed(), json::parse(kDiagnosticsObject));

    // An old gateway says nothing of the SIM and the signal: null, not a made-up number.
    ASSERT_EQ(Run({"--simulator=password=pw,version=263", "diagnostics", "--json", "--password-file", pw}), kExitOk);
    EXPECT_EQ(Parsed()["simLocations"], nullptr);
    EXPECT_EQ(Parsed()["gsmSignalPercent"], nullptr);

    EXPECT_EQ(Run({"--simulator=password=other", "diagnostics", "--json", "--password-file", pw}), kExitPassword);
    EXPECT_EQ(out, "");

    // Watching: a line per answer; the poll that finds the gateway unplugged writes none.
    watchCount = 3;
    ASSERT_EQ(Run({"--simulator=password=pw,fault=unplug:8:1:10ms", "diagnostics", "--watch", "--json",
                   "--password-file", pw}),
              kExitOk)
        << err;
    std::istringstream lines(out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_EQ(json::parse(line), json::parse(kDiagnosticsObject)) << line;
    }
    EXPECT_EQ(count, 2) << out;
    EXPECT_NE(err.find("korvan-cli: "), std::string::npos);
}

TEST_F(ScriptOutput, ListJsonNamesEveryGatewayAndWhyOneCannotBeAsked) {
    ASSERT_EQ(Run({"--simulator=name=SITE 7,firmware=2.01", "list", "--json"}), kExitOk) << err;
    EXPECT_EQ(Parsed(), json::parse(R"({"gateways": [{"path": "sim:korvan", "name": "SITE 7",
        "firmwareVersion": "2.01", "usbVersion": 264, "error": null, "message": null}]})"));

    // From here on the enumerator lists the denied device before a default simulator, whose
    // firmware reads "1.08".
    usbEnumerator = [] {
        return std::make_unique<WithDeniedGateway>(GatewaySimulator::MakeEnumerator(
            std::make_shared<GatewaySimulator>(GatewaySimulatorOptions{})));
    };
    // The exit status is kExitNotConnected even though the second gateway answers. The denied
    // entry carries an error key, no name, and a message that mentions udev.
    EXPECT_EQ(Run({"--lang", "en", "list", "--json"}), kExitNotConnected);
    const json j = Parsed();
    ASSERT_EQ(j["gateways"].size(), 2u) << out;
    EXPECT_EQ(j["gateways"][0]["path"], "/dev/hidraw7");
    EXPECT_EQ(j["gateways"][0]["error"], "accessDenied");
    EXPECT_EQ(j["gateways"][0]["name"], nullptr);
    EXPECT_NE(j["gateways"][0]["message"].get<std::string>().find("udev"), std::string::npos) << out;
    EXPECT_EQ(j["gateways"][1]["error"], nullptr);
    EXPECT_EQ(j["gateways"][1]["firmwareVersion"], "1.08");

    // No gateway at all gives an empty list, not null, with the reason on standard error.
    EXPECT_EQ(Run({"--simulator=plugged=0", "list", "--json"}), kExitNotConnected);
    EXPECT_EQ(Parsed(), json::parse(R"({"gateways": []})"));
    EXPECT_EQ(err, "korvan-cli: \"Korvan\" not connected\n");
}

TEST_F(ScriptOutput, DiffWithTheGatewayShowsWhatAWriteWouldChange) {
    ConfigImage onGateway = Defaults();
    RfInput(onGateway, 0).name().Set("DOOR");
    // The simulator holds the defaults with RF input 0 renamed, while the file keeps the default
    // name.
    seed = AsGateway(onGateway);
    const std::string file = SaveImage("site.gsm", Defaults());
    const std::string pw = PasswordFile("pw\n");

    // The gateway's side stands where --gateway stands.
    ASSERT_EQ(Run({"--simulator=password=pw", "diff", "--gateway", file, "--password-file", pw}), kExitNegative)
        << err;
    // Differences exit with kExitNegative. The left side, "DOOR", is the gateway's because
    // --gateway comes before the file.
    EXPECT_EQ(out, ".rfInputs[0].name: \"DOOR\" → \"RF IN1\"\n");
    EXPECT_EQ(err, "");
    ASSERT_EQ(Run({"--simulator=password=pw", "diff", file, "--gateway", "--password-file", pw}), kExitNegative);
    EXPECT_EQ(out, ".rfInputs[0].name: \"RF IN1\" → \"DOOR\"\n");

    // Equal when the gateway holds the file; the JSON form from standard input works as a side too.
    seed = AsGateway(Defaults());
    // Run's second argument is standard input; here it holds the defaults' JSON export, which "-"
    // names.
    EXPECT_EQ(Run({"--simulator=password=pw", "diff", "--gateway", "-", "--password-file", pw},
                  ExportImageText(Defaults())),
              kExitOk)
        << err;
    EXPECT_EQ(out, "");
}

TEST_F(ScriptOutput, DiffWithTheGatewayFailsAsReadFails) {
    const std::string file = SaveImage("site.gsm", Defaults());
    const std::string pw = PasswordFile("pw\n");
    // Each case gives the arguments, what standard input holds, the expected exit status and the
    // exact standard error.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err;
    } cases[] = {
        {"wrong password", {"--simulator=password=other", "diff", "--gateway", file, "--password-file", pw}, "",
         kExitPassword, "korvan-cli: Password entered incorrectly\n"},
        {"no gateway", {"--simulator=plugged=0", "diff", "--gateway", file, "--password-file", pw}, "",
         kExitNotConnected, "korvan-cli: \"Korvan\" not connected\n"},
        {"old firmware", {"--simulator=version=263", "diff", "--gateway", file, "--password-file", pw}, "",
         kExitIncompatible,
         "korvan-cli: The version of KORVAN-X5 firmware is not compatible (version 263, this command needs 264)\n"},
        {"lost answer", {"--simulator=password=pw,fault=noanswer:3:10", "diff", file, "--gateway", "--password-file", pw},
         "", kExitDevice,
         "korvan-cli: Failed to read configuration from \"Korvan\" (unexpected answer while waiting for packet 10)\n"},
        {"no terminal for the password", {"--simulator", "diff", "--gateway", file}, "", kExitPassword,
         "korvan-cli: no terminal to ask for the password on; give it with --password-file FILE\n"},
        // The file is read before the gateway is asked anything.
        {"missing file", {"--simulator=plugged=0", "diff", "--gateway", Path("none.gsm")}, "", kExitInput,
         "korvan-cli: " + Path("none.gsm") + ": no such file\n"},
        {"two files and the gateway", {"--simulator", "diff", "--gateway", file, file}, "", kExitUsage,
         "korvan-cli: diff --gateway compares the gateway with one configuration file: give exactly one\n"},
        {"one file alone", {"diff", file}, "", kExitUsage,
         "korvan-cli: diff needs two configurations, or one and --gateway (see \"korvan-cli diff --help\")\n"},
        {"file and password both on standard input",
         {"--simulator=password=pw", "diff", "--gateway", "-", "--password-file", "-"}, "pw\n", kExitUsage,
         "korvan-cli: the configuration and the password cannot both come from standard input\n"},
    };
    // Every failing case also leaves standard output, the stream a script reads, empty.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args, c.input), c.status) << c.name << ": " << err;
        EXPECT_EQ(err, c.err) << c.name;
        EXPECT_EQ(out, "") << c.name;
    }
}

}  // namespace
}  // namespace korvan::cli
