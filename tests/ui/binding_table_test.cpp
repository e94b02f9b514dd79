// The table of bindings and the list reset on their own, and the tables of the pages checked against
// their templates: every row names a control of the kind its conversion needs, and every control a
// user can change is bound.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fake_host.h"
#include "model/records.h"
#include "text/catalogue.h"
#include "ui/pages/binding_table.h"
#include "ui/pages/io_pages.h"
#include "ui/pages/links_page.h"
#include "ui/pages/record_page.h"
#include "ui/pages/rf_inputs_page.h"
#include "ui/templates/io_pages.h"
#include "ui/templates/links_page.h"
#include "ui/templates/page_frame.h"
#include "ui/templates/rf_inputs_page.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

// Ids of kLayout's controls. The tests bind rows to them, and kGoverning and kGoverned carry the
// list rule.
constexpr int kBoxA = 3001;
constexpr int kBoxB = 3002;
constexpr int kGoverning = 3003;
constexpr int kGoverned = 3004;
constexpr int kEdit = 3005;

constexpr std::array<ControlTemplate, 5> kControls = {{
    {kBoxA, ControlClass::CheckBox, u"A", {8, 8, 60, 10}},
    {kBoxB, ControlClass::CheckBox, u"B", {8, 20, 60, 10}},
    {kGoverning, ControlClass::ComboDropDownList, u"", {8, 32, 60, 50}},
    {kGoverned, ControlClass::ComboDropDownList, u"", {80, 32, 60, 50}},
    {kEdit, ControlClass::Edit, u"", {8, 50, 60, 12}},
}};
// The five controls wrapped in the page frame of kStatusReportingDialogId, giving a real window to
// show rows into and store rows from.
constexpr DialogTemplate kLayout = PageFrame(kStatusReportingDialogId, kControls);

// Records what happens to it, for the order of the rows and the rules they run.
struct Recorder : DialogProcedure {
    std::vector<int> commands;
    // Returning true lets the host focus the first tab stop.
    bool OnInit(DialogHost&) override { return true; }
    bool OnCommand(int controlId, int) override {
        // Each command is kept in order, so a test can check which clicks a show produced.
        commands.push_back(controlId);
        return true;
    }
};

class BindingTableTest : public ::testing::Test {
  protected:
    // The dialog is opened with the recorder before each test and destroyed after it.
    BindingTableTest() : dialog(fake.OpenWindow(kLayout, recorder)) {}
    ~BindingTableTest() override { fake.DestroyWindow(dialog); }

    // Declared before dialog, so fake and recorder exist when dialog's initialiser opens the
    // window.
    FakeHost fake;
    Recorder recorder;
    FakeDialog& dialog;
    ConfigImage image;
    // A fixed time range, passed to every show.
    PageTimeRange range = MakePageTimeRange(TimeField{2024, 5, 2, 14, 10, 20, 30, 400});
};

// The rows' store and show functions note their control here.
std::vector<int> steps;
// The template argument tells the rows apart in steps.
template <int Id>
void NoteStore(const DialogHost&, const Binding<ZoneRecord>&, const ZoneRecord&) {
    steps.push_back(Id);
}
template <int Id>
void NoteShow(DialogHost&, const Binding<ZoneRecord>&, const ZoneRecord&, const PageTimeRange&) {
    steps.push_back(Id);
}

TEST_F(BindingTableTest, StoreAndShowRunInTheirOwnOrders) {
    // The third argument orders storing and the fourth orders showing. Store steps 2, 1, 2, 1 give
    // rows 2, 4, 1, 3; show steps 1, 3, 2, 1 give rows 1, 4, 3, 2.
    const Binding<ZoneRecord> rows[] = {
        BindCustom<ZoneRecord>(1, ControlClass::Edit, 2, 1, NoteStore<1>, NoteShow<1>),
        BindCustom<ZoneRecord>(2, ControlClass::Edit, 1, 3, NoteStore<2>, NoteShow<2>),
        BindCustom<ZoneRecord>(3, ControlClass::Edit, 2, 2, NoteStore<3>, NoteShow<3>),
        BindCustom<ZoneRecord>(4, ControlClass::Edit, 1, 1, NoteStore<4>, NoteShow<4>),
    };
    steps.clear();
    StoreBindings<ZoneRecord>(dialog, rows, Zone(image, 0));
    EXPECT_EQ(steps, (std::vector<int>{2, 4, 1, 3}));  // equal steps keep the table's order
    steps.clear();
    ShowBindings<ZoneRecord>(dialog, rows, Zone(image, 0), range);
    // Rows 1 and 4 share show step 1 and keep table order.
    EXPECT_EQ(steps, (std::vector<int>{1, 4, 3, 2}));
}

TEST_F(BindingTableTest, BitRowsOfAWideFieldKeepTheOtherBits) {
    const Binding<ZoneRecord> rows[] = {
        BindBit<&ZoneRecord::memberMask>(kBoxA, 0x2000, 1, 1),
        BindBit<&ZoneRecord::memberMask>(kBoxB, 0x0001, 1, 1),
    };
    const ZoneRecord zone = Zone(image, 1);
    // 0x8421 has bit 0x0001 set and bit 0x2000 clear, which the show must reflect in the two
    // boxes.
    zone.memberMask().Set(0x8421);
    ShowBindings<ZoneRecord>(dialog, rows, zone, range);
    EXPECT_FALSE(dialog.IsChecked(kBoxA));
    EXPECT_TRUE(dialog.IsChecked(kBoxB));
    dialog.Click(kBoxA);
    dialog.Click(kBoxB);
    StoreBindings<ZoneRecord>(dialog, rows, zone);
    // Clicking flips both boxes: 0x8421 with 0x2000 set and 0x0001 cleared is 0xA420; the other
    // bits stay.
    EXPECT_EQ(zone.memberMask().Get(), 0xA420);
}

TEST_F(BindingTableTest, FlagAndNumberRowsConvertTheirFields) {
    const Binding<IncomingNumberRecord> flag[] = {BindFlag<&IncomingNumberRecord::inUse>(kBoxA, 1, 1)};
    const IncomingNumberRecord number = IncomingNumber(image, 3);
    number.inUse().Set(5);  // any value but 0 is checked
    ShowBindings<IncomingNumberRecord>(dialog, flag, number, range);
    EXPECT_TRUE(dialog.IsChecked(kBoxA));
    StoreBindings<IncomingNumberRecord>(dialog, flag, number);
    // A checked flag is stored as 1, not as the 5 it was shown from.
    EXPECT_EQ(number.inUse().Get(), 1);

    const Binding<ZoneRecord> delay[] = {BindUnsigned<&ZoneRecord::exitDelay>(kEdit, 1, 1)};
    const ZoneRecord zone = Zone(image, 2);
    zone.exitDelay().Set(999);
    ShowBindings<ZoneRecord>(dialog, delay, zone, range);
    EXPECT_EQ(dialog.ItemText(kEdit), u"999");
    dialog.ReplaceText(kEdit, u"7000012");  // five digits fit a 16-bit field: 70000, kept at 65535
    StoreBindings<ZoneRecord>(dialog, delay, zone);
    EXPECT_EQ(zone.exitDelay().Get(), 65535);
    // An empty edit stores 0.
    dialog.ReplaceText(kEdit, u"");
    StoreBindings<ZoneRecord>(dialog, delay, zone);
    EXPECT_EQ(zone.exitDelay().Get(), 0);
}

TEST_F(BindingTableTest, RowWithARuleSendsItsClickAfterShowing) {
    const Binding<ZoneRecord> rows[] = {
        BindBit<&ZoneRecord::priorities>(kBoxA, 0x01, 1, 2).ThenRunRule(),
        BindText<&ZoneRecord::zoneName>(kEdit, 1, 1),
    };
    Zone(image, 0).priorities().Set(1);
    Zone(image, 0).zoneName().Set("HOUSE");
    ShowBindings<ZoneRecord>(dialog, rows, Zone(image, 0), range);
    // Only the row with a rule produced a command; the text row sent none.
    EXPECT_EQ(recorder.commands, std::vector<int>{kBoxA});
    EXPECT_TRUE(dialog.IsChecked(kBoxA));
    EXPECT_EQ(dialog.ItemText(kEdit), u"HOUSE");
}

TEST_F(BindingTableTest, ListResetLimitsTheGovernedList) {
    for (int i = 0; i < 3; ++i) {
        dialog.AddItem(kGoverning, u"kind");
    }
    for (int i = 0; i < 6; ++i) {
        dialog.AddItem(kGoverned, u"function");
    }
    // Indexed by the governing list's selection: item 0 allows only the reset item, and item 1
    // allows up to position 2.
    constexpr std::array<int, 2> limits = {ListReset::kOnlyReset, 2};
    const ListReset rule{kGoverning, kGoverned, limits, 0};
    struct Case {
        int governing;
        int governed;
        int after;
    };
    // With limit 2, selections 0 to 2 stay and 3 resets to 0; governing item 2 lies past the
    // two-entry table, so no limit applies.
    const Case cases[] = {
        {0, 4, 0},
        {0, kNoSelection, 0},  // only the reset item, even from no choice
        {1, 2, 2},
        {1, 3, 0},
        {1, kNoSelection, kNoSelection},  // up to position 2
        {2, 5, 5},
        {kNoSelection, 5, 5},  // past the table, or none: no limit
    };
    for (const Case& c : cases) {
        dialog.SetSelection(kGoverning, c.governing);
        dialog.SetSelection(kGoverned, c.governed);
        // The rule is applied for a change of the governed list; true says the rule covered that
        // control.
        EXPECT_TRUE(ApplyListReset(dialog, rule, kGoverned));
        EXPECT_EQ(dialog.Selection(kGoverned), c.after) << c.governing << "/" << c.governed;
    }
    dialog.SetSelection(kGoverning, 0);
    dialog.SetSelection(kGoverned, 3);
    EXPECT_FALSE(ApplyListReset(dialog, rule, kEdit));  // another control: nothing happens
    EXPECT_EQ(dialog.Selection(kGoverned), 3);
}

// ---- The pages' tables against their templates

// Controls a user changes and a page therefore stores.
bool IsInput(ControlClass kind) {
    // Kinds that hold a user's value and must therefore each be bound by a row.
    return kind == ControlClass::Edit || kind == ControlClass::CheckBox ||
           kind == ControlClass::ComboDropDownList || kind == ControlClass::TimePicker ||
           kind == ControlClass::RadioButton;
}

template <class Record>
void CheckLayout(const DialogTemplate& dialog, const RecordPageLayout<Record>& layout, bool allShown = true) {
    SCOPED_TRACE("dialog " + std::to_string(dialog.resourceId));
    std::set<int> bound;
    for (const Binding<Record>& row : layout.bindings) {
        const ControlTemplate* control = dialog.Find(row.controlId);
        ASSERT_NE(control, nullptr) << row.controlId;
        EXPECT_EQ(control->kind, row.control) << row.controlId;
        EXPECT_TRUE(bound.insert(row.controlId).second) << row.controlId << " bound twice";
        EXPECT_NE(row.store, nullptr);
        EXPECT_NE(row.show, nullptr);
    }
    for (const ControlTemplate& control : dialog.controls) {
        if (IsInput(control.kind)) {
            EXPECT_EQ(bound.count(control.id), 1u) << control.id << " is not bound";
        }
        // All controls of pages 2, 3, 4 and 6 start enabled and visible.
        if (allShown) {
            EXPECT_FALSE(control.Has(kInitiallyDisabled)) << control.id;
            EXPECT_FALSE(control.Has(kInitiallyHidden)) << control.id;
        }
    }
    for (const PageLabel& label : layout.labels) {
        ASSERT_NE(dialog.Find(label.id), nullptr) << label.id;
        // A label whose catalogue text comes out as "N/A" fails the check.
        EXPECT_NE(std::u16string(CatalogueText(label.text)), u"N/A") << label.id;
    }
    for (const PageList& list : layout.lists) {
        ASSERT_NE(dialog.Find(list.id), nullptr) << list.id;
        EXPECT_EQ(dialog.Find(list.id)->kind, ControlClass::ComboDropDownList) << list.id;
    }
    // Every record page must also have the record list box.
    ASSERT_NE(dialog.Find(kRecordListId), nullptr);
    EXPECT_EQ(dialog.Find(kRecordListId)->kind, ControlClass::ListBox);
}

TEST(PageTables, EveryRowNamesAControlOfItsKindAndEveryInputIsBound) {
    // The catalogue is filled first, because the label check reads its texts.
    FillLanguage(Language::English);
    CheckLayout(RelayPageTemplate(), RelayPageLayout());
    CheckLayout(InputsPageTemplate(), InputsPageLayout());
    CheckLayout(RfOutputsPageTemplate(), RfOutputsPageLayout());
    // The RF inputs page may start with controls disabled or hidden.
    CheckLayout(RfInputsPageTemplate(), RfInputsPageLayout(), false);
    CheckLayout(LinksPageTemplate(), LinksPageLayout());
}

TEST(PageTables, NameAndAddressEditsWriteCapitals) {
    // Each pair is a template and the id of an edit that must have the upper-case style.
    for (const auto& [dialog, id] : {std::pair{&RelayPageTemplate(), relay_page::kName},
                                     std::pair{&InputsPageTemplate(), inputs_page::kName},
                                     std::pair{&RfOutputsPageTemplate(), rf_outputs_page::kName},
                                     std::pair{&RfOutputsPageTemplate(), rf_outputs_page::kAddress}}) {
        ASSERT_NE(dialog->Find(id), nullptr);
        EXPECT_TRUE(dialog->Find(id)->Has(kUpperCase)) << dialog->resourceId << "/" << id;
    }
}

}  // namespace
}  // namespace korvan
