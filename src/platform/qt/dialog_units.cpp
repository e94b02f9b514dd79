#include "platform/qt/dialog_units.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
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
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
        font.setFamily(family);
    }
    font.setPointSize(pointSize);
    return font;
}

DialogBaseUnits MeasureBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnitsFromMetrics(width, metrics.height());
}

}  // namespace korvan
