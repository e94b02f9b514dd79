#pragma once

// Page 5 (RF inputs): one RF input at a time. Choosing a sensor type is itself a device command for
// the types whose address the gateway learns from the air: the page opens the gateway, passes the
// password gate and runs the detector search.

#include "model/records.h"
#include "ui/pages/record_page.h"

namespace korvan {

const RecordPageLayout<RfInputRecord>& RfInputsPageLayout();

class RfInputsPage final : public RecordPage<RfInputRecord> {
  public:
    explicit RfInputsPage(PageContext& context) : RecordPage(context, RfInputsPageLayout()) {}

  protected:
    void InitControls() override;
    // The sensor type decides which controls are shown; zone members have no reaction of their own.
    void AfterShow(std::uint8_t record) override;
    // An ARM/DISARM key fob belongs to no report or zone.
    void AfterStore(std::uint8_t record) override;
    // A new sensor type chosen by the user.
    bool OnRuleCommand(int controlId, int notifyCode) override;

  private:
    void ChangeSensorType();
    void ShowSensorGroup(bool show);
};

}  // namespace korvan
