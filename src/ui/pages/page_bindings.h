#pragma once

// The conversions between control kinds and field kinds that the pages share. "Show" fills a control
// from the image, "Store" copies it back; neither sends a notification.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "model/fields.h"
#include "ui/dialog_host.h"
#include "ui/pages/page.h"
#include "ui/text_convert.h"

namespace korvan {

// Edit <-> text field: the text up to its terminator; on store at most W - 1 characters. The edit
// takes no more than that, so nothing typed is cut when the page is stored.
template <class B, std::size_t W>
void ShowText(DialogHost& host, int id, TextRef<B, W> field) {
    host.SetTextLimit(id, static_cast<int>(TextRef<B, W>::kMaxLength));
    host.SetItemText8(id, field.Get());
}
template <std::size_t W>
void StoreText(const DialogHost& host, int id, TextRef<std::uint8_t, W> field) {
    field.Set(host.ItemText8(id));
}

// Check box <-> a whole byte: checked for any value but 0; stored as 1 or 0.
inline void ShowFlag(DialogHost& host, int id, std::uint8_t value) {
    host.SetCheck(id, value != 0);
}
inline void StoreFlag(const DialogHost& host, int id, U8Ref<std::uint8_t> field) {
    field.Set(host.IsChecked(id) ? 1 : 0);
}

// Check box <-> one bit of a flag byte; the other bits keep their values.
inline void ShowBit(DialogHost& host, int id, std::uint8_t flags, std::uint8_t mask) {
    host.SetCheck(id, (flags & mask) != 0);
}
inline void StoreBit(const DialogHost& host, int id, U8Ref<std::uint8_t> field, std::uint8_t mask) {
    const std::uint8_t flags = field.Get();
    field.Set(static_cast<std::uint8_t>(host.IsChecked(id) ? (flags | mask) : (flags & ~mask)));
}

// Drop-down list <-> selection code: the code is the position; a code beyond the list selects
// nothing, and nothing selected is stored as 255.
inline constexpr std::uint8_t kNoSelectionCode = 255;
void ShowSelectionCode(DialogHost& host, int id, std::uint8_t code);
std::uint8_t SelectionCode(const DialogHost& host, int id);

// Time picker <-> TimeField: the field is normalised in the image first, then shown.
void ShowTime(DialogHost& host, int id, TimeRef<std::uint8_t> field, const PageTimeRange& range);
void StoreTime(const DialogHost& host, int id, TimeRef<std::uint8_t> field);

// Edit for a number <-> unsigned field. An empty or unreadable text stores 0; a number larger than
// the field can hold stores the field's largest value rather than its wrapped low bits. The edit
// takes as many significant digits as the field's largest value has; leading zeros do not count
// (NumberEditFilter drops them as they are typed), so "000250" is 250.
template <class Value>
constexpr std::size_t NumberDigits() {
    std::size_t digits = 1;
    for (auto value = std::numeric_limits<Value>::max(); value >= 10; value /= 10) {
        ++digits;
    }
    return digits;
}
inline void ShowUnsigned(DialogHost& host, int id, std::uint32_t value) {
    host.SetItemText(id, FormatUnsigned(value));
}
template <class Ref>
    requires requires(Ref field) { field.Get(); }
void ShowUnsigned(DialogHost& host, int id, Ref field) {
    ShowUnsigned(host, id, field.Get());
}
// Run on each EN_UPDATE of a number edit that takes `digits` significant digits: leading zeros go
// (a lone 0 stays), and of a number still longer than `digits` the characters just typed or pasted,
// before the caret, are refused until it fits, as an edit refuses what goes beyond its limit. The
// caret stays after what the user typed.
void NumberEditFilter(DialogHost& host, int id, std::size_t digits);

template <class Ref>
void StoreUnsigned(const DialogHost& host, int id, Ref field) {
    using Value = decltype(field.Get());
    const auto value = ParseUnsignedField(host.ItemText(id), std::numeric_limits<Value>::max());
    field.Set(static_cast<Value>(value.value_or(0)));
}

}  // namespace korvan
