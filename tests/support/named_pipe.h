#pragma once

// A named pipe (FIFO) on disk, for the tests of code that reads a file the user named. Code that
// opens it and waits for a writer would block the test run for good; so a watchdog opens the other
// end after a generous while and closes it again (the waiting open and read then end), and notes
// that it had to. A test asserts !Rescued(): a reader that hangs fails the test instead of blocking
// it. The watchdog never fires for a reader that refuses the pipe, however slow the machine.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace korvan::test {

class NamedPipe {
  public:
    explicit NamedPipe(std::filesystem::path path, std::chrono::seconds patience = std::chrono::seconds(30))
        : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        watchdog_ = std::thread([this, patience] {
            std::unique_lock lock(mutex_);
            if (done_.wait_for(lock, patience, [this] { return finished_; })) {
                return;
            }
            // Every second from now on, in case the reader opens it again.
            do {
                const int writer = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
                if (writer >= 0) {
                    rescued_.store(true);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    ::close(writer);
                }
            } while (!done_.wait_for(lock, std::chrono::seconds(1), [this] { return finished_; }));
        });
    }
    ~NamedPipe() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        watchdog_.join();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool Made() const { return made_; }
    const std::filesystem::path& Path() const { return path_; }
    std::string String() const { return path_.string(); }
    // The watchdog had to open the other end: whatever read the pipe waited on it.
    bool Rescued() const { return rescued_.load(); }

  private:
    std::filesystem::path path_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<bool> rescued_{false};
    std::thread watchdog_;
};

}  // namespace korvan::test
