// The shell completions the package installs, as the build wrote them: each names every command
// and every option of korvan-cli's command line. bash (always there) and fish (when installed)
// complete real command lines; zsh's file is checked for its entries and, with zsh, its syntax.

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/cli_app.h"

namespace korvan::cli {
namespace {

namespace fs = std::filesystem;

// KORVAN_COMPLETIONS_DIR is a macro giving the folder with the generated scripts: korvan-cli for
// bash, korvan-cli.fish and _korvan-cli for zsh.
const fs::path kFolder = KORVAN_COMPLETIONS_DIR;

// The command line as korvan-cli parses it: each command with its options' names, walked here
// rather than taken from the generator, so that the generator is what is tested. "" holds the
// program's own options.
std::map<std::string, std::set<std::string>> CommandsAndOptions() {
    // Maps each command name to its options' spellings. The "" key holds the top-level options.
    std::map<std::string, std::set<std::string>> table;
    // Short names get one dash and long names two. An option with both, such as -h/--help, gives
    // two entries.
    const auto names = [](const CLI::App& app) {
        std::set<std::string> found;
        for (const CLI::Option* o : app.get_options()) {
            for (const std::string& s : o->get_snames()) {
                found.insert("-" + s);
            }
            for (const std::string& l : o->get_lnames()) {
                found.insert("--" + l);
            }
        }
        return found;
    };
    // The visitor receives the top-level app. In CLI11, get_subcommands() with no filter returns
    // only the subcommands that were parsed, so the always-true filter is what lists every
    // command. Only direct subcommands are walked.
    VisitCommandLine([&](const CLI::App& app) {
        table[""] = names(app);
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
            table[sub->get_name()] = names(*sub);
        }
    });
    return table;
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell script; its standard output and error together.
std::string RunScript(const std::string& shell, const std::string& script, int& status) {
    // One file name per test process. Each call writes the file, runs it and removes it again.
    const fs::path file = fs::temp_directory_path() / ("korvan-completion-" + std::to_string(::getpid()) + ".sh");
    std::ofstream(file) << script;
    std::string output;
    // The shell runs the file with standard error merged into the output. If popen fails, status
    // keeps the caller's value and the output is empty.
    if (FILE* p = ::popen((shell + " " + file.string() + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) {
            output.append(buffer, n);
        }
        // pclose gives the wait status, so 0 means the shell exited with 0.
        status = ::pclose(p);
    }
    fs::remove(file);
    return output;
}

bool Installed(const std::string& shell) {
    // std::system runs `command -v` in /bin/sh; it returns 0 only when the shell finds the
    // program.
    return std::system(("command -v " + shell + " >/dev/null 2>&1").c_str()) == 0;
}

// The text is split on whitespace. The set drops order and duplicates, since the checks only ask
// whether a word is present.
std::set<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string w; in >> w;) {
        words.insert(w);
    }
    return words;
}

// The command lines to complete: the commands, each command's options, and --lang's values.
std::vector<std::vector<std::string>> Probes(const std::map<std::string, std::set<std::string>>& table) {
    // There are three kinds of probe. An empty word after the program asks for commands. An empty
    // word after --lang asks for languages. A "-" after a command asks for options, for example
    // {"korvan-cli", "read", "-"}.
    std::vector<std::vector<std::string>> probes{{"korvan-cli", ""}, {"korvan-cli", "--lang", ""}};
    for (const auto& [command, options] : table) {
        if (!command.empty()) {
            probes.push_back({"korvan-cli", command, "-"});
        }
    }
    return probes;
}

// What each probe must offer, at least.
std::set<std::string> Expected(const std::map<std::string, std::set<std::string>>& table,
                               const std::vector<std::string>& probe) {
    // Only the first probe has two words.
    if (probe.size() == 2) {
        std::set<std::string> commands;
        for (const auto& entry : table) {
            if (!entry.first.empty()) {
                commands.insert(entry.first);
            }
        }
        return commands;
    }
    if (probe[1] == "--lang") {
        return {"en", "cs", "sk", "pl", "ro", "ru", "hu", "es"};
    }
    // A command's completions must include the top-level options as well as its own.
    std::set<std::string> options = table.at("");
    options.insert(table.at(probe[1]).begin(), table.at(probe[1]).end());
    return options;
}

TEST(Completions, BashCompletesEveryCommandAndOption) {
    const auto table = CommandsAndOptions();
    // More than ten entries guards against a walk that found no commands, which would leave every
    // later loop with nothing to check.
    ASSERT_GT(table.size(), 10u);
    // Sourced as bash-completion sources it: not a word of complaint.
    int status = -1;
    // Sourcing the script must print nothing and exit 0.
    EXPECT_EQ(RunScript("bash", "source '" + (kFolder / "korvan-cli").string() + "'\n", status), "");
    EXPECT_EQ(status, 0);

    for (const auto& probe : Probes(table)) {
        std::string words;
        for (const std::string& w : probe) {
            words += " '" + w + "'";
        }
        // This mimics bash's completion call: COMP_WORDS holds the quoted words, and COMP_CWORD is
        // the index of the last word (2 for {"korvan-cli", "read", "-"}). The script must define
        // _korvan_cli, and the test prints COMPREPLY one entry per line.
        const std::string script = "source '" + (kFolder / "korvan-cli").string() + "'\nCOMP_WORDS=(" + words +
                                   ")\nCOMP_CWORD=" + std::to_string(probe.size() - 1) +
                                   "\n_korvan_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
        // Offered words may include extras. Only the missing expected ones fail.
        const std::set<std::string> offered = Words(RunScript("bash", script, status));
        for (const std::string& want : Expected(table, probe)) {
            EXPECT_TRUE(offered.count(want)) << want << " for \"" << probe[1] << " " << probe.back() << "\"";
        }
    }
}

TEST(Completions, FishCompletesEveryCommandAndOption) {
    const auto table = CommandsAndOptions();
    // These text checks run even where fish is not installed.
    const std::string text = ReadText(kFolder / "korvan-cli.fish");
    // The entries, whether fish is here or not.
    for (const auto& [command, options] : table) {
        // A command's entries must carry its __fish_seen_subcommand_from condition. Top-level
        // entries are lines without any -n condition, so condition is not used for them.
        const std::string condition = command.empty() ? "complete -c korvan-cli "
                                                      : "-n '__fish_seen_subcommand_from " + command + "'";
        if (!command.empty()) {
            // Each command must be offered as an argument with a description.
            EXPECT_NE(text.find("-a " + command + " -d '"), std::string::npos) << command;
        }
        for (const std::string& option : options) {
            // A trailing space is added to both flag and line, so " -l out" cannot match " -l
            // output".
            const std::string flag = option.rfind("--", 0) == 0 ? " -l " + option.substr(2) : " -s " + option.substr(1);
            bool listed = false;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                const bool ofCommand = command.empty() ? line.find(" -n ") == std::string::npos
                                                       : line.find(condition) != std::string::npos;
                listed = listed || (ofCommand && (line + " ").find(flag + " ") != std::string::npos);
            }
            // A command's -h/--help is the program's.
            listed = listed || (!command.empty() && table.at("").count(option));
            EXPECT_TRUE(listed) << option << " of \"" << command << "\"";
        }
    }
    // A missing fish fails the test here, after the file checks have run.
    ASSERT_TRUE(Installed("fish")) << "fish is not installed (bash scripts/deps.sh core installs it)";
    for (const auto& probe : Probes(table)) {
        std::string line;
        for (const std::string& w : probe) {
            line += (line.empty() ? "" : " ") + w;
        }
        int status = -1;
        const std::string output = RunScript(
            "fish --no-config",
            "source '" + (kFolder / "korvan-cli.fish").string() + "'\ncomplete -C '" + line + "'\n", status);
        std::set<std::string> offered;
        std::istringstream lines(output);
        for (std::string l; std::getline(lines, l);) {
            offered.insert(l.substr(0, l.find('\t')));
        }
        for (const std::string& want : Expected(table, probe)) {
            EXPECT_TRUE(offered.count(want)) << want << " for \"" << line << "\"";
        }
    }
}

TEST(Completions, ZshListsEveryCommandAndOption) {
    const auto table = CommandsAndOptions();
    const std::string text = ReadText(kFolder / "_korvan-cli");
    // The file must begin with the #compdef line that zsh uses to bind it to korvan-cli.
    ASSERT_EQ(text.rfind("#compdef korvan-cli\n", 0), 0u);
    for (const auto& [command, options] : table) {
        // The program's options are in one array; each command's in its own arm of the case.
        std::string part = text.substr(0, text.find("    commands=("));
        if (!command.empty()) {
            EXPECT_NE(text.find("        '" + command + ":"), std::string::npos) << command;
            // A command's arm is found by its sixteen-space indent and "name)". The arm runs up to
            // its ";;".
            const std::size_t arm = text.find("                " + command + ")\n");
            ASSERT_NE(arm, std::string::npos) << command;
            part = text.substr(arm, text.find(";;", arm) - arm);
        }
        for (const std::string& option : options) {
            // An option spec starts either right after a quote, as in '--out[, or right after a
            // closing exclusion group, as in )--out[.
            const bool listed = part.find("'" + option + "[") != std::string::npos ||
                                part.find(")" + option + "[") != std::string::npos ||
                                (!command.empty() && table.at("").count(option));
            EXPECT_TRUE(listed) << option << " of \"" << command << "\"";
        }
    }
    ASSERT_TRUE(Installed("zsh")) << "zsh is not installed (bash scripts/deps.sh core installs it)";
    int status = -1;
    // zsh -n parses the script without running it, so any syntax error shows as output or a
    // nonzero status.
    EXPECT_EQ(RunScript("zsh -n", text, status), "");
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace korvan::cli
