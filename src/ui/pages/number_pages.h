#pragma once

// Page 0 (incoming numbers) and page 1 (outgoing numbers and service settings): each shows its whole
// section at once and has no record list.

#include "ui/pages/page.h"

namespace korvan {

class IncomingNumbersPage : public Page {
  public:
    using Page::Page;
    void Store(std::uint8_t record) override;

  protected:
    void InitControls() override;
    void Show(std::uint8_t record) override;
    bool OnControlCommand(int controlId, int notifyCode) override;
    // The number fields take digits only; the page does not filter its edits.
    bool FiltersText() const override { return false; }
};

class OutgoingNumbersPage : public Page {
  public:
    using Page::Page;
    void Store(std::uint8_t record) override;

  protected:
    void InitControls() override;
    void Show(std::uint8_t record) override;
    bool OnControlCommand(int controlId, int notifyCode) override;
    void OnEditUpdate(int controlId) override;
};

}  // namespace korvan
