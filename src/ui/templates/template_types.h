#pragma once

// Dialog and menu layouts as plain data. Every host (Win32, Qt, the fake host of the tests) builds
// its windows from these tables; texts in them are placeholders or fixed labels, the catalogue texts
// are set by each dialog when it initialises.

#include <cstdint>
#include <span>
#include <string_view>

namespace korvan {

// A rectangle in dialog units (x, y of the top left corner, width, height), relative to the client
// area of the dialog. For a drop-down list the height includes the opened list.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const DialogRect&, const DialogRect&) = default;
};

// The control classes the tool uses, named by what Win32 creates for them.
enum class ControlClass : std::uint8_t {
    Static,             // STATIC text label
    StaticBitmap,       // STATIC with SS_BITMAP; `imageId` names the bitmap
    GroupBox,           // BUTTON, BS_GROUPBOX
    PushButton,         // BUTTON, BS_PUSHBUTTON
    DefPushButton,      // BUTTON, BS_DEFPUSHBUTTON (the Enter key presses it)
    CheckBox,           // BUTTON, BS_AUTOCHECKBOX: a click toggles it
    RadioButton,        // BUTTON, BS_AUTORADIOBUTTON: a click checks it and clears its group
    Edit,               // EDIT with a border
    ComboDropDownList,  // COMBOBOX, CBS_DROPDOWNLIST | WS_VSCROLL: choose from a list, no typing
    ListBox,            // LISTBOX, LBS_NOTIFY | WS_VSCROLL | WS_BORDER: sends LBN_SELCHANGE
    Tab,                // SysTabControl32
    TimePicker,         // SysDateTimePick32, DTS_TIMEFORMAT | DTS_UPDOWN (hours, minutes, seconds)
    UpDown,             // msctls_updown32, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_AUTOBUDDY
    Progress,           // msctls_progress32
};

// Style flags of a control; any combination that makes sense for its class.
enum ControlStyle : std::uint32_t {
    kStyleNone = 0,
    kDigitsOnly = 1u << 0,         // edit: ES_NUMBER, only the digits 0-9 can be typed
    kUpperCase = 1u << 1,          // edit: ES_UPPERCASE, typed letters become capitals
    kReadOnly = 1u << 2,           // edit: ES_READONLY
    kPassword = 1u << 3,           // edit: ES_PASSWORD, characters shown as bullets
    kAutoScroll = 1u << 4,         // edit: ES_AUTOHSCROLL, text may be longer than the box
    kGroupStart = 1u << 5,         // WS_GROUP: starts a group of radio buttons (and a tab-key group)
    kInitiallyDisabled = 1u << 6,  // WS_DISABLED in the template
    kInitiallyHidden = 1u << 7,    // no WS_VISIBLE in the template
    kTextLeft = 1u << 8,           // check box or radio button with its text left of the box (BS_LEFTTEXT)
    kTabStop = 1u << 9,            // WS_TABSTOP
    kAlignCenter = 1u << 10,       // static: SS_CENTER
    kAlignRight = 1u << 11,        // static: SS_RIGHT; edit: ES_RIGHT
    kMultiLine = 1u << 12,         // edit: ES_MULTILINE | ES_AUTOVSCROLL; static: text may wrap
    kSmooth = 1u << 13,            // progress: PBS_SMOOTH
    kEtchedLine = 1u << 14,        // static: SS_ETCHEDHORZ, a horizontal line without text
    // static: SS_NOTIFY, drawn as a web link (underlined, blue, hand cursor over it); a click sends
    // STN_CLICKED, which has the value of BN_CLICKED (0).
    kWebLink = 1u << 15,
};

constexpr std::uint32_t operator|(ControlStyle a, ControlStyle b) {
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b);
}
constexpr std::uint32_t operator|(std::uint32_t a, ControlStyle b) {
    return a | static_cast<std::uint32_t>(b);
}

struct ControlTemplate {
    int id = 0;  // -1 for a label nobody addresses (IDC_STATIC)
    ControlClass kind = ControlClass::Static;
    std::u16string_view text;
    DialogRect rect;
    std::uint32_t styles = kStyleNone;
    int imageId = 0;  // bitmap resource of a StaticBitmap

    constexpr bool Has(ControlStyle s) const { return (styles & s) != 0; }
};

// Style flags of a dialog.
enum DialogStyle : std::uint32_t {
    kDialogNone = 0,
    kDialogCaption = 1u << 0,     // WS_CAPTION: title bar
    kDialogSysMenu = 1u << 1,     // WS_SYSMENU: close box
    kDialogMinimize = 1u << 2,    // WS_MINIMIZEBOX
    kDialogCentered = 1u << 3,    // DS_CENTER
    kDialogChild = 1u << 4,       // WS_CHILD: a page inside the tab control
    kDialogVisible = 1u << 5,     // WS_VISIBLE
    kDialogModalFrame = 1u << 6,  // DS_MODALFRAME: a modal dialog's frame
};

constexpr std::uint32_t operator|(DialogStyle a, DialogStyle b) {
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b);
}
constexpr std::uint32_t operator|(std::uint32_t a, DialogStyle b) {
    return a | static_cast<std::uint32_t>(b);
}

struct DialogTemplate {
    int resourceId = 0;
    std::u16string_view title;  // placeholder; replaced when the dialog initialises
    DialogRect rect;            // position and size of the client area in dialog units
    std::u16string_view fontName;
    int fontPointSize = 8;
    std::uint32_t styles = kDialogNone;
    std::span<const ControlTemplate> controls;

    constexpr bool Has(DialogStyle s) const { return (styles & s) != 0; }
    // The control with this id, or nullptr.
    constexpr const ControlTemplate* Find(int id) const {
        for (const ControlTemplate& c : controls) {
            if (c.id == id) {
                return &c;
            }
        }
        return nullptr;
    }
};

// A menu bar: pop-up menus addressed by position, their items by command id. The texts are
// placeholders that the owning window replaces from the catalogue.
struct MenuItemTemplate {
    int commandId = 0;
    std::u16string_view text;
};

struct MenuPopupTemplate {
    std::u16string_view text;
    std::span<const MenuItemTemplate> items;
};

struct MenuTemplate {
    int resourceId = 0;
    std::span<const MenuPopupTemplate> popups;
};

}  // namespace korvan
