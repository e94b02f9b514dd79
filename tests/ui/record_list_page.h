#pragma once

// A small page with a record list over the RF outputs, for the parts of the page framework that
// pages 0 and 1 do not use: the record list, time pickers and selection codes.

#include <array>

#include "model/records.h"
#include "ui/pages/page.h"
#include "ui/pages/page_bindings.h"
#include "ui/pages/page_table.h"
#include "ui/templates/page_frame.h"
#include "ui/templates/templates.h"

namespace korvan {

inline constexpr int kTestNameId = 2001;
inline constexpr int kTestRingTimeId = 2002;
inline constexpr int kTestTypeId = 2003;

inline constexpr std::array<ControlTemplate, 4> kRecordListControls = {{
    {kRecordListId, ControlClass::ListBox, u"", {8, 8, 80, 200}, kTabStop},
    {kTestNameId, ControlClass::Edit, u"", {100, 8, 100, 12}, kAutoScroll | kTabStop},
    {kTestRingTimeId, ControlClass::TimePicker, u"", {100, 28, 60, 12}, kTabStop},
    {kTestTypeId, ControlClass::ComboDropDownList, u"", {100, 48, 80, 60}, kTabStop},
}};
inline constexpr DialogTemplate kRecordListLayout = PageFrame(kRfOutputsDialogId, kRecordListControls);

class RecordListPage : public Page {
  public:
    using Page::Page;
    bool HasRecordList() const override { return true; }
    void Store(std::uint8_t record) override {
        const RfOutputRecord r = RfOutput(Image(), record);
        StoreText(Host(), kTestNameId, r.name());
        StoreTime(Host(), kTestRingTimeId, r.ringTime());
        r.actuatorType().Set(SelectionCode(Host(), kTestTypeId));
    }

  protected:
    void InitControls() override {
        for (char16_t n = u'1'; n <= u'9'; ++n) {
            Host().AddItem(kRecordListId, std::u16string(u"RF output ") + n);
        }
        Host().AddItem(kRecordListId, u"RF output 10");
        for (const char16_t* type : {u"Not used", u"DK-10", u"DK5x"}) {
            Host().AddItem(kTestTypeId, type);
        }
        Host().SetTimeRange(kTestRingTimeId, TimeRange().lowest, TimeRange().highest);
    }
    void Show(std::uint8_t record) override {
        const RfOutputRecord r = RfOutput(Image(), record);
        ShowText(Host(), kTestNameId, r.name());
        ShowTime(Host(), kTestRingTimeId, r.ringTime(), TimeRange());
        ShowSelectionCode(Host(), kTestTypeId, r.actuatorType().Get());
    }
};

// The tool's pages, with the record list page in place of page 4.
inline PageInstance PagesWithRecordList(int pageIndex, PageContext& context) {
    if (pageIndex == 4) {
        return {std::make_unique<RecordListPage>(context), &kRecordListLayout};
    }
    return CreatePage(pageIndex, context);
}

}  // namespace korvan
