#pragma once

// Every field of a record page through its control into the image and back: the user changes one
// control, the page is left, and exactly the field's bytes have changed; the page then shows the
// value again. Each page's test gives the table of its fields.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui_fixture.h"

namespace korvan {

// The bytes of a TimeField of today (the fixed clock's date) at 0:minute:second.
inline std::vector<std::uint8_t> TimeBytes(int minute, int second) {
    const std::uint16_t values[8] = {
        2024, 5, 2, 14, 0, static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second), 0};
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t v : values) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return bytes;
}

// A text field's bytes: the characters and the terminator.
inline std::vector<std::uint8_t> TextBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// What the user does with one control, and the bytes the record then holds at `offset`.
struct FieldCase {
    enum Kind { Type, Choose, Click, Time } kind;
    int control;
    std::u16string_view typed = {};  // Type: the text that replaces the edit's
    int value = 0;                   // Choose: the list position; Time: minutes * 60 + seconds
    std::size_t offset = 0;
    std::vector<std::uint8_t> bytes = {};
    std::u16string_view shown = {};  // Type: the text shown afterwards
};

class FieldRoundTrip : public MainWindowTest {
  protected:
    FieldRoundTrip() { Open(); }
    FakeDialog& ShowRecord(int tab, int record) {
        main->SelectTab(kTabControlId, tab);
        FakeDialog& page = Page();
        if (record != 0) {
            page.Select(kRecordListId, record);
        }
        return page;
    }
    void LeavePage() { main->SelectTab(kTabControlId, 0); }

    // For each case on its own: from the same image, do the user's action on record `record` of the
    // page, leave the page, and find exactly the case's bytes changed; then the page shows the value
    // again when the record is selected.
    void Run(int tab, Section section, int record, const std::vector<FieldCase>& cases) {
        ShowRecord(tab, record);
        LeavePage();  // showing normalises the time fields: the image after one visit is the base
        const ConfigImage base = image;
        const SectionInfo& s = SectionOf(section);
        const std::size_t start = s.offset + static_cast<std::size_t>(record) * s.recordSize;
        for (const FieldCase& c : cases) {
            SCOPED_TRACE("control " + std::to_string(c.control));
            image = base;
            FakeDialog* page = &ShowRecord(tab, record);
            switch (c.kind) {
                case FieldCase::Type:
                    page->ReplaceText(c.control, c.typed);
                    break;
                case FieldCase::Choose:
                    page->Select(c.control, c.value);
                    break;
                case FieldCase::Click:
                    page->Click(c.control);
                    break;
                case FieldCase::Time:
                    page->ChooseTime(c.control, 0, c.value / 60, c.value % 60);
                    break;
            }
            LeavePage();
            for (std::size_t at = 0; at < kImageSize; ++at) {
                const bool inField = at >= start + c.offset && at < start + c.offset + c.bytes.size();
                const std::uint8_t expected = inField ? c.bytes[at - start - c.offset] : base.Data()[at];
                ASSERT_EQ(image.Data()[at], expected) << "image byte " << at;
            }
            page = &ShowRecord(tab, record);
            switch (c.kind) {
                case FieldCase::Type:
                    EXPECT_EQ(page->ItemText(c.control), c.shown);
                    break;
                case FieldCase::Choose:
                    EXPECT_EQ(page->Selection(c.control), c.value);
                    break;
                case FieldCase::Click:
                    EXPECT_TRUE(page->IsChecked(c.control));
                    break;
                case FieldCase::Time:
                    EXPECT_EQ(page->Time(c.control).minute, c.value / 60);
                    EXPECT_EQ(page->Time(c.control).second, c.value % 60);
                    break;
            }
            LeavePage();
        }
    }
};

}  // namespace korvan
