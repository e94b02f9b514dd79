#pragma once

// Two simulated gateways on the bus, each listed at a path of its own while it is plugged in: where
// a test moves from one gateway to another.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/hid_device.h"
#include "sim/gateway_simulator.h"

namespace korvan::test {

class TwoGateways : public HidEnumerator {
  public:
    TwoGateways(std::shared_ptr<GatewaySimulator> a, std::shared_ptr<GatewaySimulator> b)
        : gateways_{{{"sim:a", std::move(a)}, {"sim:b", std::move(b)}}} {}
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override {
        std::vector<HidInterfaceInfo> list;
        for (const auto& [path, gateway] : gateways_) {
            if (gateway->Plugged()) {
                list.push_back(gateway->Info());
                list.back().path = path;
            }
        }
        return list;
    }
    HidOpenResult Open(const std::string& path) override {
        for (const auto& [own, gateway] : gateways_) {
            if (own == path) {
                return gateway->Open();
            }
        }
        return {nullptr, HidOpenError::kNotFound, 2};
    }

  private:
    std::array<std::pair<std::string, std::shared_ptr<GatewaySimulator>>, 2> gateways_;
};

}  // namespace korvan::test
