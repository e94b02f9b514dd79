// The real korvan-cli's import, run as a process on files: backups the version-1 exporter wrote come
// back as the images they were exported from, and a value whose form does not fit its record is
// refused with its path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "formats/image_json.h"

#include "cli_process_support.h"

namespace {

using korvan::cli::test::ReadFile;

namespace fs = std::filesystem;

using ImportProcess = korvan::cli::test::CliProcessTest;

// Exports of the version-1 exporter whose unmapped runs cover bytes of number, code and time fields
// (cleared to zero by that exporter, the fields holding the values), each beside its image.
TEST_F(ImportProcess, VersionOneBackupsComeBackByteForByte) {
    const fs::path folder = fs::path(KORVAN_FIXTURES_DIR) / "v1-exports";
    std::size_t documents = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        ++documents;
        fs::path image = entry.path();
        image.replace_filename(entry.path().stem().string().substr(0, entry.path().stem().string().size() - 3) +
                               ".gsm");  // "name-v1.json" beside "name.gsm"
        ASSERT_EQ(Run({"import", entry.path().string(), "-o", Path("back.gsm")}), 0)
            << entry.path().filename() << ": " << err;
        EXPECT_EQ(ReadFile(Path("back.gsm")), ReadFile(image)) << entry.path().filename();
    }
    EXPECT_GE(documents, 4u);
}

// The targets of an RF input are a zone name for an ARM/DISARM key fob and a list of numbers for any
// other sensor; the other form is refused with its path, not stored as something else.
TEST_F(ImportProcess, TargetsThatDoNotFitTheSensorTypeAreRefused) {
    ASSERT_EQ(Run({"new", "-o", Path("new.json")}), 0) << err;
    const korvan::Json base = korvan::Json::parse(ReadFile(Path("new.json")));
    struct Case {
        const char* sensorType;
        korvan::Json targets;
        const char* message;  // empty: imported, and exported again as `back`
        korvan::Json back = nullptr;
    };
    const Case cases[] = {
        {"Fobrix ARM/DISARM", korvan::Json::array({1}),
         R"(.rfInputs[2].targets: expected one of "zone 1", "zone 2", "zone 3" as sensorType is "Fobrix ARM/DISARM")"},
        {"Fobrix ARM/DISARM", korvan::Json::array(),
         R"(.rfInputs[2].targets: expected one of "zone 1", "zone 2", "zone 3" as sensorType is "Fobrix ARM/DISARM")"},
        {"NT-31", "zone 1",
         R"(.rfInputs[2].targets: expected a list of 1, 2, 3, 4, 5, 6 (or a stored number), found a text; a name of "zone 1", "zone 2", "zone 3" only when sensorType is "Fobrix ARM/DISARM")"},
        {"not used", "zone 2", "found a text; a name of"},
        {"Fobrix ARM/DISARM", "zone 2", "", "zone 2"},
        {"Fobrix ARM/DISARM", 1, "", "zone 2"},  // the stored number, in either form
        {"NT-31", korvan::Json::array({1, 6}), "", korvan::Json::array({1, 6})},
        {"NT-31", 3, "", korvan::Json::array({1, 2})},
    };
    for (const Case& c : cases) {
        korvan::Json doc = base;
        doc["rfInputs"][2]["sensorType"] = c.sensorType;
        doc["rfInputs"][2]["targets"] = c.targets;
        std::ofstream(Path("edited.json"), std::ios::binary) << doc.dump(2);
        fs::remove(Path("edited.gsm"));
        const std::string what = std::string(c.sensorType) + " with " + c.targets.dump();
        if (std::string(c.message).empty()) {
            ASSERT_EQ(Run({"import", Path("edited.json"), "-o", Path("edited.gsm")}), 0) << what << ": " << err;
            // Exported again, the value reads as it was given.
            ASSERT_EQ(Run({"export", Path("edited.gsm"), "-o", Path("again.json")}), 0) << what << ": " << err;
            EXPECT_EQ(korvan::Json::parse(ReadFile(Path("again.json")))["rfInputs"][2]["targets"], c.back) << what;
            continue;
        }
        EXPECT_EQ(Run({"import", Path("edited.json"), "-o", Path("edited.gsm")}), 3) << what;
        EXPECT_NE(err.find(c.message), std::string::npos) << what << ": " << err;
        EXPECT_FALSE(fs::exists(Path("edited.gsm"))) << what;
    }
}

}  // namespace
