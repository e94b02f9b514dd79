/*
 * Builds the page procedure for a tab index and pairs it with the dialog layout that kPageTable
 * names at that index. Indexes 0 to 9 each map to their own page class. An index outside
 * 0..kPageCount-1 gives an instance with neither page nor layout, so callers must check both
 * members before use.
 */
#include "ui/pages/page_table.h"

#include "ui/pages/io_pages.h"
#include "ui/pages/links_page.h"
#include "ui/pages/number_pages.h"
#include "ui/pages/report_zone_tavrel_pages.h"
#include "ui/pages/rf_inputs_page.h"

namespace korvan {

PageInstance CreatePage(int pageIndex, PageContext& context) {
    // Checked before kPageTable is indexed, since the table has exactly kPageCount entries.
    if (pageIndex < 0 || pageIndex >= kPageCount) {
        return {};
    }
    PageInstance instance;
    instance.layout = FindDialogTemplate(kPageTable[static_cast<std::size_t>(pageIndex)].dialogId);
    // The case numbers follow kPageTable's order, so each page class is built with the dialog and
    // tab name of the same index.
    switch (pageIndex) {
        case 0:
            instance.page = std::make_unique<IncomingNumbersPage>(context);
            break;
        case 1:
            instance.page = std::make_unique<OutgoingNumbersPage>(context);
            break;
        case 2:
            instance.page = std::make_unique<RelayPage>(context);
            break;
        case 3:
            instance.page = std::make_unique<InputsPage>(context);
            break;
        case 4:
            instance.page = std::make_unique<RfOutputsPage>(context);
            break;
        case 5:
            instance.page = std::make_unique<RfInputsPage>(context);
            break;
        case 6:
            instance.page = std::make_unique<LinksPage>(context);
            break;
        case 7:
            instance.page = std::make_unique<StatusReportingPage>(context);
            break;
        case 8:
            instance.page = std::make_unique<ArmDisarmPage>(context);
            break;
        case 9:
            instance.page = std::make_unique<TavrelActionsPage>(context);
            break;
        default:
            instance.page = std::make_unique<FramePage>(context);
            break;
    }
    return instance;
}

}  // namespace korvan
