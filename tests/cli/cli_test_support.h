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
#include "image_fixtures.h"
#include "model/config_image.h"

namespace korvan::cli::test {

namespace fs = std::filesystem;

using korvan::test::ArbitraryImage;
using korvan::test::BytesOf;
using korvan::test::FullImage;
using korvan::test::ReadBytes;
using korvan::test::WriteBytes;
using korvan::test::WriteText;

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
