/*
 * Builds the whole korvan-cli command line with CLI11 and runs the command that was parsed.
 * CommandLine owns the App, the shared FileArgs that the options of validate, show, export,
 * import, new and diff write into, and the ApplyCommand and DeviceCommands objects, which add
 * their own subcommands. VisitCommandLine hands the unparsed App to a visitor, for example to
 * write shell completions, while RunCli parses real arguments and turns parse errors into one-line
 * usage failures. After parsing, CommandLine::Run sets the message language, calls the function of
 * the subcommand that was parsed, and falls back to DeviceCommands::Run for the rest; RunCli then
 * passes the resulting status through FinishTrace.
 */
#include "cli/cli_app.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <cctype>
#include <ostream>
#include <sstream>
#include <utility>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/apply_command.h"
#include "cli/cli_files.h"
#include "cli/device_commands.h"
#include "formats/image_json.h"
#include "cli/image_report.h"
#include "cli/json_output.h"
#include "model/defaults.h"
#include "model/validation.h"
#include "text/catalogue.h"
#include "ops/version.h"
#include "text/messages.h"
#include "korvan_version.h"

namespace korvan::cli {

namespace {

// The language codes --lang takes, as in the names of locales.
const std::pair<const char*, Language> kLanguageCodes[] = {
    {"en", Language::English}, {"cs", Language::Czech},    {"sk", Language::Slovak},
    {"pl", Language::Polish},  {"ro", Language::Romanian}, {"ru", Language::Russian},
    {"hu", Language::Hungarian}, {"es", Language::Spanish},
};

// Given to the top-level App as its footer, so it is printed below the main --help text.
const char* const kFooter = R"(Exit status:
  0  success (validate: no problem; diff: the configurations are equal)
  1  validate: problems found; diff: the configurations differ; write: the image fails validation
  2  the command line is wrong (an unknown command, or an output name that says the other form)
  3  an input file cannot be read or is not a configuration (only regular files are read)
  4  an output file cannot be written (or a binary image would go to a terminal, or the --trace
     file could not be written in full)
  5  no gateway found
  6  the gateway refused the password, no password could be asked for or none was typed (Ctrl+D),
     or it is longer than 20 characters
  7  the conversation with the gateway failed, or was cancelled (firmware, sim, search)
  8  the gateway's firmware is not compatible with the command
  9  write --verify: the gateway holds other bytes than were sent

Files: FILE.gsm is the gateway's configuration image (12288 bytes; older 8192-byte files are read
with the rest zero); a name ending in .json holds the JSON form (docs/json-format.md); "-" reads the
JSON form from standard input. As an output, "-" is standard output for every command.
Environment: KORVAN_SIMULATOR=OPTIONS works like --simulator=OPTIONS.
"korvan-cli COMMAND --help" describes each command.)";

// The subcommands share one FileArgs. Because require_subcommand(1) lets exactly one of them be
// parsed, each field holds that one command's value: `file` is its first positional, and `second`
// is used only by diff.
struct FileArgs {
    std::string file;
    std::string second;
    std::string output;
    std::string section;
    bool allBytes = false;
    bool json = false;
    bool gatewaySide = false;  // diff: one side is the connected gateway
    bool gatewayFirst = false;  // diff: ... and it is the first side (--gateway came before the file)
};

// A non-empty code always finds its entry, because --lang is restricted to the codes in
// kLanguageCodes; an empty code means --lang was not given.
void UseLanguage(const std::string& code) {
    if (code.empty()) {
        // As the window chooses it: korvan.ini in the current folder, else the user's language.
        ChooseLanguage();
        return;
    }
    for (const auto& [name, language] : kLanguageCodes) {
        if (code == name) {
            Catalogue().Reset();
            Catalogue().Fill(language);
            return;
        }
    }
}

int Validate(const FileArgs& a, CliEnvironment& env) {
    ConfigImage image;
    if (auto e = LoadImageFile(a.file, env.in, image)) {
        return Fail(env, kExitInput, *e);
    }
    // The status follows the problem list in both forms, so --json changes only what is printed:
    // with any problem the exit is kExitNegative.
    const auto problems = FindValidationProblems(image);
    if (a.json) {
        Json list = Json::array();
        for (const ValidationProblem& p : problems) {
            list.push_back(ProblemJson(p, ProblemLocation(p)));
        }
        PrintJson(env.out, Json{{"valid", problems.empty()}, {"problems", std::move(list)}});
    } else {
        for (const ValidationProblem& p : problems) {
            env.out << ProblemLocation(p) << ": " << CatalogueLine(ValidationMessage(p.rule)) << '\n';
        }
    }
    return problems.empty() ? kExitOk : kExitNegative;
}

int Show(const FileArgs& a, CliEnvironment& env) {
    std::optional<Section> only;
    // The section key is checked before the file is loaded, so a wrong key fails as a usage error
    // without reading the input. An empty `only` shows every section.
    if (!a.section.empty()) {
        only = SectionByKey(a.section);
        if (!only) {
            return Fail(env, kExitUsage, "no section \"" + a.section + "\" (sections: " + SectionKeys() + ")");
        }
    }
    ConfigImage image;
    if (auto e = LoadImageFile(a.file, env.in, image)) {
        return Fail(env, kExitInput, *e);
    }
    env.out << ShowImage(image, only);
    return kExitOk;
}

// "-", or no -o at all, is standard output.
int Export(const FileArgs& a, CliEnvironment& env) {
    const std::string output = a.output.empty() ? "-" : a.output;
    // The output name is checked before the input is read, so "-o x.gsm" fails with kExitUsage
    // even when the input is unreadable.
    if (auto e = CheckOutputName(output, OutputForm::kJson)) {
        return Fail(env, kExitUsage, *e);
    }
    ConfigImage image;
    if (auto e = LoadImageFile(a.file, env.in, image)) {
        return Fail(env, kExitInput, *e);
    }
    if (auto e = WriteOutput(output, OutputForm::kJson, image, env.out, env.outIsTerminal)) {
        return Fail(env, kExitOutput, *e);
    }
    return kExitOk;
}

int Import(const FileArgs& a, CliEnvironment& env) {
    // The check runs first here too, so a .json output name is refused before the JSON input is
    // parsed.
    if (auto e = CheckOutputName(a.output, OutputForm::kImage)) {
        return Fail(env, kExitUsage, *e);
    }
    ConfigImage image;
    if (auto e = LoadJsonFile(a.file, env.in, image)) {
        return Fail(env, kExitInput, *e);
    }
    if (auto e = WriteOutput(a.output, OutputForm::kImage, image, env.out, env.outIsTerminal)) {
        return Fail(env, kExitOutput, *e);
    }
    return kExitOk;
}

int New(const FileArgs& a, CliEnvironment& env) {
    ConfigImage image;
    // The image starts from the defaults, and its form follows the -o name, so "-o -" writes the
    // JSON form to standard output.
    ResetToDefaults(image);
    if (auto e = WriteOutput(a.output, FormByName(a.output), image, env.out, env.outIsTerminal)) {
        return Fail(env, kExitOutput, *e);
    }
    return kExitOk;
}

// The two configurations diff compares: files, or one file and the gateway, which is read as
// "read" reads it (password, version check, the same failure lines and statuses). The file is
// loaded first, so that a wrong name costs no conversation with the gateway.
int LoadDiffSides(const FileArgs& a, DeviceCommands& device, CliEnvironment& env, ConfigImage& first,
                  ConfigImage& second) {
    // These checks come before any file or gateway access, so a wrong combination costs neither a
    // read nor a conversation.
    if (a.gatewaySide) {
        if (a.file.empty()) {
            return Fail(env, kExitUsage,
                        "diff --gateway needs a configuration file to compare with the gateway (see \"korvan-cli "
                        "diff --help\")");
        }
        if (!a.second.empty()) {
            return Fail(env, kExitUsage,
                        "diff --gateway compares the gateway with one configuration file: give exactly one");
        }
        // The gateway may ask for a password on standard input, which a configuration read from
        // "-" would already have used up.
        if (a.file == "-" && device.PasswordFromStandardInput()) {
            return Fail(env, kExitUsage,
                        "the configuration and the password cannot both come from standard input");
        }
        ConfigImage file;
        if (auto e = LoadImageFile(a.file, env.in, file)) {
            return Fail(env, kExitInput, *e);
        }
        ConfigImage gateway;
        if (int s = device.ReadFromGateway(env, gateway); s != kExitOk) {
            return s;
        }
        // For "diff --gateway a.gsm", gatewayFirst is true: the gateway's image is the first side,
        // so each line reads gateway → file, which is what writing a.gsm would change.
        first = a.gatewayFirst ? gateway : file;
        second = a.gatewayFirst ? file : gateway;
        return kExitOk;
    }
    if (a.second.empty()) {
        return Fail(env, kExitUsage,
                    "diff needs two configurations, or one and --gateway (see \"korvan-cli diff --help\")");
    }
    // Without --gateway both positionals are required, and at most one of them may be "-".
    if (a.file == "-" && a.second == "-") {
        return Fail(env, kExitUsage, "only one of the two configurations can come from standard input");
    }
    if (auto e = LoadImageFile(a.file, env.in, first)) {
        return Fail(env, kExitInput, *e);
    }
    if (auto e = LoadImageFile(a.second, env.in, second)) {
        return Fail(env, kExitInput, *e);
    }
    return kExitOk;
}

int Diff(const FileArgs& a, DeviceCommands& device, CliEnvironment& env) {
    ConfigImage first, second;
    if (int s = LoadDiffSides(a, device, env, first, second); s != kExitOk) {
        return s;
    }
    // ReportDifferences returns true when it reported a difference, which turns into status 1;
    // equal configurations give 0.
    return ReportDifferences(first, second, a.allBytes, a.json, env.out) ? kExitNegative : kExitOk;
}

// One line for a command-line error; the help is one --help away.
std::string FailureLine(const CLI::App* app, const CLI::Error& e) {
    // `app` is the App whose parse failed. When it has a parent it is a subcommand, so the hint
    // names that subcommand's --help instead of the program's.
    std::string command = kProgramName;
    if (app != nullptr && app->get_parent() != nullptr) {
        command += " " + app->get_name();
    }
    return std::string(kProgramName) + ": " + e.what() + " (see \"" + command + " --help\")\n";
}

// The first word of the command line that is neither an option nor an option's value, when it names
// no command ("korvan-cli frobnicate"); empty when there is none.
std::string UnknownCommand(const CLI::App& app, const std::vector<std::string>& args) {
    // Words that start with '-' are options. An option without '=' that expects at least one value
    // also skips the next word: in "--lang cs frobnicate" the word cs is skipped and frobnicate is
    // returned. A lone "-" counts as a word, and "--" ends the search with nothing found.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            return {};
        }
        if (a.size() > 1 && a[0] == '-') {
            const CLI::Option* option = app.get_option_no_throw(a);
            if (a.find('=') == std::string::npos && option != nullptr && option->get_expected_min() > 0) {
                ++i;  // its value
            }
            continue;
        }
        // Only the first plain word is tested: if it names any subcommand, the parse error had
        // another cause and the result is empty.
        const auto named = app.get_subcommands([&](const CLI::App* sub) { return sub->check_name(a); });
        return named.empty() ? a : std::string();
    }
    return {};
}

// Joins every registered subcommand's name with ", ", including those that ApplyCommand and
// DeviceCommands add.
std::string CommandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    return names;
}

// The whole command line: every command, its options and where their values go. RunCli parses
// with it; the shell completions are written from it.
class CommandLine {
  public:
    CommandLine() : app(kDescription, kProgramName) {
        // Exactly one subcommand is required. fallthrough() lets the top-level options, such as
        // --lang, also appear after the subcommand's words.
        app.require_subcommand(1);
        app.fallthrough();
        app.failure_message(FailureLine);
        app.footer(kFooter);
        // The build's version first (the packages'), then the fixed program version that the
        // Version window and the `version` command show, which is not the build's.
        app.set_version_flag("--version",
                             std::string(kProgramName) + " " + KORVAN_VERSION_TEXT + " (program version " +
                                 Utf8FromUtf16(kProgramVersion) + ", as the Version window shows it)",
                             "Show this tool's version and end");

        // The list is built from kLanguageCodes, so IsMember accepts exactly the codes UseLanguage
        // knows.
        std::vector<std::string> codes;
        for (const auto& entry : kLanguageCodes) {
            codes.emplace_back(entry.first);
        }
        app.add_option("--lang", lang,
                       "Language of the messages: en, cs, sk, pl, ro, ru, hu or es (default: as the window "
                       "chooses, from korvan.ini or the user's language)")
            ->check(CLI::IsMember(codes));

        validate = app.add_subcommand(
            "validate", "Check a configuration as the window does before saving or writing; prints each problem "
                        "with the fields it is about. Exit status 0 without problems, 1 with.");
        validate->add_option("file", fa.file, "Configuration (.gsm or .json)")->required();
        validate->add_flag("--json", fa.json,
                           "JSON for scripts: {\"valid\": ..., \"problems\": [...]}, each problem's rule, messageId (its "
                           "catalogue number), message and the paths of its fields");

        show = app.add_subcommand("show", "List every field of a configuration by name, by section and record.");
        show->add_option("file", fa.file, "Configuration (.gsm or .json)")->required();
        show->add_option("section", fa.section,
                         "Only this section: incomingNumbers, outgoingNumbers, relayOutputs, wiredInputs, "
                         "rfOutputs, rfInputs, serviceSettings, links, statusReports, zones or tavrelActions");

        exporter = app.add_subcommand(
            "export", "Write a configuration in JSON form (docs/json-format.md), on standard output or into a file.");
        exporter->add_option("file", fa.file, "Configuration (.gsm or .json)")->required();
        exporter->add_option("-o,--output", fa.output,
                             "JSON file to write (replaced atomically), or - for standard output (the default); a "
                             "name ending in .gsm is refused");

        importer = app.add_subcommand(
            "import",
            "Turn the JSON form back into a .gsm file; every field is checked and an error names its path.");
        importer->add_option("file", fa.file, "JSON file, or - for standard input")->required();
        importer->add_option("-o,--output", fa.output,
                             ".gsm file to write (replaced atomically), or - for standard output (not a terminal); a "
                             "name ending in .json is refused")
            ->required();

        fresh = app.add_subcommand("new", "Write a new configuration with the defaults, as File > New makes it.");
        fresh->add_option("-o,--output", fa.output,
                          "File to write: .gsm, or .json for the JSON form (replaced atomically), or - for the JSON "
                          "form on standard output")
            ->required();

        diff = app.add_subcommand(
            "diff", "List the fields in which two configurations differ, one line each: path: first → second. "
                    "Either side may be the attached gateway (--gateway), read first as \"read\" reads it. "
                    "Exit status 0 when they are equal, 1 when they differ.");
        // Not required here: without it LoadDiffSides says what diff needs, with or without --gateway.
        diff->add_option("first", fa.file, "Configuration (.gsm or .json)");
        diff->add_option("second", fa.second, "Configuration (.gsm or .json); none with --gateway");
        // The option is kept so that Run can find where the flag stands among the parsed options.
        gatewaySide = diff->add_flag(
            "--gateway", fa.gatewaySide,
            "The attached gateway is one side, in the place it is written: \"diff --gateway FILE\" lists what "
            "writing FILE would change, \"diff FILE --gateway\" the reverse");
        diff->add_flag("--all-bytes", fa.allBytes,
                       "Also compare the bytes behind each text's terminator and the dates stored beside times, "
                       "which carry no meaning (what is left of a longer earlier text, the day a page last showed a "
                       "time); then only identical images compare equal");
        diff->add_flag("--json", fa.json,
                       "Write the differences as one JSON document: {\"differences\": [{\"path\", \"before\", "
                       "\"after\"}, ...]}, the values as in the JSON form");

        // Created after the file commands, so their subcommands come after the file commands in
        // the App and in CommandNames.
        apply = std::make_unique<ApplyCommand>(app);
        device = std::make_unique<DeviceCommands>(app);
    }

    // Runs the command that was parsed.
    int Run(CliEnvironment& env) {
        // The language is set before any command runs, so catalogue lines such as validation
        // messages come out in it.
        UseLanguage(lang);
        // Since only one subcommand is parsed, the order of these tests matters only in that
        // everything not matched here goes to DeviceCommands::Run.
        if (validate->parsed()) {
            return Validate(fa, env);
        }
        if (show->parsed()) {
            return Show(fa, env);
        }
        if (exporter->parsed()) {
            return Export(fa, env);
        }
        if (importer->parsed()) {
            return Import(fa, env);
        }
        if (fresh->parsed()) {
            return New(fa, env);
        }
        if (diff->parsed()) {
            // "--gateway FILE" or "FILE --gateway": the side is where the flag stands.
            const auto& order = diff->parse_order();
            const auto flagAt = std::find(order.begin(), order.end(), gatewaySide);
            const auto fileAt = std::find_if(order.begin(), order.end(),
                                             [](const CLI::Option* o) { return o->get_positional(); });
            fa.gatewayFirst = flagAt < fileAt;
            return Diff(fa, *device, env);
        }
        if (apply->Parsed()) {
            return apply->Run(*device, env);
        }
        return device->Run(env);
    }

    static constexpr const char* kDescription =
        "Command line of the Korvan configuration tool: check, list, convert and compare configuration files, and "
        "read, write and look after the gateway.";

    CLI::App app;
    // Empty when --lang is not given, which makes UseLanguage choose as the window does.
    std::string lang;
    FileArgs fa;
    CLI::App* validate = nullptr;
    CLI::App* show = nullptr;
    CLI::App* exporter = nullptr;
    CLI::App* importer = nullptr;
    CLI::App* fresh = nullptr;
    CLI::App* diff = nullptr;
    CLI::Option* gatewaySide = nullptr;
    std::unique_ptr<ApplyCommand> apply;
    std::unique_ptr<DeviceCommands> device;
};

}  // namespace

void VisitCommandLine(const std::function<void(const CLI::App&)>& visit) {
    // A fresh CommandLine that has parsed nothing, so the visitor sees only the declared commands
    // and options.
    const CommandLine commandLine;
    visit(commandLine.app);
}

int RunCli(const std::vector<std::string>& args, CliEnvironment& env) {
    CommandLine commandLine;
    CLI::App& app = commandLine.app;
    // CLI11's parse(argc, argv) skips argv[0], so the program name fills that place. The c_str
    // pointers remain valid because `args` is not changed while parse runs.
    std::vector<const char*> argv{kProgramName};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // CLI11 takes an unknown command for a stray argument and asks for a command instead.
        if (app.get_subcommands().empty()) {
            // An empty list of parsed subcommands means the error came before any command was
            // recognised, which is when an unknown first word is the likely cause.
            if (const std::string unknown = UnknownCommand(app, args); !unknown.empty()) {
                return Fail(env, kExitUsage, "unknown command '" + unknown + "' (commands: " + CommandNames(app) +
                                                 "; see \"korvan-cli --help\")");
            }
        }
        // app.exit prints the help, the version or the failure line; help and version return 0,
        // and every other parse error becomes kExitUsage.
        const int code = app.exit(e, env.out, env.err);
        return code == 0 ? kExitOk : kExitUsage;
    }
    const int status = commandLine.Run(env);
    // FinishTrace receives the command's status and returns the status the program ends with.
    return commandLine.device->FinishTrace(env, status);
}

}  // namespace korvan::cli
