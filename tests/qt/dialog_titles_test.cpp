// Every window's title shows in full in every language: the title's width in the title bar's font
// fits the window's caption area, what is left of the window's width beside the window icon and
// the title bar's boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>
#include <array>
#include <string>

#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/qt_ui_services.h"
#include "qt_test_support.h"
#include "text/catalogue.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/firmware_templates.h"
#include "ui/templates/service_templates.h"
#include "ui/templates/templates.h"

namespace korvan {
namespace {

struct TitledDialog {
    const char* name;
    const DialogTemplate& (*layout)();
    TextId title;  // what the dialog's procedure puts in its title bar
};

const std::array<TitledDialog, 9> kDialogs = {{
    {"main window", MainWindowTemplate, APP_CAPTION},
    {"password entry", PasswordEntryTemplate, TITLE_PASSWORD_ENTRY},
    {"password change", PasswordChangeTemplate, TITLE_PASSWORD_CHANGE},
    {"firmware progress", FirmwareProgressTemplate, TITLE_FW_UPGRADE},
    {"SIM card", SimCardTemplate, TITLE_SIM_REPLACE},
    {"diagnostics", DiagnosticsTemplate, MENU_DIAGNOSTICS},
    {"about", AboutTemplate, APP_CAPTION},
    {"detector search", DetectorSearchTemplate, TITLE_DETECTOR_SEARCH},
    {"language", LanguageDialogTemplate, TITLE_SELECT_LANGUAGE},
}};

// The caption area of a window: its width less the window icon, the close box and the minimise box
// where there is one (each two lines of the title font wide) and a line's margin at either end.
int CaptionArea(const QWidget& window, const QFontMetrics& title, bool minimiseBox) {
    const int boxes = minimiseBox ? 3 : 2;
    return window.width() - (2 * boxes + 2) * title.height();
}

TEST(DialogTitles, EveryTitleFitsItsTitleBarInEveryLanguage) {
    QtUiServices services(FindMenuTemplate);
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    for (const LanguageInfo& language : kLanguages) {
        FillLanguage(language.language);
        for (const TitledDialog& dialog : kDialogs) {
            SCOPED_TRACE(std::string(dialog.name) + " in " + QString::fromUtf16(language.caption.data(), language.caption.size()).toStdString());
            test::RecordingProcedure procedure;
            procedure.onInit = [&](DialogHost& host) { host.SetTitle(CatalogueText(dialog.title)); };
            QtDialogHost* host = services.OpenDialog(nullptr, dialog.layout(), procedure);
            ASSERT_NE(host, nullptr);
            const QWidget& window = *host->Window();
            const QString title = window.windowTitle();
            EXPECT_EQ(title.toStdU16String(), std::u16string(CatalogueText(dialog.title)));
            EXPECT_LE(metrics.horizontalAdvance(title),
                      CaptionArea(window, metrics, dialog.layout().Has(kDialogMinimize)))
                << title.toStdString() << " in a window " << window.width() << " pixels wide";
            services.CloseDialog(host);
        }
    }
    FillLanguage(Language::English);
}

}  // namespace
}  // namespace korvan
