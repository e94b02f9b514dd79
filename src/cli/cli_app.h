#pragma once

// korvan-cli: the command line of the configuration tool, on the same model and device operations
// as the window. RunCli is the whole program apart from the platform's entry point.

#include <string>
#include <vector>

#include "cli/cli_common.h"

namespace korvan::cli {

// Runs one command line (without the program name) and returns the exit status.
int RunCli(const std::vector<std::string>& args, CliEnvironment& env);

}  // namespace korvan::cli
