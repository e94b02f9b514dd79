#include "ui/pages/links_page.h"

#include <array>

#include "text/catalogue.h"
#include "ui/templates/links_page.h"
#include "ui/templates/templates.h"
#include "ui/text_convert.h"

namespace korvan {
namespace {

namespace l = links_page;

constexpr std::array<PageLabel, 2> kLinksLabels = {{
    {l::kClosingGroup, LNK_LBL_CLOSING_ACTION},
    {l::kOpeningGroup, LNK_LBL_OPENING_ACTION},
}};

// The functions of a link action; the code is the position.
constexpr std::array<ListItem, 6> kLinkFunctions = {{
    {LNK_ACTION_NONE},
    {LNK_ACTION_ON},
    {LNK_ACTION_OFF},
    {LNK_ACTION_IMPULSE},
    {LNK_ACTION_DELAY_OFF},
    {LNK_ACTION_DELAY_ON},
}};
constexpr std::array<PageList, 6> kLinksLists = {{
    {l::kCloseFunction[0], kLinkFunctions},
    {l::kCloseFunction[1], kLinkFunctions},
    {l::kCloseFunction[2], kLinkFunctions},
    {l::kOpenFunction[0], kLinkFunctions},
    {l::kOpenFunction[1], kLinkFunctions},
    {l::kOpenFunction[2], kLinkFunctions},
}};

using L = LinkRecord;
// Stored list by list (all targets of the closing actions, then of the opening actions, then the
// functions, then the times); shown action by action.
constexpr std::array<Binding<L>, 18> kLinksBindings = {{
    //                                                control             store show
    BindSelectionCode<&L::closeTarget, 0>(l::kCloseTarget[0], 1, 1),
    BindSelectionCode<&L::openTarget, 0>(l::kOpenTarget[0], 2, 1),
    BindSelectionCode<&L::closeFunction, 0>(l::kCloseFunction[0], 3, 1),
    BindSelectionCode<&L::openFunction, 0>(l::kOpenFunction[0], 4, 1),
    BindTime<&L::closeTime, 0>(l::kCloseTime[0], 5, 1),
    BindTime<&L::openTime, 0>(l::kOpenTime[0], 6, 1),
    BindSelectionCode<&L::closeTarget, 1>(l::kCloseTarget[1], 1, 2),
    BindSelectionCode<&L::openTarget, 1>(l::kOpenTarget[1], 2, 2),
    BindSelectionCode<&L::closeFunction, 1>(l::kCloseFunction[1], 3, 2),
    BindSelectionCode<&L::openFunction, 1>(l::kOpenFunction[1], 4, 2),
    BindTime<&L::closeTime, 1>(l::kCloseTime[1], 5, 2),
    BindTime<&L::openTime, 1>(l::kOpenTime[1], 6, 2),
    BindSelectionCode<&L::closeTarget, 2>(l::kCloseTarget[2], 1, 3),
    BindSelectionCode<&L::openTarget, 2>(l::kOpenTarget[2], 2, 3),
    BindSelectionCode<&L::closeFunction, 2>(l::kCloseFunction[2], 3, 3),
    BindSelectionCode<&L::openFunction, 2>(l::kOpenFunction[2], 4, 3),
    BindTime<&L::closeTime, 2>(l::kCloseTime[2], 5, 3),
    BindTime<&L::openTime, 2>(l::kOpenTime[2], 6, 3),
}};

}  // namespace

const RecordPageLayout<LinkRecord>& LinksPageLayout() {
    static constexpr RecordPageLayout<LinkRecord> layout{kLinksLabels, kLinksLists, {}, kLinksBindings};
    return layout;
}

void LinksPage::InitControls() {
    RecordPage::InitControls();
    DialogHost& host = Host();
    // An item's position in an output list is the OutputRef: none, the relays, the RF outputs.
    for (const int list : {l::kCloseTarget[0], l::kCloseTarget[1], l::kCloseTarget[2], l::kOpenTarget[0],
                           l::kOpenTarget[1], l::kOpenTarget[2]}) {
        host.AddItem(list, CatalogueText(LNK_NOT_SELECTED));
        for (std::size_t r = 0; r < kRelays; ++r) {
            host.AddItem(list, Utf16FromLatin1(Relay(Image(), r).name().Get()));
        }
        for (std::size_t k = 0; k < kRfOutputs; ++k) {
            host.AddItem(list, Utf16FromLatin1(RfOutput(Image(), k).name().Get()));
        }
    }
    // The links follow the inputs: wired inputs 1 to 4, then RF inputs 1 to 10.
    for (std::size_t k = 0; k < kWiredInputs; ++k) {
        host.AddItem(kRecordListId, Utf16FromLatin1(WiredInput(Image(), k).name().Get()));
    }
    for (std::size_t k = 0; k < kRfInputs; ++k) {
        host.AddItem(kRecordListId, Utf16FromLatin1(RfInput(Image(), k).name().Get()));
    }
}

}  // namespace korvan
