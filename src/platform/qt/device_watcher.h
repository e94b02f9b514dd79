#pragma once

// Linux has no WM_DEVICECHANGE broadcast: hidraw nodes appear in and vanish from /dev as devices
// come and go, so a change of that directory stands for a device change. Bursts of changes (one
// plug-in creates several nodes) are folded into one notice after a short quiet time.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace korvan {

class DeviceWatcher final : public QObject {
  public:
    // Watches `directory` (normally /dev); `onChange` runs on the user-interface thread, once per
    // burst of changes, `quietMilliseconds` after the last change of the burst.
    DeviceWatcher(const QString& directory, std::function<void()> onChange, int quietMilliseconds = 250);

    // False when the directory cannot be watched (then no notice ever comes).
    bool Watching() const;

  private:
    QFileSystemWatcher watcher_;
    QTimer quiet_;
    std::function<void()> onChange_;
};

}  // namespace korvan
