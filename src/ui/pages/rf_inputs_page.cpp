/*
 * Builds the RF inputs page: tables tie each control to a label text, a list of items or a field
 * of RfInputRecord, and RecordPage uses them to show and store one input at a time. After each
 * show, AfterShow sets which controls appear from the sensor type and locks the reaction controls
 * of zone members. After each store, AfterStore detaches ARM key fobs. Choosing a type in the type
 * list runs ChangeSensorType, which must store and reload the record before it clears the address,
 * sets the zone NC bits and, for radio sensors, runs the detector search.
 */
#include "ui/pages/rf_inputs_page.h"

#include <array>

#include "model/operations.h"
#include "model/rf_address.h"
#include "ops/detector_search.h"
#include "ui/templates/rf_inputs_page.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

namespace ri = rf_inputs_page;

constexpr std::array<PageLabel, 15> kRfInputsLabels = {{
    {ri::kReactToLabel, RFI_LBL_REACT_TO},
    {ri::kActionLabel, RFI_LBL_ACTION},
    {ri::kTargetLabel, RFI_LBL_TARGET},
    {ri::kTargets[0], RFI_NUMBER_1},
    {ri::kTargets[1], RFI_NUMBER_2},
    {ri::kTargets[2], RFI_NUMBER_3},
    {ri::kTargets[3], RFI_NUMBER_4},
    {ri::kTargets[4], RFI_NUMBER_5},
    {ri::kTargets[5], RFI_NUMBER_6},
    {ri::kSmsOpenLabel, RFI_LBL_SMS_OPEN},
    {ri::kSmsClosedLabel, RFI_LBL_SMS_CLOSED},
    {ri::kTypeLabel, RFI_LBL_SENSOR_TYPE},
    {ri::kNameLabel, RFI_LBL_INPUT_NAME},
    {ri::kAddressLabel, RFI_LBL_RF_ADDRESS},
    {ri::kActionGroup, RFI_LBL_INPUT_ACTION},
}};

// The sensor types; each item carries its code.
constexpr std::array<ListItem, 9> kSensorTypes = {{
    {RFI_SENSOR_NOT_USED, {}, kSensorNotUsed},
    {TextId{}, u"NT-33/34", kSensorNt3334},
    {TextId{}, u"NT-31", kSensorNt31},
    {TextId{}, u"NT-32", kSensorNt32},
    {TextId{}, u"NT-35", kSensorNt35},
    {TextId{}, u"Fobrix, Wallo, Impex", kSensorFob},
    {TextId{}, u"Fobrix ARM/DISARM", kSensorArmFob},
    {TextId{}, u"TQM-4 - IN", kSensorTqmIn},
    {TextId{}, u"TQM-4 - OUT", kSensorTqmOut},
}};
constexpr std::array<ListItem, 4> kReactions = {
    {{RFI_REACT_NONE}, {RFI_REACT_CLOSED}, {RFI_REACT_OPEN}, {RFI_REACT_CHANGE}}};
constexpr std::array<ListItem, 3> kActions = {{{RFI_ACTION_NONE}, {RFI_ACTION_RING}, {RFI_ACTION_SMS}}};
constexpr std::array<ListItem, 3> kZones = {{{PRIO_CHOICE_1}, {PRIO_CHOICE_2}, {PRIO_CHOICE_3}}};
constexpr std::array<PageList, 4> kRfInputsLists = {{
    {ri::kZone, kZones},
    {ri::kType, kSensorTypes},
    {ri::kReactTo, kReactions},
    {ri::kAction, kActions},
}};

using I = RfInputRecord;

// The sensor type list: the item whose data is the code. A code no item has (above 8, from a file)
// shows no type and is kept in the record until the user chooses one.
void StoreSensorType(const DialogHost& host, const Binding<I>& row, const I& record) {
    const int selected = host.Selection(row.controlId);
    // A negative selection, meaning none, leaves the stored code untouched, so an unknown code
    // survives a store.
    if (selected >= 0) {
        record.sensorType().Set(static_cast<std::uint8_t>(host.ItemData(row.controlId, selected)));
    }
}
void ShowSensorType(DialogHost& host, const Binding<I>& row, const I& record, const PageTimeRange&) {
    // The item is found by its data, not its place, so a code that no item carries leaves found at
    // kNoSelection and the list shows nothing.
    int found = kNoSelection;
    for (int i = 0; i < host.ItemCount(row.controlId); ++i) {
        if (host.ItemData(row.controlId, i) == record.sensorType().Get()) {
            found = i;
            break;
        }
    }
    host.SetSelection(row.controlId, found);
}

// The address: six hexadecimal digits, for a fob also "/" and its suffix; only the first six
// characters are read back, so the suffix is never taken from the page.
constexpr int kAddressWithSuffix = 8;
void StoreAddress(const DialogHost& host, const Binding<I>& row, const I& record) {
    record.rfAddress().Set(ParseRfAddress(host.ItemText8(row.controlId), record.rfAddress().Get()));
}
void ShowAddress(DialogHost& host, const Binding<I>& row, const I& record, const PageTimeRange&) {
    // The limit is set on every show, so the longer fob form always fits; other types fill only
    // six of the eight places.
    host.SetTextLimit(row.controlId, kAddressWithSuffix);
    host.SetItemText8(row.controlId,
                      record.sensorType().Get() == kSensorFob
                          ? FormatRfAddressWithSuffix(record.rfAddress().Get(), record.addressSuffix().Get())
                          : FormatRfAddress(record.rfAddress().Get()));
}

void StoreFobZone(const DialogHost& host, const Binding<I>& row, const I& record) {
    // For other types the six boxes alone store the targets.
    if (record.sensorType().Get() == kSensorArmFob) {
        record.targets().Set(SelectionCode(host, row.controlId));
    }
}
void ShowFobZone(DialogHost& host, const Binding<I>& row, const I& record, const PageTimeRange&) {
    if (record.sensorType().Get() == kSensorArmFob) {
        ShowSelectionCode(host, row.controlId, record.targets().Get());
    }
}

// The two numbers after the control give each row's place in the store and show order. The type is
// stored first (1), so later rows see the type just chosen. The fob zone row is stored at 7, after
// the boxes at 6, so for an ARM/DISARM fob its value replaces what the boxes stored.
constexpr std::array<Binding<I>, 14> kRfInputsBindings = {{
    //                                                 control          store show
    BindCustom<I>(ri::kType, ControlClass::ComboDropDownList, 1, 7, StoreSensorType, ShowSensorType),
    BindText<&I::name>(ri::kName, 2, 5),
    BindSelectionCode<&I::reactTo>(ri::kReactTo, 3, 1),
    BindSelectionCode<&I::action>(ri::kAction, 3, 2),
    BindCustom<I>(ri::kAddress, ControlClass::Edit, 4, 8, StoreAddress, ShowAddress),
    BindText<&I::smsClosed>(ri::kSmsClosed, 5, 3),
    BindText<&I::smsOpen>(ri::kSmsOpen, 5, 4),
    BindBit<&I::targets>(ri::kTargets[0], NumberBit(1), 6, 6),
    BindBit<&I::targets>(ri::kTargets[1], NumberBit(2), 6, 6),
    BindBit<&I::targets>(ri::kTargets[2], NumberBit(3), 6, 6),
    BindBit<&I::targets>(ri::kTargets[3], NumberBit(4), 6, 6),
    BindBit<&I::targets>(ri::kTargets[4], NumberBit(5), 6, 6),
    BindBit<&I::targets>(ri::kTargets[5], NumberBit(6), 6, 6),
    // A key fob's `targets` is the zone it arms, chosen in the zone list instead of the boxes.
    BindCustom<I>(ri::kZone, ControlClass::ComboDropDownList, 7, 9, StoreFobZone, ShowFobZone),
}};

}  // namespace

const RecordPageLayout<RfInputRecord>& RfInputsPageLayout() {
    // A function-local static, so the reference RecordPage keeps stays valid for the page's whole
    // life.
    static constexpr RecordPageLayout<RfInputRecord> layout{
        kRfInputsLabels, kRfInputsLists, {{}, RFI_LIST_PREFIX}, kRfInputsBindings};
    return layout;
}

void RfInputsPage::InitControls() {
    RecordPage::InitControls();
    // The zone list starts with its first item chosen and hidden; AfterShow shows it only for an
    // ARM/DISARM fob.
    Host().SetSelection(ri::kZone, 0);
    Host().Show(ri::kZone, false);
}

void RfInputsPage::ShowSensorGroup(bool show) {
    for (int id : ri::kSensorGroup) {
        Host().Show(id, show);
    }
}

void RfInputsPage::AfterShow(std::uint8_t record) {
    DialogHost& host = Host();
    const RfInputRecord input = RecordAt(record);
    const std::uint8_t type = input.sensorType().Get();
    // These comparisons rely on the codes rising in the order of kSensorTypes. A code above
    // kSensorTqmOut matches neither branch and changes no visibility.
    if (type == kSensorNotUsed) {
        host.Show(ri::kAddress, false);
        host.Show(ri::kAddressLabel, false);
        ShowSensorGroup(false);
        host.Show(ri::kZone, false);
    } else if (type <= kSensorTqmOut) {
        host.Show(ri::kAddress, true);
        host.Show(ri::kAddressLabel, true);
        // The gateway learns the address of the radio types; a TQM unit's is typed.
        host.Enable(ri::kAddress, type == kSensorTqmIn || type == kSensorTqmOut);
        // The group shows for types up to kSensorFob; an ARM/DISARM fob and both TQM-4 units hide
        // it.
        ShowSensorGroup(type <= kSensorFob);
        host.Show(ri::kZone, type == kSensorArmFob);
    }
    // This runs for every type: while the input is a zone member, its boxes, reaction and action
    // are disabled.
    const bool member = IsZoneMember(Image(), InputSet::RfBit(record));
    for (int id : {ri::kTargets[0], ri::kTargets[1], ri::kTargets[2], ri::kTargets[3], ri::kTargets[4],
                   ri::kTargets[5], ri::kReactTo, ri::kAction}) {
        host.Enable(id, !member);
    }
}

void RfInputsPage::AfterStore(std::uint8_t /*record*/) {
    // Runs after every store, whatever the type, so a fob that has just become ARM/DISARM leaves
    // reports and zones at once.
    DetachArmKeyFobs(Image());
}

bool RfInputsPage::OnRuleCommand(int controlId, int notifyCode) {
    // Every other command returns false.
    if (controlId == ri::kType && notifyCode == kCbnSelChange) {
        ChangeSensorType();
        return true;
    }
    return false;
}

void RfInputsPage::ChangeSensorType() {
    DialogHost& host = Host();
    // The record comes from the record list's own selection; with none, or one beyond kRecords,
    // nothing is stored.
    const int selected = host.Selection(kRecordListId);
    if (selected < 0 || static_cast<std::size_t>(selected) >= kRecords) {
        return;
    }
    const auto k = static_cast<std::uint8_t>(selected);
    Context().selectedRecord = k;
    // The new type goes into the image first, so a key fob has left reports and zones already.
    Store(k);
    // Reloading puts into the controls whatever the store and its rules changed in the image.
    Load(k);
    // The record is a view whose setters write the image, as the stores above do through a const
    // record.
    const RfInputRecord input = RecordAt(k);
    const std::uint8_t type = input.sensorType().Get();
    // Whatever the new type, the previous address is gone.
    input.rfAddress().Set(0);
    host.SetItemText(ri::kAddress, u"");
    if (type == kSensorNotUsed || type > kSensorTqmOut) {
        ShowSensorGroup(false);
        SetZoneNcBits(Image(), k);
        return;
    }
    if (type == kSensorTqmIn || type == kSensorTqmOut) {
        ShowSensorGroup(false);
        ClearZoneNcBits(Image(), k);
        return;
    }
    // A radio sensor: the gateway learns its address.
    PageDeviceCommands* devices = Context().devices;
    // Without device commands, or when the search fails, the type falls back to not used, and the
    // NC rule below then treats it as such.
    if (devices == nullptr || !devices->SearchDetector(host, k)) {
        input.sensorType().Set(kSensorNotUsed);
    }
    ApplySensorTypeNcRule(Image(), k);
    // A second load shows the final type, and with it the address a successful search has written.
    Load(k);
}

}  // namespace korvan
