/*
 * Implements the data-driven helpers of record pages. They fill labels, drop-down lists and the
 * record list from the catalogue, and apply the rule by which one drop-down list limits another.
 */
#include "ui/pages/record_page.h"

#include <string>

#include "text/catalogue.h"
#include "ui/templates/templates.h"
#include "ui/text_convert.h"

namespace korvan {

bool ApplyListReset(DialogHost& host, const ListReset& rule, int controlId) {
    if (controlId != rule.governing && controlId != rule.governed) {
        return false;
    }
    // Both positions are read from the host after the command, so a change in either list is
    // checked against the current governing choice.
    const int governing = host.Selection(rule.governing);
    if (governing < 0 || static_cast<std::size_t>(governing) >= rule.highestAllowed.size()) {
        // No limit applies here, but the command is still reported as handled because it came from
        // one of the rule's lists.
        return true;
    }
    const int highest = rule.highestAllowed[static_cast<std::size_t>(governing)];
    const int governed = host.Selection(rule.governed);
    // With highestAllowed {3, kOnlyReset} and resetTo 0: governing 0 with governed 5 resets to 0,
    // while governed -1 (none) stays. Governing 1 resets any governed choice but 0, including
    // none.
    const bool refused = highest == ListReset::kOnlyReset ? governed != rule.resetTo : governed > highest;
    if (refused) {
        host.SetSelection(rule.governed, rule.resetTo);
    }
    return true;
}

std::u16string ListItemText(const ListItem& item) {
    return item.fixed.empty() ? std::u16string(CatalogueText(item.text)) : std::u16string(item.fixed);
}

void SetPageLabels(DialogHost& host, std::span<const PageLabel> labels) {
    for (const PageLabel& label : labels) {
        host.SetItemText(label.id, CatalogueText(label.text));
    }
}

void FillPageLists(DialogHost& host, std::span<const PageList> lists) {
    for (const PageList& list : lists) {
        for (const ListItem& item : list.items) {
            const int position = host.AddItem(list.id, ListItemText(item));
            // The data goes to the position AddItem reports for the new item.
            host.SetItemData(list.id, position, item.data);
        }
    }
}

void FillRecordList(DialogHost& host, const RecordListTexts& texts, std::size_t records) {
    // Explicit texts win, and `records` is then ignored: the list has one item per text.
    if (!texts.texts.empty()) {
        for (TextId text : texts.texts) {
            host.AddItem(kRecordListId, CatalogueText(text));
        }
        return;
    }
    if (texts.prefix == TextId{}) {
        return;  // the page fills its record list itself
    }
    // Items are numbered from 1, while list position n-1 stands for record n-1.
    for (std::size_t n = 1; n <= records; ++n) {
        host.AddItem(kRecordListId,
                     CatalogueText(texts.prefix) + FormatUnsigned(static_cast<std::uint32_t>(n)));
    }
}

}  // namespace korvan
