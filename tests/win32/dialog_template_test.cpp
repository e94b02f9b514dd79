// The in-memory DLGTEMPLATEEX: read back field by field, and created by the dialog manager.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "platform/win32/dialog_template_builder.h"
#include "ui/templates/control_labels.h"
#include "ui/templates/templates.h"
#include "win32_test_support.h"

namespace korvan {
namespace {

using NameOrOrdinal = std::variant<std::uint16_t, std::u16string>;

// One dialog item as read from the buffer. offset is its byte position, checked for four-byte
// alignment, and its class and title are each either an ordinal or a string.
struct ParsedItem {
    std::size_t offset = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    DialogRect rect;
    int id = 0;
    NameOrOrdinal windowClass;
    NameOrOrdinal title;
};

// end is the byte position after the last item; it is compared with the buffer size, so trailing
// bytes or a short buffer both fail.
struct ParsedDialog {
    DWORD exStyle = 0;
    DWORD style = 0;
    DialogRect rect;
    std::u16string title;
    int pointSize = 0;
    std::u16string font;
    std::vector<ParsedItem> items;
    std::size_t end = 0;
};

// Reads a DLGTEMPLATEEX the way the dialog manager does.
class Reader {
  public:
    // Keeps a pointer into the buffer's bytes, so the buffer must outlive the reader.
    explicit Reader(const DialogTemplateBuffer& buffer) : bytes_(buffer.Bytes()), size_(buffer.Size()) {}
    std::uint16_t Word() { return Take<std::uint16_t>(); }
    std::uint32_t Dword() { return Take<std::uint32_t>(); }
    std::int16_t Short() { return Take<std::int16_t>(); }
    std::uint8_t Byte() { return Take<std::uint8_t>(); }
    // Reads UTF-16 units up to the terminating zero, which it consumes and does not add to the
    // text.
    std::u16string String() {
        std::u16string text;
        for (std::uint16_t c = Word(); c != 0; c = Word()) {
            text.push_back(static_cast<char16_t>(c));
        }
        return text;
    }
    // A leading 0xFFFF word marks an ordinal: the marker is skipped and the next word returned.
    // Anything else is read as a zero-terminated string. Peek does not move the position.
    NameOrOrdinal NameOrOrd() {
        const std::uint16_t first = Peek();
        if (first == 0xFFFF) {
            Word();
            return Word();
        }
        return String();
    }
    // Rounds the position up to a multiple of boundary: 22 with boundary 4 gives (22 + 3) / 4 * 4
    // = 24, and a position already aligned stays where it is.
    void Align(std::size_t boundary) { at_ = (at_ + boundary - 1) / boundary * boundary; }
    std::size_t At() const { return at_; }

  private:
    template <class T>
    T Take() {
        T value{};
        EXPECT_LE(at_ + sizeof(T), size_) << "read past the template";
        if (at_ + sizeof(T) <= size_) {
            std::memcpy(&value, bytes_ + at_, sizeof(T));
        }
        at_ += sizeof(T);
        return value;
    }
    // Past the end it returns 0, which NameOrOrd then treats as the start of a string.
    std::uint16_t Peek() {
        std::uint16_t value = 0;
        if (at_ + 2 <= size_) {
            std::memcpy(&value, bytes_ + at_, 2);
        }
        return value;
    }
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

ParsedDialog Parse(const DialogTemplateBuffer& buffer) {
    Reader r(buffer);
    ParsedDialog d;
    // Version 1 followed by 0xFFFF marks the extended DLGTEMPLATEEX form, as opposed to the older
    // DLGTEMPLATE.
    EXPECT_EQ(r.Word(), 1);       // dlgVer
    EXPECT_EQ(r.Word(), 0xFFFF);  // extended template
    r.Dword();                    // helpID
    d.exStyle = r.Dword();
    d.style = r.Dword();
    const int count = r.Word();
    d.rect.x = r.Short();
    d.rect.y = r.Short();
    d.rect.width = r.Short();
    d.rect.height = r.Short();
    // A zero word here means no menu, and the next zero means the predefined dialog class, so the
    // title string follows directly.
    EXPECT_EQ(r.Word(), 0) << "no menu";
    EXPECT_EQ(r.Word(), 0) << "the predefined dialog class";
    d.title = r.String();
    // The font fields are read in every case, so the parse expects each template to carry a font.
    d.pointSize = r.Word();
    r.Word();  // weight
    r.Byte();  // italic
    r.Byte();  // character set
    d.font = r.String();
    for (int i = 0; i < count; ++i) {
        // Each extended item starts on a four-byte boundary, so the reader aligns before recording
        // the item's offset.
        r.Align(4);
        ParsedItem item;
        item.offset = r.At();
        r.Dword();  // helpID
        item.exStyle = r.Dword();
        item.style = r.Dword();
        item.rect.x = r.Short();
        item.rect.y = r.Short();
        item.rect.width = r.Short();
        item.rect.height = r.Short();
        item.id = static_cast<int>(r.Dword());
        item.windowClass = r.NameOrOrd();
        item.title = r.NameOrOrd();
        // Each item must end with a zero word for no creation data.
        EXPECT_EQ(r.Word(), 0) << "creation data";
        d.items.push_back(item);
    }
    d.end = r.At();
    return d;
}

std::vector<const DialogTemplate*> TemplatesUnderTest() {
    std::vector<const DialogTemplate*> all(AllDialogTemplates().begin(), AllDialogTemplates().end());
    all.push_back(&test::EveryControlTemplate());
    return all;
}

TEST(DialogTemplateBuffer, HoldsEveryDialogTableFieldByField) {
    for (const DialogTemplate* dialog : TemplatesUnderTest()) {
        SCOPED_TRACE(dialog->resourceId);
        const DialogTemplateBuffer buffer(*dialog);
        // The dialog manager needs the template itself to start on a four-byte boundary.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.Get()) % 4, 0u);
        const ParsedDialog parsed = Parse(buffer);
        EXPECT_EQ(parsed.end, buffer.Size());
        EXPECT_EQ(parsed.style, Win32DialogStyle(*dialog));
        EXPECT_EQ(parsed.rect, dialog->rect);
        EXPECT_EQ(parsed.title, dialog->title);
        EXPECT_EQ(parsed.pointSize, dialog->fontPointSize);
        EXPECT_EQ(parsed.font, dialog->fontName);
        // Items are compared with Win32ZOrder's order, not with dialog->controls, because the
        // buffer holds the controls in that order.
        const std::vector<ControlTemplate> controls = Win32ZOrder(*dialog);
        ASSERT_EQ(parsed.items.size(), controls.size());
        for (std::size_t i = 0; i < parsed.items.size(); ++i) {
            const ParsedItem& item = parsed.items[i];
            const ControlTemplate& control = controls[i];
            SCOPED_TRACE(control.id);
            EXPECT_EQ(item.offset % 4, 0u);
            EXPECT_EQ(item.id, control.id);
            EXPECT_EQ(item.rect, control.rect);
            EXPECT_EQ(item.style, Win32ControlStyle(control, dialog->Has(kDialogChild)));
            // A non-zero atom means the class must be written as an ordinal; otherwise it must be
            // the class name string.
            if (const WORD atom = Win32ClassAtom(control.kind)) {
                EXPECT_EQ(std::get<std::uint16_t>(item.windowClass), atom);
            } else {
                EXPECT_EQ(std::get<std::u16string>(item.windowClass),
                          reinterpret_cast<const char16_t*>(Win32ClassName(control.kind)));
            }
            // A bitmap static's title is the ordinal of its image resource rather than text.
            if (control.kind == ControlClass::StaticBitmap) {
                EXPECT_EQ(std::get<std::uint16_t>(item.title), control.imageId);
            } else {
                EXPECT_EQ(std::get<std::u16string>(item.title), control.text);
            }
        }
    }
}

// A style case passes when the control's window style has every bit of required set and no bit of
// forbidden.
struct StyleCase {
    const char* name;
    ControlTemplate control;
    DWORD required;   // every bit set
    DWORD forbidden;  // no bit set
};

class ControlStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(ControlStyleTest, MapsTemplateStylesToWindowStyles) {
    const StyleCase& c = GetParam();
    const DWORD style = Win32ControlStyle(c.control);
    EXPECT_EQ(style & c.required, c.required) << std::hex << style;
    EXPECT_EQ(style & c.forbidden, 0u) << std::hex << style;
}

using C = ControlClass;
// Every case uses id 1, empty text and an empty rectangle, so only the template style flags, and
// the kind, change the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlStyleTest,
    ::testing::Values(
        StyleCase{"plain_label",
                  {1, C::Static, u"", {}, kStyleNone},
                  WS_CHILD | WS_VISIBLE | SS_NOPREFIX,
                  WS_DISABLED | WS_TABSTOP | WS_GROUP},
        StyleCase{"centred_label", {1, C::Static, u"", {}, kAlignCenter}, SS_CENTER, 0},
        StyleCase{"etched_line", {1, C::Static, u"", {}, kEtchedLine}, SS_ETCHEDHORZ, SS_LEFTNOWORDWRAP},
        StyleCase{"digit_edit",
                  {1, C::Edit, u"", {}, kDigitsOnly | kAutoScroll | kInitiallyDisabled | kTabStop},
                  ES_NUMBER | ES_AUTOHSCROLL | WS_DISABLED | WS_TABSTOP | WS_BORDER,
                  ES_PASSWORD | ES_READONLY},
        StyleCase{"secret_edit",
                  {1, C::Edit, u"", {}, kPassword | kUpperCase | kReadOnly},
                  ES_PASSWORD | ES_UPPERCASE | ES_READONLY,
                  ES_NUMBER},
        StyleCase{"hidden_multiline_edit",
                  {1, C::Edit, u"", {}, kMultiLine | kInitiallyHidden},
                  ES_MULTILINE | ES_AUTOVSCROLL,
                  WS_VISIBLE},
        StyleCase{"check_text_left",
                  {1, C::CheckBox, u"", {}, kTextLeft | kGroupStart},
                  BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_GROUP,
                  0},
        StyleCase{
            "radio", {1, C::RadioButton, u"", {}, kStyleNone}, BS_AUTORADIOBUTTON, BS_LEFTTEXT | WS_GROUP},
        StyleCase{"default_button", {1, C::DefPushButton, u"", {}, kStyleNone}, BS_DEFPUSHBUTTON, 0},
        StyleCase{"drop_down_list",
                  {1, C::ComboDropDownList, u"", {}, kStyleNone},
                  CBS_DROPDOWNLIST | WS_VSCROLL,
                  0},
        StyleCase{
            "record_list", {1, C::ListBox, u"", {}, kStyleNone}, LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 0},
        StyleCase{"time_picker", {1, C::TimePicker, u"", {}, kStyleNone}, DTS_TIMEFORMAT | DTS_UPDOWN, 0},
        StyleCase{"up_down",
                  {1, C::UpDown, u"", {}, kStyleNone},
                  UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_AUTOBUDDY,
                  0},
        StyleCase{"smooth_progress", {1, C::Progress, u"", {}, kSmooth}, PBS_SMOOTH, 0},
        StyleCase{"flag", {1, C::StaticBitmap, u"", {}, kStyleNone, 148}, SS_BITMAP, 0},
        StyleCase{"tab_control", {1, C::Tab, u"", {}, kStyleNone}, WS_CLIPCHILDREN, 0}),
    [](const ::testing::TestParamInfo<StyleCase>& param) { return std::string(param.param.name); });

// An incoming-numbers page must be a visible control child without popup or caption; the main
// window must be a centred popup with a caption, system menu, minimise box and font, and not a
// child; the language dialog must have a modal frame.
TEST(DialogStyle, PagesAreControlChildrenAndWindowsArePopups) {
    const DWORD page = Win32DialogStyle(IncomingNumbersTemplate());
    EXPECT_EQ(page & (WS_CHILD | DS_CONTROL | WS_VISIBLE), DWORD{WS_CHILD | DS_CONTROL | WS_VISIBLE});
    EXPECT_EQ(page & (WS_POPUP | WS_CAPTION), 0u);

    const DWORD main = Win32DialogStyle(MainWindowTemplate());
    EXPECT_EQ(main & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_SETFONT),
              DWORD{WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_SETFONT});
    EXPECT_EQ(main & WS_CHILD, 0u);

    EXPECT_EQ(Win32DialogStyle(LanguageDialogTemplate()) & DS_MODALFRAME, DWORD{DS_MODALFRAME});
}

}  // namespace
}  // namespace korvan
