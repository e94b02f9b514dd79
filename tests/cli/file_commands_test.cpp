// The file commands of korvan-cli as a user runs them: exit statuses, what goes to standard output
// and error, and the files they leave.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/image_json.h"
#include "cli_test_support.h"
#include "model/defaults.h"
#include "model/records.h"
#include "named_pipe.h"

namespace korvan::cli {
namespace {

using test::BytesOf;
using test::ReadBytes;
namespace fs = std::filesystem;

// Each test calls Run with the arguments a user would type; Run returns the exit status and leaves
// what the command wrote in out and err, and all files live in the scratch folder dir. The fixture
// adds two image builders on top of that.
class FileCommands : public test::CliTest {
  protected:
    // Returns a fresh image by value, so each caller can edit its own copy. Validating this image
    // gives kExitOk and no output, which the validate test relies on.
    static ConfigImage Defaults() {
        ConfigImage image;
        ResetToDefaults(image);
        return image;
    }
    // Two problems: a duplicate incoming number and an RF output of type DK-10 without an address.
    static ConfigImage Faulty() {
        ConfigImage image = Defaults();
        // Records 0 and 4 both get the same number, in use with priority 1. Validation reports the
        // clash once, naming both paths on one line.
        for (int i : {0, 4}) {
            IncomingNumber(image, i).inUse().Set(1);
            IncomingNumber(image, i).priority().Set(1);
            IncomingNumber(image, i).number().Set("420111");
        }
        // Only the actuator type is set. The RF address keeps its default, and that is the field
        // the validation message points at.
        RfOutput(image, 6).actuatorType().Set(kActuatorDk10);
        return image;
    }
};

// Validation problems go to standard output, not error: a negative result is a finding, not a
// failure of the tool. --lang is accepted both after the file and before the subcommand.
TEST_F(FileCommands, ValidatePrintsEveryProblemInTheChosenLanguage) {
    const std::string good = SaveImage("good.gsm", Defaults());
    const std::string bad = SaveImage("bad.gsm", Faulty());

    EXPECT_EQ(Run({"validate", good, "--lang", "en"}), kExitOk);
    EXPECT_EQ(out, "");

    // kExitNegative with an empty err separates "the file has problems" from the input and usage
    // errors, which write to err.
    EXPECT_EQ(Run({"validate", bad, "--lang", "en"}), kExitNegative);
    EXPECT_EQ(out,
              ".incomingNumbers[0].number, .incomingNumbers[4].number: Duplicity found between incoming numbers\n"
              ".rfOutputs[6].rfAddress: Incorrectly entered address of RF actor\n");
    EXPECT_EQ(err, "");

    // The same problems in Czech, and from the JSON form.
    test::WriteText(dir / "bad.json", ExportImageText(Faulty()));
    // Only the path prefix and the absence of the English wording are checked. The test therefore
    // does not fix the Czech text itself.
    EXPECT_EQ(Run({"--lang", "cs", "validate", Path("bad.json")}), kExitNegative);
    EXPECT_NE(out.find(".rfOutputs[6].rfAddress: "), std::string::npos);
    EXPECT_EQ(out.find("Incorrectly"), std::string::npos) << out;
}

TEST_F(FileCommands, ExportAndImportThroughFilesKeepEveryByte) {
    // A legacy 8 KB file comes back as the 12,288-byte image the window would load from it.
    auto legacy = BytesOf(test::ArbitraryImage(5));
    // Cutting the arbitrary image to kLegacyImageSize makes an old-style file. The expected result
    // pads it back to kImageSize with zeros, so any byte past the legacy size must come back as 0.
    legacy.resize(kLegacyImageSize);
    test::WriteBytes(dir / "old.gsm", legacy);
    std::vector<std::uint8_t> expected = legacy;
    expected.resize(kImageSize, 0);

    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> inputs = {
        {Path("old.gsm"), expected},
        {SaveImage("full.gsm", test::FullImage()), BytesOf(test::FullImage())},
        {SaveImage("random.gsm", test::ArbitraryImage(6)), BytesOf(test::ArbitraryImage(6))},
    };
    // Every round writes to the same x.json and back.gsm. From the second round on, each command
    // also has to replace an existing output file.
    for (const auto& [gsm, bytes] : inputs) {
        ASSERT_EQ(Run({"export", gsm, "-o", Path("x.json")}), kExitOk) << err;
        EXPECT_EQ(out, "");
        ASSERT_EQ(Run({"import", Path("x.json"), "-o", Path("back.gsm")}), kExitOk) << err;
        EXPECT_EQ(ReadBytes(dir / "back.gsm"), bytes) << gsm;
    }

    // Without -o the JSON goes to standard output; "-" reads it back from standard input.
    ASSERT_EQ(Run({"export", Path("full.gsm")}), kExitOk);
    const std::string json = out;
    // rfind with position 0 returns 0 only when the text starts with the given prefix. This makes
    // it a starts-with test on the document header.
    EXPECT_EQ(json.rfind("{\n  \"format\": \"korvan-configuration\",\n  \"formatVersion\": 2,", 0), 0u);
    // The second argument of Run is fed to the command as standard input, which "-" reads.
    ASSERT_EQ(Run({"import", "-", "-o", Path("stdin.gsm")}, json), kExitOk) << err;
    EXPECT_EQ(ReadBytes(dir / "stdin.gsm"), BytesOf(test::FullImage()));
}

TEST_F(FileCommands, ImportErrorNamesThePathAndLeavesTheOldFile) {
    Json doc = ExportImage(Defaults());
    // 65536 is one past the largest 16-bit value, so the import must stop at this member.
    doc["zones"][2]["alarmLength"] = 65536;
    test::WriteText(dir / "bad.json", doc.dump());
    const std::string target = SaveImage("site.gsm", test::FullImage());

    EXPECT_EQ(Run({"import", Path("bad.json"), "-o", target}), kExitInput);
    EXPECT_EQ(err, "korvan-cli: " + Path("bad.json") +
                       ": .zones[2].alarmLength: out of range: 65536 (at most 65535)\n");
    // The target keeps its old bytes, and the folder holds only bad.json and site.gsm. A failed
    // import therefore overwrites nothing and leaves no partial or temporary file behind.
    EXPECT_EQ(ReadBytes(target), BytesOf(test::FullImage()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // no leftovers
}

// Exit statuses of diff: kExitNegative when the two differ, kExitOk when they are equal, and
// kExitInput when one cannot be read. A .gsm image and its JSON form compare as equal.
TEST_F(FileCommands, DiffListsDifferencesAndSetsTheStatus) {
    ConfigImage changed = Defaults();
    RfInput(changed, 0).name().Set("DOOR");
    const std::string a = SaveImage("a.gsm", Defaults());
    const std::string b = SaveImage("b.gsm", changed);
    test::WriteText(dir / "a.json", ExportImageText(Defaults()));

    EXPECT_EQ(Run({"diff", a, b}), kExitNegative);
    // Each difference is one line: the path, then the before and after values joined by an arrow.
    EXPECT_EQ(out, ".rfInputs[0].name: \"RF IN1\" \u2192 \"DOOR\"\n");
    // The "1" of "RF IN1" stays behind the shorter name's terminator, as the pages leave it.
    EXPECT_EQ(Run({"diff", a, b, "--all-bytes"}), kExitNegative);
    // With --all-bytes, bytes that belong to no field are listed too, keyed by their decimal
    // offset, with their values as hex strings.
    EXPECT_EQ(out, ".rfInputs[0].name: \"RF IN1\" \u2192 \"DOOR\"\n.unmappedBytes[\"4350\"]: \"00\" \u2192 \"31\"\n");
    // For scripts: one JSON document, the values as the JSON form writes them.
    EXPECT_EQ(Run({"diff", a, b, "--json"}), kExitNegative);
    EXPECT_EQ(Json::parse(out), Json::parse(R"({"differences": [{"path": ".rfInputs[0].name", "before": "RF IN1",
                                                                 "after": "DOOR"}]})"));
    // Even with no differences the JSON output keeps the key, with an empty list, so scripts need
    // not test whether it exists.
    EXPECT_EQ(Run({"diff", a, a, "--json"}), kExitOk);
    EXPECT_EQ(Json::parse(out), Json::parse(R"({"differences": []})"));
    EXPECT_EQ(Run({"diff", a, Path("a.json")}), kExitOk);
    EXPECT_EQ(out, "");
    EXPECT_EQ(Run({"diff", a, Path("missing.gsm")}), kExitInput);
    EXPECT_EQ(err, "korvan-cli: " + Path("missing.gsm") + ": no such file\n");
}

// The output's extension picks the form new writes. The .gsm must equal the defaults byte for
// byte, and the .json must diff as equal to it.
TEST_F(FileCommands, NewWritesTheDefaults) {
    ASSERT_EQ(Run({"new", "-o", Path("new.gsm")}), kExitOk) << err;
    EXPECT_EQ(ReadBytes(dir / "new.gsm"), BytesOf(Defaults()));
    ASSERT_EQ(Run({"new", "-o", Path("new.json")}), kExitOk) << err;
    EXPECT_EQ(Run({"diff", Path("new.gsm"), Path("new.json")}), kExitOk);
}

// For each name the test runs new, export and import. The export output uses an upper-case ".JSON"
// extension, and the import output contains a space.
TEST_F(FileCommands, NamesBeyondAsciiAreTheFilesTheySay) {
    // Typed as UTF-8; the last is no UTF-8 at all, a name Linux allows.
    for (const std::string name : {"z\xC3\xA1loha \xD0\x96", "\xE8\xA8\xAD\xE5\xAE\x9A", "raw\xFF"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Run({"new", "-o", Path(name + ".gsm")}), kExitOk) << err;
        EXPECT_EQ(ReadBytes(dir / (name + ".gsm")), BytesOf(Defaults()));
        ASSERT_EQ(Run({"export", Path(name + ".gsm"), "-o", Path(name + ".JSON")}), kExitOk) << err;
        ASSERT_EQ(Run({"import", Path(name + ".JSON"), "-o", Path(name + " 2.gsm")}), kExitOk) << err;
        EXPECT_EQ(ReadBytes(dir / (name + " 2.gsm")), BytesOf(Defaults()));
    }
}

// A section name limits show to that section, which starts with its title line. Without one, every
// section is printed.
TEST_F(FileCommands, ShowListsOneSectionOrAll) {
    const std::string file = SaveImage("a.gsm", Defaults());
    ASSERT_EQ(Run({"show", file, "tavrelActions"}), kExitOk);
    EXPECT_EQ(out.rfind("Tavrel actions (.tavrelActions)\n  .tavrelActions[0]  #1  \"TAVREL ACT1\"\n", 0), 0u);
    ASSERT_EQ(Run({"show", file}), kExitOk);
    EXPECT_NE(out.find("Incoming numbers (.incomingNumbers)"), std::string::npos);
    EXPECT_NE(out.find("Tavrel actions (.tavrelActions)"), std::string::npos);
}

// Every case must give its status and exactly one line on standard error, starting with the
// expected text. Usage mistakes get kExitUsage, unreadable inputs kExitInput and unwritable
// outputs kExitOutput.
TEST_F(FileCommands, BadInputsGiveOneLineAndTheirStatus) {
    // A file too short to be an image must be reported as "not a configuration file" rather than
    // loaded.
    test::WriteBytes(dir / "short.gsm", std::vector<std::uint8_t>(8191, 0));
    const std::string good = SaveImage("a.gsm", Defaults());
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errStart;
    } cases[] = {
        {{}, kExitUsage, "korvan-cli: A subcommand is required"},
        {{"frobnicate"}, kExitUsage, "korvan-cli: unknown command 'frobnicate' (commands: validate, show,"},
        {{"--lang", "cs", "frobnicate", good}, kExitUsage, "korvan-cli: unknown command 'frobnicate'"},
        {{"--lang=cs", "--simulator", "frob"}, kExitUsage, "korvan-cli: unknown command 'frob'"},
        {{"--lang", "cs"}, kExitUsage, "korvan-cli: A subcommand is required"},
        {{"validate"}, kExitUsage, "korvan-cli: file is required"},
        {{"validate", good, "--lang", "xx"}, kExitUsage, "korvan-cli: --lang"},
        {{"show", good, "nosuchsection"}, kExitUsage, "korvan-cli: no section \"nosuchsection\""},
        {{"import", Path("a.json")}, kExitUsage, "korvan-cli: --output is required"},
        {{"validate", Path("short.gsm")}, kExitInput, "korvan-cli: " + Path("short.gsm") + ": not a configuration file"},
        {{"validate", dir.string()}, kExitInput, "korvan-cli: " + dir.string() + ": not a regular file"},
        {{"export", good, "-o", Path("no/such/folder/a.json")}, kExitOutput, "korvan-cli: " + Path("no/such/folder/a.json")},
        {{"diff", "-", "-"}, kExitUsage, "korvan-cli: only one"},
        {{"diff"}, kExitUsage, "korvan-cli: diff needs two configurations, or one and --gateway"},
        {{"diff", "--gateway"}, kExitUsage,
         "korvan-cli: diff --gateway needs a configuration file to compare with the gateway"},
        {{"diff", "--gateway", good, good}, kExitUsage, "korvan-cli: diff --gateway compares the gateway with one"},
    };
    for (const auto& c : cases) {
        // The failure message shows the expected start and the actual err, so a failing case can
        // be told apart from the others.
        EXPECT_EQ(Run(c.args), c.status) << c.errStart << "\n" << err;
        EXPECT_EQ(err.rfind(c.errStart, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// A named pipe without a writer would hold every command for good; a folder or a device is no
// configuration either. Each is refused at once, whatever the name's extension.
TEST_F(FileCommands, AnythingButARegularFileIsRefusedWithoutWaiting) {
    const std::string good = SaveImage("a.gsm", Defaults());
    korvan::test::NamedPipe gsmPipe(dir / "pipe.gsm");
    korvan::test::NamedPipe jsonPipe(dir / "pipe.json");
    ASSERT_TRUE(gsmPipe.Made() && jsonPipe.Made());
    // Four kinds of non-regular file are each tried with five commands that read a configuration,
    // in both positions of diff. Every one must give the same one-line refusal.
    for (const std::string& file : {gsmPipe.String(), jsonPipe.String(), dir.string(), std::string("/dev/zero")}) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"validate", file}, {"show", file}, {"export", file}, {"diff", good, file}, {"diff", file, good}}) {
            EXPECT_EQ(Run(args), kExitInput) << args[0] << " " << file << ": " << err;
            EXPECT_EQ(err, "korvan-cli: " + file + ": not a regular file (a folder, a named pipe or a device)\n");
        }
    }
    // Import is refused on the pipe as well, and creates no output file.
    EXPECT_EQ(Run({"import", jsonPipe.String(), "-o", Path("b.gsm")}), kExitInput);
    EXPECT_FALSE(fs::exists(dir / "b.gsm"));
    EXPECT_FALSE(gsmPipe.Rescued());
    EXPECT_FALSE(jsonPipe.Rescued());
}

// "-" is standard output for every command that writes a configuration: the JSON form for export
// and new, the .gsm image for import (refused on a terminal, where binary bytes would only garble it).
TEST_F(FileCommands, DashIsStandardOutputForEveryCommand) {
    const std::string json = Path("a.json");
    test::WriteText(json, ExportImageText(Defaults()));
    const std::string defaultsJson = ExportImageText(Defaults());
    const auto image = BytesOf(Defaults());
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"new", "-o", "-"}, defaultsJson},
        {{"export", json, "-o", "-"}, defaultsJson},
        {{"export", json}, defaultsJson},
        {{"import", json, "-o", "-"}, std::string(image.begin(), image.end())},
    };
    // Run in the scratch folder, where a file named "-" would land.
    const fs::path previous = fs::current_path();
    // The working directory is switched to dir so that a file wrongly named "-" would land where
    // the check after the loop looks. The loop uses only EXPECT, so the old directory is always
    // restored.
    fs::current_path(dir);
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), kExitOk) << c.args[0] << ": " << err;
        EXPECT_TRUE(out == c.out) << c.args[0];
        EXPECT_EQ(err, "");
    }
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(dir / "-"));

    // outIsTerminal makes the next run treat standard output as a terminal. Import to "-" then
    // fails with kExitOutput and writes nothing, while export's text still goes out.
    outIsTerminal = true;
    EXPECT_EQ(Run({"import", json, "-o", "-"}), kExitOutput);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.rfind("korvan-cli: standard output is a terminal, and a .gsm image is binary", 0), 0u) << err;
    ASSERT_EQ(Run({"export", json, "-o", "-"}), kExitOk);  // text may go to a terminal
    EXPECT_EQ(out, defaultsJson);
}

// An output whose name says the other form would look like a backup and not be one.
TEST_F(FileCommands, AnOutputNameThatContradictsTheFormIsRefused) {
    const std::string json = Path("a.json");
    const std::string gsm = SaveImage("a.gsm", Defaults());
    test::WriteText(json, ExportImageText(Defaults()));
    const struct {
        std::vector<std::string> args;
        std::string output;
        std::string says;
    } cases[] = {
        {{"import", json, "-o", Path("out.json")}, "out.json", "this command writes a .gsm configuration image"},
        {{"import", json, "-o", Path("out.JSON")}, "out.JSON", "this command writes a .gsm configuration image"},
        {{"export", gsm, "-o", Path("out.gsm")}, "out.gsm", "this command writes the JSON form"},
        {{"export", gsm, "-o", Path("out.Gsm")}, "out.Gsm", "this command writes the JSON form"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), kExitUsage) << c.output;
        EXPECT_EQ(err.rfind("korvan-cli: " + Path(c.output) + ": " + c.says, 0), 0u) << err;
        EXPECT_FALSE(fs::exists(dir / c.output)) << c.output;
    }
    // Names that say nothing of the form are taken.
    ASSERT_EQ(Run({"import", json, "-o", Path("site.bak")}), kExitOk) << err;
    EXPECT_EQ(ReadBytes(dir / "site.bak"), BytesOf(Defaults()));
    ASSERT_EQ(Run({"export", gsm, "-o", Path("site.txt")}), kExitOk) << err;
}

// Help exits with status 0 and goes to standard output, for the tool as a whole and for each
// listed subcommand. Each subcommand's help contains its own "Usage: korvan-cli <command>" line.
TEST_F(FileCommands, HelpGoesToStandardOutputWithStatusZero) {
    EXPECT_EQ(Run({"--help"}), kExitOk);
    EXPECT_NE(out.find("Exit status:"), std::string::npos);
    for (const char* command : {"validate", "show", "export", "import", "new", "diff", "read", "write", "password",
                                "version", "diagnostics", "firmware"}) {
        EXPECT_EQ(Run({command, "--help"}), kExitOk) << command;
        EXPECT_NE(out.find(std::string("Usage: korvan-cli ") + command), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace korvan::cli
