#pragma once

// korvan-cli: the command line of the configuration tool, on the same model and device operations
// as the window. RunCli is the whole program apart from the platform's entry point.

#include <functional>
#include <string>
#include <vector>

#include "cli/cli_common.h"

namespace CLI {
class App;
}

namespace korvan::cli {

// Runs one command line (without the program name) and returns the exit status.
int RunCli(const std::vector<std::string>& args, CliEnvironment& env);

// Builds the command line RunCli parses and lets `visit` walk its commands and options: the shell
// completions are written from it, so they name what the program takes.
void VisitCommandLine(const std::function<void(const CLI::App&)>& visit);

}  // namespace korvan::cli
