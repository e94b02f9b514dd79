#pragma once

// A user who answers the runners as told, and a link to a simulated gateway for the runners' tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_caller.h"
#include "link/protocol.h"
#include "ops_fixture.h"

namespace korvan::test {

// A user who answers as told, and counts what the runner asked of them.
struct ScriptedCaller : CommandCaller {
    bool AskPassword(std::u16string& text) override {
        ++passwordAsks;
        if (!password) {
            return false;
        }
        text = *password;
        return true;
    }
    bool Confirm(CommandStage stage) override {
        confirmed.push_back(stage);
        return confirm;
    }
    void ShowStage(CommandStage stage) override { stages.push_back(stage); }
    bool CancelRequested() override { return cancel; }
    void Converse(const std::function<void()>& conversation) override {
        ++conversations;
        CommandCaller::Converse(conversation);
    }
    bool ReadyToWrite() override {
        ++writeQuestions;
        return readyToWrite;
    }
    void WatchUpload(UploadThread& upload) override {
        ++uploadsWatched;
        CommandCaller::WatchUpload(upload);
    }

    std::optional<std::u16string> password = u"pw";
    bool confirm = true;
    bool cancel = false;
    bool readyToWrite = true;
    int passwordAsks = 0;
    int conversations = 0;
    int writeQuestions = 0;
    int uploadsWatched = 0;
    std::vector<CommandStage> stages;
    std::vector<CommandStage> confirmed;
};

struct RunnerFixture : OpsFixture {
    RunnerFixture() : OpsFixture(Options()) {}
    static GatewaySimulatorOptions Options() {
        using namespace std::chrono_literals;
        GatewaySimulatorOptions options;
        options.password = "pw";
        options.signOffDelay = 10ms;
        options.cardReadDelay = 10ms;
        options.searchDelay = 10ms;
        options.searchAddress = 0xA1B2C3;
        options.searchSuffix = true;
        return options;
    }
    CommandDevice Device() { return CommandDevice{link, *enumerator, {&discovery, &discovery}, std::chrono::milliseconds(5)}; }

    // The password field of the output report, all 21 bytes.
    std::array<std::uint8_t, kPasswordFieldSize> PasswordField() const {
        std::array<std::uint8_t, kPasswordFieldSize> field{};
        std::copy_n(link.Tx().begin() + kPasswordFieldOffset, kPasswordFieldSize, field.begin());
        return field;
    }
    // The password the next report carries: the field up to its first zero byte.
    std::string PasswordInField() const {
        const auto field = PasswordField();
        return std::string(field.begin(), std::find(field.begin(), field.end(), std::uint8_t{0}));
    }

    std::ostringstream discovery;
};

}  // namespace korvan::test
