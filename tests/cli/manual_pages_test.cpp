// The manual pages name every option the programs take and no other: korvan-cli's page each
// command's options in the command's entry and the program's own under OPTIONS, walked from the
// command line korvan-cli parses; korvan's page the options `korvan --help` lists, run as a process.

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/cli_app.h"

namespace korvan::cli {
namespace {

// Reads a whole file as bytes. A file that cannot be opened gives an empty string, which the first
// test asserts against.
std::string ReadText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every option a piece of troff names: "\-\-name" or "\-x" (a lone "\-" is standard input).
std::set<std::string> OptionsIn(std::string text) {
    // Drops the font escapes \fB, \fI, \fR and \fP, so that "\fB\-\-json\fR" becomes "\-\-json".
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");  // font changes
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Troff's escaped minus "\-" becomes a plain '-' and the pair is skipped, so "\-\-json"
        // turns into "--json".
        if (text.compare(i, 2, "\\-") == 0) {
            plain += '-';
            ++i;
        } else {
            plain += text[i];
        }
    }
    std::set<std::string> found;
    // An option starts the text or follows a character that is no letter, digit or hyphen, so
    // "korvan-cli" yields no "-cli". A letter must follow the dashes, so a lone "-" for standard
    // input is not taken. Group 2 is the option itself.
    const std::regex option(R"((^|[^A-Za-z0-9-])(--?[A-Za-z][A-Za-z0-9-]*))");
    for (std::sregex_iterator it(plain.begin(), plain.end(), option), end; it != end; ++it) {
        found.insert((*it)[2]);
    }
    return found;
}

// A section of a page (.SH NAME up to the next .SH), and its .TP entries keyed by their first word.
std::string Section(const std::string& page, const std::string& name) {
    // The heading must follow a newline and fill its whole line. A missing section gives an empty
    // string, and the last section runs to the page's end.
    const std::size_t start = page.find("\n.SH " + name + "\n");
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The line after each .TP names the entry by its second word (the first is the macro), with a
// leading quote removed; a .TQ tag line keeps the lines with the entry before it. Lines before the
// first .TP belong to no entry and are dropped, and the .TP lines themselves are not kept.
std::map<std::string, std::string> Entries(const std::string& section) {
    std::map<std::string, std::string> entries;
    std::istringstream in(section);
    std::string line;
    std::string current;
    bool header = false;
    while (std::getline(in, line)) {
        if (line == ".TP") {
            header = true;
            continue;
        }
        if (header) {
            header = false;
            std::istringstream words(line);
            std::string macro, first;
            words >> macro >> first;
            if (first.starts_with('"')) {
                first = first.substr(1);
            }
            if (macro != ".TQ") {
                current = first;
            }
        }
        if (!current.empty()) {
            entries[current] += line + "\n";
        }
    }
    return entries;
}

// Gives every option of one level of the command line with its dashes, help included, as the page
// would write it.
std::set<std::string> OptionNames(const CLI::App& app) {
    std::set<std::string> names;
    for (const CLI::Option* o : app.get_options()) {
        for (const std::string& s : o->get_snames()) {
            names.insert("-" + s);
        }
        for (const std::string& l : o->get_lnames()) {
            names.insert("--" + l);
        }
    }
    return names;
}

TEST(ManualPages, KorvanCliPageNamesEveryOptionOfEachCommandAndNoOther) {
    const std::string page = ReadText(KORVAN_CLI_MANUAL);
    ASSERT_FALSE(page.empty()) << KORVAN_CLI_MANUAL;
    const std::map<std::string, std::string> commands = Entries(Section(page, "COMMANDS"));
    std::set<std::string> program;
    std::set<std::string> every;
    VisitCommandLine([&](const CLI::App& app) {
        program = OptionNames(app);
        every = program;
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
            std::set<std::string> own = OptionNames(*sub);
            own.erase("-h");
            own.erase("--help");  // every command's, described once under OPTIONS
            every.insert(own.begin(), own.end());
            // Entries are keyed by their first word, which must be the command's name.
            const auto entry = commands.find(sub->get_name());
            ASSERT_NE(entry, commands.end()) << "no entry for the command " << sub->get_name();
            const std::set<std::string> named = OptionsIn(entry->second);
            for (const std::string& o : own) {
                EXPECT_TRUE(named.contains(o)) << sub->get_name() << "'s entry does not name " << o;
            }
        }
        // One entry per command: an entry for a command korvan-cli lacks makes the counts differ.
        EXPECT_EQ(commands.size(), app.get_subcommands([](const CLI::App*) { return true; }).size());
    });
    // Program-level options, -h and --help among them, must appear under OPTIONS.
    const std::set<std::string> options = OptionsIn(Section(page, "OPTIONS"));
    for (const std::string& o : program) {
        EXPECT_TRUE(options.contains(o)) << "OPTIONS does not name " << o;
    }
    // The examples also run other programs (jq), with their own options.
    std::string described = page;
    // If the page had no EXAMPLES section, the empty string is found at 0 and nothing is erased.
    described.erase(described.find(Section(page, "EXAMPLES")), Section(page, "EXAMPLES").size());
    for (const std::string& o : OptionsIn(described)) {
        EXPECT_TRUE(every.contains(o)) << "the page names " << o << ", which korvan-cli does not take";
    }
}

#ifdef KORVAN_WINDOW_PROGRAM
TEST(ManualPages, KorvanPageNamesTheOptionsTheWindowProgramTakes) {
    std::string help;
    // If popen fails, help stays empty and the check for --simulator below fails.
    if (FILE* p = ::popen(KORVAN_WINDOW_PROGRAM " --help", "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) {
            help.append(buffer, n);
        }
        // pclose returns the program's wait status, so 0 means it exited with status 0.
        ASSERT_EQ(::pclose(p), 0);
    }
    const std::set<std::string> taken = OptionsIn(help);
    ASSERT_TRUE(taken.contains("--simulator")) << help;
    const std::string page = ReadText(KORVAN_MANUAL);
    // OPTIONS must name exactly what --help lists, while the synopsis may name only a subset.
    EXPECT_EQ(OptionsIn(Section(page, "OPTIONS")), taken);
    for (const std::string& o : OptionsIn(Section(page, "SYNOPSIS"))) {
        EXPECT_TRUE(taken.contains(o)) << "the synopsis names " << o;
    }
    EXPECT_NE(Section(page, "ENVIRONMENT").find("KORVAN_SIMULATOR"), std::string::npos);
    EXPECT_NE(Section(page, "SEE ALSO").find("korvan-cli (1)"), std::string::npos);
}
#endif

}  // namespace
}  // namespace korvan::cli
