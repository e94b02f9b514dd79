#include "platform/win32/win32_dialog_host.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/dpi_scaling.h"
#include "platform/win32/win32_text.h"
#include "ui/templates/control_labels.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

std::u16string WindowText(HWND window) {
    if (window == nullptr) {
        return {};
    }
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return ToU16(text);
}

std::wstring WindowTextW(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

SYSTEMTIME ToSystemTime(const TimeField& t) {
    SYSTEMTIME s{};
    s.wYear = t.year;
    s.wMonth = t.month;
    s.wDayOfWeek = t.dayOfWeek;
    s.wDay = t.day;
    s.wHour = t.hour;
    s.wMinute = t.minute;
    s.wSecond = t.second;
    s.wMilliseconds = t.milliseconds;
    return s;
}

// Hours, minutes and seconds in two digits each (the picker gives a one-digit hour field the room of
// two, which leaves a gap); the colons are quoted literals of the picker's format.
constexpr const wchar_t* kDurationFormat = L"HH':'mm':'ss";

// A field of digits (ES_NUMBER) takes only digits from the keyboard, but the edit control takes
// whatever arrives by the other paths: a paste (Ctrl+V, Shift+Insert, the context menu), WM_SETTEXT
// from another program, an undo. The host checks the field's content after every change instead
// (AcceptsEditChange) and refuses a change that brings anything but digits, as a whole, as a typed
// letter is refused, so that no letter reaches a telephone number or a threshold.
struct DigitsField {
    std::wstring accepted;  // the text after the last change the field accepted
    DWORD caretStart = 0;   // the selection before the message being handled
    DWORD caretEnd = 0;
    int depth = 0;  // messages of the field being handled, nested
};

std::size_t CountNonDigits(std::wstring_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](wchar_t c) { return c < L'0' || c > L'9'; }));
}

// The field's state also hangs on the edit as a window property, for the host to find it.
constexpr const wchar_t* kDigitsFieldProperty = L"KorvanDigitsField";

LRESULT CALLBACK DigitsOnlyEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR data) {
    auto* field = reinterpret_cast<DigitsField*>(data);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(edit, &DigitsOnlyEditProc, id);
        RemovePropW(edit, kDigitsFieldProperty);
        delete field;
        return DefSubclassProc(edit, message, wParam, lParam);
    }
    ++field->depth;
    // The caret as it was before whatever this message does to the text, for a refused change.
    // Asked by a message of its own through the whole chain: a second DefSubclassProc here would
    // make the real message skip the subclasses after this one (the up-down's arrow keys).
    if (field->depth == 1) {
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&field->caretStart),
                     reinterpret_cast<LPARAM>(&field->caretEnd));
    }
    const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
    --field->depth;
    return result;
}

DigitsField* DigitsFieldOf(HWND edit) {
    return static_cast<DigitsField*>(GetPropW(edit, kDigitsFieldProperty));
}

TimeField ToTimeField(const SYSTEMTIME& s) {
    return TimeField{s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
}

}  // namespace

// WM_DPICHANGED, which the Windows 7 headers the build uses do not name.
constexpr UINT kWmDpiChanged = 0x02E0;

// ---- The dialog procedure

INT_PTR CALLBACK Win32DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* creation = reinterpret_cast<const Win32DialogCreation*>(lParam);
        auto* host = new Win32DialogHost(window, *creation);
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(host));
        if (creation->topLevel && creation->services != nullptr) {
            creation->services->SetMainWindow(window);
        }
        return host->Procedure().OnInit(*host) ? TRUE : FALSE;
    }
    Win32DialogHost* host = Win32DialogHost::Of(window);
    if (host == nullptr) {
        return FALSE;  // messages before WM_INITDIALOG and after WM_NCDESTROY
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        delete host;
        return FALSE;
    }
    return host->HandleMessage(message, wParam, lParam);
}

INT_PTR Win32DialogHost::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int code = HIWORD(wParam);
            if (lParam != 0 && (code == EN_UPDATE || code == EN_CHANGE) &&
                !AcceptsEditChange(reinterpret_cast<HWND>(lParam), code)) {
                return TRUE;  // a refused change is no change: the procedure hears nothing of it
            }
            // A control's notification caused by a change from code is not a user action.
            if (lParam != 0 && quiet_ > 0) {
                return TRUE;
            }
            // Only this window's own controls speak to its procedure: the dialog manager sends a
            // page's default button to the top-level window on Enter.
            if (lParam != 0 && GetParent(reinterpret_cast<HWND>(lParam)) != window_) {
                return TRUE;
            }
            return procedure_.OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The generic notifications (custom draw, focus, clicks) are the controls' chatter with
            // their parent, not user decisions; the procedures get the controls' own ones.
            const int code = static_cast<int>(header->code);
            const bool generic = code <= static_cast<int>(NM_FIRST) && code >= static_cast<int>(NM_LAST);
            bool handled = true;
            if (quiet_ == 0 && !generic) {
                handled =
                    procedure_.OnNotify(static_cast<int>(header->idFrom), static_cast<int>(header->code));
            }
            // The notification's own result stays 0: no change the control asks about is refused.
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
            return handled ? TRUE : FALSE;
        }
        case WM_TIMER:
            procedure_.OnTimer(static_cast<int>(wParam));
            return TRUE;
        case kWmDpiChanged:
            // Moved to a monitor of another scale, or the scale changed: the window's new place and
            // size come with the message.
            FollowDpi(*reinterpret_cast<const RECT*>(lParam));
            return TRUE;
        case WM_CLOSE:
            // FALSE lets the default handling send IDCANCEL, as the procedure contract says.
            return procedure_.OnClose() ? TRUE : FALSE;
        case WM_DEVICECHANGE:
            if (procedure_.OnDeviceChange()) {
                SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        case WM_SETCURSOR:
            // The wait cursor over the whole window while a transfer runs: the mouse moving over it
            // would otherwise bring back each control's own cursor.
            if (services_ != nullptr && services_->WaitCursorShown()) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            // The hand over a web link, for that control only (the class cursor stays as it is).
            if (IsWebLink(reinterpret_cast<HWND>(wParam))) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        case WM_CTLCOLORSTATIC:
            if (IsWebLink(reinterpret_cast<HWND>(lParam))) {
                const HDC dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, RGB(0, 0, 255));
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
            }
            [[fallthrough]];
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN: {
            const std::optional<std::uint32_t> colour = procedure_.BackgroundColour();
            if (!colour) {
                return FALSE;
            }
            const COLORREF rgb = RGB((*colour >> 16) & 0xFF, (*colour >> 8) & 0xFF, *colour & 0xFF);
            SetBkColor(reinterpret_cast<HDC>(wParam), rgb);
            return reinterpret_cast<INT_PTR>(BackgroundBrush(*colour));
        }
        case WM_DESTROY:
            procedure_.OnDestroy();
            if (topLevel_ && services_ != nullptr) {
                services_->SetMainWindow(nullptr);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// ---- Construction

Win32DialogHost::Win32DialogHost(HWND window, const Win32DialogCreation& creation)
    : window_(window),
      dialog_(*creation.dialog),
      procedure_(*creation.procedure),
      services_(creation.services),
      instance_(creation.instance),
      topLevel_(creation.topLevel) {
    RECT client{};
    GetClientRect(window_, &client);
    clientSize_ = {client.right - client.left, client.bottom - client.top};
    // The pickers hold durations from 0:00:01 to 1:00:00, not times of day: no AM/PM, whatever the
    // user's time format says.
    for (const ControlTemplate& control : dialog_.controls) {
        if (control.kind == ControlClass::TimePicker) {
            SendDlgItemMessageW(window_, control.id, DTM_SETFORMATW, 0,
                                reinterpret_cast<LPARAM>(kDurationFormat));
        }
        if (control.kind == ControlClass::Edit && control.Has(kDigitsOnly)) {
            if (HWND edit = Item(control.id)) {
                auto* field = new DigitsField{WindowTextW(edit)};
                if (SetPropW(edit, kDigitsFieldProperty, field) &&
                    SetWindowSubclass(edit, &DigitsOnlyEditProc, 1, reinterpret_cast<DWORD_PTR>(field))) {
                    continue;
                }
                RemovePropW(edit, kDigitsFieldProperty);
                delete field;
            }
        }
    }
    dpi_ = WindowDpi(window_);
    PrepareWebLinks();
    PickPictures();
    FindNameCarriers();
}

void Win32DialogHost::PickPictures() {
    const int scale = PictureScale(dpi_);
    // The children are in the order the template builder created them; a picture may have no id.
    const std::vector<ControlTemplate> order = Win32ZOrder(dialog_);
    HWND child = GetWindow(window_, GW_CHILD);
    for (std::size_t i = 0; i < order.size() && child != nullptr; ++i, child = GetWindow(child, GW_HWNDNEXT)) {
        const ControlTemplate& c = order[i];
        if (c.kind != ControlClass::StaticBitmap || c.imageId == 0) {
            continue;
        }
        // A picture without a larger version keeps its size rather than grow blurred.
        auto* picture = static_cast<HBITMAP>(LoadImageW(
            instance_, MAKEINTRESOURCEW(PictureResourceId(c.imageId, scale)), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
        if (picture == nullptr) {
            picture = static_cast<HBITMAP>(
                LoadImageW(instance_, MAKEINTRESOURCEW(c.imageId), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
        }
        if (picture == nullptr) {
            continue;
        }
        pictures_.push_back(picture);
        const auto before = reinterpret_cast<HBITMAP>(
            SendMessageW(child, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)));
        // The picture of the earlier DPI goes if it was this host's (the template's stays the static's).
        if (const auto mine = std::find(pictures_.begin(), pictures_.end(), before);
            before != nullptr && mine != pictures_.end()) {
            DeleteObject(before);
            pictures_.erase(mine);
        }
    }
}

void Win32DialogHost::FollowDpi(const RECT& suggested) {
    const int previous = dpi_;
    dpi_ = WindowDpi(window_);
    // Windows has laid the dialog's controls out at the new DPI; the window takes the place it suggests.
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(window_, &client);
    clientSize_ = {client.right - client.left, client.bottom - client.top};
    for (auto& [id, extra] : tabRowsExtra_) {
        extra = MulDiv(extra, dpi_, previous);
    }
    if (linkFont_ != nullptr) {
        DeleteObject(linkFont_);
        linkFont_ = nullptr;
    }
    PrepareWebLinks();
    PickPictures();
    if (iconId_ != 0) {
        SetIcon(iconId_);
    }
    for (const ControlTemplate& c : dialog_.controls) {
        if (c.kind == ControlClass::Tab) {
            FitTabRows(c.id);
            for (HWND page = GetWindow(Item(c.id), GW_CHILD); page != nullptr; page = GetWindow(page, GW_HWNDNEXT)) {
                FitPageToTab(page);
            }
        }
    }
}

void Win32DialogHost::FindNameCarriers() {
    for (const ControlTemplate& carrier : Win32ZOrder(dialog_)) {
        if (!IsNameCarrier(carrier.id)) {
            continue;
        }
        const auto field = static_cast<std::size_t>(carrier.id - kNameCarrierIdBase);
        if (const std::optional<std::size_t> label = LabelIndex(dialog_, field)) {
            nameCarriers_.emplace(dialog_.controls[*label].id, carrier.id);
        } else {
            windowNameCarriers_.push_back(carrier.id);
        }
    }
    NameRecordListFromTab();
}

void Win32DialogHost::NameRecordListFromTab() {
    // A page is a child of the tab control; the page on show is the selected tab's. A language
    // change re-texts the tabs before it creates the page again.
    HWND tab = GetParent(window_);
    if (windowNameCarriers_.empty() || tab == nullptr || (GetWindowLongW(window_, GWL_STYLE) & WS_CHILD) == 0) {
        return;
    }
    wchar_t text[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(std::size(text)) - 1;
    const int selected = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
    if (selected < 0 || SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&item)) == 0) {
        return;
    }
    std::wstring name(item.pszText);
    name.erase(0, name.find_first_not_of(L' '));
    name.erase(name.find_last_not_of(L' ') + 1);
    for (const int carrier : windowNameCarriers_) {
        SetDlgItemTextW(window_, carrier, name.c_str());
    }
}

Win32DialogHost::~Win32DialogHost() {
    for (HBITMAP picture : pictures_) {
        DeleteObject(picture);
    }
    if (brush_ != nullptr) {
        DeleteObject(brush_);
    }
    if (linkFont_ != nullptr) {
        DeleteObject(linkFont_);
    }
}

bool Win32DialogHost::AcceptsEditChange(HWND edit, int notifyCode) {
    DigitsField* field = DigitsFieldOf(edit);
    if (field == nullptr) {
        return true;
    }
    std::wstring text = WindowTextW(edit);
    // Text from code is taken as it is (a file may hold a letter in a number, which the user can
    // then delete); a change from anywhere else may not add a character that is not a digit.
    if (quiet_ > 0 || CountNonDigits(text) <= CountNonDigits(field->accepted)) {
        field->accepted = std::move(text);
        return true;
    }
    // EN_UPDATE comes first, with the edit still changing; the text goes back at EN_CHANGE, when
    // the edit has finished.
    if (notifyCode == EN_CHANGE) {
        const Quiet quiet(*this);
        SetWindowTextW(edit, field->accepted.c_str());
        SendMessageW(edit, EM_SETSEL, field->caretStart, field->caretEnd);
        MessageBeep(MB_OK);
    }
    return false;
}

bool Win32DialogHost::IsWebLink(HWND control) const {
    if (control == nullptr || GetParent(control) != window_) {
        return false;
    }
    const ControlTemplate* c = dialog_.Find(GetDlgCtrlID(control));
    return c != nullptr && c->kind == ControlClass::Static && c->Has(kWebLink);
}

void Win32DialogHost::PrepareWebLinks() {
    for (const ControlTemplate& c : dialog_.controls) {
        if (c.kind != ControlClass::Static || !c.Has(kWebLink) || c.id == -1) {
            continue;
        }
        const HWND item = Item(c.id);
        if (item == nullptr) {
            continue;
        }
        if (linkFont_ == nullptr) {
            // The link's own font, underlined.
            HFONT font = reinterpret_cast<HFONT>(SendMessageW(item, WM_GETFONT, 0, 0));
            if (font == nullptr) {
                font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
            }
            LOGFONTW description{};
            if (GetObjectW(font, sizeof description, &description) == 0) {
                continue;
            }
            description.lfUnderline = TRUE;
            linkFont_ = CreateFontIndirectW(&description);
        }
        if (linkFont_ != nullptr) {
            SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), FALSE);
        }
    }
}

Win32DialogHost* Win32DialogHost::Of(HWND window) {
    if (window == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Win32DialogHost*>(GetWindowLongPtrW(window, DWLP_USER));
}

HWND Win32DialogHost::WindowOf(const DialogHost* host) {
    const auto* win32 = dynamic_cast<const Win32DialogHost*>(host);
    return win32 != nullptr ? win32->window_ : nullptr;
}

HWND Win32DialogHost::Item(int id) const {
    return GetDlgItem(window_, id);
}

bool Win32DialogHost::IsListBox(int id) const {
    if (const ControlTemplate* c = dialog_.Find(id)) {
        return c->kind == ControlClass::ListBox;
    }
    wchar_t name[32] = {};
    GetClassNameW(Item(id), name, 32);
    return lstrcmpiW(name, L"ListBox") == 0;
}

HBRUSH Win32DialogHost::BackgroundBrush(std::uint32_t colour) {
    if (brush_ == nullptr || brushColour_ != colour) {
        if (brush_ != nullptr) {
            DeleteObject(brush_);
        }
        brush_ = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
        brushColour_ = colour;
    }
    return brush_;
}

// ---- Window

void Win32DialogHost::SetTitle(std::u16string_view title) {
    const std::wstring wide = ToWide(title);
    SetWindowTextW(window_, wide.c_str());
    // A dialog's lone field without a label (the password entry's) is what the title asks for.
    if ((GetWindowLongW(window_, GWL_STYLE) & WS_CHILD) == 0) {
        for (const int carrier : windowNameCarriers_) {
            SetDlgItemTextW(window_, carrier, wide.c_str());
        }
    }
    WidenForTitle();
}

int Win32DialogHost::TitleBarWidth(HWND window) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return 0;
    }
    const std::wstring title = WindowTextW(window);
    SIZE text{};
    if (HDC dc = GetDC(window)) {
        if (HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont)) {
            const HGDIOBJ previous = SelectObject(dc, font);
            GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &text);
            SelectObject(dc, previous);
            DeleteObject(font);
        }
        ReleaseDC(window, dc);
    }
    // A minimise box comes with a (disabled) maximise box; the close box is always there.
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const int boxes = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0 ? 3 : 1;
    const int border = GetSystemMetrics(SM_CXFIXEDFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    // The icon, the boxes, a box's width of space between them and the title, and the borders.
    return text.cx + GetSystemMetrics(SM_CXSMICON) + (boxes + 1) * GetSystemMetrics(SM_CXSIZE) + 2 * border;
}

void Win32DialogHost::WidenForTitle() {
    const LONG style = GetWindowLongW(window_, GWL_STYLE);
    if ((style & WS_CHILD) != 0 || (style & WS_CAPTION) != WS_CAPTION) {
        return;
    }
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int extra = TitleBarWidth(window_) - (frame.right - frame.left);
    if (extra <= 0) {
        return;
    }
    for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT place{};
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
        SetWindowPos(child, nullptr, place.left + extra / 2, place.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    clientSize_.cx += extra;
    // Wider by as much on either side, so that a centred window stays centred.
    SetWindowPos(window_, nullptr, frame.left - extra / 2, frame.top, frame.right - frame.left + extra,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::u16string Win32DialogHost::Title() const {
    return WindowText(window_);
}

void Win32DialogHost::EndDialog(int result) {
    ::EndDialog(window_, result);
}

bool Win32DialogHost::SendCommand(int controlId, int notifyCode) {
    return procedure_.OnCommand(controlId, notifyCode);
}

void Win32DialogHost::SetTimer(int timerId, unsigned milliseconds) {
    ::SetTimer(window_, static_cast<UINT_PTR>(timerId), milliseconds, nullptr);
}

void Win32DialogHost::KillTimer(int timerId) {
    ::KillTimer(window_, static_cast<UINT_PTR>(timerId));
}

void Win32DialogHost::SetIcon(int iconId) {
    iconId_ = iconId;
    // The icon file holds each size the title bar and the task bar take at 100 to 200 %.
    const auto load = [&](int metricX, int metricY) {
        return static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                             SystemMetricForDpi(metricX, dpi_),
                                             SystemMetricForDpi(metricY, dpi_), LR_SHARED));
    };
    if (HICON big = load(SM_CXICON, SM_CYICON)) {
        SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    }
    if (HICON small = load(SM_CXSMICON, SM_CYSMICON)) {
        SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }
}

// ---- Menu bar

void Win32DialogHost::SetMenu(int menuResourceId) {
    const MenuTemplate* menu = FindMenuTemplate(menuResourceId);
    if (menu == nullptr) {
        return;
    }
    HMENU bar = CreateMenu();
    for (const MenuPopupTemplate& popup : menu->popups) {
        HMENU items = CreatePopupMenu();
        for (const MenuItemTemplate& item : popup.items) {
            AppendMenuW(items, MF_STRING, static_cast<UINT_PTR>(item.commandId), ToWide(item.text).c_str());
        }
        AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(items), ToWide(popup.text).c_str());
    }
    HMENU previous = ::GetMenu(window_);
    ::SetMenu(window_, bar);
    if (previous != nullptr) {
        DestroyMenu(previous);
    }
    menu_ = bar;
    KeepClientSize();
}

void Win32DialogHost::SetMenuPopupText(int position, std::u16string_view text) {
    if (menu_ == nullptr) {
        return;
    }
    std::wstring wide = ToWide(text);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = wide.data();
    info.cch = static_cast<UINT>(wide.size());
    SetMenuItemInfoW(menu_, static_cast<UINT>(position), TRUE, &info);
    DrawMenuBar(window_);
    KeepClientSize();
}

void Win32DialogHost::SetMenuItemText(int commandId, std::u16string_view text) {
    if (menu_ == nullptr) {
        return;
    }
    std::wstring wide = ToWide(text);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = wide.data();
    info.cch = static_cast<UINT>(wide.size());
    SetMenuItemInfoW(menu_, static_cast<UINT>(commandId), FALSE, &info);
}

void Win32DialogHost::KeepClientSize() {
    // Two passes: a menu bar that wraps onto another line after the first change is caught by the second.
    for (int pass = 0; pass < 2; ++pass) {
        RECT client{};
        GetClientRect(window_, &client);
        const LONG dx = clientSize_.cx - (client.right - client.left);
        const LONG dy = clientSize_.cy - (client.bottom - client.top);
        if (dx == 0 && dy == 0) {
            return;
        }
        RECT frame{};
        GetWindowRect(window_, &frame);
        SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// ---- Texts

void Win32DialogHost::SetItemText(int id, std::u16string_view text) {
    Quiet quiet(*this);
    const std::wstring wide = ToWide(text);
    SetDlgItemTextW(window_, id, wide.c_str());
    // The fields this control names hear the new name through their carriers.
    const auto [first, last] = nameCarriers_.equal_range(id);
    for (auto it = first; it != last; ++it) {
        SetDlgItemTextW(window_, it->second, wide.c_str());
    }
}

std::u16string Win32DialogHost::ItemText(int id) const {
    return WindowText(Item(id));
}

void Win32DialogHost::SetItemText8(int id, std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    SetItemText(id, std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string Win32DialogHost::ItemText8(int id) const {
    const std::u16string wide = ItemText(id);
    std::string text;
    text.reserve(wide.size());
    for (char16_t c : wide) {
        text.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    }
    return text;
}

void Win32DialogHost::MoveCaretToEnd(int id) {
    HWND edit = Item(id);
    if (edit == nullptr) {
        return;
    }
    const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(edit));
    Quiet quiet(*this);
    SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

int Win32DialogHost::CaretPosition(int id) const {
    HWND edit = Item(id);
    if (edit == nullptr) {
        return 0;
    }
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end);
}

void Win32DialogHost::SetCaretPosition(int id, int position) {
    HWND edit = Item(id);
    if (edit == nullptr) {
        return;
    }
    const WPARAM at = static_cast<WPARAM>(std::max(position, 0));
    Quiet quiet(*this);
    SendMessageW(edit, EM_SETSEL, at, static_cast<LPARAM>(at));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

void Win32DialogHost::SetTextLimit(int id, int characters) {
    if (HWND edit = Item(id)) {
        // A limit of 0 would mean "as much as the system allows"; one character is the least.
        SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(std::max(characters, 1)), 0);
    }
}

void Win32DialogHost::SetFocus(int id) {
    if (HWND control = Item(id)) {
        SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    }
}

// ---- Buttons, enable and show

void Win32DialogHost::SetCheck(int id, bool checked) {
    HWND button = Item(id);
    if (button == nullptr) {
        return;
    }
    Quiet quiet(*this);
    // Checking an automatic radio button clears the rest of its group; from code only the button
    // named changes, so it is checked as a plain radio button for the moment.
    const LONG style = GetWindowLongW(button, GWL_STYLE);
    const bool autoRadio = (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
    if (autoRadio && checked) {
        SetWindowLongW(button, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_RADIOBUTTON);
    }
    SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (autoRadio && checked) {
        SetWindowLongW(button, GWL_STYLE, style);
    }
}

bool Win32DialogHost::IsChecked(int id) const {
    return IsDlgButtonChecked(window_, id) == BST_CHECKED;
}

void Win32DialogHost::Enable(int id, bool enabled) {
    if (HWND control = Item(id)) {
        EnableWindow(control, enabled ? TRUE : FALSE);
    }
}

bool Win32DialogHost::IsEnabled(int id) const {
    HWND control = Item(id);
    return control != nullptr && IsWindowEnabled(control) != FALSE;
}

void Win32DialogHost::Show(int id, bool visible) {
    if (HWND control = Item(id)) {
        ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
    }
}

bool Win32DialogHost::IsVisible(int id) const {
    HWND control = Item(id);
    // The control's own flag: a control on a page that is not shown still counts as visible.
    return control != nullptr && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// ---- Lists

void Win32DialogHost::ClearItems(int id) {
    Quiet quiet(*this);
    SendDlgItemMessageW(window_, id, IsListBox(id) ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
}

int Win32DialogHost::AddItem(int id, std::u16string_view text) {
    const std::wstring wide = ToWide(text);
    Quiet quiet(*this);
    const LRESULT at = SendDlgItemMessageW(window_, id, IsListBox(id) ? LB_ADDSTRING : CB_ADDSTRING, 0,
                                           reinterpret_cast<LPARAM>(wide.c_str()));
    return at < 0 ? kNoSelection : static_cast<int>(at);
}

int Win32DialogHost::ItemCount(int id) const {
    const LRESULT count = SendDlgItemMessageW(window_, id, IsListBox(id) ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    return count < 0 ? 0 : static_cast<int>(count);
}

std::u16string Win32DialogHost::ItemString(int id, int index) const {
    const bool list = IsListBox(id);
    const LRESULT length = SendDlgItemMessageW(window_, id, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN,
                                               static_cast<WPARAM>(index), 0);
    if (length < 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendDlgItemMessageW(window_, id, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return ToU16(text);
}

void Win32DialogHost::SetItemData(int id, int index, std::intptr_t data) {
    SendDlgItemMessageW(window_, id, IsListBox(id) ? LB_SETITEMDATA : CB_SETITEMDATA,
                        static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}

std::intptr_t Win32DialogHost::ItemData(int id, int index) const {
    return static_cast<std::intptr_t>(SendDlgItemMessageW(
        window_, id, IsListBox(id) ? LB_GETITEMDATA : CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void Win32DialogHost::SetSelection(int id, int index) {
    if (index < 0 || index >= ItemCount(id)) {
        index = -1;
    }
    Quiet quiet(*this);
    SendDlgItemMessageW(window_, id, IsListBox(id) ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index),
                        0);
}

int Win32DialogHost::Selection(int id) const {
    const LRESULT at = SendDlgItemMessageW(window_, id, IsListBox(id) ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
    return at < 0 ? kNoSelection : static_cast<int>(at);
}

// ---- Tab control

void Win32DialogHost::InsertTab(int id, int index, std::u16string_view text) {
    std::wstring wide = ToWide(text);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = wide.data();
    Quiet quiet(*this);
    SendDlgItemMessageW(window_, id, TCM_INSERTITEMW, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(&item));
    FitTabRows(id);
}

void Win32DialogHost::SetTabText(int id, int index, std::u16string_view text) {
    std::wstring wide = ToWide(text);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = wide.data();
    Quiet quiet(*this);
    SendDlgItemMessageW(window_, id, TCM_SETITEMW, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(&item));
    FitTabRows(id);
}

int Win32DialogHost::TabRowsExtraHeight(int tabControlId) const {
    const auto found = tabRowsExtra_.find(tabControlId);
    return found == tabRowsExtra_.end() ? 0 : found->second;
}

void Win32DialogHost::FitTabRows(int id) {
    HWND tab = Item(id);
    if (tab == nullptr || SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0) <= 0) {
        return;
    }
    const int rows = std::max(1, static_cast<int>(SendMessageW(tab, TCM_GETROWCOUNT, 0, 0)));
    RECT first{};
    SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    const int extra = (rows - 1) * static_cast<int>(first.bottom - first.top);
    const int delta = extra - TabRowsExtraHeight(id);
    if (delta == 0) {
        return;
    }
    tabRowsExtra_[id] = extra;

    RECT bounds{};
    GetWindowRect(tab, &bounds);
    SetWindowPos(tab, nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top + delta,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND page = GetWindow(tab, GW_CHILD); page != nullptr; page = GetWindow(page, GW_HWNDNEXT)) {
        FitPageToTab(page);
    }
    clientSize_.cy += delta;
    KeepClientSize();
}

void Win32DialogHost::FitPageToTab(HWND page) {
    HWND tab = GetParent(page);
    if (tab == nullptr) {
        return;
    }
    RECT area{};
    GetClientRect(tab, &area);
    TabCtrl_AdjustRect(tab, FALSE, &area);
    SetWindowPos(page, nullptr, area.left, area.top, std::max<LONG>(area.right - area.left, 0),
                 std::max<LONG>(area.bottom - area.top, 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

std::u16string Win32DialogHost::TabText(int id, int index) const {
    std::array<wchar_t, 256> buffer{};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    if (SendDlgItemMessageW(window_, id, TCM_GETITEMW, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(&item)) == FALSE) {
        return {};
    }
    // The control may answer with a pointer of its own instead of filling the buffer.
    return item.pszText != nullptr ? ToU16(item.pszText) : std::u16string();
}

int Win32DialogHost::TabCount(int id) const {
    return static_cast<int>(SendDlgItemMessageW(window_, id, TCM_GETITEMCOUNT, 0, 0));
}

int Win32DialogHost::TabSelection(int id) const {
    const LRESULT at = SendDlgItemMessageW(window_, id, TCM_GETCURSEL, 0, 0);
    return at < 0 ? kNoSelection : static_cast<int>(at);
}

// ---- Time pickers

void Win32DialogHost::SetTime(int id, const TimeField& value) {
    SYSTEMTIME time = ToSystemTime(value);
    Quiet quiet(*this);
    SendDlgItemMessageW(window_, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

TimeField Win32DialogHost::Time(int id) const {
    SYSTEMTIME time{};
    if (SendDlgItemMessageW(window_, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) !=
        GDT_VALID) {
        return TimeField{};
    }
    return ToTimeField(time);
}

void Win32DialogHost::SetTimeRange(int id, const TimeField& lowest, const TimeField& highest) {
    SYSTEMTIME range[2] = {ToSystemTime(lowest), ToSystemTime(highest)};
    Quiet quiet(*this);
    SendDlgItemMessageW(window_, id, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
}

// ---- Up-down controls and progress bars

void Win32DialogHost::SetUpDownRange(int id, int lowest, int highest) {
    Quiet quiet(*this);
    SendDlgItemMessageW(window_, id, UDM_SETRANGE32, static_cast<WPARAM>(lowest),
                        static_cast<LPARAM>(highest));
}

void Win32DialogHost::SetUpDownValue(int id, int value) {
    Quiet quiet(*this);
    SendDlgItemMessageW(window_, id, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
}

int Win32DialogHost::UpDownValue(int id) const {
    // The number the buddy edit shows, kept within the range; the last valid one when it shows none.
    return static_cast<int>(SendDlgItemMessageW(window_, id, UDM_GETPOS32, 0, 0));
}

void Win32DialogHost::SetProgressRange(int id, int lowest, int highest) {
    SendDlgItemMessageW(window_, id, PBM_SETRANGE32, static_cast<WPARAM>(lowest),
                        static_cast<LPARAM>(highest));
}

void Win32DialogHost::SetProgress(int id, int position) {
    SendDlgItemMessageW(window_, id, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

}  // namespace korvan
