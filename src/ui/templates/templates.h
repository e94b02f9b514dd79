#pragma once

// Resource ids and the tables of every dialog and menu of the tool.

#include <span>

#include "ui/templates/template_types.h"

namespace korvan {

// ---- Dialogs and menus
inline constexpr int kMainWindowDialogId = 101;
inline constexpr int kIncomingNumbersDialogId = 102;
inline constexpr int kOutgoingNumbersDialogId = 103;
inline constexpr int kRelayDialogId = 104;
inline constexpr int kInputsDialogId = 105;
inline constexpr int kRfOutputsDialogId = 111;
inline constexpr int kRfInputsDialogId = 112;
inline constexpr int kLinksDialogId = 113;
inline constexpr int kStatusReportingDialogId = 114;
inline constexpr int kArmDisarmDialogId = 124;
inline constexpr int kTavrelActionsDialogId = 125;
inline constexpr int kLanguageDialogId = 121;
inline constexpr int kMainMenuId = 108;
inline constexpr int kMainIconId = 115;

// ---- Controls shared by several windows
inline constexpr int kTabControlId = 1000;  // main window
inline constexpr int kRecordListId = 1132;  // the record list of pages 2 to 9

// ---- Menu commands
inline constexpr int kCmdReadFile = 40000;
inline constexpr int kCmdSaveFile = 40001;
inline constexpr int kCmdEnd = 40002;
inline constexpr int kCmdReadDevice = 40003;
inline constexpr int kCmdWriteDevice = 40004;
inline constexpr int kCmdChangePassword = 40005;
inline constexpr int kCmdChangeLanguage = 40006;
inline constexpr int kCmdVersion = 40007;
inline constexpr int kCmdReplaceSim = 40008;
inline constexpr int kCmdDiagnostics = 40009;
inline constexpr int kCmdUpgradeFirmware = 40010;
inline constexpr int kCmdNew = 40011;

// ---- Page 0: incoming numbers, rows 1 to 30
inline constexpr int kIncomingRows = 30;
constexpr int IncomingRowBoxId(int row) {
    return 1100 + row;
}
constexpr int IncomingNumberId(int row) {
    return 1000 + row;
}
constexpr int IncomingPriorityId(int row) {
    return 1030 + row;
}

// ---- Page 1: outgoing numbers, rows 1 to 6, and the service settings
constexpr int OutgoingRowBoxId(int row) {
    return 1005 + row;
}  // 1006..1011
constexpr int OutgoingNumberId(int row) {
    return 1060 + row;
}  // 1061..1066
constexpr int OutgoingServiceBoxId(int row) {
    return 1100 + row;
}  // 1101..1106
// The three priority boxes of outgoing row 1 to 6, priority 1 to 3.
constexpr int OutgoingPriorityBoxId(int row, int priority) {
    constexpr int ids[6][3] = {{1005, 1030, 1039}, {1040, 1041, 1042}, {1043, 1015, 1017},
                               {1018, 1016, 1019}, {1020, 1021, 1022}, {1023, 1027, 1028}};
    return ids[row - 1][priority - 1];
}
inline constexpr int kServiceFunctionGroupId = 1000;
inline constexpr int kCreditCodeLabelId = 1001;
inline constexpr int kGatewayNameLabelId = 1002;
inline constexpr int kCurrencyLabelId = 1003;
inline constexpr int kServiceNumberLabelId = 1004;
inline constexpr int kPriorityLabelId = 1031;
inline constexpr int kCreditThresholdId = 1012;
inline constexpr int kCreditCodeId = 1013;
inline constexpr int kGatewayNameId = 1014;
inline constexpr int kSmsSignalRestoredBoxId = 1024;
inline constexpr int kSmsPowerRestoredBoxId = 1025;
inline constexpr int kSmsLowCreditBoxId = 1026;
inline constexpr int kSmsLowBatteryBoxId = 1029;
inline constexpr int kLowBatterySmsId = 1032;
inline constexpr int kSignalRestoredSmsId = 1033;
inline constexpr int kPowerRestoredSmsId = 1034;
inline constexpr int kLowCreditSmsId = 1035;

// ---- Inputs and outputs as rows of check boxes (pages 7 and 8): input j (0..13) in InputSet order,
// output j (0..11) in OutputSet order.
constexpr int InputBoxId(int j) {
    constexpr int ids[14] = {1006, 1007, 1008, 1009, 1010, 1011, 1001, 1002, 1003, 1004, 1005, 1024, 1025, 1026};
    return ids[j];
}
constexpr int ReportOutputBoxId(int j) {
    constexpr int ids[12] = {1012, 1013, 1014, 1030, 1039, 1040, 1041, 1042, 1043, 1015, 1017, 1018};
    return ids[j];
}

// ---- Page 7: status reports
inline constexpr int kReportQuestionLabelId = 1131;
inline constexpr int kReportQuestionId = 1016;

// ---- Page 8: ARM/DISARM zones. Row j (0..13) has its NO and NC radio buttons and the member box
// InputBoxId(j).
constexpr int ZoneNoButtonId(int j) {
    return 1062 + j;
}
constexpr int ZoneNcButtonId(int j) {
    return j == 0 ? 1061 : 1075 + j;
}
inline constexpr int kZoneNameLabelId = 1131;
inline constexpr int kZoneNameId = 1016;
constexpr int ZonePriorityBoxId(int priority) {  // priority 1..3
    constexpr int ids[3] = {1020, 1022, 1029};
    return ids[priority - 1];
}
inline constexpr int kAlarmSmsLabelId = 1023;
inline constexpr int kAlarmSmsId = 1018;
inline constexpr int kAlarmTargetLabelId = 1028;
constexpr int AlarmNumberBoxId(int n) {  // outgoing number 1..6
    constexpr int ids[6] = {1030, 1039, 1040, 1041, 1042, 1043};
    return ids[n - 1];
}
inline constexpr int kEntryDelayLabelId = 1000;
inline constexpr int kEntryDelayId = 1012;
inline constexpr int kEntryDelayUpDownId = 1034;
inline constexpr int kEntryDelayUnitId = 1051;
inline constexpr int kExitDelayLabelId = 1031;
inline constexpr int kExitDelayId = 1013;
inline constexpr int kExitDelayUpDownId = 1035;
inline constexpr int kExitDelayUnitId = 1052;
inline constexpr int kIndicationLabelId = 1014;
inline constexpr int kIndicationOutputId = 1032;
inline constexpr int kIndicationLengthLabelId = 1015;
inline constexpr int kIndicationLengthId = 1017;
inline constexpr int kIndicationLengthUpDownId = 1033;
inline constexpr int kIndicationLengthUnitId = 1053;
inline constexpr int kAlarmPauseLabelId = 1027;
inline constexpr int kAlarmPauseId = 1019;
inline constexpr int kAlarmPauseUpDownId = 1021;
inline constexpr int kAlarmPauseUnitId = 1054;
inline constexpr int kAlarmOutputLabelId = 1036;
inline constexpr int kAlarmOutputId = 1037;
inline constexpr int kAlarmLengthLabelId = 1044;
inline constexpr int kAlarmLengthId = 1038;
inline constexpr int kAlarmLengthUpDownId = 1045;
inline constexpr int kAlarmLengthUnitId = 1055;

// ---- Page 9: Tavrel actions
inline constexpr int kTavrelAssignId = 1000;
inline constexpr int kTavrelCloseSmsId = 1012;
inline constexpr int kTavrelOpenSmsId = 1013;
inline constexpr int kTavrelNameId = 1009;
inline constexpr int kTavrelGroupId = 1021;
inline constexpr int kTavrelRingLabelId = 1022;
inline constexpr int kTavrelSmsLabelId = 1024;
inline constexpr int kTavrelCloseLabelId = 1025;
inline constexpr int kTavrelOpenLabelId = 1026;
inline constexpr int kTavrelNameLabelId = 1028;
inline constexpr int kTavrelRingActionId = 1031;
inline constexpr int kTavrelSmsTextLabelId = 1131;
constexpr int TavrelRingPriorityBoxId(int priority) {  // priority 1..3
    return 1005 + priority;
}
constexpr int TavrelSmsPriorityBoxId(int priority) {  // priority 1..3
    return 1001 + priority;
}

// ---- Language dialog: the radio buttons are those of the language table (kLanguages)
inline constexpr int kLanguageOkId = 1;
inline constexpr int kLanguageCancelId = 2;

// The table of a dialog resource, or nullptr when the tool has none of that id.
const DialogTemplate* FindDialogTemplate(int resourceId);
// The table of a menu resource, or nullptr.
const MenuTemplate* FindMenuTemplate(int resourceId);
// Every dialog table, for hosts that build them all up front and for checks over all of them.
std::span<const DialogTemplate* const> AllDialogTemplates();
// The main window, the pages and the language dialog (AllDialogTemplates adds the device dialogs of
// device_templates.h).
std::span<const DialogTemplate* const> WindowAndPageTemplates();

const DialogTemplate& MainWindowTemplate();
const DialogTemplate& IncomingNumbersTemplate();
const DialogTemplate& OutgoingNumbersTemplate();
const DialogTemplate& StatusReportingTemplate();
const DialogTemplate& ArmDisarmTemplate();
const DialogTemplate& TavrelActionsTemplate();
const DialogTemplate& LanguageDialogTemplate();
const MenuTemplate& MainMenuTemplate();

}  // namespace korvan
