#pragma once

// The pages with a record list (pages 2 to 9): the list box on the left chooses the record of the
// page's section that the other controls show. Such a page is mostly data: its labels, its drop-down
// lists, the texts of its record list, its table of bindings and the lists that reset others. A page
// adds only the rules that are its own (AfterShow, AfterStore, OnRuleCommand).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/config_image.h"
#include "model/records.h"
#include "text/catalogue_ids.h"
#include "ui/pages/binding_table.h"
#include "ui/pages/page.h"

namespace korvan {

// A label, group box or button whose text comes from the catalogue.
struct PageLabel {
    int id;
    TextId text;
};

// One item of a drop-down list: a catalogue text, or a fixed text when `fixed` is not empty; `data`
// is the item's integer (the code it stands for, where that is not its position).
struct ListItem {
    TextId text = TextId{};
    std::u16string_view fixed = {};
    std::intptr_t data = 0;
};

// A drop-down list and its items, in order.
struct PageList {
    int id;
    std::span<const ListItem> items;
};

// The texts of the record list: one catalogue text per record, or when `texts` is empty a catalogue
// prefix followed by the record number from 1 ("RF output 1" ... "RF output 10").
struct RecordListTexts {
    std::span<const TextId> texts = {};
    TextId prefix = TextId{};
};

// A list that resets another: whenever either list sends a command (any notification), the choice
// in `governing` limits what `governed` may show. `highestAllowed[g]` is the last governed position
// allowed while the governing list shows position g: a governed choice beyond it turns to `resetTo`;
// kOnlyReset allows nothing but `resetTo` (even no choice at all turns to it); a governing position
// past the table, or none, limits nothing.
struct ListReset {
    static constexpr int kOnlyReset = -1;
    static constexpr int kAny = 0x7FFF;
    int governing;
    int governed;
    std::span<const int> highestAllowed;
    int resetTo;
};

// Applies the reset when `controlId` is one of the two lists; true when it is.
bool ApplyListReset(DialogHost& host, const ListReset& rule, int controlId);

// The catalogue text of an item, or its fixed text.
std::u16string ListItemText(const ListItem& item);

// Labels, list items and record list, filled when a page initialises.
void SetPageLabels(DialogHost& host, std::span<const PageLabel> labels);
void FillPageLists(DialogHost& host, std::span<const PageList> lists);
void FillRecordList(DialogHost& host, const RecordListTexts& texts, std::size_t records);

template <class Record>
struct RecordPageLayout {
    std::span<const PageLabel> labels;
    std::span<const PageList> lists;
    RecordListTexts recordList;
    std::span<const Binding<Record>> bindings;
    std::span<const ListReset> resets = {};
};

// `Record` is the writable record view of the page's section (RelayRecord, ...).
template <class Record>
class RecordPage : public Page {
  public:
    static constexpr std::size_t kRecords = SectionOf(Record::kSection).records;

    RecordPage(PageContext& context, const RecordPageLayout<Record>& layout)
        : Page(context), layout_(layout), order_(layout.bindings) {}

    bool HasRecordList() const final { return true; }

    void Store(std::uint8_t record) final {
        if (record >= kRecords) {
            return;  // no such record in this section: nothing to store
        }
        StoreBindings(Host(), order_, RecordAt(record));
        AfterStore(record);
    }

    const RecordPageLayout<Record>& Layout() const { return layout_; }

  protected:
    // Rules that run after every show (enabling by other sections, say).
    virtual void AfterShow(std::uint8_t /*record*/) {}
    // Consequences of a store in other sections.
    virtual void AfterStore(std::uint8_t /*record*/) {}
    // A command from one of the page's controls that is no list reset; true when handled.
    virtual bool OnRuleCommand(int /*controlId*/, int /*notifyCode*/) { return false; }

    Record RecordAt(std::uint8_t record) const {
        const SectionInfo& section = SectionOf(Record::kSection);
        return Record(Image().Data().data() + section.offset + record * section.recordSize);
    }

    void InitControls() override {
        SetPageLabels(Host(), layout_.labels);
        SetTimeRanges(Host(), layout_.bindings, TimeRange());
        FillPageLists(Host(), layout_.lists);
        FillRecordList(Host(), layout_.recordList, kRecords);
    }

    void Show(std::uint8_t record) final {
        if (record >= kRecords) {
            return;
        }
        ShowBindings(Host(), order_, RecordAt(record), TimeRange());
        AfterShow(record);
    }

    bool OnControlCommand(int controlId, int notifyCode) final {
        bool handled = false;
        for (const ListReset& rule : layout_.resets) {
            handled = ApplyListReset(Host(), rule, controlId) || handled;
        }
        return OnRuleCommand(controlId, notifyCode) || handled;
    }

  private:
    const RecordPageLayout<Record>& layout_;
    const BindingOrder<Record> order_;
};

}  // namespace korvan
