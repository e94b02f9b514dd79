// Pages 2 (relays), 3 (wired inputs) and 4 (RF outputs) driven as a user would: every field through
// its control into the image and back, the type rule of the RF outputs, RF addresses, the zone rule
// of the inputs, time normalisation, and a configuration file that survives showing and storing.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "model/operations.h"
#include "model/records.h"
#include "model/rf_address.h"
#include "ui/pages/io_pages.h"
#include "ui/templates/io_pages.h"
#include "page_round_trip.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

namespace r = relay_page;
namespace in = inputs_page;
namespace ro = rf_outputs_page;

// The tab indexes match the page numbers; LeavePage goes to tab 0.
constexpr int kRelayTab = 2;
constexpr int kInputsTab = 3;
constexpr int kRfOutputsTab = 4;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every test starts with the main window open.
class IoPagesTest : public MainWindowTest {
  protected:
    IoPagesTest() { Open(); }

    // Shows the page of `tab` with record `record` selected.
    FakeDialog& ShowRecord(int tab, int record) {
        main->SelectTab(kTabControlId, tab);
        FakeDialog& page = Page();
        if (record != 0) {
            page.Select(kRecordListId, record);
        }
        return page;
    }
    // Another tab: the page is destroyed and stores its record.
    void LeavePage() { main->SelectTab(kTabControlId, 0); }

    // The byte sits at section offset + record * recordSize + offset. For example, RF output
    // records are 272 bytes (see the check after FieldRoundTrip.RfOutputs), so record 1's name
    // byte i is at offset + 272 + 248 + i.
    std::uint8_t RecordByte(Section section, int record, std::size_t offset) const {
        const SectionInfo& s = SectionOf(section);
        return image.Data()[s.offset + static_cast<std::size_t>(record) * s.recordSize + offset];
    }
};

// Record 1 of the relays. Each row drives one control and gives the byte offset in the record and
// the bytes expected there. The three priority boxes of a group share one byte, one bit each: ring
// at offset 1, SMS at 2. Times count seconds, e.g. 12 * 60 + 34 = 754 is stored as TimeBytes(12,
// 34). The time fields lie 16 bytes apart and the SMS texts 32 apart, from 51 to 211, before the
// name at 243.
TEST_F(FieldRoundTrip, Relay) {
    using F = FieldCase;
    Run(kRelayTab, Section::RelayOutputs, 1,
        {
            {F::Choose, r::kRingAction, {}, 4, 0, {4}},
            {F::Click, r::kRingPriority1, {}, 0, 1, {0x01}},
            {F::Click, r::kRingPriority2, {}, 0, 1, {0x02}},
            {F::Click, r::kRingPriority3, {}, 0, 1, {0x04}},
            {F::Click, r::kSmsPriority1, {}, 0, 2, {0x01}},
            {F::Click, r::kSmsPriority2, {}, 0, 2, {0x02}},
            {F::Click, r::kSmsPriority3, {}, 0, 2, {0x04}},
            {F::Time, r::kRingTime, {}, 12 * 60 + 34, 3, TimeBytes(12, 34)},
            {F::Time, r::kDelayOnTime, {}, 45, 19, TimeBytes(0, 45)},
            {F::Time, r::kDelayOffTime, {}, 59 * 60 + 59, 35, TimeBytes(59, 59)},
            {F::Type, r::kSmsOn, u"gate on", 0, 51, TextBytes("gate on"), u"gate on"},
            {F::Type, r::kSmsOff, u"gate off", 0, 83, TextBytes("gate off"), u"gate off"},
            {F::Type, r::kSmsDelayOn, u"later on", 0, 115, TextBytes("later on"), u"later on"},
            {F::Type, r::kSmsDelayOff, u"later off", 0, 147, TextBytes("later off"), u"later off"},
            {F::Type, r::kSmsClosed, u"closed", 0, 179, TextBytes("closed"), u"closed"},
            {F::Type, r::kSmsOpen, u"open", 0, 211, TextBytes("open"), u"open"},
            // The name edit writes capitals; a text longer than the field keeps its first 23.
            {F::Type, r::kName, u"garage door opener relay 2", 0, 243, TextBytes("GARAGE DOOR OPENER RELA"),
             u"GARAGE DOOR OPENER RELA"},
        });
}

// Record 2 of the inputs. The six target boxes set bits 0x01 to 0x20 of the byte at offset 2. The
// two SMS texts lie 32 bytes apart at 3 and 35, and the name at 67 is kept in capitals.
TEST_F(FieldRoundTrip, Inputs) {
    using F = FieldCase;
    Run(kInputsTab, Section::WiredInputs, 2,
        {
            {F::Choose, in::kReactTo, {}, 3, 0, {3}},
            {F::Choose, in::kAction, {}, 2, 1, {2}},
            {F::Click, in::kTargets[0], {}, 0, 2, {0x01}},
            {F::Click, in::kTargets[1], {}, 0, 2, {0x02}},
            {F::Click, in::kTargets[2], {}, 0, 2, {0x04}},
            {F::Click, in::kTargets[3], {}, 0, 2, {0x08}},
            {F::Click, in::kTargets[4], {}, 0, 2, {0x10}},
            {F::Click, in::kTargets[5], {}, 0, 2, {0x20}},
            {F::Type, in::kSmsClosed, u"window shut", 0, 3, TextBytes("window shut"), u"window shut"},
            // 35 characters: the field keeps 31.
            {F::Type, in::kSmsOpen, u"the kitchen window has been opened!", 0, 35,
             TextBytes("the kitchen window has been ope"), u"the kitchen window has been ope"},
            {F::Type, in::kName, u"Window", 0, 67, TextBytes("WINDOW"), u"WINDOW"},
        });
}

// RF output records follow the relay layout shifted one byte by the type at offset 0: ring action
// at 1, ring time at 4, SMS on at 52. The lower-case address "fe01a9" is stored at 244 as A9 01 FE
// 00, low byte first, and shown as "FE01A9". The name follows at 248, after the four address
// bytes.
TEST_F(FieldRoundTrip, RfOutputs) {
    // A DK-50/52/56 actuator takes every function; the last record ends the section at 4271.
    RfOutput(image, 9).actuatorType().Set(kActuatorDk5x);
    using F = FieldCase;
    Run(kRfOutputsTab, Section::RfOutputs, 9,
        {
            {F::Choose, ro::kType, {}, 1, 0, {1}},
            {F::Choose, ro::kRingAction, {}, 5, 1, {5}},
            {F::Click, ro::kRingPriority1, {}, 0, 2, {0x01}},
            {F::Click, ro::kRingPriority2, {}, 0, 2, {0x02}},
            {F::Click, ro::kRingPriority3, {}, 0, 2, {0x04}},
            {F::Click, ro::kSmsPriority1, {}, 0, 3, {0x01}},
            {F::Click, ro::kSmsPriority2, {}, 0, 3, {0x02}},
            {F::Click, ro::kSmsPriority3, {}, 0, 3, {0x04}},
            {F::Time, ro::kRingTime, {}, 7, 4, TimeBytes(0, 7)},
            {F::Time, ro::kDelayOnTime, {}, 30 * 60, 20, TimeBytes(30, 0)},
            {F::Time, ro::kDelayOffTime, {}, 5 * 60 + 5, 36, TimeBytes(5, 5)},
            {F::Type, ro::kSmsOn, u"pump on", 0, 52, TextBytes("pump on"), u"pump on"},
            {F::Type, ro::kSmsOff, u"pump off", 0, 84, TextBytes("pump off"), u"pump off"},
            {F::Type, ro::kSmsDelayOn, u"pump later", 0, 116, TextBytes("pump later"), u"pump later"},
            {F::Type, ro::kSmsDelayOff, u"pump stop", 0, 148, TextBytes("pump stop"), u"pump stop"},
            {F::Type, ro::kSmsClosed, u"pumping", 0, 180, TextBytes("pumping"), u"pumping"},
            {F::Type, ro::kSmsOpen, u"idle", 0, 212, TextBytes("idle"), u"idle"},
            {F::Type, ro::kAddress, u"fe01a9", 0, 244, {0xA9, 0x01, 0xFE, 0x00}, u"FE01A9"},
            {F::Type, ro::kName, u"pump", 0, 248, TextBytes("PUMP"), u"PUMP"},
        });
    // Worked through: the section starts at 4271 - 2719 = 1552, and its tenth 272-byte record ends
    // on byte 4271.
    EXPECT_EQ(SectionOf(Section::RfOutputs).offset + 10 * 272 - 1, 4271u);
}

// ---- Labels and lists

TEST_F(IoPagesTest, ListsAndRecordListsHoldTheCatalogueTexts) {
    // Each case reopens a tab and compares every item of one list with the catalogue. After
    // opening, both the record list and the window's selected record are at 0.
    struct Case {
        int tab;
        int list;
        std::vector<std::u16string> items;
    };
    const Case cases[] = {
        {kRelayTab, kRecordListId, {u"Relay 1", u"Relay 2"}},
        {kRelayTab, r::kRingAction, {u"None", u"ON", u"OFF", u"Impulse relay", u"Delay OFF", u"Delay ON"}},
        {kInputsTab, kRecordListId, {u"Input 1", u"Input 2", u"Input 3", u"Input 4"}},
        {kInputsTab, in::kReactTo, {u"Do not react", u"Closed", u"Open", u"Status change"}},
        {kInputsTab, in::kAction, {u"None", u"Ring once", u"Send SMS"}},
        {kRfOutputsTab,
         kRecordListId,
         {u"RF output 1", u"RF output 2", u"RF output 3", u"RF output 4", u"RF output 5", u"RF output 6",
          u"RF output 7", u"RF output 8", u"RF output 9", u"RF output 10"}},
        {kRfOutputsTab, ro::kType, {u"Not used", u"DK-10", u"DK-50/52/56"}},
        {kRfOutputsTab,
         ro::kRingAction,
         {u"None", u"ON", u"OFF", u"Impulse relay", u"Delay OFF", u"Delay ON"}},
    };
    for (const Case& c : cases) {
        FakeDialog& page = ShowRecord(c.tab, 0);
        ASSERT_EQ(page.ItemCount(c.list), static_cast<int>(c.items.size())) << c.list;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(page.ItemString(c.list, static_cast<int>(i)), c.items[i]) << c.list;
        }
        EXPECT_EQ(page.Selection(kRecordListId), 0);
        EXPECT_EQ(window.SelectedRecord(), 0);
    }
}

// After the language switch the page is fetched again through Page() rather than used through the
// old pointer. Labels and record names come out in Russian, while model names such as DK-10 stay
// as they are.
TEST_F(IoPagesTest, LabelsComeFromTheCatalogueOfTheLanguage) {
    FakeDialog* page = &ShowRecord(kRelayTab, 0);
    EXPECT_EQ(page->ItemText(r::kActionGroup), u"Output action");
    EXPECT_EQ(page->ItemText(r::kSmsDelayOffLabel), u"Function Delay OFF:");
    EXPECT_EQ(page->ItemText(r::kSmsPriority3), u"Priority 3");
    window.SwitchLanguage(Language::Russian);
    page = &Page();
    EXPECT_EQ(page->ItemText(r::kNameLabel), u"Название выхода:");
    EXPECT_EQ(page->ItemString(kRecordListId, 1), u"Реле 2");
    page = &ShowRecord(kRfOutputsTab, 0);
    EXPECT_EQ(page->ItemString(kRecordListId, 9), u"RF-выход 10");
    EXPECT_EQ(page->ItemString(ro::kType, 1), u"DK-10");
}

// All six pickers on the relay and RF output pages must carry the same two bounds, which differ
// only in their time-of-day fields.
TEST_F(IoPagesTest, EveryTimePickerTakesTodaysRange) {
    const std::pair<int, std::vector<int>> pickers[] = {
        {kRelayTab, {r::kRingTime, r::kDelayOnTime, r::kDelayOffTime}},
        {kRfOutputsTab, {ro::kRingTime, ro::kDelayOnTime, ro::kDelayOffTime}},
    };
    for (const auto& [tab, ids] : pickers) {
        FakeDialog& page = ShowRecord(tab, 0);
        for (int id : ids) {
            const auto& range = page.Control(id).timeRange;
            ASSERT_TRUE(range.has_value()) << id;
            EXPECT_EQ(range->first, (TimeField{2024, 5, 2, 14, 0, 0, 1, 0})) << id;
            EXPECT_EQ(range->second, (TimeField{2024, 5, 2, 14, 1, 0, 0, 0})) << id;
        }
    }
}

// ---- Records and tabs

TEST_F(IoPagesTest, EachPageStoresTheShownRecordWhenAnotherTabIsSelected) {
    // For each page, record 1's name is edited and another tab selected, which stores it in
    // capitals. The six bytes compared include the literal's final '\0', so the stored name must
    // end right after NORTH.
    const struct {
        int tab;
        int name;
        Section section;
        std::size_t nameOffset;
    } pages[] = {
        {kRelayTab, r::kName, Section::RelayOutputs, 243},
        {kInputsTab, in::kName, Section::WiredInputs, 67},
        {kRfOutputsTab, ro::kName, Section::RfOutputs, 248},
    };
    for (const auto& p : pages) {
        FakeDialog& page = ShowRecord(p.tab, 1);
        page.ReplaceText(p.name, u"north");
        // From RF outputs the switch goes back to the relay tab; the other pages move one tab on.
        main->SelectTab(kTabControlId, p.tab == kRfOutputsTab ? kRelayTab : p.tab + 1);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(RecordByte(p.section, 1, p.nameOffset + i), "NORTH"[i]) << p.tab;
        }
    }
}

// Choosing record 6 stores record 2's edited name before the page shows record 6, whose stored
// name is RF OUT7.
TEST_F(IoPagesTest, SelectingAnotherRecordStoresTheShownOneFirst) {
    FakeDialog& page = ShowRecord(kRfOutputsTab, 2);
    page.ReplaceText(ro::kName, u"sprinkler");
    page.Select(kRecordListId, 6);
    EXPECT_EQ(RfOutput(image, 2).name().Get(), "SPRINKLER");
    EXPECT_EQ(window.SelectedRecord(), 6);
    EXPECT_EQ(page.ItemText(ro::kName), u"RF OUT7");
}

// ---- Time pickers

TEST_F(IoPagesTest, TimesAreShownAndStoredWithinTheirRange) {
    // Each stored time is shown and stored back with the picker's date fields and clamped into
    // range. 0:00:00 becomes 0:00:01, any value with an hour becomes 0:59:59, and a time inside
    // the range such as 0:30:15 passes through. In the last case the final field, 9, comes back as
    // 0.
    struct Case {
        TimeField stored;
        int minute;
        int second;
    };
    const Case cases[] = {
        {{}, 0, 1},                              // nothing set: 0:00:01
        {{2020, 1, 3, 1, 0, 0, 0, 0}, 0, 1},     // 0:00:00: 0:00:01
        {{2020, 1, 3, 1, 1, 0, 0, 0}, 59, 59},   // 1:00:00: 0:59:59
        {{2020, 1, 3, 1, 7, 30, 0, 9}, 59, 59},  // any hour: 0:59:59
        {{2020, 1, 3, 1, 0, 30, 15, 9}, 30, 15},
    };
    for (const Case& c : cases) {
        // The value is set before the page opens so the page reads it; LeavePage then stores the
        // shown value back.
        Relay(image, 0).delayOffTime().Set(c.stored);
        FakeDialog& page = ShowRecord(kRelayTab, 0);
        const TimeField shown{
            2024, 5, 2, 14, 0, static_cast<std::uint16_t>(c.minute), static_cast<std::uint16_t>(c.second), 0};
        EXPECT_EQ(page.Time(r::kDelayOffTime), shown);
        LeavePage();
        EXPECT_EQ(Relay(image, 0).delayOffTime().Get(), shown);
    }
}

// ---- Page 4: the actuator type limits the ringing function

TEST_F(IoPagesTest, ActuatorTypeLimitsTheRingingFunction) {
    struct Case {
        int type;
        int chosen;
        int kept;
    };
    // DK-10 keeps ON and OFF but turns Delay ON, Impulse and Delay OFF into None. DK-50/52/56
    // keeps each function tried. Not used turns ON into None.
    const Case cases[] = {
        {kActuatorDk10, kFunctionDelayOn, kFunctionNone},
        {kActuatorDk10, kFunctionImpulse, kFunctionNone},
        {kActuatorDk10, kFunctionDelayOff, kFunctionNone},
        {kActuatorDk10, kFunctionOff, kFunctionOff},
        {kActuatorDk10, kFunctionOn, kFunctionOn},
        {kActuatorDk5x, kFunctionDelayOn, kFunctionDelayOn},
        {kActuatorDk5x, kFunctionImpulse, kFunctionImpulse},
        {kActuatorNotUsed, kFunctionOn, kFunctionNone},
    };
    // All cases share one page, and the type is chosen before the function each time, so the rule
    // sees the new type.
    FakeDialog& page = ShowRecord(kRfOutputsTab, 0);
    for (const Case& c : cases) {
        page.Select(ro::kType, c.type);
        page.Select(ro::kRingAction, c.chosen);
        EXPECT_EQ(page.Selection(ro::kRingAction), c.kept) << "type " << c.type << ", function " << c.chosen;
    }
}

TEST_F(IoPagesTest, SwitchingToNotUsedResetsOnlyTheRingingFunction) {
    // out refers into the image. Values set here are read when the page opens, and the checks
    // after LeavePage see what the page stored.
    const RfOutputRecord out = RfOutput(image, 3);
    out.actuatorType().Set(kActuatorDk5x);
    out.ringAction().Set(kFunctionDelayOff);
    out.ringPriorities().Set(0x03);
    out.smsPriorities().Set(0x04);
    out.rfAddress().Set(0x123456);
    out.smsOn().Set("heat on");
    FakeDialog& page = ShowRecord(kRfOutputsTab, 3);
    // Choosing Not used resets only the ringing function. The address, priorities and texts stay
    // as they were, both on the page and in the image.
    page.Select(ro::kType, kActuatorNotUsed);
    EXPECT_EQ(page.Selection(ro::kRingAction), kFunctionNone);
    EXPECT_EQ(page.ItemText(ro::kAddress), u"123456");
    LeavePage();
    EXPECT_EQ(out.actuatorType().Get(), kActuatorNotUsed);
    EXPECT_EQ(out.ringAction().Get(), kFunctionNone);
    EXPECT_EQ(out.rfAddress().Get(), 0x123456u);
    EXPECT_EQ(out.ringPriorities().Get(), 0x03);
    EXPECT_EQ(out.smsPriorities().Get(), 0x04);
    EXPECT_EQ(out.smsOn().Get(), "heat on");
}

// A DK-10 record holding Impulse, as a loaded file may, is shown unchanged. The rule runs only
// when a list is chosen, even if the same DK-10 is chosen again.
TEST_F(IoPagesTest, DisallowedFunctionFromAFileStaysUntilTheUserTouchesTheLists) {
    RfOutput(image, 0).actuatorType().Set(kActuatorDk10);
    RfOutput(image, 0).ringAction().Set(kFunctionImpulse);
    RfOutput(image, 0).ringPriorities().Set(1);
    FakeDialog& page = ShowRecord(kRfOutputsTab, 0);
    EXPECT_EQ(page.Selection(ro::kRingAction), kFunctionImpulse);
    page.Select(ro::kType, kActuatorDk10);  // chosen again: the rule runs
    EXPECT_EQ(page.Selection(ro::kRingAction), kFunctionNone);
}

// ---- Page 4: RF addresses

TEST_F(IoPagesTest, RfAddressIsTypedInHexadecimalAndShownWithSixDigits) {
    // Each case restores 654321 first and leaves the page afterwards, so all cases start alike.
    // Selecting record 0 stores record 5, and reselecting it shows the stored value with six
    // digits: for example, "abc" is stored as 0xABC and shown as 000ABC.
    struct Case {
        std::u16string_view typed;
        std::u16string_view echoed;  // what the upper-case edit shows while typing
        std::uint32_t stored;
        std::u16string_view shown;
    };
    const Case cases[] = {
        {u"abc", u"ABC", 0xABC, u"000ABC"},
        {u"XYZ", u"XYZ", 0x654321, u"654321"},            // no number: the address stays
        {u"", u"", 0, u""},                               // empty: no address
        {u"12z4", u"12Z4", 0x12, u"000012"},              // the digits up to the first other character
        {u"ff00ff77", u"FF00FF", 0xFF00FF, u"FF00FF"},  // the edit takes six characters
    };
    for (const Case& c : cases) {
        RfOutput(image, 5).rfAddress().Set(0x654321);
        FakeDialog& page = ShowRecord(kRfOutputsTab, 5);
        EXPECT_EQ(page.ItemText(ro::kAddress), u"654321");
        page.ReplaceText(ro::kAddress, u"");
        page.Type(ro::kAddress, c.typed);
        EXPECT_EQ(page.ItemText(ro::kAddress), c.echoed);
        page.Select(kRecordListId, 0);
        EXPECT_EQ(RfOutput(image, 5).rfAddress().Get(), c.stored)
            << std::string(c.typed.begin(), c.typed.end());
        page.Select(kRecordListId, 5);
        EXPECT_EQ(page.ItemText(ro::kAddress), c.shown);
        LeavePage();
    }
}

// ---- Page 3: inputs of an ARM/DISARM zone

TEST_F(IoPagesTest, ZoneMemberShowsNoReactionAndDisablesItsControls) {
    // Input 2 is fully set, then made a member of zone 1, with its reactions cleared. When shown,
    // its reaction and action are none and its six target boxes are unchecked and disabled, while
    // its SMS texts and name keep their values and stay editable.
    const WiredInputRecord input = WiredInput(image, 1);
    input.reactTo().Set(kReactStatusChange);
    input.action().Set(kActionSms);
    input.targets().Set(0x05);
    input.smsClosed().Set("closed");
    input.name().Set("HALL");
    // Input 2 joins zone 1, as storing the zone on its page does.
    Zone(image, 0).memberMask().Set(static_cast<std::uint16_t>(1u << InputSet::WiredBit(1)));
    ClearMemberReactions(image, 0);

    FakeDialog* page = &ShowRecord(kInputsTab, 1);
    EXPECT_EQ(page->Selection(in::kReactTo), kReactNone);
    EXPECT_EQ(page->Selection(in::kAction), kActionNone);
    for (int box : in::kTargets) {
        EXPECT_FALSE(page->IsChecked(box)) << box;
        EXPECT_FALSE(page->IsEnabled(box)) << box;
    }
    EXPECT_FALSE(page->IsEnabled(in::kReactTo));
    EXPECT_FALSE(page->IsEnabled(in::kAction));
    EXPECT_TRUE(page->IsEnabled(in::kSmsClosed));
    EXPECT_TRUE(page->IsEnabled(in::kSmsOpen));
    EXPECT_TRUE(page->IsEnabled(in::kName));
    EXPECT_EQ(page->ItemText(in::kSmsClosed), u"closed");
    EXPECT_EQ(page->ItemText(in::kName), u"HALL");

    // Input 3 belongs to no zone; after input 2 leaves the zone its controls are enabled again.
    page->Select(kRecordListId, 2);
    EXPECT_TRUE(page->IsEnabled(in::kReactTo));
    EXPECT_TRUE(page->IsEnabled(in::kTargets[5]));
    // Clearing the mask in the image is enough: reselecting the record enables its controls again.
    Zone(image, 0).memberMask().Set(0);
    page->Select(kRecordListId, 1);
    EXPECT_TRUE(page->IsEnabled(in::kReactTo));
    EXPECT_TRUE(page->IsEnabled(in::kAction));
    EXPECT_TRUE(page->IsEnabled(in::kTargets[0]));
}

// Zone index 2 holding wired input 4 (record 3) disables the action list as zone 1 does, while
// record 0's list stays enabled.
TEST_F(IoPagesTest, MemberOfTheThirdZoneIsTreatedLikeAnyMember) {
    Zone(image, 2).memberMask().Set(static_cast<std::uint16_t>(1u << InputSet::WiredBit(3)));
    FakeDialog& page = ShowRecord(kInputsTab, 3);
    EXPECT_FALSE(page.IsEnabled(in::kAction));
    page.Select(kRecordListId, 0);
    EXPECT_TRUE(page.IsEnabled(in::kAction));
}

// ---- A configuration file through every record of the three pages

TEST_F(IoPagesTest, FileWithEveryRecordSetIsShownAndSavedUnchanged) {
    // The fixture holds one full image. After it is read through the file menu, every record of
    // the three pages is compared control by control with the image and a few known values are
    // spot-checked. Saving to a new file must then give the same bytes.
    const std::filesystem::path fixture = std::filesystem::path(KORVAN_UI_FIXTURES) / "io_pages.gsm";
    const std::vector<std::uint8_t> original = ReadBytes(fixture);
    ASSERT_EQ(original.size(), kImageSize);
    fake.ChooseFileNext(fixture);
    main->ChooseMenu(kCmdReadFile);

    FakeDialog* page = &ShowRecord(kRelayTab, 0);
    // Two relays here, as there are four inputs and ten RF outputs below, matching the record
    // lists.
    for (int k = 0; k < 2; ++k) {
        page->Select(kRecordListId, k);
        // std::as_const gives the read-only record view.
        const ConstRelayRecord relay = Relay(std::as_const(image), static_cast<std::size_t>(k));
        EXPECT_EQ(page->Selection(r::kRingAction), relay.ringAction().Get());
        EXPECT_EQ(page->IsChecked(r::kRingPriority1), (relay.ringPriorities().Get() & 1) != 0);
        EXPECT_EQ(page->IsChecked(r::kSmsPriority3), (relay.smsPriorities().Get() & 4) != 0);
        EXPECT_EQ(page->Time(r::kRingTime), relay.ringTime().Get());
        EXPECT_EQ(page->Time(r::kDelayOffTime), relay.delayOffTime().Get());
        EXPECT_EQ(page->ItemText8(r::kSmsDelayOn), relay.smsDelayOn().Get());
        EXPECT_EQ(page->ItemText8(r::kSmsClosed), relay.smsClosed().Get());
        EXPECT_EQ(page->ItemText8(r::kName), relay.name().Get());
    }
    EXPECT_EQ(page->Selection(r::kRingAction), kFunctionDelayOn);
    // A 31-character text comes back whole.
    EXPECT_EQ(page->ItemText(r::kSmsClosed), u"Thirty-one characters of text..");

    page = &ShowRecord(kInputsTab, 0);
    for (int k = 0; k < 4; ++k) {
        page->Select(kRecordListId, k);
        const ConstWiredInputRecord input = WiredInput(std::as_const(image), static_cast<std::size_t>(k));
        EXPECT_EQ(page->Selection(in::kReactTo), input.reactTo().Get());
        EXPECT_EQ(page->Selection(in::kAction), input.action().Get());
        for (int n = 0; n < 6; ++n) {
            EXPECT_EQ(page->IsChecked(in::kTargets[n]), ((input.targets().Get() >> n) & 1) != 0);
        }
        EXPECT_EQ(page->ItemText8(in::kSmsOpen), input.smsOpen().Get());
        EXPECT_EQ(page->ItemText8(in::kName), input.name().Get());
    }
    EXPECT_EQ(page->ItemText(in::kName), u"DOOR 4");

    page = &ShowRecord(kRfOutputsTab, 0);
    for (int k = 0; k < 10; ++k) {
        page->Select(kRecordListId, k);
        const ConstRfOutputRecord out = RfOutput(std::as_const(image), static_cast<std::size_t>(k));
        EXPECT_EQ(page->Selection(ro::kType), out.actuatorType().Get());
        EXPECT_EQ(page->Selection(ro::kRingAction), out.ringAction().Get());
        // The address text is compared with what FormatRfAddress writes for the stored value.
        EXPECT_EQ(page->ItemText8(ro::kAddress), FormatRfAddress(out.rfAddress().Get()));
        EXPECT_EQ(page->Time(ro::kDelayOnTime), out.delayOnTime().Get());
        EXPECT_EQ(page->IsChecked(ro::kSmsPriority1), (out.smsPriorities().Get() & 1) != 0);
        EXPECT_EQ(page->ItemText8(ro::kSmsOff), out.smsOff().Get());
        EXPECT_EQ(page->ItemText8(ro::kName), out.name().Get());
    }
    EXPECT_EQ(page->ItemText(ro::kAddress), u"19A455");
    // Leaving stores the last shown record before the image is saved.
    LeavePage();

    const std::filesystem::path saved = folder.Path() / "again.gsm";
    fake.ChooseFileNext(saved);
    main->ChooseMenu(kCmdSaveFile);
    EXPECT_EQ(ReadBytes(saved), original);
    EXPECT_EQ(fake.MessageBoxes().size(), 1u);  // only the start-up warning: no validation message
}

}  // namespace
}  // namespace korvan
