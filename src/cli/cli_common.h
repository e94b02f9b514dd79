#pragma once

// What every command of korvan-cli shares: its exit statuses, the streams and services it runs with
// (the real ones in main, captured ones in tests), and the wording of catalogue texts on a terminal.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "link/hid_device.h"
#include "link/report_link.h"
#include "sim/gateway_simulator.h"
#include "text/catalogue_ids.h"

namespace korvan::cli {

inline constexpr const char* kProgramName = "korvan-cli";

// The exit statuses, documented in the help text and in docs/korvan-cli.md.
enum ExitStatus : int {
    kExitOk = 0,
    kExitNegative = 1,      // validate: problems found; diff: the files differ; write: the image fails validation
    kExitUsage = 2,         // the command line is wrong
    kExitInput = 3,         // an input file cannot be read or is not a configuration
    kExitOutput = 4,        // an output file cannot be written
    kExitNotConnected = 5,  // no gateway found (or it may not be opened)
    kExitPassword = 6,      // the gateway refused the password, none could be asked for, or it is too long
    kExitDevice = 7,        // the conversation with the gateway failed or was cancelled
    kExitIncompatible = 8,  // the gateway's firmware does not take this command
    kExitVerify = 9,        // write --verify: the gateway holds other bytes than were sent
};

// What the password prompt got.
struct PromptAnswer {
    enum class Ending {
        kLine,        // a line ended with Enter: `text`, without its line end
        kNoTerminal,  // there is no terminal to ask on
        kEndOfInput,  // the input ended (Ctrl+D) before a line was ended: nothing is to be sent
    };
    Ending ending = Ending::kNoTerminal;
    std::string text;
};

struct CliEnvironment {
    CliEnvironment(std::istream& input, std::ostream& output, std::ostream& error)
        : in(input), out(output), err(error) {}

    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // The value of KORVAN_SIMULATOR, nullptr when it is not set.
    const char* simulatorVariable = nullptr;
    // Lists the present HID interfaces (hidapi on Linux, SetupAPI on Windows).
    std::function<std::unique_ptr<HidEnumerator>()> usbEnumerator;
    // Creates the simulated gateway that --simulator and KORVAN_SIMULATOR choose; tests keep it.
    std::function<std::shared_ptr<GatewaySimulator>(const GatewaySimulatorOptions&)> makeSimulator =
        [](const GatewaySimulatorOptions& options) { return std::make_shared<GatewaySimulator>(options); };
    // Asks for a password on the terminal without echo.
    std::function<PromptAnswer(const std::string& prompt)> askPassword;
    // Whether standard error is a terminal (a progress bar instead of plain lines).
    bool errIsTerminal = false;
    // Whether standard output is a terminal (no binary image is written there).
    bool outIsTerminal = false;
    LinkTimeouts timeouts;
    // Pause between two diagnostics polls of --watch, and how many polls it makes (0: until stopped).
    std::chrono::milliseconds watchInterval{1000};
    int watchCount = 0;
};

// UTF-16 (the catalogue's texts) to UTF-8 (the terminal's).
std::string Utf8FromUtf16(std::u16string_view text);
// A catalogue text of the current language on one line (line breaks become spaces).
std::string CatalogueLine(TextId id);

// Writes "korvan-cli: <message>" on standard error and returns `status`.
int Fail(CliEnvironment& env, int status, const std::string& message);

}  // namespace korvan::cli
