/*
 * Describes pages 2, 3 and 4 as constant tables: captions for labels, the items of each drop-down,
 * the names for the record list, and one binding per control that ties it to a record field with
 * its place in the store order and the show order. Each layout function bundles its tables into
 * one RecordPageLayout, which the RecordPage base receives in the constructors of the header.
 * InputsPage adds one step after each show that locks the reaction controls of an input that
 * belongs to a zone.
 */
#include "ui/pages/io_pages.h"

#include <array>

#include "model/operations.h"
#include "ui/templates/io_pages.h"

namespace korvan {
namespace {

// The output functions of relays and RF outputs; the code is the position.
constexpr std::array<ListItem, 6> kRelayFunctions = {{
    {REL_ACTION_NONE},
    {REL_ACTION_ON},
    {REL_ACTION_OFF},
    {REL_ACTION_IMPULSE},
    {REL_ACTION_DELAY_OFF},
    {REL_ACTION_DELAY_ON},
}};
// Same order as kRelayFunctions, so a function code means the same on both pages.
constexpr std::array<ListItem, 6> kRfOutputFunctions = {{
    {RFO_ACTION_NONE},
    {RFO_ACTION_ON},
    {RFO_ACTION_OFF},
    {RFO_ACTION_IMPULSE},
    {RFO_ACTION_DELAY_OFF},
    {RFO_ACTION_DELAY_ON},
}};

// ---- Page 2: relays

namespace r = relay_page;

// The three priority captions are reused for the ring row and the SMS row of boxes.
constexpr std::array<PageLabel, 18> kRelayLabels = {{
    {r::kRingPriority1, REL_PRIORITY_1},
    {r::kRingPriority2, REL_PRIORITY_2},
    {r::kRingPriority3, REL_PRIORITY_3},
    {r::kSmsPriority1, REL_PRIORITY_1},
    {r::kSmsPriority2, REL_PRIORITY_2},
    {r::kSmsPriority3, REL_PRIORITY_3},
    {r::kActionGroup, REL_LBL_OUTPUT_ACTION},
    {r::kRingActionLabel, REL_LBL_RING_ACTION},
    {r::kSmsActionLabel, REL_LBL_SMS_ACTION},
    {r::kSmsOnLabel, REL_LBL_FUNC_ON},
    {r::kSmsOffLabel, REL_LBL_FUNC_OFF},
    {r::kSmsDelayOnLabel, REL_LBL_FUNC_DELAY_ON},
    {r::kSmsDelayOffLabel, REL_LBL_FUNC_DELAY_OFF},
    {r::kNameLabel, REL_LBL_OUTPUT_NAME},
    {r::kReportGroup, REL_LBL_STATUS_REPORTING},
    {r::kSmsOpenLabel, REL_LBL_SMS_OPEN},
    {r::kSmsClosedLabel, REL_LBL_SMS_CLOSED},
    {r::kSmsTextHeading, REL_LBL_SMS_TEXT},
}};
// Only the ring action is a list; the SMS functions are edits bound as texts below.
constexpr std::array<PageList, 1> kRelayLists = {{{r::kRingAction, kRelayFunctions}}};
constexpr std::array<TextId, 2> kRelayNames = {REL_RELAY_1, REL_RELAY_2};

using R = RelayRecord;
// The store column is the order fields are written and the show column the order they are shown,
// and the two differ: the name is stored 11th but shown 12th. The three boxes of one priority
// field share one number because each sets its own PriorityBit of that same field.
constexpr std::array<Binding<R>, 17> kRelayBindings = {{
    //                                        control            store show
    BindSelectionCode<&R::ringAction>(r::kRingAction, 1, 2),
    BindTime<&R::ringTime>(r::kRingTime, 2, 3),
    BindTime<&R::delayOnTime>(r::kDelayOnTime, 3, 4),
    BindTime<&R::delayOffTime>(r::kDelayOffTime, 4, 5),
    BindBit<&R::ringPriorities>(r::kRingPriority1, PriorityBit(1), 5, 1),
    BindBit<&R::ringPriorities>(r::kRingPriority2, PriorityBit(2), 5, 1),
    BindBit<&R::ringPriorities>(r::kRingPriority3, PriorityBit(3), 5, 1),
    BindBit<&R::smsPriorities>(r::kSmsPriority1, PriorityBit(1), 6, 1),
    BindBit<&R::smsPriorities>(r::kSmsPriority2, PriorityBit(2), 6, 1),
    BindBit<&R::smsPriorities>(r::kSmsPriority3, PriorityBit(3), 6, 1),
    BindText<&R::smsOn>(r::kSmsOn, 7, 6),
    BindText<&R::smsOff>(r::kSmsOff, 8, 7),
    BindText<&R::smsDelayOn>(r::kSmsDelayOn, 9, 8),
    BindText<&R::smsDelayOff>(r::kSmsDelayOff, 10, 9),
    BindText<&R::name>(r::kName, 11, 12),
    BindText<&R::smsClosed>(r::kSmsClosed, 12, 10),
    BindText<&R::smsOpen>(r::kSmsOpen, 13, 11),
}};

// ---- Page 3: wired inputs

namespace in = inputs_page;

// Each of the six target boxes gets its numbered caption.
constexpr std::array<PageLabel, 13> kInputsLabels = {{
    {in::kTargets[0], INP_NUMBER_1},
    {in::kTargets[1], INP_NUMBER_2},
    {in::kTargets[2], INP_NUMBER_3},
    {in::kTargets[3], INP_NUMBER_4},
    {in::kTargets[4], INP_NUMBER_5},
    {in::kTargets[5], INP_NUMBER_6},
    {in::kNameLabel, INP_LBL_INPUT_NAME},
    {in::kActionGroup, INP_LBL_INPUT_ACTION},
    {in::kReactToLabel, INP_LBL_REACT_TO},
    {in::kActionLabel, INP_LBL_ACTION},
    {in::kTargetLabel, INP_LBL_TARGET},
    {in::kSmsClosedLabel, INP_LBL_SMS_CLOSED},
    {in::kSmsOpenLabel, INP_LBL_SMS_OPEN},
}};
// List position is the stored reactTo code, e.g. position 3 stores the change reaction.
constexpr std::array<ListItem, 4> kReactions = {{
    {INP_REACT_NONE},
    {INP_REACT_CLOSED},
    {INP_REACT_OPEN},
    {INP_REACT_CHANGE},
}};
constexpr std::array<ListItem, 3> kInputActions = {{{INP_ACTION_NONE}, {INP_ACTION_RING}, {INP_ACTION_SMS}}};
constexpr std::array<PageList, 2> kInputsLists = {{{in::kReactTo, kReactions}, {in::kAction, kInputActions}}};
constexpr std::array<TextId, 4> kInputNames = {INP_INPUT_1, INP_INPUT_2, INP_INPUT_3, INP_INPUT_4};

using W = WiredInputRecord;
// All six target boxes write NumberBit 1 to 6 into the one targets field, hence the shared store
// and show number 6.
constexpr std::array<Binding<W>, 11> kInputsBindings = {{
    //                                        control          store show
    BindSelectionCode<&W::reactTo>(in::kReactTo, 1, 1),
    BindSelectionCode<&W::action>(in::kAction, 2, 2),
    BindText<&W::smsClosed>(in::kSmsClosed, 3, 3),
    BindText<&W::smsOpen>(in::kSmsOpen, 4, 4),
    BindText<&W::name>(in::kName, 5, 5),
    BindBit<&W::targets>(in::kTargets[0], NumberBit(1), 6, 6),
    BindBit<&W::targets>(in::kTargets[1], NumberBit(2), 6, 6),
    BindBit<&W::targets>(in::kTargets[2], NumberBit(3), 6, 6),
    BindBit<&W::targets>(in::kTargets[3], NumberBit(4), 6, 6),
    BindBit<&W::targets>(in::kTargets[4], NumberBit(5), 6, 6),
    BindBit<&W::targets>(in::kTargets[5], NumberBit(6), 6, 6),
}};

// ---- Page 4: RF outputs

namespace ro = rf_outputs_page;

constexpr std::array<PageLabel, 20> kRfOutputsLabels = {{
    {ro::kRingPriority1, RFO_PRIORITY_1},
    {ro::kRingPriority2, RFO_PRIORITY_2},
    {ro::kRingPriority3, RFO_PRIORITY_3},
    {ro::kSmsPriority1, RFO_PRIORITY_1},
    {ro::kSmsPriority2, RFO_PRIORITY_2},
    {ro::kSmsPriority3, RFO_PRIORITY_3},
    {ro::kRingActionLabel, RFO_LBL_RING_ACTION},
    {ro::kActionGroup, RFO_LBL_OUTPUT_ACTION},
    {ro::kSmsOnLabel, RFO_LBL_FUNC_ON},
    {ro::kSmsOffLabel, RFO_LBL_FUNC_OFF},
    {ro::kSmsDelayOffLabel, RFO_LBL_FUNC_DELAY_OFF},
    {ro::kSmsDelayOnLabel, RFO_LBL_FUNC_DELAY_ON},
    {ro::kTypeLabel, RFO_LBL_ACTUATOR_TYPE},
    {ro::kAddressLabel, RFO_LBL_RF_ADDRESS},
    {ro::kNameLabel, RFO_LBL_OUTPUT_NAME},
    {ro::kSmsClosedLabel, RFO_LBL_SMS_CLOSED},
    {ro::kSmsOpenLabel, RFO_LBL_SMS_OPEN},
    {ro::kReportGroup, RFO_LBL_STATUS_REPORTING},
    {ro::kSmsActionLabel, RFO_LBL_SMS_ACTION},
    {ro::kSmsTextHeading, RFO_LBL_SMS_TEXT},
}};
// Position is the actuatorType code and also the index into kFunctionsOfType.
constexpr std::array<ListItem, 3> kActuatorTypes = {{{RFO_TYPE_NOT_USED}, {RFO_TYPE_DK10}, {RFO_TYPE_DK5X}}};
constexpr std::array<PageList, 2> kRfOutputsLists = {
    {{ro::kType, kActuatorTypes}, {ro::kRingAction, kRfOutputFunctions}}};

// "Not used" allows only "None"; DK-10 switches on and off but has no impulse or delays.
constexpr std::array<int, 3> kFunctionsOfType = {ListReset::kOnlyReset, kFunctionOff, ListReset::kAny};
// Ties the type list to the ring-action list: the selected type's position indexes
// kFunctionsOfType, so DK-10 at position 1 looks up kFunctionOff, and kFunctionNone is handed over
// with it.
constexpr std::array<ListReset, 1> kRfOutputsResets = {
    {{ro::kType, ro::kRingAction, kFunctionsOfType, kFunctionNone}}};

using O = RfOutputRecord;
// Both priority rows are shown together at 13 while stored at 5 and 15, and the delay times are
// stored 12th and 13th but shown 5th and 6th.
constexpr std::array<Binding<O>, 19> kRfOutputsBindings = {{
    //                                          control             store show
    BindSelectionCode<&O::actuatorType>(ro::kType, 1, 1),
    BindRfAddress<&O::rfAddress>(ro::kAddress, 2, 2),
    BindSelectionCode<&O::ringAction>(ro::kRingAction, 3, 3),
    BindTime<&O::ringTime>(ro::kRingTime, 4, 4),
    BindBit<&O::ringPriorities>(ro::kRingPriority1, PriorityBit(1), 5, 13),
    BindBit<&O::ringPriorities>(ro::kRingPriority2, PriorityBit(2), 5, 13),
    BindBit<&O::ringPriorities>(ro::kRingPriority3, PriorityBit(3), 5, 13),
    BindText<&O::smsOn>(ro::kSmsOn, 6, 7),
    BindText<&O::smsOff>(ro::kSmsOff, 7, 8),
    BindText<&O::smsDelayOn>(ro::kSmsDelayOn, 8, 9),
    BindText<&O::smsDelayOff>(ro::kSmsDelayOff, 9, 10),
    BindText<&O::smsClosed>(ro::kSmsClosed, 10, 11),
    BindText<&O::smsOpen>(ro::kSmsOpen, 11, 12),
    BindTime<&O::delayOnTime>(ro::kDelayOnTime, 12, 5),
    BindTime<&O::delayOffTime>(ro::kDelayOffTime, 13, 6),
    BindText<&O::name>(ro::kName, 14, 14),
    BindBit<&O::smsPriorities>(ro::kSmsPriority1, PriorityBit(1), 15, 13),
    BindBit<&O::smsPriorities>(ro::kSmsPriority2, PriorityBit(2), 15, 13),
    BindBit<&O::smsPriorities>(ro::kSmsPriority3, PriorityBit(3), 15, 13),
}};

}  // namespace

// A function-local static constexpr object is built at compile time, so every call returns a
// reference to the same layout.
const RecordPageLayout<RelayRecord>& RelayPageLayout() {
    static constexpr RecordPageLayout<RelayRecord> layout{
        kRelayLabels, kRelayLists, {kRelayNames}, kRelayBindings};
    return layout;
}

const RecordPageLayout<WiredInputRecord>& InputsPageLayout() {
    static constexpr RecordPageLayout<WiredInputRecord> layout{
        kInputsLabels, kInputsLists, {kInputNames}, kInputsBindings};
    return layout;
}

const RecordPageLayout<RfOutputRecord>& RfOutputsPageLayout() {
    // RF outputs get no fixed record names, only RFO_LIST_PREFIX, and this is the only layout here
    // given a reset table.
    static constexpr RecordPageLayout<RfOutputRecord> layout{
        kRfOutputsLabels, kRfOutputsLists, {{}, RFO_LIST_PREFIX}, kRfOutputsBindings, kRfOutputsResets};
    return layout;
}

void InputsPage::AfterShow(std::uint8_t record) {
    // The shown record index is treated as a wired input number and checked for zone membership in
    // the image.
    const bool member = IsZoneMember(Image(), InputSet::WiredBit(record));
    // Enable runs on every show, so a non-member record re-enables what the previous member record
    // disabled.
    Host().Enable(inputs_page::kReactTo, !member);
    Host().Enable(inputs_page::kAction, !member);
    for (int box : inputs_page::kTargets) {
        Host().Enable(box, !member);
    }
}

}  // namespace korvan
