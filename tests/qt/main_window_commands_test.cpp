// The real main window over the simulated gateway on real widgets, through its commands: a link
// failure while the Diagnostics window is open, the wait cursor of a configuration transfer, and two
// language changes in a row with the setting file named relative to the current folder.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "link/report_link.h"
#include "model/config_image.h"
#include "model/defaults.h"
#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_ui_services.h"
#include "qt_test_support.h"
#include "sim/gateway_simulator.h"
#include "ui/clock.h"
#include "text/catalogue.h"
#include "two_gateways.h"
#include "ui/main_window.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/service_templates.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

using test::WhenModalOpens;

// Drives the real main window's menu commands over simulated gateways on real widgets. Each
// triggered command runs its own modal loop and returns only when it is done, so every window it
// opens is answered beforehand by callbacks that are queued on the event loop. WatchedEnumerator
// wraps the simulator's enumerator so that a test can run a hook on whichever thread writes each
// report; the wait-cursor test uses this to sample the override cursor on the GUI thread while a
// transfer runs. Open and OpenOver build the environment, choose the language from its setting
// file and open the main window. TearDown first clears any write hook, then closes the window if
// it is still open, stops the link and points the language choice at a file named "none".
class EnglishSystem : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override { return 0x0409; }
};

QString Q(std::u16string_view text) {
    // fromStdU16String takes a whole std::u16string, so the view is copied into one first.
    return QString::fromStdU16String(std::u16string(text));
}

// The simulated gateway's enumerator, with a hook called on the link's writer thread before each
// report goes to the gateway.
class WatchedEnumerator : public HidEnumerator {
  public:
    explicit WatchedEnumerator(std::shared_ptr<GatewaySimulator> gateway)
        : inner_(GatewaySimulator::MakeEnumerator(std::move(gateway))) {}
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override { return inner_->Enumerate(); }
    HidOpenResult Open(const std::string& path) override {
        HidOpenResult result = inner_->Open(path);
        // Only a successful open is wrapped; a failed open is passed on with its error unchanged.
        if (result.device) {
            // The wrapper keeps a reference to this enumerator, so the enumerator has to outlive
            // every device it has opened.
            result.device = std::make_unique<Device>(std::move(result.device), *this);
        }
        return result;
    }
    // An empty function clears the hook; the mutex guards it against the writing thread, which
    // reads it concurrently.
    void OnWrite(std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        onWrite_ = std::move(hook);
    }

  private:
    class Device : public HidDevice {
      public:
        Device(std::unique_ptr<HidDevice> inner, WatchedEnumerator& owner)
            : inner_(std::move(inner)), owner_(owner) {}
        HidTransfer Write(const Report& report) override {
            // The hook is copied under the lock and called outside it, so a hook that blocks
            // waiting on the GUI thread never holds the mutex while the GUI thread calls OnWrite.
            std::function<void()> hook;
            {
                std::lock_guard<std::mutex> lock(owner_.mutex_);
                hook = owner_.onWrite_;
            }
            if (hook) {
                hook();
            }
            // The report reaches the gateway only after the hook has returned, so whatever the
            // hook samples happens before each write.
            return inner_->Write(report);
        }
        HidTransfer Read(Report& report) override { return inner_->Read(report); }
        void FlushInput() override { inner_->FlushInput(); }
        void Close() override { inner_->Close(); }

      private:
        std::unique_ptr<HidDevice> inner_;
        WatchedEnumerator& owner_;
    };
    std::unique_ptr<HidEnumerator> inner_;
    std::mutex mutex_;
    std::function<void()> onWrite_;
};

// Runs `action` on the modal window of this object name once it is the active one (checked from
// the event loop); gives up after a bound.
void WhenWindowOpens(const QString& name, std::function<void(QWidget*)> action, int attempts = 4000) {
    // The check repeats every 5 milliseconds, so the default of 4000 attempts gives up after
    // roughly 20 seconds without calling the action and without failing.
    QTimer::singleShot(5, [name, action = std::move(action), attempts]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && modal->objectName() == name) {
            action(modal);
        } else if (attempts > 0) {
            // Each retry schedules a new single shot and moves the action along to it, so the
            // action runs at most once.
            WhenWindowOpens(name, std::move(action), attempts - 1);
        }
    });
}

class MainWindowCommandsTest : public ::testing::Test {
  protected:
    // Starts the main window with a gateway of these options (the main window is opened, not run:
    // the commands run their own loops).
    void Open(GatewaySimulatorOptions options, std::filesystem::path settingFile = {}) {
        ASSERT_TRUE(folder.isValid());
        gateway = std::make_shared<GatewaySimulator>(std::move(options));
        // A new gateway and wrapper are made for each test and kept as members, so the gateway's
        // faults can be added later and TearDown can clear the hook.
        enumerator = std::make_unique<WatchedEnumerator>(gateway);
        // An empty settingFile means korvan.ini in the temporary folder; a path that is given is
        // used as it stands, so a relative one depends on the current folder.
        environment = std::make_unique<MainWindowEnvironment>(MainWindowEnvironment{
            services, link, *enumerator, systemLanguage, clock,
            settingFile.empty() ? std::filesystem::path(folder.filePath(QStringLiteral("korvan.ini")).toStdString()) : settingFile,
            &linkMessages, {&discoveryOut, &discoveryErr}});
        ChooseLanguage(systemLanguage, SettingFileAtPath(environment->settingFile));
        ResetToDefaults(image);
        window = std::make_unique<MainWindow>(*environment, image);
        host = services.OpenDialog(nullptr, MainWindowTemplate(), *window);
        ASSERT_NE(host, nullptr);
        // Ended false means the window was still open after OpenDialog returned.
        ASSERT_FALSE(host->Ended());
    }
    // Starts the main window over the gateways this enumerator lists.
    void OpenOver(std::unique_ptr<HidEnumerator> listed) {
        // OpenOver leaves the enumerator member null, and TearDown then skips the hook; the given
        // enumerator is kept in gateways for as long as the window uses it.
        gateways = std::move(listed);
        environment = std::make_unique<MainWindowEnvironment>(MainWindowEnvironment{
            services, link, *gateways, systemLanguage, clock,
            std::filesystem::path(folder.filePath(QStringLiteral("korvan.ini")).toStdString()), &linkMessages,
            {&discoveryOut, &discoveryErr}});
        ChooseLanguage(systemLanguage, SettingFileAtPath(environment->settingFile));
        ResetToDefaults(image);
        window = std::make_unique<MainWindow>(*environment, image);
        host = services.OpenDialog(nullptr, MainWindowTemplate(), *window);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        // The hook is cleared before anything else, so no hook that captures a finished test's
        // locals is called while the window closes or the link stops.
        if (enumerator) {
            enumerator->OnWrite({});
        }
        // host stays null when Open or OpenOver never got as far as opening the window.
        if (host != nullptr && services.HostOf(host) != nullptr) {
            services.CloseDialog(host);
        }
        link.Stop();
        ChooseLanguage(systemLanguage, SettingFileAtPath(folder.filePath(QStringLiteral("none")).toStdString()));
    }
    QAction* Command(int id) const {
        // Menu commands are found by the object name "command_" followed by their id; this returns
        // null for an id that has no action.
        return host->MenuBar()->findChild<QAction*>(QStringLiteral("command_%1").arg(id));
    }
    template <class T>
    static T* Control(QWidget* window, int id) {
        // Controls are found by the object name "control_" followed by their id, searching
        // everything below the given window.
        return window->findChild<T*>(QStringLiteral("control_%1").arg(id));
    }

    QTemporaryDir folder;
    std::ostringstream discoveryOut;
    std::ostringstream discoveryErr;
    std::shared_ptr<GatewaySimulator> gateway;
    std::unique_ptr<WatchedEnumerator> enumerator;
    std::unique_ptr<HidEnumerator> gateways;
    QtUiServices services{FindMenuTemplate};
    LinkMessageBoxes linkMessages{services};
    ReportLink link{&linkMessages};
    EnglishSystem systemLanguage;
    SystemClock clock;
    std::unique_ptr<MainWindowEnvironment> environment;
    ConfigImage image;
    std::unique_ptr<MainWindow> window;
    QtDialogHost* host = nullptr;
};

// ---- A link failure while Diagnostics is open

TEST_F(MainWindowCommandsTest, ALinkFailureIsShownOverTheDiagnosticsWindowWhichShowsItToo) {
    GatewaySimulatorOptions options;
    options.password = "1234";
    options.latency = std::chrono::milliseconds(1);
    options.faults = {{SimFaultKind::kUnplug, 8, 1, 2000}};  // the second poll: unplugged for 2 s
    Open(options);
    const QString failed = QStringLiteral("Communication with \"Korvan\" failed");

    QWidget* diagnostics = nullptr;
    QWidget* boxParent = nullptr;
    bool boxSeen = false;
    bool failureShownBehindTheBox = false;
    QWidget* modalAfterTheBox = nullptr;
    bool valuesBack = false;
    // The answers are nested: the password entry schedules the watch for Diagnostics, and
    // Diagnostics schedules the one for the message box. Each watch is set up before the click
    // that opens its window.
    WhenModalOpens<QDialog>(
        [&](QDialog* entry) {
            ASSERT_EQ(entry->objectName(), QStringLiteral("dialog_%1").arg(kPasswordEntryDialogId));
            QTest::keyClicks(Control<QLineEdit>(entry, kPasswordEditId), QStringLiteral("1234"));
            // The Diagnostics watch is queued before OK is clicked, so it is already polling when
            // that window appears.
            WhenWindowOpens(
                QStringLiteral("dialog_%1").arg(kDiagnosticsDialogId),
                [&](QWidget* opened) {
                    diagnostics = opened;
                    WhenModalOpens<QMessageBox>(
                        [&](QMessageBox* box) {
                            boxSeen = box->text() == failed;
                            boxParent = box->parentWidget();
                            // The poll has failed meanwhile: the window says so while the box is open.
                            failureShownBehindTheBox = QTest::qWaitFor(
                                [&] { return Control<QLabel>(diagnostics, kDiagnosticsLabelsId)->text() == failed; },
                                5000);
                            // This timer is queued before the box's OK is clicked, so it fires
                            // after the box has closed and can see which window then takes input.
                            QTimer::singleShot(50, [&] {
                                modalAfterTheBox = QApplication::activeModalWidget();
                                // Plugged in again, the values come back without reopening the window.
                                valuesBack = QTest::qWaitFor(
                                    [&] { return !Control<QLabel>(diagnostics, kDiagnosticsValuesId)->text().isEmpty(); },
                                    15000);
                                // Clicking Diagnostics' OK ends that window and, with it, the
                                // command, so trigger returns.
                                QTest::mouseClick(Control<QAbstractButton>(diagnostics, kDiagnosticsOkId), Qt::LeftButton);
                            });
                            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                        },
                        diagnostics, 4000);
                });
            QTest::mouseClick(Control<QAbstractButton>(entry, kIdOk), Qt::LeftButton);
        },
        host->Window());
    // trigger returns only after the whole chain of windows has been answered, which is why every
    // check is made after it.
    Command(kCmdDiagnostics)->trigger();

    ASSERT_NE(diagnostics, nullptr);
    EXPECT_TRUE(boxSeen) << "no \"communication failed\" message";
    EXPECT_EQ(boxParent, diagnostics) << "the message is not owned by the Diagnostics window";
    EXPECT_TRUE(failureShownBehindTheBox) << "Diagnostics did not show the failure while the message was open";
    EXPECT_EQ(modalAfterTheBox, diagnostics) << "after the message another window took input";
    EXPECT_TRUE(valuesBack);
    // Once Diagnostics has ended, the main window is the active modal window again.
    EXPECT_EQ(QApplication::activeModalWidget(), host->Window());
}

// ---- Two gateways

// Answers the windows a command opens, from the event loop, until it is destroyed: the password
// entry with the next password given (or Cancel when none is left), a message box with OK after
// noting its text.
class ModalAnswers {
  public:
    explicit ModalAnswers(std::vector<QString> passwords) : passwords_(std::move(passwords)) {
        // The timer polls every 5 milliseconds for as long as the object lives; destroying the
        // object stops its timer and with it the answers.
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start(5);
    }
    int asked = 0;
    QStringList messages;

  private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        // When no window is open, or the open one is not yet visible, the next tick tries again.
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            box->button(QMessageBox::Ok)->click();
        } else if (modal->objectName() == QStringLiteral("dialog_%1").arg(kPasswordEntryDialogId)) {
            ++asked;
            auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("control_%1").arg(kPasswordEditId));
            // With no password left, Escape cancels the entry, so an unexpected extra request does
            // not hang the test.
            if (passwords_.empty()) {
                QTest::keyClick(edit, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(edit, passwords_.front());
            // Each password is used once, in the order they were given.
            passwords_.erase(passwords_.begin());
            QTest::keyClick(edit, Qt::Key_Return);
        }
    }
    std::vector<QString> passwords_;
    QTimer timer_;
};

// Read from gateway A; A is unplugged, and Write goes to gateway B: the window asks for B's password
// and does not send A's configuration with A's password.
TEST_F(MainWindowCommandsTest, AfterTheGatewayChangesWriteAsksForTheNewGatewaysPassword) {
    ConfigImage defaults;
    ResetToDefaults(defaults);
    GatewaySimulatorOptions a;
    a.password = "1234";
    a.image.emplace();
    // Gateway A starts out holding the default configuration, which the window then reads and
    // later writes to B.
    std::copy(defaults.Data().begin(), defaults.Data().end(), a.image->begin());
    GatewaySimulatorOptions b;
    b.password = "5678";
    b.image = GatewayImage{};
    auto gatewayA = std::make_shared<GatewaySimulator>(std::move(a));
    auto gatewayB = std::make_shared<GatewaySimulator>(std::move(b));
    OpenOver(std::make_unique<test::TwoGateways>(gatewayA, gatewayB));

    {
        ModalAnswers answers({QStringLiteral("1234")});
        Command(kCmdReadDevice)->trigger();
        ASSERT_EQ(answers.asked, 1);
        ASSERT_EQ(answers.messages, QStringList{Q(CatalogueText(MSG_DEVICE_READ_DONE))});
    }
    gatewayA->SetPlugged(false);
    services.BroadcastDeviceChange();
    // The short wait lets the window handle the device change before Write is triggered.
    QTest::qWait(20);

    ModalAnswers answers({QStringLiteral("5678")});
    Command(kCmdWriteDevice)->trigger();
    EXPECT_EQ(answers.asked, 1) << "B's password was not asked for";
    EXPECT_EQ(answers.messages, QStringList{Q(CatalogueText(MSG_DEVICE_WRITE_DONE))});
    // B holding the defaults shows that the configuration read from A was written to B.
    EXPECT_TRUE(std::ranges::equal(gatewayB->Image(), defaults.Data()));
}

// ---- The wait cursor of a transfer

TEST_F(MainWindowCommandsTest, ReadAndWriteShowTheWaitCursorWhileTheTransferRunsAndRestoreIt) {
    struct Case {
        const char* name;
        int command;
        std::optional<SimFault> fault;
        TextId closingMessage;
    };
    const Case cases[] = {
        {"read", kCmdReadDevice, std::nullopt, MSG_DEVICE_READ_DONE},
        {"write", kCmdWriteDevice, std::nullopt, MSG_DEVICE_WRITE_DONE},
        {"read without an answer", kCmdReadDevice, SimFault{SimFaultKind::kNoAnswer, 3, 0, 0}, MSG_DEVICE_READ_FAILED_2},
        {"write without an answer", kCmdWriteDevice, SimFault{SimFaultKind::kNoAnswer, 2, 0, 0}, MSG_DEVICE_WRITE_FAILED},
    };
    Open(GatewaySimulatorOptions{});
    // The result is empty when no override cursor is set, and otherwise the shape of the cursor on
    // top.
    const auto shape = [] {
        const QCursor* cursor = QApplication::overrideCursor();
        return cursor == nullptr ? std::optional<Qt::CursorShape>() : cursor->shape();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) {
            gateway->AddFault(*c.fault);
        }
        // Each case marks the session authorised again, so that no password entry opens.
        link.SetSessionAuthorized(true);  // the gateway has no password: nothing to ask
        std::vector<std::optional<Qt::CursorShape>> during;
        enumerator->OnWrite([&] {
            // BlockingQueuedConnection runs the sample on the application's thread and holds the
            // writing thread until it is taken; this works because the command's own loop keeps
            // that thread processing events.
            QMetaObject::invokeMethod(
                qApp, [&] { during.push_back(shape()); }, Qt::BlockingQueuedConnection);
        });
        QString closing;
        // The sample starts as the wait cursor, so a message box that never opens also fails the
        // check that follows.
        std::optional<Qt::CursorShape> overTheMessage = Qt::WaitCursor;
        WhenModalOpens<QMessageBox>(
            [&](QMessageBox* box) {
                closing = box->text();
                overTheMessage = shape();
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            },
            host->Window());
        Command(c.command)->trigger();
        // The hook is cleared straight after the command, because it refers to during, which ends
        // with this iteration.
        enumerator->OnWrite({});
        EXPECT_EQ(closing, Q(CatalogueText(c.closingMessage)));
        // With no writes, nothing was sampled, and the loop that follows would pass without
        // checking anything.
        ASSERT_FALSE(during.empty()) << "nothing was sent";
        for (const std::optional<Qt::CursorShape>& seen : during) {
            EXPECT_EQ(seen, Qt::WaitCursor) << "no wait cursor during the transfer";
        }
        EXPECT_EQ(overTheMessage, std::nullopt) << "the wait cursor stayed on over the closing message";
        EXPECT_EQ(shape(), std::nullopt) << "the wait cursor stayed on after the command";
    }
}

// ---- Two language changes in a row

std::string FileBytes(const std::filesystem::path& path) {
    // The whole file is read as raw bytes; a file that is missing gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each ASCII character is followed by a zero byte, which is its UTF-16 little-endian form; "AB",
// for example, becomes 'A', 0, 'B', 0.
std::string Utf16(std::string_view ascii) {
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

TEST_F(MainWindowCommandsTest, TheSecondLanguageChangeIsKeptAsWellAsTheFirst) {
    ASSERT_TRUE(folder.isValid());
    const QString before = QDir::currentPath();
    // With the current folder set to the temporary folder, the relative name "korvan.ini" refers
    // to a file inside it; the previous folder is set back at the end.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    Open(GatewaySimulatorOptions{}, "korvan.ini");  // as the tool names it: in the current folder
    // Each change registers its answer first, then triggers the command; the answer picks the
    // language's radio button by its id and clicks OK.
    const auto changeTo = [&](Language language) {
        WhenModalOpens<QDialog>(
            [&](QDialog* dialog) {
                QTest::mouseClick(Control<QRadioButton>(dialog, InfoOf(language).radioButtonId), Qt::LeftButton);
                QTest::mouseClick(Control<QAbstractButton>(dialog, kLanguageOkId), Qt::LeftButton);
            },
            host->Window());
        Command(kCmdChangeLanguage)->trigger();
    };
    changeTo(Language::Russian);
    EXPECT_EQ(host->Window()->windowTitle(), QStringLiteral("Varnel RU"));
    changeTo(Language::Polish);
    EXPECT_EQ(host->Window()->windowTitle(), QStringLiteral("Varnel PL"));
    // The file holds exactly the second language's key in UTF-16, so the second change replaced
    // the first rather than being lost.
    EXPECT_EQ(FileBytes(folder.filePath(QStringLiteral("korvan.ini")).toStdString()), Utf16("LANG_POLISH"));
    QDir::setCurrent(before);
}

}  // namespace
}  // namespace korvan
