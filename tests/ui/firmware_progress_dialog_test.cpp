// The firmware progress window over the fake host: its texts, the 500 ms poll, the end with the
// upload's result, and Cancel and the close box.

#include "ui/firmware_progress_dialog.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "ops/firmware.h"
#include "text/catalogue.h"
#include "ui/templates/firmware_templates.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

// An upload whose progress and end the test sets.
struct ScriptedJob : UploadJob {
    // The test sets these directly, and the dialog reads them through the overrides at each tick.
    int percent = 0;
    bool finished = false;
    int exitCode = 0;
    int cancels = 0;
    int Percent() const override { return percent; }
    bool Finished() const override { return finished; }
    int ExitCode() const override { return exitCode; }
    // Counting calls lets tests check that Cancel ran exactly once, or never.
    void Cancel() override { ++cancels; }
};

// The window opens in the constructor and is destroyed in the destructor body. That happens before
// dialog, job and fake go, in reverse declaration order.
class FirmwareProgressTest : public ::testing::Test {
  protected:
    FirmwareProgressTest() { window = &fake.OpenWindow(FirmwareProgressTemplate(), dialog); }
    ~FirmwareProgressTest() override { fake.DestroyWindow(*window); }

    FakeHost fake;
    ScriptedJob job;
    FirmwareProgressDialog dialog{job};
    FakeDialog* window = nullptr;
};

// Resource id 126 is the progress template. Control 1000 is the bar, 1001 a centred text of the
// same width above it, and 1003 the Cancel push button below the bar.
TEST(FirmwareProgressTemplate, IsTheCentredWindowWithBarTextAndCancel) {
    const DialogTemplate* t = FindDialogTemplate(126);
    ASSERT_EQ(t, &FirmwareProgressTemplate());
    for (DialogStyle s : {kDialogCaption, kDialogSysMenu, kDialogCentered, kDialogModalFrame}) {
        EXPECT_TRUE(t->Has(s)) << s;
    }
    ASSERT_NE(t->Find(1000), nullptr);
    ASSERT_NE(t->Find(1001), nullptr);
    ASSERT_NE(t->Find(1003), nullptr);
    EXPECT_EQ(t->Find(1000)->kind, ControlClass::Progress);
    EXPECT_EQ(t->Find(1000)->rect.width, t->Find(1001)->rect.width);  // text centred over the bar
    EXPECT_TRUE(t->Find(1001)->Has(kAlignCenter));
    EXPECT_LT(t->Find(1001)->rect.y, t->Find(1000)->rect.y);
    EXPECT_LT(t->Find(1000)->rect.y, t->Find(1003)->rect.y);
    EXPECT_EQ(t->Find(1003)->kind, ControlClass::PushButton);
    EXPECT_EQ(t->Find(1003)->text, u"Cancel");
}

// Before any tick the text is empty, the bar spans 0 to 100 at 0, and the poll timer is already
// set.
TEST_F(FirmwareProgressTest, OpensEmptyWithItsTitleAndTheBarAtZero) {
    EXPECT_EQ(window->Title(), CatalogueText(TITLE_FW_UPGRADE));
    EXPECT_EQ(window->ItemText(kFirmwarePercentTextId), u"");
    EXPECT_EQ(window->ItemText(kFirmwareCancelId), u"Cancel");
    EXPECT_EQ(window->Control(kFirmwareProgressBarId).progressLowest, 0);
    EXPECT_EQ(window->Control(kFirmwareProgressBarId).progressHighest, 100);
    EXPECT_EQ(window->Control(kFirmwareProgressBarId).progress, 0);
    EXPECT_TRUE(window->HasTimer(kFirmwareProgressTimerId));
}

// Nothing changes at 499 ms; the first tick comes at 500, and each later tick copies Percent()
// into text and bar. Percent 130 shows as "100 %" with bar 100. The window stays open at 100 %
// while Finished() is false.
TEST_F(FirmwareProgressTest, ShowsThePercentageEvery500Milliseconds) {
    struct Step {
        int percent;
        const char16_t* text;
        int bar;
    };
    job.percent = 3;
    fake.AdvanceClock(499);
    EXPECT_EQ(window->ItemText(kFirmwarePercentTextId), u"");
    fake.AdvanceClock(1);
    EXPECT_EQ(window->ItemText(kFirmwarePercentTextId), u"3 %");
    EXPECT_EQ(window->Control(kFirmwareProgressBarId).progress, 3);
    for (const Step& step : {Step{42, u"42 %", 42}, Step{100, u"100 %", 100}, Step{130, u"100 %", 100}}) {
        job.percent = step.percent;
        fake.AdvanceClock(500);
        EXPECT_EQ(window->ItemText(kFirmwarePercentTextId), step.text);
        EXPECT_EQ(window->Control(kFirmwareProgressBarId).progress, step.bar);
        EXPECT_FALSE(window->Ended());
    }
    EXPECT_EQ(job.cancels, 0);
}

// The job is already finished before any tick, yet the window ends only at the 500 ms tick. Its
// result is the job's exit code, the last percentage stays shown and the timer is gone.
TEST_F(FirmwareProgressTest, EndsWithTheUploadsResultAtTheTickAfterItEnded) {
    job.percent = 57;
    job.finished = true;
    job.exitCode = kUploadNoSecondAnswer;
    fake.AdvanceClock(499);
    EXPECT_FALSE(window->Ended());
    fake.AdvanceClock(1);
    EXPECT_TRUE(window->Ended());
    EXPECT_EQ(window->Result(), kUploadNoSecondAnswer);
    EXPECT_EQ(window->ItemText(kFirmwarePercentTextId), u"57 %");
    EXPECT_FALSE(window->HasTimer(kFirmwareProgressTimerId));
}

// Each pass builds its own host, job and dialog. After one tick, either Cancel or the close box
// ends the window at once with kUploadCancelled, one Cancel call and no timer.
TEST_F(FirmwareProgressTest, CancelAndTheCloseBoxStopTheUploadAndEndAtOnce) {
    for (const bool closeBox : {false, true}) {
        FakeHost host;
        ScriptedJob running;
        running.percent = 31;
        FirmwareProgressDialog procedure(running);
        FakeDialog& w = host.OpenWindow(FirmwareProgressTemplate(), procedure);
        host.AdvanceClock(500);
        if (closeBox) {
            w.PressCloseBox();
        } else {
            w.Click(kFirmwareCancelId);
        }
        EXPECT_TRUE(w.Ended());
        EXPECT_EQ(w.Result(), kUploadCancelled);
        EXPECT_EQ(running.cancels, 1);
        EXPECT_TRUE(procedure.Cancelled());
        EXPECT_FALSE(w.HasTimer(kFirmwareProgressTimerId));
        // The window is destroyed before procedure, running and host leave scope at the end of the
        // pass.
        host.DestroyWindow(w);
    }
}

// Escape and Enter arrive as clicks on the standard cancel and OK ids. Unlike the dialog's own
// Cancel button, neither ends the window, cancels the job or stops the timer.
TEST_F(FirmwareProgressTest, IgnoresEscapeAndEnter) {
    window->SendCommand(kIdCancel, kBnClicked);  // the Escape key
    window->SendCommand(kIdOk, kBnClicked);      // the Enter key
    EXPECT_FALSE(window->Ended());
    EXPECT_EQ(job.cancels, 0);
    EXPECT_TRUE(window->HasTimer(kFirmwareProgressTimerId));
}

}  // namespace
}  // namespace korvan
