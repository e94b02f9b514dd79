/*
 * Exercises the zone helpers on a freshly defaulted image. The expected masks fix the input bit
 * numbering: wired inputs take bits 0 to 3, and RF input index k takes bit 4 + k. The tests cover
 * keeping one input's NC bit in step across all three zones, the sensor-type NC rule, removing arm
 * key fobs from report and zone masks, membership in any zone, clearing member inputs' reactions,
 * and replacing zero alarm values.
 */
#include <gtest/gtest.h>

#include "model/defaults.h"
#include "model/operations.h"
#include "model/records.h"

namespace korvan {
namespace {

class ZoneOperations : public ::testing::Test {
  protected:
    // Defaults give every zone ncMask 0x3FFF and wired input 2 the name IN2, which the tests below
    // rely on.
    void SetUp() override { ResetToDefaults(img); }
    ConfigImage img;
};

TEST_F(ZoneOperations, NcBitsOfOneRfInputInAllZones) {
    ClearZoneNcBits(img, 3);  // RF input 4 is bit 7
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ(Zone(img, z).ncMask().Get(), 0x3FFF & ~0x80);
    SetZoneNcBits(img, 3);
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ(Zone(img, z).ncMask().Get(), 0x3FFF);
}

TEST_F(ZoneOperations, SensorTypeDecidesNoOrNc) {
    for (std::uint8_t type = 0; type <= 8; ++type) {
        RfInput(img, 0).sensorType().Set(type);
        ApplySensorTypeNcRule(img, 0);
        // RF input 0 is bit 4. Types 0 to 4 must set the bit and types 5 to 8 must clear it.
        const bool nc = (Zone(img, 1).ncMask().Get() >> 4) & 1;
        EXPECT_EQ(nc, type <= 4) << int(type);
    }
}

TEST_F(ZoneOperations, DetachArmKeyFobsRemovesOnlyType6Everywhere) {
    RfInput(img, 2).sensorType().Set(kSensorArmFob);  // bit 6
    RfInput(img, 5).sensorType().Set(kSensorFob);     // bit 9, untouched
    for (int r = 0; r < 5; ++r)
        StatusReport(img, r).inputMask().Set(0x0241 | 0x1);
    for (int z = 0; z < 3; ++z)
        Zone(img, z).memberMask().Set(0x0241);
    DetachArmKeyFobs(img);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(StatusReport(img, r).inputMask().Get(), 0x0201u);
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ(Zone(img, z).memberMask().Get(), 0x0201);
}

TEST_F(ZoneOperations, MembershipInAnyZoneCounts) {
    Zone(img, 2).memberMask().Set(0x2002);  // wired input 2 and RF input 10
    // Checks every input bit, so a member bit also being reported for a neighbouring input would
    // fail.
    for (int bit = 0; bit < kInputs; ++bit) {
        EXPECT_EQ(IsZoneMember(img, bit), bit == 1 || bit == 13) << bit;
    }
    Zone(img, 2).memberMask().Set(0);
    Zone(img, 0).memberMask().Set(0x0002);
    EXPECT_TRUE(IsZoneMember(img, 1));
}

TEST_F(ZoneOperations, ClearMemberReactionsKeepsTextsAndName) {
    auto wired = WiredInput(img, 1);
    wired.reactTo().Set(kReactClosed);
    wired.action().Set(kActionSms);
    wired.targets().Set(0x3);
    wired.smsClosed().Set("DOOR");
    auto rf = RfInput(img, 9);
    rf.reactTo().Set(kReactOpen);
    rf.action().Set(kActionRing);
    rf.targets().Set(0x1);
    rf.rfAddress().Set(0xABC);
    auto untouched = WiredInput(img, 2);
    untouched.reactTo().Set(kReactOpen);

    // Bit 1 is wired input index 1 and bit 13 is RF input index 9, the two inputs edited above.
    Zone(img, 1).memberMask().Set((1 << 1) | (1 << 13));
    ClearMemberReactions(img, 1);

    EXPECT_EQ(wired.reactTo().Get(), 0);
    EXPECT_EQ(wired.action().Get(), 0);
    EXPECT_EQ(wired.targets().Get(), 0);
    EXPECT_EQ(wired.smsClosed().Get(), "DOOR");
    EXPECT_EQ(wired.name().Get(), "IN2");
    EXPECT_EQ(rf.reactTo().Get(), 0);
    EXPECT_EQ(rf.action().Get(), 0);
    EXPECT_EQ(rf.targets().Get(), 0);
    EXPECT_EQ(rf.rfAddress().Get(), 0xABCu);
    EXPECT_EQ(untouched.reactTo().Get(), kReactOpen);

    // Leaving the zone does not bring the reaction back.
    Zone(img, 1).memberMask().Set(0);
    // With no members the call touches nothing, so the cleared fields stay 0.
    ClearMemberReactions(img, 1);
    EXPECT_EQ(wired.reactTo().Get(), 0);
}

TEST_F(ZoneOperations, NormalizeZoneRecordReplacesOnlyZeros) {
    auto zone = Zone(img, 0);
    // Defaults leave alarmPause and alarmLength at zero, and these become 5 and 1. A second call
    // with nonzero values keeps them unchanged.
    NormalizeZoneRecord(img, 0);
    EXPECT_EQ(zone.alarmPause().Get(), 5);
    EXPECT_EQ(zone.alarmLength().Get(), 1);
    zone.alarmPause().Set(200);  // out of the page's range: kept as it is
    zone.alarmLength().Set(999);
    NormalizeZoneRecord(img, 0);
    EXPECT_EQ(zone.alarmPause().Get(), 200);
    EXPECT_EQ(zone.alarmLength().Get(), 999);
}

}  // namespace
}  // namespace korvan
