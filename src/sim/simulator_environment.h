#pragma once

// How the tool chooses the simulated gateway: the environment variable KORVAN_SIMULATOR.
//
//   unset, empty or "0"          real USB
//   "1"                          the simulator with its defaults
//   "opt=value,opt=value,..."    the simulator with options (README.md lists them)

#include <memory>
#include <string>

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

// A new simulated gateway with these options, behind an enumerator that owns it.
std::unique_ptr<HidEnumerator> MakeSimulatorEnumerator(const GatewaySimulatorOptions& options);

}  // namespace korvan
