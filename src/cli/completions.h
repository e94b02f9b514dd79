#pragma once

// Shell completions of korvan-cli for bash, zsh and fish, written from the command line the
// program parses (VisitCommandLine), so that they name every command and option it takes and no
// other. A build step writes them with korvan-cli-completions; the Debian package installs them.

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace korvan::cli {

struct CompletionOption {
    std::vector<std::string> names;    // "-o", "--output": each as typed
    std::string description;           // its first sentence, without characters a shell would take
    bool takesValue = false;           // the next word is its value
    std::vector<std::string> choices;  // the values it takes, when they are a fixed list; else files
};

struct CompletionCommand {
    std::string name;
    std::string description;
    std::vector<CompletionOption> options;  // its own, besides the program's
    bool takesFiles = false;                // it has arguments (configuration or firmware files)
};

struct CompletionTable {
    std::vector<CompletionOption> options;  // the program's, taken before and after a command
    std::vector<CompletionCommand> commands;
};

CompletionTable DescribeCommandLine(const CLI::App& app);

std::string BashCompletion(const CompletionTable& table);
std::string ZshCompletion(const CompletionTable& table);
std::string FishCompletion(const CompletionTable& table);

}  // namespace korvan::cli
