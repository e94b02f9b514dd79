// Layout of page 6 (links): the inputs on the left, the group of closing actions and the group of
// opening actions beside it. Each action is a wide output list with the narrow function list and
// the time picker under it.

#include <array>

#include "ui/templates/links_page.h"
#include "ui/templates/page_frame.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

using C = ControlClass;
namespace l = links_page;

constexpr int kGroupTop = 6;
constexpr int kGroupWidth = 166;
constexpr int kRowPitch = 54;

constexpr std::size_t kControlCount = 1 + 2 * (1 + 3 * 3);

constexpr void AddGroup(std::array<ControlTemplate, kControlCount>& c, std::size_t& n, int left, int group,
                        std::u16string_view title, const int (&targets)[3], const int (&functions)[3],
                        const int (&times)[3]) {
    c[n++] = {group, C::GroupBox, title, {left, kGroupTop, kGroupWidth, 176}};
    for (int a = 0; a < 3; ++a) {
        const int y = kGroupTop + 16 + a * kRowPitch;
        c[n++] = {targets[a], C::ComboDropDownList, u"", {left + 8, y, 150, 120}, kTabStop};
        c[n++] = {functions[a], C::ComboDropDownList, u"", {left + 8, y + 18, 90, 80}, kTabStop};
        c[n++] = {times[a], C::TimePicker, u"", {left + 104, y + 18, 54, 12}, kTabStop};
    }
}

constexpr std::array<ControlTemplate, kControlCount> MakeControls() {
    std::array<ControlTemplate, kControlCount> c{};
    std::size_t n = 0;
    c[n++] = {kRecordListId, C::ListBox, u"", {8, 8, 96, 180}, kTabStop};
    AddGroup(c, n, 110, l::kClosingGroup, u"Action for closing input", l::kCloseTarget, l::kCloseFunction,
             l::kCloseTime);
    AddGroup(c, n, 110 + kGroupWidth + 6, l::kOpeningGroup, u"Action for opening input", l::kOpenTarget,
             l::kOpenFunction, l::kOpenTime);
    if (n != c.size()) {
        throw "the control count of page 6 does not match its table";  // a compile-time error
    }
    return c;
}

constexpr auto kControls = MakeControls();
constexpr DialogTemplate kLinksPage = PageFrame(kLinksDialogId, kControls);

}  // namespace

const DialogTemplate& LinksPageTemplate() {
    return kLinksPage;
}

}  // namespace korvan
