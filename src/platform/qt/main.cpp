// The tool on Linux: Qt Widgets for the windows, hidapi for the gateway, or the built-in simulator
// when --simulator is given or KORVAN_SIMULATOR is set.

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "link/hid_device.h"
#include "link/trace_option.h"
#include "platform/hidapi/hidraw_loader.h"
#include "platform/qt/device_watcher.h"
#include "platform/qt/qt_resources.h"
#include "platform/qt/qt_ui_services.h"
#include "sim/simulator_environment.h"
#include "ui/application.h"
#include "text/locale_language.h"
#include "ui/templates/templates.h"
#include "korvan_version.h"

namespace {

// What `korvan --help` prints: every argument the tool takes (its manual page lists the same).
constexpr const char* kUsage =
    "Usage: korvan [--simulator[=OPTIONS]] [--trace FILE] [FILE]\n"
    "Configuration tool for the Korvan GSM gateway.\n"
    "\n"
    "  FILE                   a configuration file (.gsm) to open\n"
    "  --simulator[=OPTIONS]  use the built-in simulated gateway instead of USB\n"
    "                         (OPTIONS as for KORVAN_SIMULATOR; wins over it)\n"
    "  --trace FILE           record every report exchanged with the gateway in FILE\n"
    "                         (password blanked), to attach to a bug report\n"
    "  -h, --help             show this help and end\n"
    "  --version              show the version and end\n";

bool HasVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvan;

    // Answered before anything needs a display.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--version") {
            std::cout << "korvan " KORVAN_VERSION_TEXT "\n";
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }

    // Without a display Qt would abort with a message about plugins; say plainly what is missing.
    if (!HasVariable("DISPLAY") && !HasVariable("WAYLAND_DISPLAY") && !HasVariable("QT_QPA_PLATFORM")) {
        std::cerr << "korvan: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Start it from a desktop session, or under a virtual display, for example:\n"
                     "  xvfb-run -a korvan\n";
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvan"));
    QApplication::setDesktopFileName(QStringLiteral(KORVAN_APPSTREAM_ID));  // names the desktop entry
    QApplication::setWindowIcon(IconResource(kMainIconId));

    // Qt has taken its own options out of argv; the tool takes --simulator[=OPTIONS] and the name
    // of a configuration file to open (what a double-click on a .gsm file passes).
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const SimulatorChoice choice = ChooseSimulator(arguments, std::getenv(kSimulatorVariable));
    const SimulatorSetting& simulator = choice.setting;
    if (!simulator.error.empty()) {
        std::cerr << "korvan: " << choice.source << ": " << simulator.error << '\n';
        return 2;
    }
    // --trace FILE records the conversation with the gateway for a bug report, as korvan-cli's does.
    WindowTrace trace = TakeTraceOption(arguments);
    if (!trace.error.empty()) {
        std::cerr << "korvan: " << trace.error << '\n';
        return 2;
    }
    KorvanOptions options;
    for (const std::string& argument : arguments) {
        if (options.openFile.empty() && !argument.empty() && argument[0] != '-') {
            options.openFile = argument;
            continue;
        }
        std::cerr << "korvan: ignoring argument '" << argument
                  << "' (the tool takes --simulator[=OPTIONS], --trace FILE and one configuration file; see korvan --help)\n";
    }

    // The USB back end is a module loaded only here, so that a start over the simulator does not
    // pay for loading the hidapi and udev libraries.
    std::unique_ptr<HidEnumerator> enumerator;
    if (simulator.enabled) {
        enumerator = MakeSimulatorEnumerator(simulator.options);
        std::cerr << "korvan: using the simulated gateway (" << choice.source << ")\n";
    } else {
        HidrawBackEnd usb = LoadHidrawBackEnd(QCoreApplication::applicationFilePath().toStdString());
        if (!usb.error.empty()) {
            std::cerr << "korvan: " << usb.error << '\n';
        }
        enumerator = std::move(usb.enumerator);
    }

    enumerator = TraceThrough(std::move(enumerator), trace);
    if (trace.file) {
        std::cerr << "korvan: recording the conversation with the gateway in " << trace.path << '\n';
    }

    QtUiServices services(FindMenuTemplate);
    // The simulated gateway never comes or goes with /dev.
    std::unique_ptr<DeviceWatcher> devices;
    if (!simulator.enabled) {
        devices = std::make_unique<DeviceWatcher>(QStringLiteral("/dev"),
                                                  [&services] { services.BroadcastDeviceChange(); });
    }

    const LocaleLanguageProvider systemLanguage;
    return RunKorvan(services, *enumerator, systemLanguage, options);
}
