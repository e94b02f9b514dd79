#pragma once

#include <array>
#include <memory>

#include "text/catalogue_ids.h"
#include "ui/pages/page.h"
#include "ui/templates/template_types.h"
#include "ui/templates/templates.h"

namespace korvan {

inline constexpr int kPageCount = 10;

// PageIndex -> the page's dialog and the name on its tab.
struct PageInfo {
    int dialogId;
    TextId name;
};
inline constexpr std::array<PageInfo, kPageCount> kPageTable = {{
    {kIncomingNumbersDialogId, TAB_INCOMING},
    {kOutgoingNumbersDialogId, TAB_OUTGOING},
    {kRelayDialogId, TAB_RELAY},
    {kInputsDialogId, TAB_INPUTS},
    {kRfOutputsDialogId, TAB_RF_OUTPUTS},
    {kRfInputsDialogId, TAB_RF_INPUTS},
    {kLinksDialogId, TAB_LINKS},
    {kStatusReportingDialogId, TAB_REPORTING},
    {kArmDisarmDialogId, TAB_ARM_DISARM},
    {kTavrelActionsDialogId, TAB_TAVREL},
}};

// A page procedure and the layout it is built from.
struct PageInstance {
    std::unique_ptr<Page> page;
    const DialogTemplate* layout = nullptr;
};

// The page of a PageIndex (0 to 9); empty for any other index.
PageInstance CreatePage(int pageIndex, PageContext& context);

// A page without controls: its frame is empty, and it shows
// and stores nothing, so the image keeps those sections as they are.
class FramePage : public Page {
  public:
    using Page::Page;
    void Store(std::uint8_t /*record*/) override {}

  protected:
    void Show(std::uint8_t /*record*/) override {}
};

}  // namespace korvan
