/*
 * Simulates the platform's dialog host for tests, with no real windows. FakeDialog builds each
 * control's state from its template. Its scripted-user actions (clicks, typing, pasting, keys,
 * menu choices) change that state as the real controls would and then call the window's
 * DialogProcedure with the matching notification. FakeHost owns the open windows in creation order
 * and runs each modal dialog with the next queued script. It records message boxes, file dialogs
 * and wait cursors, fires timers on a simulated clock, and drains tasks that other threads post.
 * Unknown controls, and user actions on closed, disabled or hidden controls, are reported as test
 * failures through FAKE_HOST_FAILURE and change nothing.
 */
#include "fake_host.h"

#include "fake_host_check.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "ui/templates/templates.h"
#include "ui/text_convert.h"

namespace korvan {

namespace {

std::string Describe(int resourceId, int id) {
    return "dialog " + std::to_string(resourceId) + ", control " + std::to_string(id);
}

// The kinds Click accepts; a static with the web-link style is the only other control it takes.
bool IsButtonKind(ControlClass kind) {
    return kind == ControlClass::CheckBox || kind == ControlClass::RadioButton ||
           kind == ControlClass::PushButton || kind == ControlClass::DefPushButton;
}

// An upper-case edit (ES_UPPERCASE) shows every text in capitals: typed, pasted or set from code.
// The small letters of Latin-1 whose capitals are Latin-1 too turn as they do on Windows.
std::u16string Capitals(const ControlTemplate& layout, std::u16string_view text) {
    // Other kinds of control, and edits without kUpperCase, get the text back unchanged; only
    // single code units are shifted, each down by 0x20.
    std::u16string result(text);
    if (layout.kind == ControlClass::Edit && layout.Has(kUpperCase)) {
        for (char16_t& ch : result) {
            if ((ch >= u'a' && ch <= u'z') || (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7)) {
                ch = static_cast<char16_t>(ch - 0x20);
            }
        }
    }
    return result;
}

// The hours, minutes and seconds of a time, comparable as one number.
int Seconds(const TimeField& t) {
    // Example: 14:10:20 gives (14 * 60 + 10) * 60 + 20 = 51020. The date fields play no part, so
    // ChooseTime compares only the time of day against a picker's range.
    return (t.hour * 60 + t.minute) * 60 + t.second;
}

// The kinds that hold items: AddItem insists on one, and Select and the key handling treat these
// as lists.
bool IsListKind(ControlClass kind) {
    return kind == ControlClass::ComboDropDownList || kind == ControlClass::ListBox;
}

}  // namespace

// ---- FakeDialog: state

FakeDialog::FakeDialog(FakeHost& fake, const DialogTemplate& layout, DialogProcedure& procedure,
                       FakeDialog* parent)
    : fake_(fake), layout_(layout), procedure_(procedure), parent_(parent), title_(layout.title) {
    // The control just before in template order; an up-down that directly follows an edit takes
    // that edit as its buddy, and every other control keeps buddy 0, which means none.
    const ControlTemplate* previous = nullptr;
    for (const ControlTemplate& c : layout.controls) {
        FakeControl control;
        control.layout = &c;
        if (c.kind == ControlClass::UpDown && previous != nullptr && previous->kind == ControlClass::Edit) {
            control.buddy = previous->id;
        }
        previous = &c;
        control.text = std::u16string(c.text);
        control.enabled = !c.Has(kInitiallyDisabled);
        control.visible = !c.Has(kInitiallyHidden);
        // Controls with id -1 cannot be looked up by id, so they are kept apart; every other id
        // must be unique within the template, or the check fails.
        if (c.id == -1) {
            anonymous_.push_back(control);
        } else {
            FAKE_HOST_CHECK(controls_.emplace(c.id, control).second)
                << "duplicate " << Describe(layout.resourceId, c.id);
        }
    }
}

FakeControl* FakeDialog::Find(int id) {
    // An unknown id is reported as a failure and gives nullptr; callers then do nothing.
    // HasControl is the lookup that reports nothing.
    const auto it = controls_.find(id);
    if (it == controls_.end()) {
        FAKE_HOST_FAILURE() << "no such control: " << Describe(layout_.resourceId, id);
        return nullptr;
    }
    return &it->second;
}

const FakeControl* FakeDialog::Find(int id) const {
    // Reuses the non-const lookup, which changes no state.
    return const_cast<FakeDialog*>(this)->Find(id);
}

bool FakeDialog::HasControl(int id) const {
    return controls_.count(id) != 0;
}

const FakeControl& FakeDialog::Control(int id) const {
    // A static placeholder with a default template, so that callers can read Kind() and other
    // fields without a null check; a missing id is still reported by Find.
    static const ControlTemplate kNone{};
    static const FakeControl kMissing = [] {
        FakeControl missing;
        missing.layout = &kNone;
        return missing;
    }();
    const FakeControl* control = Find(id);
    return control != nullptr ? *control : kMissing;
}

void FakeDialog::EndDialog(int result) {
    // Only marks the dialog as ended; the window stays in the host's list until it is destroyed.
    // RunModalDialog reads Result() before it destroys the window.
    ended_ = true;
    result_ = result;
}

bool FakeDialog::SendCommand(int controlId, int notifyCode) {
    return procedure_.OnCommand(controlId, notifyCode);
}

void FakeDialog::SetTimer(int timerId, unsigned milliseconds) {
    // The first due time is counted from the simulated clock now_, not from real time; setting an
    // id that is already running replaces its timer.
    timers_[timerId] = Timer{milliseconds, fake_.now_ + milliseconds};
}

void FakeDialog::KillTimer(int timerId) {
    timers_.erase(timerId);
}

void FakeDialog::SetMenu(int menuResourceId) {
    // An unknown menu is reported and leaves the current menu as it was; otherwise the pop-up and
    // item texts are rebuilt, keyed by position and by command id. ChooseMenu accepts only command
    // ids found here.
    const MenuTemplate* menu = FindMenuTemplate(menuResourceId);
    if (menu == nullptr) {
        FAKE_HOST_FAILURE() << "no menu " << menuResourceId;
        return;
    }
    menuId_ = menuResourceId;
    menuPopups_.clear();
    menuItems_.clear();
    for (const MenuPopupTemplate& popup : menu->popups) {
        menuPopups_.emplace_back(popup.text);
        for (const MenuItemTemplate& item : popup.items) {
            menuItems_[item.commandId] = std::u16string(item.text);
        }
    }
}

void FakeDialog::SetMenuPopupText(int position, std::u16string_view text) {
    if (position < 0 || static_cast<std::size_t>(position) >= menuPopups_.size()) {
        FAKE_HOST_FAILURE() << "no menu pop-up at position " << position;
        return;
    }
    menuPopups_[static_cast<std::size_t>(position)] = text;
}

void FakeDialog::SetMenuItemText(int commandId, std::u16string_view text) {
    const auto it = menuItems_.find(commandId);
    if (it == menuItems_.end()) {
        FAKE_HOST_FAILURE() << "no menu item " << commandId;
        return;
    }
    it->second = text;
}

std::u16string FakeDialog::MenuPopupText(int position) const {
    // Out of range gives an empty text with no failure, unlike SetMenuPopupText.
    return position >= 0 && static_cast<std::size_t>(position) < menuPopups_.size()
               ? menuPopups_[static_cast<std::size_t>(position)]
               : std::u16string();
}

std::u16string FakeDialog::MenuItemText(int commandId) const {
    const auto it = menuItems_.find(commandId);
    return it != menuItems_.end() ? it->second : std::u16string();
}

void FakeDialog::SetItemText(int id, std::u16string_view text) {
    if (FakeControl* c = Find(id)) {
        // A text that matches no item leaves the selection unchanged, and the control's text field
        // is never written.
        if (c->Kind() == ControlClass::ComboDropDownList) {
            // A drop-down list shows only its items: the text selects the item that holds it.
            for (std::size_t i = 0; i < c->items.size(); ++i) {
                if (c->items[i].text == text) {
                    c->selection = static_cast<int>(i);
                    break;
                }
            }
            return;
        }
        // Text set from code goes through the same capitals rule as typed text, but no text limit
        // applies and no EN_UPDATE is sent.
        c->text = Capitals(*c->layout, text);
        c->caret = 0;  // as WM_SETTEXT leaves an edit's caret
        c->anchor = 0;
    }
}

std::u16string FakeDialog::ItemText(int id) const {
    const FakeControl* c = Find(id);
    // With no selection the text is empty; the control's own text field is not read for drop-down
    // lists.
    if (c != nullptr && c->Kind() == ControlClass::ComboDropDownList) {
        // A drop-down list's text is its selected item's (GetWindowText of CBS_DROPDOWNLIST).
        return c->selection >= 0 ? c->items[static_cast<std::size_t>(c->selection)].text : std::u16string();
    }
    return c != nullptr ? c->text : std::u16string();
}

void FakeDialog::SetItemText8(int id, std::string_view text) {
    // Narrow text is widened from Latin-1 and then follows SetItemText's rules, capitals included.
    SetItemText(id, Utf16FromLatin1(text));
}

std::string FakeDialog::ItemText8(int id) const {
    return Latin1FromUtf16(ItemText(id));
}

void FakeDialog::MoveCaretToEnd(int id) {
    if (FakeControl* c = Find(id)) {
        // Collapses any selection, so the next typed text is appended.
        c->caret = c->text.size();
        c->anchor = c->caret;
    }
}

int FakeDialog::CaretPosition(int id) const {
    const FakeControl* c = Find(id);
    return c != nullptr ? static_cast<int>(c->caret) : 0;
}

void FakeDialog::SetCaretPosition(int id, int position) {
    if (FakeControl* c = Find(id)) {
        // Clamped: a negative position becomes 0, and one past the end becomes the text's length.
        c->caret = std::min(static_cast<std::size_t>(std::max(position, 0)), c->text.size());
        c->anchor = c->caret;
    }
}

void FakeDialog::SetTextLimit(int id, int characters) {
    if (FakeControl* c = Find(id)) {
        // At least 1 character. Only InsertAtCaret (typing and pasting) and ReplaceText obey the
        // limit; SetItemText does not.
        c->textLimit = static_cast<std::size_t>(std::max(characters, 1));
    }
}

void FakeDialog::SetFocus(int id) {
    if (FakeControl* c = Find(id)) {
        focus_ = id;
        // Focus given by code is no longer the focus from initialisation; PressEnter reads this
        // flag.
        focusFromInit_ = false;
        // A page records itself as the focused page of its direct parent, so that the parent
        // routes keys to it; focus on a top-level window takes keys back from its pages.
        if (IsPage()) {
            parent_->focusPage_ = this;
        } else {
            focusPage_ = nullptr;
        }
        // As WM_NEXTDLGCTL does, an edit given the focus has its whole text selected.
        if (c->Kind() == ControlClass::Edit) {
            c->anchor = 0;
            c->caret = c->text.size();
        }
    }
}

void FakeDialog::SetCheck(int id, bool checked) {
    if (FakeControl* c = Find(id)) {
        c->checked = checked;
    }
}

bool FakeDialog::IsChecked(int id) const {
    const FakeControl* c = Find(id);
    return c != nullptr && c->checked;
}

void FakeDialog::Enable(int id, bool enabled) {
    if (FakeControl* c = Find(id)) {
        c->enabled = enabled;
    }
}

bool FakeDialog::IsEnabled(int id) const {
    const FakeControl* c = Find(id);
    return c != nullptr && c->enabled;
}

void FakeDialog::Show(int id, bool visible) {
    if (FakeControl* c = Find(id)) {
        c->visible = visible;
    }
}

bool FakeDialog::IsVisible(int id) const {
    const FakeControl* c = Find(id);
    return c != nullptr && c->visible;
}

void FakeDialog::ClearItems(int id) {
    if (FakeControl* c = Find(id)) {
        // The selection goes too, so Selection never points past the items.
        c->items.clear();
        c->selection = kNoSelection;
    }
}

int FakeDialog::AddItem(int id, std::u16string_view text) {
    FakeControl* c = Find(id);
    if (c == nullptr) {
        // Unknown control: reported by Find and answered with kNoSelection instead of an index.
        return kNoSelection;
    }
    FAKE_HOST_CHECK(IsListKind(c->Kind())) << "items added to " << Describe(layout_.resourceId, id);
    c->items.push_back({std::u16string(text), 0});
    return static_cast<int>(c->items.size()) - 1;
}

int FakeDialog::ItemCount(int id) const {
    const FakeControl* c = Find(id);
    return c != nullptr ? static_cast<int>(c->items.size()) : 0;
}

std::u16string FakeDialog::ItemString(int id, int index) const {
    const FakeControl* c = Find(id);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) {
        return {};
    }
    return c->items[static_cast<std::size_t>(index)].text;
}

void FakeDialog::SetItemData(int id, int index, std::intptr_t data) {
    FakeControl* c = Find(id);
    if (c != nullptr && index >= 0 && index < static_cast<int>(c->items.size())) {
        c->items[static_cast<std::size_t>(index)].data = data;
    }
}

std::intptr_t FakeDialog::ItemData(int id, int index) const {
    const FakeControl* c = Find(id);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) {
        return 0;
    }
    return c->items[static_cast<std::size_t>(index)].data;
}

void FakeDialog::SetSelection(int id, int index) {
    if (FakeControl* c = Find(id)) {
        // An out-of-range index means no selection and is no failure, unlike Select. Being a code
        // call, it sends no notification.
        c->selection = index >= 0 && index < static_cast<int>(c->items.size()) ? index : kNoSelection;
    }
}

int FakeDialog::Selection(int id) const {
    const FakeControl* c = Find(id);
    return c != nullptr ? c->selection : kNoSelection;
}

void FakeDialog::InsertTab(int id, int index, std::u16string_view text) {
    FakeControl* c = Find(id);
    if (c == nullptr) {
        return;
    }
    // Clamped like a real tab insert: -3 inserts first, and an index past the end appends.
    const std::size_t at = std::min(static_cast<std::size_t>(std::max(index, 0)), c->tabs.size());
    c->tabs.insert(c->tabs.begin() + static_cast<std::ptrdiff_t>(at), std::u16string(text));
}

void FakeDialog::SetTabText(int id, int index, std::u16string_view text) {
    FakeControl* c = Find(id);
    if (c != nullptr && index >= 0 && index < static_cast<int>(c->tabs.size())) {
        c->tabs[static_cast<std::size_t>(index)] = text;
    } else {
        FAKE_HOST_FAILURE() << "no tab " << index << " in " << Describe(layout_.resourceId, id);
    }
}

std::u16string FakeDialog::TabText(int id, int index) const {
    const FakeControl* c = Find(id);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->tabs.size())) {
        return {};
    }
    return c->tabs[static_cast<std::size_t>(index)];
}

int FakeDialog::TabCount(int id) const {
    const FakeControl* c = Find(id);
    return c != nullptr ? static_cast<int>(c->tabs.size()) : 0;
}

int FakeDialog::TabSelection(int id) const {
    const FakeControl* c = Find(id);
    return c != nullptr ? c->tabSelection : 0;
}

void FakeDialog::SetTime(int id, const TimeField& value) {
    if (FakeControl* c = Find(id)) {
        c->time = value;
    }
}

TimeField FakeDialog::Time(int id) const {
    const FakeControl* c = Find(id);
    return c != nullptr ? c->time : TimeField{};
}

void FakeDialog::SetTimeRange(int id, const TimeField& lowest, const TimeField& highest) {
    if (FakeControl* c = Find(id)) {
        c->timeRange = std::make_pair(lowest, highest);
    }
}

void FakeDialog::SetUpDownRange(int id, int lowest, int highest) {
    if (FakeControl* c = Find(id)) {
        // The ends may be given in either order; every later clamp uses their minimum and maximum.
        c->upDownLowest = lowest;
        c->upDownHighest = highest;
    }
}

void FakeDialog::SetUpDownValue(int id, int value) {
    if (FakeControl* c = Find(id)) {
        // Example: a range given as 10..1 and a value of 20 give 10. The buddy shows the new
        // number, with no EN_UPDATE, because SetItemText sends none.
        c->upDownValue = std::clamp(value, std::min(c->upDownLowest, c->upDownHighest),
                                    std::max(c->upDownLowest, c->upDownHighest));
        if (c->buddy != 0) {
            SetItemText(c->buddy, FormatUnsigned(static_cast<std::uint32_t>(std::max(c->upDownValue, 0))));
        }
    }
}

int FakeDialog::UpDownValue(int id) const {
    const FakeControl* c = Find(id);
    if (c == nullptr) {
        return 0;
    }
    // With a buddy the value is the number it shows, kept within the range; the last value when it
    // shows none.
    if (c->buddy != 0) {
        // Example: the buddy shows "250" and the range is 0..100, so 100 is returned. Empty or
        // unparsable text falls back to the last stored value.
        if (const auto shown = ParseUnsignedField(ItemText(c->buddy), 0x7FFFFFFF)) {
            return std::clamp(static_cast<int>(*shown), std::min(c->upDownLowest, c->upDownHighest),
                              std::max(c->upDownLowest, c->upDownHighest));
        }
    }
    return c->upDownValue;
}

void FakeDialog::SetProgressRange(int id, int lowest, int highest) {
    if (FakeControl* c = Find(id)) {
        c->progressLowest = lowest;
        c->progressHighest = highest;
    }
}

void FakeDialog::SetProgress(int id, int position) {
    if (FakeControl* c = Find(id)) {
        c->progress = position;
    }
}

// ---- FakeDialog: the scripted user

FakeControl* FakeDialog::Reachable(int id, const char* action) {
    // The gate for every scripted user action. A window that has ended or been destroyed, an
    // unknown id, or a control that is disabled or hidden gives a failure and nullptr. The failure
    // message says "disabled" whenever the control is disabled, hidden or not.
    if (ended_ || !fake_.IsOpen(this)) {
        FAKE_HOST_FAILURE() << action << " in a closed window: " << Describe(layout_.resourceId, id);
        return nullptr;
    }
    FakeControl* c = Find(id);
    if (c == nullptr) {
        return nullptr;
    }
    if (!c->enabled || !c->visible) {
        FAKE_HOST_FAILURE() << action << " on a " << (c->enabled ? "hidden" : "disabled")
                      << " control: " << Describe(layout_.resourceId, id);
        return nullptr;
    }
    return c;
}

void FakeDialog::Click(int id) {
    FakeControl* c = Reachable(id, "click");
    if (c == nullptr) {
        return;
    }
    // A static drawn as a web link takes clicks too (STN_CLICKED, the value of BN_CLICKED).
    const bool webLink = c->Kind() == ControlClass::Static && c->layout->Has(kWebLink);
    // Only the kinds that are buttons, plus web-link statics, take a click; every accepted click
    // ends in a BN_CLICKED command, push buttons included.
    if (!IsButtonKind(c->Kind()) && !webLink) {
        FAKE_HOST_FAILURE() << "click on a control that is no button: " << Describe(layout_.resourceId, id);
        return;
    }
    if (c->Kind() == ControlClass::CheckBox) {
        c->checked = !c->checked;
    } else if (c->Kind() == ControlClass::RadioButton) {
        // The group runs from the nearest control with the group style before it to the next one.
        const auto& all = layout_.controls;
        // Example: controls [r1 (group start), r2, r3, edit (group start)], clicking r2: at = 1,
        // first walks back to 0, last stops at 3. r1 to r3 are cleared, then r2 is checked.
        std::size_t at = 0;
        while (at < all.size() && all[at].id != id) {
            ++at;
        }
        std::size_t first = at;
        while (first > 0 && !all[first].Has(kGroupStart)) {
            --first;
        }
        std::size_t last = at + 1;
        while (last < all.size() && !all[last].Has(kGroupStart)) {
            ++last;
        }
        for (std::size_t i = first; i < last; ++i) {
            if (all[i].kind == ControlClass::RadioButton && all[i].id != -1) {
                controls_[all[i].id].checked = false;
            }
        }
        c->checked = true;
    }
    procedure_.OnCommand(id, kBnClicked);
}

void FakeDialog::StepUpDown(int id, int steps) {
    FakeControl* c = Reachable(id, "step");
    if (c == nullptr) {
        return;
    }
    if (c->Kind() != ControlClass::UpDown) {
        FAKE_HOST_FAILURE() << "stepping a control that is no up-down: " << Describe(layout_.resourceId, id);
        return;
    }
    const int current = UpDownValue(id);
    // The up arrow moves toward the second end of the range, whichever way round it was given.
    const int direction = c->upDownHighest >= c->upDownLowest ? steps : -steps;
    const int next = std::clamp(current + direction, std::min(c->upDownLowest, c->upDownHighest),
                                std::max(c->upDownLowest, c->upDownHighest));
    // Already at an end: nothing changes and nothing is sent.
    if (next == current) {
        return;
    }
    c->upDownValue = next;
    if (c->buddy != 0) {
        // The buddy's text is written directly, without the capitals rule or a limit, and the edit
        // reports EN_UPDATE as if the user had typed.
        controls_[c->buddy].text = FormatUnsigned(static_cast<std::uint32_t>(std::max(next, 0)));
        procedure_.OnCommand(c->buddy, kEnUpdate);
    }
}

void FakeDialog::Select(int id, int index) {
    FakeControl* c = Reachable(id, "select");
    if (c == nullptr) {
        return;
    }
    if (!IsListKind(c->Kind()) || index < 0 || index >= static_cast<int>(c->items.size())) {
        FAKE_HOST_FAILURE() << "cannot select item " << index << " of " << Describe(layout_.resourceId, id);
        return;
    }
    c->selection = index;
    // Unlike SetSelection, a user's choice notifies the window, with the list box or combo box
    // code to match the kind.
    procedure_.OnCommand(id, c->Kind() == ControlClass::ListBox ? kLbnSelChange : kCbnSelChange);
}

bool FakeDialog::InsertAtCaret(FakeControl& control, std::u16string_view text) {
    // Replaces the selection between anchor and caret, whichever comes first. The room left is the
    // limit minus the text kept. Example: limit 5, "ABCD" with "BC" selected (anchor 1, caret 3):
    // kept = 2, room = 3. Typing "XYZW" inserts "XYZ", giving "AXYZD" with the caret at 4.
    const std::size_t from = std::min({control.anchor, control.caret, control.text.size()});
    const std::size_t to = std::min(std::max(control.anchor, control.caret), control.text.size());
    const std::size_t kept = control.text.size() - (to - from);
    const std::size_t room = control.textLimit > kept ? control.textLimit - kept : 0;
    text = text.substr(0, room);
    // Nothing fits: false tells the callers to send no EN_UPDATE, as a full edit stays silent.
    if (text.empty()) {
        return false;
    }
    control.text.replace(from, to - from, text);
    control.caret = from + text.size();
    control.anchor = control.caret;
    return true;
}

void FakeDialog::Type(int id, std::u16string_view text) {
    for (char16_t typed : text) {
        // Checked again for each character, because a handler of the previous EN_UPDATE may have
        // disabled or closed the control.
        FakeControl* c = Reachable(id, "type");
        if (c == nullptr) {
            return;
        }
        if (c->Kind() != ControlClass::Edit || c->layout->Has(kReadOnly)) {
            FAKE_HOST_FAILURE() << "typing into a control that takes no typing: "
                          << Describe(layout_.resourceId, id);
            return;
        }
        // A refused key is skipped while later digits still go in; "1a2" typed into a digits-only
        // edit gives "12".
        if (c->layout->Has(kDigitsOnly) && (typed < u'0' || typed > u'9')) {
            continue;  // the edit refuses the key
        }
        if (InsertAtCaret(*c, Capitals(*c->layout, std::u16string_view(&typed, 1)))) {
            procedure_.OnCommand(id, kEnUpdate);
        }
    }
}

void FakeDialog::Paste(int id, std::u16string_view text) {
    FakeControl* c = Reachable(id, "paste");
    if (c == nullptr) {
        return;
    }
    if (c->Kind() != ControlClass::Edit || c->layout->Has(kReadOnly)) {
        FAKE_HOST_FAILURE() << "pasting into a control that takes no typing: " << Describe(layout_.resourceId, id);
        return;
    }
    // Unlike typing, a single non-digit rejects the whole paste, and nothing is inserted.
    if (c->layout->Has(kDigitsOnly) &&
        std::any_of(text.begin(), text.end(), [](char16_t ch) { return ch < u'0' || ch > u'9'; })) {
        return;  // a digits-only edit refuses the whole paste
    }
    // The paste is cut to the room left and, if anything fits, gives a single EN_UPDATE however
    // many characters went in.
    if (InsertAtCaret(*c, Capitals(*c->layout, text))) {
        procedure_.OnCommand(id, kEnUpdate);
    }
}

void FakeDialog::ReplaceText(int id, std::u16string_view text) {
    FakeControl* c = Reachable(id, "replace text");
    if (c == nullptr) {
        return;
    }
    if (c->Kind() != ControlClass::Edit || c->layout->Has(kReadOnly)) {
        FAKE_HOST_FAILURE() << "replacing the text of a control that takes no typing: "
                      << Describe(layout_.resourceId, id);
        return;
    }
    if (c->layout->Has(kDigitsOnly) &&
        std::any_of(text.begin(), text.end(), [](char16_t ch) { return ch < u'0' || ch > u'9'; })) {
        return;  // refused: the text stays as it was
    }
    // The whole text is replaced whatever the selection, cut to the limit, and EN_UPDATE is sent
    // even when the new text is empty or the same as before.
    c->text = Capitals(*c->layout, text.substr(0, c->textLimit));
    c->caret = c->text.size();
    c->anchor = c->caret;
    procedure_.OnCommand(id, kEnUpdate);
}

void FakeDialog::ChooseTime(int id, int hour, int minute, int second) {
    FakeControl* c = Reachable(id, "choose a time");
    if (c == nullptr) {
        return;
    }
    if (c->Kind() != ControlClass::TimePicker) {
        FAKE_HOST_FAILURE() << "choosing a time in a control that is no time picker: "
                      << Describe(layout_.resourceId, id);
        return;
    }
    // Starts from the current value, so the date fields stay as they were and only the time
    // changes.
    TimeField chosen = c->time;
    chosen.hour = static_cast<std::uint16_t>(hour);
    chosen.minute = static_cast<std::uint16_t>(minute);
    chosen.second = static_cast<std::uint16_t>(second);
    // Out-of-range fields, or a time outside the range set by SetTimeRange, are refused as a
    // failure. An accepted time is stored with no notification sent.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        (c->timeRange && (Seconds(chosen) < Seconds(c->timeRange->first) ||
                          Seconds(chosen) > Seconds(c->timeRange->second)))) {
        FAKE_HOST_FAILURE() << "the picker does not take " << hour << ":" << minute << ":" << second << ": "
                      << Describe(layout_.resourceId, id);
        return;
    }
    c->time = chosen;
}

void FakeDialog::PlaceCaret(int id, std::size_t position) {
    if (FakeControl* c = Reachable(id, "place the caret")) {
        c->caret = std::min(position, c->text.size());
        c->anchor = c->caret;
    }
}

void FakeDialog::SelectTab(int id, int index) {
    FakeControl* c = Reachable(id, "select a tab");
    if (c == nullptr) {
        return;
    }
    if (c->Kind() != ControlClass::Tab || index < 0 || index >= static_cast<int>(c->tabs.size())) {
        FAKE_HOST_FAILURE() << "cannot select tab " << index << " of " << Describe(layout_.resourceId, id);
        return;
    }
    c->tabSelection = index;
    // Tab changes come as a notification through OnNotify, not through OnCommand.
    procedure_.OnNotify(id, kTcnSelChange);
}

void FakeDialog::ChooseMenu(int commandId) {
    if (ended_ || !fake_.IsOpen(this)) {
        FAKE_HOST_FAILURE() << "menu command in a closed window";
        return;
    }
    // Only command ids of the menu last given by SetMenu can be chosen.
    if (menuItems_.count(commandId) == 0) {
        FAKE_HOST_FAILURE() << "no menu item " << commandId << " in dialog " << layout_.resourceId;
        return;
    }
    procedure_.OnCommand(commandId, kMenuCommand);
}

void FakeDialog::PressCloseBox() {
    if (ended_ || !fake_.IsOpen(this)) {
        FAKE_HOST_FAILURE() << "close box of a closed window";
        return;
    }
    // A procedure that does not handle the close box gets IDCANCEL instead, as a dialog's default
    // handling of WM_CLOSE does.
    if (!procedure_.OnClose()) {
        procedure_.OnCommand(kIdCancel, kBnClicked);
    }
}

void FakeDialog::PressEscape() {
    if (ended_ || !fake_.IsOpen(this)) {
        FAKE_HOST_FAILURE() << "Esc in a closed window";
        return;
    }
    procedure_.OnCommand(kIdCancel, kBnClicked);
}

void FakeDialog::MoveListSelection(int id, FakeControl& control, int index) {
    // An empty list takes no key; otherwise the index is clamped to the items, and an unchanged
    // selection sends no notification.
    if (control.items.empty()) {
        return;
    }
    index = std::clamp(index, 0, static_cast<int>(control.items.size()) - 1);
    if (index == control.selection) {
        return;
    }
    control.selection = index;
    procedure_.OnCommand(id, control.Kind() == ControlClass::ListBox ? kLbnSelChange : kCbnSelChange);
}

namespace {
bool TakesTab(const FakeControl& c) {
    // Only controls with an id, the tab-stop style, and both enabled and visible can take the
    // focus by Tab.
    return c.layout->id != -1 && c.layout->Has(kTabStop) && c.enabled && c.visible;
}
char16_t Folded(char16_t ch) {
    // Folds only ASCII small letters, to match the first letter of list items.
    return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 0x20) : ch;
}
}  // namespace

void FakeDialog::FocusFirstTabStop() {
    for (const ControlTemplate& t : layout_.controls) {
        if (t.id != -1 && TakesTab(controls_[t.id])) {
            SetFocus(t.id);
            // Set after SetFocus, which clears it, to mark that this focus came from
            // initialisation.
            focusFromInit_ = true;
            return;
        }
    }
}

FakeDialog& FakeDialog::FocusWindow() {
    return focusPage_ != nullptr ? *focusPage_ : *this;
}

// Own controls in template order. At a Tab control, the stops of each page child are spliced in,
// in creation order and recursively, so Tab moves through the pages' controls as well.
std::vector<std::pair<FakeDialog*, int>> FakeDialog::TabStops() {
    std::vector<std::pair<FakeDialog*, int>> stops;
    for (const ControlTemplate& t : layout_.controls) {
        if (t.id == -1) {
            continue;
        }
        if (TakesTab(controls_[t.id])) {
            stops.emplace_back(this, t.id);
        }
        if (t.kind == ControlClass::Tab) {
            for (FakeDialog* page : fake_.ChildrenOf(this)) {
                if (!page->IsPage()) {
                    continue;
                }
                for (const auto& stop : page->TabStops()) {
                    stops.push_back(stop);
                }
            }
        }
    }
    return stops;
}

void FakeDialog::MoveFocusToTabStop(bool forward) {
    const auto stops = TabStops();
    if (stops.empty()) {
        return;
    }
    FakeDialog& window = FocusWindow();
    const auto at = std::find(stops.begin(), stops.end(), std::make_pair(&window, window.focus_));
    const std::size_t count = stops.size();
    std::size_t next = 0;
    // Example: 3 stops and focus on index 2: forward gives (2 + 1) % 3 = 0, and backward from
    // index 0 gives 2. A focus that is no stop starts at the first stop, or at the last when going
    // backward.
    if (at == stops.end()) {
        next = forward ? 0 : count - 1;
    } else {
        const auto index = static_cast<std::size_t>(at - stops.begin());
        next = forward ? (index + 1) % count : (index + count - 1) % count;
    }
    stops[next].first->SetFocus(stops[next].second);
}

void FakeDialog::StepTabs(bool forward) {
    // Only the first Tab control of the template is stepped. It needs more than one tab and must
    // be enabled and visible. Example: 3 tabs on tab 0, backward gives (0 + 2) % 3 = 2. Selection
    // goes through SelectTab, so the window is notified.
    for (const ControlTemplate& t : layout_.controls) {
        if (t.kind != ControlClass::Tab || t.id == -1) {
            continue;
        }
        const FakeControl& tabs = controls_[t.id];
        const int count = static_cast<int>(tabs.tabs.size());
        if (count > 1 && tabs.enabled && tabs.visible) {
            SelectTab(t.id, (tabs.tabSelection + (forward ? 1 : count - 1)) % count);
        }
        return;
    }
}

void FakeDialog::PressEnter(FakeDialog& focusWindow) {
    // Focus id 0 means no focused control.
    const FakeControl* c = focusWindow.focus_ != 0 ? focusWindow.Find(focusWindow.focus_) : nullptr;
    const bool button =
        c != nullptr && (c->Kind() == ControlClass::PushButton || c->Kind() == ControlClass::DefPushButton);
    if (&focusWindow != this) {
        // A page never acts on Enter: in one of its edits Enter is this window's, on one of its
        // buttons nobody's (only Space and a click press a page's button).
        if (button) {
            return;
        }
    } else if (button && (!focusWindow.focusFromInit_ || c->Kind() == ControlClass::DefPushButton)) {
        procedure_.OnCommand(focus_, kBnClicked);
        return;
    }
    // The last default push button in template order; with none, IDOK is sent even if the template
    // has no such control.
    int target = kIdOk;
    for (const ControlTemplate& t : layout_.controls) {
        if (t.kind == ControlClass::DefPushButton && t.id != -1) {
            target = t.id;
        }
    }
    // A disabled default button swallows Enter.
    if (HasControl(target) && !controls_[target].enabled) {
        return;
    }
    procedure_.OnCommand(target, kBnClicked);
}

void FakeDialog::PressKey(FakeKey key, char16_t letter) {
    if (ended_ || !fake_.IsOpen(this)) {
        FAKE_HOST_FAILURE() << "key pressed in a closed window";
        return;
    }
    // Keys the dialog manager handles itself rather than the focused control.
    const bool managerKey = key == FakeKey::Tab || key == FakeKey::ShiftTab || key == FakeKey::Enter ||
                            key == FakeKey::Escape || key == FakeKey::CtrlTab || key == FakeKey::CtrlShiftTab ||
                            key == FakeKey::CtrlPageDown || key == FakeKey::CtrlPageUp;
    // A key pressed while a page's control has the focus goes to that control.
    if (!IsPage() && focusPage_ != nullptr) {
        const FakeControl* pageFocus = focusPage_->focus_ != 0 ? focusPage_->Find(focusPage_->focus_) : nullptr;
        // While a page's drop-down list is open it takes the manager keys too, so that Enter and
        // Esc close the list rather than the dialog.
        if (!managerKey || (pageFocus != nullptr && pageFocus->dropped)) {
            focusPage_->PressKey(key, letter);
            return;
        }
    }
    // (While a page has the focus, this window's own focused control plays no part.)
    FakeControl* c = focus_ != 0 && focusPage_ == nullptr ? Reachable(focus_, "press a key") : nullptr;
    const int id = focus_;
    const ControlClass kind = c != nullptr ? c->Kind() : ControlClass::Static;
    // In a page the dialog manager of the top-level window takes its keys.
    if (IsPage() && managerKey && (c == nullptr || !c->dropped)) {
        // Walks up through nested pages to the top-level window and marks this page as its focused
        // page before handing over the key.
        FakeDialog* top = parent_;
        while (top->IsPage()) {
            top = top->parent_;
        }
        top->focusPage_ = this;
        top->PressKey(key, letter);
        return;
    }
    // An opened drop-down list takes every key until Enter or Esc closes it.
    if (c != nullptr && c->dropped) {
        if (key == FakeKey::Enter || key == FakeKey::Escape) {
            c->dropped = false;
            if (key == FakeKey::Enter) {
                // Only Enter commits the highlighted item; Esc closes the list and keeps the old
                // selection.
                MoveListSelection(id, *c, c->highlight);
            }
        } else if (key == FakeKey::Down || key == FakeKey::Up) {
            // The highlight moves; the choice is made with Enter.
            c->highlight = std::clamp(c->highlight + (key == FakeKey::Down ? 1 : -1), 0,
                                        std::max(static_cast<int>(c->items.size()) - 1, 0));
        }
        return;
    }
    switch (key) {
        case FakeKey::Tab:
        case FakeKey::ShiftTab:
            MoveFocusToTabStop(key == FakeKey::Tab);
            return;
        case FakeKey::CtrlTab:
        case FakeKey::CtrlPageDown:
            StepTabs(true);
            return;
        case FakeKey::CtrlShiftTab:
        case FakeKey::CtrlPageUp:
            StepTabs(false);
            return;
        case FakeKey::Escape:
            procedure_.OnCommand(kIdCancel, kBnClicked);
            return;
        case FakeKey::Enter:
            PressEnter(FocusWindow());
            return;
        default:
            break;
    }
    if (c == nullptr) {
        return;
    }
    if (IsListKind(kind)) {
        const int count = static_cast<int>(c->items.size());
        switch (key) {
            case FakeKey::Down:
            case FakeKey::Up:
                // No selection counts as -1: Down gives index 0, and Up gives -2, which
                // MoveListSelection clamps to 0.
                MoveListSelection(id, *c, (c->selection < 0 ? -1 : c->selection) + (key == FakeKey::Down ? 1 : -1));
                break;
            case FakeKey::Home:
                MoveListSelection(id, *c, 0);
                break;
            case FakeKey::End:
                MoveListSelection(id, *c, count - 1);
                break;
            case FakeKey::Letter:
                // The next item after the selection that starts with the letter, round the end.
                for (int step = 1; step <= count; ++step) {
                    // Example: items Apple, Banana, Avocado, with Apple selected and the letter
                    // 'a': step 1 finds Banana, step 2 finds Avocado, which is chosen. With no
                    // selection the search starts at index 0.
                    const int index = ((c->selection < 0 ? -1 : c->selection) + step) % count;
                    const std::u16string& text = c->items[static_cast<std::size_t>(index)].text;
                    if (!text.empty() && Folded(text.front()) == Folded(letter)) {
                        MoveListSelection(id, *c, index);
                        break;
                    }
                }
                break;
            case FakeKey::AltDown:
                if (kind == ControlClass::ComboDropDownList) {
                    c->dropped = true;
                    // Opens the list with the current item highlighted, or the first one when
                    // nothing is selected.
                    c->highlight = std::max(c->selection, 0);
                }
                break;
            default:
                break;
        }
        return;
    }
    if (kind == ControlClass::RadioButton && (key == FakeKey::Up || key == FakeKey::Down)) {
        // The previous or next enabled button of the group, round its ends, takes the focus and is
        // chosen, as the dialog manager does with automatic radio buttons.
        const auto& all = layout_.controls;
        std::size_t at = 0;
        while (at < all.size() && all[at].id != id) {
            ++at;
        }
        std::size_t first = at;
        while (first > 0 && !all[first].Has(kGroupStart)) {
            --first;
        }
        std::size_t last = at + 1;
        while (last < all.size() && !all[last].Has(kGroupStart)) {
            ++last;
        }
        // Example: 4 buttons in the group, focus on the second (at - first = 1), Up: step 1 gives
        // offset 3 and (1 + 3) % 4 = 0, the first button. Disabled or hidden buttons are passed
        // over.
        const std::size_t size = last - first;
        for (std::size_t step = 1; step < size; ++step) {
            const std::size_t offset = key == FakeKey::Down ? step : size - step;
            const ControlTemplate& next = all[first + (at - first + offset) % size];
            if (next.kind == ControlClass::RadioButton && next.id != -1 && controls_[next.id].enabled &&
                controls_[next.id].visible) {
                // Focus moves directly, without SetFocus; Click then checks the new button and
                // unchecks the rest of its group.
                focus_ = next.id;
                Click(next.id);
                return;
            }
        }
        return;
    }
    if (kind == ControlClass::CheckBox || kind == ControlClass::RadioButton || kind == ControlClass::PushButton ||
        kind == ControlClass::DefPushButton) {
        if (key == FakeKey::Space) {
            Click(id);
        }
        return;
    }
    if (kind == ControlClass::Edit) {
        switch (key) {
            case FakeKey::Home:
                // Home and End collapse the selection; ShiftLeft moves only the caret, so the
                // selection grows from the anchor.
                c->caret = c->anchor = 0;
                return;
            case FakeKey::End:
                c->caret = c->anchor = c->text.size();
                return;
            case FakeKey::ShiftLeft:
                if (c->caret > 0) {
                    --c->caret;
                }
                return;
            case FakeKey::Up:
            case FakeKey::Down:
                // UDS_ARROWKEYS: the arrows step the up-down whose buddy this edit is.
                for (const auto& [upDownId, control] : controls_) {
                    if (control.Kind() == ControlClass::UpDown && control.buddy == id) {
                        StepUpDown(upDownId, key == FakeKey::Up ? 1 : -1);
                        return;
                    }
                }
                return;
            case FakeKey::Space:
            case FakeKey::Letter:
                // Goes through Type, so the digits-only filter, capitals and the text limit apply
                // as for typing.
                Type(id, std::u16string(1, key == FakeKey::Space ? u' ' : letter));
                return;
            default:
                return;
        }
    }
}

void FakeDialog::DeviceChange() {
    procedure_.OnDeviceChange();
}

// ---- FakeHost

void FakeHost::OnModalDialog(int resourceId, std::function<void(FakeDialog&)> script) {
    // Scripts are queued in order; RunModalDialog takes the front one only if it names the dialog
    // being opened, so scripts must be queued in the order the dialogs open.
    modalScripts_.emplace_back(resourceId, std::move(script));
}

FakeDialog& FakeHost::Create(const DialogTemplate& layout, DialogProcedure& procedure, FakeDialog* parent) {
    // Each window is owned by the host, so references to it stay valid until DestroyWindow removes
    // it.
    windows_.push_back(std::make_unique<FakeDialog>(*this, layout, procedure, parent));
    FakeDialog& window = *windows_.back();
    window.serial_ = ++created_;
    // As with WM_INITDIALOG, a procedure returning true lets the host focus the first tab stop,
    // unless OnInit already ended the dialog.
    if (procedure.OnInit(window) && !window.ended_) {
        window.FocusFirstTabStop();
    }
    return window;
}

bool FakeHost::IsOpen(const FakeDialog* window) const {
    return std::any_of(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == window; });
}

FakeDialog& FakeHost::OpenWindow(const DialogTemplate& layout, DialogProcedure& procedure) {
    return Create(layout, procedure, nullptr);
}

void FakeHost::DestroyWindow(FakeDialog& window) {
    if (!IsOpen(&window)) {
        FAKE_HOST_FAILURE() << "destroying a window that is not open";
        return;
    }
    // The procedure sees OnDestroy while its children are still open; the children follow.
    window.procedure_.OnDestroy();
    if (window.IsPage() && window.parent_->focusPage_ == &window) {
        window.parent_->focusPage_ = nullptr;
    }
    // Children still open go after their parent's OnDestroy, newest first.
    std::vector<FakeDialog*> children;
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if ((*it)->parent_ == &window) {
            children.push_back(it->get());
        }
    }
    for (FakeDialog* child : children) {
        // Checked again because destroying one child may already have destroyed another.
        if (IsOpen(child)) {
            DestroyWindow(*child);
        }
    }
    // Pending close requests for this window are dropped so that RunMessageLoop never reaches a
    // destroyed window.
    closeRequests_.erase(std::remove(closeRequests_.begin(), closeRequests_.end(), &window),
                         closeRequests_.end());
    windows_.remove_if([&](const auto& w) { return w.get() == &window; });
}

std::vector<FakeDialog*> FakeHost::ChildrenOf(const FakeDialog* parent) const {
    std::vector<FakeDialog*> children;
    for (const auto& w : windows_) {
        if (w->parent_ == parent) {
            children.push_back(w.get());
        }
    }
    return children;
}

FakeDialog* FakeHost::FindWindow(int resourceId) const {
    // The newest window with that resource id wins.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if ((*it)->ResourceId() == resourceId) {
            return it->get();
        }
    }
    return nullptr;
}

void FakeHost::RunMessageLoop() {
    while (true) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(postedMutex_);
            // Posted tasks all run before any close request; the loop goes round again after each
            // close, because closing may post more tasks. It returns only when both queues are
            // empty.
            if (!posted_.empty()) {
                task = std::move(posted_.front());
                posted_.pop_front();
            }
        }
        if (task) {
            task();
            continue;
        }
        if (closeRequests_.empty()) {
            return;
        }
        FakeDialog* window = closeRequests_.front();
        closeRequests_.erase(closeRequests_.begin());
        // A window already ended or destroyed since its request is passed over.
        if (IsOpen(window) && !window->Ended()) {
            window->PressCloseBox();
        }
    }
}

void FakeHost::RunPostedTasks() {
    while (true) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(postedMutex_);
            // The lock is released before the task runs, so a task may post further tasks; those
            // run in this same drain.
            if (posted_.empty()) {
                return;
            }
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task();
    }
}

void FakeHost::RunBusy(DialogHost* owner, const std::function<void()>& work) {
    // As the real hosts do: the work runs on a thread of its own while this thread delivers what
    // other threads post (the worker's "communication failed" box appears during the wait).
    busyOwners_.push_back(owner != nullptr ? owner->ResourceId() : 0);
    busyWaitCursors_.push_back(WaitCursorShown());
    std::atomic<bool> finished{false};
    // work and finished are captured by reference; the join below, before returning, keeps them
    // alive for the whole run.
    std::thread worker([&] {
        work();
        finished.store(true, std::memory_order_release);
    });
    while (!finished.load(std::memory_order_acquire)) {
        RunPostedTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    // A last drain picks up tasks posted just before the worker finished.
    RunPostedTasks();
}

void FakeHost::AdvanceClock(unsigned milliseconds) {
    // Fires due timers one at a time, earliest first, up to the target. Example: a 250 ms timer
    // set at 0 and an advance of 600 fire at 250 and 500; the clock then stops at 600, with the
    // next firing due at 750.
    const std::uint64_t target = now_ + milliseconds;
    while (true) {
        FakeDialog* next = nullptr;
        int nextTimer = 0;
        std::uint64_t due = target + 1;
        for (const auto& window : windows_) {
            for (const auto& [id, timer] : window->timers_) {
                // A strict comparison keeps the first timer found among equal due times, in window
                // order and then timer id order.
                if (timer.due < due) {
                    due = timer.due;
                    next = window.get();
                    nextTimer = id;
                }
            }
        }
        if (next == nullptr) {
            break;
        }
        now_ = due;
        FakeDialog::Timer& timer = next->timers_[nextTimer];
        // A period of 0 counts as 1 ms so the loop ends. The timer is rescheduled before OnTimer,
        // so a handler may kill it or set it again.
        timer.due = due + std::max(timer.period, 1u);
        next->procedure_.OnTimer(nextTimer);
    }
    now_ = target;
}

MessageAnswer FakeHost::ShowMessageBox(DialogHost* owner, std::u16string_view text,
                                       std::u16string_view caption, MessageIcon icon,
                                       MessageButtons buttons) {
    messageBoxes_.push_back(MessageBoxRecord{std::u16string(text), std::u16string(caption), icon, buttons,
                                             owner != nullptr ? owner->ResourceId() : 0, WaitCursorShown()});
    // Without a scripted answer, OK-only boxes answer OK and all others answer No.
    const MessageAnswer byDefault = buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    if (answers_.empty()) {
        return byDefault;
    }
    const MessageAnswer answer = answers_.front();
    answers_.pop_front();
    // An answer that is no button of this box is reported, and the default answer is returned
    // instead.
    const bool fits = buttons == MessageButtons::Ok
                          ? answer == MessageAnswer::Ok
                          : (answer == MessageAnswer::Yes || answer == MessageAnswer::No);
    FAKE_HOST_CHECK(fits) << "the scripted answer is not a button of this message box";
    return fits ? answer : byDefault;
}

int FakeHost::RunModalDialog(DialogHost* owner, const DialogTemplate& dialog, DialogProcedure& procedure) {
    modalRuns_.push_back(dialog.resourceId);
    // An owner that is no open window of this host gives the dialog no parent.
    FakeDialog* ownerWindow = nullptr;
    for (const auto& w : windows_) {
        if (w.get() == owner) {
            ownerWindow = w.get();
        }
    }
    FakeDialog& window = Create(dialog, procedure, ownerWindow);
    // A script for another dialog is left in the queue and reported; if OnInit already ended the
    // dialog, the matching script is consumed without running.
    if (modalScripts_.empty() || modalScripts_.front().first != dialog.resourceId) {
        FAKE_HOST_FAILURE() << "modal dialog " << dialog.resourceId << " opened without a script";
    } else {
        auto script = std::move(modalScripts_.front().second);
        modalScripts_.pop_front();
        if (!window.Ended()) {
            script(window);
        }
    }
    // A dialog the script left open is reported and ended as cancelled, so the call still returns.
    if (!window.Ended()) {
        FAKE_HOST_FAILURE() << "modal dialog " << dialog.resourceId << " was left open";
        window.EndDialog(kIdCancel);
    }
    const int result = window.Result();
    DestroyWindow(window);
    return result;
}

DialogHost* FakeHost::CreateChildDialog(DialogHost& parent, int tabControlId, const DialogTemplate& dialog,
                                        DialogProcedure& procedure) {
    FakeDialog* parentWindow = nullptr;
    for (const auto& w : windows_) {
        if (w.get() == &parent) {
            parentWindow = w.get();
        }
    }
    // A child dialog needs an open parent that has a Tab control with the given id; otherwise it
    // is refused with nullptr.
    if (parentWindow == nullptr || !parentWindow->HasControl(tabControlId) ||
        parentWindow->Control(tabControlId).Kind() != ControlClass::Tab) {
        FAKE_HOST_FAILURE() << "child dialog " << dialog.resourceId << " needs an open parent with tab control "
                      << tabControlId;
        return nullptr;
    }
    // A template without the child style is reported, but the page is still created.
    FAKE_HOST_CHECK(dialog.Has(kDialogChild)) << "dialog " << dialog.resourceId << " is not a child dialog";
    return &Create(dialog, procedure, parentWindow);
}

void FakeHost::DestroyChildDialog(DialogHost* child) {
    for (const auto& w : windows_) {
        if (w.get() == child) {
            DestroyWindow(*w);
            return;
        }
    }
    FAKE_HOST_FAILURE() << "destroying a child dialog that is not open";
}

std::optional<std::filesystem::path> FakeHost::NextFile(DialogHost* owner, const FileDialogOptions& options,
                                                        bool save) {
    fileDialogs_.push_back(FileDialogRecord{save, options, owner != nullptr ? owner->ResourceId() : 0});
    // Answers are used in order; a queued empty optional comes back as no file chosen, while an
    // empty queue is reported as a failure.
    if (files_.empty()) {
        FAKE_HOST_FAILURE() << "a file dialog opened without a scripted answer";
        return std::nullopt;
    }
    std::optional<std::filesystem::path> path = std::move(files_.front());
    files_.pop_front();
    return path;
}

std::optional<std::filesystem::path> FakeHost::ChooseOpenFile(DialogHost* owner,
                                                              const FileDialogOptions& options) {
    return NextFile(owner, options, false);
}

std::optional<std::filesystem::path> FakeHost::ChooseSaveFile(DialogHost* owner,
                                                              const FileDialogOptions& options) {
    return NextFile(owner, options, true);
}

void FakeHost::PostCloseRequest(DialogHost& window) {
    for (const auto& w : windows_) {
        if (w.get() == &window) {
            // Requests are queued, not acted on; RunMessageLoop presses the close box for each.
            closeRequests_.push_back(w.get());
            return;
        }
    }
    FAKE_HOST_FAILURE() << "close request for a window that is not open";
}

void FakeHost::PostToUiThread(std::function<void()> task) {
    // May be called from any thread; the tasks run only when the test thread drains them in
    // RunMessageLoop, RunPostedTasks or RunBusy.
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(task));
}

}  // namespace korvan
