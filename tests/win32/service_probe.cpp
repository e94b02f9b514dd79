// Opens the service windows over the simulated gateway on the Windows front end and saves each as a
// 24-bit BMP file: the SIM card window in its first two stages, diagnostics with the gateway's
// values, the About window and the RF detector search (scripts/test-windows.sh turns them into PNG).
//
//   korvan_service_probe <output folder> [language code ...]   codes: en cs sk pl ro ru hu es

#include <windows.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "link/discovery.h"
#include "link/report_link.h"
#include "model/records.h"
#include "ops/sim_card.h"
#include "ops/version.h"
#include "platform/win32/win32_dialog_host.h"
#include "platform/win32/win32_ui_services.h"
#include "sim/gateway_simulator.h"
#include "text/catalogue.h"
#include "ui/service_dialogs.h"
#include "ui/templates/service_templates.h"

namespace {

using namespace korvan;
using namespace std::chrono_literals;

// main uses the position of a code in this array to index kLanguages, so both must list the
// languages in the same order.
constexpr std::array<const char*, kLanguageCount> kCodes = {"en", "cs", "sk", "pl", "ro", "ru", "hu", "es"};
// Ticks with this id drive the probe's step, and any other timer id is passed on to the wrapped
// procedure, so no wrapped dialog may use this id for its own timer.
constexpr int kProbeTimerId = 99;

// Hands the catalogue the setting file of one fixed language whatever size is asked for, so the
// catalogue picks that language rather than one from a file on disk.
class Setting : public SettingFileSource {
  public:
    explicit Setting(Language language) : language_(language) {}
    std::optional<std::vector<std::uint8_t>> ReadStart(std::size_t) const override {
        return SettingFileBytes(language_);
    }

  private:
    Language language_;
};

// Reports 0x0409 (US English) as the system language, so the result of the catalogue's choice does
// not depend on the machine the probe runs on.
class English : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override { return 0x0409; }
};

// Saves the window's rectangle of the screen as a BMP file.
bool SaveWindow(HWND window, const std::filesystem::path& path) {
    RECT area{};
    // The rectangle is in screen coordinates and includes the frame; the pixels come from the
    // screen, so the window must be visible and uncovered when it is saved.
    GetWindowRect(window, &area);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height makes a bottom-up DIB, the row order a BMP file stores, so the bits can be
    // written out unchanged.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    // The old object is put back before DeleteObject, because a bitmap still selected into a DC
    // cannot be deleted.
    SelectObject(memory, previous);
    // Rows are padded to a multiple of 4 bytes: a width of 101 gives 303 bytes, and (303 + 3) & ~3
    // = 304.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t size = rowBytes * static_cast<std::size_t>(height);
    BITMAPFILEHEADER file{};
    // 0x4D42 is "BM" stored little-endian, the BMP file signature.
    file.bfType = 0x4D42;
    // A 24-bit image has no colour table, so the pixels start right after the two headers.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(size);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(size));
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    std::cout << "wrote " << path.string() << std::endl;
    // The result reflects only the state of the output stream after the three writes.
    return static_cast<bool>(out);
}

// Runs a window's procedure and, every 200 ms, a step of the probe that may save the window and
// press its buttons; the step returns true when it is done with the window.
class Probe : public DialogProcedure {
  public:
    // Only a reference to the wrapped procedure is kept, so it must outlive the Probe; in Shoot
    // both are locals of the same block.
    Probe(DialogProcedure& inner, std::function<bool(DialogHost&, HWND)> step)
        : inner_(inner), step_(std::move(step)) {}
    bool OnInit(DialogHost& host) override {
        host_ = &host;
        // The inner procedure initialises first, so its controls exist before the first probe
        // tick, and its focus choice is returned unchanged.
        const bool focus = inner_.OnInit(host);
        host.SetTimer(kProbeTimerId, 200);
        return focus;
    }
    bool OnCommand(int id, int code) override { return inner_.OnCommand(id, code); }
    bool OnNotify(int id, int code) override { return inner_.OnNotify(id, code); }
    void OnTimer(int id) override {
        if (id != kProbeTimerId) {
            inner_.OnTimer(id);
            return;
        }
        // The step runs at most 100 times, about 20 s at 200 ms; after that, or once the step
        // reports done, the timer is killed and later ticks no longer call it.
        if (done_ || ++ticks_ > 100) {
            host_->KillTimer(kProbeTimerId);
            return;
        }
        done_ = step_(*host_, Win32DialogHost::WindowOf(host_));
    }
    bool OnClose() override { return inner_.OnClose(); }
    void OnDestroy() override { inner_.OnDestroy(); }

  private:
    DialogProcedure& inner_;
    std::function<bool(DialogHost&, HWND)> step_;
    DialogHost* host_ = nullptr;
    bool done_ = false;
    int ticks_ = 0;
};

bool Shoot(Win32UiServices& services, Language language, const std::string& code,
           const std::filesystem::path& output) {
    English system;
    // The language is chosen before any dialog is built, so every window that follows is shown in
    // that language.
    Catalogue().Choose(system, Setting(language));
    GatewaySimulatorOptions options;
    options.signOffDelay = 600ms;
    options.searchDelay = 600000ms;
    options.diagnostics.status = 0x9D;
    auto gateway = std::make_shared<GatewaySimulator>(options);
    std::unique_ptr<HidEnumerator> enumerator = GatewaySimulator::MakeEnumerator(gateway);
    ReportLink link;
    link.Start();
    std::ostringstream out, err;
    ReopenGateway(link, *enumerator, {&out, &err});
    // The session is marked authorized up front, so none of the following operations waits for a
    // password.
    link.SetSessionAuthorized(true);
    bool ok = true;
    // For example, name("about") with code "cs" gives <output>/about-cs.bmp.
    auto name = [&](const char* what) { return output / (std::string(what) + "-" + code + ".bmp"); };

    {
        LinkOperation operation(link);
        SimCardSteps steps(link);
        // A refused sign-off ends the language with false, and main then exits with code 1.
        if (steps.SignOff() != SimSignOffOutcome::kAccepted) {
            std::cerr << "the simulated gateway did not sign off\n";
            return false;
        }
        SimCardDialog sim(services, steps);
        bool first = true;
        // The first tick saves stage 1, and later ticks do nothing until the dialog reports stage
        // 2.
        Probe probe(sim, [&](DialogHost& host, HWND window) {
            if (first) {
                ok = SaveWindow(window, name("sim-stage1")) && ok;
                first = false;
                return false;
            }
            if (sim.Stage() != 2) {
                return false;
            }
            ok = SaveWindow(window, name("sim-stage2")) && ok;
            host.SendCommand(kSimButtonId, 0);  // the card is changed: stage 3
            host.SendCommand(kSimButtonId, 0);  // Cancel
            return true;
        });
        services.RunModalDialog(nullptr, SimCardTemplate(), probe);
    }
    {
        DiagnosticsDialog diagnostics(services, link, *enumerator, {&out, &err});
        Probe probe(diagnostics, [&](DialogHost& host, HWND window) {
            // The window is saved only after at least one poll has been shown, so the picture
            // holds the gateway's values.
            if (diagnostics.PollsShown() == 0) {
                return false;
            }
            ok = SaveWindow(window, name("diagnostics")) && ok;
            host.SendCommand(kDiagnosticsOkId, 0);
            return true;
        });
        services.RunModalDialog(nullptr, DiagnosticsTemplate(), probe);
    }
    {
        ReopenGateway(link, *enumerator, {&out, &err});
        LinkOperation operation(link);
        // The version is queried before the About window is created.
        QueryGatewayVersion(link);
        AboutWindow about(services, link);
        Probe probe(about, [&](DialogHost& host, HWND window) {
            ok = SaveWindow(window, name("about")) && ok;
            host.SendCommand(kIdOk, 0);
            return true;
        });
        services.RunModalDialog(nullptr, AboutTemplate(), probe);
    }
    {
        ConfigImage image;
        // Input 0 of a fresh image gets its sensor type before the search steps for that input are
        // built.
        RfInput(image, 0).sensorType().Set(5);
        LinkOperation operation(link);
        DetectorSearchSteps searchSteps(link, image, 0);
        DetectorSearchDialog search(services, searchSteps, nullptr);
        Probe probe(search, [&](DialogHost& host, HWND window) {
            ok = SaveWindow(window, name("detector-search")) && ok;
            host.SendCommand(kIdCancel, 0);
            return true;
        });
        services.RunModalDialog(nullptr, DetectorSearchTemplate(), probe);
    }
    // Each language builds its own simulator and link, so the link is stopped before the next call
    // to Shoot.
    link.Stop();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: korvan_service_probe <output folder> [language code ...]\n";
        return 2;
    }
    const std::filesystem::path output(argv[1]);
    std::filesystem::create_directories(output);
    Win32UiServices services(GetModuleHandleW(nullptr));
    // Every argument after the folder is taken as a language code; with none, only English is
    // captured.
    std::vector<std::string> codes(argv + 2, argv + argc);
    if (codes.empty()) {
        codes.emplace_back("en");
    }
    for (const std::string& code : codes) {
        std::size_t i = 0;
        while (i < kCodes.size() && code != kCodes[i]) {
            ++i;
        }
        // An unknown code stops the run with exit code 2, even when earlier languages were already
        // saved.
        if (i == kCodes.size()) {
            std::cerr << "korvan_service_probe: unknown language code '" << code << "'\n";
            return 2;
        }
        // The run stops at the first language that fails and exits with code 1.
        if (!Shoot(services, kLanguages[i].language, code, output)) {
            return 1;
        }
    }
    return 0;
}
