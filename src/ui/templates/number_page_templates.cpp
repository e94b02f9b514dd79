// Layouts of page 0 (incoming numbers, dialog 102) and page 1 (outgoing numbers and service
// settings, dialog 103).

#include <array>

#include "ui/templates/page_frame.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

using C = ControlClass;

// ---- Page 0: three columns of ten rows; each row a check box, the number and the priority list.
constexpr std::array<std::u16string_view, kIncomingRows> kIncomingRowTexts = {
    u"  1. +", u"  2. +", u"  3. +", u"  4. +", u"  5. +", u"  6. +", u"  7. +", u"  8. +",
    u"  9. +", u" 10. +", u" 11. +", u" 12. +", u" 13. +", u" 14. +", u" 15. +", u" 16. +",
    u" 17. +", u" 18. +", u" 19. +", u" 20. +", u" 21. +", u" 22. +", u" 23. +", u" 24. +",
    u" 25. +", u" 26. +", u" 27. +", u" 28. +", u" 29. +", u" 30. +"};

// Rows 1 to 10 go in the column at x 8, rows 11 to 20 at 156 and rows 21 to 30 at 304; a row's
// controls reach x + 140, which leaves 8 units before the next column.
constexpr int kColumnLeft[3] = {8, 156, 304};
constexpr int kFirstRowTop = 12;
// The tenth row of a column lies at y = 12 + 9 * 21 = 201, and its edit ends at 213, inside the
// page height of 230.
constexpr int kRowPitch = 21;

// Each row fills three consecutive slots: its check box, its number edit and its priority list.
// The column index (row - 1) / 10 must stay below 3, so a row above 30 would read past
// kColumnLeft, and in constant evaluation that fails the build.
constexpr std::array<ControlTemplate, 3 * kIncomingRows> MakeIncomingControls() {
    std::array<ControlTemplate, 3 * kIncomingRows> controls{};
    for (int row = 1; row <= kIncomingRows; ++row) {
        // Row 14: (14 - 1) / 10 = 1 gives x 156, and (14 - 1) % 10 = 3 gives y = 12 + 3 * 21 = 75.
        const int x = kColumnLeft[(row - 1) / 10];
        const int y = kFirstRowTop + ((row - 1) % 10) * kRowPitch;
        // Row 14 gets slots 39, 40 and 41.
        const std::size_t at = static_cast<std::size_t>(3 * (row - 1));
        // The box sits one unit lower so that its text lines up with the 12-high edit. kGroupStart
        // starts a new tab-key group at every row.
        controls[at] = {IncomingRowBoxId(row),
                        C::CheckBox,
                        kIncomingRowTexts[static_cast<std::size_t>(row - 1)],
                        {x, y + 1, 36, 10},
                        kTabStop | kGroupStart};
        // Only digits can be typed here, so the leading "+" is part of the check box label and not
        // of the number.
        controls[at + 1] = {IncomingNumberId(row),
                            C::Edit,
                            u"",
                            {x + 38, y, 70, 12},
                            kDigitsOnly | kAutoScroll | kTabStop | kInitiallyDisabled};
        // The height of 60 includes the opened list, as for every drop-down list.
        controls[at + 2] = {IncomingPriorityId(row),
                            C::ComboDropDownList,
                            u"",
                            {x + 112, y, 28, 60},
                            kTabStop | kInitiallyDisabled};
    }
    return controls;
}

constexpr auto kIncomingControls = MakeIncomingControls();

// ---- Page 1: six number rows on the left, the service functions on the right.
constexpr std::array<std::u16string_view, 6> kOutgoingRowTexts = {u" 1. +", u" 2. +", u" 3. +",
                                                                  u" 4. +", u" 5. +", u" 6. +"};
// The priority boxes of a row take the first three of these texts, and the service boxes take all
// six.
constexpr std::array<std::u16string_view, 6> kNumberedBoxTexts = {u"  1.", u"  2.", u"  3.",
                                                                  u"  4.", u"  5.", u"  6."};

constexpr int kOutgoingFirstRowTop = 24;
constexpr int kOutgoingRowPitch = 17;
constexpr int kPriorityBoxLeft = 128;
// The priority boxes of a row sit at x 128, 152 and 176, each 22 wide, so they end at 198, before
// the group box at 206.
constexpr int kPriorityBoxPitch = 24;

// 6 rows of 5 controls, the two headings, 6 service boxes, the group box and its 14 controls.
constexpr std::size_t kOutgoingControlCount = 6 * 5 + 2 + 6 + 1 + 14;

// n counts the slots written so far. The order of the writes is the order of the controls in the
// table, and in a Win32 dialog template that order is also the tab order.
constexpr std::array<ControlTemplate, kOutgoingControlCount> MakeOutgoingControls() {
    std::array<ControlTemplate, kOutgoingControlCount> c{};
    std::size_t n = 0;
    // The heading is aligned with the first priority box, above row 1 at y 24.
    c[n++] = {kPriorityLabelId, C::Static, u"Priority", {kPriorityBoxLeft, 10, 72, 8}};
    for (int row = 1; row <= 6; ++row) {
        // Row 6 is at y = 24 + 5 * 17 = 109, so its controls end at 121, above the label at 132.
        const int y = kOutgoingFirstRowTop + (row - 1) * kOutgoingRowPitch;
        c[n++] = {OutgoingRowBoxId(row),
                  C::CheckBox,
                  kOutgoingRowTexts[static_cast<std::size_t>(row - 1)],
                  {8, y + 1, 32, 10},
                  kTabStop | kGroupStart};
        c[n++] = {OutgoingNumberId(row),
                  C::Edit,
                  u"",
                  {42, y, 80, 12},
                  kDigitsOnly | kAutoScroll | kTabStop | kInitiallyDisabled};
        for (int p = 1; p <= 3; ++p) {
            c[n++] = {OutgoingPriorityBoxId(row, p),
                      C::CheckBox,
                      kNumberedBoxTexts[static_cast<std::size_t>(p - 1)],
                      {kPriorityBoxLeft + (p - 1) * kPriorityBoxPitch, y + 1, 22, 10},
                      kTextLeft | kTabStop | kInitiallyDisabled};
        }
    }
    c[n++] = {kServiceNumberLabelId, C::Static, u"Service number", {8, 132, 190, 8}};
    for (int row = 1; row <= 6; ++row) {
        // The six service boxes share one line at x 8, 40, ... 168, and the last one ends at 196.
        c[n++] = {OutgoingServiceBoxId(row),
                  C::CheckBox,
                  kNumberedBoxTexts[static_cast<std::size_t>(row - 1)],
                  {8 + (row - 1) * 32, 144, 28, 10},
                  kTextLeft | kTabStop | kInitiallyDisabled};
    }

    // The group spans x 206 to 445 and y 6 to 222, inside the 451 x 230 page.
    c[n++] = {kServiceFunctionGroupId, C::GroupBox, u"Service function", {206, 6, 239, 216}};
    // Each SMS check box starts enabled, while the edit under it, indented 12 units, starts
    // disabled.
    c[n++] = {kSmsSignalRestoredBoxId,
              C::CheckBox,
              u"Send SMS after restoration of GSM signal after failing",
              {214, 20, 226, 10},
              kTabStop};
    c[n++] = {
        kSignalRestoredSmsId, C::Edit, u"", {226, 32, 212, 12}, kAutoScroll | kTabStop | kInitiallyDisabled};
    c[n++] = {kSmsPowerRestoredBoxId,
              C::CheckBox,
              u"Send SMS upon power restoration following power failure",
              {214, 50, 226, 10},
              kTabStop};
    c[n++] = {
        kPowerRestoredSmsId, C::Edit, u"", {226, 62, 212, 12}, kAutoScroll | kTabStop | kInitiallyDisabled};
    c[n++] = {kSmsLowBatteryBoxId,
              C::CheckBox,
              u"Send SMS when battery voltage drops",
              {214, 80, 226, 10},
              kTabStop};
    c[n++] = {
        kLowBatterySmsId, C::Edit, u"", {226, 92, 212, 12}, kAutoScroll | kTabStop | kInitiallyDisabled};
    c[n++] = {kSmsLowCreditBoxId,
              C::CheckBox,
              u"Send SMS after credit drops below:",
              {214, 111, 174, 10},
              kTabStop};
    c[n++] = {kCreditThresholdId,
              C::Edit,
              u"",
              {390, 110, 30, 12},
              kDigitsOnly | kAutoScroll | kTabStop | kInitiallyDisabled};
    // The currency sign sits just right of the threshold edit, which ends at 420.
    c[n++] = {kCurrencyLabelId, C::Static, u"\u00a3", {420, 112, 18, 8}};
    c[n++] = {
        kLowCreditSmsId, C::Edit, u"", {226, 126, 212, 12}, kAutoScroll | kTabStop | kInitiallyDisabled};
    c[n++] = {kCreditCodeLabelId, C::Static, u"Code for ascertaining credit:", {214, 148, 142, 8}};
    c[n++] = {kCreditCodeId, C::Edit, u"", {358, 146, 80, 12}, kAutoScroll | kTabStop | kInitiallyDisabled};
    c[n++] = {kGatewayNameLabelId, C::Static, u"Name of GSM gateway", {214, 170, 224, 8}};
    // Unlike the other edits of the group, the gateway name does not start disabled.
    c[n++] = {kGatewayNameId, C::Edit, u"", {214, 182, 224, 12}, kAutoScroll | kTabStop};
    // The count is 1 + 6 * 5 + 1 + 6 + 1 + 14 = 53. A shortfall reaches this throw, and an excess
    // writes past the array; in constant evaluation both stop compilation.
    if (n != c.size()) {
        throw "the control count of page 1 does not match its table";  // a compile-time error
    }
    return c;
}

constexpr auto kOutgoingControls = MakeOutgoingControls();

// Every slot of the table is filled: a zero id would mean the count above is wrong.
constexpr bool AllFilled(std::span<const ControlTemplate> controls) {
    for (const ControlTemplate& c : controls) {
        if (c.id == 0) {
            return false;
        }
    }
    return true;
}
static_assert(AllFilled(kIncomingControls));
static_assert(AllFilled(kOutgoingControls));

// The spans point into namespace-scope constant arrays, so they stay valid for the whole run.
constexpr DialogTemplate kIncomingNumbers = PageFrame(kIncomingNumbersDialogId, kIncomingControls);
constexpr DialogTemplate kOutgoingNumbers = PageFrame(kOutgoingNumbersDialogId, kOutgoingControls);

}  // namespace

const DialogTemplate& IncomingNumbersTemplate() {
    return kIncomingNumbers;
}
const DialogTemplate& OutgoingNumbersTemplate() {
    return kOutgoingNumbers;
}

}  // namespace korvan
