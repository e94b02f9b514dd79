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
#include "titled_dialogs.h"

namespace korvan {
namespace {

const auto& kDialogs = kTitledDialogs;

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
