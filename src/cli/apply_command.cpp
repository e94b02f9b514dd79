/*
 * Implements the "apply" command. The constructor registers its arguments with CLI11, and Run
 * rejects bad combinations of target, --gateway, -o and standard input before it hands control to
 * ApplyToFile or ApplyToGateway. Both load the patch first, apply it to a copy through
 * ApplyPatchTo, and then either list the differences (--dry-run) or require ValidateResult to pass
 * before anything is written. On the gateway path the patching runs inside the callback given to
 * UpdateGateway, and the callback sets `write` only when the result differs from the image it was
 * handed. Every failure returns through Fail with a kExit status.
 */
#include "cli/apply_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/cli_files.h"
#include "cli/device_commands.h"
#include "cli/image_report.h"
#include "formats/image_json.h"
#include "model/validation.h"
#include "text/messages.h"

namespace korvan::cli {

namespace {

// The patch written over `image`; on an error the line names the patch's file and the path in it.
int ApplyPatchTo(CliEnvironment& env, const std::string& patchPath, const Json& patch, ConfigImage& image) {
    // Callers pass a copy of their image, so a patch that fails leaves the image they loaded as it
    // was. A patch read from "-" is named "standard input", giving lines such as "standard input:
    // " followed by the error's text.
    if (auto e = ApplyPatch(patch, image)) {
        return Fail(env, kExitInput, (patchPath == "-" ? std::string("standard input") : patchPath) + ": " + e->Text());
    }
    return kExitOk;
}

// The result is checked as "write" checks a configuration before it goes to the gateway.
int ValidateResult(CliEnvironment& env, const std::string& patchPath, const ConfigImage& image) {
    // Only the first problem is named. With three problems the line ends in " (3 problems)", and
    // the status is kExitNegative rather than an input error, because the patch itself was read
    // and applied.
    const auto problems = FindValidationProblems(image);
    if (problems.empty()) {
        return kExitOk;
    }
    return Fail(env, kExitNegative,
                "with " + (patchPath == "-" ? std::string("standard input") : patchPath) + " applied: " +
                    ProblemLocation(problems.front()) + ": " + CatalogueLine(ValidationMessage(problems.front().rule)) +
                    (problems.size() > 1 ? " (" + std::to_string(problems.size()) + " problems)" : ""));
}

}  // namespace

ApplyCommand::ApplyCommand(CLI::App& app) {
    command_ = app.add_subcommand(
        "apply",
        "Apply a patch to a configuration: the sections, records and fields the patch names take its values, "
        "everything else stays (docs/json-format.md, \"Patches\"). The result is validated as \"write\" "
        "validates it; nothing is written when the patch or the result is wrong. Exit status 1 when the result "
        "fails validation.");
    // The patch is the only required positional: the target stays optional because --gateway takes
    // none, and Run checks which of the two was given.
    command_->add_option("patch", patch_, "Patch (JSON, \"format\": \"korvan-configuration-patch\"), or - for "
                                          "standard input")
        ->required();
    command_->add_option("target", target_, "Configuration to apply it to (.gsm or .json); none with --gateway");
    command_->add_option("-o,--output", output_,
                         "File to write the result to: .gsm, or .json for the JSON form, or - for JSON on standard "
                         "output (replaced atomically; may be the target itself). With --gateway, a copy of what "
                         "was written");
    command_->add_flag("--gateway", gateway_,
                       "Apply the patch to the attached gateway: its configuration is read as \"read\" reads it, "
                       "patched and written back as \"write --verify\" writes it, asking once for the password");
    command_->add_flag("--dry-run", dryRun_,
                       "Write nothing: list what the patch would change, one line each as \"diff\" lists it");
}

bool ApplyCommand::Parsed() const {
    return command_->parsed();
}

int ApplyCommand::Run(DeviceCommands& device, CliEnvironment& env) {
    if (gateway_ && !target_.empty()) {
        return Fail(env, kExitUsage, "apply --gateway writes the patch to the gateway: give no target file");
    }
    if (!gateway_ && target_.empty()) {
        return Fail(env, kExitUsage,
                    "apply needs a configuration to apply the patch to, or --gateway (see \"korvan-cli apply --help\")");
    }
    // Without --gateway the result has nowhere to go but -o, so -o is demanded unless --dry-run
    // writes nothing. With --gateway, -o only adds a copy.
    if (!gateway_ && !dryRun_ && output_.empty()) {
        return Fail(env, kExitUsage, "apply needs -o FILE for the result (it may be the target itself), or --dry-run");
    }
    // Standard input can feed only one reader. Reading the patch from "-" rules out a target of
    // "-", and with --gateway it also rules out a password read from standard input; the message
    // is chosen by which of the two clashed.
    if (patch_ == "-" && (target_ == "-" || (gateway_ && device.PasswordFromStandardInput()))) {
        return Fail(env, kExitUsage,
                    target_ == "-" ? "only one of the patch and the configuration can come from standard input"
                                   : "the patch and the password cannot both come from standard input");
    }
    return gateway_ ? ApplyToGateway(device, env) : ApplyToFile(env);
}

// The patch is loaded before the target, so a broken patch fails before the configuration is read.
// `target` stays unchanged so that --dry-run can compare it with the result.
int ApplyCommand::ApplyToFile(CliEnvironment& env) {
    Json patch;
    if (auto e = LoadPatchText(patch_, env.in, patch)) {
        return Fail(env, kExitInput, *e);
    }
    ConfigImage target;
    if (auto e = LoadImageFile(target_, env.in, target)) {
        return Fail(env, kExitInput, *e);
    }
    ConfigImage result = target;
    if (int s = ApplyPatchTo(env, patch_, patch, result); s != kExitOk) {
        return s;
    }
    // A dry run prints the differences before validating, so a result that fails validation still
    // shows what would change and then exits with kExitNegative. The two false arguments select
    // plain text without --all-bytes.
    if (dryRun_) {
        ReportDifferences(target, result, false, false, env.out);
        return ValidateResult(env, patch_, result);
    }
    if (int s = ValidateResult(env, patch_, result); s != kExitOk) {
        return s;
    }
    // The output's form follows its name through FormByName, so "-o x.json" writes the JSON form
    // and "-o x.gsm" writes the image.
    if (auto e = WriteOutput(output_, FormByName(output_), result, env.out, env.outIsTerminal)) {
        return Fail(env, kExitOutput, *e);
    }
    return kExitOk;
}

int ApplyCommand::ApplyToGateway(DeviceCommands& device, CliEnvironment& env) {
    Json patch;
    if (auto e = LoadPatchText(patch_, env.in, patch)) {
        return Fail(env, kExitInput, *e);
    }
    ConfigImage written;
    bool applied = false;  // the result holds the patch (written, or the same as the gateway)
    const int status = device.UpdateGateway(env, [&](ConfigImage& image, bool& write) -> int {
        ConfigImage result = image;
        if (int s = ApplyPatchTo(env, patch_, patch, result); s != kExitOk) {
            return s;
        }
        // Returning here leaves `applied` false, so a dry run never writes the -o copy.
        if (dryRun_) {
            ReportDifferences(image, result, false, false, env.out);
            return ValidateResult(env, patch_, result);
        }
        if (int s = ValidateResult(env, patch_, result); s != kExitOk) {
            return s;
        }
        // An unchanged result keeps `write` false, so the gateway is not written, yet `applied` is
        // still set and -o still receives a copy.
        if (result == image) {
            env.out << "The gateway already holds every value of the patch; nothing was written\n";
        } else {
            image = result;
            write = true;
        }
        applied = true;
        written = result;
        return kExitOk;
    });
    // A failed update, a dry run (`applied` false) or a missing -o ends here with UpdateGateway's
    // status.
    if (status != kExitOk || !applied || output_.empty()) {
        return status;
    }
    if (auto e = WriteOutput(output_, FormByName(output_), written, env.out, env.outIsTerminal)) {
        return Fail(env, kExitOutput, *e);
    }
    return kExitOk;
}

}  // namespace korvan::cli
