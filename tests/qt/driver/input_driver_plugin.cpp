// A Qt plugin that drives the window program with the keyboard, as a user would, once its main
// window is shown and idle. Any Qt program loads it without being changed:
//
//   QT_PLUGIN_PATH=<folder above generic/> QT_QPA_GENERIC_PLUGINS=korvaninputdriver:read:<password> <program>
//
// "read:<password>" opens the menu bar with F10, goes to the second menu with the right arrow and
// takes its first item with Enter (the gateway's "Read configuration"), types the password into the
// password window and presses Enter, then writes the text of the message that ends the command,
//
//   driver: message "<text>"
//
// presses Enter on it and quits. Without that message within a minute it writes "driver: timed out"
// and ends the program with status 3.

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

class InputDriver : public QObject {
public:
    explicit InputDriver(const QString& mode) : password_(mode.section(QLatin1Char(':'), 1)) {
        clock_.start();
        QTimer::singleShot(0, this, [this] { Step(); });
    }

private:
    enum class Stage { kMainWindow, kFirstMenu, kSecondMenu, kPassword, kMessage };

    // Polled from the event loop, also from the nested loops of menus and modal windows.
    void Step() {
        if (clock_.elapsed() > 60000) {
            std::printf("driver: timed out\n");
            std::fflush(stdout);
            QCoreApplication::exit(3);
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* popup = QApplication::activePopupWidget();
        switch (stage_) {
            case Stage::kMainWindow:
                if (QWidget* window = QApplication::activeWindow(); window != nullptr && window->isVisible()) {
                    stage_ = Stage::kFirstMenu;
                    QTest::keyClick(window, Qt::Key_F10);
                }
                break;
            case Stage::kFirstMenu:
                if (qobject_cast<QMenu*>(popup) != nullptr) {
                    stage_ = Stage::kSecondMenu;
                    first_ = popup;
                    QTest::keyClick(popup, Qt::Key_Right);
                }
                break;
            case Stage::kSecondMenu:
                if (qobject_cast<QMenu*>(popup) != nullptr && popup != first_) {
                    stage_ = Stage::kPassword;
                    // Enter runs the command, which opens its own windows from here: keep polling.
                    QTimer::singleShot(20, this, [this] { Step(); });
                    QTest::keyClick(popup, Qt::Key_Return);
                    return;
                }
                break;
            case Stage::kPassword:
                if (qobject_cast<QDialog*>(modal) != nullptr && qobject_cast<QMessageBox*>(modal) == nullptr &&
                    QApplication::focusWidget() != nullptr) {
                    stage_ = Stage::kMessage;
                    QTest::keyClicks(QApplication::focusWidget(), password_);
                    QTimer::singleShot(20, this, [this] { Step(); });
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    return;
                }
                [[fallthrough]];  // a gateway without a password goes straight to the message
            case Stage::kMessage:
                if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->isVisible()) {
                    std::printf("driver: message \"%s\"\n", box->text().toUtf8().constData());
                    std::fflush(stdout);
                    QTest::keyClick(box, Qt::Key_Return);
                    QCoreApplication::exit(0);
                    return;
                }
                break;
        }
        QTimer::singleShot(20, this, [this] { Step(); });
    }

    QString password_;
    QElapsedTimer clock_;
    Stage stage_ = Stage::kMainWindow;
    QWidget* first_ = nullptr;
};

}  // namespace

class InputDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "input_driver.json")

public:
    QObject* create(const QString& key, const QString& parameters) override {
        if (key.compare(QLatin1String("korvaninputdriver"), Qt::CaseInsensitive) != 0) {
            return nullptr;
        }
        return new InputDriver(parameters);
    }
};

#include "input_driver_plugin.moc"
