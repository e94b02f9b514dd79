#pragma once

// Page 7 (status reports), page 8 (ARM/DISARM zones) and page 9 (Tavrel actions): each shows one
// record of its section, chosen in the record list.

#include "ui/pages/page.h"

namespace korvan {

class StatusReportingPage : public Page {
  public:
    using Page::Page;
    bool HasRecordList() const override { return true; }
    void Store(std::uint8_t record) override;

  protected:
    void InitControls() override;
    void Show(std::uint8_t record) override;
    // Every click on the page applies the limit of five items.
    bool OnControlCommand(int controlId, int notifyCode) override;

  private:
    // At most five inputs and outputs together, key fobs never; see the .cpp for the order of steps.
    void ApplyReportLimit();
};

class ArmDisarmPage : public Page {
  public:
    using Page::Page;
    bool HasRecordList() const override { return true; }
    void Store(std::uint8_t record) override;

  protected:
    void InitControls() override;
    void Show(std::uint8_t record) override;
    bool OnControlCommand(int /*controlId*/, int /*notifyCode*/) override { return true; }
};

class TavrelActionsPage : public Page {
  public:
    using Page::Page;
    bool HasRecordList() const override { return true; }
    void Store(std::uint8_t record) override;

  protected:
    void InitControls() override;
    void Show(std::uint8_t record) override;
    bool OnControlCommand(int controlId, int notifyCode) override;
};

}  // namespace korvan
