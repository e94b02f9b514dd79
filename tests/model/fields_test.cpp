/*
 * Tests the helpers that read and write single fields and convert values for display. Text fields
 * are checked by direct byte writes into record 0's number field, which these tests place at image
 * bytes 2 to 17, with byte 18 in the next record. RF addresses are formatted and parsed in the low
 * 24 bits. The remaining tests check the priority codes, input and output bit numbering, and time
 * normalisation, each by worked values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/config_image.h"
#include "model/records.h"
#include "model/rf_address.h"

namespace korvan {
namespace {

TEST(TextField, ReadStopsAtTerminatorOrFieldEnd) {
    ConfigImage img;
    auto number = IncomingNumber(img, 0).number();
    // The two literals join into the bytes '1', '2', '3', 0, '9', '9', so the read must stop at
    // the embedded terminator.
    std::memcpy(img.Data().data() + 2,
                "123\0"
                "99",
                6);
    EXPECT_EQ(number.Get(), "123");
    // Sixteen digits and no terminator: the read takes exactly the field's sixteen bytes.
    std::memset(img.Data().data() + 2, '7', 16);
    img.Data()[18] = '1';  // the next record's inUse byte must not be read as text
    EXPECT_EQ(number.Get(), std::string(16, '7'));
}

TEST(TextField, WriteKeepsWidthMinusOneAndLeavesBytesAfterTerminator) {
    ConfigImage img;
    auto number = IncomingNumber(img, 0).number();
    // Nineteen digits keep only fifteen, and the terminator goes in byte 2 + 15, the field's last
    // byte.
    number.Set("1234567890123456789");
    EXPECT_EQ(number.Get(), "123456789012345");
    EXPECT_EQ(img.Data()[2 + 15], 0);
    EXPECT_EQ(img.Data()[18], 0);  // nothing beyond the field

    number.Set("42");
    EXPECT_EQ(number.Get(), "42");
    EXPECT_EQ(img.Data()[2 + 3], '4');  // stale characters after the terminator stay
    // Entered follows whether the stored text is non-empty.
    EXPECT_TRUE(number.Entered());
    number.Set("");
    EXPECT_FALSE(number.Entered());
}

TEST(RfAddressText, Format) {
    // Zero is shown as empty. Any other value is shown as six uppercase hexadecimal digits, padded
    // with zeros.
    EXPECT_EQ(FormatRfAddress(0), "");
    EXPECT_EQ(FormatRfAddress(0xABCD), "00ABCD");
    EXPECT_EQ(FormatRfAddress(0xFFFFFF), "FFFFFF");
    EXPECT_EQ(FormatRfAddressWithSuffix(0x12AB, 1), "0012AB/1");
    EXPECT_EQ(FormatRfAddressWithSuffix(0, 1), "");
}

// Held values may carry bits above the 24-bit address. They are not shown, and parsing the shown
// text gives back just the low 24 bits. For example, 0x01ABCDEF shows as "ABCDEF", which parses to
// 0xABCDEF.
TEST(RfAddressText, BitsAboveTheAddressAreNotShownAndTheTextReadsBack) {
    struct Case {
        std::uint32_t held;
        const char* shown;
    };
    const Case cases[] = {
        {0x01ABCDEF, "ABCDEF"},
        {0xFF000123, "000123"},
        {0x01000000, ""},  // nothing of the address is set
    };
    for (const Case& c : cases) {
        const std::string shown = FormatRfAddress(c.held);
        EXPECT_EQ(shown, c.shown) << std::hex << c.held;
        // For 0x01000000 the text is empty, and empty parses to 0. That matches 0x01000000 &
        // 0xFFFFFF, so the fallback 0x555555 is never returned here.
        EXPECT_EQ(ParseRfAddress(shown, 0x555555), c.held & 0xFFFFFFu) << std::hex << c.held;
    }
    EXPECT_EQ(FormatRfAddressWithSuffix(0x01ABCDEF, 2), "ABCDEF/2");
    EXPECT_EQ(FormatRfAddressWithSuffix(0x01000000, 2), "");
}

TEST(RfAddressText, ParseLikeHexScan) {
    // This is returned only when the text holds no number at all.
    constexpr std::uint32_t kOld = 0x123456;
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"", 0},                 // empty stores 0
        {"ABC", 0xABC},          //
        {"abc", 0xABC},          // either case
        {"  1F", 0x1F},          // blanks skipped
        {"00ABCD", 0xABCD},      //
        {"12AB/1", 0x12AB},      // stops at the first non-digit
        {"1234567", 0x123456},   // only six characters count
        {"ABCDEF12", 0xABCDEF},  //
        {"0x1F", 0x1F},          // scan-style prefix
        {"XYZ", kOld},           // no number: unchanged
        {"   ", kOld},           // blanks only: no number
        {"/1", kOld},            //
        {"-1", 0xFFFFFF},        // a sign is scanned, the result kept to 24 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseRfAddress(c.text, kOld), c.expected) << '"' << c.text << '"';
    }
}

// Positions 0, 1 and 2 map to codes 1, 2 and 4. Going back, codes 0 and 1 give position 0, code 2
// gives position 1, and any code from 3 up gives position 2.
TEST(PriorityConversion, PositionsAndCodes) {
    EXPECT_EQ(PriorityCodeFromPosition(0), 1);
    EXPECT_EQ(PriorityCodeFromPosition(1), 2);
    EXPECT_EQ(PriorityCodeFromPosition(2), 4);
    EXPECT_EQ(PriorityCodeFromPosition(-1), 4);  // no selection counts as "any other position"
    const std::pair<int, int> shown[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {255, 2}};
    for (auto [code, position] : shown) {
        EXPECT_EQ(PriorityPositionFromCode(static_cast<std::uint8_t>(code)), position) << code;
    }
    // Both expectations treat the argument as one-based: NumberBit(6) is 0x20, which is bit 5.
    EXPECT_EQ(PriorityBit(3), 4);
    EXPECT_EQ(NumberBit(6), 0x20);
}

TEST(InputOutputNumbering, BitsAndRefs) {
    // Wired inputs take bits 0 to 3 and RF inputs follow from bit 4, so RF input 9 is bit 13. kAll
    // covers those 14 bits. RF outputs start at bit 2 of an OutputSet.
    EXPECT_EQ(InputSet::WiredBit(3), 3);
    EXPECT_EQ(InputSet::RfBit(0), 4);
    EXPECT_EQ(InputSet::RfBit(9), 13);
    EXPECT_EQ(InputSet::kAll, 0x3FFFu);
    EXPECT_EQ(OutputSet::RfBit(9), 11);
    // In refs, relay 1 is 2 and RF output 0 is 3, so RF output 9 is 12. Value 13 lies beyond the
    // last RF output.
    EXPECT_EQ(OutputRef::Relay(1).value, 2);
    EXPECT_EQ(OutputRef::RfOutput(0).value, 3);
    EXPECT_TRUE(OutputRef{12}.IsRfOutput());
    EXPECT_EQ(OutputRef{12}.RfOutputIndex(), 9);
    EXPECT_FALSE(OutputRef{13}.IsRfOutput());
    EXPECT_FALSE(OutputRef{2}.IsRfOutput());
    EXPECT_TRUE(OutputRef{2}.IsRelay());
}

TEST(NormalizeTimeFieldTest, LimitsDurationAndStampsDate) {
    // lower supplies the first four parts stamped into every result. Its duration, 0:00:01, is
    // also what an all-zero duration becomes.
    const TimeField lower{2026, 12, 5, 11, 0, 0, 1, 0};
    struct Case {
        TimeField in;
        std::uint16_t hour, minute, second;
    };
    // Durations are limited to 0:59:59. So 1:00:00 and 7:12:05 both become 0:59:59, 0:30:15 and
    // 0:00:59 stay as they are, and the last part, 300 in one case, becomes 0.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 1},       // all zero, as after New
        {{2020, 1, 3, 1, 1, 0, 0, 0}, 0, 59, 59},  // 1:00:00, the picker's upper end
        {{2020, 1, 3, 1, 7, 12, 5, 300}, 0, 59, 59}, {{2020, 1, 3, 1, 0, 30, 15, 0}, 0, 30, 15},  // stays
        {{2020, 1, 3, 1, 0, 0, 59, 0}, 0, 0, 59},
    };
    for (const Case& c : cases) {
        ConfigImage img;
        auto field = Relay(img, 0).ringTime();
        field.Set(c.in);
        NormalizeTimeField(field, lower);
        const TimeField t = field.Get();
        EXPECT_EQ(t, (TimeField{2026, 12, 5, 11, c.hour, c.minute, c.second, 0}));
    }
}

}  // namespace
}  // namespace korvan
