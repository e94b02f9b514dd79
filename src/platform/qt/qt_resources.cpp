#include "platform/qt/qt_resources.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <optional>
#include <vector>

#include "ui/about_identity.h"
#include "text/catalogue.h"
#include "ui/templates/templates.h"

namespace korvan {

namespace {

// The flag pictures are the ones the Windows build links in, so both front ends show the same art.
const char* FlagFileName(Language language) {
    switch (language) {
        case Language::English:
            return "english";
        case Language::Czech:
            return "czech";
        case Language::Slovak:
            return "slovak";
        case Language::Polish:
            return "polish";
        case Language::Romanian:
            return "romanian";
        case Language::Russian:
            return "russian";
        case Language::Hungarian:
            return "hungarian";
        case Language::Spanish:
            return "spanish";
    }
    return "";
}

std::optional<Language> LanguageOfFlag(int bitmapId) {
    for (const LanguageInfo& info : kLanguages) {
        if (info.flagBitmapId == bitmapId) {
            return info.language;
        }
    }
    return std::nullopt;
}

// The window icon's pictures, each decoded when a size first needs it and then kept. QIcon::addFile
// decodes a picture at once, although only an X11 window manager ever asks for the window icon's
// pictures (offscreen and on Wayland nobody does), and the large one is costly to decode.
class LazyIconEngine : public QIconEngine {
public:
    struct Picture {
        QString file;
        QSize size;
        QPixmap pixmap;  // null until needed
    };

    explicit LazyIconEngine(std::vector<Picture> pictures) : pictures_(std::move(pictures)) {}

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        const QSize own = Choose(size).size;
        return own.width() <= size.width() && own.height() <= size.height()
                   ? own
                   : own.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
        Picture& picture = Choose(size);
        if (picture.pixmap.isNull()) {
            picture.pixmap = QPixmap(picture.file);
        }
        QPixmap result = picture.pixmap;
        if (result.width() > size.width() || result.height() > size.height()) {
            result = result.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QStyleOption option;
            option.palette = QApplication::palette();
            result = QApplication::style()->generatedIconPixmap(mode, result, &option);
        }
        return result;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap picture = pixmap(rect.size(), mode, state);
        const QRect target(rect.topLeft() + QPoint((rect.width() - picture.width()) / 2,
                                                    (rect.height() - picture.height()) / 2),
                           picture.size());
        painter->drawPixmap(target, picture);
    }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        QList<QSize> sizes;
        for (const Picture& picture : pictures_) {
            sizes.append(picture.size);
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

    QString key() const override { return QStringLiteral("korvan-lazy"); }

private:
    // The smallest picture at least as large as `size`, else the largest (sorted by size).
    Picture& Choose(const QSize& size) {
        for (Picture& picture : pictures_) {
            if (picture.size.width() >= size.width() && picture.size.height() >= size.height()) {
                return picture;
            }
        }
        return pictures_.back();
    }

    std::vector<Picture> pictures_;
};

}  // namespace

QIcon IconResource(int iconId) {
    if (iconId != kMainIconId) {
        return {};
    }
    // One icon for the application and its windows, so that each picture is decoded at most once.
    // Never destroyed: no pixmap may outlive the application in a static destructor.
    static const QIcon* const icon = new QIcon(new LazyIconEngine({
        {QStringLiteral(":/korvan/korvan-48.png"), QSize(48, 48), {}},
        {QStringLiteral(":/korvan/korvan-256.png"), QSize(256, 256), {}},
    }));
    return *icon;
}

QPixmap BitmapResource(int bitmapId) {
    if (bitmapId == kAboutIdentity.bannerBitmapId || bitmapId == kAboutIdentity.sideBitmapId) {
        const std::string_view file =
            bitmapId == kAboutIdentity.bannerBitmapId ? kAboutIdentity.bannerFile : kAboutIdentity.sideFile;
        QString name = QStringLiteral(":/korvan/about/") +
                       QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size()));
        // On a scaled screen (125 % and up) the pictures drawn at twice the size, shown at their own
        // size in the layout: Qt scales them down for 125 to 175 %, which stays sharp, where scaling
        // the 100 % pictures up blurs them.
        if (qApp != nullptr && qApp->devicePixelRatio() > 1.0) {
            QPixmap sharp(QString(name).replace(QStringLiteral(".bmp"), QStringLiteral("-200.bmp")));
            if (!sharp.isNull()) {
                sharp.setDevicePixelRatio(2.0);
                return sharp;
            }
        }
        return QPixmap(name);
    }
    const std::optional<Language> language = LanguageOfFlag(bitmapId);
    if (!language) {
        return {};
    }
    return QPixmap(QStringLiteral(":/korvan/flags/%1.bmp").arg(QLatin1String(FlagFileName(*language))));
}

}  // namespace korvan
