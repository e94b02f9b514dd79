/*
 * Checks the byte layout of the configuration image against fixed numbers. The section table must
 * cover the image from offset 0 to kImageSize with no gaps. Each record view must write exactly
 * the bytes its offsets claim, and the credit threshold is stored low byte first at an odd offset.
 * Packets are 32-byte views whose copy rebuilds the image, out-of-range indices abort, and
 * ResetToDefaults writes only a fixed set of texts and masks. The Probe and ChangedRange pair
 * writes one field into a fresh image and scans for the first and last nonzero byte, so each
 * expected range pins both a field's offset and its width.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/config_image.h"
#include "model/defaults.h"
#include "model/records.h"

namespace korvan {
namespace {

// The previous section's end becomes the next expected offset, so any gap or overlap fails at the
// section after it. Reserved skips the size check but must still start at 8250 and end at
// kImageSize. 8250 + 4038 makes kImageSize 12288.
TEST(SectionTable, SectionsFollowEachOtherWithoutGaps) {
    std::size_t expectedOffset = 0;
    for (const SectionInfo& s : SectionTable) {
        // Tags each failure with the record type, so a broken row can be told apart from the
        // others in the loop.
        SCOPED_TRACE(std::string(s.recordType));
        EXPECT_EQ(s.offset, expectedOffset);
        if (s.section != Section::Reserved) {
            // For incoming numbers this is 0 + 18 × 30 = 540, the next section's offset.
            EXPECT_EQ(s.offset + s.recordSize * s.records, s.end);
        }
        expectedOffset = s.end;
    }
    EXPECT_EQ(expectedOffset, kImageSize);
    EXPECT_EQ(SectionOf(Section::Reserved).offset, 8250u);
    EXPECT_EQ(kImageSize - SectionOf(Section::Reserved).offset, 4038u);
}

// Pins each record type's size, offset, count and end to literal numbers. The size column comes
// from each view's kSize, so the views and the table must agree.
TEST(SectionTable, RecordViewsMatchTheTable) {
    struct Row {
        Section section;
        std::size_t size;
        std::size_t offset, records, end;
    };
    // Each end is offset + size × records, for example relays 654 + 267 × 2 = 1188. The sizes work
    // out to 18, 19, 267, 91, 272, 97, 170, 108, 40, 72 and 91 bytes.
    const Row rows[] = {
        {IncomingNumberRecord::kSection, IncomingNumberRecord::kSize, 0, 30, 540},
        {OutgoingNumberRecord::kSection, OutgoingNumberRecord::kSize, 540, 6, 654},
        {RelayRecord::kSection, RelayRecord::kSize, 654, 2, 1188},
        {WiredInputRecord::kSection, WiredInputRecord::kSize, 1188, 4, 1552},
        {RfOutputRecord::kSection, RfOutputRecord::kSize, 1552, 10, 4272},
        {RfInputRecord::kSection, RfInputRecord::kSize, 4272, 10, 5242},
        {ServiceSettings::kSection, ServiceSettings::kSize, 5242, 1, 5412},
        {LinkRecord::kSection, LinkRecord::kSize, 5412, 14, 6924},
        {StatusReportRecord::kSection, StatusReportRecord::kSize, 6924, 5, 7124},
        {ZoneRecord::kSection, ZoneRecord::kSize, 7124, 3, 7340},
        {TavrelActionRecord::kSection, TavrelActionRecord::kSize, 7340, 10, 8250},
    };
    for (const Row& r : rows) {
        const SectionInfo& s = SectionOf(r.section);
        SCOPED_TRACE(std::string(s.recordType));
        EXPECT_EQ(s.recordSize, r.size);
        EXPECT_EQ(s.offset, r.offset);
        EXPECT_EQ(s.records, r.records);
        EXPECT_EQ(s.end, r.end);
    }
}

// Writes one field of a zeroed image and reports the first and last image byte that changed.
struct Probe {
    // Label printed with a failing expectation.
    const char* field;
    // Expected first and last changed byte, both inclusive, as absolute image offsets.
    std::size_t first;
    std::size_t last;
    // Writes one value whose every stored byte is nonzero, so the scan sees the field's full
    // width.
    std::function<void(ConfigImage&)> write;
};

// With no byte changed the result is {kImageSize, 0}, which no probe expects, so a write that
// stores nothing fails. Only nonzero bytes count, so a written zero would be invisible here.
std::pair<std::size_t, std::size_t> ChangedRange(const Probe& p) {
    ConfigImage img;
    p.write(img);
    std::size_t first = kImageSize, last = 0;
    for (std::size_t i = 0; i < kImageSize; ++i) {
        if (img.Data()[i] != 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    return {first, last};
}

// Texts of full width: the SMS ranges span 31 bytes and the next text starts 32 bytes on, so a
// byte after each text stays zero. Names take 23 characters and numbers 15.
const std::string k31(31, 'x');
const std::string k23(23, 'x');
const std::string k15(15, '1');
// Each of the eight values is 0x101, whose low and high bytes are both nonzero, so all 16 bytes of
// a time field change.
const TimeField kAllSet{0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101};

// Each offset is section offset + index × record size + field offset. For example,
// incoming[29].number is 29 × 18 + 2 = 524, ending at 524 + 15 − 1 = 538. Probes sit on the first
// and last record of a section so a wrong record size shows up.
TEST(RecordViews, EveryFieldLiesAtItsOffset) {
    const Probe probes[] = {
        {"incoming[1].inUse", 18, 18, [](auto& i) { IncomingNumber(i, 1).inUse().Set(1); }},
        {"incoming[1].priority", 19, 19, [](auto& i) { IncomingNumber(i, 1).priority().Set(4); }},
        {"incoming[29].number", 524, 538, [](auto& i) { IncomingNumber(i, 29).number().Set(k15); }},
        {"outgoing[0].inUse", 540, 540, [](auto& i) { OutgoingNumber(i, 0).inUse().Set(1); }},
        {"outgoing[1].priorities", 560, 560, [](auto& i) { OutgoingNumber(i, 1).priorities().Set(7); }},
        {"outgoing[1].serviceNumber", 561, 561, [](auto& i) { OutgoingNumber(i, 1).serviceNumber().Set(1); }},
        {"outgoing[5].number", 638, 652, [](auto& i) { OutgoingNumber(i, 5).number().Set(k15); }},
        {"relay[0].ringAction", 654, 654, [](auto& i) { Relay(i, 0).ringAction().Set(3); }},
        {"relay[0].ringPriorities", 655, 655, [](auto& i) { Relay(i, 0).ringPriorities().Set(1); }},
        {"relay[0].smsPriorities", 656, 656, [](auto& i) { Relay(i, 0).smsPriorities().Set(1); }},
        {"relay[0].ringTime", 657, 672, [](auto& i) { Relay(i, 0).ringTime().Set(kAllSet); }},
        {"relay[0].delayOnTime", 673, 688, [](auto& i) { Relay(i, 0).delayOnTime().Set(kAllSet); }},
        {"relay[0].delayOffTime", 689, 704, [](auto& i) { Relay(i, 0).delayOffTime().Set(kAllSet); }},
        {"relay[0].smsOn", 705, 735, [](auto& i) { Relay(i, 0).smsOn().Set(k31); }},
        {"relay[0].smsOff", 737, 767, [](auto& i) { Relay(i, 0).smsOff().Set(k31); }},
        {"relay[0].smsDelayOn", 769, 799, [](auto& i) { Relay(i, 0).smsDelayOn().Set(k31); }},
        {"relay[0].smsDelayOff", 801, 831, [](auto& i) { Relay(i, 0).smsDelayOff().Set(k31); }},
        {"relay[0].smsClosed", 833, 863, [](auto& i) { Relay(i, 0).smsClosed().Set(k31); }},
        {"relay[0].smsOpen", 865, 895, [](auto& i) { Relay(i, 0).smsOpen().Set(k31); }},
        {"relay[1].name", 1164, 1186, [](auto& i) { Relay(i, 1).name().Set(k23); }},
        {"input[0].reactTo", 1188, 1188, [](auto& i) { WiredInput(i, 0).reactTo().Set(3); }},
        {"input[0].action", 1189, 1189, [](auto& i) { WiredInput(i, 0).action().Set(2); }},
        {"input[0].targets", 1190, 1190, [](auto& i) { WiredInput(i, 0).targets().Set(0x3F); }},
        {"input[0].smsClosed", 1191, 1221, [](auto& i) { WiredInput(i, 0).smsClosed().Set(k31); }},
        {"input[0].smsOpen", 1223, 1253, [](auto& i) { WiredInput(i, 0).smsOpen().Set(k31); }},
        {"input[3].name", 1528, 1550, [](auto& i) { WiredInput(i, 3).name().Set(k23); }},
        {"rfout[0].actuatorType", 1552, 1552, [](auto& i) { RfOutput(i, 0).actuatorType().Set(2); }},
        {"rfout[0].ringAction", 1553, 1553, [](auto& i) { RfOutput(i, 0).ringAction().Set(1); }},
        {"rfout[0].ringPriorities", 1554, 1554, [](auto& i) { RfOutput(i, 0).ringPriorities().Set(1); }},
        {"rfout[0].smsPriorities", 1555, 1555, [](auto& i) { RfOutput(i, 0).smsPriorities().Set(1); }},
        {"rfout[0].ringTime", 1556, 1571, [](auto& i) { RfOutput(i, 0).ringTime().Set(kAllSet); }},
        {"rfout[0].delayOnTime", 1572, 1587, [](auto& i) { RfOutput(i, 0).delayOnTime().Set(kAllSet); }},
        {"rfout[0].delayOffTime", 1588, 1603, [](auto& i) { RfOutput(i, 0).delayOffTime().Set(kAllSet); }},
        {"rfout[0].smsOn", 1604, 1634, [](auto& i) { RfOutput(i, 0).smsOn().Set(k31); }},
        {"rfout[0].smsOff", 1636, 1666, [](auto& i) { RfOutput(i, 0).smsOff().Set(k31); }},
        {"rfout[0].smsDelayOn", 1668, 1698, [](auto& i) { RfOutput(i, 0).smsDelayOn().Set(k31); }},
        {"rfout[0].smsDelayOff", 1700, 1730, [](auto& i) { RfOutput(i, 0).smsDelayOff().Set(k31); }},
        {"rfout[0].smsClosed", 1732, 1762, [](auto& i) { RfOutput(i, 0).smsClosed().Set(k31); }},
        {"rfout[0].smsOpen", 1764, 1794, [](auto& i) { RfOutput(i, 0).smsOpen().Set(k31); }},
        {"rfout[0].rfAddress", 1796, 1799, [](auto& i) { RfOutput(i, 0).rfAddress().Set(0x01020304); }},
        {"rfout[9].name", 4248, 4270, [](auto& i) { RfOutput(i, 9).name().Set(k23); }},
        {"rfin[0].sensorType", 4272, 4272, [](auto& i) { RfInput(i, 0).sensorType().Set(1); }},
        {"rfin[0].reactTo", 4273, 4273, [](auto& i) { RfInput(i, 0).reactTo().Set(1); }},
        {"rfin[0].action", 4274, 4274, [](auto& i) { RfInput(i, 0).action().Set(1); }},
        {"rfin[0].targets", 4275, 4275, [](auto& i) { RfInput(i, 0).targets().Set(1); }},
        {"rfin[0].rfAddress", 4276, 4279, [](auto& i) { RfInput(i, 0).rfAddress().Set(0x01020304); }},
        {"rfin[0].addressSuffix", 4280, 4280, [](auto& i) { RfInput(i, 0).addressSuffix().Set(1); }},
        {"rfin[0].smsClosed", 4281, 4311, [](auto& i) { RfInput(i, 0).smsClosed().Set(k31); }},
        {"rfin[0].smsOpen", 4313, 4343, [](auto& i) { RfInput(i, 0).smsOpen().Set(k31); }},
        {"rfin[9].name", 5218, 5240, [](auto& i) { RfInput(i, 9).name().Set(k23); }},
        {"service.smsFlags", 5242, 5242, [](auto& i) { Service(i).smsFlags().Set(0x0F); }},
        {"service.creditThreshold", 5243, 5244, [](auto& i) { Service(i).creditThreshold().Set(0x0102); }},
        {"service.creditCode", 5245, 5253, [](auto& i) { Service(i).creditCode().Set("*101#1234"); }},
        {"service.gatewayName", 5255, 5277, [](auto& i) { Service(i).gatewayName().Set(k23); }},
        {"service.signalRestoredSms", 5284, 5314, [](auto& i) { Service(i).signalRestoredSms().Set(k31); }},
        {"service.powerRestoredSms", 5316, 5346, [](auto& i) { Service(i).powerRestoredSms().Set(k31); }},
        {"service.lowCreditSms", 5348, 5378, [](auto& i) { Service(i).lowCreditSms().Set(k31); }},
        {"service.lowBatterySms", 5380, 5410, [](auto& i) { Service(i).lowBatterySms().Set(k31); }},
        {"link[0].closeTarget[0]", 5412, 5412, [](auto& i) { Link(i, 0).closeTarget(0).Set(1); }},
        {"link[0].closeTarget[2]", 5414, 5414, [](auto& i) { Link(i, 0).closeTarget(2).Set(1); }},
        {"link[0].openTarget[0]", 5415, 5415, [](auto& i) { Link(i, 0).openTarget(0).Set(1); }},
        {"link[0].closeFunction[1]", 5419, 5419, [](auto& i) { Link(i, 0).closeFunction(1).Set(1); }},
        {"link[0].openFunction[2]", 5423, 5423, [](auto& i) { Link(i, 0).openFunction(2).Set(1); }},
        {"link[0].closeTime[0]", 5424, 5439, [](auto& i) { Link(i, 0).closeTime(0).Set(kAllSet); }},
        {"link[0].closeTime[2]", 5456, 5471, [](auto& i) { Link(i, 0).closeTime(2).Set(kAllSet); }},
        {"link[0].openTime[0]", 5472, 5487, [](auto& i) { Link(i, 0).openTime(0).Set(kAllSet); }},
        {"link[13].openTime[2]", 6908, 6923, [](auto& i) { Link(i, 13).openTime(2).Set(kAllSet); }},
        {"report[0].inputMask", 6924, 6925, [](auto& i) { StatusReport(i, 0).inputMask().Set(0x3FFF); }},
        {"report[0].outputMask", 6928, 6929, [](auto& i) { StatusReport(i, 0).outputMask().Set(0xFFF); }},
        {"report[4].sampleQuestion", 7092, 7122,
         [](auto& i) { StatusReport(i, 4).sampleQuestion().Set(k31); }},
        {"zone[0].memberMask", 7124, 7125, [](auto& i) { Zone(i, 0).memberMask().Set(0x0101); }},
        {"zone[0].ncMask", 7126, 7127, [](auto& i) { Zone(i, 0).ncMask().Set(0x0101); }},
        {"zone[0].entryDelay", 7128, 7129, [](auto& i) { Zone(i, 0).entryDelay().Set(0x0101); }},
        {"zone[0].exitDelay", 7130, 7131, [](auto& i) { Zone(i, 0).exitDelay().Set(0x0101); }},
        {"zone[0].indicationOutput", 7132, 7132, [](auto& i) { Zone(i, 0).indicationOutput().Set(3); }},
        {"zone[0].indicationLength", 7133, 7133, [](auto& i) { Zone(i, 0).indicationLength().Set(9); }},
        {"zone[0].alarmPause", 7134, 7134, [](auto& i) { Zone(i, 0).alarmPause().Set(5); }},
        {"zone[0].alarmOutput", 7135, 7135, [](auto& i) { Zone(i, 0).alarmOutput().Set(1); }},
        {"zone[0].alarmLength", 7136, 7137, [](auto& i) { Zone(i, 0).alarmLength().Set(0x0101); }},
        {"zone[0].alarmNumbers", 7138, 7138, [](auto& i) { Zone(i, 0).alarmNumbers().Set(1); }},
        {"zone[0].priorities", 7139, 7139, [](auto& i) { Zone(i, 0).priorities().Set(1); }},
        {"zone[0].alarmSms", 7140, 7162, [](auto& i) { Zone(i, 0).alarmSms().Set(k23); }},
        {"zone[2].zoneName", 7316, 7338, [](auto& i) { Zone(i, 2).zoneName().Set(k23); }},
        {"tavrel[0].ringAction", 7340, 7340, [](auto& i) { TavrelAction(i, 0).ringAction().Set(1); }},
        {"tavrel[0].ringPriorities", 7341, 7341, [](auto& i) { TavrelAction(i, 0).ringPriorities().Set(1); }},
        {"tavrel[0].smsPriorities", 7342, 7342, [](auto& i) { TavrelAction(i, 0).smsPriorities().Set(1); }},
        {"tavrel[0].closeSms", 7343, 7373, [](auto& i) { TavrelAction(i, 0).closeSms().Set(k31); }},
        {"tavrel[0].openSms", 7375, 7405, [](auto& i) { TavrelAction(i, 0).openSms().Set(k31); }},
        {"tavrel[9].name", 8226, 8248, [](auto& i) { TavrelAction(i, 9).name().Set(k23); }},
    };
    // Each probe uses its own fresh image, so fields never mask one another.
    for (const Probe& p : probes) {
        const auto [first, last] = ChangedRange(p);
        EXPECT_EQ(first, p.first) << p.field;
        EXPECT_EQ(last, p.last) << p.field;
    }
}

// Checks both directions: Set stores 0xBEEF as EF then BE at 5243 and 5244, and Get rebuilds
// 0x1234 from raw bytes written directly.
TEST(RecordViews, CreditThresholdIsUnalignedLittleEndian) {
    ConfigImage img;
    Service(img).creditThreshold().Set(0xBEEF);
    EXPECT_EQ(img.Data()[5243], 0xEF);
    EXPECT_EQ(img.Data()[5244], 0xBE);
    img.Data()[5243] = 0x34;
    img.Data()[5244] = 0x12;
    EXPECT_EQ(Service(img).creditThreshold().Get(), 0x1234);
}

// Packet n must point into the image itself at byte 32 × n, not at a copy, as the pointer
// comparison shows.
TEST(ConfigImagePackets, PacketNCarriesBytes32N) {
    ConfigImage img;
    for (std::size_t i = 0; i < kImageSize; ++i)
        img.Data()[i] = static_cast<std::uint8_t>(i * 7);
    // 384 packets × 32 bytes = 12288, the whole image.
    EXPECT_EQ(kPacketCount, 384u);
    for (std::size_t n : {std::size_t{0}, std::size_t{257}, std::size_t{383}}) {
        const auto p = img.Packet(n);
        EXPECT_EQ(p.data(), img.Data().data() + 32 * n);
    }
    ConfigImage copy;
    for (std::size_t n = 0; n < kPacketCount; ++n)
        copy.SetPacket(n, img.Packet(n));
    // The pattern i × 7 makes neighbouring bytes differ, so a packet written to the wrong slot
    // would break the equality.
    EXPECT_EQ(copy, img);
}

// Each index is one past the last valid one: packet 383, incoming number 29, close time 2. The
// second argument is matched against the process's error output.
TEST(ConfigImagePackets, IndexOutOfRangeAborts) {
    ConfigImage img;
    EXPECT_DEATH(img.Packet(384), "packet index");
    EXPECT_DEATH(IncomingNumber(img, 30), "index out of range");
    EXPECT_DEATH(Link(img, 0).closeTime(3), "index out of range");
}

// Offsets follow record start + index × size + field offset. For example, relay 1's name is at 654
// + 267 + 243 = 1164, as in the probe table. The zone bytes FF 3F are ncMask 0x3FFF stored low
// byte first.
TEST(Defaults, NewImageHoldsOnlyTheDefaultFields) {
    // The expected image built from raw offsets, independent of the record views.
    ConfigImage expected;
    auto put = [&](std::size_t offset, const std::string& text) {
        std::copy(text.begin(), text.end(), expected.Data().begin() + static_cast<std::ptrdiff_t>(offset));
    };
    put(5255, "KORVAN-X5");
    for (int z = 0; z < 3; ++z)
        put(7124 + 72 * z + 2, "\xFF\x3F");
    for (int r = 0; r < 2; ++r)
        put(654 + 267 * r + 243, "OUT" + std::to_string(r + 1));
    for (int k = 0; k < 4; ++k)
        put(1188 + 91 * k + 67, "IN" + std::to_string(k + 1));
    for (int k = 0; k < 10; ++k) {
        put(1552 + 272 * k + 248, "RF OUT" + std::to_string(k + 1));
        put(4272 + 97 * k + 73, "RF IN" + std::to_string(k + 1));
        put(7340 + 91 * k + 67, "TAVREL ACT" + std::to_string(k + 1));
    }

    ConfigImage img;
    // Any byte ResetToDefaults failed to clear would stay 0x55 and break the comparison with the
    // zero bytes of expected.
    std::fill(img.Data().begin(), img.Data().end(), 0x55);  // New clears everything, the tail included
    ResetToDefaults(img);
    EXPECT_EQ(img, expected);
    // The two-digit suffix of the last record still fits the 23-byte name field.
    EXPECT_EQ(TavrelAction(img, 9).name().Get(), "TAVREL ACT10");
    // Reading the FF 3F bytes back as 0x3FFF confirms the mask is little-endian, with the low 14
    // bits set.
    EXPECT_EQ(Zone(img, 2).ncMask().Get(), 0x3FFF);
}

}  // namespace
}  // namespace korvan
