#include "ui/pages/page_bindings.h"

namespace korvan {

void ShowSelectionCode(DialogHost& host, int id, std::uint8_t code) {
    host.SetSelection(id, code < host.ItemCount(id) ? code : kNoSelection);
}

std::uint8_t SelectionCode(const DialogHost& host, int id) {
    const int selection = host.Selection(id);
    return selection < 0 || selection > 254 ? kNoSelectionCode : static_cast<std::uint8_t>(selection);
}

void ShowTime(DialogHost& host, int id, TimeRef<std::uint8_t> field, const PageTimeRange& range) {
    NormalizeTimeField(field, range.lowest);
    host.SetTime(id, field.Get());
}

void StoreTime(const DialogHost& host, int id, TimeRef<std::uint8_t> field) {
    field.Set(host.Time(id));
}

}  // namespace korvan
