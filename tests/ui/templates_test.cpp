// The dialog and menu tables: ids, texts, styles and initial states, and a layout in which no two
// controls overlap and every control lies inside its dialog.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text/catalogue.h"
#include "ui/templates/control_labels.h"
#include "ui/templates/io_pages.h"
#include "ui/templates/links_page.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

// Rectangles are half-open, so touching edges don't count. With a.x = 0, a.width = 10 and b.x =
// 10, the test b.x < a.x + a.width is 10 < 10, which is false, so there is no overlap.
bool Overlap(const DialogRect& a, const DialogRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// Edges are inclusive here: a control whose right edge equals the dialog's width still lies
// inside.
bool Inside(const DialogRect& inner, const DialogRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}
// The part of a drop-down list that is visible while it is closed.
DialogRect ClosedRect(const ControlTemplate& c) {
    DialogRect r = c.rect;
    if (c.kind == ControlClass::ComboDropDownList) {
        // A drop-down list's template height includes its opened list. Only the 12-unit closed
        // part counts for layout, so an open list may reach past the controls below it.
        r.height = 12;
    }
    return r;
}

TEST(Templates, EveryDialogHasUniqueIdsAndAnOrderlyLayout) {
    for (const DialogTemplate* dialog : AllDialogTemplates()) {
        SCOPED_TRACE("dialog " + std::to_string(dialog->resourceId));
        // The registry lookup must return the very same table that the enumeration yields.
        EXPECT_EQ(FindDialogTemplate(dialog->resourceId), dialog);
        std::set<int> ids;
        // Control coordinates are relative to the dialog, so the client area starts at the origin
        // whatever the dialog's own position.
        const DialogRect client{0, 0, dialog->rect.width, dialog->rect.height};
        for (const ControlTemplate& c : dialog->controls) {
            // Id -1 may repeat (typically on plain labels), so only the other ids must be unique.
            if (c.id != -1) {
                // insert(...).second is false when the id is already in the set.
                EXPECT_TRUE(ids.insert(c.id).second) << "id " << c.id << " twice";
            }
            EXPECT_TRUE(Inside(ClosedRect(c), client)) << "control " << c.id << " leaves the dialog";
        }
        // j starts past i, so each unordered pair is checked once.
        for (std::size_t i = 0; i < dialog->controls.size(); ++i) {
            for (std::size_t j = i + 1; j < dialog->controls.size(); ++j) {
                const ControlTemplate& a = dialog->controls[i];
                const ControlTemplate& b = dialog->controls[j];
                // A group box frames the controls inside it.
                if (a.kind == ControlClass::GroupBox || b.kind == ControlClass::GroupBox) {
                    const ControlTemplate& box = a.kind == ControlClass::GroupBox ? a : b;
                    const ControlTemplate& other = a.kind == ControlClass::GroupBox ? b : a;
                    // The other control must lie either wholly outside the box or wholly inside
                    // it. If both controls are group boxes, nested boxes pass this check.
                    EXPECT_TRUE(!Overlap(box.rect, ClosedRect(other)) || Inside(ClosedRect(other), box.rect))
                        << "control " << other.id << " straddles group box " << box.id;
                    // Skips the strict no-overlap check, which a framed control would always fail.
                    continue;
                }
                EXPECT_FALSE(Overlap(ClosedRect(a), ClosedRect(b))) << "controls " << a.id << " and " << b.id;
            }
        }
    }
    // An unknown resource id gives null rather than some default dialog.
    EXPECT_EQ(FindDialogTemplate(999), nullptr);
}

TEST(Templates, MainWindowHoldsTheTabControl) {
    const DialogTemplate& main = MainWindowTemplate();
    EXPECT_EQ(main.resourceId, 101);
    EXPECT_EQ(main.rect, (DialogRect{6, 5, 466, 270}));
    EXPECT_EQ(main.title, u"Varnel");
    EXPECT_EQ(main.fontName, u"Tahoma");
    EXPECT_EQ(main.fontPointSize, 8);
    for (DialogStyle s : {kDialogCaption, kDialogSysMenu, kDialogMinimize, kDialogCentered, kDialogVisible}) {
        EXPECT_TRUE(main.Has(s)) << s;
    }
    // ASSERT stops the test before the dereferences below if the tab control is absent.
    ASSERT_NE(main.Find(1000), nullptr);
    EXPECT_EQ(main.Find(1000)->kind, ControlClass::Tab);
    EXPECT_EQ(main.Find(1000)->rect, (DialogRect{5, 5, 455, 245}));
}

TEST(Templates, PagesAreChildDialogsInsideTheTabControl) {
    for (int id : {102, 103, 104, 105, 111, 112, 113, 114, 124, 125}) {
        const DialogTemplate* page = FindDialogTemplate(id);
        ASSERT_NE(page, nullptr) << id;
        // Every page fits inside the tab control's rect {5, 5, 455, 245}: 1 + 451 = 452 ≤ 455 wide
        // and 13 + 230 = 243 ≤ 245 high.
        EXPECT_EQ(page->rect, (DialogRect{1, 13, 451, 230})) << id;
        EXPECT_TRUE(page->Has(kDialogChild) && page->Has(kDialogVisible)) << id;
        EXPECT_EQ(page->fontName, u"Ms Shell Dlg") << id;
    }
}

TEST(Templates, IncomingNumbersPageRows) {
    const DialogTemplate& page = IncomingNumbersTemplate();
    // 30 rows of three controls each give 90, so the page holds nothing beyond the rows.
    EXPECT_EQ(page.controls.size(), 90u);
    for (int row = 1; row <= 30; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        // Ids follow the row number. For row 30 these are 1130 for the box, 1030 for the number
        // and 1060 for the priority.
        const ControlTemplate* box = page.Find(1100 + row);
        const ControlTemplate* number = page.Find(1000 + row);
        const ControlTemplate* priority = page.Find(1030 + row);
        ASSERT_TRUE(box && number && priority);
        EXPECT_EQ(box->kind, ControlClass::CheckBox);
        EXPECT_FALSE(box->Has(kInitiallyDisabled));
        // The padding aligns one- and two-digit rows: row 7 gives "  7. +" and row 12 gives " 12.
        // +".
        const std::string label = (row < 10 ? "  " : " ") + std::to_string(row) + ". +";
        // The label is pure ASCII, so widening it char by char yields the same UTF-16 text.
        EXPECT_EQ(box->text, std::u16string(label.begin(), label.end()));
        EXPECT_EQ(number->kind, ControlClass::Edit);
        // Only the check box starts enabled; the number edit and its priority list start disabled.
        EXPECT_TRUE(number->Has(kDigitsOnly) && number->Has(kInitiallyDisabled));
        EXPECT_EQ(priority->kind, ControlClass::ComboDropDownList);
        EXPECT_TRUE(priority->Has(kInitiallyDisabled));
        // Three columns of ten, each row left to right: box, number, priority.
        EXPECT_LT(box->rect.x, number->rect.x);
        EXPECT_LT(number->rect.x, priority->rect.x);
        // Rows 1, 11 and 21 head their columns, so they have no row above them to compare against.
        if (row % 10 != 1) {
            EXPECT_GT(box->rect.y, page.Find(1100 + row - 1)->rect.y);
        }
    }
}

TEST(Templates, OutgoingNumbersPageControls) {
    const DialogTemplate& page = OutgoingNumbersTemplate();
    struct Expected {
        int id;
        ControlClass kind;
        std::u16string_view text;
        bool disabled;
        bool digitsOnly;
    };
    using C = ControlClass;
    // Ids are not in row order here; each entry pins kind, text and the two style flags of one
    // control.
    const Expected table[] = {
        {1006, C::CheckBox, u" 1. +", false, false},
        {1011, C::CheckBox, u" 6. +", false, false},
        {1061, C::Edit, u"", true, true},
        {1066, C::Edit, u"", true, true},
        {1031, C::Static, u"Priority", false, false},
        {1004, C::Static, u"Service number", false, false},
        {1101, C::CheckBox, u"  1.", true, false},
        {1106, C::CheckBox, u"  6.", true, false},
        {1000, C::GroupBox, u"Service function", false, false},
        {1024, C::CheckBox, u"Send SMS after restoration of GSM signal after failing", false, false},
        {1033, C::Edit, u"", true, false},
        {1025, C::CheckBox, u"Send SMS upon power restoration following power failure", false, false},
        {1034, C::Edit, u"", true, false},
        {1029, C::CheckBox, u"Send SMS when battery voltage drops", false, false},
        {1032, C::Edit, u"", true, false},
        {1026, C::CheckBox, u"Send SMS after credit drops below:", false, false},
        {1012, C::Edit, u"", true, true},
        {1003, C::Static, u"\u00a3", false, false},
        {1035, C::Edit, u"", true, false},
        {1001, C::Static, u"Code for ascertaining credit:", false, false},
        {1013, C::Edit, u"", true, false},
        {1002, C::Static, u"Name of GSM gateway", false, false},
        {1014, C::Edit, u"", false, false},
    };
    for (const Expected& e : table) {
        const ControlTemplate* c = page.Find(e.id);
        ASSERT_NE(c, nullptr) << e.id;
        EXPECT_EQ(c->kind, e.kind) << e.id;
        EXPECT_EQ(c->text, e.text) << e.id;
        EXPECT_EQ(c->Has(kInitiallyDisabled), e.disabled) << e.id;
        EXPECT_EQ(c->Has(kDigitsOnly), e.digitsOnly) << e.id;
    }
    // The priority boxes of each row, text on the left, "  1." to "  3.", disabled at first.
    const int rows[6][3] = {{1005, 1030, 1039}, {1040, 1041, 1042}, {1043, 1015, 1017},
                            {1018, 1016, 1019}, {1020, 1021, 1022}, {1023, 1027, 1028}};
    // OutgoingPriorityBoxId takes a 1-based row and priority. For example, row 3 with priority 2
    // must map to 1015, as the table above gives.
    for (int row = 0; row < 6; ++row) {
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(OutgoingPriorityBoxId(row + 1, p + 1), rows[row][p]);
            const ControlTemplate* c = page.Find(rows[row][p]);
            ASSERT_NE(c, nullptr);
            // u'1' + p yields '1', '2' and '3' for p = 0, 1 and 2.
            EXPECT_EQ(c->text, u"  " + std::u16string(1, u'1' + p) + u".");
            EXPECT_TRUE(c->Has(kTextLeft) && c->Has(kInitiallyDisabled));
        }
    }
    // The total catches any control added or removed, including ones the two lists above don't
    // name.
    EXPECT_EQ(page.controls.size(), 53u);
}

// The kinds and the styles that carry behaviour on pages 7 to 9.
TEST(Templates, ReportZoneAndTavrelPageControls) {
    using C = ControlClass;
    struct Expected {
        int dialog;
        int id;
        ControlClass kind;
        // A mask: the check below needs every bit set.
        std::uint32_t styles;     // every one present
        // A mask: the check below needs every bit clear. kStyleNone makes either check pass
        // trivially.
        std::uint32_t forbidden;  // none present
    };
    const Expected table[] = {
        {114, 1132, C::ListBox, kTabStop, kStyleNone},
        {114, 1016, C::Edit, kAutoScroll, kUpperCase},
        {114, 1026, C::CheckBox, kStyleNone, kInitiallyDisabled},
        {114, 1018, C::CheckBox, kStyleNone, kInitiallyDisabled},
        {124, 1016, C::Edit, kUpperCase | kAutoScroll, kStyleNone},
        {124, 1018, C::Edit, kAutoScroll, kUpperCase},
        {124, 1062, C::RadioButton, kGroupStart, kStyleNone},
        {124, 1075, C::RadioButton, kGroupStart, kStyleNone},
        {124, 1061, C::RadioButton, kStyleNone, kGroupStart},
        {124, 1088, C::RadioButton, kStyleNone, kGroupStart},
        {124, 1032, C::ComboDropDownList, kTabStop, kStyleNone},
        {124, 1037, C::ComboDropDownList, kTabStop, kStyleNone},
        {125, 1009, C::Edit, kUpperCase, kStyleNone},
        {125, 1012, C::Edit, kStyleNone, kAutoScroll | kUpperCase},
        {125, 1013, C::Edit, kStyleNone, kAutoScroll | kUpperCase},
        {125, 1000, C::DefPushButton, kTabStop, kStyleNone},
        {125, 1021, C::GroupBox, kStyleNone, kStyleNone},
        {125, 1031, C::ComboDropDownList, kTabStop, kStyleNone},
    };
    for (const Expected& e : table) {
        const ControlTemplate* c = FindDialogTemplate(e.dialog)->Find(e.id);
        ASSERT_NE(c, nullptr) << e.dialog << "/" << e.id;
        EXPECT_EQ(c->kind, e.kind) << e.dialog << "/" << e.id;
        // Masking leaves only the required bits, so the control may carry other styles besides.
        EXPECT_EQ(c->styles & e.styles, e.styles) << e.dialog << "/" << e.id;
        EXPECT_EQ(c->styles & e.forbidden, 0u) << e.dialog << "/" << e.id;
    }
    // Each up-down follows its read-only digits edit (it takes the control before it as its buddy)
    // and is followed by its unit.
    const DialogTemplate& zones = *FindDialogTemplate(124);
    // Each triple is an edit, its up-down and its unit label, in that creation order.
    const int numbers[5][3] = {
        {1012, 1034, 1051}, {1013, 1035, 1052}, {1017, 1033, 1053}, {1019, 1021, 1054}, {1038, 1045, 1055}};
    for (const auto& [edit, upDown, unit] : numbers) {
        std::size_t at = 0;
        // Finds the edit's position in creation order; if it is absent, `at` ends at size() and
        // the ASSERT below fails.
        while (at < zones.controls.size() && zones.controls[at].id != edit) {
            ++at;
        }
        // Requires both following slots to exist before they are read.
        ASSERT_LT(at + 2, zones.controls.size()) << edit;
        EXPECT_TRUE(zones.controls[at].Has(kReadOnly) && zones.controls[at].Has(kDigitsOnly)) << edit;
        EXPECT_EQ(zones.controls[at + 1].id, upDown);
        EXPECT_EQ(zones.controls[at + 1].kind, C::UpDown);
        EXPECT_EQ(zones.controls[at + 2].id, unit);
    }
    // The zone list shows three items; the others show all their records.
    EXPECT_LE(zones.Find(1132)->rect.height, 36);
    // Fixed control counts catch additions that the per-control table above would miss.
    EXPECT_EQ(zones.controls.size(), 82u);
    EXPECT_EQ(FindDialogTemplate(114)->controls.size(), 29u);
}

TEST(Templates, LanguageDialogRadiosAndFlags) {
    const DialogTemplate& dialog = LanguageDialogTemplate();
    EXPECT_EQ(dialog.resourceId, 121);
    EXPECT_EQ(dialog.rect.width, 146);
    EXPECT_EQ(dialog.rect.height, 174);
    EXPECT_EQ(dialog.fontName, u"Ms Shell Dlg");
    for (const LanguageInfo& info : kLanguages) {
        const ControlTemplate* radio = dialog.Find(info.radioButtonId);
        ASSERT_NE(radio, nullptr) << info.radioButtonId;
        EXPECT_EQ(radio->kind, ControlClass::RadioButton);
        // Its flag sits at its left, on the same line.
        bool flagFound = false;
        for (const ControlTemplate& c : dialog.controls) {
            // A flag is matched to its language by bitmap id, not by control id.
            if (c.kind == ControlClass::StaticBitmap && c.imageId == info.flagBitmapId) {
                flagFound = true;
                EXPECT_LT(c.rect.x + c.rect.width, radio->rect.x);
                // A band 1000 units wide at the flag's height spans the whole 146-unit dialog, so
                // this checks only that the two vertical ranges meet.
                EXPECT_TRUE(Overlap({0, c.rect.y, 1000, c.rect.height}, radio->rect));
            }
        }
        EXPECT_TRUE(flagFound) << info.flagBitmapId;
    }
    // The eight radio buttons form one group.
    EXPECT_TRUE(dialog.Find(1010)->Has(kGroupStart));
    // Together with 1010, these seven ids make the eight radios. Any group start among them would
    // split the group.
    for (int id : {1011, 1012, 1013, 1014, 1015, 1016, 40000}) {
        EXPECT_FALSE(dialog.Find(id)->Has(kGroupStart)) << id;
    }
    // Ids 1 and 2 are the standard Win32 IDOK and IDCANCEL.
    EXPECT_EQ(dialog.Find(1)->kind, ControlClass::DefPushButton);
    EXPECT_EQ(dialog.Find(2)->kind, ControlClass::PushButton);
}

TEST(Templates, MainMenuHasThreePopupsWithTheirCommands) {
    const MenuTemplate* menu = FindMenuTemplate(108);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->popups.size(), 3u);
    // The command ids of each popup, in menu order.
    const std::vector<std::vector<int>> expected = {
        {40011, 40000, 40001, 40002}, {40003, 40004, 40005, 40008, 40009, 40010}, {40006, 40007}};
    for (std::size_t p = 0; p < 3; ++p) {
        ASSERT_EQ(menu->popups[p].items.size(), expected[p].size());
        for (std::size_t i = 0; i < expected[p].size(); ++i) {
            EXPECT_EQ(menu->popups[p].items[i].commandId, expected[p][i]);
        }
    }
    // Only menu 108 exists; another id gives null.
    EXPECT_EQ(FindMenuTemplate(109), nullptr);
}

// ---- Names for screen readers

std::optional<std::size_t> IndexOf(std::span<const ControlTemplate> controls, int id) {
    // Returns the first match, which matters only for ids that repeat, such as -1.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].id == id) {
            return i;
        }
    }
    return std::nullopt;
}

// Windows names a field by the static text before it in z-order. In the order the Windows front end
// creates every dialog, each field has one; the labels added for that show nothing, move nothing and
// leave the tab order as it was.
TEST(ScreenReaderNames, EveryFieldOfEveryDialogHasALabelBeforeItInWindowsZOrder) {
    for (const DialogTemplate* dialog : AllDialogTemplates()) {
        SCOPED_TRACE("dialog " + std::to_string(dialog->resourceId));
        // Win32ZOrder gives the order in which the Windows front end creates the controls, with
        // the added name-carrying labels inserted.
        const std::vector<ControlTemplate> order = Win32ZOrder(*dialog);
        std::vector<int> templateIds;
        for (const ControlTemplate& c : dialog->controls) {
            templateIds.push_back(c.id);
        }
        std::vector<int> createdIds;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const ControlTemplate& c = order[i];
            SCOPED_TRACE("control " + std::to_string(c.id));
            if (IsNameCarrier(c.id)) {
                EXPECT_EQ(c.kind, ControlClass::Static);
                EXPECT_EQ(c.rect.width, 0);
                EXPECT_EQ(c.rect.height, 0);
                EXPECT_EQ(c.styles, kStyleNone) << "visible, no tab stop, no group";
                // It stands just before the field it names and repeats that field's label.
                const auto field = static_cast<std::size_t>(c.id - kNameCarrierIdBase);
                // A carrier must be followed by its field, so it cannot be the last control
                // created.
                ASSERT_LT(i + 1, order.size());
                EXPECT_EQ(order[i + 1].id, dialog->controls[field].id);
                const std::optional<std::size_t> label = LabelIndex(*dialog, field);
                if (label) {
                    EXPECT_EQ(c.text, dialog->controls[*label].text);
                } else {
                    EXPECT_TRUE(c.text.empty()) << "its window's name is filled in by the host";
                }
                continue;
            }
            // Only the dialog's own controls are collected, so the order comparison at the end
            // ignores carriers.
            createdIds.push_back(c.id);
            // Kinds that screen readers don't name by a preceding label need no check.
            if (!IsNamedByLabel(c.kind)) {
                continue;
            }
            if (c.kind == ControlClass::UpDown) {
                // Named through the edit it follows and takes as its buddy.
                ASSERT_GT(i, 0u);
                EXPECT_EQ(order[i - 1].kind, ControlClass::Edit);
                continue;
            }
            // Win32LabelIndex looks back through the creation order for the static text that
            // Windows would use.
            EXPECT_TRUE(Win32LabelIndex(order, i).has_value()) << "no static text names it";
        }
        // Equal lists mean carriers were only inserted: no template control was dropped,
        // duplicated or reordered.
        EXPECT_EQ(createdIds, templateIds) << "the dialog's own controls keep their order";
    }
}

// Every field has a label in its template, which a check box or group box can be; only a page's
// record list (named by its page) and a dialog's lone field (named by the dialog's title) go without.
TEST(ScreenReaderNames, EveryFieldHasALabelInItsTemplate) {
    for (const DialogTemplate* dialog : AllDialogTemplates()) {
        SCOPED_TRACE("dialog " + std::to_string(dialog->resourceId));
        int fields = 0;
        int unlabelled = 0;
        for (std::size_t i = 0; i < dialog->controls.size(); ++i) {
            const ControlTemplate& c = dialog->controls[i];
            // Up-downs are named through their buddy edit, so they are not counted as fields.
            if (!IsNamedByLabel(c.kind) || c.kind == ControlClass::UpDown) {
                continue;
            }
            ++fields;
            if (!LabelIndex(*dialog, i)) {
                ++unlabelled;
                // On a page (a child dialog), only the record list may lack a label.
                if (dialog->Has(kDialogChild)) {
                    EXPECT_EQ(c.id, kRecordListId);
                }
            }
        }
        if (!dialog->Has(kDialogChild)) {
            // A top-level dialog may leave a field unlabelled only when that field is its sole
            // one.
            EXPECT_TRUE(unlabelled == 0 || fields == 1) << "several fields share the dialog's title";
        }
    }
}

struct NameCase {
    int dialogId;
    int fieldId;
    std::u16string_view name;  // the label's text in the template
    // Compared against IsNameCarrier of the label that Windows finds.
    bool carried;              // named through an added zero-size label, not a label on screen
};

TEST(ScreenReaderNames, FieldsAreNamedByTheirRowOrFrame) {
    const NameCase cases[] = {
        {kIncomingNumbersDialogId, IncomingNumberId(1), u"  1. +", true},      // the row's check box
        {kIncomingNumbersDialogId, IncomingPriorityId(30), u" 30. +", true},  // past the number
        {kRelayDialogId, relay_page::kName, u"Output name:", false},           // the label before it
        {kLinksDialogId, links_page::kCloseTime[0], u"Action for closing input", true},  // its frame
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.fieldId);
        const DialogTemplate& dialog = *FindDialogTemplate(c.dialogId);
        const std::optional<std::size_t> field = IndexOf(dialog.controls, c.fieldId);
        ASSERT_TRUE(field.has_value());
        const std::optional<std::size_t> label = LabelIndex(dialog, *field);
        ASSERT_TRUE(label.has_value());
        // The template's own label comes first, before any carriers are inserted.
        EXPECT_EQ(dialog.controls[*label].text, c.name);
        const std::vector<ControlTemplate> order = Win32ZOrder(dialog);
        const std::optional<std::size_t> at = IndexOf(order, c.fieldId);
        ASSERT_TRUE(at.has_value());
        const std::optional<std::size_t> windowsLabel = Win32LabelIndex(order, *at);
        ASSERT_TRUE(windowsLabel.has_value());
        // In creation order, Windows must find the same text that the template gives.
        EXPECT_EQ(order[*windowsLabel].text, c.name);
        EXPECT_EQ(IsNameCarrier(order[*windowsLabel].id), c.carried);
    }
}

}  // namespace
}  // namespace korvan
