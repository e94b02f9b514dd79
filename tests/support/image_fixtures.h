#pragma once

// Images for tests that walk every field: one with every field set to a value of its own, and
// seeded random ones; and reading and writing the files they go into.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model/config_image.h"
#include "model/field_table.h"
#include "model/fields.h"

namespace korvan::test {

namespace fs = std::filesystem;

// Every field set to a value of its own (numbers, 7-bit and 8-bit texts, RF addresses, times).
inline ConfigImage FullImage() {
    ConfigImage image;
    unsigned n = 1;
    for (const RecordInfo& record : FieldTable()) {
        for (std::size_t i = 0; i < SectionOf(record.section).records; ++i) {
            std::uint8_t* bytes = image.Data().data() + RecordOffset(record.section, i);
            for (const FieldInfo& f : record.fields) {
                for (std::size_t k = 0; k < f.count; ++k) {
                    ++n;
                    std::uint8_t* p = bytes + f.offset + k * f.width;
                    switch (f.kind) {
                        case FieldKind::Text:
                        case FieldKind::Telephone: {
                            const std::string text = "T\xE9XT " + std::to_string(n);  // one Latin-1 letter
                            std::copy(text.begin(), text.end(), p);
                            break;
                        }
                        case FieldKind::Time:
                            TimeRef<std::uint8_t>(p).Set(
                                TimeField{2026, 12, 6, 12, 0, static_cast<std::uint16_t>(n % 60), 15, 0});
                            break;
                        case FieldKind::RfAddress:
                            WriteInteger(bytes, f, k, 0xA00000u + n);
                            break;
                        default:
                            WriteInteger(bytes, f, k, n * 37u);
                            break;
                    }
                }
            }
        }
    }
    return image;
}

// Bytes of a seeded generator: unterminated texts, codes outside every list, a busy reserved tail.
inline ConfigImage ArbitraryImage(unsigned seed) {
    ConfigImage image;
    std::mt19937 rng(seed);
    for (auto& b : image.Data()) {
        b = static_cast<std::uint8_t>(rng());
    }
    return image;
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

inline std::vector<std::uint8_t> BytesOf(const ConfigImage& image) {
    return {image.Data().begin(), image.Data().end()};
}

}  // namespace korvan::test
