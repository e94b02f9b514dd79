#pragma once

// A report link over a simulated gateway with short time-outs, for the device operations' tests.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "link/discovery.h"
#include "link/report_link.h"
#include "sim/gateway_simulator.h"

namespace korvan::test {

// Collects the worker threads' messages.
class CountingSink : public LinkMessageSink {
  public:
    void ShowLinkMessage(LinkMessage) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
    }
    int Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

  private:
    mutable std::mutex mutex_;
    int count_ = 0;
};

// Time-outs short enough for fast tests, long enough for a loaded machine (and sanitizers).
inline constexpr LinkTimeouts kOpsTimeouts{std::chrono::milliseconds(250), std::chrono::milliseconds(750)};

struct OpsFixture : ::testing::Test {
    explicit OpsFixture(GatewaySimulatorOptions options = {}) { Connect(std::move(options)); }
    ~OpsFixture() override { link.Stop(); }

    void Connect(GatewaySimulatorOptions options) {
        gateway = std::make_shared<GatewaySimulator>(std::move(options));
        enumerator = GatewaySimulator::MakeEnumerator(gateway);
        link.Start();
        Reopen();
    }
    // As every device command starts: a fresh handle to the gateway.
    bool Reopen() {
        std::ostringstream out, err;
        return ReopenGateway(link, *enumerator, {&out, &err}).found;
    }

    std::shared_ptr<GatewaySimulator> gateway;
    std::unique_ptr<HidEnumerator> enumerator;
    CountingSink sink;
    ReportLink link{&sink, kOpsTimeouts};
};

// An image whose every byte differs from its neighbours', so a misplaced packet shows.
inline GatewayImage PatternImage(std::uint8_t seed) {
    GatewayImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>((i * 7 + seed + i / 256) & 0xFF);
    }
    return image;
}

}  // namespace korvan::test
