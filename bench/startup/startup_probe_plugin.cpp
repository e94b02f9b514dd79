// A Qt plugin that reports when a program's first window is shown and idle. Any Qt program loads it
// without being changed:
//
//   QT_PLUGIN_PATH=<folder above generic/> QT_QPA_GENERIC_PLUGINS=korvanstartupprobe:<mode> <program>
//
// Once the first top-level window has been exposed and the event loop has nothing left to do (the
// window is painted, the start-up work is done), it writes one line to standard output:
//
//   probe: shown and idle <monotonic clock in ns> peak-rss-kb <VmHWM> title "<window title>"
//
// Modes: "quit" quits the program then; "wait" first waits for a line (or the end) on standard
// input, so that the process that started the program can take its own measurements of the idle
// program, and quits after it; "switch:<n>" then changes the window's tab <n> times between the
// first two tabs as a click would, letting each page paint, writes
//
//   probe: switches <n> to-first-ms <mean> to-second-ms <mean> rss-growth-kb <VmRSS after - before>
//
// and quits; "texts" then writes the texts of the window's visible line edits, in the order of the
// widget tree (a page shows its first record's fields first), and quits:
//
//   probe: texts "<text>" "<text>" ...
//
// "message" then waits (up to ten seconds) for a message box to open, writes its text (line breaks
// as "|") and the object name of the window it belongs to, and quits:
//
//   probe: message "<text>" over "<owner's object name>"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// A memory figure of /proc/self/status in kB ("VmHWM:", "VmRSS:"), or -1.
long StatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Changes the tab of the first visible tab bar `count` times between its first two tabs.
void SwitchPages(int count) {
    QTabBar* bar = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* candidate = qobject_cast<QTabBar*>(widget); candidate != nullptr && candidate->isVisible() &&
                                                                candidate->count() >= 2) {
            bar = candidate;
            break;
        }
    }
    if (bar == nullptr) {
        std::printf("probe: no tab bar with two tabs to switch\n");
        return;
    }
    const long before = StatusKb("VmRSS:");
    double toFirstMs = 0;
    double toSecondMs = 0;
    for (int i = 0; i < count; ++i) {
        const int target = bar->currentIndex() == 0 ? 1 : 0;
        QElapsedTimer timer;
        timer.start();
        bar->setCurrentIndex(target);
        QCoreApplication::processEvents();  // the new page is laid out and painted
        (target == 0 ? toFirstMs : toSecondMs) += static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    const int toFirst = count / 2;
    const int toSecond = count - toFirst;
    std::printf("probe: switches %d to-first-ms %.3f to-second-ms %.3f rss-growth-kb %ld\n", count,
                toFirst > 0 ? toFirstMs / toFirst : 0.0, toSecond > 0 ? toSecondMs / toSecond : 0.0,
                StatusKb("VmRSS:") - before);
}

// The texts of the visible line edits of the top-level widget that shows `window`.
void PrintTexts(QWindow* window) {
    std::printf("probe: texts");
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window) {
            continue;
        }
        for (QLineEdit* edit : top->findChildren<QLineEdit*>()) {
            if (edit->isVisible()) {
                std::printf(" \"%s\"", edit->text().toUtf8().constData());
            }
        }
    }
    std::printf("\n");
}

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class StartupProbe : public QObject {
public:
    explicit StartupProbe(QString mode) : mode_(std::move(mode)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (window_ == nullptr && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isTopLevel() && window->isVisible()) {
                window_ = window;
                // The first time the loop would block after this, every queued piece of start-up
                // work (the first paint included) has run.
                connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                        &StartupProbe::Idle, Qt::SingleShotConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Idle() {
        const long long now = MonotonicNs();
        const QString title = window_ != nullptr ? window_->title() : QString();
        // The widget's object name tells the main window ("dialog_101") from a message box over it.
        QString widget;
        for (const QWidget* candidate : QApplication::topLevelWidgets()) {
            if (window_ != nullptr && candidate->windowHandle() == window_) {
                widget = candidate->objectName().isEmpty()
                             ? QString::fromLatin1(candidate->metaObject()->className())
                             : candidate->objectName();
            }
        }
        std::printf("probe: shown and idle %lld peak-rss-kb %ld title \"%s\" widget \"%s\"\n", now,
                    StatusKb("VmHWM:"), title.toUtf8().constData(), widget.toUtf8().constData());
        std::fflush(stdout);
        if (mode_.startsWith(QLatin1String("switch:"))) {
            SwitchPages(mode_.mid(7).toInt());
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return;
        }
        if (mode_ == QLatin1String("texts")) {
            PrintTexts(window_);
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return;
        }
        if (mode_ == QLatin1String("message")) {
            connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                    &StartupProbe::LookForMessage);
            QTimer::singleShot(10000, this, [] {
                std::printf("probe: no message\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
            return;
        }
        if (mode_ == QLatin1String("wait")) {
            char byte = 0;
            while (read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
            }
        }
        if (mode_ == QLatin1String("quit") || mode_ == QLatin1String("wait")) {
            // exit() rather than quit(): it also ends a program whose window runs its own event
            // loop instead of the application's.
            QCoreApplication::exit(0);
        }
    }

    void LookForMessage() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box == nullptr || !box->isVisible()) {
                continue;
            }
            const QWidget* owner = box->parentWidget() != nullptr ? box->parentWidget()->window() : nullptr;
            QString text = box->text();
            text.replace(QLatin1Char('\n'), QLatin1Char('|'));
            std::printf("probe: message \"%s\" over \"%s\"\n", text.toUtf8().constData(),
                        owner != nullptr ? owner->objectName().toUtf8().constData() : "");
            std::fflush(stdout);
            disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
            QCoreApplication::exit(0);
            return;
        }
    }

    QString mode_;
    QPointer<QWindow> window_;
};

}  // namespace

class StartupProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startup_probe.json")

public:
    QObject* create(const QString& key, const QString& parameters) override {
        if (key.compare(QLatin1String("korvanstartupprobe"), Qt::CaseInsensitive) != 0) {
            return nullptr;
        }
        return new StartupProbe(parameters);
    }
};

#include "startup_probe_plugin.moc"
