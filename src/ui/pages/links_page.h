#pragma once

// Page 6 (links): for each of the 14 inputs, three output actions when it closes and three when it
// opens. The record list and the output lists show the names the image holds when the page opens.

#include "model/records.h"
#include "ui/pages/record_page.h"

namespace korvan {

const RecordPageLayout<LinkRecord>& LinksPageLayout();

class LinksPage final : public RecordPage<LinkRecord> {
  public:
    explicit LinksPage(PageContext& context) : RecordPage(context, LinksPageLayout()) {}

  protected:
    // The lists of names, filled from the image after the framework's labels and lists.
    void InitControls() override;
    // The page has no edits.
    bool FiltersText() const override { return false; }
};

}  // namespace korvan
