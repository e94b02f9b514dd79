// Pages 0 and 1 driven as a user would: rows, enabling rules, and what reaches the image.

#include <gtest/gtest.h>

#include <functional>

#include "model/records.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

// ---- Page 0: incoming numbers

class IncomingNumbersPageTest : public MainWindowTest {
  protected:
    // Opens the main window, which shows page 0 first, and returns that page from the fake host.
    // The tests set the image before calling this because the page fills its controls from the
    // image when it is shown.
    FakeDialog& Open0() {
        Open();
        return *fake.FindWindow(kIncomingNumbersDialogId);
    }
    // Leaving the page stores it.
    void LeavePage() { main->SelectTab(kTabControlId, 1); }
};

// Record 4 is in use with priority code 2, and the page shows that code as list position 1.
// Unchecking box 1105 disables 1005 and 1035. On leaving, both inUse and priority are stored as 0,
// but the number text is kept.
TEST_F(IncomingNumbersPageTest, UncheckingARowDisablesItAndStoresNoPriorityButKeepsTheNumber) {
    IncomingNumber(image, 4).inUse().Set(1);
    IncomingNumber(image, 4).priority().Set(2);
    IncomingNumber(image, 4).number().Set("420601234567");
    FakeDialog& page = Open0();
    EXPECT_TRUE(page.IsChecked(1105));
    EXPECT_TRUE(page.IsEnabled(1005));
    EXPECT_EQ(page.Selection(1035), 1);

    // The box was checked because the record is in use, so this click unchecks it.
    page.Click(1105);
    EXPECT_FALSE(page.IsEnabled(1005));
    EXPECT_FALSE(page.IsEnabled(1035));
    // The image still holds the old values until this tab switch stores the page.
    LeavePage();
    EXPECT_EQ(IncomingNumber(image, 4).inUse().Get(), 0);
    EXPECT_EQ(IncomingNumber(image, 4).priority().Get(), 0);
    EXPECT_EQ(IncomingNumber(image, 4).number().Get(), "420601234567");
}

// With nothing set in the image, each row starts unchecked with its number and priority controls
// disabled. Each priority list still holds three entries, the third reading "3", with position 0
// chosen.
TEST_F(IncomingNumbersPageTest, StartsWithEveryRowClearAndThePriorityListsFilled) {
    FakeDialog& page = Open0();
    for (int row = 1; row <= kIncomingRows; ++row) {
        EXPECT_FALSE(page.IsChecked(IncomingRowBoxId(row))) << row;
        EXPECT_FALSE(page.IsEnabled(IncomingNumberId(row))) << row;
        EXPECT_FALSE(page.IsEnabled(IncomingPriorityId(row))) << row;
        ASSERT_EQ(page.ItemCount(IncomingPriorityId(row)), 3) << row;
        EXPECT_EQ(page.ItemString(IncomingPriorityId(row), 2), u"3");
        EXPECT_EQ(page.Selection(IncomingPriorityId(row)), 0) << row;
    }
    // Checking a row's box enables that row's own number edit and priority list.
    page.Click(1130);
    EXPECT_TRUE(page.IsEnabled(1030));
    EXPECT_TRUE(page.IsEnabled(1060));
}

// Row i + 1 shows record i. Codes 0 and 1 both show as position 0, code 2 as position 1, and every
// code from 3 up to 255 as position 2, so a code the list cannot name still lands on one of the
// three entries.
TEST_F(IncomingNumbersPageTest, PriorityCodesShowAsTheirListPosition) {
    const std::pair<std::uint8_t, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {255, 2}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        IncomingNumber(image, i).inUse().Set(1);
        IncomingNumber(image, i).priority().Set(cases[i].first);
    }
    FakeDialog& page = Open0();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(page.Selection(IncomingPriorityId(static_cast<int>(i) + 1)), cases[i].second)
            << "code " << int(cases[i].first);
    }
}

// Rows 11 to 13 hold records 10 to 12. Positions 0, 1 and 2 are stored as codes 1, 2 and 4, so
// each list position becomes one bit of the priority byte.
TEST_F(IncomingNumbersPageTest, ChosenPriorityAndTypedNumberReachTheImage) {
    FakeDialog& page = Open0();
    const std::uint8_t codes[] = {1, 2, 4};
    for (int position = 0; position < 3; ++position) {
        const int row = 11 + position;
        page.Click(IncomingRowBoxId(row));
        page.Select(IncomingPriorityId(row), position);
        page.Type(IncomingNumberId(row), u"+12-34");  // the digits-only field refuses "+" and "-"
    }
    page.Click(IncomingRowBoxId(20));
    page.Type(IncomingNumberId(20), u"12345678901234567");  // 17 digits: the field holds 15
    LeavePage();
    for (int position = 0; position < 3; ++position) {
        const auto number = IncomingNumber(image, static_cast<std::size_t>(10 + position));
        EXPECT_EQ(number.inUse().Get(), 1);
        EXPECT_EQ(number.priority().Get(), codes[position]);
        EXPECT_EQ(number.number().Get(), "1234");
    }
    // Row 20 is record 19; only the first fifteen of the seventeen typed digits reach the image.
    EXPECT_EQ(IncomingNumber(image, 19).number().Get(), "123456789012345");
}

// ---- Page 1: outgoing numbers and service settings

class OutgoingNumbersPageTest : public MainWindowTest {
  protected:
    // Page 1 exists only after its tab is selected, so it is looked up after the switch.
    FakeDialog& Open1() {
        Open();
        main->SelectTab(kTabControlId, 1);
        return *fake.FindWindow(kOutgoingNumbersDialogId);
    }
    // Returning to tab 0 is what stores page 1 into the image.
    void LeavePage() { main->SelectTab(kTabControlId, 0); }
};

// Unchecking box 1007 for record 1 disables the service box 1102 but leaves it checked. On
// leaving, inUse becomes 0 while serviceNumber keeps its 1.
TEST_F(OutgoingNumbersPageTest, ServiceBoxStaysCheckedAndStoredWhenItsRowIsCleared) {
    OutgoingNumber(image, 1).inUse().Set(1);
    OutgoingNumber(image, 1).serviceNumber().Set(1);
    FakeDialog& page = Open1();
    EXPECT_TRUE(page.IsEnabled(1102));
    page.Click(1007);
    EXPECT_FALSE(page.IsEnabled(1102));
    EXPECT_TRUE(page.IsChecked(1102));
    LeavePage();
    EXPECT_EQ(OutgoingNumber(image, 1).inUse().Get(), 0);
    EXPECT_EQ(OutgoingNumber(image, 1).serviceNumber().Get(), 1);
}

// For each rule, its controls start disabled, one click on the box enables all of them, and a
// second click disables them again. The rules run in order on one page, and each box is left
// unchecked before the next rule begins.
TEST_F(OutgoingNumbersPageTest, EachBoxEnablesItsControls) {
    struct Rule {
        int box;
        std::vector<int> controls;
    };
    const Rule rules[] = {
        {1006, {1061, 1101, 1005, 1030, 1039}},
        {1008, {1063, 1103, 1043, 1015, 1017}},
        {1011, {1066, 1106, 1023, 1027, 1028}},
        {1024, {1033}},
        {1025, {1034}},
        {1026, {1035, 1012, 1013}},
        {1029, {1032}},
    };
    FakeDialog& page = Open1();
    for (const Rule& rule : rules) {
        for (int id : rule.controls) {
            EXPECT_FALSE(page.IsEnabled(id)) << rule.box << " -> " << id;
        }
        page.Click(rule.box);
        for (int id : rule.controls) {
            EXPECT_TRUE(page.IsEnabled(id)) << rule.box << " -> " << id;
        }
        page.Click(rule.box);
        for (int id : rule.controls) {
            EXPECT_FALSE(page.IsEnabled(id)) << rule.box << " -> " << id;
        }
    }
    // The gateway name edit belongs to no box and stays enabled after all the clicking.
    EXPECT_TRUE(page.IsEnabled(kGatewayNameId));
}

// Each static text is compared word for word with the text the page set. Item 1003 holds only the
// pound sign.
TEST_F(OutgoingNumbersPageTest, LabelsComeFromTheCatalogue) {
    FakeDialog& page = Open1();
    EXPECT_EQ(page.ItemText(1004), u"Service number");
    EXPECT_EQ(page.ItemText(1000), u"Service function");
    EXPECT_EQ(page.ItemText(1001), u"Code for ascertaining credit:");
    EXPECT_EQ(page.ItemText(1002), u"Name of GSM gateway");
    EXPECT_EQ(page.ItemText(1003), u"\u00a3");
    EXPECT_EQ(page.ItemText(1031), u"Priority");
    EXPECT_EQ(page.ItemText(1024), u"Send SMS after restoration of GSM signal after failing");
    EXPECT_EQ(page.ItemText(1025), u"Send SMS upon power restoration following power failure");
    EXPECT_EQ(page.ItemText(1026), u"Send SMS after credit drops below:");
    EXPECT_EQ(page.ItemText(1029), u"Send SMS when battery voltage drops");
}

// With the caret at 4, between "GATE" and "WAY", the "ř" is dropped and "X" goes in at 4. The
// caret then moves one place to 5, and the stored name matches what is shown.
TEST_F(OutgoingNumbersPageTest, TypedCharacterAbove127IsDroppedAndTheRestKept) {
    FakeDialog& page = Open1();
    page.ReplaceText(kGatewayNameId, u"GATEWAY");
    page.PlaceCaret(kGatewayNameId, 4);
    page.Type(kGatewayNameId, u"\u0159X");  // "ř" is dropped; "X" goes where the caret was
    EXPECT_EQ(page.ItemText(kGatewayNameId), u"GATEXWAY");
    EXPECT_EQ(page.Control(kGatewayNameId).caret, 5u);
    LeavePage();
    EXPECT_EQ(Service(image).gatewayName().Get(), "GATEXWAY");
}

// Values above 65535 are stored as 65535 rather than wrapped, and empty text is stored as 0.
TEST_F(OutgoingNumbersPageTest, CreditThresholdIsReadAsAnUnsignedNumber) {
    const std::pair<std::u16string_view, std::uint16_t> cases[] = {
        {u"0", 0}, {u"150", 150}, {u"65535", 65535}, {u"65536", 65535}, {u"70000", 65535}, {u"", 0}};
    // The low-credit flag is set before the page is opened, since the page reads it when shown.
    Service(image).smsFlags().Set(kSmsLowCredit);
    FakeDialog* page = &Open1();
    for (const auto& [typed, stored] : cases) {
        page->ReplaceText(kCreditThresholdId, typed);
        LeavePage();
        EXPECT_EQ(Service(image).creditThreshold().Get(), stored) << std::string(typed.begin(), typed.end());
        // Coming back to tab 1 shows the page again from the image, and the page is then looked up
        // anew rather than reused through the old pointer.
        main->SelectTab(kTabControlId, 1);
        page = fake.FindWindow(kOutgoingNumbersDialogId);
    }
    // The last case stored 0 from empty text, and showing it again gives "0", not an empty edit.
    EXPECT_EQ(page->ItemText(kCreditThresholdId), u"0");
}

// Leading zeros are no part of the number and take none of the five digits the edit allows; what
// goes beyond five significant digits is refused as it is typed or pasted.
TEST_F(OutgoingNumbersPageTest, CreditThresholdTypedWithLeadingZerosIsThatNumber) {
    // Each case holds a name for the trace, the user's action, the text the edit then shows and
    // the value stored on leaving.
    struct Case {
        const char* name;
        std::function<void(FakeDialog&)> act;
        std::u16string shown;
        std::uint16_t stored;
    };
    const Case cases[] = {
        {"typed", [](FakeDialog& p) { p.Type(kCreditThresholdId, u"000250"); }, u"250", 250},
        {"pasted", [](FakeDialog& p) { p.Paste(kCreditThresholdId, u"0000000250"); }, u"250", 250},
        {"zeros only", [](FakeDialog& p) { p.Type(kCreditThresholdId, u"0000"); }, u"0", 0},
        {"a sixth digit is refused", [](FakeDialog& p) { p.Type(kCreditThresholdId, u"123456"); }, u"12345",
         12345},
        {"a zero before the number",
         [](FakeDialog& p) {
             // "250" is typed, then the caret goes to the start and "00" goes before the number.
             // "7" is then typed after those zeros, and the edit shows "7250": the zeros count as
             // no digit and are gone.
             p.Type(kCreditThresholdId, u"250");
             p.PlaceCaret(kCreditThresholdId, 0);
             p.Type(kCreditThresholdId, u"00");
             p.Type(kCreditThresholdId, u"7");
         },
         u"7250", 7250},
        {"too large keeps the largest value", [](FakeDialog& p) { p.Type(kCreditThresholdId, u"0099999"); },
         u"99999", 65535},
    };
    // The flag is set once, before the single Open, and the page is shown again after every case
    // from the image that the previous case stored.
    Service(image).smsFlags().Set(kSmsLowCredit);
    Open1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaving and reselecting the tab after each case shows the page again, so it is looked up
        // each time.
        FakeDialog& page = *fake.FindWindow(kOutgoingNumbersDialogId);
        // Emptying the edit lets each action start from no text, whatever the previous case
        // stored.
        page.ReplaceText(kCreditThresholdId, u"");
        c.act(page);
        EXPECT_EQ(page.ItemText(kCreditThresholdId), c.shown);
        LeavePage();
        EXPECT_EQ(Service(image).creditThreshold().Get(), c.stored);
        main->SelectTab(kTabControlId, 1);
    }
}

// Six records alternate in use, with priority bytes whose top four bits match no box, and record 3
// is a service number. The SMS flags carry 0x30 beside the named flags. Showing the page and
// leaving it must leave the image byte for byte as it was.
TEST_F(OutgoingNumbersPageTest, ShowingAndStoringKeepsEveryFieldAndTheUnusedFlagBits) {
    for (std::size_t i = 0; i < 6; ++i) {
        const auto number = OutgoingNumber(image, i);
        number.inUse().Set(static_cast<std::uint8_t>(i % 2));
        number.priorities().Set(static_cast<std::uint8_t>(0xF0 | i));  // bits above the three boxes
        number.serviceNumber().Set(i == 3 ? 1 : 0);
        number.number().Set("60" + std::to_string(i));
    }
    const auto service = Service(image);
    service.smsFlags().Set(0x30 | kSmsPowerRestored | kSmsLowBattery);
    service.creditThreshold().Set(300);
    service.creditCode().Set("*101#");
    service.gatewayName().Set("HOUSE");
    service.signalRestoredSms().Set("signal back");
    service.powerRestoredSms().Set("power back");
    service.lowCreditSms().Set("credit low");
    service.lowBatterySms().Set("battery low");
    const ConfigImage before = image;

    FakeDialog& page = Open1();
    // According to the rule table, 1034 follows box 1025 and 1033 follows box 1024. Only one of
    // the two is enabled by the flags set here.
    EXPECT_TRUE(page.IsEnabled(1034));
    EXPECT_FALSE(page.IsEnabled(1033));
    EXPECT_TRUE(page.IsChecked(1016));  // row 4, priority 2: bit 1 of 0xF3
    LeavePage();
    // Unused bits, numbers of rows not in use and every text come back unchanged.
    EXPECT_EQ(image, before);
}

// ---- Both pages

// An edit takes no more characters than its field holds, so what the user sees is what is stored.
TEST_F(MainWindowTest, EveryEditOfPages0And1TakesNoMoreThanItsFieldHolds) {
    for (int i = 0; i < kIncomingRows; ++i) {
        IncomingNumber(image, static_cast<std::size_t>(i)).inUse().Set(1);
    }
    for (int i = 0; i < kOutgoingNumbers; ++i) {
        OutgoingNumber(image, static_cast<std::size_t>(i)).inUse().Set(1);
    }
    Service(image).smsFlags().Set(kSmsSignalRestored | kSmsPowerRestored | kSmsLowCredit | kSmsLowBattery);
    Open();
    const std::u16string typed(300, u'1');  // a digit, so digits-only edits take it too
    const std::pair<int, const DialogTemplate*> pages[] = {{0, &IncomingNumbersTemplate()},
                                                           {1, &OutgoingNumbersTemplate()}};
    for (const auto& [tab, layout] : pages) {
        main->SelectTab(kTabControlId, tab);
        std::vector<std::pair<int, std::u16string>> shown;
        for (const ControlTemplate& control : layout->controls) {
            // Only edits the user can write to are tested; static texts and read-only edits are
            // skipped.
            if (control.kind != ControlClass::Edit || control.Has(kReadOnly)) {
                continue;
            }
            ASSERT_TRUE(Page().IsEnabled(control.id)) << control.id;
            Page().Paste(control.id, typed);
            // 300 characters is more than any field takes, so every edit must cut the paste short.
            EXPECT_LT(Page().ItemText(control.id).size(), typed.size()) << control.id;
            shown.emplace_back(control.id, Page().ItemText(control.id));
        }
        // Page 0 must have at least one edit per incoming row. Page 1 must have at least one per
        // outgoing number, plus seven more.
        EXPECT_GE(static_cast<int>(shown.size()), tab == 0 ? kIncomingRows : kOutgoingNumbers + 7);
        main->SelectTab(kTabControlId, 1 - tab);  // stores the page
        main->SelectTab(kTabControlId, tab);      // and shows it again from the image
        for (const auto& [id, text] : shown) {
            EXPECT_EQ(Page().ItemText(id), text) << "edit " << id;
        }
    }
}

}  // namespace
}  // namespace korvan
