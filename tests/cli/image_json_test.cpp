/*
 * Tests for the conversion between a configuration image and its JSON document. Builder functions
 * make images of several kinds, and each must survive export and import byte for byte, including
 * bytes that belong to no field, which the document carries under unmappedBytes. Error tests edit
 * an exported document or feed raw text, then check the path and message of the error. They also
 * check that a failed import leaves the target image exactly as it was.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <string>

#include "cli/image_json.h"
#include "cli_test_support.h"
#include "model/defaults.h"
#include "model/gsm_file.h"
#include "model/records.h"

namespace korvan::cli {
namespace {

using test::ArbitraryImage;
using test::FullImage;

// A fresh image with ResetToDefaults applied, returned by value.
ConfigImage DefaultImage() {
    ConfigImage image;
    ResetToDefaults(image);
    return image;
}

// An 8 KB file as older gateways wrote it, loaded as the window loads it.
ConfigImage LegacyImage() {
    // A random folder name keeps concurrent runs apart, and the folder is removed after the load.
    // If the load fails, the EXPECT records it and the image is still returned.
    const auto dir = std::filesystem::temp_directory_path() / ("korvan-legacy-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const ConfigImage arbitrary = ArbitraryImage(8);
    auto bytes = test::BytesOf(arbitrary);
    bytes.resize(kLegacyImageSize);
    test::WriteBytes(dir / "old.gsm", bytes);
    ConfigImage image = ArbitraryImage(99);  // every byte is replaced or zeroed by the load
    EXPECT_EQ(LoadGsmFile(dir / "old.gsm", image), FileResult::Ok);
    std::filesystem::remove_all(dir);
    return image;
}

// A text with bytes after its terminator, and another without a terminator at all.
ConfigImage LeftoverTextBytes() {
    ConfigImage image = DefaultImage();
    Relay(image, 0).name().Set("A LONG RELAY NAME");
    // The shorter name overwrites the start of the longer one and adds its terminator. The rest of
    // the longer name stays in the field's bytes.
    Relay(image, 0).name().Set("SHORT");  // "NAME" and more stay behind the terminator
    auto code = Service(image).creditCode();
    // Ten '9' bytes fill the credit code with no terminator. Export must still give all ten
    // characters.
    std::fill_n(code.Bytes(), 10, std::uint8_t{'9'});
    return image;
}

// Pairs a label for failure messages with a builder, so each loop run gets a freshly made image.
struct Fixture {
    const char* name;
    std::function<ConfigImage()> make;
};

const Fixture kFixtures[] = {
    {"default image", DefaultImage},
    {"every field set", FullImage},
    {"legacy 8 KB file", LegacyImage},
    {"arbitrary bytes", [] { return ArbitraryImage(1); }},
    {"other arbitrary bytes", [] { return ArbitraryImage(2); }},
    {"bytes after a terminator, text without one", LeftoverTextBytes},
};

// The target starts as a different arbitrary image. Any byte the import does not write then shows
// up as a mismatch instead of passing by chance.
TEST(ImageJson, ExportThenImportGivesBackEveryByte) {
    for (const Fixture& f : kFixtures) {
        const ConfigImage original = f.make();
        ConfigImage back = ArbitraryImage(77);
        const auto error = ImportImageText(ExportImageText(original), back);
        ASSERT_FALSE(error) << f.name << ": " << error->Text();
        EXPECT_EQ(test::BytesOf(back), test::BytesOf(original)) << f.name;
    }
}

// Random bytes put unmapped bytes (after a text's terminator, in reserved places) on both sides of
// number fields everywhere; a document that spans one of those fields with a run is refused.
TEST(ImageJson, EveryArbitraryImageComesBackByteForByte) {
    // Sixty seeds, each imported into a default-constructed image.
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const ConfigImage original = ArbitraryImage(seed);
        ConfigImage back;
        const auto error = ImportImageText(ExportImageText(original), back);
        ASSERT_FALSE(error) << "seed " << seed << ": " << error->Text();
        EXPECT_EQ(test::BytesOf(back), test::BytesOf(original)) << "seed " << seed;
    }
}

TEST(ImageJson, ImportRefusesAnyDepthOfNestingAndSaysWhere) {
    // 100,000 levels of nesting, far beyond the limit. Each case must be refused with the "nested
    // more than 8 levels" message and a path where the nesting starts.
    constexpr std::size_t kDeep = 100000;
    const std::string open(kDeep, '['), close(kDeep, ']');
    std::string deepMember = ExportImageText(DefaultImage());
    const std::size_t at = deepMember.find("\"memberMask\": ");  // the first one is zones[0]'s
    ASSERT_NE(at, std::string::npos);
    const std::size_t value = at + std::string("\"memberMask\": ").size();
    // find(',', value) - value is the length of the old value, so only that value is replaced by a
    // deep list around 1. This relies on a comma following the first memberMask in the export.
    deepMember.replace(value, deepMember.find(',', value) - value, open + "1" + close);
    std::string deepObjects;
    for (std::size_t i = 0; i < kDeep; ++i) {
        deepObjects += "{\"a\":";
    }
    const struct {
        const char* name;
        std::string text;
        std::string path;  // the start of the path the error names
    } cases[] = {
        {"a member nested deep", deepMember, ".zones[0].memberMask[0]"},
        {"lists never closed", open, "[0][0]"},
        {"objects never closed", deepObjects, ".a.a.a"},
    };
    for (const auto& c : cases) {
        ConfigImage image = FullImage();
        const ConfigImage before = image;
        const auto error = ImportImageText(c.text, image);
        ASSERT_TRUE(error) << c.name;
        EXPECT_TRUE(error->path.starts_with(c.path)) << c.name << ": " << error->Text();
        EXPECT_NE(error->message.find("nested more than 8 levels"), std::string::npos) << c.name << ": " << error->Text();
        // Comparing with the copy taken before shows that a refused document changes nothing in
        // the target.
        EXPECT_EQ(image, before) << c.name;
    }
}

TEST(ImageJson, FieldsCoverEveryByteExceptTheReservedOnes) {
    // Every text unterminated and every number non-zero: only bytes of no field stay unmapped.
    ConfigImage image;
    // Filling every byte with 'A' leaves every text without a terminator and every number
    // non-zero. After this, only bytes outside all fields come out non-zero from UnmappedBytes.
    std::fill(image.Data().begin(), image.Data().end(), std::uint8_t{'A'});
    const ConfigImage rest = UnmappedBytes(image);
    // The expected reserved bytes: one five-byte run, an eight-byte run repeated at a 72-byte
    // stride for three zones, and everything from the start of the tail to the end of the image.
    std::bitset<kImageSize> reserved;
    for (std::size_t i = 5279; i <= 5283; ++i) {
        reserved[i] = true;  // inside the service settings
    }
    for (std::size_t z = 0; z < 3; ++z) {
        for (std::size_t i = 40; i < 48; ++i) {
            reserved[7124 + 72 * z + i] = true;  // inside each zone
        }
    }
    for (std::size_t i = 8250; i < kImageSize; ++i) {
        reserved[i] = true;  // the tail
    }
    for (std::size_t i = 0; i < kImageSize; ++i) {
        // The check runs both ways: an unmapped byte outside the reserved set fails, and so does a
        // reserved byte that a field claims.
        ASSERT_EQ(rest.Data()[i] != 0, reserved[i]) << "byte " << i;
    }
}

TEST(ImageJson, ExportNamesFieldsWithNumbersTextsAndHexadecimalAddresses) {
    ConfigImage image = DefaultImage();
    RfInput(image, 3).sensorType().Set(kSensorTqmIn);
    RfInput(image, 3).rfAddress().Set(0x5A3C71);
    RfOutput(image, 0).rfAddress().Set(0xABCD);
    Service(image).creditThreshold().Set(65535);
    Service(image).gatewayName().Set("GAR\xC1GE");  // Latin-1 A with acute
    Link(image, 2).closeTime(1).Set(TimeField{2026, 12, 6, 12, 0, 30, 15, 0});
    image.Data()[9000] = 0x7F;

    // Addresses become six upper-case hex digits, so 0xABCD exports as "00ABCD". A Latin-1 byte
    // becomes its Unicode character. Unmapped bytes are keyed by decimal offset and hold hex runs,
    // one or more bytes each.
    const Json doc = ExportImage(image);
    EXPECT_EQ(doc["format"], "korvan-configuration");
    EXPECT_EQ(doc["formatVersion"], 1);
    EXPECT_EQ(doc["rfInputs"].size(), 10u);
    EXPECT_EQ(doc["rfInputs"][3]["sensorType"], 7);
    EXPECT_EQ(doc["rfInputs"][3]["rfAddress"], "5A3C71");
    EXPECT_EQ(doc["rfInputs"][3]["name"], "RF IN4");
    EXPECT_EQ(doc["rfOutputs"][0]["rfAddress"], "00ABCD");
    EXPECT_EQ(doc["serviceSettings"]["creditThreshold"], 65535);
    EXPECT_EQ(doc["serviceSettings"]["gatewayName"], "GAR\u00C1GE");
    EXPECT_EQ(doc["links"][2]["closeTime"][1]["minute"], 30);
    EXPECT_EQ(doc["links"][2]["closeTime"][1]["year"], 2026);
    EXPECT_EQ(doc["zones"][0]["ncMask"], 0x3FFF);
    // The tail byte, and "X5" of "KORVAN-X5" left behind the shorter name's terminator.
    EXPECT_EQ(doc["unmappedBytes"], Json::parse(R"({"5262": "5835", "9000": "7f"})"));
}

// Changes one member of an exported default image.
using Edit = std::function<void(Json&)>;

// The path must match exactly. The message only needs to contain the given part.
struct ErrorCase {
    const char* name;
    Edit edit;
    std::string path;
    std::string message;  // a part of the message
};

// Each edit is applied to a freshly exported default document. The path names the member it broke,
// or is empty for the whole document.
const ErrorCase kErrors[] = {
    {"text where a number belongs", [](Json& d) { d["rfInputs"][3]["sensorType"] = "7"; },
     ".rfInputs[3].sensorType", "expected a number, found a text"},
    {"number where a text belongs", [](Json& d) { d["zones"][1]["zoneName"] = 5; }, ".zones[1].zoneName",
     "expected a text, found a number"},
    {"byte out of range", [](Json& d) { d["incomingNumbers"][29]["priority"] = 256; },
     ".incomingNumbers[29].priority", "out of range: 256 (at most 255)"},
    {"16-bit value out of range", [](Json& d) { d["zones"][0]["entryDelay"] = 70000; }, ".zones[0].entryDelay",
     "at most 65535"},
    {"negative number", [](Json& d) { d["serviceSettings"]["creditThreshold"] = -1; },
     ".serviceSettings.creditThreshold", "at least 0"},
    {"fraction", [](Json& d) { d["statusReports"][0]["inputMask"] = 1.5; }, ".statusReports[0].inputMask",
     "whole number"},
    {"time member out of range", [](Json& d) { d["links"][13]["openTime"][2]["second"] = 65536; },
     ".links[13].openTime[2].second", "out of range"},
    {"text too long", [](Json& d) { d["serviceSettings"]["creditCode"] = "12345678901"; },
     ".serviceSettings.creditCode", "at most 9"},
    {"character without an 8-bit form", [](Json& d) { d["relayOutputs"][0]["name"] = "\u0416"; },
     ".relayOutputs[0].name", "U+0416"},
    {"RF address not hexadecimal", [](Json& d) { d["rfOutputs"][2]["rfAddress"] = "12G4"; },
     ".rfOutputs[2].rfAddress", "hexadecimal"},
    {"RF address without digits", [](Json& d) { d["rfInputs"][4]["rfAddress"] = ""; }, ".rfInputs[4].rfAddress",
     "1 to 8 digits"},
    {"RF address as a number", [](Json& d) { d["rfOutputs"][2]["rfAddress"] = 1234; },
     ".rfOutputs[2].rfAddress", "found a number"},
    {"missing format version", [](Json& d) { d.erase("formatVersion"); }, ".formatVersion", "missing"},
    {"unsupported format version", [](Json& d) { d["formatVersion"] = 2; }, ".formatVersion", "not supported"},
    {"another format", [](Json& d) { d["format"] = "something-else"; }, ".format", "korvan-configuration"},
    {"unknown field in a record", [](Json& d) { d["rfInputs"][3]["colour"] = "red"; }, ".rfInputs[3].colour",
     "unknown field"},
    {"unknown field at the top", [](Json& d) { d["extra"] = 1; }, ".extra", "unknown field"},
    {"unknown field in a time", [](Json& d) { d["relayOutputs"][1]["ringTime"]["hours"] = 1; },
     ".relayOutputs[1].ringTime.hours", "unknown field"},
    {"missing field", [](Json& d) { d["tavrelActions"][9].erase("openSms"); }, ".tavrelActions[9].openSms",
     "missing field"},
    {"missing section", [](Json& d) { d.erase("links"); }, ".links", "missing field"},
    {"too few records", [](Json& d) { d["outgoingNumbers"].erase(5); }, ".outgoingNumbers",
     "expected 6 records, found 5"},
    {"link action list too short", [](Json& d) { d["links"][0]["closeTarget"].erase(2); },
     ".links[0].closeTarget", "list of 3"},
    {"unmapped byte on a number field", [](Json& d) { d["unmappedBytes"]["5243"] = "01"; },
     ".unmappedBytes[\"5243\"]", "number field"},
    {"unmapped bytes past the end", [](Json& d) { d["unmappedBytes"]["12287"] = "0102"; },
     ".unmappedBytes[\"12287\"]", "past the end"},
    {"unmapped bytes not hexadecimal", [](Json& d) { d["unmappedBytes"]["9000"] = "abc"; },
     ".unmappedBytes[\"9000\"]", "even number of hexadecimal digits"},
    {"not an object", [](Json& d) { d = Json::array(); }, "", "expected a JSON object"},
};

TEST(ImageJson, ImportRejectsBadMembersAndNamesTheirPath) {
    for (const ErrorCase& c : kErrors) {
        Json doc = ExportImage(DefaultImage());
        c.edit(doc);
        ConfigImage image = FullImage();
        const ConfigImage before = image;
        // The target is the full image, so any member written before the error would show as a
        // difference from the copy.
        const auto error = ImportImage(doc, image);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->path, c.path) << c.name << ": " << error->Text();
        EXPECT_NE(error->message.find(c.message), std::string::npos) << c.name << ": " << error->Text();
        EXPECT_EQ(image, before) << c.name;
    }
}

// These fail before any member is read: broken or empty JSON, a repeated key, and a number too
// large to parse.
TEST(ImageJson, ImportRejectsTextThatIsNotAConfigurationDocument) {
    ConfigImage image;
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"formatVersion\": 1,", "not valid JSON: parse error at line 1"},
        {"", "not valid JSON"},
        {R"({"formatVersion": 1, "formatVersion": 1})", "\"formatVersion\" appears twice"},
        {R"({"rfInputs": [{"sensorType": 1e999999}]})", "not valid JSON: number overflow parsing '1e999999'"},
    };
    for (const auto& c : cases) {
        const auto error = ImportImageText(c.text, image);
        ASSERT_TRUE(error) << c.text;
        EXPECT_NE(error->Text().find(c.message), std::string::npos) << error->Text();
    }
}

TEST(ImageJson, EditedTextsAreStoredAsThePagesStoreThem) {
    const ConfigImage original = LeftoverTextBytes();
    Json doc = ExportImage(original);
    EXPECT_EQ(doc["relayOutputs"][0]["name"], "SHORT");
    EXPECT_EQ(doc["serviceSettings"]["creditCode"], "9999999999");  // all ten bytes, no terminator

    // A longer text replaces what lay behind the old terminator, up to its own terminator.
    doc["relayOutputs"][0]["name"] = "GATE MOTOR";
    doc["serviceSettings"]["creditCode"] = "*101#";
    // Lower-case hex is accepted, and reading the address back gives 0x5A3C71.
    doc["rfInputs"][0]["rfAddress"] = "5a3c71";  // either case
    ConfigImage image;
    ASSERT_FALSE(ImportImage(doc, image));
    EXPECT_EQ(Relay(image, 0).name().Get(), "GATE MOTOR");
    EXPECT_EQ(Service(image).creditCode().Get(), "*101#");
    EXPECT_EQ(RfInput(image, 0).rfAddress().Get(), 0x5A3C71u);
    // The bytes after the new terminator keep what the file held, as after typing on a page.
    const auto name = Relay(image, 0).name();
    // "GATE MOTOR" fills bytes 0 to 9 and its terminator sits at byte 10. Bytes 11 to 17 still
    // hold "Y NAME" and the terminator that "A LONG RELAY NAME" left there, because "SHORT" never
    // reached them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.Bytes()) + 11, 7), std::string("Y NAME\0", 7));
}

}  // namespace
}  // namespace korvan::cli
