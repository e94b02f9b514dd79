// Page 6 (links) driven as a user would: every action field through its control, the names in the
// lists, time normalisation, and nothing reaching the image before the page stores.

#include <gtest/gtest.h>

#include "model/records.h"
#include "page_round_trip.h"
#include "ui/templates/links_page.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

namespace l = links_page;
// Index of the links page in the main window's tab control.
constexpr int kLinksTab = 6;

// For the time cases the entered value is a count of seconds: 61 gives TimeBytes(1, 1) and 45 * 60
// + 30 gives TimeBytes(45, 30). The time fields are checked 16 bytes apart, from 12 up to 92.
TEST_F(FieldRoundTrip, Links) {
    using F = FieldCase;
    // The last link, RF input 10's, ends the section at 6923.
    Run(kLinksTab, Section::Links, 13,
        {
            {F::Choose, l::kCloseTarget[0], {}, 3, 0, {3}},
            {F::Choose, l::kCloseTarget[1], {}, 1, 1, {1}},
            {F::Choose, l::kCloseTarget[2], {}, 12, 2, {12}},
            {F::Choose, l::kOpenTarget[0], {}, 2, 3, {2}},
            {F::Choose, l::kOpenTarget[1], {}, 7, 4, {7}},
            {F::Choose, l::kOpenTarget[2], {}, 11, 5, {11}},
            {F::Choose, l::kCloseFunction[0], {}, 1, 6, {1}},
            {F::Choose, l::kCloseFunction[1], {}, 4, 7, {4}},
            {F::Choose, l::kCloseFunction[2], {}, 5, 8, {5}},
            {F::Choose, l::kOpenFunction[0], {}, 2, 9, {2}},
            {F::Choose, l::kOpenFunction[1], {}, 3, 10, {3}},
            {F::Choose, l::kOpenFunction[2], {}, 1, 11, {1}},
            {F::Time, l::kCloseTime[0], {}, 10, 12, TimeBytes(0, 10)},
            {F::Time, l::kCloseTime[1], {}, 20 * 60, 28, TimeBytes(20, 0)},
            {F::Time, l::kCloseTime[2], {}, 59 * 60 + 59, 44, TimeBytes(59, 59)},
            {F::Time, l::kOpenTime[0], {}, 61, 60, TimeBytes(1, 1)},
            {F::Time, l::kOpenTime[1], {}, 45 * 60 + 30, 76, TimeBytes(45, 30)},
            {F::Time, l::kOpenTime[2], {}, 2, 92, TimeBytes(0, 2)},
        });
    // Fourteen links of 108 bytes take 1512 bytes, so a section starting at 5412 ends at byte
    // 6923.
    EXPECT_EQ(SectionOf(Section::Links).offset + 14 * 108 - 1, 6923u);
}

class LinksPageTest : public MainWindowTest {
  protected:
    // Every test here starts with the main window open.
    LinksPageTest() { Open(); }
    FakeDialog& ShowLinks() {
        main->SelectTab(kTabControlId, kLinksTab);
        return Page();
    }
    // Switching to tab 0 makes the links page store, as leaving any tab does.
    void LeavePage() { main->SelectTab(kTabControlId, 0); }
};

TEST_F(LinksPageTest, ListsShowTheNamesTheImageHoldsWhenThePageOpens) {
    Relay(image, 1).name().Set("PUMP");
    RfOutput(image, 9).name().Set("SIREN");
    WiredInput(image, 0).name().Set("DOOR");
    RfInput(image, 9).name().Set("SMOKE \xC9");  // 8-bit names show as their Latin-1 characters
    FakeDialog& page = ShowLinks();
    // Target lists hold "Not selected", two relays and then ten RF outputs: 1 + 2 + 10 = 13
    // entries. Relay 1 is entry 2 and RF output 9 is entry 12.
    for (const int list : {l::kCloseTarget[0], l::kCloseTarget[2], l::kOpenTarget[1]}) {
        ASSERT_EQ(page.ItemCount(list), 13) << list;
        EXPECT_EQ(page.ItemString(list, 0), u"Not selected");
        EXPECT_EQ(page.ItemString(list, 1), u"OUT1");
        EXPECT_EQ(page.ItemString(list, 2), u"PUMP");
        EXPECT_EQ(page.ItemString(list, 3), u"RF OUT1");
        EXPECT_EQ(page.ItemString(list, 12), u"SIREN");
    }
    ASSERT_EQ(page.ItemCount(l::kOpenFunction[2]), 6);
    EXPECT_EQ(page.ItemString(l::kOpenFunction[2], 3), u"Impulse relay");
    // The record list holds four wired inputs and then ten RF inputs, so RF input 9 is entry 13.
    // Names not set in the image show their defaults, such as "IN4".
    ASSERT_EQ(page.ItemCount(kRecordListId), 14);
    EXPECT_EQ(page.ItemString(kRecordListId, 0), u"DOOR");
    EXPECT_EQ(page.ItemString(kRecordListId, 3), u"IN4");
    EXPECT_EQ(page.ItemString(kRecordListId, 4), u"RF IN1");
    EXPECT_EQ(page.ItemString(kRecordListId, 13), u"SMOKE \u00c9");
    EXPECT_EQ(page.ItemText(l::kClosingGroup), u"Action for closing input");
    EXPECT_EQ(page.ItemText(l::kOpeningGroup), u"Action for opening input");
}

TEST_F(LinksPageTest, TimesAreNormalisedWhenTheLinkIsShown) {
    // Link 2's 1:00:00 comes back as 0:59:59. The 7 in the last field of its close time is
    // dropped.
    Link(image, 2).openTime(1).Set(TimeField{2001, 2, 3, 4, 1, 0, 0, 0});     // 1:00:00
    Link(image, 2).closeTime(0).Set(TimeField{2001, 2, 3, 4, 0, 30, 15, 7});  // 0:30:15 stays
    FakeDialog& page = ShowLinks();
    // A new image: every picker of the first link shows 0:00:01.
    for (int a = 0; a < 3; ++a) {
        // The date fields shown do not come from the image, which is why 2024 replaces 2001 in the
        // checks below.
        EXPECT_EQ(page.Time(l::kCloseTime[a]), (TimeField{2024, 5, 2, 14, 0, 0, 1, 0}));
        EXPECT_EQ(page.Time(l::kOpenTime[a]), (TimeField{2024, 5, 2, 14, 0, 0, 1, 0}));
    }
    page.Select(kRecordListId, 2);
    EXPECT_EQ(page.Time(l::kOpenTime[1]), (TimeField{2024, 5, 2, 14, 0, 59, 59, 0}));
    // The normalised times are in the image right after link 2 is shown, before any other
    // selection stores the page.
    EXPECT_EQ(Link(image, 2).openTime(1).Get(), (TimeField{2024, 5, 2, 14, 0, 59, 59, 0}));
    EXPECT_EQ(Link(image, 2).closeTime(0).Get(), (TimeField{2024, 5, 2, 14, 0, 30, 15, 0}));
}

TEST_F(LinksPageTest, ChangesReachTheImageOnlyWhenThePageStores) {
    FakeDialog& page = ShowLinks();
    page.Select(kRecordListId, 5);
    // A copy taken while link 5 is on screen; the control changes below must leave the image equal
    // to it.
    const ConfigImage shown = image;
    page.Select(l::kCloseTarget[1], 4);
    page.Select(l::kOpenFunction[0], 5);
    page.ChooseTime(l::kOpenTime[2], 0, 33, 3);
    EXPECT_EQ(image, shown);
    // Choosing another link stores link 5, and only now do the three changes appear.
    page.Select(kRecordListId, 6);
    EXPECT_EQ(Link(image, 5).closeTarget(1).Get(), 4);
    EXPECT_EQ(Link(image, 5).openFunction(0).Get(), 5);
    EXPECT_EQ(Link(image, 5).openTime(2).Get().minute, 33);
}

TEST_F(LinksPageTest, ACodeOutsideItsListShowsNothingAndIsStoredAs255) {
    // Target lists end at entry 12 and function lists at entry 5, so 13 and 6 have no entry.
    Link(image, 0).closeTarget(2).Set(13);
    Link(image, 0).openFunction(1).Set(6);
    FakeDialog& page = ShowLinks();
    EXPECT_EQ(page.Selection(l::kCloseTarget[2]), kNoSelection);
    EXPECT_EQ(page.Selection(l::kOpenFunction[1]), kNoSelection);
    LeavePage();
    // A control with no selection is stored as 255.
    EXPECT_EQ(Link(image, 0).closeTarget(2).Get(), 255);
    EXPECT_EQ(Link(image, 0).openFunction(1).Get(), 255);
}

}  // namespace
}  // namespace korvan
