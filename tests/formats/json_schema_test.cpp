/*
 * Checks that the shipped schema file and the field list in the format document match the text
 * generated from the field table, and spot-checks parts of the generated schema. On a mismatch,
 * the generated text is written into the build folder and the test fails, naming both paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/json_schema.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so the comparison fails rather than throwing.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The shipped schema is the one the table makes; after a change of the table the test leaves the
// new one in the build folder, to be copied over.
TEST(JsonSchema, ShippedFileIsTheOneTheFieldTableMakes) {
    const fs::path shipped = fs::path(KORVAN_SOURCE_DIR) / "docs" / "korvan-configuration.schema.json";
    const std::string expected = JsonSchemaText();
    if (ReadText(shipped) != expected) {
        const fs::path fresh = fs::path(KORVAN_BINARY_DIR) / "korvan-configuration.schema.json";
        // The temporary stream is written and closed at the end of this statement, before FAIL
        // reports the path.
        std::ofstream(fresh, std::ios::binary) << expected;
        FAIL() << shipped << " differs from the schema of the field table; the current one is " << fresh;
    }
}

// The document lists the fields from the same table.
TEST(JsonSchema, DocumentListsEveryFieldOfTheTable) {
    const fs::path document = fs::path(KORVAN_SOURCE_DIR) / "docs" / "json-format.md";
    const std::string expected = FieldListMarkdown();
    // The list only has to appear somewhere in the document; the text around it is free.
    if (ReadText(document).find(expected) == std::string::npos) {
        const fs::path fresh = fs::path(KORVAN_BINARY_DIR) / "json-format-fields.md";
        std::ofstream(fresh, std::ios::binary) << expected;
        FAIL() << document << " does not hold the field list of the field table; the current one is " << fresh;
    }
}

TEST(JsonSchema, NamesEveryChoiceAndMember) {
    const Json schema = JsonSchema();
    EXPECT_EQ(schema["$schema"], "https://json-schema.org/draft/2020-12/schema");
    EXPECT_EQ(schema["else"]["properties"]["formatVersion"]["const"], 2);
    EXPECT_EQ(schema["$defs"]["patch"]["properties"]["format"]["const"], "korvan-configuration-patch");
    // Patch keys for rfInputs are limited to the record indexes 0 to 9.
    EXPECT_EQ(schema["$defs"]["patch"]["properties"]["rfInputs"]["propertyNames"]["pattern"], "^(0|1|2|3|4|5|6|7|8|9)$");
    // Without a required list, a zones patch may name any subset of zones.
    EXPECT_FALSE(schema["$defs"]["zonesPatch"].contains("required"));
    EXPECT_EQ(schema["$defs"]["outputFunction"]["anyOf"][0]["enum"],
              Json::parse(R"(["none", "switch on", "switch off", "impulse relay", "delay off", "delay on"])"));
    EXPECT_EQ(schema["$defs"]["zones"]["properties"]["memberMask"]["anyOf"][0]["items"]["enum"].size(), 14u);
    // A link holds at most three close times.
    EXPECT_EQ(schema["$defs"]["links"]["properties"]["closeTime"]["maxItems"], 3);
}

}  // namespace
}  // namespace korvan
