#pragma once

// The pattern every configuration page follows. A page shows one record of the image (pages 0 and 1:
// their whole sections) and holds no data of its own: what is on screen reaches the image only through
// Store, and Load shows what the image holds.

#include <cstdint>
#include <functional>
#include <optional>

#include "model/config_image.h"
#include "model/fields.h"
#include "ui/clock.h"
#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"

namespace korvan {

// The device commands that pages start; the main window's device controller carries them out.
class PageDeviceCommands {
  public:
    virtual ~PageDeviceCommands() = default;
    // RF inputs page: re-opens the gateway (a warning owned by `page` when it is absent), passes
    // the password gate and searches for the sensor of RF input k (0..9) in a window owned by
    // `page`. On return the input holds the found address, or sensor type 0 with its NC bits set.
    // False when no search took place (no gateway, no password).
    virtual bool SearchDetector(DialogHost& page, int k) = 0;
    // Tavrel page: re-opens the gateway and sends Tavrel action t (0..9); the messages are owned
    // by `page`. Nothing in the image changes.
    virtual void AssignTavrel(DialogHost& page, int t) = 0;
};

// The range of every time picker of a page: 0:00:01 to 1:00:00 of today (UTC).
struct PageTimeRange {
    TimeField lowest;
    TimeField highest;
};
PageTimeRange MakePageTimeRange(const TimeField& nowUtc);

// What all pages share; owned by the main window.
struct PageContext {
    ConfigImage& image;
    // SelectedRecord: the index of the record a page with a record list shows.
    std::uint8_t& selectedRecord;
    const Clock& clock;
    // PageBackgroundBrush: the colour of every page's background, 0xRRGGBB.
    std::uint32_t backgroundColour = 0xFFFFFF;
    // The device commands, for pages that talk to the gateway (nullptr in tests of a page alone).
    PageDeviceCommands* devices = nullptr;
};

// Keeps an edit's text 7-bit: every character above code 127 is dropped and the rest of the text
// stays, with the caret where it was among the characters kept.
void TextFilter(DialogHost& host, int editId);

class Page : public DialogProcedure {
  public:
    explicit Page(PageContext& context) : context_(context) {}

    // WM_INITDIALOG: labels and lists, the time range, SelectedRecord 0 on pages with a record list,
    // then the first record.
    bool OnInit(DialogHost& host) final;
    // Text filter, record change and the page's enabling rules.
    bool OnCommand(int controlId, int notifyCode) final;
    // The shown record goes into the image before the controls disappear.
    void OnDestroy() final;
    std::optional<std::uint32_t> BackgroundColour() const final { return context_.backgroundColour; }

    // StorePage: copies the controls into record `record` of the page's section; a page without a
    // record list stores all its records and ignores `record`.
    virtual void Store(std::uint8_t record) = 0;
    // LoadPage: selects `record` in the record list, fills every control from the image and applies
    // the enabling rules. Showing may rewrite fields of the image (time fields are normalised).
    void Load(std::uint8_t record);

    virtual bool HasRecordList() const { return false; }
    // The record a reload shows: the record list's selection, 0 on pages without one.
    std::uint8_t RecordListSelection() const;

  protected:
    // Labels from the catalogue and the items of the lists, before the first record is shown.
    virtual void InitControls() {}
    // Fills the controls from record `record` and applies the enabling rules.
    virtual void Show(std::uint8_t record) = 0;
    // A command from one of the page's own controls (enabling rules); true when handled.
    virtual bool OnControlCommand(int /*controlId*/, int /*notifyCode*/) { return false; }
    // Typing into one of the page's edits (EN_UPDATE), after TextFilter.
    virtual void OnEditUpdate(int /*controlId*/) {}
    // Whether typing into the page's edits runs TextFilter.
    virtual bool FiltersText() const { return true; }

    DialogHost& Host() const { return *host_; }
    ConfigImage& Image() const { return context_.image; }
    PageContext& Context() const { return context_; }
    const PageTimeRange& TimeRange() const { return timeRange_; }

  private:
    void ChangeRecord();

    PageContext& context_;
    DialogHost* host_ = nullptr;
    PageTimeRange timeRange_{};
};

}  // namespace korvan
