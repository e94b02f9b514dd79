// Page 5 (RF inputs) driven as a user would: every field through its control, the controls each
// sensor type shows, the sensor type change without a gateway, TQM addresses, key fobs, zone
// members, and a sensor type the page does not know.

#include <gtest/gtest.h>

#include "model/records.h"
#include "page_round_trip.h"
#include "ui/templates/rf_inputs_page.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

namespace ri = rf_inputs_page;
constexpr int kRfInputsTab = 5;

// Targets share one byte and each box sets its own bit, 0x01 up to 0x20; the name is typed in
// lower case and stored in capitals.
TEST_F(FieldRoundTrip, RfInputs) {
    // A detector: its reaction is shown; the last record ends the section at 5241.
    RfInput(image, 9).sensorType().Set(kSensorNt31);
    using F = FieldCase;
    Run(kRfInputsTab, Section::RfInputs, 9,
        {
            {F::Choose, ri::kReactTo, {}, 2, 1, {2}},
            {F::Choose, ri::kAction, {}, 1, 2, {1}},
            {F::Click, ri::kTargets[0], {}, 0, 3, {0x01}},
            {F::Click, ri::kTargets[1], {}, 0, 3, {0x02}},
            {F::Click, ri::kTargets[2], {}, 0, 3, {0x04}},
            {F::Click, ri::kTargets[3], {}, 0, 3, {0x08}},
            {F::Click, ri::kTargets[4], {}, 0, 3, {0x10}},
            {F::Click, ri::kTargets[5], {}, 0, 3, {0x20}},
            {F::Type, ri::kSmsClosed, u"smoke", 0, 9, TextBytes("smoke"), u"smoke"},
            {F::Type, ri::kSmsOpen, u"clear", 0, 41, TextBytes("clear"), u"clear"},
            {F::Type, ri::kName, u"kitchen", 0, 73, TextBytes("KITCHEN"), u"KITCHEN"},
        });
    // Ten records of 97 bytes each, so the last byte is the section offset plus 969.
    EXPECT_EQ(SectionOf(Section::RfInputs).offset + 10 * 97 - 1, 5241u);
}

class RfInputsPageTest : public MainWindowTest {
  protected:
    // The window is opened in the constructor, so every test here starts with the page's tab ready
    // to select.
    RfInputsPageTest() { Open(); }
    // Selecting the tab already shows record 0, so only other records are chosen in the list.
    FakeDialog& ShowRecord(int record) {
        main->SelectTab(kTabControlId, kRfInputsTab);
        FakeDialog& page = Page();
        if (record != 0) {
            page.Select(kRecordListId, record);
        }
        return page;
    }
    void LeavePage() { main->SelectTab(kTabControlId, 0); }
    // Reads through a const image so that the check cannot write to the zone.
    std::uint16_t Nc(int zone) const { return Zone(std::as_const(image), zone).ncMask().Get(); }
};

TEST_F(RfInputsPageTest, ListsHoldTheTypesWithTheirCodes) {
    FakeDialog& page = ShowRecord(0);
    const std::u16string types[] = {
        u"Not used",          u"NT-33/34",   u"NT-31",      u"NT-32", u"NT-35", u"Fobrix, Wallo, Impex",
        u"Fobrix ARM/DISARM", u"TQM-4 - IN", u"TQM-4 - OUT"};
    ASSERT_EQ(page.ItemCount(ri::kType), 9);
    // Item data equals the list index, which is the sensor type code.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(page.ItemString(ri::kType, i), types[i]);
        EXPECT_EQ(page.ItemData(ri::kType, i), i);
    }
    EXPECT_EQ(page.ItemString(kRecordListId, 9), u"RF input 10");
    // Zone list entries are numbered from 1.
    EXPECT_EQ(page.ItemString(ri::kZone, 2), u"3");
    EXPECT_EQ(page.ItemText(ri::kActionGroup), u"Action at RF input");
}

TEST_F(RfInputsPageTest, EachTypeShowsItsControls) {
    struct Case {
        std::uint8_t type;
        bool address;         // address and its label shown
        bool addressEnabled;  // typed by the user
        bool reaction;        // the reaction group shown
        bool zone;            // the zone list of a key fob shown
    };
    const Case cases[] = {
        {kSensorNotUsed, false, false, false, false}, {kSensorNt3334, true, false, true, false},
        {kSensorNt35, true, false, true, false},      {kSensorFob, true, false, true, false},
        {kSensorArmFob, true, false, false, true},    {kSensorTqmIn, true, true, false, false},
        {kSensorTqmOut, true, true, false, false},
    };
    // Record k gets the type of case k, so selecting record k shows that case.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        RfInput(image, k).sensorType().Set(cases[k].type);
    }
    FakeDialog& page = ShowRecord(0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        page.Select(kRecordListId, static_cast<int>(k));
        EXPECT_EQ(page.Selection(ri::kType), c.type);
        EXPECT_EQ(page.IsVisible(ri::kAddress), c.address) << int(c.type);
        EXPECT_EQ(page.IsVisible(ri::kAddressLabel), c.address) << int(c.type);
        // Enabled state is checked only where the address is visible.
        if (c.address) {
            EXPECT_EQ(page.IsEnabled(ri::kAddress), c.addressEnabled) << int(c.type);
        }
        for (int id : ri::kSensorGroup) {
            EXPECT_EQ(page.IsVisible(id), c.reaction) << int(c.type) << " / " << id;
        }
        EXPECT_EQ(page.IsVisible(ri::kZone), c.zone) << int(c.type);
    }
}

TEST_F(RfInputsPageTest, KeyFobAddressShowsItsSuffixAndIsReadWithoutIt) {
    RfInput(image, 1).sensorType().Set(kSensorFob);
    RfInput(image, 1).rfAddress().Set(0xABCD);
    RfInput(image, 1).addressSuffix().Set(1);
    FakeDialog& page = ShowRecord(1);
    // Six hex digits, then the suffix after a slash.
    EXPECT_EQ(page.ItemText(ri::kAddress), u"00ABCD/1");
    LeavePage();
    // The suffix is not read back into the address when storing.
    EXPECT_EQ(RfInput(image, 1).rfAddress().Get(), 0xABCDu);
    EXPECT_EQ(RfInput(image, 1).addressSuffix().Get(), 1);
}

TEST_F(RfInputsPageTest, TqmTypeClearsTheAddressAndTakesATypedOne) {
    RfInput(image, 3).sensorType().Set(kSensorNt32);
    RfInput(image, 3).rfAddress().Set(0x123456);
    FakeDialog& page = ShowRecord(3);
    // A type chosen in the list is stored at once, without leaving the record.
    page.Select(ri::kType, kSensorTqmIn);
    EXPECT_EQ(RfInput(image, 3).sensorType().Get(), kSensorTqmIn);
    EXPECT_EQ(RfInput(image, 3).rfAddress().Get(), 0u);
    EXPECT_EQ(page.ItemText(ri::kAddress), u"");
    EXPECT_TRUE(page.IsEnabled(ri::kAddress));
    EXPECT_FALSE(page.IsVisible(ri::kReactTo));
    // The NC bit of RF input 3 is cleared in zone 0.
    EXPECT_FALSE((Nc(0) >> InputSet::RfBit(3)) & 1) << "a TQM input is NO in every zone";
    // The one message box expected is the start-up warning, so choosing a TQM type adds none.
    EXPECT_TRUE(fake.MessageBoxes().size() == 1) << "no message: only the start-up warning";

    struct Case {
        std::u16string_view typed;
        std::uint32_t stored;
        std::u16string_view shown;
    };
    // Shorter input is padded to six digits; longer input keeps its first six; an empty edit
    // stores 0.
    const Case cases[] = {{u"1a2b", 0x1A2B, u"001A2B"}, {u"1a2b3c4d", 0x1A2B3C, u"1A2B3C"}, {u"", 0, u""}};
    for (const Case& c : cases) {
        page.ReplaceText(ri::kAddress, c.typed);
        // Moving to record 0 stores record 3, and moving back shows what was stored.
        page.Select(kRecordListId, 0);
        EXPECT_EQ(RfInput(image, 3).rfAddress().Get(), c.stored);
        page.Select(kRecordListId, 3);
        EXPECT_EQ(page.ItemText(ri::kAddress), c.shown);
    }
}

TEST_F(RfInputsPageTest, KeyFobTypeLeavesReportsAndZonesEvenWithoutGateway) {
    const std::uint32_t bit = 1u << InputSet::RfBit(2);
    StatusReport(image, 0).inputMask().Set(bit | 1);
    Zone(image, 1).memberMask().Set(static_cast<std::uint16_t>(bit | 2));
    Zone(image, 0).ncMask().Set(0);
    FakeDialog& page = ShowRecord(2);
    page.Select(ri::kType, kSensorArmFob);
    // Only the RF input's own bit is removed; bits 1 and 2 stay.
    EXPECT_EQ(StatusReport(image, 0).inputMask().Get(), 1u);
    EXPECT_EQ(Zone(image, 1).memberMask().Get(), 2);
    // No gateway: the warning, owned by the page, and the type falls back to "Not used".
    ASSERT_EQ(fake.MessageBoxes().size(), 2u);
    EXPECT_EQ(fake.MessageBoxes()[1].text, u"\"Korvan\" not connected");
    EXPECT_EQ(fake.MessageBoxes()[1].ownerResourceId, kRfInputsDialogId);
    EXPECT_EQ(RfInput(image, 2).sensorType().Get(), kSensorNotUsed);
    EXPECT_EQ(page.Selection(ri::kType), 0);
    EXPECT_FALSE(page.IsVisible(ri::kAddress));
    // Zone 0's NC mask was 0, so this bit was set by the fall back to "Not used".
    EXPECT_TRUE((Nc(0) >> InputSet::RfBit(2)) & 1) << "a not-used input is NC in every zone";
}

TEST_F(RfInputsPageTest, ZoneMemberShowsItsReactionDisabled) {
    RfInput(image, 4).sensorType().Set(kSensorNt3334);
    RfInput(image, 5).sensorType().Set(kSensorNt3334);
    Zone(image, 2).memberMask().Set(static_cast<std::uint16_t>(1u << InputSet::RfBit(4)));
    FakeDialog& page = ShowRecord(4);
    // RF input 4 is a member of zone 2, so its reaction controls are disabled while its texts stay
    // editable.
    EXPECT_FALSE(page.IsEnabled(ri::kReactTo));
    EXPECT_FALSE(page.IsEnabled(ri::kAction));
    EXPECT_FALSE(page.IsEnabled(ri::kTargets[3]));
    EXPECT_TRUE(page.IsEnabled(ri::kSmsOpen));
    EXPECT_TRUE(page.IsEnabled(ri::kName));
    page.Select(kRecordListId, 5);
    EXPECT_TRUE(page.IsEnabled(ri::kReactTo));
    EXPECT_TRUE(page.IsEnabled(ri::kTargets[3]));
}

TEST_F(RfInputsPageTest, UnknownTypeShowsNoTypeAndKeepsItsCode) {
    RfInput(image, 0).sensorType().Set(kSensorTqmOut);
    RfInput(image, 1).sensorType().Set(9);
    FakeDialog& page = ShowRecord(0);
    page.Select(kRecordListId, 1);
    // Code 9 has no entry in the type list.
    EXPECT_EQ(page.Selection(ri::kType), kNoSelection);
    page.Select(kRecordListId, 0);
    // Storing record 1 while leaving it must keep code 9 rather than write the type list's state.
    EXPECT_EQ(RfInput(image, 1).sensorType().Get(), 9) << "not the previous record's type";
    page.Select(kRecordListId, 1);
    page.Select(ri::kType, kSensorNt35);  // chosen by the user: now it is stored
    EXPECT_EQ(RfInput(image, 1).sensorType().Get(), kSensorNotUsed) << "no gateway: not used";
}

TEST_F(RfInputsPageTest, NameIsUpperCaseAndSevenBit) {
    FakeDialog& page = ShowRecord(0);
    page.ReplaceText(ri::kName, u"");
    // The é is dropped and the letters are raised, giving "GATE".
    page.Type(ri::kName, u"ga\u00e9te");
    EXPECT_EQ(page.ItemText(ri::kName), u"GATE");
    LeavePage();
    EXPECT_EQ(RfInput(image, 0).name().Get(), "GATE");
}

}  // namespace
}  // namespace korvan
