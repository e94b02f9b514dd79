#pragma once

// A page's controls described as data: each row binds one control to one field of the page's record
// through one conversion, and says where in the store sequence and in the show sequence it runs.
// The pages with a record list keep their store and show pairs in such tables; the conversions are
// those of page_bindings.h, so every page converts a field kind the same way.
//
//   constexpr Binding<RelayRecord> kRows[] = {
//       //                                     control  store show
//       BindSelectionCode<&RelayRecord::ringAction>(1032, 1, 2),
//       BindBit<&RelayRecord::ringPriorities>(1009, PriorityBit(1), 3, 1),
//   };
//
// A conversion the factories below do not cover is a row with its own store and show functions
// (BindCustom), so a page never needs a hand-written store/show pair.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "model/fields.h"
#include "model/rf_address.h"
#include "ui/dialog_host.h"
#include "ui/pages/page.h"
#include "ui/pages/page_bindings.h"
#include "ui/templates/template_types.h"

namespace korvan {

template <class Record>
struct Binding {
    using StoreFn = void (*)(const DialogHost& host, const Binding& row, const Record& record);
    using ShowFn = void (*)(DialogHost& host, const Binding& row, const Record& record,
                            const PageTimeRange& range);

    int controlId = 0;
    // The kind of control the conversion needs (checked against the page's template by the tests).
    ControlClass control = ControlClass::Edit;
    // Bit conversions: the bits of the field that the check box stands for.
    std::uint32_t mask = 0;
    // Positions in the store and the show sequences; rows with equal steps keep their table order.
    int storeStep = 0;
    int showStep = 0;
    StoreFn store = nullptr;
    ShowFn show = nullptr;
    // After showing, the page is sent the control's click (BN_CLICKED), so the enabling rule that
    // hangs on the control runs as if the user had set it.
    bool runRuleAfterShow = false;

    // The same row with its enabling rule run after every show.
    constexpr Binding ThenRunRule() const {
        Binding copy = *this;
        copy.runRuleAfterShow = true;
        return copy;
    }
};

namespace binding_detail {

// The record view and the field reference of an accessor such as &RelayRecord::smsOn.
template <class F>
struct Accessor;
template <class R, class Ref>
struct Accessor<Ref (R::*)() const> {
    using Record = R;
    using Field = Ref;
};
// An accessor of an array field, such as &LinkRecord::closeTime (entry n).
template <class R, class Ref>
struct Accessor<Ref (R::*)(std::size_t) const> {
    using Record = R;
    using Field = Ref;
};

template <auto Field>
using RecordOf = typename Accessor<decltype(Field)>::Record;

// The field a row names: a plain accessor, or entry Index of an array accessor.
template <auto Field, std::size_t Index>
auto FieldOf(const RecordOf<Field>& record) {
    if constexpr (std::is_invocable_v<decltype(Field), const RecordOf<Field>&, std::size_t>) {
        return (record.*Field)(Index);
    } else {
        return (record.*Field)();
    }
}

template <class T>
struct IsTextRef : std::false_type {};
template <class B, std::size_t W>
struct IsTextRef<TextRef<B, W>> : std::true_type {};

}  // namespace binding_detail

// The characters of an RF address as the pages show it.
inline constexpr int kRfAddressDigits = 6;

// kNoIndex: the accessor names a plain field; an array accessor takes the entry's index instead.
inline constexpr std::size_t kNoIndex = 0;

// Edit <-> text field (at most width - 1 characters on store).
template <auto Field, std::size_t Index = kNoIndex>
constexpr Binding<binding_detail::RecordOf<Field>> BindText(int id, int storeStep, int showStep) {
    using R = binding_detail::RecordOf<Field>;
    static_assert(binding_detail::IsTextRef<decltype(binding_detail::FieldOf<Field, Index>(
                      std::declval<const R&>()))>::value,
                  "BindText needs a text field");
    return {id,
            ControlClass::Edit,
            0,
            storeStep,
            showStep,
            [](const DialogHost& host, const Binding<R>& row, const R& record) {
                StoreText(host, row.controlId, binding_detail::FieldOf<Field, Index>(record));
            },
            [](DialogHost& host, const Binding<R>& row, const R& record, const PageTimeRange&) {
                ShowText(host, row.controlId, binding_detail::FieldOf<Field, Index>(record));
            }};
}

// Check box <-> a whole byte (checked for any value but 0; stored as 1 or 0).
template <auto Field, std::size_t Index = kNoIndex>
constexpr Binding<binding_detail::RecordOf<Field>> BindFlag(int id, int storeStep, int showStep) {
    using R = binding_detail::RecordOf<Field>;
    return {id,
            ControlClass::CheckBox,
            0,
            storeStep,
            showStep,
            [](const DialogHost& host, const Binding<R>& row, const R& record) {
                StoreFlag(host, row.controlId, binding_detail::FieldOf<Field, Index>(record));
            },
            [](DialogHost& host, const Binding<R>& row, const R& record, const PageTimeRange&) {
                ShowFlag(host, row.controlId, binding_detail::FieldOf<Field, Index>(record).Get());
            }};
}

// Check box <-> the bits `mask` of an 8-, 16- or 32-bit field; the other bits keep their values.
template <auto Field, std::size_t Index = kNoIndex>
constexpr Binding<binding_detail::RecordOf<Field>> BindBit(int id, std::uint32_t mask, int storeStep,
                                                           int showStep) {
    using R = binding_detail::RecordOf<Field>;
    return {id,
            ControlClass::CheckBox,
            mask,
            storeStep,
            showStep,
            [](const DialogHost& host, const Binding<R>& row, const R& record) {
                const auto field = binding_detail::FieldOf<Field, Index>(record);
                using Value = decltype(field.Get());
                const auto bits = static_cast<Value>(row.mask);
                field.Set(static_cast<Value>(host.IsChecked(row.controlId) ? (field.Get() | bits)
                                                                           : (field.Get() & ~bits)));
            },
            [](DialogHost& host, const Binding<R>& row, const R& record, const PageTimeRange&) {
                host.SetCheck(row.controlId,
                              (binding_detail::FieldOf<Field, Index>(record).Get() & row.mask) != 0);
            }};
}

// Drop-down list <-> selection code (the item's position; nothing selected stores 255, a code past
// the list selects nothing).
template <auto Field, std::size_t Index = kNoIndex>
constexpr Binding<binding_detail::RecordOf<Field>> BindSelectionCode(int id, int storeStep, int showStep) {
    using R = binding_detail::RecordOf<Field>;
    return {id,
            ControlClass::ComboDropDownList,
            0,
            storeStep,
            showStep,
            [](const DialogHost& host, const Binding<R>& row, const R& record) {
                binding_detail::FieldOf<Field, Index>(record).Set(SelectionCode(host, row.controlId));
            },
            [](DialogHost& host, const Binding<R>& row, const R& record, const PageTimeRange&) {
                ShowSelectionCode(host, row.controlId, binding_detail::FieldOf<Field, Index>(record).Get());
            }};
}

// Time picker <-> TimeField: normalised in the image, then shown; stored as the picker holds it.
template <auto Field, std::size_t Index = kNoIndex>
constexpr Binding<binding_detail::RecordOf<Field>> BindTime(int id, int storeStep, int showStep) {
    using R = binding_detail::RecordOf<Field>;
    return {id,
            ControlClass::TimePicker,
            0,
            storeStep,
            showStep,
            [](const DialogHost& host, const Binding<R>& row, const R& record) {
                StoreTime(host, row.controlId, binding_detail::FieldOf<Field, Index>(record));
            },
            [](DialogHost& host, const Binding<R>& row, const R& record, const PageTimeRange& range) {
                ShowTime(host, row.controlId, binding_detail::FieldOf<Field, Index>(record), range);
            }};
}

// Edit for a number <-> unsigned field (empty or unreadable text stores 0; a number too large stores
// the field's largest value). The page runs NumberEditFilter on the edit's EN_UPDATE.
template <auto Field, std::size_t Index = kNoIndex>
constexpr Binding<binding_detail::RecordOf<Field>> BindUnsigned(int id, int storeStep, int showStep) {
    using R = binding_detail::RecordOf<Field>;
    return {id,
            ControlClass::Edit,
            0,
            storeStep,
            showStep,
            [](const DialogHost& host, const Binding<R>& row, const R& record) {
                StoreUnsigned(host, row.controlId, binding_detail::FieldOf<Field, Index>(record));
            },
            [](DialogHost& host, const Binding<R>& row, const R& record, const PageTimeRange&) {
                ShowUnsigned(host, row.controlId, binding_detail::FieldOf<Field, Index>(record));
            }};
}

// Edit for an RF address <-> 24-bit address: shown as six hexadecimal digits ("%06X", empty for 0),
// and the edit takes no more than six characters; stored from the first six characters read as
// hexadecimal, empty storing 0 and a text without a number keeping the address.
template <auto Field, std::size_t Index = kNoIndex>
constexpr Binding<binding_detail::RecordOf<Field>> BindRfAddress(int id, int storeStep, int showStep) {
    using R = binding_detail::RecordOf<Field>;
    return {id,
            ControlClass::Edit,
            0,
            storeStep,
            showStep,
            [](const DialogHost& host, const Binding<R>& row, const R& record) {
                const auto field = binding_detail::FieldOf<Field, Index>(record);
                field.Set(ParseRfAddress(host.ItemText8(row.controlId), field.Get()));
            },
            [](DialogHost& host, const Binding<R>& row, const R& record, const PageTimeRange&) {
                host.SetTextLimit(row.controlId, kRfAddressDigits);
                host.SetItemText8(row.controlId,
                                  FormatRfAddress(binding_detail::FieldOf<Field, Index>(record).Get()));
            }};
}

// A conversion of the page's own: its store and show functions.
template <class Record>
constexpr Binding<Record> BindCustom(int id, ControlClass control, int storeStep, int showStep,
                                     typename Binding<Record>::StoreFn store,
                                     typename Binding<Record>::ShowFn show) {
    return {id, control, 0, storeStep, showStep, store, show};
}

// The rows of a table in the order of one sequence.
template <class Record>
std::vector<const Binding<Record>*> InStoreOrder(std::span<const Binding<Record>> rows) {
    std::vector<const Binding<Record>*> order;
    for (const Binding<Record>& row : rows) {
        order.push_back(&row);
    }
    std::stable_sort(order.begin(), order.end(), [](const Binding<Record>* a, const Binding<Record>* b) {
        return a->storeStep < b->storeStep;
    });
    return order;
}
template <class Record>
std::vector<const Binding<Record>*> InShowOrder(std::span<const Binding<Record>> rows) {
    std::vector<const Binding<Record>*> order;
    for (const Binding<Record>& row : rows) {
        order.push_back(&row);
    }
    std::stable_sort(order.begin(), order.end(), [](const Binding<Record>* a, const Binding<Record>* b) {
        return a->showStep < b->showStep;
    });
    return order;
}

// A table's rows in both sequences, worked out once: a page stores and shows its record on every
// change of selection, and its table never changes.
template <class Record>
struct BindingOrder {
    explicit BindingOrder(std::span<const Binding<Record>> rows)
        : store(InStoreOrder(rows)), show(InShowOrder(rows)) {}
    std::vector<const Binding<Record>*> store;
    std::vector<const Binding<Record>*> show;
};

// Copies every bound control into the record, in store order.
template <class Record>
void StoreBindings(const DialogHost& host, const BindingOrder<Record>& order, const Record& record) {
    for (const Binding<Record>* row : order.store) {
        row->store(host, *row, record);
    }
}
template <class Record>
void StoreBindings(const DialogHost& host, std::span<const Binding<Record>> rows, const Record& record) {
    StoreBindings(host, BindingOrder<Record>(rows), record);
}

// Fills every bound control from the record, in show order; rows that carry an enabling rule send
// the page their control's click afterwards.
template <class Record>
void ShowBindings(DialogHost& host, const BindingOrder<Record>& order, const Record& record,
                  const PageTimeRange& range) {
    for (const Binding<Record>* row : order.show) {
        row->show(host, *row, record, range);
        if (row->runRuleAfterShow) {
            host.SendCommand(row->controlId, kBnClicked);
        }
    }
}
template <class Record>
void ShowBindings(DialogHost& host, std::span<const Binding<Record>> rows, const Record& record,
                  const PageTimeRange& range) {
    ShowBindings(host, BindingOrder<Record>(rows), record, range);
}

// Gives every bound time picker the page's range.
template <class Record>
void SetTimeRanges(DialogHost& host, std::span<const Binding<Record>> rows, const PageTimeRange& range) {
    for (const Binding<Record>& row : rows) {
        if (row.control == ControlClass::TimePicker) {
            host.SetTimeRange(row.controlId, range.lowest, range.highest);
        }
    }
}

}  // namespace korvan
