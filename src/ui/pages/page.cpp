/*
 * Runs the shared life cycle of a configuration page. OnInit records the host, fixes the time
 * range from the clock, lets the subclass set up its controls and shows record 0. OnCommand routes
 * edit updates, record-list changes and the page's own commands. OnDestroy stores what is shown
 * and forgets the host. A record change always stores the record being left before loading the
 * next, so edits reach the image only through Store. The host pointer is set only between OnInit
 * and OnDestroy.
 */
#include "ui/pages/page.h"

#include <string>

#include "ui/templates/templates.h"

namespace korvan {

// The date of nowUtc is kept. lowest becomes 0:00:01.000, and highest copies it with hour 1 and
// second 0, which gives 1:00:00.000 of the same day.
PageTimeRange MakePageTimeRange(const TimeField& nowUtc) {
    PageTimeRange range;
    range.lowest = nowUtc;
    range.lowest.hour = 0;
    range.lowest.minute = 0;
    range.lowest.second = 1;
    range.lowest.milliseconds = 0;
    range.highest = range.lowest;
    range.highest.hour = 1;
    range.highest.second = 0;
    return range;
}

void TextFilter(DialogHost& host, int editId) {
    const std::u16string text = host.ItemText(editId);
    const int caret = host.CaretPosition(editId);
    std::u16string kept;
    kept.reserve(text.size());
    int keptBeforeCaret = 0;
    // Kept characters before the caret are counted so the caret can follow them. For example, "aé
    // b" with the caret at 3 becomes "a b" with the caret at 2.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] > 127) {
            continue;
        }
        kept.push_back(text[i]);
        if (static_cast<int>(i) < caret) {
            ++keptBeforeCaret;
        }
    }
    // When every character is 7-bit, the edit and its caret are left untouched.
    if (kept.size() == text.size()) {
        return;
    }
    host.SetItemText(editId, kept);
    host.SetCaretPosition(editId, keptBeforeCaret);
}

bool Page::OnInit(DialogHost& host) {
    host_ = &host;
    // The range is fixed once per page, before InitControls, which may hand it to time pickers.
    timeRange_ = MakePageTimeRange(context_.clock.NowUtc());
    InitControls();
    if (HasRecordList()) {
        context_.selectedRecord = 0;
    }
    // Record 0 is shown first; on pages with a record list this matches the SelectedRecord just
    // reset.
    Load(0);
    return true;
}

bool Page::OnCommand(int controlId, int notifyCode) {
    // Commands that arrive before OnInit or after OnDestroy are not handled.
    if (host_ == nullptr) {
        return false;
    }
    // Every EN_UPDATE is claimed here, so OnControlCommand never sees one, and the filter always
    // runs before the page's own reaction.
    if (notifyCode == kEnUpdate) {
        if (FiltersText()) {
            TextFilter(*host_, controlId);
        }
        OnEditUpdate(controlId);
        return true;
    }
    if (controlId == kRecordListId && notifyCode == kLbnSelChange && HasRecordList()) {
        ChangeRecord();
        return true;
    }
    return OnControlCommand(controlId, notifyCode);
}

void Page::OnDestroy() {
    if (host_ == nullptr) {
        return;
    }
    // A page without a record list stores all its records, so the 0 it is given is ignored.
    Store(HasRecordList() ? context_.selectedRecord : 0);
    host_ = nullptr;
}

void Page::Load(std::uint8_t record) {
    if (HasRecordList()) {
        host_->SetSelection(kRecordListId, record);
    }
    Show(record);
}

std::uint8_t Page::RecordListSelection() const {
    if (!HasRecordList()) {
        return 0;
    }
    const int selection = host_->Selection(kRecordListId);
    // No selection (a negative value) reads as record 0.
    return selection < 0 ? 0 : static_cast<std::uint8_t>(selection);
}

void Page::ChangeRecord() {
    const int selection = host_->Selection(kRecordListId);
    // A list box whose selection was cleared names no record; the shown one stays.
    if (selection < 0 || selection >= host_->ItemCount(kRecordListId)) {
        return;
    }
    // The record being left is stored before SelectedRecord moves; otherwise its edits would be
    // lost or written into the new record.
    Store(context_.selectedRecord);
    context_.selectedRecord = static_cast<std::uint8_t>(selection);
    Load(context_.selectedRecord);
}

}  // namespace korvan
