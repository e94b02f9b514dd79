// Configuration images come from files and gateways and may hold any bytes. Validation and the
// cross-section operations must stay inside the image, change only the sections they are about,
// and settle after one pass.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "model/config_image.h"
#include "model/operations.h"
#include "model/records.h"
#include "model/validation.h"

namespace {

using korvan::ConfigImage;
using korvan::Section;

// True when `before` and `after` differ only inside the listed sections. The bytes outside them are
// compared in whole runs: a loop over every byte, each comparison traced for coverage, took most of
// each input's time.
bool ChangedOnlyIn(const ConfigImage& before, const ConfigImage& after,
                   std::initializer_list<Section> sections) {
    std::vector<std::pair<std::size_t, std::size_t>> allowed;
    for (const Section s : sections) {
        const korvan::SectionInfo& info = korvan::SectionOf(s);
        allowed.emplace_back(info.offset, info.end);
    }
    std::sort(allowed.begin(), allowed.end());
    const std::uint8_t* a = before.Data().data();
    const std::uint8_t* b = after.Data().data();
    std::size_t from = 0;
    for (const auto& [start, end] : allowed) {
        if (start > from && std::memcmp(a + from, b + from, start - from) != 0) {
            return false;
        }
        from = std::max(from, end);
    }
    return from >= korvan::kImageSize || std::memcmp(a + from, b + from, korvan::kImageSize - from) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ConfigImage image;
    std::copy_n(data, std::min(size, korvan::kImageSize), image.Data().begin());

    const ConfigImage original = image;
    const auto rule = korvan::ValidateImage(image);
    FUZZ_CHECK(image == original);
    FUZZ_CHECK(korvan::ValidateImage(image) == rule);

    ConfigImage detached = image;
    korvan::DetachArmKeyFobs(detached);
    FUZZ_CHECK(ChangedOnlyIn(image, detached, {Section::StatusReports, Section::Zones}));
    for (int k = 0; k < korvan::kRfInputs; ++k) {
        if (korvan::RfInput(detached, k).sensorType().Get() != korvan::kSensorArmFob) {
            continue;
        }
        const std::uint32_t bit = 1u << korvan::InputSet::RfBit(k);
        for (int z = 0; z < 3; ++z) {
            FUZZ_CHECK((korvan::Zone(detached, z).memberMask().Get() & bit) == 0);
        }
        for (int r = 0; r < 5; ++r) {
            FUZZ_CHECK((korvan::StatusReport(detached, r).inputMask().Get() & bit) == 0);
        }
    }

    for (int z = 0; z < 3; ++z) {
        ConfigImage cleared = image;
        korvan::ClearMemberReactions(cleared, z);
        FUZZ_CHECK(ChangedOnlyIn(image, cleared, {Section::WiredInputs, Section::RfInputs}));
        ConfigImage again = cleared;
        korvan::ClearMemberReactions(again, z);
        FUZZ_CHECK(again == cleared);

        ConfigImage normalized = image;
        korvan::NormalizeZoneRecord(normalized, z);
        FUZZ_CHECK(ChangedOnlyIn(image, normalized, {Section::Zones}));
        FUZZ_CHECK(korvan::Zone(normalized, z).alarmPause().Get() != 0);
        FUZZ_CHECK(korvan::Zone(normalized, z).alarmLength().Get() != 0);
        ConfigImage twice = normalized;
        korvan::NormalizeZoneRecord(twice, z);
        FUZZ_CHECK(twice == normalized);
    }

    for (int k = 0; k < korvan::kRfInputs; ++k) {
        ConfigImage ruled = image;
        korvan::ApplySensorTypeNcRule(ruled, k);
        FUZZ_CHECK(ChangedOnlyIn(image, ruled, {Section::Zones}));
    }
    return 0;
}
