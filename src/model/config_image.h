#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korvan {

inline constexpr std::size_t kImageSize = 12288;
// Older gateways and files hold only the first 8 KiB; the rest reads as zero.
inline constexpr std::size_t kLegacyImageSize = 8192;
inline constexpr std::size_t kPacketSize = 32;
inline constexpr std::size_t kPacketCount = kImageSize / kPacketSize;  // 384

enum class Section {
    IncomingNumbers,
    OutgoingNumbers,
    RelayOutputs,
    WiredInputs,
    RfOutputs,
    RfInputs,
    ServiceSettings,
    Links,
    StatusReports,
    Zones,
    TavrelActions,
    Reserved,
};

struct SectionInfo {
    Section section;
    std::string_view recordType;  // empty for the reserved tail
    std::size_t offset;
    std::size_t recordSize;  // 0 for the reserved tail
    std::size_t records;     // 0 for the reserved tail
    std::size_t end;         // exclusive
    int page;                // -1: no page edits it
};

// The image layout in image order; the sections follow one another without gaps.
inline constexpr std::array<SectionInfo, 12> SectionTable = {{
    {Section::IncomingNumbers, "IncomingNumberRecord", 0, 18, 30, 540, 0},
    {Section::OutgoingNumbers, "OutgoingNumberRecord", 540, 19, 6, 654, 1},
    {Section::RelayOutputs, "RelayRecord", 654, 267, 2, 1188, 2},
    {Section::WiredInputs, "WiredInputRecord", 1188, 91, 4, 1552, 3},
    {Section::RfOutputs, "RfOutputRecord", 1552, 272, 10, 4272, 4},
    {Section::RfInputs, "RfInputRecord", 4272, 97, 10, 5242, 5},
    {Section::ServiceSettings, "ServiceSettings", 5242, 170, 1, 5412, 1},
    {Section::Links, "LinkRecord", 5412, 108, 14, 6924, 6},
    {Section::StatusReports, "StatusReportRecord", 6924, 40, 5, 7124, 7},
    {Section::Zones, "ZoneRecord", 7124, 72, 3, 7340, 8},
    {Section::TavrelActions, "TavrelActionRecord", 7340, 91, 10, 8250, 9},
    {Section::Reserved, "", 8250, 0, 0, kImageSize, -1},
}};

constexpr const SectionInfo& SectionOf(Section s) {
    return SectionTable[static_cast<std::size_t>(s)];
}

// The one configuration image of the gateway. Holds bytes only; the typed record views
// (records.h) give meaning to them. A new image is all zero; defaults come from ResetToDefaults.
class ConfigImage {
  public:
    using Bytes = std::array<std::uint8_t, kImageSize>;

    std::span<std::uint8_t, kImageSize> Data() { return bytes_; }
    std::span<const std::uint8_t, kImageSize> Data() const { return bytes_; }

    // Packet n (0..383) carries image bytes 32n..32n+31. An index out of range aborts:
    // it is a programming error, never a property of the data.
    std::span<const std::uint8_t, kPacketSize> Packet(std::size_t n) const;
    void SetPacket(std::size_t n, std::span<const std::uint8_t, kPacketSize> bytes);

    void Replace(std::span<const std::uint8_t, kImageSize> bytes);
    void Clear() { bytes_.fill(0); }

    friend bool operator==(const ConfigImage&, const ConfigImage&) = default;

  private:
    Bytes bytes_{};
};

// Aborts with a message when a programming contract is broken (an index out of range).
[[noreturn]] void ContractViolation(const char* what);

}  // namespace korvan
