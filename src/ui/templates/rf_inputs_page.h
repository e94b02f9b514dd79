#pragma once

// Control ids and layout of page 5 (RF inputs, dialog 112): name, sensor type and RF address of the
// RF input chosen in the record list, and its own reaction.

#include "ui/templates/template_types.h"

namespace korvan {

namespace rf_inputs_page {
inline constexpr int kNameLabel = 1017;
inline constexpr int kName = 1001;
inline constexpr int kTypeLabel = 1023;
inline constexpr int kType = 1032;
inline constexpr int kAddressLabel = 1004;
inline constexpr int kAddress = 1003;
inline constexpr int kZone = 1040;  // the zone of an ARM/DISARM key fob
inline constexpr int kActionGroup = 1027;
inline constexpr int kReactToLabel = 1028;
inline constexpr int kReactTo = 1031;
inline constexpr int kActionLabel = 1018;
inline constexpr int kAction = 1035;
inline constexpr int kTargetLabel = 1019;
// The boxes of outgoing numbers 1 to 6.
inline constexpr int kTargets[6] = {1006, 1007, 1008, 1009, 1010, 1011};
inline constexpr int kSmsClosedLabel = 1020;
inline constexpr int kSmsClosed = 1016;
inline constexpr int kSmsOpenLabel = 1021;
inline constexpr int kSmsOpen = 1012;
// The reaction controls that are shown and hidden together.
inline constexpr int kSensorGroup[16] = {1027, 1031, 1035, 1016, 1012, 1006, 1007, 1008,
                                         1009, 1010, 1011, 1028, 1018, 1019, 1020, 1021};
}  // namespace rf_inputs_page

const DialogTemplate& RfInputsPageTemplate();

}  // namespace korvan
