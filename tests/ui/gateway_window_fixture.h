#pragma once

// The main window on the fake host with a simulated gateway behind the report link: where the tests
// of the device commands start. Each test opens the window with the gateway options it needs.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.h"
#include "model/defaults.h"
#include "sim/gateway_simulator.h"
#include "ui/main_window.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/templates.h"
#include "ui_fixture.h"

namespace korvan {

// Short enough for quick failures, long enough for a loaded machine and the sanitizers.
inline constexpr LinkTimeouts kWindowTestTimeouts{std::chrono::milliseconds(250), std::chrono::milliseconds(750)};

class GatewayWindowTest : public ::testing::Test {
  protected:
    explicit GatewayWindowTest(LinkTimeouts timeouts = kWindowTestTimeouts) : link{&linkMessages, timeouts} {
        ChooseLanguage(systemLanguage, SettingFileAtPath(folder.Path() / "korvan.ini"));
        ResetToDefaults(image);
    }
    ~GatewayWindowTest() override {
        if (main != nullptr) {
            fake.DestroyWindow(*main);
        }
        link.Stop();
    }

    // Start-up with a simulated gateway of these options. Messages shown from here on are not
    // skipped: callers that want only later ones move `firstMessage`.
    void OpenWith(GatewaySimulatorOptions options) {
        gateway = std::make_shared<GatewaySimulator>(std::move(options));
        OpenOver(GatewaySimulator::MakeEnumerator(gateway));
    }
    // Start-up with the gateways this enumerator lists.
    void OpenOver(std::unique_ptr<HidEnumerator> gateways) {
        window.reset();  // it refers to the environment
        enumerator = std::move(gateways);
        environment = std::make_unique<MainWindowEnvironment>(MainWindowEnvironment{
            fake, link, *enumerator, systemLanguage, clock, folder.Path() / "korvan.ini", &linkMessages,
            DiscoveryStreams{&discoveryOut, &discoveryErr}});
        window = std::make_unique<MainWindow>(*environment, image);
        main = &fake.OpenWindow(MainWindowTemplate(), *window);
    }

    // The next password entry dialog is answered with `password` and OK.
    void AnswerPassword(std::u16string_view password) {
        fake.OnModalDialog(kPasswordEntryDialogId, [password](FakeDialog& d) {
            d.Type(kPasswordEditId, password);
            d.Click(kIdOk);
        });
    }

    // The texts of the message boxes shown since `firstMessage`, worker messages included.
    std::vector<std::u16string> MessageTexts() {
        fake.RunMessageLoop();
        std::vector<std::u16string> texts;
        for (std::size_t i = firstMessage; i < fake.MessageBoxes().size(); ++i) {
            texts.push_back(fake.MessageBoxes()[i].text);
        }
        return texts;
    }

    // Real time for the gateway, virtual time for the window timers, until `done` holds.
    template <class Done>
    bool Pump(Done done) {
        for (int i = 0; i < 600; ++i) {
            fake.RunMessageLoop();
            if (done()) {
                return true;
            }
            fake.AdvanceClock(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    TempFolder folder;
    FakeHost fake;
    FixedLanguage systemLanguage;
    FixedClock clock;
    std::ostringstream discoveryOut;
    std::ostringstream discoveryErr;
    LinkMessageBoxes linkMessages{fake};
    ReportLink link;
    ConfigImage image;
    std::shared_ptr<GatewaySimulator> gateway;
    std::unique_ptr<HidEnumerator> enumerator;
    std::unique_ptr<MainWindowEnvironment> environment;
    std::unique_ptr<MainWindow> window;
    FakeDialog* main = nullptr;
    std::size_t firstMessage = 0;
};

}  // namespace korvan
