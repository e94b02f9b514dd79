// The firmware progress window on Qt widgets: the bar and the percentage move with the upload, the
// window ends with the upload's result, and Cancel, the close box and Escape behave as on Windows.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "ops/firmware.h"
#include "platform/qt/qt_ui_services.h"
#include "qt_test_support.h"
#include "ui/firmware_progress_dialog.h"
#include "ui/templates/firmware_templates.h"

namespace korvan {
namespace {

using test::WhenModalOpens;

// Each field is set by a test before the window runs; Cancel only counts its calls and never sets
// finished, so a test can check that the window asked exactly once and that the window, not the
// job, ended the run.
struct ScriptedJob : UploadJob {
    int percent = 0;
    bool finished = false;
    int exitCode = 0;
    int cancels = 0;
    int Percent() const override { return percent; }
    bool Finished() const override { return finished; }
    int ExitCode() const override { return exitCode; }
    void Cancel() override { ++cancels; }
};

// Finds a control by its object name "control_<id>" and type; a wrong name or type gives null,
// which is why the tests assert each control before using it.
template <class T>
T* ControlOf(QDialog* dialog, int id) {
    return dialog->findChild<T*>(QStringLiteral("control_%1").arg(id));
}

// The procedure is built from job, so job must stay declared above it to be constructed first.
class QtFirmwareProgressTest : public ::testing::Test {
  protected:
    QtUiServices services{nullptr};
    ScriptedJob job;
    FirmwareProgressDialog procedure{job};
};

TEST_F(QtFirmwareProgressTest, BarAndTextFollowTheUploadUntilCancel) {
    // Set before the run so that the first timer tick already reads 40.
    job.percent = 40;
    bool checked = false;
    // Runs once the window is the active modal widget, inside the loop that RunModalDialog is
    // still waiting in.
    WhenModalOpens<QDialog>([&](QDialog* dialog) {
        auto* bar = ControlOf<QProgressBar>(dialog, kFirmwareProgressBarId);
        auto* text = ControlOf<QLabel>(dialog, kFirmwarePercentTextId);
        auto* cancel = ControlOf<QPushButton>(dialog, kFirmwareCancelId);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(text->text(), QString());
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        // The first tick of the 500 ms timer shows the percentage.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 40; }, 5000));
        EXPECT_EQ(text->text(), QStringLiteral("40 %"));
        EXPECT_EQ(text->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        // Escape is ignored; Cancel ends the window.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        // Set before the click because the click ends the modal loop; a failed ASSERT above
        // returns from the lambda early and leaves this false.
        checked = true;
        cancel->click();
    });
    EXPECT_EQ(services.RunModalDialog(nullptr, FirmwareProgressTemplate(), procedure), kUploadCancelled);
    EXPECT_TRUE(checked);
    EXPECT_EQ(job.cancels, 1);
}

TEST_F(QtFirmwareProgressTest, EndsWithTheResultOnceTheUploadHasEnded) {
    // The job has already ended when the window opens, so no callback is needed: the window closes
    // by itself and returns the job's exit code, and zero cancels shows it did not take the cancel
    // path.
    job.percent = 100;
    job.finished = true;
    job.exitCode = kUploadSecondAnswerKind;
    EXPECT_EQ(services.RunModalDialog(nullptr, FirmwareProgressTemplate(), procedure), kUploadSecondAnswerKind);
    EXPECT_EQ(job.cancels, 0);
}

TEST_F(QtFirmwareProgressTest, TheCloseBoxCancels) {
    // Closing from outside must be treated like Cancel: same result and one Cancel call.
    WhenModalOpens<QDialog>([&](QDialog* dialog) { dialog->close(); });
    EXPECT_EQ(services.RunModalDialog(nullptr, FirmwareProgressTemplate(), procedure), kUploadCancelled);
    EXPECT_EQ(job.cancels, 1);
}

}  // namespace
}  // namespace korvan
