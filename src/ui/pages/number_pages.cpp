/*
 * Drives page 0, the incoming numbers, and page 1, the outgoing numbers with the service SMS
 * settings, by hand rather than from binding tables. Show copies every row from the image into the
 * controls and then sends a click to each row or SMS box, so that OnControlCommand enables or
 * disables the fields that depend on it; Store writes the controls back. The record argument is
 * unused because each page holds all its rows at once.
 */
#include "ui/pages/number_pages.h"

#include <array>
#include <initializer_list>

#include "model/records.h"
#include "text/catalogue.h"
#include "ui/pages/page_bindings.h"
#include "ui/templates/templates.h"

namespace korvan {

// ---- Page 0

void IncomingNumbersPage::InitControls() {
    // Rows count from 1, which OnControlCommand relies on when it subtracts IncomingRowBoxId(0)
    // from a control id.
    for (int row = 1; row <= kIncomingRows; ++row) {
        const int list = IncomingPriorityId(row);
        for (TextId choice : {PRIO_CHOICE_1, PRIO_CHOICE_2, PRIO_CHOICE_3}) {
            Host().AddItem(list, CatalogueText(choice));
        }
        // Each list starts at its first choice until Show sets the stored priority.
        Host().SetSelection(list, 0);
    }
}

void IncomingNumbersPage::Store(std::uint8_t /*record*/) {
    for (int row = 1; row <= kIncomingRows; ++row) {
        // The record is const yet Set writes through it, so writes through it reach the image.
        const IncomingNumberRecord number = IncomingNumber(Image(), static_cast<std::size_t>(row - 1));
        StoreText(Host(), IncomingNumberId(row), number.number());
        const bool inUse = Host().IsChecked(IncomingRowBoxId(row));
        number.inUse().Set(inUse ? 1 : 0);
        // A row that is not in use has no priority, whatever its list shows.
        number.priority().Set(inUse ? PriorityCodeFromPosition(Host().Selection(IncomingPriorityId(row)))
                                    : 0);
    }
}

void IncomingNumbersPage::Show(std::uint8_t /*record*/) {
    for (int row = 1; row <= kIncomingRows; ++row) {
        const IncomingNumberRecord number = IncomingNumber(Image(), static_cast<std::size_t>(row - 1));
        ShowText(Host(), IncomingNumberId(row), number.number());
        Host().SetSelection(IncomingPriorityId(row), PriorityPositionFromCode(number.priority().Get()));
        ShowFlag(Host(), IncomingRowBoxId(row), number.inUse().Get());
        // The click runs OnControlCommand for this row so its fields are enabled to match the flag
        // just shown; without it they would keep the state of the earlier display.
        Host().SendCommand(IncomingRowBoxId(row), kBnClicked);
    }
}

bool IncomingNumbersPage::OnControlCommand(int controlId, int /*notifyCode*/) {
    // Row box ids are taken as IncomingRowBoxId(0) plus the row, e.g. IncomingRowBoxId(0) + 2
    // gives row 2; any other control falls out of range and is reported as not handled.
    const int row = controlId - IncomingRowBoxId(0);
    if (row < 1 || row > kIncomingRows) {
        return false;
    }
    const bool inUse = Host().IsChecked(controlId);
    Host().Enable(IncomingNumberId(row), inUse);
    Host().Enable(IncomingPriorityId(row), inUse);
    return true;
}

// ---- Page 1

namespace {

// Pairs an SMS function check box with its bit in the service smsFlags.
struct SmsFunction {
    int box;
    std::uint8_t flag;
};
// In the order the page shows them.
constexpr std::array<SmsFunction, 4> kSmsFunctions = {{
    {kSmsSignalRestoredBoxId, kSmsSignalRestored},
    {kSmsPowerRestoredBoxId, kSmsPowerRestored},
    {kSmsLowCreditBoxId, kSmsLowCredit},
    {kSmsLowBatteryBoxId, kSmsLowBattery},
}};

struct Label {
    int id;
    TextId text;
};
// The four SMS check boxes are captioned here too, so their own ids appear as label ids.
constexpr std::array<Label, 10> kOutgoingLabels = {{
    {kServiceNumberLabelId, OUT_SERVICE_NUMBER},
    {kServiceFunctionGroupId, OUT_SERVICE_FUNCTION},
    {kCreditCodeLabelId, OUT_CREDIT_CODE},
    {kGatewayNameLabelId, OUT_GATEWAY_NAME},
    {kCurrencyLabelId, OUT_CURRENCY},
    {kPriorityLabelId, OUT_PRIORITY},
    {kSmsSignalRestoredBoxId, OUT_SMS_GSM_RESTORED},
    {kSmsPowerRestoredBoxId, OUT_SMS_POWER_RESTORED},
    {kSmsLowCreditBoxId, OUT_SMS_LOW_CREDIT},
    {kSmsLowBatteryBoxId, OUT_SMS_LOW_BATTERY},
}};

}  // namespace

void OutgoingNumbersPage::InitControls() {
    for (const Label& label : kOutgoingLabels) {
        Host().SetItemText(label.id, CatalogueText(label.text));
    }
}

void OutgoingNumbersPage::Store(std::uint8_t /*record*/) {
    DialogHost& host = Host();
    for (int row = 1; row <= kOutgoingNumbers; ++row) {
        const OutgoingNumberRecord number = OutgoingNumber(Image(), static_cast<std::size_t>(row - 1));
        // Each of the three boxes owns one PriorityBit of the row's priorities field.
        for (int priority = 1; priority <= 3; ++priority) {
            StoreBit(host, OutgoingPriorityBoxId(row, priority), number.priorities(), PriorityBit(priority));
        }
        StoreText(host, OutgoingNumberId(row), number.number());
        StoreFlag(host, OutgoingRowBoxId(row), number.inUse());
        StoreFlag(host, OutgoingServiceBoxId(row), number.serviceNumber());
    }
    const ServiceSettings service = Service(Image());
    StoreText(host, kSignalRestoredSmsId, service.signalRestoredSms());
    StoreText(host, kPowerRestoredSmsId, service.powerRestoredSms());
    StoreText(host, kLowCreditSmsId, service.lowCreditSms());
    StoreText(host, kLowBatterySmsId, service.lowBatterySms());
    StoreUnsigned(host, kCreditThresholdId, service.creditThreshold());
    StoreText(host, kCreditCodeId, service.creditCode());
    // Each SMS box sets or clears only its own flag bit.
    for (const SmsFunction& function : kSmsFunctions) {
        StoreBit(host, function.box, service.smsFlags(), function.flag);
    }
    StoreText(host, kGatewayNameId, service.gatewayName());
}

void OutgoingNumbersPage::Show(std::uint8_t /*record*/) {
    DialogHost& host = Host();
    for (int row = 1; row <= kOutgoingNumbers; ++row) {
        const OutgoingNumberRecord number = OutgoingNumber(Image(), static_cast<std::size_t>(row - 1));
        for (int priority = 1; priority <= 3; ++priority) {
            ShowBit(host, OutgoingPriorityBoxId(row, priority), number.priorities().Get(),
                    PriorityBit(priority));
        }
        ShowText(host, OutgoingNumberId(row), number.number());
        ShowFlag(host, OutgoingServiceBoxId(row), number.serviceNumber().Get());
        ShowFlag(host, OutgoingRowBoxId(row), number.inUse().Get());
        // The checked state is set just above, so the click reads it and enables or disables the
        // row's number, service box and priority boxes.
        host.SendCommand(OutgoingRowBoxId(row), kBnClicked);
    }
    const ServiceSettings service = Service(Image());
    for (const SmsFunction& function : kSmsFunctions) {
        ShowBit(host, function.box, service.smsFlags().Get(), function.flag);
        // The same click enables the SMS text, and for low credit also the threshold and code, to
        // match the shown flag.
        host.SendCommand(function.box, kBnClicked);
    }
    ShowUnsigned(host, kCreditThresholdId, service.creditThreshold());
    ShowText(host, kCreditCodeId, service.creditCode());
    ShowText(host, kGatewayNameId, service.gatewayName());
    ShowText(host, kSignalRestoredSmsId, service.signalRestoredSms());
    ShowText(host, kPowerRestoredSmsId, service.powerRestoredSms());
    ShowText(host, kLowCreditSmsId, service.lowCreditSms());
    ShowText(host, kLowBatterySmsId, service.lowBatterySms());
}

void OutgoingNumbersPage::OnEditUpdate(int controlId) {
    if (controlId == kCreditThresholdId) {
        // The digit limit comes from the type of the stored threshold, so it follows any change of
        // that field's type.
        NumberEditFilter(Host(), controlId,
                         NumberDigits<decltype(Service(Image()).creditThreshold().Get())>());
    }
}

bool OutgoingNumbersPage::OnControlCommand(int controlId, int /*notifyCode*/) {
    DialogHost& host = Host();
    // Same arithmetic as the incoming page: row boxes are taken to be OutgoingRowBoxId(0) plus the
    // row.
    const int row = controlId - OutgoingRowBoxId(0);
    if (row >= 1 && row <= kOutgoingNumbers) {
        const bool inUse = host.IsChecked(controlId);
        host.Enable(OutgoingNumberId(row), inUse);
        host.Enable(OutgoingServiceBoxId(row), inUse);
        for (int priority = 1; priority <= 3; ++priority) {
            host.Enable(OutgoingPriorityBoxId(row, priority), inUse);
        }
        return true;
    }
    // Each SMS function box enables the fields that belong to it.
    const auto enableWith = [&](std::initializer_list<int> fields) {
        const bool on = host.IsChecked(controlId);
        for (int field : fields) {
            host.Enable(field, on);
        }
        return true;
    };
    switch (controlId) {
        case kSmsSignalRestoredBoxId:
            return enableWith({kSignalRestoredSmsId});
        case kSmsPowerRestoredBoxId:
            return enableWith({kPowerRestoredSmsId});
        case kSmsLowCreditBoxId:
            // Low credit governs three fields: its SMS text, the credit threshold and the credit
            // code.
            return enableWith({kLowCreditSmsId, kCreditThresholdId, kCreditCodeId});
        case kSmsLowBatteryBoxId:
            return enableWith({kLowBatterySmsId});
        // Ids that are neither row boxes nor SMS boxes are reported as not handled.
        default:
            return false;
    }
}

}  // namespace korvan
