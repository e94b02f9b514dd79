#include "platform/qt/qt_resources.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <optional>

#include "ui/lang/catalogue.h"
#include "ui/templates/templates.h"

namespace korvan {

namespace {

constexpr int kFlagWidth = 30;
constexpr int kFlagHeight = 20;

void Stripes(QPainter& painter, std::initializer_list<QColor> colours, bool vertical) {
    const int count = static_cast<int>(colours.size());
    int i = 0;
    for (const QColor& colour : colours) {
        if (vertical) {
            const int left = kFlagWidth * i / count;
            const int right = kFlagWidth * (i + 1) / count;
            painter.fillRect(QRect(left, 0, right - left, kFlagHeight), colour);
        } else {
            const int top = kFlagHeight * i / count;
            const int bottom = kFlagHeight * (i + 1) / count;
            painter.fillRect(QRect(0, top, kFlagWidth, bottom - top), colour);
        }
        ++i;
    }
}

void UnionFlag(QPainter& painter) {
    const QColor blue(1, 33, 105);
    const QColor red(200, 16, 46);
    painter.fillRect(QRect(0, 0, kFlagWidth, kFlagHeight), blue);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawLine(QPointF(0, 0), QPointF(kFlagWidth, kFlagHeight));
    painter.drawLine(QPointF(kFlagWidth, 0), QPointF(0, kFlagHeight));
    painter.setPen(QPen(red, 1.4));
    painter.drawLine(QPointF(0, 0), QPointF(kFlagWidth, kFlagHeight));
    painter.drawLine(QPointF(kFlagWidth, 0), QPointF(0, kFlagHeight));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(12, 0, 6, kFlagHeight), Qt::white);
    painter.fillRect(QRect(0, 7, kFlagWidth, 6), Qt::white);
    painter.fillRect(QRect(13, 0, 4, kFlagHeight), red);
    painter.fillRect(QRect(0, 8, kFlagWidth, 4), red);
}

void CzechFlag(QPainter& painter) {
    Stripes(painter, {Qt::white, QColor(215, 20, 26)}, false);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(17, 69, 126));
    painter.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(15, 10), QPointF(0, 20)}));
}

void SlovakFlag(QPainter& painter) {
    Stripes(painter, {Qt::white, QColor(11, 78, 162), QColor(238, 28, 37)}, false);
    // The shield: red with a white double cross over blue hills.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shield;
    shield.moveTo(6, 4);
    shield.lineTo(14, 4);
    shield.lineTo(14, 11);
    shield.quadTo(14, 15, 10, 17);
    shield.quadTo(6, 15, 6, 11);
    shield.closeSubpath();
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(238, 28, 37));
    painter.drawPath(shield);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(11, 78, 162));
    painter.drawEllipse(QRectF(7.5, 12.5, 5, 4));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(9.5, 5.5, 1, 7.5));
    painter.drawRect(QRectF(8, 7, 4, 1));
    painter.drawRect(QRectF(7.5, 9, 5, 1));
}

void SpanishFlag(QPainter& painter) {
    const QColor red(170, 21, 27);
    painter.fillRect(QRect(0, 0, kFlagWidth, kFlagHeight), red);
    painter.fillRect(QRect(0, 5, kFlagWidth, 10), QColor(241, 191, 0));
}

std::optional<Language> LanguageOfFlag(int bitmapId) {
    for (const LanguageInfo& info : kLanguages) {
        if (info.flagBitmapId == bitmapId) {
            return info.language;
        }
    }
    return std::nullopt;
}

}  // namespace

QIcon IconResource(int iconId) {
    if (iconId != kMainIconId) {
        return {};
    }
    QIcon icon;
    icon.addFile(QStringLiteral(":/korvan/korvan-48.png"));
    icon.addFile(QStringLiteral(":/korvan/korvan-256.png"));
    return icon;
}

QPixmap BitmapResource(int bitmapId) {
    const std::optional<Language> language = LanguageOfFlag(bitmapId);
    if (!language) {
        return {};
    }
    QPixmap flag(kFlagWidth, kFlagHeight);
    flag.fill(Qt::white);
    QPainter painter(&flag);
    switch (*language) {
        case Language::English:
            UnionFlag(painter);
            break;
        case Language::Czech:
            CzechFlag(painter);
            break;
        case Language::Slovak:
            SlovakFlag(painter);
            break;
        case Language::Polish:
            Stripes(painter, {Qt::white, QColor(220, 20, 60)}, false);
            break;
        case Language::Romanian:
            Stripes(painter, {QColor(0, 43, 127), QColor(252, 209, 22), QColor(206, 17, 38)}, true);
            break;
        case Language::Russian:
            Stripes(painter, {Qt::white, QColor(0, 57, 166), QColor(213, 43, 30)}, false);
            break;
        case Language::Hungarian:
            Stripes(painter, {QColor(206, 41, 57), Qt::white, QColor(71, 112, 80)}, false);
            break;
        case Language::Spanish:
            SpanishFlag(painter);
            break;
    }
    painter.end();
    return flag;
}

}  // namespace korvan
