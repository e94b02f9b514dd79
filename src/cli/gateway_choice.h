#pragma once

// Which gateway the device commands talk to, and how that conversation may be logged: the options
// --device PATH and --trace FILE ("-": standard error), shared by every device command, and the
// command "list", which shows every present gateway.

#include <fstream>
#include <memory>
#include <string>

#include "cli/cli_common.h"
#include "link/report_trace.h"

namespace CLI {
class App;
}

namespace korvan::cli {

class GatewayChoice {
  public:
    // Adds --device, --trace and the "list" command to the program's command line. While it lives,
    // ApplyGatewayChoice applies what the command line says.
    explicit GatewayChoice(CLI::App& app);
    ~GatewayChoice();
    GatewayChoice(const GatewayChoice&) = delete;
    GatewayChoice& operator=(const GatewayChoice&) = delete;

    bool ListParsed() const;
    // "list": each present gateway with its path, name, firmware version and USB version number;
    // with --json one document {"gateways": [...]}.
    int List(CliEnvironment& env, HidEnumerator& enumerator);

    // Narrows the gateways `enumerator` finds to the one --device names (or, with several present
    // and no --device, to the first, saying so), and logs the conversation to --trace's file. A
    // trace file that is not a regular file (a folder, a named pipe, a device) is refused at once.
    int Apply(CliEnvironment& env, std::unique_ptr<HidEnumerator>& enumerator);

    // Once the command has ended with `status` (its gateway closed): when the trace could not be
    // written in full, says so and returns kExitOutput in place of kExitOk (a failed command keeps
    // its own status); `status` otherwise.
    int FinishTrace(CliEnvironment& env, int status);

  private:
    CLI::App* list_ = nullptr;
    std::string device_;
    std::string trace_;
    bool json_ = false;  // list --json
    std::unique_ptr<std::ofstream> traceFile_;
    std::shared_ptr<ReportTraceSink> traceSink_;
};

// What the device commands call once they have chosen USB or the simulated gateway: the current
// GatewayChoice's Apply, or nothing when there is none.
int ApplyGatewayChoice(CliEnvironment& env, std::unique_ptr<HidEnumerator>& enumerator);

}  // namespace korvan::cli
