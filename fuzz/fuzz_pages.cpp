// A configuration file may hold any bytes. Every page of the tool shows such an image and stores it
// back on the fake host: nothing crashes, the fake host sees no use a real host would refuse, bytes
// that no page edits stay as they are, and once the pages have shown and stored a record, showing
// and storing it again changes nothing (a file saved twice is the same file), record by record and
// over a whole pass through all pages.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fake_host.h"
#include "fuzz_check.h"
#include "model/config_image.h"
#include "ui/clock.h"
#include "text/catalogue.h"
#include "ui/pages/page_table.h"
#include "ui/templates/templates.h"

namespace {

using korvan::ConfigImage;

// The tests' date, so that the seeds taken from their fixtures show their times as they are.
class FixedClock : public korvan::Clock {
  public:
    korvan::TimeField NowUtc() const override { return {2024, 5, 2, 14, 10, 20, 30, 400}; }
};

// The window the pages live in: a tab control and nothing else.
class TabWindow : public korvan::DialogProcedure {
  public:
    bool OnInit(korvan::DialogHost& /*host*/) override { return true; }
};
constexpr std::array<korvan::ControlTemplate, 1> kTabControls = {{
    {korvan::kTabControlId, korvan::ControlClass::Tab, u"", {0, 0, 453, 245}, korvan::kTabStop},
}};
constexpr korvan::DialogTemplate kTabWindowLayout = {korvan::kMainWindowDialogId,
                                                     u"",
                                                     {0, 0, 455, 250},
                                                     u"Ms Shell Dlg",
                                                     8,
                                                     korvan::kDialogCaption | korvan::kDialogVisible,
                                                     kTabControls};

// The record count of a page: the items of its record list, 1 without one.
int RecordCount(korvan::FakeDialog& page) {
    return page.HasControl(korvan::kRecordListId) ? page.ItemCount(korvan::kRecordListId) : 1;
}

// One pass through every page of the page table: each record shown and stored, then shown and
// stored again, which must change nothing. Leaving the page stores its shown record once more.
void PassThroughAllPages(korvan::FakeHost& fake, korvan::FakeDialog& window, korvan::PageContext& context) {
    for (int index = 0; index < korvan::kPageCount; ++index) {
        korvan::PageInstance instance = korvan::CreatePage(index, context);
        FUZZ_CHECK(instance.page != nullptr && instance.layout != nullptr);
        korvan::DialogHost* host =
            fake.CreateChildDialog(window, korvan::kTabControlId, *instance.layout, *instance.page);
        FUZZ_CHECK(host != nullptr);
        korvan::FakeDialog& page = *fake.FindWindow(instance.layout->resourceId);
        const int records = RecordCount(page);
        FUZZ_CHECK(records >= 1 && records <= 255);
        for (int r = 0; r < records; ++r) {
            const auto record = static_cast<std::uint8_t>(r);
            context.selectedRecord = record;
            instance.page->Load(record);
            instance.page->Store(record);
            const ConfigImage once = context.image;
            instance.page->Load(record);
            instance.page->Store(record);
            FUZZ_CHECK(context.image == once);
        }
        const ConfigImage beforeLeaving = context.image;
        fake.DestroyChildDialog(host);
        FUZZ_CHECK(context.image == beforeLeaving);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    korvan::FillLanguage(korvan::Language::English);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As a file is read: its bytes from the start, zero where it ends early (an 8 KiB file).
    ConfigImage image;
    std::copy_n(data, std::min(size, korvan::kImageSize), image.Data().begin());
    const ConfigImage file = image;

    const FixedClock clock;
    std::uint8_t selectedRecord = 0;
    korvan::PageContext context{.image = image, .selectedRecord = selectedRecord, .clock = clock};
    korvan::FakeHost fake;
    TabWindow procedure;
    korvan::FakeDialog& window = fake.OpenWindow(kTabWindowLayout, procedure);

    PassThroughAllPages(fake, window, context);
    // The bytes after the last section belong to no page.
    const korvan::SectionInfo& reserved = korvan::SectionOf(korvan::Section::Reserved);
    FUZZ_CHECK(std::equal(file.Data().begin() + static_cast<std::ptrdiff_t>(reserved.offset), file.Data().end(),
                          image.Data().begin() + static_cast<std::ptrdiff_t>(reserved.offset)));

    // A second pass over what the first one stored changes nothing.
    const ConfigImage stored = image;
    PassThroughAllPages(fake, window, context);
    FUZZ_CHECK(image == stored);

    fake.DestroyWindow(window);
    return 0;
}
