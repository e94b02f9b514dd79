/*
 * Turns changes of a watched directory into one deferred call: each change restarts a single-shot
 * timer, and onChange_ runs only once quietMilliseconds pass without another change.
 */
#include "platform/qt/device_watcher.h"

#include <utility>

namespace korvan {

DeviceWatcher::DeviceWatcher(const QString& directory, std::function<void()> onChange, int quietMilliseconds)
    : onChange_(std::move(onChange)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMilliseconds);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        if (onChange_) {
            onChange_();
        }
    });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { quiet_.start(); });
    watcher_.addPath(directory);
}

bool DeviceWatcher::Watching() const {
    return !watcher_.directories().isEmpty();
}

}  // namespace korvan
