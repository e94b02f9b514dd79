// KORVAN_SIMULATOR comes from the environment: any value gives either a setting or an error text,
// and the options it sets stay within what the simulator can send.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "fuzz_check.h"
#include "sim/simulator_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string value(reinterpret_cast<const char*>(data), size);
    // Image files are read from the file system; their checks have tests of their own.
    if (value.find("image") != std::string::npos || value.find('\0') != std::string::npos) {
        return 0;
    }
    const korvan::SimulatorSetting setting = korvan::ParseSimulatorSetting(value.c_str());
    if (!setting.error.empty()) {
        return 0;
    }
    const korvan::GatewaySimulatorOptions& options = setting.options;
    FUZZ_CHECK(options.password.size() <= 20);
    FUZZ_CHECK(options.name.size() <= 23);
    FUZZ_CHECK(options.firmwareVersion.size() <= 37);
    FUZZ_CHECK(options.latency <= std::chrono::seconds(1));
    FUZZ_CHECK(options.searchAddress <= 0xFFFFFF);
    for (const std::chrono::milliseconds delay :
         {options.signOffDelay, options.cardReadDelay, options.searchDelay}) {
        FUZZ_CHECK(delay >= std::chrono::milliseconds(0) && delay <= std::chrono::minutes(1));
    }
    for (const korvan::SimFault& fault : options.faults) {
        FUZZ_CHECK(fault.command >= 2 && fault.command <= 10);
        if (fault.kind == korvan::SimFaultKind::kLateAnswer || fault.kind == korvan::SimFaultKind::kUnplug) {
            FUZZ_CHECK(fault.value <= 60'000);
        }
    }
    return 0;
}
