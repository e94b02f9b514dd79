#pragma once

// How the tool chooses the simulated gateway: the environment variable KORVAN_SIMULATOR.
//
//   unset, empty or "0"          real USB
//   "1"                          the simulator with its defaults
//   "opt=value,opt=value,..."    the simulator with options (README.md lists them)

#include <memory>
#include <string>
#include <vector>

#include "link/hid_device.h"
#include "sim/gateway_simulator.h"

namespace korvan {

inline constexpr const char* kSimulatorVariable = "KORVAN_SIMULATOR";

struct SimulatorSetting {
    bool enabled = false;
    GatewaySimulatorOptions options;
    // Not empty: the value is malformed, and this says what is wrong (without the variable's name,
    // which the caller puts in front).
    std::string error;
};

// Parses a value of KORVAN_SIMULATOR (nullptr: not set).
SimulatorSetting ParseSimulatorSetting(const char* value);

// Reads and parses KORVAN_SIMULATOR.
SimulatorSetting SimulatorSettingFromEnvironment();

// The window program's command line: `--simulator` chooses the simulator with its defaults and
// `--simulator=OPTIONS` with options, as KORVAN_SIMULATOR does, and wins over the variable (as in
// korvan-cli). The option is taken out of `arguments`, which keeps the arguments it does not know.
struct SimulatorChoice {
    SimulatorSetting setting;
    // Where the setting came from, for messages: "--simulator" or KORVAN_SIMULATOR.
    std::string source;
};
SimulatorChoice ChooseSimulator(std::vector<std::string>& arguments, const char* variableValue);

// A new simulated gateway with these options, behind an enumerator that owns it.
std::unique_ptr<HidEnumerator> MakeSimulatorEnumerator(const GatewaySimulatorOptions& options);

}  // namespace korvan
