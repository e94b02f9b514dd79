/*
 * Turns a platform-neutral DialogTemplate into the in-memory extended dialog template that Win32
 * builds a dialog from. Win32DialogStyle and Win32ControlStyle translate the template's flags into
 * window styles, and Win32ClassAtom and Win32ClassName choose each control's window class.
 * DialogTemplateBuffer writes the header, the font and then one item per control through
 * ByteWriter, taking the controls in the order Win32ZOrder returns. The finished bytes are copied
 * into a buffer of whole DWORDs, so the template starts on a DWORD boundary.
 */
#include "platform/win32/dialog_template_builder.h"

#include <commctrl.h>

#include <cstring>
#include <string_view>

#include "ui/templates/control_labels.h"

namespace korvan {
namespace {

// Class names are written by reinterpreting wchar_t text as char16_t, which needs the two to be
// the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide characters are UTF-16 code units");

// Appends the pieces of a template with the alignment each needs.
class ByteWriter {
  public:
    // Pads with zero bytes to the next multiple of boundary: at size 22, Align(4) adds two bytes.
    // Offsets count from the start of the buffer, which words_ keeps DWORD-aligned.
    void Align(std::size_t boundary) {
        while (bytes_.size() % boundary != 0) {
            bytes_.push_back(0);
        }
    }
    // Values are copied in the machine's byte order, which on Windows is the little-endian order
    // the template format uses.
    void Word(std::uint16_t value) { Raw(&value, sizeof value); }
    void Dword(std::uint32_t value) { Raw(&value, sizeof value); }
    void Short(std::int16_t value) { Raw(&value, sizeof value); }
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    // A zero-terminated UTF-16 string.
    void String(std::u16string_view text) {
        for (char16_t c : text) {
            Word(static_cast<std::uint16_t>(c));
        }
        Word(0);
    }
    // An ordinal in place of a string: 0xFFFF followed by the value.
    void Ordinal(std::uint16_t value) {
        Word(0xFFFF);
        Word(value);
    }
    std::size_t Size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  private:
    void Raw(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    std::vector<std::uint8_t> bytes_;
};

// The template stores coordinates as signed 16-bit dialog units, so values must fit in that range.
std::int16_t Units(int value) {
    return static_cast<std::int16_t>(value);
}

}  // namespace

DWORD Win32DialogStyle(const DialogTemplate& dialog) {
    // DS_SETFONT is always set because the header always carries the font fields written after the
    // title.
    DWORD style = DS_SETFONT;
    if (dialog.Has(kDialogChild)) {
        // A page: a control-like child, so the tab key moves from the tab control into the page.
        style |= WS_CHILD | DS_CONTROL;
    } else {
        style |= WS_POPUP;
    }
    if (dialog.Has(kDialogCaption)) {
        style |= WS_CAPTION;
    }
    if (dialog.Has(kDialogSysMenu)) {
        style |= WS_SYSMENU;
    }
    if (dialog.Has(kDialogMinimize)) {
        style |= WS_MINIMIZEBOX;
    }
    if (dialog.Has(kDialogCentered)) {
        style |= DS_CENTER;
    }
    if (dialog.Has(kDialogVisible)) {
        style |= WS_VISIBLE;
    }
    if (dialog.Has(kDialogModalFrame)) {
        style |= DS_MODALFRAME;
    }
    return style;
}

DWORD Win32ControlStyle(const ControlTemplate& c, bool inPage) {
    DWORD style = WS_CHILD;
    // Controls are visible unless they are flagged hidden.
    if (!c.Has(kInitiallyHidden)) {
        style |= WS_VISIBLE;
    }
    if (c.Has(kInitiallyDisabled)) {
        style |= WS_DISABLED;
    }
    if (c.Has(kGroupStart)) {
        style |= WS_GROUP;
    }
    if (c.Has(kTabStop)) {
        style |= WS_TABSTOP;
    }
    switch (c.kind) {
        case ControlClass::Static:
            // The first matching flag decides the static's style: etched line, then centre, then
            // right, then multi-line left, otherwise single-line left without wrapping. A static
            // flagged both centre and right therefore gets SS_CENTER.
            if (c.Has(kEtchedLine)) {
                style |= SS_ETCHEDHORZ;
            } else if (c.Has(kAlignCenter)) {
                style |= SS_CENTER;
            } else if (c.Has(kAlignRight)) {
                style |= SS_RIGHT;
            } else if (c.Has(kMultiLine)) {
                style |= SS_LEFT;
            } else {
                style |= SS_LEFTNOWORDWRAP;
            }
            // Texts come from the catalogue: an ampersand in them is a character, not a mnemonic.
            style |= SS_NOPREFIX;
            if (c.Has(kWebLink)) {
                style |= SS_NOTIFY;  // clicks arrive as STN_CLICKED
            }
            break;
        case ControlClass::StaticBitmap:
            style |= SS_BITMAP;
            break;
        case ControlClass::GroupBox:
            style |= BS_GROUPBOX;
            break;
        case ControlClass::PushButton:
            style |= BS_PUSHBUTTON;
            break;
        case ControlClass::DefPushButton:
            // Inside a page, a default push button is written as a plain one; only a top-level
            // dialog keeps BS_DEFPUSHBUTTON.
            style |= inPage ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON;
            break;
        case ControlClass::CheckBox:
            style |= BS_AUTOCHECKBOX;
            break;
        case ControlClass::RadioButton:
            style |= BS_AUTORADIOBUTTON;
            break;
        case ControlClass::Edit:
            style |= WS_BORDER | (c.Has(kAlignRight) ? ES_RIGHT : ES_LEFT);
            if (c.Has(kDigitsOnly)) {
                style |= ES_NUMBER;
            }
            if (c.Has(kUpperCase)) {
                style |= ES_UPPERCASE;
            }
            if (c.Has(kReadOnly)) {
                style |= ES_READONLY;
            }
            if (c.Has(kPassword)) {
                style |= ES_PASSWORD;
            }
            if (c.Has(kAutoScroll)) {
                style |= ES_AUTOHSCROLL;
            }
            if (c.Has(kMultiLine)) {
                style |= ES_MULTILINE | ES_AUTOVSCROLL;
            }
            break;
        case ControlClass::ComboDropDownList:
            style |= CBS_DROPDOWNLIST | WS_VSCROLL;
            break;
        case ControlClass::ListBox:
            style |= LBS_NOTIFY | WS_VSCROLL | WS_BORDER;
            break;
        case ControlClass::Tab:
            // The pages are children of the tab control; it must not paint over them. Tabs that do
            // not fit side by side go onto further rows rather than behind scroll arrows.
            style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TCS_MULTILINE;
            break;
        case ControlClass::TimePicker:
            style |= DTS_TIMEFORMAT | DTS_UPDOWN;
            break;
        case ControlClass::UpDown:
            // UDS_AUTOBUDDY takes the previous control in z-order as the buddy, so the up-down
            // must come right after its edit in the order Win32ZOrder gives.
            style |= UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_AUTOBUDDY;
            break;
        case ControlClass::Progress:
            style |= WS_BORDER;
            if (c.Has(kSmooth)) {
                style |= PBS_SMOOTH;
            }
            break;
    }
    // kTextLeft affects only check boxes and radio buttons; for other kinds it is ignored.
    if ((c.kind == ControlClass::CheckBox || c.kind == ControlClass::RadioButton) && c.Has(kTextLeft)) {
        style |= BS_LEFTTEXT;
    }
    return style;
}

// Kinds that share a predefined window class share its ordinal, for example all the button kinds.
WORD Win32ClassAtom(ControlClass kind) {
    switch (kind) {
        case ControlClass::Static:
        case ControlClass::StaticBitmap:
            return 0x0082;
        case ControlClass::GroupBox:
        case ControlClass::PushButton:
        case ControlClass::DefPushButton:
        case ControlClass::CheckBox:
        case ControlClass::RadioButton:
            return 0x0080;
        case ControlClass::Edit:
            return 0x0081;
        case ControlClass::ListBox:
            return 0x0083;
        case ControlClass::ComboDropDownList:
            return 0x0085;
        case ControlClass::Tab:
        case ControlClass::TimePicker:
        case ControlClass::UpDown:
        case ControlClass::Progress:
            // These kinds have no predefined ordinal, so 0 sends the caller to Win32ClassName for
            // a class-name string.
            return 0;
    }
    return 0;
}

// Gives nullptr for every kind that has an ordinal; DialogTemplateBuffer calls it only when
// Win32ClassAtom returned 0.
const wchar_t* Win32ClassName(ControlClass kind) {
    switch (kind) {
        case ControlClass::Tab:
            return WC_TABCONTROLW;
        case ControlClass::TimePicker:
            return DATETIMEPICK_CLASSW;
        case ControlClass::UpDown:
            return UPDOWN_CLASSW;
        case ControlClass::Progress:
            return PROGRESS_CLASSW;
        default:
            return nullptr;
    }
}

DialogTemplateBuffer::DialogTemplateBuffer(const DialogTemplate& dialog) {
    ByteWriter w;
    // DLGTEMPLATEEX header.
    w.Word(1);       // dlgVer
    w.Word(0xFFFF);  // signature: the extended form
    w.Dword(0);      // helpID
    // A page gets WS_EX_CONTROLPARENT, so keyboard navigation treats its controls as part of the
    // parent dialog's tab order.
    w.Dword(dialog.Has(kDialogChild) ? WS_EX_CONTROLPARENT : 0);
    w.Dword(Win32DialogStyle(dialog));
    // The controls in z-order, with the zero-size labels that name fields for screen readers.
    const std::vector<ControlTemplate> controls = Win32ZOrder(dialog);
    // The item count comes from the z-ordered list, extra labels included, so it matches the items
    // written in the loop below.
    w.Word(static_cast<std::uint16_t>(controls.size()));
    w.Short(Units(dialog.rect.x));
    w.Short(Units(dialog.rect.y));
    w.Short(Units(dialog.rect.width));
    w.Short(Units(dialog.rect.height));
    w.Word(0);  // no menu: the main window attaches its menu when it initialises
    w.Word(0);  // the predefined dialog class
    w.String(dialog.title);
    // DS_SETFONT: point size, weight, italic, character set, face name.
    w.Word(static_cast<std::uint16_t>(dialog.fontPointSize));
    w.Word(FW_NORMAL);
    w.Byte(0);
    w.Byte(DEFAULT_CHARSET);
    w.String(dialog.fontName);

    for (const ControlTemplate& c : controls) {
        // Each control item must start on a 4-byte boundary.
        w.Align(4);
        w.Dword(0);  // helpID
        w.Dword(0);  // exStyle
        w.Dword(Win32ControlStyle(c, dialog.Has(kDialogChild)));
        w.Short(Units(c.rect.x));
        w.Short(Units(c.rect.y));
        w.Short(Units(c.rect.width));
        w.Short(Units(c.rect.height));
        w.Dword(static_cast<std::uint32_t>(c.id));
        // The class is written as an ordinal when the kind has one, otherwise as its class-name
        // string.
        if (const WORD atom = Win32ClassAtom(c.kind); atom != 0) {
            w.Ordinal(atom);
        } else {
            const wchar_t* name = Win32ClassName(c.kind);
            w.String(std::u16string_view(reinterpret_cast<const char16_t*>(name)));
        }
        if (c.kind == ControlClass::StaticBitmap) {
            // For a bitmap static, the text field holds the bitmap's resource ordinal instead of a
            // string.
            w.Ordinal(static_cast<std::uint16_t>(c.imageId));  // the bitmap resource
        } else {
            w.String(c.text);
        }
        w.Word(0);  // no creation data
    }

    size_ = w.Size();
    // Rounds the byte count up to whole DWORDs, so the template starts DWORD-aligned: 150 bytes
    // take 38 DWORDs (152 bytes), and the last 2 bytes stay zero.
    words_.assign((size_ + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    std::memcpy(words_.data(), w.Bytes().data(), size_);
}

}  // namespace korvan
