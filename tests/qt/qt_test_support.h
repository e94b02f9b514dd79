#pragma once

// Shared pieces of the Qt front-end tests: the QApplication (created once for the test program, on
// the platform that ctest sets, offscreen), a recording dialog procedure, and a helper that acts on
// a modal window once it has opened.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/dialog_host.h"
#include "ui/dialog_procedure.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '"' << texts.join(QStringLiteral("\", \"")).toStdString() << '"';
}

namespace korvan::test {

// One notification as the procedure received it.
struct Received {
    std::string kind;  // "command", "notify", "timer", "close", "destroy", "device"
    int id = 0;
    int code = 0;
    friend bool operator==(const Received&, const Received&) = default;
};

// A procedure that records what reaches it; hooks let a test act inside a handler.
class RecordingProcedure : public DialogProcedure {
  public:
    bool OnInit(DialogHost& host) override {
        host_ = &host;
        if (onInit) {
            onInit(host);
        }
        return true;
    }
    bool OnCommand(int controlId, int notifyCode) override {
        events.push_back({"command", controlId, notifyCode});
        if (onCommand) {
            onCommand(controlId, notifyCode);
        }
        return true;
    }
    bool OnNotify(int controlId, int notifyCode) override {
        events.push_back({"notify", controlId, notifyCode});
        return true;
    }
    void OnTimer(int timerId) override {
        events.push_back({"timer", timerId, 0});
        if (onTimer) {
            onTimer(timerId);
        }
    }
    bool OnClose() override {
        events.push_back({"close", 0, 0});
        return onClose ? onClose() : false;
    }
    bool OnDeviceChange() override {
        events.push_back({"device", 0, 0});
        return true;
    }
    void OnDestroy() override {
        events.push_back({"destroy", 0, 0});
        if (onDestroy) {
            onDestroy(*host_);
        }
    }
    std::optional<std::uint32_t> BackgroundColour() const override { return background; }

    DialogHost* host_ = nullptr;
    std::vector<Received> events;
    std::function<void(DialogHost&)> onInit;
    std::function<void(int, int)> onCommand;
    std::function<void(int)> onTimer;
    std::function<bool()> onClose;
    std::function<void(DialogHost&)> onDestroy;
    std::optional<std::uint32_t> background;
};

// Runs `action` on the first modal window of type T that opens after this call (checked from the
// event loop), then stops looking. Gives up after `attempts` looks, so a test that waits for a window
// that never opens fails instead of hanging.
template <class T>
void WhenModalOpens(std::function<void(T*)> action, QWidget* besides = nullptr, int attempts = 2000) {
    QTimer::singleShot(5, [action = std::move(action), besides, attempts]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        T* window = qobject_cast<T*>(modal);
        if (window != nullptr && window != besides && window->isVisible()) {
            action(window);
            return;
        }
        if (attempts > 0) {
            WhenModalOpens<T>(std::move(action), besides, attempts - 1);
        }
    });
}

}  // namespace korvan::test
