#pragma once

// Page 2 (relays), page 3 (wired inputs) and page 4 (RF outputs): one record at a time, chosen in
// the record list, each described by its table of bindings.

#include "model/records.h"
#include "ui/pages/record_page.h"

namespace korvan {

// The page descriptions, for the pages below and for the checks of their tables.
const RecordPageLayout<RelayRecord>& RelayPageLayout();
const RecordPageLayout<WiredInputRecord>& InputsPageLayout();
const RecordPageLayout<RfOutputRecord>& RfOutputsPageLayout();

class RelayPage final : public RecordPage<RelayRecord> {
  public:
    explicit RelayPage(PageContext& context) : RecordPage(context, RelayPageLayout()) {}
};

// An input that belongs to an ARM/DISARM zone has no reaction of its own: its reaction list, action
// list and number boxes are shown disabled; its texts and name stay editable.
class InputsPage final : public RecordPage<WiredInputRecord> {
  public:
    explicit InputsPage(PageContext& context) : RecordPage(context, InputsPageLayout()) {}

  protected:
    void AfterShow(std::uint8_t record) override;
};

// The actuator type limits the ringing function: "Not used" allows only "None", DK-10 only "None",
// "ON" and "OFF" (the list reset of the page's layout).
class RfOutputsPage final : public RecordPage<RfOutputRecord> {
  public:
    explicit RfOutputsPage(PageContext& context) : RecordPage(context, RfOutputsPageLayout()) {}
};

}  // namespace korvan
