// Layouts of page 7 (status reports, dialog 114), page 8 (ARM/DISARM zones, dialog 124) and page 9
// (Tavrel actions, dialog 125).

#include <array>

#include "model/fields.h"
#include "ui/templates/page_frame.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

using C = ControlClass;

// Every slot of a table is filled: a zero id would mean a control count is wrong.
constexpr bool AllFilled(std::span<const ControlTemplate> controls) {
    for (const ControlTemplate& c : controls) {
        if (c.id == 0) {
            return false;
        }
    }
    return true;
}

// Check box labels are the names of inputs and outputs from the image (up to 23 characters).
constexpr int kNameBoxWidth = 130;

// ---- Page 7: record list and question on the left, the inputs in the middle, the outputs on the right.
constexpr int kReportRowTop = 8;
constexpr int kReportRowPitch = 14;
constexpr int kReportInputLeft = 160;
constexpr int kReportOutputLeft = 306;

constexpr std::size_t kReportControlCount = 3 + kInputs + kOutputs;

constexpr std::array<ControlTemplate, kReportControlCount> MakeReportControls() {
    std::array<ControlTemplate, kReportControlCount> c{};
    std::size_t n = 0;
    c[n++] = {kRecordListId, C::ListBox, u"", {8, 8, 120, 60}, kTabStop};
    c[n++] = {kReportQuestionLabelId, C::Static, u"Sample question:", {8, 78, 140, 8}};
    c[n++] = {kReportQuestionId, C::Edit, u"", {8, 90, 140, 12}, kAutoScroll | kTabStop};
    for (int j = 0; j < kInputs; ++j) {
        c[n++] = {InputBoxId(j),
                  C::CheckBox,
                  u"",
                  {kReportInputLeft, kReportRowTop + j * kReportRowPitch, kNameBoxWidth, 10},
                  kTabStop | (j == 0 ? kGroupStart : kStyleNone)};
    }
    for (int j = 0; j < kOutputs; ++j) {
        c[n++] = {ReportOutputBoxId(j),
                  C::CheckBox,
                  u"",
                  {kReportOutputLeft, kReportRowTop + j * kReportRowPitch, kNameBoxWidth, 10},
                  kTabStop};
    }
    if (n != c.size()) {
        throw "the control count of page 7 does not match its table";  // a compile-time error
    }
    return c;
}
constexpr auto kReportControls = MakeReportControls();
static_assert(AllFilled(kReportControls));

// ---- Page 8: list, name, priorities and alarm SMS on the left; the 14 input rows (NO, NC, member)
// in the middle; delays, indication and alarm settings on the right.
constexpr int kZoneRowTop = 20;
constexpr int kZoneRowPitch = 14;
constexpr int kZoneNoLeft = 150;
constexpr int kZoneNcLeft = 166;
constexpr int kZoneMemberLeft = 184;
constexpr int kZoneMemberWidth = 118;  // room for a name of 23 capitals
constexpr int kZoneRightLeft = 308;
constexpr int kZoneRightWidth = 138;

// A numeric setting on the right: its label, the read-only edit, the up-down just after it (it takes
// the control before it as its buddy) and the unit.
struct NumericSetting {
    int label;
    int edit;
    int upDown;
    int unit;
    std::u16string_view labelText;
    std::u16string_view unitText;
    int top;
};

constexpr void AddNumeric(std::span<ControlTemplate> c, std::size_t& n, const NumericSetting& s) {
    c[n++] = {s.label, C::Static, s.labelText, {kZoneRightLeft, s.top, kZoneRightWidth, 8}};
    c[n++] = {s.edit, C::Edit, u"", {kZoneRightLeft, s.top + 10, 36, 12},
              kDigitsOnly | kReadOnly | kTabStop | kGroupStart};
    c[n++] = {s.upDown, C::UpDown, u"", {kZoneRightLeft + 36, s.top + 10, 10, 12}};
    c[n++] = {s.unit, C::Static, s.unitText, {kZoneRightLeft + 50, s.top + 12, kZoneRightWidth - 50, 8}};
}

// On the left the list, two labelled edits, the target label, 3 priority and 6 number boxes; the
// heading and 14 rows of 3; on the right five numeric settings of 4 and two labelled output lists.
constexpr std::size_t kZoneControlCount = 1 + 2 * 2 + 1 + 3 + 6 + 1 + 3 * kInputs + 5 * 4 + 2 * 2;

constexpr std::array<ControlTemplate, kZoneControlCount> MakeZoneControls() {
    std::array<ControlTemplate, kZoneControlCount> c{};
    std::size_t n = 0;
    // Three items high.
    c[n++] = {kRecordListId, C::ListBox, u"", {8, 8, 130, 34}, kTabStop};
    c[n++] = {kZoneNameLabelId, C::Static, u"Zone name:", {8, 46, 130, 8}};
    c[n++] = {kZoneNameId, C::Edit, u"", {8, 56, 130, 12}, kUpperCase | kAutoScroll | kTabStop};
    for (int p = 1; p <= 3; ++p) {
        c[n++] = {ZonePriorityBoxId(p), C::CheckBox, u"Priority", {8, 62 + p * 12, 130, 10}, kTabStop};
    }
    c[n++] = {kAlarmSmsLabelId, C::Static, u"Alarm via SMS:", {8, 118, 130, 8}};
    c[n++] = {kAlarmSmsId, C::Edit, u"", {8, 128, 130, 12}, kAutoScroll | kTabStop};
    c[n++] = {kAlarmTargetLabelId, C::Static, u"Target:", {8, 148, 130, 8}};
    for (int number = 1; number <= kOutgoingNumbers; ++number) {
        const int column = (number - 1) / 3;
        const int row = (number - 1) % 3;
        c[n++] = {AlarmNumberBoxId(number), C::CheckBox, u"Number", {8 + column * 66, 160 + row * 12, 62, 10},
                  kTabStop};
    }
    c[n++] = {-1, C::Static, u" NO  NC", {kZoneNoLeft - 2, 8, 36, 8}};
    for (int j = 0; j < kInputs; ++j) {
        const int y = kZoneRowTop + j * kZoneRowPitch;
        // Each row is a radio group of its own: its NO button starts it.
        c[n++] = {ZoneNoButtonId(j), C::RadioButton, u"", {kZoneNoLeft, y, 12, 10}, kGroupStart | kTabStop};
        c[n++] = {ZoneNcButtonId(j), C::RadioButton, u"", {kZoneNcLeft, y, 12, 10}};
        c[n++] = {InputBoxId(j), C::CheckBox, u"", {kZoneMemberLeft, y, kZoneMemberWidth, 10}, kTabStop};
    }
    AddNumeric(c, n, {kEntryDelayLabelId, kEntryDelayId, kEntryDelayUpDownId, kEntryDelayUnitId,
                      u"Entry delay:", u"sec.", 8});
    AddNumeric(c, n, {kExitDelayLabelId, kExitDelayId, kExitDelayUpDownId, kExitDelayUnitId, u"Exit delay:",
                      u"sec.", 36});
    c[n++] = {kIndicationLabelId, C::Static, u"Indication ARM/DISARM", {kZoneRightLeft, 64, kZoneRightWidth, 8}};
    c[n++] = {kIndicationOutputId, C::ComboDropDownList, u"", {kZoneRightLeft, 74, kZoneRightWidth, 120},
              kTabStop | kGroupStart};
    AddNumeric(c, n, {kIndicationLengthLabelId, kIndicationLengthId, kIndicationLengthUpDownId,
                      kIndicationLengthUnitId, u"Duration of indication ARM/DISARM", u"x 0.1 sec.", 92});
    AddNumeric(c, n, {kAlarmPauseLabelId, kAlarmPauseId, kAlarmPauseUpDownId, kAlarmPauseUnitId,
                      u"Time till next alarm starts:", u"min.", 120});
    c[n++] = {kAlarmOutputLabelId, C::Static, u"Alarm signal:", {kZoneRightLeft, 148, kZoneRightWidth, 8}};
    c[n++] = {kAlarmOutputId, C::ComboDropDownList, u"", {kZoneRightLeft, 158, kZoneRightWidth, 120},
              kTabStop | kGroupStart};
    AddNumeric(c, n, {kAlarmLengthLabelId, kAlarmLengthId, kAlarmLengthUpDownId, kAlarmLengthUnitId,
                      u"Length of alarm signal", u"sec.", 176});
    if (n != c.size()) {
        throw "the control count of page 8 does not match its table";  // a compile-time error
    }
    return c;
}
constexpr auto kZoneControls = MakeZoneControls();
static_assert(AllFilled(kZoneControls));

// ---- Page 9: list, name and the assignment button on the left; the ringing and SMS settings in a
// group on the right.
constexpr int kTavrelGroupLeft = 142;
constexpr int kTavrelInnerLeft = 152;
constexpr int kTavrelSmsEditLeft = 250;

constexpr std::size_t kTavrelControlCount = 4 + 1 + 2 + 3 + 1 + 2 + 4 + 3;

constexpr std::array<ControlTemplate, kTavrelControlCount> MakeTavrelControls() {
    std::array<ControlTemplate, kTavrelControlCount> c{};
    std::size_t n = 0;
    c[n++] = {kRecordListId, C::ListBox, u"", {8, 8, 124, 92}, kTabStop};
    c[n++] = {kTavrelNameLabelId, C::Static, u"Tavrel action name:", {8, 108, 124, 8}};
    c[n++] = {kTavrelNameId, C::Edit, u"", {8, 118, 124, 12}, kUpperCase | kAutoScroll | kTabStop};
    c[n++] = {kTavrelAssignId, C::DefPushButton, u"Assign to Tavrel", {8, 138, 124, 14}, kTabStop};
    c[n++] = {kTavrelGroupId, C::GroupBox, u"Tavrel action ", {kTavrelGroupLeft, 6, 302, 176}};
    c[n++] = {kTavrelRingLabelId, C::Static, u"Action for ringing once:", {kTavrelInnerLeft, 22, 150, 8}};
    c[n++] = {kTavrelRingActionId, C::ComboDropDownList, u"", {kTavrelInnerLeft, 34, 130, 60},
              kTabStop | kGroupStart};
    for (int p = 1; p <= 3; ++p) {
        c[n++] = {TavrelRingPriorityBoxId(p), C::CheckBox, u"Priority", {318, 10 + p * 12, 116, 10}, kTabStop};
    }
    c[n++] = {-1, C::Static, u"", {kTavrelInnerLeft, 66, 282, 2}, kEtchedLine};
    c[n++] = {kTavrelSmsLabelId, C::Static, u"Action for SMS:", {kTavrelInnerLeft, 76, 282, 8}};
    c[n++] = {kTavrelSmsTextLabelId, C::Static, u"SMS text:", {kTavrelSmsEditLeft, 90, 184, 8}};
    c[n++] = {kTavrelCloseLabelId, C::Static, u"Closing action:", {kTavrelInnerLeft, 104, 96, 8}};
    // No horizontal scrolling: the edits are wide enough for the 31 characters of the field.
    c[n++] = {kTavrelCloseSmsId, C::Edit, u"", {kTavrelSmsEditLeft, 102, 184, 12}, kTabStop};
    c[n++] = {kTavrelOpenLabelId, C::Static, u"Opening action:", {kTavrelInnerLeft, 122, 96, 8}};
    c[n++] = {kTavrelOpenSmsId, C::Edit, u"", {kTavrelSmsEditLeft, 120, 184, 12}, kTabStop};
    for (int p = 1; p <= 3; ++p) {
        c[n++] = {TavrelSmsPriorityBoxId(p), C::CheckBox, u"Priority",
                  {kTavrelInnerLeft + (p - 1) * 96, 140, 92, 10}, kTabStop | (p == 1 ? kGroupStart : kStyleNone)};
    }
    if (n != c.size()) {
        throw "the control count of page 9 does not match its table";  // a compile-time error
    }
    return c;
}
constexpr auto kTavrelControls = MakeTavrelControls();
static_assert(AllFilled(kTavrelControls));

constexpr DialogTemplate kStatusReporting = PageFrame(kStatusReportingDialogId, kReportControls);
constexpr DialogTemplate kArmDisarm = PageFrame(kArmDisarmDialogId, kZoneControls);
constexpr DialogTemplate kTavrelActions = PageFrame(kTavrelActionsDialogId, kTavrelControls);

}  // namespace

const DialogTemplate& StatusReportingTemplate() {
    return kStatusReporting;
}
const DialogTemplate& ArmDisarmTemplate() {
    return kArmDisarm;
}
const DialogTemplate& TavrelActionsTemplate() {
    return kTavrelActions;
}

}  // namespace korvan
