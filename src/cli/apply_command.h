#pragma once

// korvan-cli apply: a patch (part of a configuration in the JSON form's values) written over a
// configuration file or the attached gateway, the result validated as "write" validates it.

#include <string>

#include "cli/cli_common.h"

namespace CLI {
class App;
}

namespace korvan::cli {

class DeviceCommands;

class ApplyCommand {
  public:
    // Adds "apply" to the program's command line.
    explicit ApplyCommand(CLI::App& app);

    bool Parsed() const;
    int Run(DeviceCommands& device, CliEnvironment& env);

  private:
    int ApplyToFile(CliEnvironment& env);
    int ApplyToGateway(DeviceCommands& device, CliEnvironment& env);

    CLI::App* command_ = nullptr;
    std::string patch_;
    std::string target_;
    std::string output_;
    bool gateway_ = false;
    bool dryRun_ = false;
};

}  // namespace korvan::cli
