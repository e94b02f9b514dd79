/*
 * Helpers the simulator tests share. Request builds a raw report: the command byte, the payload
 * from kPayloadOffset on, and the password in its field. SimClient owns one handle opened on a
 * gateway, writes requests with it, and reads input reports. A watchdog thread closes the handle
 * if a read takes longer than kGuard, so a test fails instead of hanging.
 */
#pragma once

// Drives a simulated gateway with raw reports through one of its handles, as the HID driver would.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "link/report_link.h"
#include "sim/gateway_simulator.h"

namespace korvan::test {

// Upper bound on any single wait, for reads here and for polling loops in the tests.
inline constexpr std::chrono::milliseconds kGuard{5000};

inline Report Request(std::uint8_t command, std::initializer_list<std::uint8_t> payload,
                      std::string_view password) {
    Report report{};
    report[kCommandByte] = command;
    std::size_t k = kPayloadOffset;
    for (std::uint8_t byte : payload) {
        report[k++] = byte;
    }
    // At most kPasswordFieldSize-1 characters are copied, so the field's last byte stays zero and
    // longer passwords are cut short.
    for (std::size_t i = 0; i < password.size() && i < kPasswordFieldSize - 1; ++i) {
        report[kPasswordFieldOffset + i] = static_cast<std::uint8_t>(password[i]);
    }
    return report;
}

inline std::uint8_t PayloadOf(const Report& report, std::size_t k) {
    return report[kPayloadOffset + k];
}

class SimClient {
  public:
    // The handle is opened once and owned for the client's lifetime. A null handle is reported as
    // a test failure.
    explicit SimClient(GatewaySimulator& gateway) : device_(gateway.Open().device) {
        EXPECT_NE(device_, nullptr);
    }

    HidDevice& Device() { return *device_; }

    HidTransfer Send(const Report& request) { return device_->Write(request); }
    HidTransfer Send(std::uint8_t command, std::initializer_list<std::uint8_t> payload,
                     std::string_view password) {
        return Send(Request(command, payload, password));
    }

    // The next input report; nullopt when the read fails or nothing comes within the guard time
    // (the handle is then closed, so a broken test ends instead of hanging).
    std::optional<Report> Next() {
        // The mutex, flag and condition variable live on this call's stack, which is why the
        // watchdog is joined before returning.
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate guards against a spurious wakeup. The handle is closed only if kGuard
            // passes with the read still unfinished, and it stays closed for later calls.
            if (!done.wait_for(lock, kGuard, [&] { return finished; })) {
                device_->Close();
            }
        });
        Report report{};
        const HidTransfer result = device_->Read(report);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Setting the flag under the lock means the watchdog either sees it before it waits or
            // is woken by notify_all.
            finished = true;
        }
        done.notify_all();
        watchdog.join();
        if (result != HidTransfer::kCompleted) {
            return std::nullopt;
        }
        return report;
    }

    // The next report's response code and first payload bytes.
    ::testing::AssertionResult NextIs(std::int32_t code, std::initializer_list<std::uint8_t> payload = {}) {
        const std::optional<Report> report = Next();
        if (!report) {
            return ::testing::AssertionFailure() << "no report came";
        }
        if (ResponseCodeOf(*report) != code) {
            return ::testing::AssertionFailure()
                   << "code " << ResponseCodeOf(*report) << ", expected " << code;
        }
        // Only as many payload bytes as were given are compared; an empty list checks the code
        // alone.
        std::size_t k = 0;
        for (std::uint8_t byte : payload) {
            if (PayloadOf(*report, k) != byte) {
                return ::testing::AssertionFailure()
                       << "payload byte " << k << " is " << int{PayloadOf(*report, k)} << ", expected "
                       << int{byte};
            }
            ++k;
        }
        return ::testing::AssertionSuccess();
    }

  private:
    std::unique_ptr<HidDevice> device_;
};

}  // namespace korvan::test
