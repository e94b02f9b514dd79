/*
 * Checks the text reports made from configuration images. DiffImages gives one line per changed
 * field, in the image's order, and groups raw bytes outside the mapped fields into runs; with a
 * third argument of true it also reports changes that the default diff hides. ShowImage lists one
 * section or every section, giving each value with its meaning. SectionByKey maps JSON section
 * names to sections. Each test starts from a default image and edits it through the record
 * accessors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/image_report.h"
#include "cli_test_support.h"
#include "model/defaults.h"
#include "model/records.h"

namespace korvan::cli {
namespace {

// Every test starts from the image ResetToDefaults gives, so the expected "before" values are the
// defaults, such as creditThreshold 0 and RF input 0 named "RF IN1".
ConfigImage Defaults() {
    ConfigImage image;
    ResetToDefaults(image);
    return image;
}

TEST(DiffImages, OneLinePerChangedFieldInImageOrder) {
    const ConfigImage a = Defaults();
    ConfigImage b = a;
    // An unchanged copy yields no lines at all.
    EXPECT_TRUE(DiffImages(a, b).empty());

    IncomingNumber(b, 2).number().Set("420777123456");
    RfOutput(b, 3).ringAction().Set(kFunctionOn);
    RfInput(b, 3).rfAddress().Set(0x5A3C71);
    Service(b).creditThreshold().Set(50);
    Link(b, 0).openTime(2).Set(TimeField{0, 0, 0, 0, 0, 5, 0, 0});
    // Bits 0 and 6 of the mask, reported below as "IN1" and "RF IN3".
    Zone(b, 1).memberMask().Set(0x0041);
    Zone(b, 2).zoneName().Set("GARAGE");
    // Raw writes outside every mapped field. The two adjacent bytes form one run "9000-9001" shown
    // in hex, the lone byte is its own run, and the 20-byte run at 11000 is reported only by its
    // count.
    b.Data()[9000] = 0xAB;
    b.Data()[9001] = 0xCD;
    b.Data()[10000] = 1;
    for (std::size_t i = 11000; i < 11020; ++i) {
        b.Data()[i] = 0xFF;
    }

    const std::vector<std::string> expected = {
        R"(.incomingNumbers[2].number: "" → "420777123456")",
        R"(.rfOutputs[3].ringAction: "none" → "switch on")",
        R"(.rfInputs[3].rfAddress: "" → "5A3C71")",
        R"(.serviceSettings.creditThreshold: 0 → 50)",
        R"(.links[0].openTime[2]: "0:00:00" → "0:05:00")",
        R"(.zones[1].memberMask: [] → ["IN1", "RF IN3"])",
        R"(.zones[2].zoneName: "" → "GARAGE")",
        R"(.unmappedBytes["9000-9001"]: "0000" → "abcd")",
        R"(.unmappedBytes["10000"]: "00" → "01")",
        R"(.unmappedBytes["11000-11019"]: 20 bytes differ)",
    };
    EXPECT_EQ(DiffImages(a, b), expected);
}

// The date a page stores beside a time means nothing to the gateway: it differs only with all bytes.
TEST(DiffImages, DatesBesideTimesAndBytesBehindTextsOnlyWithAllBytes) {
    ConfigImage a = Defaults();
    Relay(a, 1).ringTime().Set(TimeField{2026, 12, 6, 12, 0, 0, 5, 0});
    ConfigImage b = a;
    // Only the date parts change and the time stays 0:00:05, so the default diff leaves this field
    // out; with all bytes it shows both days.
    Relay(b, 1).ringTime().Set(TimeField{2026, 12, 0, 13, 0, 0, 5, 0});
    RfInput(b, 0).name().Set("DOOR");
    EXPECT_EQ(DiffImages(a, b), std::vector<std::string>{R"(.rfInputs[0].name: "RF IN1" → "DOOR")"});
    const std::vector<std::string> all = {
        R"x(.relayOutputs[1].ringTime: "0:00:05 (shown 2026-12-12)" → "0:00:05 (shown 2026-12-13)")x",
        R"(.rfInputs[0].name: "RF IN1" → "DOOR")",
        R"(.unmappedBytes["4350"]: "00" → "31")",
    };
    // Passing true also reports the unmapped byte 4350, which the default diff hides as lying
    // behind a text.
    EXPECT_EQ(DiffImages(a, b, true), all);
}

TEST(ShowImage, ListsFieldsWithTheirMeaning) {
    ConfigImage image = Defaults();
    RfInput(image, 3).sensorType().Set(kSensorArmFob);
    RfInput(image, 3).targets().Set(1);  // the key fob's zone index
    RfInput(image, 3).rfAddress().Set(0xABCD);
    RfInput(image, 4).targets().Set(NumberBit(1) | NumberBit(6));
    RfInput(image, 0).name().Set("DOOR");
    Zone(image, 0).memberMask().Set(0x0011);  // IN1 and RF IN1
    Zone(image, 0).alarmOutput().Set(4);      // RF output 2
    Zone(image, 0).entryDelay().Set(30);
    Link(image, 5).closeTime(0).Set(TimeField{2026, 12, 6, 12, 0, 30, 15, 0});

    const std::string rf = ShowImage(image, Section::RfInputs);
    // rfind with position 0 is a prefix test: the section's title and JSON key come first.
    EXPECT_EQ(rf.rfind("RF inputs (.rfInputs)\n", 0), 0u);
    EXPECT_NE(rf.find("  .rfInputs[3]  #4  \"RF IN4\"\n"), std::string::npos);
    EXPECT_NE(rf.find("    sensorType          \"Fobrix ARM/DISARM\"\n"), std::string::npos);
    // A key fob's targets hold a zone index shown one-based: stored 1 reads "zone 2".
    EXPECT_NE(rf.find("    targets             \"zone 2\"\n"), std::string::npos);
    EXPECT_NE(rf.find("    rfAddress           \"00ABCD\"\n"), std::string::npos);
    // Any other sensor shows its targets as a list of the numbers whose bits are set.
    EXPECT_NE(rf.find("    targets             [1, 6]\n"), std::string::npos);
    EXPECT_EQ(rf.find("Zones"), std::string::npos);  // one section only

    const std::string all = ShowImage(image);
    // The member names and, beside them, the names the records carry now.
    EXPECT_NE(all.find("    memberMask          [\"IN1\", \"RF IN1\"]  (\"IN1\", \"DOOR\")\n"), std::string::npos);
    // Stored value 4 is named "RF OUT2", with the output's current record name in parentheses.
    EXPECT_NE(all.find("    alarmOutput         \"RF OUT2\"  (\"RF OUT2\")\n"), std::string::npos);
    EXPECT_NE(all.find("    entryDelay          30  (s)\n"), std::string::npos);
    EXPECT_NE(all.find("  .links[5]  #6  for input \"RF IN2\"\n"), std::string::npos);
    EXPECT_NE(all.find("    closeTime[0]        \"0:30:15 (shown 2026-12-12)\"\n"), std::string::npos);
    // Without a section the whole image is listed, down to the default gateway name.
    EXPECT_NE(all.find("    gatewayName         \"KORVAN-X5\"\n"), std::string::npos);
}

TEST(SectionByKey, TakesTheJsonNamesInAnyCase) {
    // Keys match in any case; a name that is no section, or an empty one, gives nullopt.
    EXPECT_EQ(SectionByKey("rfInputs"), Section::RfInputs);
    EXPECT_EQ(SectionByKey("SERVICESETTINGS"), Section::ServiceSettings);
    EXPECT_EQ(SectionByKey("reserved"), std::nullopt);
    EXPECT_EQ(SectionByKey(""), std::nullopt);
}

}  // namespace
}  // namespace korvan::cli
