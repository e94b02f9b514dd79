/*
 * Builds, for each test, the main window over the fake host, with a fake gateway enumerator, a
 * fixed clock and system language, and a language setting file inside a temporary folder of the
 * test's own. Members are declared in dependency order (folder, host, link and image before the
 * environment that refers to them, the window last), so they are built in that order and destroyed
 * in reverse. The constructor chooses the language and resets the image to defaults before a test
 * opens the window. The destructor closes the main window only if the host still holds it, then
 * stops the link.
 */
#pragma once

// The main window over the fake host, a fake gateway, a fixed clock and a setting file in a
// temporary folder: what the tests drive as a user would.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "fake_gateway.h"
#include "fake_host.h"
#include "model/defaults.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
#include "ui/templates/templates.h"

namespace korvan {

class FixedClock : public Clock {
  public:
    TimeField now{2024, 5, 2, 14, 10, 20, 30, 400};  // Tuesday 14 May 2024, 10:20:30.400 UTC
    TimeField NowUtc() const override { return now; }
};

class FixedLanguage : public SystemLanguageProvider {
  public:
    std::uint16_t langId = 0x0409;  // English (United States)
    std::uint16_t LangId() const override { return langId; }
};

// A setting file that names one language.
class SettingBytesSource : public SettingFileSource {
  public:
    explicit SettingBytesSource(Language language) : language_(language) {}
    // The size argument is ignored; every read returns the whole file built for the one language.
    std::optional<std::vector<std::uint8_t>> ReadStart(std::size_t) const override {
        return SettingFileBytes(language_);
    }

  private:
    Language language_;
};

// A folder of its own for each test, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("korvan-ui-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" +
                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        // A leftover folder of the same name is cleared, so each test starts empty.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() {
        ChooseLanguage(systemLanguage, SettingFileAtPath(folder.Path() / "korvan.ini"));
        ResetToDefaults(image);
    }
    ~MainWindowTest() override {
        // Comparing with FindWindow skips a window that the test already destroyed, so it is not
        // destroyed twice.
        if (main != nullptr && fake.FindWindow(kMainWindowDialogId) == main) {
            fake.DestroyWindow(*main);
        }
        link.Stop();
    }

    // Opens the main window as start-up does (OnInitMainWindow).
    FakeDialog& Open() {
        main = &fake.OpenWindow(MainWindowTemplate(), window);
        return *main;
    }
    FakeDialog& Page() const { return *fake.FindWindow(VisiblePageId()); }
    int VisiblePageId() const {
        // VisiblePageIndex indexes kPageTable, whose entry gives the page's dialog id.
        return kPageTable[static_cast<std::size_t>(window.VisiblePageIndex())].dialogId;
    }

    TempFolder folder;
    FakeHost fake;
    FakeGatewayEnumerator gateway;
    FixedLanguage systemLanguage;
    FixedClock clock;
    std::ostringstream discoveryOut;
    std::ostringstream discoveryErr;
    LinkMessageBoxes linkMessages{fake};
    ReportLink link{&linkMessages,
                    LinkTimeouts{std::chrono::milliseconds(50), std::chrono::milliseconds(50)}};
    ConfigImage image;
    MainWindowEnvironment environment{fake,
                                      link,
                                      gateway,
                                      systemLanguage,
                                      clock,
                                      folder.Path() / "korvan.ini",
                                      &linkMessages,
                                      DiscoveryStreams{&discoveryOut, &discoveryErr}};
    MainWindow window{environment, image};
    FakeDialog* main = nullptr;
};

}  // namespace korvan
