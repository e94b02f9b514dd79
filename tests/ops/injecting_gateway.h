#pragma once

// Wraps the simulated gateway's handles so that a test can slip one extra input report into what
// the gateway sends: an unrelated report arriving before the answer the operation waits for.

#include <memory>
#include <mutex>
#include <optional>

#include "link/hid_device.h"
#include "link/report_link.h"

namespace korvan::test {

// The report to slip in: after the first request of `command` is written, once `afterReads`
// further reports have been read, the next read returns `report`.
struct Injection {
    std::uint8_t command = 0;
    int afterReads = 0;
    Report report{};
};

// An input report with `code` and payload bytes.
inline Report MakeAnswer(std::int32_t code, std::initializer_list<std::uint8_t> payload) {
    Report r{};
    r[1] = static_cast<std::uint8_t>(code >> 8);
    r[2] = static_cast<std::uint8_t>(code & 0xFF);
    std::size_t k = kPayloadOffset;
    for (const std::uint8_t b : payload) {
        r[k++] = b;
    }
    return r;
}

class InjectingEnumerator : public HidEnumerator {
  public:
    explicit InjectingEnumerator(std::unique_ptr<HidEnumerator> inner) : inner_(std::move(inner)) {}

    void Inject(const Injection& injection) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->waiting = injection;
        shared_->armed.reset();
    }

    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override { return inner_->Enumerate(); }
    HidOpenResult Open(const std::string& path) override {
        HidOpenResult result = inner_->Open(path);
        if (result.device) {
            result.device = std::make_unique<Device>(std::move(result.device), shared_);
        }
        return result;
    }

  private:
    struct Shared {
        std::mutex mutex;
        std::optional<Injection> waiting;  // until its command is written
        std::optional<Injection> armed;    // counting reads down to its turn
    };

    class Device : public HidDevice {
      public:
        Device(std::unique_ptr<HidDevice> inner, std::shared_ptr<Shared> shared)
            : inner_(std::move(inner)), shared_(std::move(shared)) {}
        HidTransfer Write(const Report& report) override {
            const HidTransfer result = inner_->Write(report);
            std::lock_guard<std::mutex> lock(shared_->mutex);
            if (result == HidTransfer::kCompleted && shared_->waiting &&
                shared_->waiting->command == report[kCommandByte]) {
                shared_->armed = shared_->waiting;
                shared_->waiting.reset();
            }
            return result;
        }
        HidTransfer Read(Report& report) override {
            {
                std::lock_guard<std::mutex> lock(shared_->mutex);
                if (shared_->armed && shared_->armed->afterReads == 0) {
                    report = shared_->armed->report;
                    shared_->armed.reset();
                    return HidTransfer::kCompleted;
                }
            }
            const HidTransfer result = inner_->Read(report);
            std::lock_guard<std::mutex> lock(shared_->mutex);
            if (result == HidTransfer::kCompleted && shared_->armed) {
                --shared_->armed->afterReads;
            }
            return result;
        }
        void FlushInput() override { inner_->FlushInput(); }
        void Close() override { inner_->Close(); }

      private:
        std::unique_ptr<HidDevice> inner_;
        std::shared_ptr<Shared> shared_;
    };

    std::unique_ptr<HidEnumerator> inner_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace korvan::test
