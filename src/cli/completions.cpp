#include "cli/completions.h"

#include <algorithm>
#include <sstream>

#include <CLI/CLI.hpp>

#include "cli/cli_common.h"

namespace korvan::cli {

namespace {

// The first phrase of a help text, with nothing a shell's quoting or a completion system's own
// syntax (zsh's [ ] and :) would take: what a completion menu has room for.
std::string ShortDescription(const std::string& help) {
    std::size_t end = help.size();
    for (const char* stop : {". ", "; ", ": ", " (", " {"}) {
        end = std::min(end, help.find(stop));
    }
    std::string text = help.substr(0, end);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    constexpr std::size_t kRoom = 80;
    if (text.size() > kRoom) {
        // At the end of a clause where one ends in time, else of a word.
        const std::size_t clause = text.rfind(", ", kRoom);
        text = text.substr(0, clause != std::string::npos ? clause : text.rfind(' ', kRoom));
    }
    std::string clean;
    for (char c : text) {
        if (c == '\'') {
            clean += "\u2019";
        } else if (c == '"' || c == '\\' || c == '$' || c == '`' || c == '[' || c == ']' || c == ':' ||
                   c == '{' || c == '}') {
            continue;
        } else {
            clean += c;
        }
    }
    return clean;
}

// The values of a validator's list, which CLI11 writes into the type name: "TEXT:{en,cs}".
std::vector<std::string> Choices(const CLI::Option& option) {
    const std::string type = option.get_type_name();
    const std::size_t open = type.find(":{");
    const std::size_t close = type.find('}', open);
    std::vector<std::string> choices;
    if (open == std::string::npos || close == std::string::npos) {
        return choices;
    }
    std::stringstream list(type.substr(open + 2, close - open - 2));
    for (std::string value; std::getline(list, value, ',');) {
        choices.push_back(value);
    }
    return choices;
}

std::vector<CompletionOption> Options(const CLI::App& app, bool& takesFiles) {
    std::vector<CompletionOption> options;
    takesFiles = false;
    for (const CLI::Option* o : app.get_options()) {
        if (o->get_positional()) {
            takesFiles = true;
            continue;
        }
        if (o->get_group().empty()) {
            continue;  // hidden
        }
        CompletionOption c;
        for (const std::string& s : o->get_snames()) {
            c.names.push_back("-" + s);
        }
        for (const std::string& l : o->get_lnames()) {
            c.names.push_back("--" + l);
        }
        c.description = ShortDescription(o->get_description());
        c.takesValue = o->get_expected_min() > 0;
        c.choices = Choices(*o);
        options.push_back(std::move(c));
    }
    return options;
}

std::string Join(const std::vector<std::string>& words, const char* between = " ") {
    std::string text;
    for (const std::string& w : words) {
        text += (text.empty() ? "" : between) + w;
    }
    return text;
}

const char* const kGenerated = "generated from korvan-cli's command line by korvan-cli-completions; do not edit";

// The names of the options that take a value, with "|" between them (a case pattern), and the
// options' words for one command.
std::vector<std::string> AllNames(const std::vector<CompletionOption>& options);

std::string ValueOptionPattern(const std::vector<CompletionOption>& options, bool choices) {
    std::vector<CompletionOption> taking;
    for (const CompletionOption& o : options) {
        if (o.takesValue && o.choices.empty() != choices) {
            taking.push_back(o);
        }
    }
    return Join(AllNames(taking), "|");
}

// Every name of these options, each once (several commands have an -o).
std::vector<std::string> AllNames(const std::vector<CompletionOption>& options) {
    std::vector<std::string> names;
    for (const CompletionOption& o : options) {
        for (const std::string& name : o.names) {
            if (std::ranges::find(names, name) == names.end()) {
                names.push_back(name);
            }
        }
    }
    return names;
}

}  // namespace

CompletionTable DescribeCommandLine(const CLI::App& app) {
    CompletionTable table;
    bool unused = false;
    table.options = Options(app, unused);
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        CompletionCommand command;
        command.name = sub->get_name();
        command.description = ShortDescription(sub->get_description());
        // Each command has its own -h/--help; the program's already names it.
        for (CompletionOption& o : Options(*sub, command.takesFiles)) {
            const bool known = std::ranges::any_of(table.options, [&](const CompletionOption& p) {
                return p.names == o.names;
            });
            if (!known) {
                command.options.push_back(std::move(o));
            }
        }
        table.commands.push_back(std::move(command));
    }
    return table;
}

std::string BashCompletion(const CompletionTable& table) {
    std::vector<CompletionOption> every = table.options;
    std::vector<std::string> commands;
    for (const CompletionCommand& c : table.commands) {
        every.insert(every.end(), c.options.begin(), c.options.end());
        commands.push_back(c.name);
    }
    std::ostringstream s;
    s << "# bash completion for " << kProgramName << " (" << kGenerated << ")\n"
      << "_korvan_cli()\n"
      << "{\n"
      << "    local cur=${COMP_WORDS[COMP_CWORD]} prev='' word command='' i\n"
      << "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      << "    # bash splits --lang=cs into three words: --lang, = and cs.\n"
      << "    if [[ $cur == = ]]; then\n"
      << "        cur=''\n"
      << "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
      << "        prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
      << "    fi\n"
      << "    COMPREPLY=()\n"
      << "    case $prev in\n";
    for (const CompletionOption& o : every) {
        if (o.takesValue && !o.choices.empty()) {
            s << "        " << Join(o.names, "|") << ")\n"
              << "            mapfile -t COMPREPLY < <(compgen -W '" << Join(o.choices) << "' -- \"$cur\")\n"
              << "            return ;;\n";
        }
    }
    if (const std::string files = ValueOptionPattern(every, false); !files.empty()) {
        s << "        " << files << ")\n"
          << "            compopt -o filenames 2>/dev/null\n"
          << "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
          << "            return ;;\n";
    }
    s << "    esac\n"
      << "    # The command is the first word that is neither an option nor an option's value.\n"
      << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
      << "        word=${COMP_WORDS[i]}\n"
      << "        case $word in\n";
    std::vector<CompletionOption> valued;
    for (const CompletionOption& o : every) {
        if (o.takesValue) {
            valued.push_back(o);
        }
    }
    if (const std::string values = Join(AllNames(valued), "|"); !values.empty()) {
        s << "            " << values << ")\n"
          << "                [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))\n"
          << "                ((i++)) ;;\n";
    }
    s << "            =) ((i++)) ;;\n"
      << "            -*) ;;\n"
      << "            " << Join(commands, "|") << ")\n"
      << "                command=$word\n"
      << "                break ;;\n"
      << "        esac\n"
      << "    done\n"
      << "    if [[ $cur == -* ]]; then\n"
      << "        local options='" << Join(AllNames(table.options)) << "'\n"
      << "        case $command in\n";
    for (const CompletionCommand& c : table.commands) {
        if (!c.options.empty()) {
            s << "            " << c.name << ") options+=' " << Join(AllNames(c.options)) << "' ;;\n";
        }
    }
    s << "        esac\n"
      << "        mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
      << "        return\n"
      << "    fi\n"
      << "    if [[ -z $command ]]; then\n"
      << "        mapfile -t COMPREPLY < <(compgen -W '" << Join(commands) << "' -- \"$cur\")\n"
      << "        return\n"
      << "    fi\n"
      << "    case $command in\n";
    std::vector<std::string> withFiles;
    for (const CompletionCommand& c : table.commands) {
        if (c.takesFiles) {
            withFiles.push_back(c.name);
        }
    }
    if (!withFiles.empty()) {
        s << "        " << Join(withFiles, "|") << ")\n"
          << "            compopt -o filenames 2>/dev/null\n"
          << "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n";
    }
    s << "    esac\n"
      << "}\n"
      << "complete -F _korvan_cli " << kProgramName << '\n';
    return s.str();
}

namespace {

// One option as _arguments takes it: "(-o --output)-o[Output file]:file:_files", one entry per name.
std::vector<std::string> ZshSpecs(const CompletionOption& o) {
    std::string exclusion;
    if (o.names.size() > 1) {
        exclusion = "(" + Join(o.names) + ")";
    }
    std::string value;
    if (o.takesValue) {
        value = o.choices.empty() ? ":file:_files" : ":value:(" + Join(o.choices) + ")";
    }
    std::vector<std::string> specs;
    for (const std::string& name : o.names) {
        specs.push_back("'" + exclusion + name + "[" + o.description + "]" + value + "'");
    }
    return specs;
}

std::string ZshArray(const std::vector<CompletionOption>& options, const char* indent) {
    std::string text;
    for (const CompletionOption& o : options) {
        for (const std::string& entry : ZshSpecs(o)) {
            text += indent + entry + "\n";
        }
    }
    return text;
}

}  // namespace

std::string ZshCompletion(const CompletionTable& table) {
    std::ostringstream s;
    s << "#compdef " << kProgramName << "\n"
      << "# zsh completion for " << kProgramName << " (" << kGenerated << ")\n\n"
      << "_korvan_cli() {\n"
      << "    local curcontext=$curcontext state line ret=1\n"
      << "    local -a program_options commands\n"
      << "    program_options=(\n"
      << ZshArray(table.options, "        ") << "    )\n"
      << "    commands=(\n";
    for (const CompletionCommand& c : table.commands) {
        s << "        '" << c.name << ":" << c.description << "'\n";
    }
    s << "    )\n"
      << "    _arguments -C $program_options '1: :->command' '*:: :->argument' && ret=0\n"
      << "    case $state in\n"
      << "        command)\n"
      << "            _describe -t commands '" << kProgramName << " command' commands && ret=0 ;;\n"
      << "        argument)\n"
      << "            curcontext=${curcontext%:*:*}:" << kProgramName << "-$words[1]:\n"
      << "            case $words[1] in\n";
    for (const CompletionCommand& c : table.commands) {
        s << "                " << c.name << ")\n"
          << "                    _arguments $program_options \\\n";
        for (const CompletionOption& o : c.options) {
            for (const std::string& entry : ZshSpecs(o)) {
                s << "                        " << entry << " \\\n";
            }
        }
        s << "                        " << (c.takesFiles ? "'*:file:_files'" : "") << " && ret=0 ;;\n";
    }
    s << "            esac ;;\n"
      << "    esac\n"
      << "    return ret\n"
      << "}\n\n"
      << "_korvan_cli \"$@\"\n";
    return s.str();
}

namespace {

std::string FishOption(const CompletionOption& o, const std::string& condition) {
    std::string line = std::string("complete -c ") + kProgramName;
    if (!condition.empty()) {
        line += " -n '" + condition + "'";
    }
    for (const std::string& name : o.names) {
        line += name.rfind("--", 0) == 0 ? " -l " + name.substr(2) : " -s " + name.substr(1);
    }
    if (o.takesValue) {
        line += o.choices.empty() ? " -r -F" : " -x -a '" + Join(o.choices) + "'";
    }
    return line + " -d '" + o.description + "'\n";
}

}  // namespace

std::string FishCompletion(const CompletionTable& table) {
    std::vector<std::string> commands;
    for (const CompletionCommand& c : table.commands) {
        commands.push_back(c.name);
    }
    const std::string noCommand = "not __fish_seen_subcommand_from " + Join(commands);
    std::ostringstream s;
    s << "# fish completion for " << kProgramName << " (" << kGenerated << ")\n\n"
      << "complete -c " << kProgramName << " -f\n\n"
      << "# The program's options, before or after the command.\n";
    for (const CompletionOption& o : table.options) {
        s << FishOption(o, {});
    }
    s << "\n# The commands.\n";
    for (const CompletionCommand& c : table.commands) {
        s << "complete -c " << kProgramName << " -n '" << noCommand << "' -a " << c.name << " -d '" << c.description
          << "'\n";
    }
    for (const CompletionCommand& c : table.commands) {
        s << "\n# " << c.name << "\n";
        const std::string condition = "__fish_seen_subcommand_from " + c.name;
        for (const CompletionOption& o : c.options) {
            s << FishOption(o, condition);
        }
        if (c.takesFiles) {
            s << "complete -c " << kProgramName << " -n '" << condition << "' -F\n";
        }
    }
    return s.str();
}

}  // namespace korvan::cli
