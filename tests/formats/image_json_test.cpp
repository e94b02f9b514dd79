/*
 * Tests that a configuration image survives export to JSON and import back byte for byte, that
 * each kind of field is written in its readable form, and that bad documents are refused. Builders
 * make images from defaults, from every field set, from a short legacy file, from a saved fixture,
 * from random bytes and from texts with leftover bytes. The round-trip tests export each image,
 * import it into an image already holding other bytes, and compare every byte. Table rows pair an
 * edit of an image or document with a JSON pointer or error path and the expected value or
 * message. Every failed import must leave the target image as it was.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <random>
#include <string>

#include "formats/image_json.h"
#include "image_fixtures.h"
#include "model/defaults.h"
#include "model/gsm_file.h"
#include "model/records.h"

namespace korvan {
namespace {

using test::ArbitraryImage;
using test::BytesOf;
using test::FullImage;
namespace fs = std::filesystem;

// Every fixture file is found under this folder, which the build passes in as KORVAN_FIXTURES_DIR.
const fs::path kFixtureDir = KORVAN_FIXTURES_DIR;

ConfigImage DefaultImage() {
    ConfigImage image;
    ResetToDefaults(image);
    return image;
}

// EXPECT rather than ASSERT: a failed load is reported with the file name, but the caller still
// gets whatever the image holds.
ConfigImage LoadFixture(const char* name) {
    ConfigImage image;
    EXPECT_EQ(LoadGsmFile(kFixtureDir / name, image), FileResult::Ok) << name;
    return image;
}

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string, because
// the stream yields no characters.
std::string ReadFixtureText(const char* name) {
    std::ifstream in(kFixtureDir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An 8 KB file as older gateways wrote it, loaded as the window loads it.
ConfigImage LegacyImage() {
    // A random suffix keeps runs that happen at the same time from sharing one folder.
    const auto dir = fs::temp_directory_path() / ("korvan-legacy-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // A full random image is cut to kLegacyImageSize bytes, so the file has the shorter length
    // that older gateways wrote.
    auto bytes = BytesOf(ArbitraryImage(8));
    bytes.resize(kLegacyImageSize);
    test::WriteBytes(dir / "old.gsm", bytes);
    ConfigImage image = ArbitraryImage(99);  // every byte is replaced or zeroed by the load
    EXPECT_EQ(LoadGsmFile(dir / "old.gsm", image), FileResult::Ok);
    // The folder and its file are removed before returning; the loaded image stays in memory.
    fs::remove_all(dir);
    return image;
}

// A text with bytes after its terminator, and another without a terminator at all.
ConfigImage LeftoverTextBytes() {
    ConfigImage image = DefaultImage();
    // The longer name is written first, so the shorter one on the next line only covers its start.
    Relay(image, 0).name().Set("A LONG RELAY NAME");
    Relay(image, 0).name().Set("SHORT");  // "NAME" and more stay behind the terminator
    auto code = Service(image).creditCode();
    std::fill_n(code.Bytes(), 10, std::uint8_t{'9'});
    return image;
}

// Every field drawn from its readable values (names, members, page times with and without a date)
// or from any stored value, so that both forms of every kind meet in one document.
ConfigImage MixedImage(unsigned seed) {
    // The seed drives both the random bytes and the coin, so a seed gives the same image on every
    // run.
    std::mt19937 rng(seed);
    ConfigImage image = ArbitraryImage(seed);
    // A fair coin decides, for each element of each field, whether it keeps random bytes or gets a
    // readable value.
    const auto coin = [&] { return rng() % 2 == 0; };
    // Walks every record kind in the field table, every record of its section and every element n
    // of a field with several elements. RecordOffset gives the start of record i.
    for (const RecordInfo& record : FieldTable()) {
        for (std::size_t i = 0; i < SectionOf(record.section).records; ++i) {
            std::uint8_t* bytes = image.Data().data() + RecordOffset(record.section, i);
            for (const FieldInfo& f : record.fields) {
                for (std::size_t n = 0; n < f.count; ++n) {
                    if (coin()) {
                        continue;  // keeps its random bytes
                    }
                    switch (f.kind) {
                        case FieldKind::Code:
                            // Takes a random entry of the field's choice list, so the stored code
                            // has a name.
                            WriteInteger(bytes, f, n, f.choices->choices[rng() % f.choices->choices.size()].value);
                            break;
                        case FieldKind::BitMask:
                            // Sets bits only among the lowest members.size() bits, so every set
                            // bit is a named member. With three members the mask is 0x7.
                            WriteInteger(bytes, f, n, rng() & ((1u << f.members->members.size()) - 1));
                            break;
                        case FieldKind::Flag:
                            // Only 0 or 1, the two values a flag writes as false or true.
                            WriteInteger(bytes, f, n, rng() % 2);
                            break;
                        case FieldKind::RfAddress:
                            // Half are zero, written as an empty text. The rest fit in 24 bits,
                            // written as six hexadecimal digits.
                            WriteInteger(bytes, f, n, coin() ? 0 : rng() & 0xFFFFFF);
                            break;
                        case FieldKind::Time: {
                            // Minute and second stay below 60, so the time has its page form.
                            const auto minute = static_cast<std::uint16_t>(rng() % 60);
                            const auto second = static_cast<std::uint16_t>(rng() % 60);
                            TimeRef<std::uint8_t>(bytes + f.offset + n * f.width)
                                .Set(coin() ? TimeField{0, 0, 0, 0, 0, minute, second, 0}
                                            : TimeField{2027, 2, 0, 28, 0, minute, second, 0});
                            break;
                        }
                        // Numbers and texts keep their random bytes; those already cover every
                        // value.
                        default:
                            break;
                    }
                }
            }
        }
    }
    return image;
}

// Pairs a name, used in failure messages, with a builder that each test calls to get a fresh
// image.
struct Fixture {
    const char* name;
    std::function<ConfigImage()> make;
};

const Fixture kFixtures[] = {
    {"default image", DefaultImage},
    {"every field set", FullImage},
    {"legacy 8 KB file", LegacyImage},
    {"a configuration as the window saves it", [] { return LoadFixture("opened.gsm"); }},
    {"arbitrary bytes", [] { return ArbitraryImage(1); }},
    {"bytes after a terminator, text without one", LeftoverTextBytes},
};

TEST(ImageJson, ExportThenImportGivesBackEveryByte) {
    for (const Fixture& f : kFixtures) {
        const ConfigImage original = f.make();
        // The target starts with other random bytes, so any byte the import fails to write shows
        // up as a difference.
        ConfigImage back = ArbitraryImage(77);
        // Goes through text, so both writing and parsing the JSON are covered.
        const auto error = ImportImageText(ExportImageText(original), back);
        // gtest builds the streamed message only when the assertion fails, so error is
        // dereferenced only when it holds an error.
        ASSERT_FALSE(error) << f.name << ": " << error->Text();
        EXPECT_EQ(BytesOf(back), BytesOf(original)) << f.name;
    }
}

// Random bytes put values with no name in every field and unmapped bytes (after a text's
// terminator, in reserved places) on both sides of fixed fields; mixed images put the named forms
// among them.
TEST(ImageJson, EveryArbitraryImageComesBackByteForByte) {
    // Each of 40 seeds is checked twice: as pure random bytes, and mixed with readable values.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        for (const ConfigImage& original : {ArbitraryImage(seed), MixedImage(seed)}) {
            ConfigImage back;
            const auto error = ImportImageText(ExportImageText(original), back);
            ASSERT_FALSE(error) << "seed " << seed << ": " << error->Text();
            ASSERT_EQ(BytesOf(back), BytesOf(original)) << "seed " << seed;
        }
    }
}

// One row per kind of value and form: the field as the typed view sets it, and the value the
// export writes for it.
struct Readable {
    const char* name;
    std::function<void(ConfigImage&)> set;
    const char* pointer;  // where the value lies, as a JSON pointer
    // Compared exactly with the JSON value the export writes at pointer.
    Json expected;
};

const Readable kReadable[] = {
    {"flag set", [](ConfigImage& i) { OutgoingNumber(i, 1).inUse().Set(1); }, "/outgoingNumbers/1/inUse", true},
    {"flag clear", [](ConfigImage&) {}, "/outgoingNumbers/1/serviceNumber", false},
    {"flag with another value", [](ConfigImage& i) { OutgoingNumber(i, 1).serviceNumber().Set(7); },
     "/outgoingNumbers/1/serviceNumber", 7},
    {"code by name", [](ConfigImage& i) { RfOutput(i, 3).ringAction().Set(kFunctionOn); },
     "/rfOutputs/3/ringAction", "switch on"},
    {"code outside its list", [](ConfigImage& i) { Relay(i, 1).ringAction().Set(9); }, "/relayOutputs/1/ringAction",
     9},
    {"incoming priority by its own code", [](ConfigImage& i) { IncomingNumber(i, 0).priority().Set(4); },
     "/incomingNumbers/0/priority", "priority 3"},
    {"incoming priority with no name", [](ConfigImage& i) { IncomingNumber(i, 0).priority().Set(3); },
     "/incomingNumbers/0/priority", 3},
    {"output of a link action", [](ConfigImage& i) { Link(i, 5).closeTarget(2).Set(4); },
     "/links/5/closeTarget/2", "RF OUT2"},
    {"sensor type", [](ConfigImage& i) { RfInput(i, 0).sensorType().Set(kSensorTqmIn); }, "/rfInputs/0/sensorType",
     "TQM-4 - IN"},
    {"numbered members", [](ConfigImage& i) { Relay(i, 0).ringPriorities().Set(0x05); },
     "/relayOutputs/0/ringPriorities", Json::array({1, 3})},
    {"no members", [](ConfigImage&) {}, "/relayOutputs/0/smsPriorities", Json::array()},
    {"bits outside the members", [](ConfigImage& i) { Relay(i, 0).smsPriorities().Set(0x84); },
     "/relayOutputs/0/smsPriorities", 0x84},
    {"named members", [](ConfigImage& i) { Zone(i, 0).memberMask().Set(0x0041); }, "/zones/0/memberMask",
     Json::array({"IN1", "RF IN3"})},
    {"event members", [](ConfigImage& i) { Service(i).smsFlags().Set(kSmsSignalRestored | kSmsLowCredit); },
     "/serviceSettings/smsFlags", Json::array({"signal restored", "low credit"})},
    {"outputs of a report", [](ConfigImage& i) { StatusReport(i, 4).outputMask().Set(0x0802); },
     "/statusReports/4/outputMask", Json::array({"OUT2", "RF OUT10"})},
    {"key fob's zone",
     [](ConfigImage& i) {
         // The sensor type is set first. Only for this type is targets written as a zone name; the
         // row "numbers of another sensor" shows the other form.
         RfInput(i, 2).sensorType().Set(kSensorArmFob);
         // Stored 1 is written "zone 2": names count from 1, stored values from 0.
         RfInput(i, 2).targets().Set(1);
     },
     "/rfInputs/2/targets", "zone 2"},
    {"key fob's zone out of range",
     [](ConfigImage& i) {
         RfInput(i, 2).sensorType().Set(kSensorArmFob);
         // Stored 3 would be a fourth zone, which has no name, so the number is kept.
         RfInput(i, 2).targets().Set(3);
     },
     "/rfInputs/2/targets", 3},
    {"numbers of another sensor", [](ConfigImage& i) { RfInput(i, 2).targets().Set(NumberBit(1) | NumberBit(6)); },
     "/rfInputs/2/targets", Json::array({1, 6})},
    {"number", [](ConfigImage& i) { Zone(i, 2).alarmLength().Set(300); }, "/zones/2/alarmLength", 300},
    {"8-bit text", [](ConfigImage& i) { Service(i).gatewayName().Set("GAR\xC1GE"); }, "/serviceSettings/gatewayName",
     "GAR\u00C1GE"},
    {"telephone number", [](ConfigImage& i) { IncomingNumber(i, 4).number().Set("420603111222"); },
     "/incomingNumbers/4/number", "420603111222"},
    {"time of a new image", [](ConfigImage&) {}, "/relayOutputs/0/ringTime", "0:00:00"},
    {"time as the page shows it", [](ConfigImage& i) { Relay(i, 0).ringTime().Set({0, 0, 0, 0, 0, 0, 5, 0}); },
     "/relayOutputs/0/ringTime", "0:00:05"},
    {"time with the day it was shown",
     [](ConfigImage& i) { Link(i, 2).closeTime(1).Set({2026, 12, 6, 12, 0, 30, 15, 0}); }, "/links/2/closeTime/1",
     "0:30:15 (shown 2026-12-12)"},
    {"time with a day of week not the date's",
     [](ConfigImage& i) { Link(i, 2).openTime(0).Set({2026, 12, 3, 12, 0, 30, 15, 0}); }, "/links/2/openTime/0",
     Json::parse(R"({"time": "0:30:15", "year": 2026, "month": 12, "dayOfWeek": 3, "day": 12, "hour": 0,
                     "minute": 30, "second": 15, "milliseconds": 0})")},
    {"time out of range",
     [](ConfigImage& i) { RfOutput(i, 9).delayOffTime().Set({0, 0, 0, 0, 0, 75, 0, 0}); },
     "/rfOutputs/9/delayOffTime",
     Json::parse(R"({"year": 0, "month": 0, "dayOfWeek": 0, "day": 0, "hour": 0, "minute": 75, "second": 0,
                     "milliseconds": 0})")},
    {"no RF address", [](ConfigImage&) {}, "/rfOutputs/0/rfAddress", ""},
    {"RF address", [](ConfigImage& i) { RfOutput(i, 0).rfAddress().Set(0xABCD); }, "/rfOutputs/0/rfAddress",
     "00ABCD"},
    {"RF address beyond 24 bits", [](ConfigImage& i) { RfInput(i, 9).rfAddress().Set(0x12345678); },
     "/rfInputs/9/rfAddress", "12345678"},
    {"unmapped bytes as offset ranges",
     [](ConfigImage& i) {
         // Nine characters written first, so the shorter name on the next line leaves four of them
         // behind its terminator.
         Service(i).gatewayName().Set("KORVAN-X5");
         // "GATE" and its terminator cover five bytes. The leftover four land at 5260-5263, as the
         // expected value shows, so the name starts at offset 5255.
         Service(i).gatewayName().Set("GATE");  // "N-X5" stays behind the terminator
         // This byte and the one at 9003 are written as one range, "9000-9003". The two zero bytes
         // between them go into the hex text as "00".
         i.Data()[9000] = 0x7F;
         i.Data()[9003] = 0x01;
         // A single byte is keyed by its offset alone, not by a range.
         i.Data()[12000] = 0xFF;
     },
     "/unmappedBytes", Json::parse(R"({"5260-5263": "4e2d5835", "9000-9003": "7f000001", "12000": "ff"})")},
};

TEST(ImageJson, ExportWritesEachKindReadablyAndKeepsWhatHasNoName) {
    for (const Readable& r : kReadable) {
        ConfigImage image;
        // Cleared, so the only non-zero bytes are those the row sets.
        image.Clear();
        r.set(image);
        const Json doc = ExportImage(image);
        // at() throws when the pointer names no member, which fails the test.
        EXPECT_EQ(doc.at(Json::json_pointer(r.pointer)), r.expected) << r.name;
        ConfigImage back;
        const auto error = ImportImage(doc, back);
        ASSERT_FALSE(error) << r.name << ": " << error->Text();
        // The whole image must come back, not just the field under test.
        EXPECT_EQ(back, image) << r.name;
    }
    const Json doc = ExportImage(DefaultImage());
    EXPECT_EQ(doc["format"], "korvan-configuration");
    EXPECT_EQ(doc["formatVersion"], 2);
    // The rfInputs section holds 10 records.
    EXPECT_EQ(doc["rfInputs"].size(), 10u);
}

// The JSON fixtures are checked against the .gsm fixtures of the same configuration.
TEST(ImageJson, VersionOneDocumentsStillImport) {
    const struct {
        const char* json;
        const char* gsm;
    } cases[] = {{"opened-v1.json", "opened.gsm"}, {"arbitrary-v1.json", "arbitrary.gsm"}};
    for (const auto& c : cases) {
        // The import starts from an image with every field set, so matching the loaded file proves
        // the import writes every byte.
        ConfigImage image = FullImage();
        const auto error = ImportImageText(ReadFixtureText(c.json), image);
        ASSERT_FALSE(error) << c.json << ": " << error->Text();
        EXPECT_EQ(BytesOf(image), BytesOf(LoadFixture(c.gsm))) << c.json;
    }
}

TEST(ImageJson, ImportRefusesAnyDepthOfNestingAndSaysWhere) {
    // Far deeper than the limit of 8 levels the error names. This checks that the depth is
    // refused, whatever it is.
    constexpr std::size_t kDeep = 100000;
    const std::string open(kDeep, '['), close(kDeep, ']');
    std::string deepMember = ExportImageText(DefaultImage());
    // The first "entryDelay" in the exported text belongs to zones[0], which fixes the path the
    // error must name.
    const std::string member = "\"entryDelay\": ";  // the first one is zones[0]'s
    const std::size_t at = deepMember.find(member);
    ASSERT_NE(at, std::string::npos);
    const std::size_t value = at + member.size();
    // The length find(',', value) - value covers the old value up to the next comma. It is
    // replaced with 100000 nested lists around 1.
    deepMember.replace(value, deepMember.find(',', value) - value, open + "1" + close);
    std::string deepObjects;
    for (std::size_t i = 0; i < kDeep; ++i) {
        // 100000 objects, each opening the next under key "a", and none of them closed.
        deepObjects += "{\"a\":";
    }
    const struct {
        const char* name;
        std::string text;
        std::string path;  // the start of the path the error names
    } cases[] = {
        {"a member nested deep", deepMember, ".zones[0].entryDelay[0]"},
        {"lists never closed", open, "[0][0]"},
        {"objects never closed", deepObjects, ".a.a.a"},
    };
    for (const auto& c : cases) {
        ConfigImage image = FullImage();
        // A copy to check that a refused import leaves the image unchanged.
        const ConfigImage before = image;
        const auto error = ImportImageText(c.text, image);
        ASSERT_TRUE(error) << c.name;
        // Only the start of the path is checked, since the path may go deeper than the limit.
        EXPECT_TRUE(error->path.starts_with(c.path)) << c.name << ": " << error->Text();
        EXPECT_NE(error->message.find("nested more than 8 levels"), std::string::npos) << c.name << ": " << error->Text();
        EXPECT_EQ(image, before) << c.name;
    }
}

TEST(ImageJson, FieldsCoverEveryByteExceptTheReservedOnes) {
    // Every text unterminated and every number non-zero: only bytes of no field stay unmapped.
    ConfigImage image;
    std::fill(image.Data().begin(), image.Data().end(), std::uint8_t{'A'});
    const ConfigImage rest = UnmappedBytes(image);
    std::bitset<kImageSize> reserved;
    // Five bytes, 5279 to 5283.
    for (std::size_t i = 5279; i <= 5283; ++i) {
        reserved[i] = true;  // inside the service settings
    }
    for (std::size_t z = 0; z < 3; ++z) {
        for (std::size_t i = 40; i < 48; ++i) {
            // Three zones, 72 bytes apart from offset 7124. Bytes 40 to 47 of each are reserved.
            // For zone 1, that is 7124 + 72 + 40 = 7236 up to 7243.
            reserved[7124 + 72 * z + i] = true;  // inside each zone
        }
    }
    // From 8250 to the end of the image.
    for (std::size_t i = 8250; i < kImageSize; ++i) {
        reserved[i] = true;  // the tail
    }
    for (std::size_t i = 0; i < kImageSize; ++i) {
        // A byte is non-zero in the result exactly when it is reserved; IsReservedByte must agree
        // with the same list.
        ASSERT_EQ(rest.Data()[i] != 0, reserved[i]) << "byte " << i;
        ASSERT_EQ(IsReservedByte(i), reserved[i]) << "byte " << i;
    }
}

// Changes one member of an exported document.
using Edit = std::function<void(Json&)>;

struct ErrorCase {
    const char* name;
    Edit edit;
    std::string path;
    std::string message;  // a part of the message
};

const ErrorCase kErrors[] = {
    {"unknown code name", [](Json& d) { d["rfOutputs"][3]["ringAction"] = "switch"; }, ".rfOutputs[3].ringAction",
     R"(expected one of "none", "switch on", "switch off", "impulse relay", "delay off", "delay on" (or a stored number), found "switch")"},
    {"code as true", [](Json& d) { d["rfInputs"][3]["sensorType"] = true; }, ".rfInputs[3].sensorType",
     "found true or false"},
    {"code number out of range", [](Json& d) { d["incomingNumbers"][29]["priority"] = 256; },
     ".incomingNumbers[29].priority", "out of range: 256 (at most 255)"},
    {"unknown member", [](Json& d) { d["zones"][0]["memberMask"] = {"IN1", "IN5"}; }, ".zones[0].memberMask",
     "\"IN5\" is none of them"},
    {"priority beyond 3", [](Json& d) { d["relayOutputs"][0]["ringPriorities"] = {1, 4}; },
     ".relayOutputs[0].ringPriorities", "expected a list of 1, 2, 3 (or a stored number); 4 is none of them"},
    {"member twice", [](Json& d) { d["tavrelActions"][2]["smsPriorities"] = {2, 2}; },
     ".tavrelActions[2].smsPriorities", "2 is listed twice"},
    {"mask as a text", [](Json& d) { d["statusReports"][0]["inputMask"] = "IN1"; }, ".statusReports[0].inputMask",
     "found a text"},
    {"zone name for another mask", [](Json& d) { d["wiredInputs"][0]["targets"] = "zone 1"; },
     ".wiredInputs[0].targets", "found a text"},
    {"unknown zone",
     [](Json& d) {
         // The sensor type is made a key fob, so targets is read as a zone name. "zone 4" is not
         // among the three zones.
         d["rfInputs"][1]["sensorType"] = "Fobrix ARM/DISARM";
         d["rfInputs"][1]["targets"] = "zone 4";
     },
     ".rfInputs[1].targets", R"(expected one of "zone 1", "zone 2", "zone 3" as sensorType is "Fobrix ARM/DISARM")"},
    {"mask number out of range", [](Json& d) { d["zones"][1]["ncMask"] = 65536; }, ".zones[1].ncMask",
     "at most 65535"},
    {"flag as a text", [](Json& d) { d["outgoingNumbers"][0]["inUse"] = "yes"; }, ".outgoingNumbers[0].inUse",
     "expected true or false, found a text"},
    {"number as a text", [](Json& d) { d["zones"][0]["entryDelay"] = "30"; }, ".zones[0].entryDelay",
     "expected a number, found a text"},
    {"negative number", [](Json& d) { d["serviceSettings"]["creditThreshold"] = -1; },
     ".serviceSettings.creditThreshold", "at least 0"},
    {"fraction", [](Json& d) { d["zones"][0]["alarmPause"] = 1.5; }, ".zones[0].alarmPause", "whole number"},
    {"time not as the page shows it", [](Json& d) { d["relayOutputs"][1]["ringTime"] = "5 s"; },
     ".relayOutputs[1].ringTime", "expected a time as the page shows it"},
    {"time with minutes out of range", [](Json& d) { d["links"][0]["closeTime"][1] = "0:60:00"; },
     ".links[0].closeTime[1]", "found \"0:60:00\""},
    {"time shown on no real day", [](Json& d) { d["links"][0]["closeTime"][2] = "0:00:05 (shown 2026-02-30)"; },
     ".links[0].closeTime[2]", "expected a time"},
    {"time text that disagrees with its members",
     [](Json& d) {
         // The text says 9 seconds while the member holds 5. The error names the .time member and
         // the value the members give.
         d["links"][13]["openTime"][2] = Json::parse(R"({"time": "0:00:09", "year": 1, "month": 1, "dayOfWeek": 9,
             "day": 1, "hour": 0, "minute": 0, "second": 5, "milliseconds": 0})");
     },
     ".links[13].openTime[2].time", "expected \"0:00:05\" as hour, minute and second hold"},
    {"time member out of range",
     [](Json& d) {
         // No time text here, so the member itself is checked; 65536 does not fit.
         d["links"][13]["openTime"][2] = Json::parse(R"({"year": 1, "month": 1, "dayOfWeek": 9,
             "day": 1, "hour": 0, "minute": 0, "second": 65536, "milliseconds": 0})");
     },
     ".links[13].openTime[2].second", "out of range"},
    {"text too long", [](Json& d) { d["serviceSettings"]["creditCode"] = "12345678901"; },
     ".serviceSettings.creditCode", "at most 9"},
    {"character without an 8-bit form", [](Json& d) { d["relayOutputs"][0]["name"] = "\u0416"; },
     ".relayOutputs[0].name", "U+0416"},
    {"RF address not hexadecimal", [](Json& d) { d["rfOutputs"][2]["rfAddress"] = "12G4"; },
     ".rfOutputs[2].rfAddress", "hexadecimal"},
    {"RF address as a number", [](Json& d) { d["rfOutputs"][2]["rfAddress"] = 1234; }, ".rfOutputs[2].rfAddress",
     "found a number"},
    {"unsupported format version", [](Json& d) { d["formatVersion"] = 3; }, ".formatVersion",
     "this tool reads versions 1 and 2"},
    {"another format", [](Json& d) { d["format"] = "something-else"; }, ".format", "korvan-configuration"},
    {"unknown field in a record", [](Json& d) { d["rfInputs"][3]["colour"] = "red"; }, ".rfInputs[3].colour",
     "unknown field"},
    {"unknown field at the top", [](Json& d) { d["extra"] = 1; }, ".extra", "unknown field"},
    {"missing field", [](Json& d) { d["tavrelActions"][9].erase("openSms"); }, ".tavrelActions[9].openSms",
     "missing field"},
    {"missing section", [](Json& d) { d.erase("links"); }, ".links", "missing field"},
    {"too few records", [](Json& d) { d["outgoingNumbers"].erase(5); }, ".outgoingNumbers",
     "expected 6 records, found 5"},
    {"link action list too short", [](Json& d) { d["links"][0]["closeTarget"].erase(2); }, ".links[0].closeTarget",
     "list of 3"},
    {"unmapped byte on a code", [](Json& d) { d["unmappedBytes"]["654"] = "01"; }, ".unmappedBytes[\"654\"]",
     "number field"},
    {"unmapped byte on a time", [](Json& d) { d["unmappedBytes"]["657-658"] = "0102"; },
     ".unmappedBytes[\"657-658\"]", "byte 657 belongs to a number field"},
    {"unmapped range of another length", [](Json& d) { d["unmappedBytes"]["9000-9002"] = "0102"; },
     ".unmappedBytes[\"9000-9002\"]", "the range holds 3 bytes, the text 2"},
    {"unmapped range backwards", [](Json& d) { d["unmappedBytes"]["9002-9000"] = "010203"; },
     ".unmappedBytes[\"9002-9000\"]", "ends before it begins"},
    {"unmapped range not of offsets", [](Json& d) { d["unmappedBytes"]["9000-x"] = "01"; },
     ".unmappedBytes[\"9000-x\"]", "a range of them"},
    {"unmapped bytes past the end", [](Json& d) { d["unmappedBytes"]["12287"] = "0102"; },
     ".unmappedBytes[\"12287\"]", "past the end"},
    {"not an object", [](Json& d) { d = Json::array(); }, "", "expected a JSON object"},
};

// The errors of version 1, whose values are stored numbers and time members.
const ErrorCase kVersionOneErrors[] = {
    {"text where a number belongs", [](Json& d) { d["rfInputs"][3]["sensorType"] = "7"; }, ".rfInputs[3].sensorType",
     "expected a number, found a text"},
    {"number where a text belongs", [](Json& d) { d["zones"][1]["zoneName"] = 5; }, ".zones[1].zoneName",
     "expected a text, found a number"},
    {"byte out of range", [](Json& d) { d["incomingNumbers"][29]["priority"] = 256; },
     ".incomingNumbers[29].priority", "out of range: 256 (at most 255)"},
    {"a name, which version 1 does not know", [](Json& d) { d["relayOutputs"][0]["ringAction"] = "switch on"; },
     ".relayOutputs[0].ringAction", "expected a number, found a text"},
    {"time member out of range", [](Json& d) { d["links"][13]["openTime"][2]["second"] = 65536; },
     ".links[13].openTime[2].second", "out of range"},
    {"time as a text", [](Json& d) { d["links"][13]["openTime"][2] = "0:00:05"; }, ".links[13].openTime[2]",
     "expected a time object"},
    {"unknown field in a time", [](Json& d) { d["relayOutputs"][1]["ringTime"]["hours"] = 1; },
     ".relayOutputs[1].ringTime.hours", "unknown field"},
    {"RF address without digits", [](Json& d) { d["rfInputs"][4]["rfAddress"] = ""; }, ".rfInputs[4].rfAddress",
     "1 to 8 digits"},
    {"missing format version", [](Json& d) { d.erase("formatVersion"); }, ".formatVersion", "missing"},
    {"unmapped range, which version 1 does not know", [](Json& d) { d["unmappedBytes"]["9000-9001"] = "0102"; },
     ".unmappedBytes[\"9000-9001\"]", "expected an image offset"},
    {"unmapped bytes not hexadecimal", [](Json& d) { d["unmappedBytes"]["9000"] = "abc"; },
     ".unmappedBytes[\"9000\"]", "even number of hexadecimal digits"},
};

// Works on a copy, so each case edits a fresh document. The import goes into an image with every
// field set, which must come out unchanged.
void ExpectRejected(const ErrorCase& c, const Json& original) {
    Json doc = original;
    c.edit(doc);
    ConfigImage image = FullImage();
    const ConfigImage before = image;
    const auto error = ImportImage(doc, image);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->path, c.path) << c.name << ": " << error->Text();
    EXPECT_NE(error->message.find(c.message), std::string::npos) << c.name << ": " << error->Text();
    EXPECT_EQ(image, before) << c.name;
}

TEST(ImageJson, ImportRejectsBadMembersAndNamesTheirPath) {
    const Json doc = ExportImage(DefaultImage());
    for (const ErrorCase& c : kErrors) {
        ExpectRejected(c, doc);
    }
    // Version 1 errors are made by editing a version 1 fixture, since only that version stores
    // plain numbers and time members.
    const Json versionOne = Json::parse(ReadFixtureText("opened-v1.json"));
    for (const ErrorCase& c : kVersionOneErrors) {
        ExpectRejected(c, versionOne);
    }
}

TEST(ImageJson, ImportRejectsTextThatIsNotAConfigurationDocument) {
    // One image serves every case; none of these texts parse as a document.
    ConfigImage image;
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"formatVersion\": 2,", "not valid JSON: parse error at line 1"},
        {"", "not valid JSON"},
        {R"({"formatVersion": 2, "formatVersion": 2})", "\"formatVersion\" appears twice"},
        {R"({"rfInputs": [{"sensorType": 1e999999}]})", "not valid JSON: number overflow parsing '1e999999'"},
    };
    for (const auto& c : cases) {
        const auto error = ImportImageText(c.text, image);
        ASSERT_TRUE(error) << c.text;
        // Matched against the whole Text(), not only the message.
        EXPECT_NE(error->Text().find(c.message), std::string::npos) << error->Text();
    }
}

TEST(ImageJson, EditedValuesAreStoredAsThePagesStoreThem) {
    // Starts from an image holding leftover bytes behind one text and an unterminated text in
    // another.
    const ConfigImage original = LeftoverTextBytes();
    Json doc = ExportImage(original);
    EXPECT_EQ(doc["relayOutputs"][0]["name"], "SHORT");
    EXPECT_EQ(doc["serviceSettings"]["creditCode"], "9999999999");  // all ten bytes, no terminator

    // A longer text replaces what lay behind the old terminator, up to its own terminator.
    doc["relayOutputs"][0]["name"] = "GATE MOTOR";
    // Shorter than the nine characters the credit code accepts. The terminator now ends the ten
    // '9' bytes of the original.
    doc["serviceSettings"]["creditCode"] = "*101#";
    doc["rfInputs"][0]["rfAddress"] = "5a3c71";  // either case
    doc["rfOutputs"][3]["ringAction"] = "delay on";
    doc["zones"][1]["memberMask"] = {"RF IN10", "IN2"};  // in any order
    doc["links"][2]["openTime"][0] = "0:45:00 (shown 2027-02-28)";
    doc["outgoingNumbers"][5]["inUse"] = true;
    // A fresh target. ImportImage returns an empty result on success.
    ConfigImage image;
    ASSERT_FALSE(ImportImage(doc, image));
    EXPECT_EQ(Relay(image, 0).name().Get(), "GATE MOTOR");
    EXPECT_EQ(Service(image).creditCode().Get(), "*101#");
    EXPECT_EQ(RfInput(image, 0).rfAddress().Get(), 0x5A3C71u);
    EXPECT_EQ(RfOutput(image, 3).ringAction().Get(), kFunctionDelayOn);
    // "IN2" is bit 1 and "RF IN10" is bit 13, which together give 0x2002.
    EXPECT_EQ(Zone(image, 1).memberMask().Get(), 0x2002);
    EXPECT_EQ(Link(image, 2).openTime(0).Get(), (TimeField{2027, 2, 0, 28, 0, 45, 0, 0}));  // a Sunday
    EXPECT_EQ(OutgoingNumber(image, 5).inUse().Get(), 1);
    // The bytes after the new terminator keep what the file held, as after typing on a page.
    const auto name = Relay(image, 0).name();
    // "GATE MOTOR" covers bytes 0 to 9, with its terminator at 10. Bytes 11 to 17 still hold "Y
    // NAME" and the terminator from "A LONG RELAY NAME", carried in the document's unmapped bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.Bytes()) + 11, 7), std::string("Y NAME\0", 7));
}

}  // namespace
}  // namespace korvan
