#pragma once

// The commands of korvan-cli that talk to the gateway, over the device operations the window uses.
// Each opens the gateway afresh (USB, or the simulated gateway of --simulator or KORVAN_SIMULATOR),
// asks for the password where the gateway wants one, runs one operation and turns its outcome into
// a line and an exit status.

#include <functional>
#include <string>

#include "cli/cli_common.h"
#include "cli/gateway_choice.h"
#include "model/config_image.h"
#include "ops/firmware.h"

namespace CLI {
class App;
}

namespace korvan::cli {

class DeviceCommands {
  public:
    // Adds the device commands and their shared options to the program's command line.
    explicit DeviceCommands(CLI::App& app);

    // Runs the device command that was parsed; kExitUsage when none was.
    int Run(CliEnvironment& env);

    // Reads the gateway's configuration as "read" does, for a command that compares it (diff):
    // kExitOk, or the status after the same failure line "read" writes.
    int ReadFromGateway(CliEnvironment& env, ConfigImage& image);
    // Reads the gateway's configuration as "read" does and hands it to `change`, which may change it
    // and set `write`; then writes it back as "write --verify" does, on the same connection, so the
    // password is asked for once. kExitOk, or the first failing status.
    using GatewayChange = std::function<int(ConfigImage& image, bool& write)>;
    int UpdateGateway(CliEnvironment& env, const GatewayChange& change);
    // Once any command has ended with `status`: what --trace adds to it (GatewayChoice::FinishTrace).
    int FinishTrace(CliEnvironment& env, int status) { return gateway_.FinishTrace(env, status); }
    // Whether the password comes from standard input (--password-file -).
    bool PasswordFromStandardInput() const { return passwordFile_ == "-"; }

  private:
    int Read(CliEnvironment& env);
    int Write(CliEnvironment& env);
    int Password(CliEnvironment& env);
    int Version(CliEnvironment& env);
    int Diagnostics(CliEnvironment& env);
    int Firmware(CliEnvironment& env);
    int CheckFirmware(CliEnvironment& env, const FirmwareImage& image);
    int SimCard(CliEnvironment& env);
    int Search(CliEnvironment& env);
    int Tavrel(CliEnvironment& env);

    CLI::App* read_ = nullptr;
    CLI::App* write_ = nullptr;
    CLI::App* password_ = nullptr;
    CLI::App* version_ = nullptr;
    CLI::App* diagnostics_ = nullptr;
    CLI::App* firmware_ = nullptr;
    CLI::App* sim_ = nullptr;
    CLI::App* search_ = nullptr;
    CLI::App* tavrel_ = nullptr;

    GatewayChoice gateway_;  // --device, --trace and "list"
    std::string simulator_;  // the value of --simulator; empty when not given
    std::string passwordFile_;
    std::string newPasswordFile_;
    std::string output_;
    std::string file_;
    bool verify_ = false;
    bool check_ = false;  // firmware: check the file, send nothing
    bool watch_ = false;
    bool json_ = false;  // version, diagnostics: the JSON form
    int rfInput_ = 0;       // search: RF input 1..10
    int tavrelAction_ = 0;  // tavrel: action 1..10
};

}  // namespace korvan::cli
