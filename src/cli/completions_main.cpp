// korvan-cli-completions FOLDER: writes the shell completions of korvan-cli into FOLDER (bash:
// korvan-cli, zsh: _korvan-cli, fish: korvan-cli.fish). Run by the build, not installed.

#include <fstream>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/cli_app.h"
#include "cli/completions.h"

int main(int argc, char** argv) {
    using namespace korvan::cli;
    if (argc != 2) {
        std::cerr << "usage: korvan-cli-completions FOLDER\n";
        return 2;
    }
    CompletionTable table;
    VisitCommandLine([&](const CLI::App& app) { table = DescribeCommandLine(app); });
    const std::string folder = argv[1];
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"korvan-cli", BashCompletion(table)},
        {"_korvan-cli", ZshCompletion(table)},
        {"korvan-cli.fish", FishCompletion(table)},
    };
    for (const auto& f : files) {
        std::ofstream out(folder + "/" + f.name, std::ios::binary | std::ios::trunc);
        out << f.text;
        out.close();
        if (!out) {
            std::cerr << "korvan-cli-completions: " << folder << "/" << f.name << " cannot be written\n";
            return 1;
        }
    }
    return 0;
}
