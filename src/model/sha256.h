#pragma once

// SHA-256 (FIPS 180-4), for telling a user which file they hold: the digest a publisher lists
// beside a firmware file, as sha256sum prints it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace korvan {

class Sha256 {
  public:
    Sha256();
    // Adds bytes; may be called any number of times.
    void Update(std::span<const std::uint8_t> bytes);
    // The digest of everything added; the object is spent afterwards.
    std::array<std::uint8_t, 32> Finish();

  private:
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t used_ = 0;     // bytes waiting in block_
    std::uint64_t length_ = 0;  // bytes added in all
};

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string HexDigest(const std::array<std::uint8_t, 32>& digest);

}  // namespace korvan
