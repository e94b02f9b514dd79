/*
 * Control ids of pages 2, 3 and 4, each page in its own namespace, and the accessors of the three
 * layouts. The templates place controls by these names, so an id changed here moves with the
 * layout. Ids repeat across pages: 1009 is the name edit on both page 3 and page 4. Each page's id
 * order does not follow its layout order.
 */
#pragma once

// Control ids and layouts of page 2 (relays, dialog 104), page 3 (wired inputs, dialog 105) and
// page 4 (RF outputs, dialog 111). Each page has the record list kRecordListId on its left.

#include "ui/templates/template_types.h"

namespace korvan {

namespace relay_page {
inline constexpr int kNameLabel = 1006;
inline constexpr int kName = 1002;
// The group box's id; ActionGroup puts the group's title into this control.
inline constexpr int kActionGroup = 1013;
inline constexpr int kRingActionLabel = 1014;
inline constexpr int kRingAction = 1032;
inline constexpr int kRingTime = 1001;
inline constexpr int kRingPriority1 = 1009;
inline constexpr int kRingPriority2 = 1010;
inline constexpr int kRingPriority3 = 1011;
inline constexpr int kSmsActionLabel = 1015;
inline constexpr int kSmsTextHeading = 1028;
inline constexpr int kSmsOnLabel = 1016;
inline constexpr int kSmsOn = 1005;
inline constexpr int kSmsOffLabel = 1017;
inline constexpr int kSmsOff = 1018;
inline constexpr int kSmsDelayOffLabel = 1027;
inline constexpr int kSmsDelayOff = 1020;
inline constexpr int kDelayOffTime = 1022;
inline constexpr int kSmsDelayOnLabel = 1023;
// The delay rows' ids interleave: delay ON uses 1019 with picker 1021, and delay OFF uses 1020
// with picker 1022. The ActionGroupIds fields, not id order, pair each edit with its picker.
inline constexpr int kSmsDelayOn = 1019;
inline constexpr int kDelayOnTime = 1021;
// On this page the SMS priority ids run backwards: priority 1 is 1026 and priority 3 is 1024. Page
// 4 numbers them forwards.
inline constexpr int kSmsPriority1 = 1026;
inline constexpr int kSmsPriority2 = 1025;
inline constexpr int kSmsPriority3 = 1024;
inline constexpr int kReportGroup = 1007;
inline constexpr int kSmsClosedLabel = 1008;
inline constexpr int kSmsClosed = 1004;
inline constexpr int kSmsOpenLabel = 1012;
inline constexpr int kSmsOpen = 1003;
}  // namespace relay_page

namespace inputs_page {
inline constexpr int kNameLabel = 1004;
inline constexpr int kName = 1009;
inline constexpr int kActionGroup = 1001;
inline constexpr int kReactToLabel = 1002;
inline constexpr int kReactTo = 1034;
inline constexpr int kActionLabel = 1003;
inline constexpr int kAction = 1038;
inline constexpr int kTargetLabel = 1006;
// The boxes of outgoing numbers 1 to 6.
inline constexpr int kTargets[6] = {1030, 1039, 1040, 1041, 1042, 1043};
inline constexpr int kSmsClosedLabel = 1007;
inline constexpr int kSmsClosed = 1019;
inline constexpr int kSmsOpenLabel = 1008;
inline constexpr int kSmsOpen = 1015;
}  // namespace inputs_page

namespace rf_outputs_page {
inline constexpr int kNameLabel = 1028;
inline constexpr int kName = 1009;
inline constexpr int kTypeLabel = 1023;
inline constexpr int kType = 1032;
inline constexpr int kAddressLabel = 1027;
inline constexpr int kAddress = 1001;
inline constexpr int kActionGroup = 1021;
inline constexpr int kRingActionLabel = 1022;
inline constexpr int kRingAction = 1031;
inline constexpr int kRingTime = 1000;
inline constexpr int kRingPriority1 = 1006;
inline constexpr int kRingPriority2 = 1007;
inline constexpr int kRingPriority3 = 1008;
inline constexpr int kSmsActionLabel = 1024;
// 1131 lies outside the 1000 to 1032 range of this page's other ids.
inline constexpr int kSmsTextHeading = 1131;
inline constexpr int kSmsOnLabel = 1025;
inline constexpr int kSmsOn = 1012;
inline constexpr int kSmsOffLabel = 1026;
inline constexpr int kSmsOff = 1013;
inline constexpr int kSmsDelayOffLabel = 1030;
inline constexpr int kSmsDelayOff = 1015;
inline constexpr int kDelayOffTime = 1017;
inline constexpr int kSmsDelayOnLabel = 1029;
inline constexpr int kSmsDelayOn = 1014;
inline constexpr int kDelayOnTime = 1016;
inline constexpr int kSmsPriority1 = 1002;
inline constexpr int kSmsPriority2 = 1003;
inline constexpr int kSmsPriority3 = 1004;
inline constexpr int kReportGroup = 1018;
inline constexpr int kSmsClosedLabel = 1019;
inline constexpr int kSmsClosed = 1011;
inline constexpr int kSmsOpenLabel = 1020;
inline constexpr int kSmsOpen = 1010;
}  // namespace rf_outputs_page

// Each returns a reference to a page template that is a compile-time constant lasting for the
// program's life.
const DialogTemplate& RelayPageTemplate();
const DialogTemplate& InputsPageTemplate();
const DialogTemplate& RfOutputsPageTemplate();

}  // namespace korvan
