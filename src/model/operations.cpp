/*
 * Keeps the image's sections consistent with each other by editing records in place through the
 * views of records.h. Zone NC masks follow each RF input's sensor type, ARM/DISARM fobs are
 * cleared from status report and zone masks, zone members lose their own reactions, and zero zone
 * and time values are raised to minimums.
 */
#include "model/operations.h"

#include "model/records.h"

namespace korvan {

namespace {
constexpr int kZones = 3;
constexpr int kStatusReports = 5;

// Reads each zone's ncMask into an InputSet, changes only the bit of RF input k, and writes the
// set back narrowed to the 16-bit mask field, so the other inputs' NC bits are kept.
void PutZoneNcBit(ConfigImage& image, int k, bool on) {
    for (int z = 0; z < kZones; ++z) {
        auto nc = Zone(image, z).ncMask();
        InputSet set{nc.Get()};
        set.Put(InputSet::RfBit(k), on);
        nc.Set(static_cast<std::uint16_t>(set.bits));
    }
}
}  // namespace

void SetZoneNcBits(ConfigImage& image, int k) {
    PutZoneNcBit(image, k, true);
}
void ClearZoneNcBits(ConfigImage& image, int k) {
    PutZoneNcBit(image, k, false);
}

void ApplySensorTypeNcRule(ConfigImage& image, int k) {
    const std::uint8_t t = RfInput(image, k).sensorType().Get();
    if (t == kSensorFob || t == kSensorArmFob || t == kSensorTqmIn || t == kSensorTqmOut) {
        ClearZoneNcBits(image, k);
    } else {
        SetZoneNcBits(image, k);
    }
}

void DetachArmKeyFobs(ConfigImage& image) {
    for (int k = 0; k < kRfInputs; ++k) {
        if (RfInput(image, k).sensorType().Get() != kSensorArmFob) {
            continue;
        }
        // Status report input masks and zone member masks use the same InputSet bit numbering, so
        // this one bit removes the fob from both kinds of mask.
        const std::uint32_t bit = 1u << InputSet::RfBit(k);
        for (int r = 0; r < kStatusReports; ++r) {
            auto mask = StatusReport(image, r).inputMask();
            mask.Set(mask.Get() & ~bit);
        }
        for (int z = 0; z < kZones; ++z) {
            auto mask = Zone(image, z).memberMask();
            mask.Set(static_cast<std::uint16_t>(mask.Get() & ~bit));
        }
    }
}

bool IsZoneMember(const ConfigImage& image, int bit) {
    for (int z = 0; z < kZones; ++z) {
        if (InputSet{Zone(image, z).memberMask().Get()}.Has(bit)) {
            return true;
        }
    }
    return false;
}

void ClearMemberReactions(ConfigImage& image, int z) {
    const InputSet members{Zone(image, z).memberMask().Get()};
    for (int j = 0; j < kInputs; ++j) {
        if (!members.Has(j)) {
            continue;
        }
        // Bits below kWiredInputs name wired inputs and the rest name RF inputs, so RF input
        // numbers are rebased by subtracting kWiredInputs.
        if (j < kWiredInputs) {
            auto in = WiredInput(image, j);
            in.reactTo().Set(0);
            in.action().Set(0);
            in.targets().Set(0);
        } else {
            auto in = RfInput(image, j - kWiredInputs);
            in.reactTo().Set(0);
            in.action().Set(0);
            in.targets().Set(0);
        }
    }
}

void NormalizeZoneRecord(ConfigImage& image, int z) {
    auto zone = Zone(image, z);
    if (zone.alarmPause().Get() == 0) {
        zone.alarmPause().Set(5);
    }
    if (zone.alarmLength().Get() == 0) {
        zone.alarmLength().Set(1);
    }
}

// Date parts and milliseconds always come from lowerBound. A nonzero hour is capped at 0:59:59 and
// an all-zero time becomes 0:00:01. For example, 2:10:00 becomes 0:59:59, 0:00:00 becomes 0:00:01,
// and 0:12:30 is kept.
void NormalizeTimeField(TimeRef<std::uint8_t> field, const TimeField& lowerBound) {
    TimeField t = field.Get();
    t.year = lowerBound.year;
    t.month = lowerBound.month;
    t.dayOfWeek = lowerBound.dayOfWeek;
    t.day = lowerBound.day;
    t.milliseconds = lowerBound.milliseconds;
    if (t.hour != 0) {
        t.hour = 0;
        t.minute = 59;
        t.second = 59;
    } else if (t.minute == 0 && t.second == 0) {
        t.second = 1;
    }
    field.Set(t);
}

}  // namespace korvan
