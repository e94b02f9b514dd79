#include "platform/qt/qt_resources.h"

#include <optional>

#include "ui/lang/catalogue.h"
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
    return QPixmap(QStringLiteral(":/korvan/flags/%1.bmp").arg(QLatin1String(FlagFileName(*language))));
}

}  // namespace korvan
