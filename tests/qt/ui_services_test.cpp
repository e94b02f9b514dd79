// The Qt platform services: message boxes, work posted from other threads, the file dialogs and
// the device watcher.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

#include "platform/qt/device_watcher.h"
#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_ui_services.h"
#include "qt_test_support.h"
#include "model/atomic_file.h"
#include "text/catalogue.h"
#include "ui/templates/template_types.h"

namespace korvan {
namespace {

using test::RecordingProcedure;
using test::WhenModalOpens;

constexpr ControlTemplate kControls[] = {
    {10, ControlClass::Static, u"Owner", {5, 5, 60, 8}},
};
// Owner dialog with a caption and system menu; every test opens it first so that message boxes and
// file dialogs have a parent, which the first test checks through parentWidget.
constexpr DialogTemplate kDialog{
    910, u"Owner", {0, 0, 120, 40}, u"Ms Shell Dlg", 8, kDialogCaption | kDialogSysMenu, kControls};

// Each test gets its own services and a freshly opened owner. TearDown closes the owner only while
// the services still know it, because one test closes it itself before the end.
class UiServicesTest : public ::testing::Test {
  protected:
    void SetUp() override { owner = services.OpenDialog(nullptr, kDialog, procedure); }
    void TearDown() override {
        if (services.HostOf(owner) != nullptr) {
            services.CloseDialog(owner);
        }
    }

    // Built without a menu-template lookup, where the main-window test passes FindMenuTemplate.
    QtUiServices services{nullptr};
    RecordingProcedure procedure;
    QtDialogHost* owner = nullptr;
};

// Pairs each platform-neutral icon with the QMessageBox icon the box is expected to show.
struct BoxCase {
    MessageIcon icon;
    QMessageBox::Icon shown;
};

TEST_F(UiServicesTest, MessageBoxCarriesCaptionTextAndIcon) {
    const BoxCase cases[] = {{MessageIcon::Warning, QMessageBox::Warning},
                             {MessageIcon::Error, QMessageBox::Critical},
                             {MessageIcon::Information, QMessageBox::Information},
                             {MessageIcon::Question, QMessageBox::Question}};
    // For each case the hook is armed before ShowMessageBox, because that call blocks in the box's
    // own modal loop. A timer started afterwards could not run until the box had already closed.
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.icon));
        bool seen = false;
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            seen = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Varnel EN"));
            // The HTML tags must appear literally, which is why the next line expects PlainText
            // rather than automatic rich-text detection.
            EXPECT_EQ(box->text(), QStringLiteral("<b>not</b> rich"));
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.shown);
            EXPECT_EQ(box->parentWidget(), owner->Window());
            ASSERT_EQ(box->buttons().size(), 1);
            EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
            // Clicking the single button ends the modal loop, so ShowMessageBox can return Ok.
            box->buttons().front()->click();
        });
        EXPECT_EQ(
            services.ShowMessageBox(owner, u"<b>not</b> rich", u"Varnel EN", c.icon, MessageButtons::Ok),
            MessageAnswer::Ok);
        // Proves the checks inside the hook ran, since WhenModalOpens gives up silently after its
        // attempts.
        EXPECT_TRUE(seen);
    }
}

// Enter presses the default button, so it must give No just as Escape and a click on No do. Only
// an explicit click on Yes answers Yes.
TEST_F(UiServicesTest, YesNoQuestionDefaultsToNo) {
    struct Answer {
        const char* how;
        std::function<void(QMessageBox*)> act;
        MessageAnswer expected;
    };
    const Answer answers[] = {
        {"Yes clicked", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, MessageAnswer::Yes},
        {"No clicked", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, MessageAnswer::No},
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, MessageAnswer::No},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, MessageAnswer::No},
    };
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.how);
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->buttons().size(), 2);
            // Checked before acting, so the Enter case really exercises the default button.
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            answer.act(box);
        });
        EXPECT_EQ(services.ShowMessageBox(owner, u"Close application?", u"Varnel EN", MessageIcon::Question,
                                          MessageButtons::YesNoDefaultNo),
                  answer.expected);
    }
}

// A worker posts tasks 1 to 3 back to back. Task 1 opens a box whose nested loop could run tasks 2
// and 3 early, and the test requires that they wait until the box is closed.
TEST_F(UiServicesTest, PostedTasksRunOnTheUiThreadInOrderOneBoxAfterTheOther) {
    std::vector<int> ran;
    std::vector<bool> onUiThread;
    // Taken on the test's thread, which runs the Qt event loop.
    const auto uiThread = QThread::currentThread();
    auto task = [&](int n) {
        // n is copied because task() returns before the task runs; the rest is captured by
        // reference, which stays valid because the test waits for all three tasks.
        return [&, n] {
            ran.push_back(n);
            onUiThread.push_back(QThread::currentThread() == uiThread);
            if (n == 1) {
                // The next task waits until this box is closed.
                services.ShowMessageBox(owner, u"Communication failed", u"Varnel EN", MessageIcon::Error,
                                        MessageButtons::Ok);
            }
        };
    };
    bool secondWaited = false;
    WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
        // Read while the box is showing: had task 2 run inside the box's loop, ran would already
        // be {1, 2}.
        secondWaited = ran == std::vector<int>{1};
        box->button(QMessageBox::Ok)->click();
    });
    std::thread worker([&] {
        for (int n = 1; n <= 3; ++n) {
            services.PostToUiThread(task(n));
        }
    });
    // Joining only guarantees the three tasks are queued; they run later, while qWaitFor spins the
    // event loop.
    worker.join();
    // qWaitFor processes events while it polls, and gives up after ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, 10000));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(onUiThread, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(secondWaited);
}

// Covers two tasks: one posted from another thread while the owner is open but still queued when
// it closes, and one posted on the UI thread after the close.
TEST_F(UiServicesTest, PostedTasksAreDroppedOnceTheMainWindowHasClosed) {
    std::atomic<int> ran{0};
    std::thread worker([&] { services.PostToUiThread([&] { ++ran; }); });
    worker.join();
    services.CloseDialog(owner);  // before the loop took the task
    services.PostToUiThread([&] { ++ran; });
    // A marker behind both tasks shows that the loop has been past them.
    bool past = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { past = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return past; }, 5000));
    // Zero means neither the task queued before the close nor the one posted after it ever ran.
    EXPECT_EQ(ran.load(), 0);
}

TEST_F(UiServicesTest, SaveDialogFiltersGsmFilesAndAddsTheExtension) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FileDialogOptions options;
    options.filterDescription = u"*.gsm";
    options.filterPattern = u"*.gsm";
    options.defaultExtension = u"gsm";
    options.promptOverwrite = true;

    // The dialog is expected to show the single filter, work in save mode and keep the overwrite
    // prompt that promptOverwrite asks for.
    WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.gsm")});
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        dialog->setDirectory(folder.path());
        // Chosen without an extension; the expected result gateway.gsm shows that defaultExtension
        // was appended.
        dialog->selectFile(QStringLiteral("gateway"));
        static_cast<QDialog*>(dialog)->accept();  // the Open/Save button
    });
    const std::optional<std::filesystem::path> saved = services.ChooseSaveFile(owner, options);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, std::filesystem::path(folder.filePath(QStringLiteral("gateway.gsm")).toStdString()));

    // Cancelling the dialog must give an empty optional rather than a path.
    WhenModalOpens<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(services.ChooseSaveFile(owner, options).has_value());
}

// A file gateway.gsm exists and the user types only "gateway". The replace question must name the
// full name with the extension, and answering Yes keeps that path.
TEST_F(UiServicesTest, SaveDialogAsksAboutReplacingTheNameWithItsExtension) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("gateway.gsm"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileDialogOptions options;
    options.filterDescription = u"*.gsm";
    options.filterPattern = u"*.gsm";
    options.defaultExtension = u"gsm";
    options.promptOverwrite = true;

    QString question;
    bool native = true;
    WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        // Recorded so the test can require Qt's own dialog, the only kind that has the
        // fileNameEdit child looked up below.
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        dialog->setDirectory(folder.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("gateway"));  // typed without the extension
        // Armed before accept(), since the replace question is expected to open, and block, during
        // that call.
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        }, dialog);
        static_cast<QDialog*>(dialog)->accept();  // the Save button
    });
    const std::optional<std::filesystem::path> saved = services.ChooseSaveFile(owner, options);
    EXPECT_FALSE(native);
    EXPECT_TRUE(question.contains(QStringLiteral("gateway.gsm"))) << question.toStdString();
    ASSERT_TRUE(saved.has_value());
    // Answering Yes returns the existing file's full path, extension included.
    EXPECT_EQ(*saved, std::filesystem::path(existing.toStdString()));
}

// Qt's own button texts follow the tool's language, and switch back with it.
TEST_F(UiServicesTest, MessageBoxButtonsSpeakTheToolsLanguage) {
    // The system language is fixed to English, so only the setting file decides the tool's
    // language.
    struct English : SystemLanguageProvider {
        std::uint16_t LangId() const override { return 0x0409; }
    } system;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path setting = folder.filePath(QStringLiteral("korvan.ini")).toStdString();
    // Writes the setting file for the language and re-runs ChooseLanguage, so the next box is
    // built in that language.
    const auto buttonsIn = [&](Language language) {
        ASSERT_EQ(WriteFileAtomically(setting, SettingFileBytes(language)), AtomicWriteResult::kOk);
        ChooseLanguage(system, SettingFileAtPath(setting));
    };
    struct Case {
        Language language;
        QString yes;
        QString no;
    };
    // English comes last, so the shared application is left in English for the tests that follow
    // in the same program.
    const Case cases[] = {{Language::Polish, QStringLiteral("&Tak"), QStringLiteral("&Nie")},
                          {Language::Spanish, QStringLiteral("&S\u00ed"), QStringLiteral("&No")},
                          {Language::English, QStringLiteral("&Yes"), QStringLiteral("&No")}};
    for (const Case& c : cases) {
        buttonsIn(c.language);
        QString yes;
        QString no;
        WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
            yes = box->button(QMessageBox::Yes)->text();
            no = box->button(QMessageBox::No)->text();
            // The box is closed with No; the answer itself is not checked.
            box->button(QMessageBox::No)->click();
        });
        services.ShowMessageBox(owner, u"?", u"caption", MessageIcon::Question, MessageButtons::YesNoDefaultNo);
        EXPECT_EQ(yes, c.yes) << static_cast<int>(c.language);
        EXPECT_EQ(no, c.no) << static_cast<int>(c.language);
    }
}

TEST_F(UiServicesTest, OpenDialogWantsAnExistingFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("stored.gsm"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FileDialogOptions options;
    options.filterDescription = u"*.gsm";
    options.filterPattern = u"*.gsm";
    options.defaultExtension = u"gsm";
    options.fileMustExist = true;
    options.initialName = existing.toStdString();

    // The open dialog must accept only existing files and offer the initial name already selected.
    WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // The name of the last file read is offered again.
        EXPECT_EQ(dialog->selectedFiles(), QStringList{existing});
        static_cast<QDialog*>(dialog)->accept();  // the Open/Save button
    });
    const std::optional<std::filesystem::path> chosen = services.ChooseOpenFile(owner, options);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, std::filesystem::path(existing.toStdString()));
}

// Creating and then removing a file in the watched folder must each bring at least one further
// notice. Counts are compared with afterPlug because one change may bring more than one notice.
TEST(DeviceWatcher, AChangeInTheWatchedFolderBecomesANotice) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int notices = 0;
    DeviceWatcher watcher(
        folder.path(), [&] { ++notices; }, 10);
    ASSERT_TRUE(watcher.Watching());
    QFile node(folder.filePath(QStringLiteral("hidraw3")));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices > 0; }, 5000));
    const int afterPlug = notices;
    ASSERT_TRUE(node.remove());
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices > afterPlug; }, 5000));

    // A folder that does not exist cannot be watched, and Watching reports that instead of failing
    // later.
    DeviceWatcher nowhere(folder.filePath(QStringLiteral("missing")), [] {});
    EXPECT_FALSE(nowhere.Watching());
}

}  // namespace
}  // namespace korvan
