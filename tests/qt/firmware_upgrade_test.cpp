// "Upgrade firmware" in the real main window over the simulated gateway (1 ms per report): the file
// dialog, the progress window moving with the upload, the success message, and the image on the
// gateway. With KORVAN_SCREENSHOT_DIR set, the progress window is saved there at about 40 %.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <sstream>

#include "link/report_link.h"
#include "model/defaults.h"
#include "ops/firmware.h"
#include "ops/password.h"
#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_ui_services.h"
#include "qt_test_support.h"
#include "sim/gateway_simulator.h"
#include "ui/clock.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
#include "ui/templates/firmware_templates.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

// Its language id is what ChooseLanguage in SetUp receives, so the titles and messages compared
// below are the texts of that language.
class EnglishSystem : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override { return 0x0409; }
};

// Calls `action` with the first modal window named `objectName` once it is open.
void WhenWindowOpens(const QString& objectName, std::function<void(QWidget*)> action, int attempts = 3000) {
    // Polls every 5 ms and schedules itself again with one attempt fewer, moving the action along;
    // hence the mutable lambda. 3000 attempts wait at least 15 s, after which it stops silently
    // and the action never runs.
    QTimer::singleShot(5, [objectName, action = std::move(action), attempts]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->objectName() == objectName && modal->isVisible()) {
            action(modal);
        } else if (attempts > 0) {
            WhenWindowOpens(objectName, std::move(action), attempts - 1);
        }
    });
}

GatewaySimulatorOptions SlowGateway() {
    GatewaySimulatorOptions options;
    // The same password is written into the link's password field in the test.
    options.password = "1234";
    options.latency = std::chrono::milliseconds(1);
    return options;
}

class QtFirmwareUpgradeTest : public ::testing::Test {
  protected:
    // The language is chosen before MainWindow is built, and the setting file lives in the
    // temporary folder, so each run starts from defaults and leaves nothing behind.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        environment.settingFile = folder.filePath(QStringLiteral("korvan.ini")).toStdString();
        environment.discoveryStreams = {&discoveryOut, &discoveryErr};
        ChooseLanguage(systemLanguage, SettingFileAtPath(environment.settingFile));
        ResetToDefaults(image);
        window = std::make_unique<MainWindow>(environment, image);
        host = services.OpenDialog(nullptr, MainWindowTemplate(), *window);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        // A test may already have closed the main window, so HostOf is checked before closing; the
        // link is stopped afterwards in every case.
        if (services.HostOf(host) != nullptr) {
            services.CloseDialog(host);
        }
        link.Stop();
    }

    QTemporaryDir folder;
    std::ostringstream discoveryOut;
    std::ostringstream discoveryErr;
    // Member order matters: the enumerator is made from gateway, link uses linkMessages, which
    // uses services, and environment takes all of them, so each must be declared above what uses
    // it.
    std::shared_ptr<GatewaySimulator> gateway = std::make_shared<GatewaySimulator>(SlowGateway());
    std::unique_ptr<HidEnumerator> enumerator = GatewaySimulator::MakeEnumerator(gateway);
    QtUiServices services{FindMenuTemplate};
    LinkMessageBoxes linkMessages{services};
    ReportLink link{&linkMessages};
    EnglishSystem systemLanguage;
    SystemClock clock;
    MainWindowEnvironment environment{services, link, *enumerator, systemLanguage, clock, {}, &linkMessages};
    ConfigImage image;
    std::unique_ptr<MainWindow> window;
    QtDialogHost* host = nullptr;
};

TEST_F(QtFirmwareUpgradeTest, AUserSeesTheProgressMoveAndTheSuccessMessage) {
    // Twenty blocks: about 2.6 s at 1 ms per report, so the window ticks several times; twice as
    // many for a picture, so that a tick falls near 40 %.
    const bool picture = !qgetenv("KORVAN_SCREENSHOT_DIR").isEmpty();
    // With 4096-byte blocks, doubling the count doubles the upload time, so the 20 ms samples
    // below fall closer to 40 %.
    const int blocks = picture ? 40 : 20;
    const QString path = folder.filePath(QStringLiteral("firmware.bin"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(static_cast<int>(kFirmwareFileHeaderSize) + blocks * 4096, '\0');
        for (int i = 0; i < bytes.size(); ++i) {
            // Mixing in the block number makes blocks differ: byte 4096 is (20480 + 1) & 0xFF = 1,
            // not 0, so a block written in the wrong place would show in the final comparison.
            bytes[i] = static_cast<char>((i * 5 + i / 4096) & 0xFF);
        }
        file.write(bytes);
    }
    // The session is marked authorized and the password field holds the simulator's password
    // before the command runs.
    link.SetSessionAuthorized(true);
    SetPasswordField(link, u"1234");

    bool chose = false;
    QStringList percentages;
    QString message;
    // The file dialog must offer only *.bin; it is answered with the file written above.
    test::WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.bin")});
        dialog->selectFile(path);
        chose = true;
        static_cast<QDialog*>(dialog)->accept();
    });
    // The progress window is found by its object name "dialog_<id>" rather than by type.
    WhenWindowOpens(QStringLiteral("dialog_%1").arg(kFirmwareProgressDialogId), [&](QWidget* dialog) {
        auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("control_%1").arg(kFirmwareProgressBarId));
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("control_%1").arg(kFirmwarePercentTextId));
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("\"Korvan\" firmware upgrade"));
        // Follow the ticks until about 40 %; the window then ends by itself with the upload.
        while (dialog->isVisible() && bar->value() < 36) {
            QTest::qWait(20);
            if (percentages.isEmpty() || percentages.back() != text->text()) {
                percentages.push_back(text->text());
            }
        }
        EXPECT_EQ(text->text(), QStringLiteral("%1 %").arg(bar->value()));
        const QByteArray shots = qgetenv("KORVAN_SCREENSHOT_DIR");
        // Saved only if the window is still open, since a fast upload may already have closed it.
        if (picture && dialog->isVisible()) {
            EXPECT_TRUE(dialog->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(
                QStringLiteral("firmware-progress-qt.png"))));
        }
        test::WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            box->button(QMessageBox::Ok)->click();
        }, dialog);
    });
    // Triggering the action runs the whole command, including its nested modal loops, before
    // returning, so the checks below see its final state.
    host->MenuBar()->findChild<QAction*>(QStringLiteral("command_%1").arg(kCmdUpgradeFirmware))->trigger();

    EXPECT_TRUE(chose);
    EXPECT_EQ(message, QStringLiteral("Firmware upgrade was completed successfully,\nwait till reset of KORVAN-X5"));
    // Two distinct texts at least prove that the label changed during the upload.
    EXPECT_GE(percentages.size(), 2) << percentages.join(QStringLiteral(", ")).toStdString();
    FirmwareImage expected;
    // The file is read back through the same reader, and its buffer must equal what the simulator
    // stored.
    ASSERT_EQ(ReadFirmwareFile(path.toStdString(), expected), FirmwareFileOutcome::kRead);
    EXPECT_EQ(gateway->Firmware(), expected.buffer);
}

}  // namespace
}  // namespace korvan
