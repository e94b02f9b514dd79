/*
 * Implements the status-report (7), ARM/DISARM zone (8) and Tavrel action (9) pages. Each fills
 * its own labels and numbered record list and copies one record between controls and image in Show
 * and Store. The status-report page keeps at most ReportItemLimit boxes checked and keeps key-fob
 * inputs out of reports. The zone page enables each RF input row by the sensor type in the image,
 * and storing a member clears that input's own reaction in its section. The Tavrel page sends an
 * assignment without storing first and passes only the action index to the device commands.
 */
#include "ui/pages/report_zone_tavrel_pages.h"

#include <array>
#include <string>

#include "model/operations.h"
#include "model/records.h"
#include "text/catalogue.h"
#include "ui/pages/io_names.h"
#include "ui/pages/page_bindings.h"
#include "ui/templates/templates.h"
#include "ui/text_convert.h"

namespace korvan {

namespace {

struct Label {
    int id;
    TextId text;
};

// Sets each listed control's text from the catalogue; the order of the table does not matter.
void SetLabels(DialogHost& host, std::span<const Label> labels) {
    for (const Label& label : labels) {
        host.SetItemText(label.id, CatalogueText(label.text));
    }
}

// The record list: the catalogue prefix followed by the record number 1 to `count`.
void FillRecordList(DialogHost& host, TextId prefix, int count) {
    // Item n-1 of the list names record n-1; the prefix text is fetched from the catalogue for
    // every item.
    for (int n = 1; n <= count; ++n) {
        const std::u16string number = FormatUnsigned(static_cast<std::uint32_t>(n));
        host.AddItem(kRecordListId, std::u16string(CatalogueText(prefix)) + number);
    }
}

// Inputs are numbered wired first, then RF. A j below kWiredInputs reports kSensorNotUsed; any
// other j reads RF input j - kWiredInputs.
std::uint8_t SensorTypeOfInput(const ConfigImage& image, int j) {
    if (j < kWiredInputs) {
        return kSensorNotUsed;
    }
    return RfInput(image, static_cast<std::size_t>(j - kWiredInputs)).sensorType().Get();
}

bool IsKeyFob(std::uint8_t sensorType) {
    // Both the plain fob and the ARM/DISARM fob count as key fobs here.
    return sensorType == kSensorFob || sensorType == kSensorArmFob;
}

}  // namespace

// ---- Page 7: status reports

void StatusReportingPage::InitControls() {
    // Only the question label is set once. The box texts are input and output names from the image
    // and are set again on every Show, so names changed on another page appear on the next show.
    Host().SetItemText(kReportQuestionLabelId, CatalogueText(REP_LBL_SAMPLE_QUESTION));
    FillRecordList(Host(), REP_LIST_PREFIX, static_cast<int>(SectionOf(Section::StatusReports).records));
}

void StatusReportingPage::Store(std::uint8_t record) {
    DialogHost& host = Host();
    // The record written is the one passed in, not the list's current selection.
    const StatusReportRecord report = StatusReport(Image(), record);
    StoreText(host, kReportQuestionId, report.sampleQuestion());
    // The masks are rebuilt from the boxes as they are; bits beyond the boxes end clear.
    InputSet inputs;
    for (int j = 0; j < kInputs; ++j) {
        inputs.Put(j, host.IsChecked(InputBoxId(j)));
    }
    // Outputs are read box by box in the same way as inputs.
    OutputSet outputs;
    for (int j = 0; j < kOutputs; ++j) {
        outputs.Put(j, host.IsChecked(ReportOutputBoxId(j)));
    }
    // The masks are written only after every box has been read.
    report.inputMask().Set(inputs.bits);
    report.outputMask().Set(outputs.bits);
}

void StatusReportingPage::Show(std::uint8_t record) {
    DialogHost& host = Host();
    const StatusReportRecord report = StatusReport(Image(), record);
    ShowText(host, kReportQuestionId, report.sampleQuestion());
    // The check states come from the masks as stored, before any limit is applied.
    const InputSet inputs{report.inputMask().Get()};
    for (int j = 0; j < kInputs; ++j) {
        host.SetCheck(InputBoxId(j), inputs.Has(j));
        // The box text is the input's name from the image, refreshed on each show.
        host.SetItemText8(InputBoxId(j), InputName(Image(), j));
    }
    const OutputSet outputs{report.outputMask().Get()};
    for (int j = 0; j < kOutputs; ++j) {
        host.SetCheck(ReportOutputBoxId(j), outputs.Has(j));
        host.SetItemText8(ReportOutputBoxId(j), OutputName(Image(), j));
    }
    // A record with more than ReportItemLimit bits set shows only the first ones in limit order;
    // the rest are unchecked, and the next store drops them from the image.
    ApplyReportLimit();
}

// Any click re-applies the limit. Every command is reported as handled, including those from the
// question edit.
bool StatusReportingPage::OnControlCommand(int /*controlId*/, int notifyCode) {
    if (notifyCode == kBnClicked) {
        ApplyReportLimit();
    }
    return true;
}

// The key-fob inputs are cleared and disabled first and the count comes after them, so that the page
// always ends with the fob boxes disabled and unchecked and the other boxes disabled exactly when
// five are checked. (Clearing the fobs after counting could leave four boxes checked and the rest
// disabled.)
void StatusReportingPage::ApplyReportLimit() {
    DialogHost& host = Host();
    // The order in which the limit keeps checked boxes: outputs first, then inputs, each in bit order.
    std::array<int, kOutputs + kInputs> boxes{};
    for (int j = 0; j < kOutputs; ++j) {
        boxes[static_cast<std::size_t>(j)] = ReportOutputBoxId(j);
    }
    for (int j = 0; j < kInputs; ++j) {
        boxes[static_cast<std::size_t>(kOutputs + j)] = InputBoxId(j);
    }
    // All boxes are enabled first, so a box disabled by an earlier limit becomes free again once a
    // check is removed.
    for (int box : boxes) {
        host.Enable(box, true);
    }
    // Fob boxes are unchecked only in the dialog; their bits leave the image when the page is
    // stored.
    for (int j = kWiredInputs; j < kInputs; ++j) {
        if (IsKeyFob(SensorTypeOfInput(Image(), j))) {
            host.SetCheck(InputBoxId(j), false);
            host.Enable(InputBoxId(j), false);
        }
    }
    int checked = 0;
    for (int box : boxes) {
        checked += host.IsChecked(box) ? 1 : 0;
    }
    // Below the limit every box stays enabled so more can be checked. At exactly the limit, the
    // loop below keeps all checked boxes and disables the others.
    if (checked < ReportItemLimit) {
        return;
    }
    int kept = 0;
    for (int box : boxes) {
        // With a limit of 5 and six boxes checked, the first five in outputs-then-inputs order
        // stay checked and enabled. The sixth box, and every unchecked box, ends unchecked and
        // disabled.
        if (host.IsChecked(box) && kept < ReportItemLimit) {
            ++kept;
            continue;
        }
        host.SetCheck(box, false);
        host.Enable(box, false);
    }
}

// ---- Page 8: ARM/DISARM zones

namespace {

// The read-only number edits and the up-downs that alone change them.
struct NumericSetting {
    int edit;
    int upDown;
    int lowest;
    int highest;
};
// Ranges for the up-down steps only. Going by the unit labels below: alarm pause 5..20 min, delays
// 0..999 s, indication 0..99 tenths of a second, alarm length 1..300 s.
constexpr std::array<NumericSetting, 5> kZoneNumbers = {{
    {kAlarmPauseId, kAlarmPauseUpDownId, 5, 20},
    {kEntryDelayId, kEntryDelayUpDownId, 0, 999},
    {kExitDelayId, kExitDelayUpDownId, 0, 999},
    {kIndicationLengthId, kIndicationLengthUpDownId, 0, 99},
    {kAlarmLengthId, kAlarmLengthUpDownId, 1, 300},
}};

// Labels, unit texts and the six alarm-number boxes; the priority boxes have their own table.
constexpr std::array<Label, 21> kZoneLabels = {{
    {kZoneNameLabelId, ARM_LBL_ZONE_NAME},
    {kEntryDelayLabelId, ARM_LBL_ENTRY_DELAY},
    {kExitDelayLabelId, ARM_LBL_EXIT_DELAY},
    {kIndicationLabelId, ARM_LBL_INDICATION},
    {kIndicationLengthLabelId, ARM_LBL_INDICATION_TIME},
    {kAlarmSmsLabelId, ARM_LBL_ALARM_SMS},
    {kAlarmPauseLabelId, ARM_LBL_NEXT_ALARM_TIME},
    {kAlarmOutputLabelId, ARM_LBL_ALARM_SIGNAL},
    {kAlarmTargetLabelId, ARM_LBL_TARGET},
    {kAlarmLengthLabelId, ARM_LBL_ALARM_LENGTH},
    {kEntryDelayUnitId, ARM_UNIT_SEC},
    {kExitDelayUnitId, ARM_UNIT_SEC},
    {kAlarmLengthUnitId, ARM_UNIT_SEC},
    {kAlarmPauseUnitId, ARM_UNIT_MIN},
    {kIndicationLengthUnitId, ARM_UNIT_TENTH_SEC},
    {AlarmNumberBoxId(1), ARM_NUMBER_1},
    {AlarmNumberBoxId(2), ARM_NUMBER_2},
    {AlarmNumberBoxId(3), ARM_NUMBER_3},
    {AlarmNumberBoxId(4), ARM_NUMBER_4},
    {AlarmNumberBoxId(5), ARM_NUMBER_5},
    {AlarmNumberBoxId(6), ARM_NUMBER_6},
}};
constexpr std::array<Label, 3> kZonePriorityLabels = {{
    {ZonePriorityBoxId(1), ARM_PRIORITY_1},
    {ZonePriorityBoxId(2), ARM_PRIORITY_2},
    {ZonePriorityBoxId(3), ARM_PRIORITY_3},
}};

// A member of a zone has no reaction of its own. An ARM/DISARM key fob is the exception: its
// `targets` byte is the index of the zone it arms, which must survive a stray member bit (one from a
// file, before page 5 has detached the fob).
void ClearOwnReaction(ConfigImage& image, int j) {
    // A wired member always loses its reaction, action and targets.
    if (j < kWiredInputs) {
        const WiredInputRecord input = WiredInput(image, static_cast<std::size_t>(j));
        input.reactTo().Set(0);
        input.action().Set(0);
        input.targets().Set(0);
        return;
    }
    const RfInputRecord input = RfInput(image, static_cast<std::size_t>(j - kWiredInputs));
    if (input.sensorType().Get() == kSensorArmFob) {
        return;
    }
    // Any other RF member, including a plain fob, loses all three.
    input.reactTo().Set(0);
    input.action().Set(0);
    input.targets().Set(0);
}

}  // namespace

void ArmDisarmPage::InitControls() {
    DialogHost& host = Host();
    FillRecordList(host, ARM_LIST_PREFIX, static_cast<int>(SectionOf(Section::Zones).records));
    // Both output lists are filled once here, with the image passed in; Show only selects a code
    // in them.
    FillOutputList(host, kIndicationOutputId, Image());
    FillOutputList(host, kAlarmOutputId, Image());
    SetLabels(host, kZoneLabels);
    SetLabels(host, kZonePriorityLabels);
    // Only the up-down ranges are set; the edits hold whatever the record has.
    for (const NumericSetting& number : kZoneNumbers) {
        host.SetUpDownRange(number.upDown, number.lowest, number.highest);
    }
}

void ArmDisarmPage::Store(std::uint8_t record) {
    DialogHost& host = Host();
    const ZoneRecord zone = Zone(Image(), record);
    StoreText(host, kZoneNameId, zone.zoneName());
    StoreText(host, kAlarmSmsId, zone.alarmSms());
    // An empty or unreadable edit stores 0, and a number too large for the field stores the
    // field's largest value.
    StoreUnsigned(host, kEntryDelayId, zone.entryDelay());
    StoreUnsigned(host, kExitDelayId, zone.exitDelay());
    StoreUnsigned(host, kIndicationLengthId, zone.indicationLength());
    StoreUnsigned(host, kAlarmPauseId, zone.alarmPause());
    StoreUnsigned(host, kAlarmLengthId, zone.alarmLength());
    // The NO buttons are not read: a row with neither button checked stores NO.
    InputSet members;
    InputSet nc;
    // Each checked member has its own reaction cleared in its input section at once; unchecking
    // the member later does not bring it back.
    for (int j = 0; j < kInputs; ++j) {
        if (host.IsChecked(InputBoxId(j))) {
            members.Put(j, true);
            ClearOwnReaction(Image(), j);
        }
        // ARM fobs and TQM sensors had both buttons unchecked by Show, so they store NO. A plain
        // fob keeps the NC state it was shown with, because its disabled button still holds its
        // check.
        nc.Put(j, host.IsChecked(ZoneNcButtonId(j)));
    }
    // Both masks are narrowed to 16 bits for the record's fields.
    zone.memberMask().Set(static_cast<std::uint16_t>(members.bits));
    zone.ncMask().Set(static_cast<std::uint16_t>(nc.bits));
    // A list with nothing selected stores 255.
    zone.indicationOutput().Set(SelectionCode(host, kIndicationOutputId));
    zone.alarmOutput().Set(SelectionCode(host, kAlarmOutputId));
    for (int n = 1; n <= kOutgoingNumbers; ++n) {
        // Bits of the alarm-number and priority bytes other than these masks keep their values.
        StoreBit(host, AlarmNumberBoxId(n), zone.alarmNumbers(), NumberBit(n));
    }
    for (int p = 1; p <= 3; ++p) {
        StoreBit(host, ZonePriorityBoxId(p), zone.priorities(), PriorityBit(p));
    }
}

void ArmDisarmPage::Show(std::uint8_t record) {
    DialogHost& host = Host();
    const ZoneRecord zone = Zone(Image(), record);
    ShowText(host, kZoneNameId, zone.zoneName());
    ShowText(host, kAlarmSmsId, zone.alarmSms());
    // The numbers go into the edits as they are, also outside the up-downs' ranges: only a step of
    // an up-down changes them.
    ShowUnsigned(host, kEntryDelayId, zone.entryDelay().Get());
    ShowUnsigned(host, kExitDelayId, zone.exitDelay().Get());
    ShowUnsigned(host, kIndicationLengthId, zone.indicationLength().Get());
    // The entry, exit and indication values above were shown as read before this call; everything
    // shown after comes from the record as this call leaves it.
    NormalizeZoneRecord(Image(), record);
    ShowUnsigned(host, kAlarmPauseId, zone.alarmPause().Get());
    ShowSelectionCode(host, kIndicationOutputId, zone.indicationOutput().Get());
    ShowSelectionCode(host, kAlarmOutputId, zone.alarmOutput().Get());
    ShowUnsigned(host, kAlarmLengthId, zone.alarmLength().Get());
    for (int n = 1; n <= kOutgoingNumbers; ++n) {
        ShowBit(host, AlarmNumberBoxId(n), zone.alarmNumbers().Get(), NumberBit(n));
    }
    for (int p = 1; p <= 3; ++p) {
        ShowBit(host, ZonePriorityBoxId(p), zone.priorities().Get(), PriorityBit(p));
    }
    const InputSet members{zone.memberMask().Get()};
    const InputSet nc{zone.ncMask().Get()};
    for (int j = 0; j < kInputs; ++j) {
        const int member = InputBoxId(j);
        const int noButton = ZoneNoButtonId(j);
        const int ncButton = ZoneNcButtonId(j);
        host.SetCheck(member, members.Has(j));
        host.SetCheck(ncButton, nc.Has(j));
        // NO is shown as the opposite of the NC bit, so each row starts with exactly one of the
        // two checked.
        host.SetCheck(noButton, !nc.Has(j));
        // Only RF rows have type rules; wired rows are neither enabled nor disabled here.
        if (j >= kWiredInputs) {
            const std::uint8_t type = SensorTypeOfInput(Image(), j);
            if (type == kSensorFob) {
                // A fob is NO, fixed; it may belong to the zone.
                host.Enable(member, true);
                host.Enable(noButton, false);
                host.Enable(ncButton, false);
            } else if (type == kSensorArmFob || type == kSensorTqmIn || type == kSensorTqmOut) {
                // No NO/NC choice and no membership; a member bit already set is kept.
                host.Enable(member, false);
                host.Enable(noButton, false);
                host.Enable(ncButton, false);
                host.SetCheck(noButton, false);
                host.SetCheck(ncButton, false);
            } else {
                host.Enable(member, true);
                host.Enable(noButton, true);
                host.Enable(ncButton, true);
            }
        }
        // Each member box is labelled with the input's current name from the image.
        host.SetItemText8(member, InputName(Image(), j));
    }
}

// ---- Page 9: Tavrel actions

namespace {

// The same catalogue priority texts label both the ring and the SMS priority boxes.
constexpr std::array<Label, 13> kTavrelLabels = {{
    {kTavrelAssignId, TAV_BTN_ASSIGN},
    {TavrelRingPriorityBoxId(1), TAV_PRIORITY_1},
    {TavrelRingPriorityBoxId(2), TAV_PRIORITY_2},
    {TavrelRingPriorityBoxId(3), TAV_PRIORITY_3},
    {TavrelSmsPriorityBoxId(1), TAV_PRIORITY_1},
    {TavrelSmsPriorityBoxId(2), TAV_PRIORITY_2},
    {TavrelSmsPriorityBoxId(3), TAV_PRIORITY_3},
    {kTavrelRingLabelId, TAV_LBL_RING_ACTION},
    {kTavrelGroupId, TAV_LIST_PREFIX},
    {kTavrelCloseLabelId, TAV_LBL_CLOSING_ACTION},
    {kTavrelOpenLabelId, TAV_LBL_OPENING_ACTION},
    {kTavrelNameLabelId, TAV_LBL_ACTION_NAME},
    {kTavrelSmsLabelId, TAV_LBL_SMS_ACTION},
}};

}  // namespace

// The SMS text label is set on its own, outside the table.
void TavrelActionsPage::InitControls() {
    DialogHost& host = Host();
    SetLabels(host, kTavrelLabels);
    host.SetItemText(kTavrelSmsTextLabelId, CatalogueText(TAV_LBL_SMS_TEXT));
    // Ring action codes are list positions: 0 none, 1 closing, 2 opening.
    for (TextId action : {TAV_ACTION_NONE, TAV_CLOSING_ACTION, TAV_OPENING_ACTION}) {
        host.AddItem(kTavrelRingActionId, CatalogueText(action));
    }
    FillRecordList(host, TAV_LIST_PREFIX, static_cast<int>(SectionOf(Section::TavrelActions).records));
}

void TavrelActionsPage::Store(std::uint8_t record) {
    DialogHost& host = Host();
    const TavrelActionRecord action = TavrelAction(Image(), record);
    // A list with nothing selected stores 255.
    action.ringAction().Set(SelectionCode(host, kTavrelRingActionId));
    for (int p = 1; p <= 3; ++p) {
        // Only the three priority bits change; other bits of each priority byte stay.
        StoreBit(host, TavrelRingPriorityBoxId(p), action.ringPriorities(), PriorityBit(p));
    }
    StoreText(host, kTavrelCloseSmsId, action.closeSms());
    StoreText(host, kTavrelOpenSmsId, action.openSms());
    StoreText(host, kTavrelNameId, action.name());
    for (int p = 1; p <= 3; ++p) {
        StoreBit(host, TavrelSmsPriorityBoxId(p), action.smsPriorities(), PriorityBit(p));
    }
}

void TavrelActionsPage::Show(std::uint8_t record) {
    DialogHost& host = Host();
    const TavrelActionRecord action = TavrelAction(Image(), record);
    // A stored code of 3 or more shows no ring action, because the list has three items.
    ShowSelectionCode(host, kTavrelRingActionId, action.ringAction().Get());
    ShowText(host, kTavrelCloseSmsId, action.closeSms());
    ShowText(host, kTavrelOpenSmsId, action.openSms());
    // Ring and SMS priorities share one loop, both keyed by PriorityBit for p 1..3.
    for (int p = 1; p <= 3; ++p) {
        ShowBit(host, TavrelRingPriorityBoxId(p), action.ringPriorities().Get(), PriorityBit(p));
        ShowBit(host, TavrelSmsPriorityBoxId(p), action.smsPriorities().Get(), PriorityBit(p));
    }
    ShowText(host, kTavrelNameId, action.name());
}

bool TavrelActionsPage::OnControlCommand(int controlId, int notifyCode) {
    if (controlId == kTavrelAssignId && notifyCode == kBnClicked) {
        // The shown action is the list's selection; the page is not stored first and the
        // assignment sends only the action's number.
        Context().selectedRecord = RecordListSelection();
        // Without device commands, as when a page is tested alone, the click does nothing more.
        if (Context().devices != nullptr) {
            Context().devices->AssignTavrel(Host(), Context().selectedRecord);
        }
    }
    // Every command is reported as handled, whatever control sent it.
    return true;
}

}  // namespace korvan
