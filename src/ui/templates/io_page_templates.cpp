// Layouts of page 2 (relays), page 3 (wired inputs) and page 4 (RF outputs). The label texts are
// placeholders in English; each page sets them from the catalogue when it initialises.

#include <array>

#include "ui/templates/io_pages.h"
#include "ui/templates/page_frame.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

using C = ControlClass;

// Both kinds of edit scroll sideways and take a tab stop; name edits also carry kUpperCase.
constexpr std::uint32_t kTextEdit = kAutoScroll | kTabStop;
constexpr std::uint32_t kNameEdit = kUpperCase | kAutoScroll | kTabStop;

// ---- The output action group that relays and RF outputs share: the ringing row with its time
// picker and priorities, a line, then the SMS rows (label, command text, time picker for the delays)
// and the SMS priorities.
struct ActionGroupIds {
    // Ids in the order ActionGroup emits its controls; each three-element array holds priorities 1
    // to 3.
    int group, ringLabel, ringAction, ringTime, ringPriority[3];
    int smsLabel, textHeading;
    int onLabel, on, offLabel, off, delayOffLabel, delayOff, delayOffTime, delayOnLabel, delayOn, delayOnTime;
    int smsPriority[3];
};

// Columns of the group in dialog units: the frame at x 164, labels at 172, command texts at 276
// and delay pickers at 390.
constexpr int kGroupLeft = 164;
constexpr int kLabelLeft = kGroupLeft + 8;    // labels, the ringing list and the priority boxes
constexpr int kTextLeft = kLabelLeft + 104;   // command texts
constexpr int kPickerLeft = kTextLeft + 114;  // time pickers of the delay rows
constexpr int kPickerWidth = 48;
// Step between the three priority boxes, which therefore start at x 172, 254 and 336.
constexpr int kPriorityPitch = 82;

// The count is 4 ringing controls, 3 ring priorities, the line, 2 SMS headings, 10 row controls (4
// labels, 4 edits, 2 pickers) and 3 SMS priorities, 23 in all.
constexpr std::size_t kActionGroupCount = 23;

constexpr std::array<ControlTemplate, kActionGroupCount> ActionGroup(const ActionGroupIds& id,
                                                                     std::u16string_view title,
                                                                     std::u16string_view textHeading) {
    // Value-initialised, so every slot holds a defined value in the constant evaluation before n
    // fills it.
    std::array<ControlTemplate, kActionGroupCount> c{};
    std::size_t n = 0;
    c[n++] = {id.group, C::GroupBox, title, {kGroupLeft, 6, 281, 178}};
    c[n++] = {id.ringLabel, C::Static, u"Action for ringing once:", {kLabelLeft, 20, 200, 8}};
    c[n++] = {id.ringAction, C::ComboDropDownList, u"", {kLabelLeft, 32, 100, 80}, kTabStop};
    c[n++] = {id.ringTime, C::TimePicker, u"", {kTextLeft, 32, kPickerWidth, 12}, kTabStop};
    for (int p = 0; p < 3; ++p) {
        c[n++] = {id.ringPriority[p],
                  C::CheckBox,
                  p == 0   ? u"Priority 1"
                  : p == 1 ? u"Priority 2"
                           : u"Priority 3",
                  {kLabelLeft + p * kPriorityPitch, 50, 78, 10},
                  kTabStop};
    }
    // The separator has id -1 because nothing addresses it; kEtchedLine keeps it from counting as
    // a text label in the naming rules.
    c[n++] = {-1, C::Static, u"", {kGroupLeft + 6, 67, 269, 2}, kEtchedLine};
    c[n++] = {id.smsLabel, C::Static, u"Action for SMS:", {kLabelLeft, 76, 100, 8}};
    c[n++] = {id.textHeading, C::Static, textHeading, {kTextLeft, 76, 108, 8}};
    struct Row {
        int label;
        std::u16string_view text;
        int edit;
        int picker;
    };
    // A picker id of 0 means the row has no time picker; only the two delay rows have one.
    const Row rows[4] = {{id.onLabel, u"Function ON:", id.on, 0},
                         {id.offLabel, u"Function OFF:", id.off, 0},
                         {id.delayOffLabel, u"Function Delay OFF:", id.delayOff, id.delayOffTime},
                         {id.delayOnLabel, u"Function Delay ON:", id.delayOn, id.delayOnTime}};
    for (int r = 0; r < 4; ++r) {
        // Rows sit at y 90, 107, 124 and 141. Each label is placed 2 units lower so that its
        // 8-high text is centred on the 12-high edit.
        const int y = 90 + r * 17;
        c[n++] = {rows[r].label, C::Static, rows[r].text, {kLabelLeft, y + 2, 100, 8}};
        c[n++] = {rows[r].edit, C::Edit, u"", {kTextLeft, y, 108, 12}, kTextEdit};
        if (rows[r].picker != 0) {
            c[n++] = {rows[r].picker, C::TimePicker, u"", {kPickerLeft, y, kPickerWidth, 12}, kTabStop};
        }
    }
    // The SMS priorities sit at y 162, below the last row's edit, which ends at 141 + 12 = 153.
    for (int p = 0; p < 3; ++p) {
        c[n++] = {id.smsPriority[p],
                  C::CheckBox,
                  p == 0   ? u"Priority 1"
                  : p == 1 ? u"Priority 2"
                           : u"Priority 3",
                  {kLabelLeft + p * kPriorityPitch, 162, 78, 10},
                  kTabStop};
    }
    // A throw cannot be evaluated in a constant expression, so a mismatch between n and
    // kActionGroupCount in a constexpr initialiser stops the build. Writing a 24th control would
    // already fail there as an out-of-bounds access.
    if (n != kActionGroupCount) {
        throw "the control count of the action group does not match its table";  // compile-time error
    }
    return c;
}

// Joins a page's own controls and its action group into one table.
template <std::size_t N, std::size_t M>
constexpr std::array<ControlTemplate, N + M> Join(const std::array<ControlTemplate, N>& a,
                                                  const std::array<ControlTemplate, M>& b) {
    // The first array's controls come first, then the second's. This keeps the page's own controls
    // ahead of the group in z-order and tab order.
    std::array<ControlTemplate, N + M> all{};
    for (std::size_t i = 0; i < N; ++i) {
        all[i] = a[i];
    }
    for (std::size_t i = 0; i < M; ++i) {
        all[N + i] = b[i];
    }
    return all;
}

// ---- Page 2: relays. Left the record list and the name, below them the status texts; right the
// output action group.
namespace r = relay_page;

// Each label comes directly before its edit, so both naming rules find it; the record list has no
// label before it.
constexpr std::array<ControlTemplate, 8> kRelayOwn = {{
    {kRecordListId, C::ListBox, u"", {8, 8, 64, 30}, kTabStop},
    {r::kNameLabel, C::Static, u"Output name:", {78, 8, 80, 8}},
    {r::kName, C::Edit, u"", {78, 20, 80, 12}, kNameEdit},
    {r::kReportGroup, C::GroupBox, u"Status reporting", {8, 48, 150, 82}},
    {r::kSmsClosedLabel, C::Static, u"Text SMS closed", {16, 62, 134, 8}},
    {r::kSmsClosed, C::Edit, u"", {16, 72, 134, 12}, kTextEdit},
    {r::kSmsOpenLabel, C::Static, u"Text SMS open", {16, 92, 134, 8}},
    {r::kSmsOpen, C::Edit, u"", {16, 102, 134, 12}, kTextEdit},
}};

constexpr ActionGroupIds kRelayAction = {
    r::kActionGroup,
    r::kRingActionLabel,
    r::kRingAction,
    r::kRingTime,
    {r::kRingPriority1, r::kRingPriority2, r::kRingPriority3},
    r::kSmsActionLabel,
    r::kSmsTextHeading,
    r::kSmsOnLabel,
    r::kSmsOn,
    r::kSmsOffLabel,
    r::kSmsOff,
    r::kSmsDelayOffLabel,
    r::kSmsDelayOff,
    r::kDelayOffTime,
    r::kSmsDelayOnLabel,
    r::kSmsDelayOn,
    r::kDelayOnTime,
    {r::kSmsPriority1, r::kSmsPriority2, r::kSmsPriority3},
};

// The relay page has 8 own controls plus the 23 of the group, 31 in all.
constexpr auto kRelayControls = Join(kRelayOwn, ActionGroup(kRelayAction, u"Output action", u"Text SMS:"));

// ---- Page 3: wired inputs. Left the record list and the name; right the action group.
namespace in = inputs_page;

// Page 3 lays out its group by hand rather than with ActionGroup. Each combo and edit follows its
// own label. The six target boxes follow the one Target label in two columns of three, at x 252
// and 336, with rows at y 58, 72 and 86.
constexpr std::array<ControlTemplate, 19> kInputsControls = {{
    {kRecordListId, C::ListBox, u"", {8, 8, 64, 48}, kTabStop},
    {in::kNameLabel, C::Static, u"Input name:", {78, 8, 80, 8}},
    {in::kName, C::Edit, u"", {78, 20, 80, 12}, kNameEdit},
    {in::kActionGroup, C::GroupBox, u"Action at input", {kGroupLeft, 6, 281, 168}},
    {in::kReactToLabel, C::Static, u"React to:", {kLabelLeft, 22, 76, 8}},
    {in::kReactTo, C::ComboDropDownList, u"", {kLabelLeft + 80, 20, 110, 60}, kTabStop},
    {in::kActionLabel, C::Static, u"Action:", {kLabelLeft, 40, 76, 8}},
    {in::kAction, C::ComboDropDownList, u"", {kLabelLeft + 80, 38, 110, 50}, kTabStop},
    {in::kTargetLabel, C::Static, u"Target:", {kLabelLeft, 58, 76, 8}},
    {in::kTargets[0], C::CheckBox, u"Number 1", {kLabelLeft + 80, 58, 80, 10}, kTabStop},
    {in::kTargets[1], C::CheckBox, u"Number 2", {kLabelLeft + 80, 72, 80, 10}, kTabStop},
    {in::kTargets[2], C::CheckBox, u"Number 3", {kLabelLeft + 80, 86, 80, 10}, kTabStop},
    {in::kTargets[3], C::CheckBox, u"Number 4", {kLabelLeft + 164, 58, 80, 10}, kTabStop},
    {in::kTargets[4], C::CheckBox, u"Number 5", {kLabelLeft + 164, 72, 80, 10}, kTabStop},
    {in::kTargets[5], C::CheckBox, u"Number 6", {kLabelLeft + 164, 86, 80, 10}, kTabStop},
    {in::kSmsClosedLabel, C::Static, u"Text SMS closed", {kLabelLeft, 106, 190, 8}},
    {in::kSmsClosed, C::Edit, u"", {kLabelLeft, 116, 190, 12}, kTextEdit},
    {in::kSmsOpenLabel, C::Static, u"Text SMS open", {kLabelLeft, 134, 190, 8}},
    {in::kSmsOpen, C::Edit, u"", {kLabelLeft, 144, 190, 12}, kTextEdit},
}};

// ---- Page 4: RF outputs. Left the record list, then name, actuator type and address one under the
// other, below them the status texts; right the RF output action group.
namespace ro = rf_outputs_page;

// Name, type and address are stacked at y 8, 36 and 64, each with its field 10 units below its
// label; the status group starts at y 106, under the list's bottom edge at 100.
constexpr std::array<ControlTemplate, 12> kRfOutputsOwn = {{
    {kRecordListId, C::ListBox, u"", {8, 8, 70, 92}, kTabStop},
    {ro::kNameLabel, C::Static, u"Output name:", {84, 8, 76, 8}},
    {ro::kName, C::Edit, u"", {84, 18, 76, 12}, kNameEdit},
    {ro::kTypeLabel, C::Static, u"Actuator type:", {84, 36, 76, 8}},
    {ro::kType, C::ComboDropDownList, u"", {84, 46, 76, 50}, kTabStop},
    {ro::kAddressLabel, C::Static, u"RF address:", {84, 64, 76, 8}},
    // Six hexadecimal digits.
    {ro::kAddress, C::Edit, u"", {84, 74, 34, 12}, kNameEdit},
    {ro::kReportGroup, C::GroupBox, u"Status reporting", {8, 106, 152, 78}},
    {ro::kSmsClosedLabel, C::Static, u"Text SMS closed", {16, 120, 136, 8}},
    {ro::kSmsClosed, C::Edit, u"", {16, 130, 136, 12}, kTextEdit},
    {ro::kSmsOpenLabel, C::Static, u"Text SMS open", {16, 150, 136, 8}},
    {ro::kSmsOpen, C::Edit, u"", {16, 160, 136, 12}, kTextEdit},
}};

constexpr ActionGroupIds kRfOutputAction = {
    ro::kActionGroup,
    ro::kRingActionLabel,
    ro::kRingAction,
    ro::kRingTime,
    {ro::kRingPriority1, ro::kRingPriority2, ro::kRingPriority3},
    ro::kSmsActionLabel,
    ro::kSmsTextHeading,
    ro::kSmsOnLabel,
    ro::kSmsOn,
    ro::kSmsOffLabel,
    ro::kSmsOff,
    ro::kSmsDelayOffLabel,
    ro::kSmsDelayOff,
    ro::kDelayOffTime,
    ro::kSmsDelayOnLabel,
    ro::kSmsDelayOn,
    ro::kDelayOnTime,
    {ro::kSmsPriority1, ro::kSmsPriority2, ro::kSmsPriority3},
};

// Page 4 has 12 own controls plus the 23 of its group, 35 in all.
constexpr auto kRfOutputsControls =
    Join(kRfOutputsOwn, ActionGroup(kRfOutputAction, u"RF output action", u"SMS text:"));

// Each page's template is built at compile time from its dialog id and its control table.
constexpr DialogTemplate kRelayPage = PageFrame(kRelayDialogId, kRelayControls);
constexpr DialogTemplate kInputsPage = PageFrame(kInputsDialogId, kInputsControls);
constexpr DialogTemplate kRfOutputsPage = PageFrame(kRfOutputsDialogId, kRfOutputsControls);

}  // namespace

// The accessors return references to namespace-scope constants, which last for the whole program.
const DialogTemplate& RelayPageTemplate() {
    return kRelayPage;
}
const DialogTemplate& InputsPageTemplate() {
    return kInputsPage;
}
const DialogTemplate& RfOutputsPageTemplate() {
    return kRfOutputsPage;
}

}  // namespace korvan
