#include "platform/qt/dialog_units.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QPair>
#include <QString>

namespace korvan {

QRect DialogRectToPixels(const DialogRect& rect, DialogBaseUnits base) {
    const int left = DialogUnitsToPixelsX(rect.x, base);
    const int top = DialogUnitsToPixelsY(rect.y, base);
    const int right = DialogUnitsToPixelsX(rect.x + rect.width, base);
    const int bottom = DialogUnitsToPixelsY(rect.y + rect.height, base);
    return QRect(left, top, right - left, bottom - top);
}

QFont DialogFont(const DialogTemplate& dialog) {
    const QString family = QString::fromStdU16String(std::u16string(dialog.fontName));
    const int pointSize = dialog.fontPointSize > 0 ? dialog.fontPointSize : 8;
    // Every window and every page names the same font: the font database is asked once per family
    // and size. Fonts are made on the GUI thread only. The table is never destroyed, so that no font
    // outlives the application's font cache in a static destructor.
    static auto* const known = new QHash<QPair<QString, int>, QFont>;
    const QPair<QString, int> key(family, pointSize);
    if (const auto found = known->constFind(key); found != known->cend()) {
        return *found;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
        font.setFamily(family);
    }
    font.setPointSize(pointSize);
    known->insert(key, font);
    return font;
}

DialogBaseUnits MeasureBaseUnits(const QFont& font) {
    // Measured once per font, like the font itself (GUI thread only).
    static auto* const measured = new QHash<QString, DialogBaseUnits>;
    const QString key = font.key();
    if (const auto found = measured->constFind(key); found != measured->cend()) {
        return *found;
    }
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const DialogBaseUnits units = BaseUnitsFromMetrics(width, metrics.height());
    measured->insert(key, units);
    return units;
}

}  // namespace korvan
