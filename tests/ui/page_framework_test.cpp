// The page pattern: record list, text filter, time range and normalisation, and the bindings
// between controls and fields, driven through a page with a record list.

#include <gtest/gtest.h>

#include "model/records.h"
#include "record_list_page.h"
#include "ui/text_convert.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

// The page factory is replaced before Open, which builds the pages, and tab 4 is then selected, so
// List() finds the record-list page that this factory supplies.
class RecordListPageTest : public MainWindowTest {
  protected:
    RecordListPageTest() {
        environment.pageFactory = PagesWithRecordList;
        Open();
        main->SelectTab(kTabControlId, 4);
    }
    FakeDialog& List() { return *fake.FindWindow(kRfOutputsDialogId); }
};

// Selecting record 6 first stores the name typed for record 2. Record 6 then shows its own name,
// "RF OUT7", since the names count from 1.
TEST_F(RecordListPageTest, ChangingTheRecordStoresTheShownOneFirst) {
    List().Select(kRecordListId, 2);
    List().ReplaceText(kTestNameId, u"GARAGE");
    List().Select(kRecordListId, 6);
    EXPECT_EQ(RfOutput(image, 2).name().Get(), "GARAGE");
    EXPECT_EQ(window.SelectedRecord(), 6);
    EXPECT_EQ(List().ItemText(kTestNameId), u"RF OUT7");
}

// Switching to tab 0 destroys the page, and that stores record 3, the one selected. Record 0,
// shown first, keeps its name.
TEST_F(RecordListPageTest, DestroyingThePageStoresTheSelectedRecord) {
    List().Select(kRecordListId, 3);
    List().ReplaceText(kTestNameId, u"PUMP");
    main->SelectTab(kTabControlId, 0);
    EXPECT_EQ(RfOutput(image, 3).name().Get(), "PUMP");
    EXPECT_EQ(RfOutput(image, 0).name().Get(), "RF OUT1");
}

// The picker allows 0:00:01 up to 1:00:00 on the fixed clock's date.
TEST_F(RecordListPageTest, TimePickersTakeTodaysRange) {
    const auto& range = List().Control(kTestRingTimeId).timeRange;
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, (TimeField{2024, 5, 2, 14, 0, 0, 1, 0}));
    EXPECT_EQ(range->second, (TimeField{2024, 5, 2, 14, 1, 0, 0, 0}));
}

// Showing record 5 writes the shown time back into the image. The date becomes today's and the
// milliseconds become 0. A time of 1:00:00 is brought down to 0:59:59, and an all-zero time is
// raised to 0:00:01.
TEST_F(RecordListPageTest, ShowingATimeNormalisesItInTheImage) {
    struct Case {
        TimeField stored;
        TimeField shown;
    };
    const Case cases[] = {
        {{2001, 1, 1, 1, 1, 0, 0, 0}, {2024, 5, 2, 14, 0, 59, 59, 0}},     // 1:00:00 becomes 0:59:59
        {{}, {2024, 5, 2, 14, 0, 0, 1, 0}},                                // all zero becomes 0:00:01
        {{1999, 9, 2, 9, 0, 12, 34, 56}, {2024, 5, 2, 14, 0, 12, 34, 0}},  // only the date changes
    };
    for (const Case& c : cases) {
        // The time is written while another record is shown, so selecting record 5 reads it from
        // the image.
        RfOutput(image, 5).ringTime().Set(c.stored);
        List().Select(kRecordListId, 5);
        EXPECT_EQ(List().Time(kTestRingTimeId), c.shown);
        EXPECT_EQ(RfOutput(image, 5).ringTime().Get(), c.shown);
        // Moving back to record 0 makes the next case's selection of record 5 show it anew.
        List().Select(kRecordListId, 0);
    }
}

// Code 7 is past the list, so nothing is selected, and storing no selection writes 255.
TEST_F(RecordListPageTest, SelectionCodeOutsideTheListShowsNothingAndStoresBackAs255) {
    RfOutput(image, 1).actuatorType().Set(7);
    List().Select(kRecordListId, 1);
    EXPECT_EQ(List().Selection(kTestTypeId), kNoSelection);
    List().Select(kRecordListId, 0);
    EXPECT_EQ(RfOutput(image, 1).actuatorType().Get(), 255);
}

// The New command shows record 5 again from the image, so "LOST" is neither kept on the page nor
// stored.
TEST_F(RecordListPageTest, NewShowsTheListsRecordAgainWithoutStoringEdits) {
    List().Select(kRecordListId, 5);
    List().ReplaceText(kTestNameId, u"LOST");
    main->ChooseMenu(kCmdNew);
    EXPECT_EQ(List().Selection(kRecordListId), 5);
    EXPECT_EQ(List().ItemText(kTestNameId), u"RF OUT6");
    EXPECT_EQ(RfOutput(image, 5).name().Get(), "RF OUT6");
}

TEST_F(RecordListPageTest, CharactersAbove127AreDroppedAndTheRestOfTheTextStays) {
    struct Case {
        std::u16string_view before;
        std::size_t caret;
        bool paste;
        std::u16string_view input;
        std::u16string_view after;
        std::size_t caretAfter;
    };
    const Case cases[] = {
        {u"abcdef", 3, false, u"\u00e9", u"abcdef", 3},          // typed in the middle
        {u"abcdef", 3, false, u"x\u00e9y", u"abcxydef", 5},     // typing goes on after it
        {u"abcdef", 3, true, u"xy\u20acz", u"abcxyzdef", 6},    // pasted with others
        {u"abcdef", 0, true, u"\u00f1\u00f1", u"abcdef", 0},     // pasted alone at the start
        {u"abcdef", 6, true, u"\u00e0-\u00e8", u"abcdef-", 7},   // at the end
    };
    for (const Case& c : cases) {
        List().ReplaceText(kTestNameId, c.before);
        List().PlaceCaret(kTestNameId, c.caret);
        if (c.paste) {
            List().Paste(kTestNameId, c.input);
        } else {
            List().Type(kTestNameId, c.input);
        }
        const std::string input(c.input.begin(), c.input.end());
        EXPECT_EQ(List().ItemText(kTestNameId), c.after) << input;
        EXPECT_EQ(List().Control(kTestNameId).caret, c.caretAfter) << input;
    }
    // Selecting record 1 stores the last case's text into record 0, the record shown since the
    // fixture opened the page.
    List().Select(kRecordListId, 1);
    EXPECT_EQ(RfOutput(image, 0).name().Get(), "abcdef-");
}

// TextFilter is called straight on a dialog whose procedure does nothing. Text made only of
// characters up to 127 keeps both its content and its caret.
TEST(TextFilterCase, SevenBitTextIsLeftAlone) {
    FakeHost fake;
    struct Nothing : DialogProcedure {
        bool OnInit(DialogHost&) override { return true; }
    } procedure;
    FakeDialog& dialog = fake.OpenWindow(kRecordListLayout, procedure);
    dialog.SetItemText(kTestNameId, u"plain ~ text");
    dialog.PlaceCaret(kTestNameId, 2);
    TextFilter(dialog, kTestNameId);
    EXPECT_EQ(dialog.ItemText(kTestNameId), u"plain ~ text");
    EXPECT_EQ(dialog.Control(kTestNameId).caret, 2u);
    fake.DestroyWindow(dialog);
}

// With the limit 65535, surrounding spaces are accepted, while empty, blank, non-digit and signed
// text give no value. Larger numbers, even twenty digits, give the limit.
TEST(NumberField, ParsesLikeAnUnsignedDialogItemAndKeepsLargeValuesAtTheLimit) {
    struct Case {
        std::u16string_view text;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {u"0", 0u},
        {u"65535", 65535u},
        {u"65536", 65535u},
        {u"70000", 65535u},
        {u" 42 ", 42u},
        {u"", std::nullopt},
        {u"  ", std::nullopt},
        {u"12a", std::nullopt},
        {u"-5", std::nullopt},
        {u"99999999999999999999", 65535u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseUnsignedField(c.text, 65535), c.value) << std::string(c.text.begin(), c.text.end());
    }
}

// Each byte from 1 to 255 converts to UTF-16 and back unchanged. The euro sign has no Latin-1 byte
// and becomes "?".
TEST(EightBitText, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(Latin1FromUtf16(Utf16FromLatin1(all)), all);
    EXPECT_EQ(Latin1FromUtf16(u"a\u20acb"), "a?b");
}

}  // namespace
}  // namespace korvan
