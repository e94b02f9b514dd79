// Renders the main window, started as the tool starts it but over the simulated gateway, with each
// requested page to a PNG file. Used by scripts/screenshots.sh on the offscreen platform.
//
//   korvan_screenshots [--dialogs] [--pages N,N,...] [--menu ID ...] <output folder> [language code ...]
//   codes: en cs sk pl ro ru hu es
//
// --pages names the pages to save (0 to 9; default 0,1). --dialogs also saves the language dialog and the "Close application?" question. Each --menu ID
// chooses that menu command and saves the modal dialog it opens as dialog-<resource id>-<code>.png
// (its edits filled with sample text), then closes it with its close box.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTimer>
#include <array>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/qt/qt_widgets.h"
#include "sim/simulator_environment.h"
#include "ui/application.h"
#include "text/catalogue.h"
#include "text/locale_language.h"
#include "ui/pages/page_table.h"
#include "ui/templates/templates.h"

namespace {

using namespace korvan;

// Short codes in the order of kLanguages.
constexpr std::array<const char*, kLanguageCount> kCodes = {"en", "cs", "sk", "pl", "ro", "ru", "hu", "es"};

// Maps a command-line code to a language by position: kCodes[i] names kLanguages[i].language, so
// "cs" at index 1 gives kLanguages[1].language. An unknown code gives nullopt, which main reports
// as a usage error.
std::optional<Language> LanguageOfCode(const std::string& code) {
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        if (code == kCodes[i]) {
            return kLanguages[i].language;
        }
    }
    return std::nullopt;
}

// The reverse lookup uses the Language value itself as the index into kCodes, so it holds only
// while each language's numeric value equals its position in kLanguages.
const char* CodeOf(Language language) {
    return kCodes[static_cast<std::size_t>(language)];
}

// Runs `action` on the first modal window of type T other than `besides` once it is open.
template <class T>
void WhenModalOpens(QWidget* besides, std::function<void(T*)> action) {
    // Polls every 10 ms because the modal window runs in a nested event loop started by the
    // triggered command. Each failed check re-arms a new single shot, so the action runs once, on
    // the first visible match.
    QTimer::singleShot(10, [besides, action = std::move(action)]() mutable {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        // The main window itself can be the active modal widget, so `besides` excludes it. A
        // window that exists but is not yet shown is skipped too, since grabbing it would give an
        // empty picture.
        if (window == nullptr || window == besides || !window->isVisible()) {
            WhenModalOpens<T>(besides, std::move(action));
            return;
        }
        action(window);
    });
}

// Grabs the widget's current rendering into a pixmap and writes it as PNG, logging the path either
// way so the calling script can see what was produced.
bool Save(QWidget* window, const QString& path) {
    const bool saved = window->grab().save(path, "PNG");
    std::cout << (saved ? "wrote " : "could not write ") << path.toStdString() << '\n';
    return saved;
}

// Runs the tool in one language and saves the pages asked for. False when a picture could not be made.
bool Shoot(Language language, const QDir& output, const QString& settingFolder, bool dialogs,
           const std::vector<int>& pages, const std::vector<int>& menuCommands) {
    // Each run rewrites the one setting file in the shared temporary folder with this language's
    // bytes, so the tool that RunKorvan starts comes up in that language; Truncate drops any
    // longer content left by the previous language.
    const QString settingPath = settingFolder + QStringLiteral("/korvan.ini");
    {
        QFile setting(settingPath);
        const std::vector<std::uint8_t> bytes = SettingFileBytes(language);
        if (!setting.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            setting.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
                static_cast<qint64>(bytes.size())) {
            std::cerr << "korvan_screenshots: cannot write " << settingPath.toStdString() << '\n';
            return false;
        }
    }

    // Only the simulated gateway is enumerated, so the pictures are taken without any device
    // attached.
    SimulatorSetting simulator = ParseSimulatorSetting("1");
    std::unique_ptr<HidEnumerator> enumerator = MakeSimulatorEnumerator(simulator.options);
    QtUiServices services(FindMenuTemplate);
    const LocaleLanguageProvider systemLanguage;
    KorvanOptions options;
    options.settingFile = QFile::encodeName(settingPath).toStdString();

    bool ok = false;
    // Queued before RunKorvan so that it runs from inside the tool's event loop once the main
    // window exists. The lambda captures locals by reference, which stays valid because RunKorvan
    // returns only after the window closes.
    QTimer::singleShot(0, [&] {
        QtDialogHost* main = services.MainWindow();
        TabFrame* tabs = main != nullptr ? main->TabControl(kTabControlId) : nullptr;
        if (tabs != nullptr) {
            const QString code = QString::fromLatin1(CodeOf(language));
            // ok stays false unless the tab control was found; each Save is then ANDed into it, so
            // one failed picture fails the run without skipping the others.
            ok = true;
            for (const int page : pages) {
                tabs->Bar()->setCurrentIndex(page);  // as the user's click: the page changes
                // Lets the page switch and repaint before the grab; without it the previous page
                // would be saved.
                QApplication::processEvents();
                ok = Save(main->Window(),
                          output.filePath(QStringLiteral("main-page%1-%2.png").arg(page).arg(code))) &&
                     ok;
            }
            if (dialogs) {
                // The watcher is armed before the menu command fires, because trigger() does not
                // return until the modal dialog has closed.
                WhenModalOpens<QDialog>(main->Window(), [&ok, &output, code](QDialog* dialog) {
                    ok = Save(dialog, output.filePath(QStringLiteral("language-dialog-%1.png").arg(code))) &&
                         ok;
                    // Pressing the dialog's Cancel button ends its nested loop, which lets
                    // trigger() return and the shooting go on.
                    dialog->findChild<QAbstractButton*>(QStringLiteral("control_%1").arg(kLanguageCancelId))
                        ->click();
                });
                main->MenuBar()
                    ->findChild<QAction*>(QStringLiteral("command_%1").arg(kCmdChangeLanguage))
                    ->trigger();
            }
            for (const int command : menuCommands) {
                WhenModalOpens<QDialog>(main->Window(), [&ok, &output, code](QDialog* dialog) {
                    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                        edit->setText(QStringLiteral("1234"));
                    }
                    // Everything after the first underscore of the dialog's object name becomes
                    // the id in the file name, so a name ending in _120 gives dialog-120-en.png in
                    // English.
                    const QString id = dialog->objectName().section(QLatin1Char('_'), 1);
                    ok = Save(dialog, output.filePath(QStringLiteral("dialog-%1-%2.png").arg(id, code))) && ok;
                    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                        edit->clear();
                    }
                    dialog->close();
                });
                if (QAction* action =
                        main->MenuBar()->findChild<QAction*>(QStringLiteral("command_%1").arg(command))) {
                    action->trigger();
                } else {
                    std::cerr << "korvan_screenshots: no menu command " << command << '\n';
                    ok = false;
                }
            }
            // Closing the main window asks whether to close the application. This watcher answers
            // Yes so that RunKorvan's loop ends; the question is saved only with --dialogs but is
            // always answered.
            WhenModalOpens<QMessageBox>(main->Window(), [&ok, &output, code, dialogs](QMessageBox* box) {
                if (dialogs) {
                    ok = Save(box, output.filePath(QStringLiteral("close-question-%1.png").arg(code))) && ok;
                }
                box->button(QMessageBox::Yes)->click();
            });
            // Called last, after every page and dialog, so the tool quits and RunKorvan returns.
            main->HandleCloseBox();
        }
    });
    RunKorvan(services, *enumerator, systemLanguage, options);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // first walks past the options. The first argument that is not a recognised option, or is an
    // option with no value after it, is taken as the output folder.
    int first = 1;
    bool dialogs = false;
    std::vector<int> pages = {0, 1};
    std::vector<int> menuCommands;
    while (first < argc) {
        const std::string option = argv[first];
        if (option == "--dialogs") {
            dialogs = true;
            ++first;
        } else if (option == "--pages" && first + 1 < argc) {
            pages.clear();
            // --pages replaces the default 0,1 entirely. Each comma-separated item must be an
            // integer in [0, kPageCount): "7,8,9" gives pages 7, 8 and 9, while "7,x" or an empty
            // item ends the program with status 2.
            for (const QString& item : QString::fromLocal8Bit(argv[first + 1]).split(QLatin1Char(','))) {
                bool number = false;
                const int page = item.toInt(&number);
                if (!number || page < 0 || page >= kPageCount) {
                    std::cerr << "korvan_screenshots: --pages takes page numbers 0 to 9, such as 7,8,9\n";
                    return 2;
                }
                pages.push_back(page);
            }
            first += 2;
        } else if (option == "--menu" && first + 1 < argc) {
            // atoi gives 0 for text that is not a number; Shoot reports any id that has no menu
            // action.
            menuCommands.push_back(std::atoi(argv[first + 1]));
            first += 2;
        } else {
            break;
        }
    }
    if (argc <= first) {
        std::cerr << "usage: korvan_screenshots [--dialogs] [--pages N,N,...] [--menu ID ...] <output folder> "
                     "[language code ...]\n"
                     "codes: en cs sk pl ro ru hu es (default: en)\n";
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[first]));
    // mkpath also creates every missing parent folder.
    if (!output.exists() && !QDir().mkpath(output.path())) {
        std::cerr << "korvan_screenshots: cannot create " << argv[first] << '\n';
        return 1;
    }
    std::vector<korvan::Language> languages;
    for (int i = first + 1; i < argc; ++i) {
        const std::optional<korvan::Language> language = LanguageOfCode(argv[i]);
        if (!language) {
            std::cerr << "korvan_screenshots: unknown language code '" << argv[i]
                      << "' (use en cs sk pl ro ru hu es)\n";
            return 2;
        }
        languages.push_back(*language);
    }
    // With no language codes given, only English is shot.
    if (languages.empty()) {
        languages.push_back(korvan::Language::English);
    }
    // One temporary folder serves every language, and QTemporaryDir deletes it with its contents
    // when main returns.
    QTemporaryDir settingFolder;
    if (!settingFolder.isValid()) {
        std::cerr << "korvan_screenshots: cannot create a temporary folder\n";
        return 1;
    }
    for (const korvan::Language language : languages) {
        // Stops at the first language whose run fails, with status 1, which keeps it apart from
        // usage errors (status 2).
        if (!Shoot(language, output, settingFolder.path(), dialogs, pages, menuCommands)) {
            return 1;
        }
    }
    return 0;
}
