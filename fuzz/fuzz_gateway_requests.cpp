// The simulated gateway stands in for the real one in demos and tests, so it must hold up to any
// sequence of reports the way the gateway does: a request without the right password changes
// nothing, and no report makes it read or write outside its buffers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "link/report_link.h"
#include "sim/gateway_simulator.h"

namespace {

constexpr std::size_t kChunk = korvan::kReportSize - 1;  // the 64 bytes after the report id
constexpr const char* kPassword = "1234";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // First byte, bit 0: every request carries a wrong password (the gateway keeps "1234");
    // otherwise the gateway has no password and the requests carry whatever the input says.
    const bool wrongPassword = (data[0] & 1) != 0;
    ++data;
    --size;

    korvan::GatewaySimulatorOptions options;
    options.password = wrongPassword ? kPassword : "";
    options.signOffDelay = std::chrono::milliseconds(0);
    options.cardReadDelay = std::chrono::milliseconds(0);
    options.searchDelay = std::chrono::milliseconds(0);
    korvan::GatewayImage seeded{};
    for (std::size_t i = 0; i < seeded.size(); ++i) {
        seeded[i] = static_cast<std::uint8_t>(i * 7);
    }
    options.image = seeded;

    korvan::GatewaySimulator gateway(options);
    korvan::HidOpenResult opened = gateway.Open();
    FUZZ_CHECK(opened.device != nullptr);

    for (std::size_t at = 0; at < size; at += kChunk) {
        korvan::Report report{};
        std::memcpy(report.data() + 1, data + at, std::min(kChunk, size - at));
        if (wrongPassword) {
            std::fill_n(report.begin() + korvan::kPasswordFieldOffset, korvan::kPasswordFieldSize, 0);
            report[korvan::kPasswordFieldOffset] = 'x';
        }
        FUZZ_CHECK(opened.device->Write(report) == korvan::HidTransfer::kCompleted);
    }
    opened.device->FlushInput();
    opened.device->Close();

    FUZZ_CHECK(gateway.Password().size() < korvan::kPasswordFieldSize);
    if (wrongPassword) {
        FUZZ_CHECK(gateway.Image() == seeded);
        FUZZ_CHECK(gateway.Password() == kPassword);
        FUZZ_CHECK(gateway.Firmware().empty());
    }
    return 0;
}
