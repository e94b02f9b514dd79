// The real korvan-cli's apply, run as a process on files: a site template with three sites' patches
// gives each site's configuration, --dry-run lists the same changes without writing, and a wrong
// patch or a result that fails validation writes nothing and names the patch's path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cli_process_support.h"

namespace {

using korvan::cli::test::ReadFile;

namespace fs = std::filesystem;

// The folder of this test's inputs: template.json, and for each site a `<site>.patch.json` and a
// `<site>.changes` holding the lines that applying the patch must list.
const fs::path kFixtures = fs::path(KORVAN_FIXTURES_DIR) / "apply";

// The file is truncated and written in binary, and the temporary stream is closed at the end of
// the statement, so the bytes are all on disk before the next Run reads them.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

using ApplyProcess = korvan::cli::test::CliProcessTest;

// Each name selects that site's patch and .changes fixture; the loop below runs every check once
// per site.
const char* const kSites[] = {"brno-depot", "plzen-shop", "kolin-farm"};

// Each site's patch changes exactly what its .changes file lists, into a .gsm or a JSON file, and
// --dry-run lists the same lines and writes nothing.
TEST_F(ApplyProcess, TemplateAndSitePatchesGiveEachSitesConfiguration) {
    // The template is imported once into template.gsm. Every site's patch is applied to that same
    // file, so its bytes are kept to check that no apply, dry run or real, rewrites its own input.
    const std::string templateJson = (kFixtures / "template.json").string();
    ASSERT_EQ(Run({"import", templateJson, "-o", Path("template.gsm")}), 0) << err;
    const std::string templateBytes = ReadFile(Path("template.gsm"));
    for (const std::string site : kSites) {
        SCOPED_TRACE(site);
        const std::string patch = (kFixtures / (site + ".patch.json")).string();
        const std::string changes = ReadFile(kFixtures / (site + ".changes"));
        // An empty .changes would let the comparisons below pass for an apply that prints nothing
        // and changes nothing.
        ASSERT_FALSE(changes.empty());

        // A dry run must print exactly the change lines, print nothing on standard error, and
        // leave the target's bytes as they were.
        EXPECT_EQ(Run({"apply", patch, Path("template.gsm"), "--dry-run"}), 0) << err;
        EXPECT_EQ(out, changes);
        EXPECT_EQ(err, "");
        EXPECT_EQ(ReadFile(Path("template.gsm")), templateBytes);

        // A real apply into a separate file prints nothing.
        ASSERT_EQ(Run({"apply", patch, Path("template.gsm"), "-o", Path(site + ".gsm")}), 0) << err;
        EXPECT_EQ(out, "");
        // diff returns 1 when the two files differ, and it must list the same lines as the dry
        // run. So the written result differs from the template in exactly the fields the dry run
        // announced.
        EXPECT_EQ(Run({"diff", Path("template.gsm"), Path(site + ".gsm")}), 1);
        EXPECT_EQ(out, changes);

        // From the JSON form to the JSON form, and over the target itself.
        ASSERT_EQ(Run({"apply", patch, templateJson, "-o", Path(site + ".json")}), 0) << err;
        // The patch applied to the JSON template must give the same configuration as when applied
        // to the .gsm, with every byte compared.
        EXPECT_EQ(Run({"diff", Path(site + ".gsm"), Path(site + ".json"), "--all-bytes"}), 0) << out;
        // A fresh copy for each site: the in-place apply must not touch template.gsm, which the
        // later sites still read. overwrite_existing replaces the previous site's copy.
        fs::copy_file(Path("template.gsm"), Path("in-place.gsm"), fs::copy_options::overwrite_existing);
        // -o names the target itself, so apply reads and writes the same file.
        ASSERT_EQ(Run({"apply", patch, Path("in-place.gsm"), "-o", Path("in-place.gsm")}), 0) << err;
        EXPECT_EQ(ReadFile(Path("in-place.gsm")), ReadFile(Path(site + ".gsm")));
    }
}

// Nothing is written on any error: the output keeps its earlier bytes, and the line names the
// patch's file and the path in it.
TEST_F(ApplyProcess, AWrongPatchOrResultWritesNothing) {
    // Every case applies its patch to the JSON template and writes to out.gsm. Patch errors end
    // with status 3.
    const std::string target = (kFixtures / "template.json").string();
    const struct {
        const char* name;
        std::string patch;
        int status;
        // Only a prefix of the message is checked (see below), so the "not JSON" case can give
        // just the start of the parser's message.
        std::string err;  // after "korvan-cli: PATCH: " (the patch's file name)
    } cases[] = {
        {"a whole configuration", ReadFile(target), 3,
         ".format: expected \"korvan-configuration-patch\", found \"korvan-configuration\"; a whole configuration "
         "is imported, not applied\n"},
        {"an unknown section",
         R"({"format": "korvan-configuration-patch", "formatVersion": 2, "rfSensors": {}})", 3,
         ".rfSensors: unknown field\n"},
        {"a record beyond the section",
         R"({"format": "korvan-configuration-patch", "formatVersion": 2, "rfInputs": {"10": {"name": "X"}}})", 3,
         ".rfInputs[\"10\"]: expected an object of records by index, from \"0\" to \"9\" (10 records)\n"},
        {"an index with a leading zero",
         R"({"format": "korvan-configuration-patch", "formatVersion": 2, "rfInputs": {"03": {"name": "X"}}})", 3,
         ".rfInputs[\"03\"]: expected an object of records by index, from \"0\" to \"9\" (10 records)\n"},
        {"records as a list",
         R"({"format": "korvan-configuration-patch", "formatVersion": 2, "zones": [{"zoneName": "X"}]})", 3,
         ".zones: expected an object of records by index, from \"0\" to \"2\" ({\"3\": {...}}), found a list\n"},
        {"an unknown field of a record",
         R"({"format": "korvan-configuration-patch", "formatVersion": 2, "zones": {"1": {"colour": "red"}}})", 3,
         ".zones[\"1\"].colour: unknown field\n"},
        {"a value out of its list",
         R"({"format": "korvan-configuration-patch", "formatVersion": 2, "rfInputs": {"2": {"reactTo": "closing"}}})",
         3,
         ".rfInputs[\"2\"].reactTo: expected one of \"do not react\", \"closed\", \"open\", \"status change\" (or a "
         "stored number), found \"closing\"\n"},
        {"a zone for a sensor that takes inputs",
         R"({"format": "korvan-configuration-patch", "formatVersion": 2, "rfInputs": {"2": {"targets": "zone 1"}}})",
         3, ".rfInputs[\"2\"].targets: expected a list of 1, 2, 3, 4, 5, 6 (or a stored number), found a text; a "
            "name of \"zone 1\", \"zone 2\", \"zone 3\" only when sensorType is \"Fobrix ARM/DISARM\"\n"},
        {"a text too long",
         R"({"format": "korvan-configuration-patch", "formatVersion": 2, "serviceSettings": {"gatewayName": "A GATEWAY NAME FAR TOO LONG FOR IT"}})",
         3, ".serviceSettings.gatewayName: text too long: 34 characters, the field holds at most 23\n"},
        {"format version 1",
         R"({"format": "korvan-configuration-patch", "formatVersion": 1})", 3,
         ".formatVersion: format version 1 is not supported for a patch (its values are those of version 2)\n"},
        {"not JSON", "{\"format\": ", 3, "not valid JSON: "},
    };
    // Each case gets a new patch.json, and out.gsm is reset, before the run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("patch.json"), c.patch);
        // out.gsm is seeded with "earlier" so that any write by a failing apply, even a partial
        // one, shows in the final check.
        WriteFile(Path("out.gsm"), "earlier");
        EXPECT_EQ(Run({"apply", Path("patch.json"), target, "-o", Path("out.gsm")}), c.status);
        // The message starts with the program name, then the patch file's path, then the JSON path
        // inside the patch.
        const std::string expected = "korvan-cli: " + Path("patch.json") + ": " + c.err;
        // Compares only the leading part of err. If err is shorter than expected, substr returns
        // all of err and the comparison fails.
        EXPECT_EQ(err.substr(0, expected.size()), expected);
        EXPECT_EQ(ReadFile(Path("out.gsm")), "earlier");
    }

    // A result that fails validation: status 1, as write refuses it, with the fields it is about.
    WriteFile(Path("patch.json"), R"({"format": "korvan-configuration-patch", "formatVersion": 2,
        "incomingNumbers": {"4": {"inUse": true, "priority": 1, "number": "420777100200"},
                            "7": {"inUse": true, "priority": 2, "number": "420777100200"}}})");
    // The patch itself is valid: records 4 and 7 both carry the same number. Validation of the
    // result then fails, which gives status 1 and not the patch error status 3.
    EXPECT_EQ(Run({"apply", Path("patch.json"), target, "-o", Path("out.gsm")}), 1);
    // rfind(..., 0) == 0 checks that err starts with this text. The paths here are those of the
    // result, with bare indexes such as [4], not the patch's quoted ["4"].
    EXPECT_EQ(err.rfind("korvan-cli: with " + Path("patch.json") +
                            " applied: .incomingNumbers[4].number, .incomingNumbers[7].number: ",
                        0),
              0u)
        << err;
    // Even with a result that validation refuses, out.gsm keeps its earlier bytes.
    EXPECT_EQ(ReadFile(Path("out.gsm")), "earlier");
    // --dry-run lists the changes, then the same refusal.
    EXPECT_EQ(Run({"apply", Path("patch.json"), target, "--dry-run"}), 1);
    // The dry run still prints the change lines before the refusal. The line for record 7 shows
    // its old value "" and the new number.
    EXPECT_NE(out.find(".incomingNumbers[7].number: \"\" → \"420777100200\"\n"), std::string::npos) << out;
}

// Each command-line mistake ends with status 2, and the whole standard error is compared exactly.
TEST_F(ApplyProcess, TheCommandLineSaysWhatApplyNeeds) {
    const std::string patch = (kFixtures / "brno-depot.patch.json").string();
    const std::string target = (kFixtures / "template.json").string();
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"apply", patch, target}, "korvan-cli: apply needs -o FILE for the result (it may be the target itself), "
                                   "or --dry-run\n"},
        {{"apply", patch}, "korvan-cli: apply needs a configuration to apply the patch to, or --gateway (see "
                           "\"korvan-cli apply --help\")\n"},
        {{"apply", patch, target, "--gateway"},
         "korvan-cli: apply --gateway writes the patch to the gateway: give no target file\n"},
        {{"apply", "-", "-", "--dry-run"},
         "korvan-cli: only one of the patch and the configuration can come from standard input\n"},
    };
    for (const auto& c : cases) {
        // Status 2 for every case, before any file is read or written.
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_EQ(err, c.err);
    }
}

}  // namespace
