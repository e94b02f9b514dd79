#pragma once

// A HID enumerator with at most one gateway, for the main window's presence checks. The device it
// opens takes every write and answers no read (a read waits until the device is closed).

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "link/discovery.h"
#include "link/hid_device.h"

namespace korvan {

class IdleGatewayDevice : public HidDevice {
  public:
    HidTransfer Write(const Report&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_ ? HidTransfer::kClosed : HidTransfer::kCompleted;
    }
    HidTransfer Read(Report&) override {
        std::unique_lock<std::mutex> lock(mutex_);
        closedChanged_.wait(lock, [this] { return closed_; });
        return HidTransfer::kClosed;
    }
    void FlushInput() override {}
    void Close() override {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        closedChanged_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable closedChanged_;
    bool closed_ = false;
};

class FakeGatewayEnumerator : public HidEnumerator {
  public:
    // Read by the test thread only; the link's workers never enumerate.
    bool present = false;
    bool accessDenied = false;
    std::uint16_t version = kCompatibleDeviceVersion;
    int opens = 0;

    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        std::vector<HidInterfaceInfo> list;
        if (present) {
            list.push_back({"fake:gateway", kGatewayVendorId, kGatewayProductId, version, u"KORVAN-X5"});
        }
        return list;
    }
    HidOpenResult Open(const std::string&) override {
        ++opens;
        if (accessDenied) {
            return {nullptr, HidOpenError::kAccessDenied, 13};
        }
        return {std::make_unique<IdleGatewayDevice>(), HidOpenError::kNone, 0};
    }
};

}  // namespace korvan
