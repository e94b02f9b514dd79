// Pages 7 (status reports), 8 (ARM/DISARM zones) and 9 (Tavrel actions) driven as a user would.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/records.h"
#include "ui/text_convert.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

class ReportZoneTavrelPagesTest : public MainWindowTest {
  protected:
    // Opens the main window only on the first call, so tests that open several pages in a row
    // reuse one window and one image; selecting the tab then shows that page with its first
    // record.
    FakeDialog& OpenPage(int pageIndex) {
        if (main == nullptr) {
            Open();
        }
        main->SelectTab(kTabControlId, pageIndex);
        return Page();
    }
    // Leaving a page stores its shown record.
    void LeavePage() { main->SelectTab(kTabControlId, 0); }
};

// ---- Store and show: every field of every record comes back unchanged.

struct RoundTrip {
    // Used as the suffix of the generated test name, e.g.
    // "Pages/PageRoundTripTest.ShowingAndStoringEveryRecordChangesNoByte/zones".
    const char* name;
    int pageIndex;
    // Number of records the page's list must hold; the fill runs for each of them.
    std::size_t records;
    // Writes values into record r that differ from record to record and that the page can show and
    // store without change.
    std::function<void(ConfigImage&, std::size_t)> fill;
};

// Every value is chosen to lie inside its control's range and list, so showing it changes nothing.
// For example, zone 2 gets entry delay 32 (range 0 to 999), alarm pause 18 (5 to 20) and alarm
// output 10 (13 list items).
const RoundTrip kRoundTrips[] = {
    {"status_reports", 7, 5,
     [](ConfigImage& image, std::size_t r) {
         const StatusReportRecord report = StatusReport(image, r);
         // At most five items, never a key fob (there is none in this image).
         report.inputMask().Set((1u << r) | (1u << (13 - r)));
         report.outputMask().Set((1u << r) | (1u << (11 - r)));
         report.sampleQuestion().Set("STATUS " + std::to_string(r) + "?");
     }},
    {"zones", 8, 3,
     [](ConfigImage& image, std::size_t z) {
         const ZoneRecord zone = Zone(image, z);
         zone.memberMask().Set(static_cast<std::uint16_t>(0x0909u << z));
         zone.ncMask().Set(static_cast<std::uint16_t>(0x2A5Au >> z));
         zone.entryDelay().Set(static_cast<std::uint16_t>(30 + z));
         zone.exitDelay().Set(static_cast<std::uint16_t>(998 - z));
         zone.indicationOutput().Set(static_cast<std::uint8_t>(3 + z));
         zone.indicationLength().Set(static_cast<std::uint8_t>(99 - z));
         zone.alarmPause().Set(static_cast<std::uint8_t>(20 - z));
         zone.alarmOutput().Set(static_cast<std::uint8_t>(12 - z));
         zone.alarmLength().Set(static_cast<std::uint16_t>(300 - z));
         zone.alarmNumbers().Set(static_cast<std::uint8_t>(0x29 >> z));
         zone.priorities().Set(static_cast<std::uint8_t>(5 >> z));
         zone.alarmSms().Set("BURGLAR " + std::to_string(z));
         // Upper case, because the zone name edit stores capitals: a lower-case name would come
         // back changed.
         zone.zoneName().Set("ZONE " + std::to_string(z));
     }},
    {"tavrel_actions", 9, 10,
     [](ConfigImage& image, std::size_t t) {
         const TavrelActionRecord action = TavrelAction(image, t);
         // Kept below 3, the number of entries in the ring action list.
         action.ringAction().Set(static_cast<std::uint8_t>(t % 3));
         action.ringPriorities().Set(static_cast<std::uint8_t>(t % 8));
         action.smsPriorities().Set(static_cast<std::uint8_t>(7 - t % 8));
         action.closeSms().Set("CLOSE " + std::to_string(t) + " 123456789012345678901");  // 31 characters
         action.openSms().Set("open " + std::to_string(t));
         // Upper case for the same reason as the zone name: the Tavrel name edit writes capitals.
         action.name().Set("GATE " + std::to_string(t));
     }},
};

class PageRoundTripTest : public ReportZoneTavrelPagesTest, public ::testing::WithParamInterface<RoundTrip> {};

// Each change of record in the list stores the record being left, and leaving the page stores
// record 0, so every record is shown and stored at least once before the byte-for-byte comparison.
TEST_P(PageRoundTripTest, ShowingAndStoringEveryRecordChangesNoByte) {
    const RoundTrip& trip = GetParam();
    for (std::size_t r = 0; r < trip.records; ++r) {
        trip.fill(image, r);
    }
    const ConfigImage before = image;
    FakeDialog& page = OpenPage(trip.pageIndex);
    ASSERT_EQ(page.ItemCount(kRecordListId), static_cast<int>(trip.records));
    // Starts at 1 because record 0 is already shown when the page opens.
    for (std::size_t r = 1; r < trip.records; ++r) {
        page.Select(kRecordListId, static_cast<int>(r));
    }
    page.Select(kRecordListId, 0);
    LeavePage();
    EXPECT_EQ(image, before);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Page 7

class StatusReportingPageTest : public ReportZoneTavrelPagesTest {
  protected:
    // Output boxes come first, then input boxes: 12 plus 14 gives 26 boxes in all.
    std::vector<int> AllBoxes() const {
        std::vector<int> boxes;
        for (int j = 0; j < kOutputs; ++j) {
            boxes.push_back(ReportOutputBoxId(j));
        }
        for (int j = 0; j < kInputs; ++j) {
            boxes.push_back(InputBoxId(j));
        }
        return boxes;
    }
    // Counts the boxes whose checked and enabled states both match, e.g. 24 unchecked enabled
    // boxes on a fresh page with two key fobs: 26 minus the two disabled fob boxes.
    int Count(const FakeDialog& page, bool checked, bool enabled) const {
        int n = 0;
        for (int box : AllBoxes()) {
            n += page.IsChecked(box) == checked && page.IsEnabled(box) == enabled ? 1 : 0;
        }
        return n;
    }
    // Key fobs at RF inputs 1 (type 5) and 3 (type 6): input boxes of rows 4 and 6.
    void AddKeyFobs() {
        RfInput(image, 0).sensorType().Set(kSensorFob);
        RfInput(image, 2).sensorType().Set(kSensorArmFob);
    }
};

TEST_F(StatusReportingPageTest, FifthBoxDisablesTheOthersAndKeyFobsStayDisabled) {
    AddKeyFobs();
    FakeDialog& page = OpenPage(7);
    EXPECT_FALSE(page.IsEnabled(InputBoxId(4)));
    EXPECT_FALSE(page.IsEnabled(InputBoxId(6)));
    // 26 boxes minus the two fob boxes.
    EXPECT_EQ(Count(page, false, true), 24);

    for (int box : {ReportOutputBoxId(0), ReportOutputBoxId(11), InputBoxId(0), InputBoxId(5), InputBoxId(13)}) {
        page.Click(box);
    }
    EXPECT_EQ(Count(page, true, true), 5);
    // 26 minus 5 checked leaves 21 unchecked disabled boxes, the two fob boxes among them.
    EXPECT_EQ(Count(page, false, false), 21);

    page.Click(InputBoxId(5));
    EXPECT_EQ(Count(page, true, true), 4);
    // With four checked the others open again: 26 minus 4 checked minus 2 fob boxes gives 20.
    EXPECT_EQ(Count(page, false, true), 20);
    EXPECT_FALSE(page.IsEnabled(InputBoxId(4)));
    EXPECT_FALSE(page.IsEnabled(InputBoxId(6)));

    page.Click(InputBoxId(7));
    LeavePage();
    // Outputs 0 and 11 give bits 0 and 11, that is 0x801; inputs 0, 7 and 13 give 0x2081.
    EXPECT_EQ(StatusReport(image, 0).outputMask().Get(), 0x801u);
    EXPECT_EQ(StatusReport(image, 0).inputMask().Get(), 0x2081u);
}

// Outputs 8 to 11 and inputs 0, 12 and 13 are seven items; outputs are counted first, so outputs 8
// to 11 and input 0 fill the five, and the stray bits above output 11 are dropped.
TEST_F(StatusReportingPageTest, ReportWithSevenBitsKeepsTheFirstFiveOutputsFirst) {
    StatusReport(image, 2).outputMask().Set(0x0F00u | 0xFFFFF000u);  // outputs 8 to 11, and stray bits
    StatusReport(image, 2).inputMask().Set(0x3001u);                 // inputs 0, 12 and 13
    FakeDialog& page = OpenPage(7);
    page.Select(kRecordListId, 2);
    for (int j = 8; j < 12; ++j) {
        EXPECT_TRUE(page.IsChecked(ReportOutputBoxId(j))) << j;
    }
    EXPECT_TRUE(page.IsChecked(InputBoxId(0)));
    EXPECT_FALSE(page.IsChecked(InputBoxId(12)));
    EXPECT_FALSE(page.IsChecked(InputBoxId(13)));
    // Five boxes checked, so the other 21 are disabled.
    EXPECT_EQ(Count(page, false, false), 21);
    LeavePage();
    // Storing writes only what the page shows, which clears both the stray bits and the inputs
    // past the five.
    EXPECT_EQ(StatusReport(image, 2).outputMask().Get(), 0x0F00u);
    EXPECT_EQ(StatusReport(image, 2).inputMask().Get(), 0x0001u);
}

// A key fob among the checked items leaves no gap: it is dropped before the five are counted.
TEST_F(StatusReportingPageTest, KeyFobBitsFromAFileAreDroppedBeforeTheCount) {
    struct Case {
        const char* name;
        std::uint32_t inputs;
        std::uint32_t outputs;
        int checked;
        int disabled;  // besides the two fob boxes
        std::uint32_t storedInputs;
    };
    // Worked example for the third case: 0x0097 is inputs 0, 1, 2, 4 and 7 and 0x003 is outputs 0
    // and 1; input 4 is a fob, so outputs 0 and 1 and inputs 0, 1 and 2 are kept (0x0007), and 26
    // minus 5 checked minus 2 fob boxes leaves 19 disabled.
    const Case cases[] = {
        // Five bits, one of them the fob at input 4: four remain and every other box stays open.
        {"five_with_a_fob", 0x0013u, 0x003u, 4, 0, 0x0003u},
        // Six bits with both fobs: four real items remain, so nothing else is disabled.
        {"six_with_two_fobs", 0x0053u, 0x003u, 4, 0, 0x0003u},
        // Seven bits, one a fob: the first five of the six others are kept.
        {"seven_with_a_fob", 0x0097u, 0x003u, 5, 19, 0x0007u},
    };
    AddKeyFobs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusReport(image, 1).inputMask().Set(c.inputs);
        StatusReport(image, 1).outputMask().Set(c.outputs);
        // The window is already open here, so this only reselects tab 7; record 1 is then chosen
        // and stored again by LeavePage.
        FakeDialog& page = OpenPage(7);
        page.Select(kRecordListId, 1);
        EXPECT_FALSE(page.IsChecked(InputBoxId(4)) || page.IsEnabled(InputBoxId(4)));
        EXPECT_FALSE(page.IsChecked(InputBoxId(6)) || page.IsEnabled(InputBoxId(6)));
        EXPECT_EQ(Count(page, true, true), c.checked);
        EXPECT_EQ(Count(page, false, false), 2 + c.disabled);
        LeavePage();
        EXPECT_EQ(StatusReport(image, 1).inputMask().Get(), c.storedInputs);
    }
}

TEST_F(StatusReportingPageTest, ListQuestionAndBoxLabelsComeFromCatalogueAndImage) {
    WiredInput(image, 1).name().Set("DOOR");
    // The byte 0xC9 is expected to appear as the character U+00C9 on the box label.
    RfInput(image, 9).name().Set("WINDOW \xC9");  // 8-bit name from a file
    Relay(image, 0).name().Set("SIREN");
    RfOutput(image, 9).name().Set("LIGHT");
    StatusReport(image, 4).sampleQuestion().Set("HOUSE?");
    FakeDialog& page = OpenPage(7);
    EXPECT_EQ(page.ItemText(kReportQuestionLabelId), u"Sample question:");
    EXPECT_EQ(page.ItemString(kRecordListId, 0), u"Report 1");
    EXPECT_EQ(page.ItemString(kRecordListId, 4), u"Report 5");
    EXPECT_EQ(page.ItemText(InputBoxId(1)), u"DOOR");
    // RF input 9 sits on input box 13, after the four wired inputs.
    EXPECT_EQ(page.ItemText(InputBoxId(13)), u"WINDOW \u00C9");
    EXPECT_EQ(page.ItemText(ReportOutputBoxId(0)), u"SIREN");
    // Box 11 is RF output 9, after the two relays.
    EXPECT_EQ(page.ItemText(ReportOutputBoxId(11)), u"LIGHT");
    page.Select(kRecordListId, 4);
    EXPECT_EQ(page.ItemText(kReportQuestionId), u"HOUSE?");
    page.ReplaceText(kReportQuestionId, u"STATE OF THE HOUSE AND THE GARDEN?");  // 34 characters
    LeavePage();
    // Only the first 31 of the 34 typed characters are kept.
    EXPECT_EQ(StatusReport(image, 4).sampleQuestion().Get(), "STATE OF THE HOUSE AND THE GARD");
}

// ---- Page 8

class ArmDisarmPageTest : public ReportZoneTavrelPagesTest {};

TEST_F(ArmDisarmPageTest, MemberInputLosesItsOwnReactionAtTheNextStoreOnly) {
    // Generic so one lambda fills both a wired and an RF input record.
    const auto setReaction = [](auto input) {
        input.reactTo().Set(kReactStatusChange);
        input.action().Set(kActionSms);
        input.targets().Set(0x21);
        input.smsClosed().Set("CLOSED");
    };
    setReaction(WiredInput(image, 1));
    setReaction(RfInput(image, 2));
    setReaction(RfInput(image, 3));
    FakeDialog& page = OpenPage(8);
    page.Select(kRecordListId, 1);
    // Input box 6 is RF input 2, after the four wired inputs.
    page.Click(InputBoxId(1));
    page.Click(InputBoxId(6));
    EXPECT_EQ(WiredInput(image, 1).action().Get(), kActionSms) << "nothing changes before the store";
    page.Select(kRecordListId, 0);
    // Bits 1 and 6 give 0x0042.
    EXPECT_EQ(Zone(image, 1).memberMask().Get(), 0x0042u);
    for (const auto& [name, reactTo, action, targets, sms] :
         {std::tuple{"wired input 2", WiredInput(image, 1).reactTo().Get(), WiredInput(image, 1).action().Get(),
                     WiredInput(image, 1).targets().Get(), WiredInput(image, 1).smsClosed().Get()},
          std::tuple{"RF input 3", RfInput(image, 2).reactTo().Get(), RfInput(image, 2).action().Get(),
                     RfInput(image, 2).targets().Get(), RfInput(image, 2).smsClosed().Get()}}) {
        SCOPED_TRACE(name);
        // Reaction, action and targets are cleared for a member, but its SMS text stays.
        EXPECT_EQ(reactTo, 0);
        EXPECT_EQ(action, 0);
        EXPECT_EQ(targets, 0);
        EXPECT_EQ(sms, "CLOSED");
    }
    EXPECT_EQ(RfInput(image, 3).action().Get(), kActionSms) << "not a member";

    // Leaving the zone later gives nothing back.
    page.Select(kRecordListId, 1);
    // Unchecking wired input 1 leaves only bit 6; the cleared reaction is not restored.
    page.Click(InputBoxId(1));
    LeavePage();
    EXPECT_EQ(Zone(image, 1).memberMask().Get(), 0x0040u);
    EXPECT_EQ(WiredInput(image, 1).reactTo().Get(), 0);
}

TEST_F(ArmDisarmPageTest, RowsFollowTheSensorTypeOfTheirInput) {
    struct Row {
        std::uint8_t type;
        bool memberEnabled;
        bool radiosEnabled;
        bool radiosCleared;
    };
    const Row rows[] = {
        {kSensorNotUsed, true, true, false}, {kSensorNt35, true, true, false},  {kSensorFob, true, false, false},
        {kSensorArmFob, false, false, true}, {kSensorTqmIn, false, false, true}, {kSensorTqmOut, false, false, true},
        {9, true, true, false},
    };
    std::uint16_t members = 0;
    // RF input k sits on input box 4 + k, so every row here is made a member of zone 0.
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        RfInput(image, k).sensorType().Set(rows[k].type);
        members = static_cast<std::uint16_t>(members | (1u << (4 + k)));
    }
    Zone(image, 0).memberMask().Set(members);
    Zone(image, 0).ncMask().Set(0x3FFF);
    const std::uint8_t fobZone = 2;
    RfInput(image, 3).targets().Set(fobZone);  // the ARM/DISARM fob arms zone 3
    RfInput(image, 4).reactTo().Set(kReactClosed);

    FakeDialog& page = OpenPage(8);
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE("RF input " + std::to_string(k + 1));
        const int j = 4 + static_cast<int>(k);
        EXPECT_TRUE(page.IsChecked(InputBoxId(j))) << "the member box keeps its state";
        EXPECT_EQ(page.IsEnabled(InputBoxId(j)), rows[k].memberEnabled);
        EXPECT_EQ(page.IsEnabled(ZoneNoButtonId(j)), rows[k].radiosEnabled);
        EXPECT_EQ(page.IsEnabled(ZoneNcButtonId(j)), rows[k].radiosEnabled);
        // Only the rows whose radios are cleared lose NC; the single key fob keeps its NC check
        // even though its radios are disabled.
        EXPECT_EQ(page.IsChecked(ZoneNcButtonId(j)), !rows[k].radiosCleared);
        EXPECT_FALSE(page.IsChecked(ZoneNoButtonId(j)));
    }
    EXPECT_TRUE(page.IsEnabled(ZoneNoButtonId(0)) && page.IsEnabled(InputBoxId(0)));
    LeavePage();
    // Disabled member boxes keep their bits; rows without a NO/NC choice store NO.
    EXPECT_EQ(Zone(image, 0).memberMask().Get(), members);
    // 0x0380 is bits 7, 8 and 9: the ARM/DISARM fob and the two TQM rows.
    EXPECT_EQ(Zone(image, 0).ncMask().Get(), 0x3FFF & ~0x0380);
    EXPECT_EQ(RfInput(image, 4).reactTo().Get(), 0) << "a TQM member has no reaction either";
    EXPECT_EQ(RfInput(image, 3).targets().Get(), fobZone) << "the fob's zone index is no reaction";
}

TEST_F(ArmDisarmPageTest, EachRowIsARadioGroupOfItsOwn) {
    FakeDialog& page = OpenPage(8);
    page.Click(ZoneNoButtonId(2));
    EXPECT_TRUE(page.IsChecked(ZoneNoButtonId(2)));
    EXPECT_FALSE(page.IsChecked(ZoneNcButtonId(2)));
    page.Click(ZoneNoButtonId(0));
    // Clicking NO then NC on row 0 must return it to NC without touching row 2.
    page.Click(ZoneNcButtonId(0));
    for (int j = 0; j < kInputs; ++j) {
        EXPECT_EQ(page.IsChecked(ZoneNcButtonId(j)), j != 2) << j;
        EXPECT_EQ(page.IsChecked(ZoneNoButtonId(j)), j == 2) << j;
    }
    LeavePage();
    EXPECT_EQ(Zone(image, 0).ncMask().Get(), 0x3FFB);
}

TEST_F(ArmDisarmPageTest, ZeroAlarmPauseAndLengthShowAsFiveMinutesAndOneSecond) {
    Zone(image, 2).alarmPause().Set(0);
    Zone(image, 2).alarmLength().Set(0);
    Zone(image, 1).alarmPause().Set(200);   // outside the range: shown and kept as it is
    Zone(image, 1).entryDelay().Set(5000);
    FakeDialog& page = OpenPage(8);
    page.Select(kRecordListId, 2);
    // 5 and 1 are the lowest values of the two ranges (5 to 20 and 1 to 300).
    EXPECT_EQ(page.ItemText(kAlarmPauseId), u"5");
    EXPECT_EQ(page.ItemText(kAlarmLengthId), u"1");
    EXPECT_EQ(Zone(image, 2).alarmPause().Get(), 5) << "held by the image once shown";
    EXPECT_EQ(Zone(image, 2).alarmLength().Get(), 1);
    // Moving away from record 2 stores it; record 1 holds values above the highest ones (20 and
    // 999), which are shown and stored unchanged.
    page.Select(kRecordListId, 1);
    EXPECT_EQ(page.ItemText(kAlarmPauseId), u"200");
    EXPECT_EQ(page.ItemText(kEntryDelayId), u"5000");
    LeavePage();
    EXPECT_EQ(Zone(image, 1).alarmPause().Get(), 200);
    EXPECT_EQ(Zone(image, 1).entryDelay().Get(), 5000);
}

TEST_F(ArmDisarmPageTest, NumbersChangeOnlyThroughTheirArrowsWithinTheirRanges) {
    struct Setting {
        int edit;
        int upDown;
        int lowest;
        int highest;
        std::function<int()> stored;
    };
    const Setting settings[] = {
        {kEntryDelayId, kEntryDelayUpDownId, 0, 999, [&] { return Zone(image, 0).entryDelay().Get(); }},
        {kExitDelayId, kExitDelayUpDownId, 0, 999, [&] { return Zone(image, 0).exitDelay().Get(); }},
        {kIndicationLengthId, kIndicationLengthUpDownId, 0, 99,
         [&] { return Zone(image, 0).indicationLength().Get(); }},
        {kAlarmPauseId, kAlarmPauseUpDownId, 5, 20, [&] { return Zone(image, 0).alarmPause().Get(); }},
        {kAlarmLengthId, kAlarmLengthUpDownId, 1, 300, [&] { return Zone(image, 0).alarmLength().Get(); }},
    };
    // A pointer, so it can be pointed again at the page returned after each reopen.
    FakeDialog* page = &OpenPage(8);
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.edit);
        const ControlTemplate& edit = *page->Control(s.edit).layout;
        EXPECT_TRUE(edit.Has(kReadOnly) && edit.Has(kDigitsOnly)) << "no typing into the number";
        EXPECT_EQ(page->Control(s.upDown).buddy, s.edit);
        EXPECT_EQ(page->ItemText(s.edit), FormatUnsigned(static_cast<std::uint32_t>(s.lowest)));
        // Takes highest + 5 - lowest steps, e.g. 20 for the alarm pause, five more than the range
        // holds; the edit must stop at the highest value.
        for (int step = s.lowest; step < s.highest + 5; ++step) {
            page->StepUpDown(s.upDown, 1);
        }
        EXPECT_EQ(page->ItemText(s.edit), FormatUnsigned(static_cast<std::uint32_t>(s.highest)));
        LeavePage();
        EXPECT_EQ(s.stored(), s.highest);
        // Reopening shows the stored highest value, from which the arrows step down.
        page = &OpenPage(8);
        page->StepUpDown(s.upDown, -1);
        EXPECT_EQ(page->ItemText(s.edit), FormatUnsigned(static_cast<std::uint32_t>(s.highest - 1)));
        // A step far past the lowest value stops at the lowest.
        page->StepUpDown(s.upDown, -1000);
        EXPECT_EQ(page->ItemText(s.edit), FormatUnsigned(static_cast<std::uint32_t>(s.lowest)));
    }
}

TEST_F(ArmDisarmPageTest, OutputListsHoldNotSelectedAndTheOutputNamesByOutputRef) {
    Relay(image, 1).name().Set("BELL");
    RfOutput(image, 4).name().Set("STROBE");
    Zone(image, 0).indicationOutput().Set(2);
    Zone(image, 0).alarmOutput().Set(13);  // beyond the list
    FakeDialog& page = OpenPage(8);
    for (int list : {kIndicationOutputId, kAlarmOutputId}) {
        // Entry 0 is "Not selected" and entry n is output ref n: 2 relays then 10 RF outputs, so
        // relay 1 is at 2 and RF output 4 at 7.
        ASSERT_EQ(page.ItemCount(list), 13);
        EXPECT_EQ(page.ItemString(list, 0), u"Not selected");
        EXPECT_EQ(page.ItemString(list, 2), u"BELL");
        EXPECT_EQ(page.ItemString(list, 7), u"STROBE");
    }
    EXPECT_EQ(page.Selection(kIndicationOutputId), 2);
    // Output ref 13 has no entry, so nothing is selected.
    EXPECT_EQ(page.Selection(kAlarmOutputId), kNoSelection);
    page.Select(kIndicationOutputId, 7);
    page.Select(kAlarmOutputId, 0);
    LeavePage();
    EXPECT_EQ(Zone(image, 0).indicationOutput().Get(), 7);
    EXPECT_EQ(Zone(image, 0).alarmOutput().Get(), 0);
}

TEST_F(ArmDisarmPageTest, LabelsAndTypedTextsAndBoxes) {
    FakeDialog& page = OpenPage(8);
    EXPECT_EQ(page.ItemString(kRecordListId, 2), u"ARM/DISARM 3");
    EXPECT_EQ(page.ItemText(kZoneNameLabelId), u"Zone name:");
    EXPECT_EQ(page.ItemText(kAlarmPauseLabelId), u"Time till next alarm starts:");
    EXPECT_EQ(page.ItemText(kIndicationLengthUnitId), u"x 0.1 sec.");
    EXPECT_EQ(page.ItemText(kAlarmPauseUnitId), u"min.");
    EXPECT_EQ(page.ItemText(AlarmNumberBoxId(6)), u"Number 6");
    EXPECT_EQ(page.ItemText(ZonePriorityBoxId(3)), u"Priority 3");
    page.Type(kZoneNameId, u"garage");
    page.Type(kAlarmSmsId, u"Alarm!");
    page.Click(AlarmNumberBoxId(2));
    page.Click(AlarmNumberBoxId(6));
    page.Click(ZonePriorityBoxId(3));
    LeavePage();
    // Typed in lower case, stored in capitals; the alarm SMS keeps its case.
    EXPECT_EQ(Zone(image, 0).zoneName().Get(), "GARAGE");
    EXPECT_EQ(Zone(image, 0).alarmSms().Get(), "Alarm!");
    // Box n sets bit n - 1: boxes 2 and 6 give 0x22, priority box 3 gives 0x04.
    EXPECT_EQ(Zone(image, 0).alarmNumbers().Get(), 0x22);
    EXPECT_EQ(Zone(image, 0).priorities().Get(), 0x04);
}

// ---- Page 9

class TavrelActionsPageTest : public ReportZoneTavrelPagesTest {};

TEST_F(TavrelActionsPageTest, ChosenActionBoxesAndTextsReachTheImage) {
    FakeDialog& page = OpenPage(9);
    EXPECT_EQ(page.ItemString(kRecordListId, 9), u"Tavrel action 10");
    EXPECT_EQ(page.ItemText(kTavrelGroupId), u"Tavrel action ");
    EXPECT_EQ(page.ItemText(kTavrelAssignId), u"Assign to Tavrel");
    ASSERT_EQ(page.ItemCount(kTavrelRingActionId), 3);
    EXPECT_EQ(page.ItemString(kTavrelRingActionId, 2), u"Opening action");
    // The name the fixture's image holds for record 0.
    EXPECT_EQ(page.ItemText(kTavrelNameId), u"TAVREL ACT1");

    page.Select(kRecordListId, 3);
    // List index 2 is the stored code, kTavrelOpening.
    page.Select(kTavrelRingActionId, 2);
    page.Click(TavrelRingPriorityBoxId(2));
    page.Click(TavrelSmsPriorityBoxId(1));
    page.Click(TavrelSmsPriorityBoxId(3));
    page.Type(kTavrelCloseSmsId, u"shut");
    page.Type(kTavrelOpenSmsId, u"open");
    page.ReplaceText(kTavrelNameId, u"front gate");
    // Selecting record 0 stores record 3 before it is read below.
    page.Select(kRecordListId, 0);
    const ConstTavrelActionRecord action = TavrelAction(std::as_const(image), 3);
    EXPECT_EQ(action.ringAction().Get(), kTavrelOpening);
    EXPECT_EQ(action.ringPriorities().Get(), 0x02);
    // SMS boxes 1 and 3 give bits 0 and 2, 0x05; ring box 2 gives bit 1, 0x02.
    EXPECT_EQ(action.smsPriorities().Get(), 0x05);
    EXPECT_EQ(action.closeSms().Get(), "shut");
    EXPECT_EQ(action.openSms().Get(), "open");
    EXPECT_EQ(action.name().Get(), "FRONT GATE") << "an upper-case edit writes capitals, typed or pasted";
    EXPECT_EQ(window.SelectedRecord(), 0);
}

}  // namespace
}  // namespace korvan
