// Layout of page 5 (RF inputs): the record list on the left, name, sensor type and address in a
// middle column, the group of the input's own reaction on the right.

#include <array>

#include "ui/templates/page_frame.h"
#include "ui/templates/rf_inputs_page.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

using C = ControlClass;
namespace ri = rf_inputs_page;

// Both SMS edits use this. Unlike the name edit, it does not turn typed letters into capitals.
constexpr std::uint32_t kTextEdit = kAutoScroll | kTabStop;
constexpr int kMiddle = 88;
constexpr int kGroupLeft = 200;
constexpr int kLabelLeft = kGroupLeft + 8;
// kFieldLeft = 200 + 8 + 76 = 284, so the second column of target boxes starts at 362 and ends at
// 436, inside the group's right edge at 445.
constexpr int kFieldLeft = kLabelLeft + 76;

// The size 24 must match the list: fewer entries would leave slots with id 0, and more would not
// compile. The list order is the creation order and the tab order. The hidden zone list sits just
// right of the 50-wide address edit, at x 144 to 174.
constexpr std::array<ControlTemplate, 24> kControls = {{
    {kRecordListId, C::ListBox, u"", {8, 8, 74, 92}, kTabStop},
    {ri::kNameLabel, C::Static, u"Input name:", {kMiddle, 8, 104, 8}},
    {ri::kName, C::Edit, u"", {kMiddle, 18, 104, 12}, kUpperCase | kAutoScroll | kTabStop},
    {ri::kTypeLabel, C::Static, u"Sensor type:", {kMiddle, 36, 104, 8}},
    {ri::kType, C::ComboDropDownList, u"", {kMiddle, 46, 104, 120}, kTabStop},
    {ri::kAddressLabel, C::Static, u"RF address:", {kMiddle, 64, 104, 8}},
    // Six hexadecimal digits, for a fob with "/" and its suffix.
    {ri::kAddress, C::Edit, u"", {kMiddle, 74, 50, 12}, kUpperCase | kAutoScroll | kTabStop},
    {ri::kZone, C::ComboDropDownList, u"", {kMiddle + 56, 74, 30, 50}, kTabStop | kInitiallyHidden},
    {ri::kActionGroup, C::GroupBox, u"Action at RF input", {kGroupLeft, 6, 245, 170}},
    {ri::kReactToLabel, C::Static, u"React to:", {kLabelLeft, 22, 72, 8}},
    {ri::kReactTo, C::ComboDropDownList, u"", {kFieldLeft, 20, 110, 60}, kTabStop},
    {ri::kActionLabel, C::Static, u"Action:", {kLabelLeft, 40, 72, 8}},
    {ri::kAction, C::ComboDropDownList, u"", {kFieldLeft, 38, 110, 50}, kTabStop},
    {ri::kTargetLabel, C::Static, u"Target:", {kLabelLeft, 58, 72, 8}},
    {ri::kTargets[0], C::CheckBox, u"Number 1", {kFieldLeft, 58, 74, 10}, kTabStop},
    {ri::kTargets[1], C::CheckBox, u"Number 2", {kFieldLeft, 72, 74, 10}, kTabStop},
    {ri::kTargets[2], C::CheckBox, u"Number 3", {kFieldLeft, 86, 74, 10}, kTabStop},
    {ri::kTargets[3], C::CheckBox, u"Number 4", {kFieldLeft + 78, 58, 74, 10}, kTabStop},
    {ri::kTargets[4], C::CheckBox, u"Number 5", {kFieldLeft + 78, 72, 74, 10}, kTabStop},
    {ri::kTargets[5], C::CheckBox, u"Number 6", {kFieldLeft + 78, 86, 74, 10}, kTabStop},
    {ri::kSmsClosedLabel, C::Static, u"Text SMS closed", {kLabelLeft, 106, 190, 8}},
    {ri::kSmsClosed, C::Edit, u"", {kLabelLeft, 116, 190, 12}, kTextEdit},
    {ri::kSmsOpenLabel, C::Static, u"Text SMS open", {kLabelLeft, 134, 190, 8}},
    {ri::kSmsOpen, C::Edit, u"", {kLabelLeft, 144, 190, 12}, kTextEdit},
}};

// PageFrame makes this a visible child page of the fixed page rectangle, built around this table.
constexpr DialogTemplate kRfInputsPage = PageFrame(kRfInputsDialogId, kControls);

}  // namespace

const DialogTemplate& RfInputsPageTemplate() {
    return kRfInputsPage;
}

}  // namespace korvan
