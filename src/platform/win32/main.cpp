// The Windows entry point: registers the common controls, picks the HID back end (the simulated
// gateway when --simulator or KORVAN_SIMULATOR asks for it) and runs the tool.

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/trace_option.h"
#include "platform/win32/setupapi_hid_enumerator.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_ui_services.h"
#include "platform/win32/windows_language_provider.h"
#include "sim/simulator_environment.h"
#include "ui/application.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
    using namespace korvan;

    // The list view, tree view, bar, tab, up-down, progress, hot-key and animate classes, and the
    // date and time picker that the pages with times use.
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof classes;
    classes.dwICC = 0xFF | ICC_DATE_CLASSES;
    InitCommonControlsEx(&classes);

    const WindowsLanguageProvider systemLanguage;
    InstallSystemLanguageProvider(&systemLanguage);

    // The tool takes --simulator[=OPTIONS], --trace FILE and the name of a configuration file to open (what
    // Explorer's "Open" of a .gsm file passes); other arguments are ignored (a window program has
    // no console to warn on).
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            arguments.push_back(Utf8FromWide(words[i]));
        }
        LocalFree(words);
    }
    const SimulatorChoice choice = ChooseSimulator(arguments, std::getenv(kSimulatorVariable));
    const SimulatorSetting& simulator = choice.setting;
    if (!simulator.error.empty()) {
        const std::wstring text = WideFromUtf8(choice.source) + L": " + WideFromUtf8(simulator.error);
        MessageBoxW(nullptr, text.c_str(), L"Korvan", MB_ICONERROR | MB_OK);
        return 2;
    }
    // --trace FILE records the conversation with the gateway for a bug report, as korvan-cli's does.
    WindowTrace trace = TakeTraceOption(arguments);
    if (!trace.error.empty()) {
        const std::wstring text = WideFromUtf8(trace.error);
        MessageBoxW(nullptr, text.c_str(), L"Korvan", MB_ICONERROR | MB_OK);
        return 2;
    }
    const std::unique_ptr<HidEnumerator> enumerator = TraceThrough(
        simulator.enabled ? MakeSimulatorEnumerator(simulator.options) : MakeSetupApiHidEnumerator(), trace);

    KorvanOptions options;
    for (const std::string& argument : arguments) {
        if (!argument.empty() && argument[0] != '-') {
            options.openFile = std::filesystem::path(WideFromUtf8(argument));
            break;
        }
    }

    Win32UiServices services(instance);
    const int result = RunKorvan(services, *enumerator, systemLanguage, options);
    InstallSystemLanguageProvider(nullptr);
    return result;
}
