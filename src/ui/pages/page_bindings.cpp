/*
 * Implements the shared conversions for drop-down lists, time pickers and number edits. Each one
 * writes directly to the control or to the image field it is given.
 */
#include "ui/pages/page_bindings.h"

#include <algorithm>
#include <string>

namespace korvan {

void ShowSelectionCode(DialogHost& host, int id, std::uint8_t code) {
    // A code at or past the item count shows no choice; for example, code 7 in a five-item list
    // selects nothing.
    host.SetSelection(id, code < host.ItemCount(id) ? code : kNoSelection);
}

std::uint8_t SelectionCode(const DialogHost& host, int id) {
    const int selection = host.Selection(id);
    // Positions above 254 would collide with 255, so they too read as nothing selected.
    return selection < 0 || selection > 254 ? kNoSelectionCode : static_cast<std::uint8_t>(selection);
}

void ShowTime(DialogHost& host, int id, TimeRef<std::uint8_t> field, const PageTimeRange& range) {
    NormalizeTimeField(field, range.lowest);
    host.SetTime(id, field.Get());
}

void StoreTime(const DialogHost& host, int id, TimeRef<std::uint8_t> field) {
    field.Set(host.Time(id));
}

void NumberEditFilter(DialogHost& host, int id, std::size_t digits) {
    std::u16string text = host.ItemText(id);
    const std::size_t typed = text.size();
    std::size_t caret = std::min(static_cast<std::size_t>(std::max(host.CaretPosition(id), 0)), text.size());
    std::size_t zeros = 0;
    // The bound zeros + 1 < size keeps the last character, so "000" becomes "0" and a lone "0"
    // stays.
    while (zeros + 1 < text.size() && text[zeros] == u'0') {
        ++zeros;
    }
    text.erase(0, zeros);
    caret -= std::min(caret, zeros);
    if (text.size() > digits) {
        const std::size_t over = text.size() - digits;
        // The surplus is taken from just before the caret. With 5 digits, typing 9 at position 3
        // of "12345" gives "123945" with the caret at 4; one character goes at position 3, leaving
        // "12345" with the caret at 3.
        const std::size_t beforeCaret = std::min(over, caret);
        text.erase(caret - beforeCaret, beforeCaret);
        caret -= beforeCaret;
        // When fewer characters stand before the caret than the surplus, the rest is cut from the
        // end.
        if (text.size() > digits) {
            text.erase(digits);
        }
    }
    // Both steps only remove characters, so an unchanged length means nothing was changed.
    if (text.size() == typed) {
        return;
    }
    host.SetItemText(id, text);
    host.SetCaretPosition(id, static_cast<int>(caret));
}

}  // namespace korvan
