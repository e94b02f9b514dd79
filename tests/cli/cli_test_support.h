#pragma once

// Fixtures for korvan-cli's tests: images that exercise every field, a scratch folder, and a way to
// run a command line with captured streams.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/image_fields.h"
#include "model/config_image.h"

namespace korvan::cli::test {

namespace fs = std::filesystem;

// Every field set to a value of its own (numbers, 7-bit and 8-bit texts, RF addresses, times).
inline ConfigImage FullImage() {
    ConfigImage image;
    unsigned n = 1;
    VisitImage(image, [&](const SectionName&, std::size_t, FieldName, auto ref) {
        ++n;
        using Ref = decltype(ref);
        if constexpr (requires { ref.meaning; }) {
            ref.ref.Set(static_cast<decltype(ref.ref.Get())>(n * 37u));
        } else if constexpr (requires { ref.value; }) {
            ref.value.Set(0xA00000u + n);
        } else if constexpr (std::is_same_v<Ref, TimeRef<std::uint8_t>>) {
            ref.Set(TimeField{2026, 12, 6, 12, 0, static_cast<std::uint16_t>(n % 60), 15, 0});
        } else {
            ref.Set("T\xE9XT " + std::to_string(n));  // one Latin-1 letter among ASCII
        }
    });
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

// A scratch folder per test, and command lines run with captured streams.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("korvan-cli-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    std::string SaveImage(const std::string& name, const ConfigImage& image) const {
        WriteBytes(dir / name, BytesOf(image));
        return Path(name);
    }

    // Runs korvan-cli with these arguments; `input` is its standard input.
    int Run(const std::vector<std::string>& args, const std::string& input = {}) {
        std::istringstream in(input);
        std::ostringstream outStream, errStream;
        CliEnvironment env(in, outStream, errStream);
        env.outIsTerminal = outIsTerminal;
        Prepare(env);
        const int status = RunCli(args, env);
        out = outStream.str();
        err = errStream.str();
        return status;
    }

    // Tests of device commands set up the simulated gateway and the prompt here.
    virtual void Prepare(CliEnvironment&) {}

    fs::path dir;
    std::string out;
    std::string err;
    bool outIsTerminal = false;  // standard output as a terminal
};

}  // namespace korvan::cli::test
