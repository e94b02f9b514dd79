// Renders the service windows over the simulated gateway to PNG files on Qt's offscreen platform:
// the SIM card window in its first two stages, diagnostics with the gateway's values, the About
// window and the RF detector search. Used by scripts/service-screenshots.sh.
//
//   korvan_service_screenshots <output folder> [language code ...]   codes: en cs sk pl ro ru hu es

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <array>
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
#include "platform/qt/qt_ui_services.h"
#include "sim/gateway_simulator.h"
#include "text/catalogue.h"
#include "ui/service_dialogs.h"
#include "ui/templates/service_templates.h"
#include "ui/templates/templates.h"

namespace {

using namespace korvan;
using namespace std::chrono_literals;

constexpr std::array<const char*, kLanguageCount> kCodes = {"en", "cs", "sk", "pl", "ro", "ru", "hu", "es"};

// Hands the settings reader the setting-file bytes for one language, whatever size is asked for,
// so the catalogue chooses that language as if it had been saved.
class Setting : public SettingFileSource {
  public:
    explicit Setting(Language language) : language_(language) {}
    std::optional<std::vector<std::uint8_t>> ReadStart(std::size_t) const override {
        return SettingFileBytes(language_);
    }

  private:
    Language language_;
};

// Reports a fixed system language, so the catalogue's choice does not depend on the machine the
// probe runs on.
class English : public SystemLanguageProvider {
  public:
    std::uint16_t LangId() const override { return 0x0409; }
};

// Calls `step` every 20 ms on the open modal dialog until it returns true.
void WhileOpen(std::function<bool(QDialog*)> step) {
    // Polls every 20 ms because RunModalDialog blocks in the dialog's own loop. A step that
    // returns false means "not ready yet" and re-arms the timer, so one step can run many times,
    // as the SIM stage check does.
    QTimer::singleShot(20, [step = std::move(step)]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || !step(dialog)) {
            WhileOpen(std::move(step));
        }
    });
}

bool Save(QWidget* window, const QString& path) {
    const bool saved = window->grab().save(path, "PNG");
    std::cout << (saved ? "wrote " : "could not write ") << path.toStdString() << '\n';
    return saved;
}

// Buttons are found by their object name control_<id>; a missing button is ignored.
void Click(QDialog* dialog, int id) {
    if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("control_%1").arg(id))) {
        button->click();
    }
}

bool Shoot(Language language, const QString& code, const QDir& output) {
    English system;
    // The language is chosen before any window is built, so every text below comes out in it.
    Catalogue().Choose(system, Setting(language));

    GatewaySimulatorOptions options;
    // The long search delay keeps the detector search in progress while its window is
    // photographed.
    options.signOffDelay = 400ms;
    options.searchDelay = 600000ms;
    options.diagnostics.status = 0x9D;
    auto gateway = std::make_shared<GatewaySimulator>(options);
    std::unique_ptr<HidEnumerator> enumerator = GatewaySimulator::MakeEnumerator(gateway);
    QtUiServices services(FindMenuTemplate);
    ReportLink link;
    // The link is started, and the simulated gateway opened and authorized, once; all four windows
    // then share it.
    link.Start();
    std::ostringstream out, err;
    ReopenGateway(link, *enumerator, {&out, &err});
    link.SetSessionAuthorized(true);
    bool ok = true;
    auto name = [&](const char* what) { return output.filePath(QStringLiteral("%1-%2.png").arg(what, code)); };

    {
        LinkOperation operation(link);
        SimCardSteps steps(link);
        // The SIM window is shown only after an accepted sign-off; otherwise the whole language
        // fails.
        if (steps.SignOff() != SimSignOffOutcome::kAccepted) {
            std::cerr << "the simulated gateway did not sign off\n";
            return false;
        }
        SimCardDialog sim(services, steps);
        bool first = true;
        // The first call saves stage 1 at once. Later calls wait until the dialog reaches stage 2,
        // then save it and press the stage button twice to leave.
        WhileOpen([&](QDialog* dialog) {
            if (first) {
                ok = Save(dialog, name("sim-stage1")) && ok;
                first = false;
            }
            if (sim.Stage() != 2) {
                return false;
            }
            ok = Save(dialog, name("sim-stage2")) && ok;
            Click(dialog, kSimButtonId);  // the card is changed: stage 3
            Click(dialog, kSimButtonId);  // Cancel
            return true;
        });
        services.RunModalDialog(nullptr, SimCardTemplate(), sim);
    }
    {
        DiagnosticsDialog diagnostics(services, link, *enumerator, {&out, &err});
        WhileOpen([&](QDialog* dialog) {
            // Diagnostics is saved only after at least one poll has been shown, so the picture
            // holds the gateway's values rather than empty fields.
            if (diagnostics.PollsShown() == 0) {
                return false;
            }
            ok = Save(dialog, name("diagnostics")) && ok;
            Click(dialog, kDiagnosticsOkId);
            return true;
        });
        services.RunModalDialog(nullptr, DiagnosticsTemplate(), diagnostics);
    }
    {
        // The gateway is opened again and its version queried before the About window is built on
        // the same link.
        ReopenGateway(link, *enumerator, {&out, &err});
        LinkOperation operation(link);
        QueryGatewayVersion(link);
        AboutWindow about(services, link);
        WhileOpen([&](QDialog* dialog) {
            ok = Save(dialog, name("about")) && ok;
            Click(dialog, kIdOk);
            return true;
        });
        services.RunModalDialog(nullptr, AboutTemplate(), about);
    }
    {
        ConfigImage image;
        RfInput(image, 0).sensorType().Set(5);
        LinkOperation operation(link);
        DetectorSearchSteps searchSteps(link, image, 0);
        DetectorSearchDialog search(services, searchSteps, nullptr);
        WhileOpen([&](QDialog* dialog) {
            ok = Save(dialog, name("detector-search")) && ok;
            Click(dialog, kIdCancel);
            return true;
        });
        services.RunModalDialog(nullptr, DetectorSearchTemplate(), search);
    }
    link.Stop();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: korvan_service_screenshots <output folder> [language code ...]\n";
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.exists() && !QDir().mkpath(output.path())) {
        std::cerr << "korvan_service_screenshots: cannot create " << argv[1] << '\n';
        return 1;
    }
    // Every argument after the folder is a language code; when there are none, English is used.
    std::vector<std::string> codes(argv + 2, argv + argc);
    if (codes.empty()) {
        codes.emplace_back("en");
    }
    for (const std::string& code : codes) {
        std::size_t i = 0;
        // A linear search; i reaches kCodes.size() only for an unknown code, which exits with
        // status 2 before any picture in that language.
        while (i < kCodes.size() && code != kCodes[i]) {
            ++i;
        }
        if (i == kCodes.size()) {
            std::cerr << "korvan_service_screenshots: unknown language code '" << code << "'\n";
            return 2;
        }
        if (!Shoot(kLanguages[i].language, QString::fromStdString(code), output)) {
            return 1;
        }
    }
    return 0;
}
