/*
 * Builds the image of a new configuration by zeroing every byte and then writing the few non-zero
 * defaults through the typed record views.
 */
#include "model/defaults.h"

#include <string>

#include "model/records.h"

namespace korvan {

namespace {
constexpr int kZones = 3;
constexpr int kTavrelActions = 10;

template <class NameOf>
void NumberNames(std::string_view prefix, int count, NameOf nameOf) {
    for (int i = 0; i < count; ++i) {
        // Names count from 1: with prefix "RF IN" and count 10 they run from "RF IN1" to "RF
        // IN10".
        nameOf(i).Set(std::string(prefix) + std::to_string(i + 1));
    }
}
}  // namespace

void ResetToDefaults(ConfigImage& image) {
    // Clearing first means every byte not written below ends up zero, whatever the image held
    // before.
    image.Clear();
    for (int z = 0; z < kZones; ++z) {
        Zone(image, z).ncMask().Set(static_cast<std::uint16_t>(InputSet::kAll));
    }
    Service(image).gatewayName().Set(kModelDesignation);
    NumberNames("OUT", kRelays, [&](int i) { return Relay(image, i).name(); });
    NumberNames("IN", kWiredInputs, [&](int i) { return WiredInput(image, i).name(); });
    NumberNames("RF OUT", kRfOutputs, [&](int i) { return RfOutput(image, i).name(); });
    NumberNames("RF IN", kRfInputs, [&](int i) { return RfInput(image, i).name(); });
    NumberNames("TAVREL ACT", kTavrelActions, [&](int i) { return TavrelAction(image, i).name(); });
}

}  // namespace korvan
