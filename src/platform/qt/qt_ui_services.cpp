#include "platform/qt/qt_ui_services.h"

#include <QApplication>
#include <QEventLoop>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_widgets.h"
#include "text/catalogue.h"

namespace korvan {

namespace {

QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QtUiServices::QtUiServices(MenuLookup menus)
    : menus_(std::move(menus)), receiver_(std::make_unique<QObject>()) {
    // Windows end only through their procedures; hiding the last one must not end the event loops.
    QApplication::setQuitOnLastWindowClosed(false);
}

QtUiServices::~QtUiServices() {
    // Posted work dies with the receiver.
    receiver_.reset();
    while (!hosts_.empty()) {
        // Destroy the newest top-level window first; CloseDialog takes its pages along.
        auto it =
            std::find_if(hosts_.rbegin(), hosts_.rend(), [](const Entry& e) { return e.parent == nullptr; });
        if (it == hosts_.rend()) {
            it = hosts_.rbegin();
        }
        QtDialogHost* host = it->host.get();
        if (host->IsChild()) {
            DestroyChildDialog(host);
        } else {
            CloseDialog(host);
        }
    }
    retired_.clear();
}

// ---------------------------------------------------------------- hosts

QtDialogHost* QtUiServices::Register(std::unique_ptr<QtDialogHost> host, QtDialogHost* parent) {
    QtDialogHost* raw = host.get();
    hosts_.push_back(Entry{std::move(host), nextSerial_++, parent});
    return raw;
}

QtDialogHost* QtUiServices::HostOf(const DialogHost* host) const {
    for (const Entry& entry : hosts_) {
        if (entry.host.get() == host) {
            return entry.host.get();
        }
    }
    return nullptr;
}

QtDialogHost* QtUiServices::MainWindow() const {
    for (const Entry& entry : hosts_) {
        if (entry.parent == nullptr && !entry.host->IsChild() && entry.host->Owner() == nullptr &&
            !entry.host->Destroyed()) {
            return entry.host.get();
        }
    }
    return nullptr;
}

const MenuTemplate* QtUiServices::FindMenu(int menuResourceId) const {
    return menus_ ? menus_(menuResourceId) : nullptr;
}

void QtUiServices::Retire(QtDialogHost* host) {
    const auto it =
        std::find_if(hosts_.begin(), hosts_.end(), [host](const Entry& e) { return e.host.get() == host; });
    if (it == hosts_.end()) {
        return;
    }
    std::unique_ptr<QtDialogHost> owned = std::move(it->host);
    hosts_.erase(it);
    if (owned->Dispatching()) {
        // Its procedure is still on the stack (it destroyed its own window): delete it afterwards.
        retired_.push_back(std::move(owned));
        QTimer::singleShot(0, receiver_.get(), [this] { DeleteRetired(); });
    }
}

void QtUiServices::DeleteRetired() {
    std::vector<std::unique_ptr<QtDialogHost>> keep;
    for (auto& host : retired_) {
        if (host->Dispatching()) {
            keep.push_back(std::move(host));
        }
    }
    retired_ = std::move(keep);
    if (!retired_.empty()) {
        QTimer::singleShot(0, receiver_.get(), [this] { DeleteRetired(); });
    }
}

QtDialogHost* QtUiServices::OpenDialog(DialogHost* owner, const DialogTemplate& dialog,
                                       DialogProcedure& procedure) {
    QtDialogHost* ownerHost = HostOf(owner);
    if (ownerHost != nullptr && ownerHost->IsChild()) {
        // A page owns nothing: its dialogs belong to the window around it.
        for (const Entry& entry : hosts_) {
            if (entry.host.get() == ownerHost) {
                ownerHost = entry.parent;
                break;
            }
        }
    }
    QtDialogHost* host =
        Register(std::make_unique<QtDialogHost>(menus_, dialog, procedure, ownerHost, nullptr), nullptr);
    host->Initialise();
    return host;
}

void QtUiServices::CloseDialog(QtDialogHost* host) {
    if (HostOf(host) == nullptr) {
        return;
    }
    const bool mainWindow = host == MainWindow();
    host->Destroy();
    if (mainWindow) {
        DropPostedTasks();
    }
    // Pages still alive go after their window's OnDestroy, newest first.
    for (auto it = hosts_.rbegin(); it != hosts_.rend();) {
        if (it->parent == host) {
            QtDialogHost* page = it->host.get();
            DestroyChildDialog(page);
            it = hosts_.rbegin();
        } else {
            ++it;
        }
    }
    Retire(host);
}

int QtUiServices::RunModalDialog(DialogHost* owner, const DialogTemplate& dialog,
                                 DialogProcedure& procedure) {
    QtDialogHost* host = OpenDialog(owner, dialog, procedure);
    host->RunModalLoop();
    const int result = host->Result();
    CloseDialog(host);
    return result;
}

void QtUiServices::RunBusy(DialogHost* owner, const std::function<void()>& work) {
    // The window stays disabled (no input, but it paints) until the work has ended; a local event
    // loop keeps the application responsive and delivers posted tasks meanwhile.
    QWidget* window = ParentWidget(owner);
    const bool wasEnabled = window != nullptr && window->isEnabled();
    if (wasEnabled) {
        window->setEnabled(false);
    }
    // The busy cursor, unless a cursor of the command's own (the wait cursor) is shown already.
    const QCursor* shown = QApplication::overrideCursor();
    QApplication::setOverrideCursor(shown != nullptr ? *shown : QCursor(Qt::BusyCursor));
    QEventLoop loop;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        work();
        finished.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!finished.load(std::memory_order_acquire)) {
        loop.exec();
    }
    worker.join();
    QApplication::restoreOverrideCursor();
    if (wasEnabled) {
        window->setEnabled(true);
    }
}

DialogHost* QtUiServices::CreateChildDialog(DialogHost& parent, int tabControlId,
                                            const DialogTemplate& dialog, DialogProcedure& procedure) {
    QtDialogHost* parentHost = HostOf(&parent);
    if (parentHost == nullptr) {
        return nullptr;
    }
    TabFrame* frame = parentHost->TabControl(tabControlId);
    if (frame == nullptr) {
        return nullptr;
    }
    QtDialogHost* host =
        Register(std::make_unique<QtDialogHost>(menus_, dialog, procedure, parentHost, frame), parentHost);
    host->Initialise();
    return host;
}

void QtUiServices::DestroyChildDialog(DialogHost* child) {
    QtDialogHost* host = HostOf(child);
    if (host == nullptr) {
        return;
    }
    host->Destroy();
    Retire(host);
}

void QtUiServices::BroadcastDeviceChange() {
    std::vector<QtDialogHost*> windows;
    for (const Entry& entry : hosts_) {
        if (!entry.host->IsChild() && !entry.host->Destroyed()) {
            windows.push_back(entry.host.get());
        }
    }
    for (QtDialogHost* window : windows) {
        // A window may have gone while an earlier one handled the notice.
        if (HostOf(window) != nullptr) {
            window->DeliverDeviceChange();
        }
    }
}

// ---------------------------------------------------------------- message boxes

QWidget* QtUiServices::ParentWidget(DialogHost* owner) const {
    const QtDialogHost* host = HostOf(owner);
    return host == nullptr || host->Window() == nullptr ? nullptr : host->Window()->window();
}

namespace {

// A message box over a window that is not shown yet (the start-up warning comes before the main
// window) would be placed by that window's unset position, at the screen's corner: such a box is
// centred on the screen instead, where the main window will appear.
class CentredMessageBox final : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box
        const QWidget* owner = parentWidget();
        if (owner != nullptr && owner->isVisible()) {
            return;
        }
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
};

}  // namespace

void QtUiServices::FollowCatalogueLanguage() {
    const Language language = Catalogue().CurrentLanguage();
    if (static_cast<int>(language) == translatedLanguage_) {
        return;
    }
    translatedLanguage_ = static_cast<int>(language);
    if (qtTranslator_ != nullptr) {
        QCoreApplication::removeTranslator(qtTranslator_.get());
        qtTranslator_.reset();
    }
    const char* code = nullptr;
    switch (language) {
        case Language::English: code = nullptr; break;  // Qt's own texts are English
        case Language::Czech: code = "cs"; break;
        case Language::Slovak: code = "sk"; break;
        case Language::Polish: code = "pl"; break;
        case Language::Romanian: code = "ro"; break;
        case Language::Russian: code = "ru"; break;
        case Language::Hungarian: code = "hu"; break;
        case Language::Spanish: code = "es"; break;
    }
    if (code == nullptr) {
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral("qtbase_") + QLatin1String(code),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        qtTranslator_ = std::move(translator);
    }
}

QWidget* QtUiServices::MessageBoxParent(DialogHost* owner) const {
    QWidget* window = ParentWidget(owner);
    // A box for a window under a modal dialog (the main window under Diagnostics) belongs to the
    // topmost modal dialog: it comes up in front of it, and the dialog stays modal after it.
    // Every window of the tool is application modal, so the topmost one blocks all the others.
    QWidget* modal = QApplication::activeModalWidget();
    if (window == nullptr || modal == nullptr || modal == window || !modal->isVisible()) {
        return window;
    }
    return modal;
}

MessageAnswer QtUiServices::ShowMessageBox(DialogHost* owner, std::u16string_view text,
                                           std::u16string_view caption, MessageIcon icon,
                                           MessageButtons buttons) {
    FollowCatalogueLanguage();
    CentredMessageBox box(ToQtIcon(icon), ToQString(caption), ToQString(text), QMessageBox::NoButton,
                          MessageBoxParent(owner));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setObjectName(QStringLiteral("messageBox"));
    if (buttons == MessageButtons::YesNoDefaultNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton answer =
        clicked == nullptr ? QMessageBox::NoButton
                           : box.standardButton(const_cast<QAbstractButton*>(clicked));
    switch (answer) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        default:
            break;
    }
    // Closed without a button: the default (or cancel) button's answer.
    return buttons == MessageButtons::YesNoDefaultNo ? MessageAnswer::No : MessageAnswer::Ok;
}

void QtUiServices::PostToUiThread(std::function<void()> task) {
    // Any thread. The queue keeps the order; the queued call wakes the user-interface thread, which
    // runs what is waiting then.
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        postedTasks_.push_back(std::move(task));
    }
    QMetaObject::invokeMethod(
        receiver_.get(), [this] { RunPostedTasks(); }, Qt::QueuedConnection);
}

void QtUiServices::PostResultToUiThread(std::function<void()> task) {
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        postedResults_.push_back(std::move(task));
    }
    QMetaObject::invokeMethod(
        receiver_.get(), [this] { RunPostedResult(); }, Qt::QueuedConnection);
}

void QtUiServices::RunPostedResult() {
    // One result per queued call, in order, whether or not a posted task's message box is open.
    std::function<void()> result;
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        if (postedResults_.empty()) {
            return;
        }
        result = std::move(postedResults_.front());
        postedResults_.pop_front();
    }
    if (MainWindow() != nullptr) {
        result();
    }
}

void QtUiServices::BeginWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUiServices::EndWaitCursor() {
    QApplication::restoreOverrideCursor();
}

void QtUiServices::RunPostedTasks() {
    // A task that opens a message box runs a nested event loop; the tasks behind it wait for the
    // outer call, so one box follows the other instead of opening on top of it.
    if (runningPostedTasks_) {
        return;
    }
    runningPostedTasks_ = true;
    for (;;) {
        std::function<void()> task;
        {
            const std::lock_guard<std::mutex> lock(postedMutex_);
            if (postedTasks_.empty()) {
                break;
            }
            task = std::move(postedTasks_.front());
            postedTasks_.pop_front();
        }
        // Tasks belong to the main window's run: without it they are dropped.
        if (MainWindow() != nullptr) {
            task();
        }
    }
    runningPostedTasks_ = false;
}

void QtUiServices::DropPostedTasks() {
    const std::lock_guard<std::mutex> lock(postedMutex_);
    postedTasks_.clear();
    postedResults_.clear();
}

// ---------------------------------------------------------------- files, web, close

std::optional<std::filesystem::path> QtUiServices::ChooseFile(DialogHost* owner,
                                                              const FileDialogOptions& options, bool save) {
    FollowCatalogueLanguage();
    QFileDialog dialog(ParentWidget(owner));
    dialog.setObjectName(save ? QStringLiteral("saveFileDialog") : QStringLiteral("openFileDialog"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save && options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QString pattern = ToQString(options.filterPattern);
    const QString description = ToQString(options.filterDescription);
    if (!pattern.isEmpty()) {
        dialog.setNameFilter(description.isEmpty() || description == pattern
                                 ? pattern
                                 : QStringLiteral("%1 (%2)").arg(description, pattern));
    }
    // Qt's own dialog adds the default suffix before it asks about replacing a file, so the question
    // is about the name that is saved (a native one may ask about the name as typed), and it speaks
    // the tool's language through Qt's translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDefaultSuffix(ToQString(options.defaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(save && options.promptOverwrite));
    if (!options.initialName.empty()) {
        dialog.selectFile(QFile::decodeName(options.initialName.string().c_str()));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) {
        return std::nullopt;
    }
    const QByteArray encoded = QFile::encodeName(files.front());
    return std::filesystem::path(std::string(encoded.constData(), static_cast<std::size_t>(encoded.size())));
}

std::optional<std::filesystem::path> QtUiServices::ChooseOpenFile(DialogHost* owner,
                                                                  const FileDialogOptions& options) {
    return ChooseFile(owner, options, false);
}

std::optional<std::filesystem::path> QtUiServices::ChooseSaveFile(DialogHost* owner,
                                                                  const FileDialogOptions& options) {
    return ChooseFile(owner, options, true);
}

void QtUiServices::OpenWebAddress(std::u16string_view address) {
    QDesktopServices::openUrl(QUrl(ToQString(address), QUrl::TolerantMode));
}

void QtUiServices::PostCloseRequest(DialogHost& window) {
    std::uint64_t serial = 0;
    for (const Entry& entry : hosts_) {
        if (entry.host.get() == &window) {
            serial = entry.serial;
        }
    }
    if (serial == 0) {
        return;
    }
    QMetaObject::invokeMethod(
        receiver_.get(),
        [this, serial] {
            // The window may have been destroyed before the request was taken.
            for (const Entry& entry : hosts_) {
                if (entry.serial == serial) {
                    entry.host->HandleCloseBox();
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

}  // namespace korvan
