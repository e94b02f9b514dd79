#pragma once

// Who the About window names as the tool's maker, where its link leads and which pictures it shows.
// This is the one place for them: the pictures' files are drawn by resources/windows/draw-artwork.sh
// and linked in under the ids below by both front ends.

#include <array>
#include <string_view>

#include "ui/about_homepage.h"
#include "text/catalogue.h"

namespace korvan {

struct MakerWebPage {
    Language language;
    std::u16string_view address;
};

struct AboutIdentity {
    std::u16string_view makerName;
    // The page for each language that has its own; every other language gets `otherAddress`.
    std::array<MakerWebPage, 6> addresses;
    std::u16string_view otherAddress;
    // Bitmap ids and picture files (resources/windows/about/) of the two pictures.
    int bannerBitmapId;
    std::string_view bannerFile;  // 185 x 71 pixels
    int sideBitmapId;
    std::string_view sideFile;    // 144 x 228 pixels
};

// The project's own neutral names: the maker is the tool's caption, and the pages are under the
// tool's web address (KORVAN_HOMEPAGE, set once when the build is configured).
inline constexpr AboutIdentity kAboutIdentity{
    u"Varnel",
    {{{Language::Czech, KORVAN_HOMEPAGE_U16 "cs/"},
      {Language::Slovak, KORVAN_HOMEPAGE_U16 "sk/"},
      {Language::Polish, KORVAN_HOMEPAGE_U16 "pl/"},
      {Language::Russian, KORVAN_HOMEPAGE_U16 "ru/"},
      {Language::Hungarian, KORVAN_HOMEPAGE_U16 "hu/"},
      {Language::Spanish, KORVAN_HOMEPAGE_U16 "es/"}}},
    KORVAN_HOMEPAGE_U16 "en/",
    133,
    "banner.bmp",
    134,
    "side.bmp",
};

// The maker's page for a language.
constexpr std::u16string_view MakerWebAddress(Language language) {
    for (const MakerWebPage& page : kAboutIdentity.addresses) {
        if (page.language == language) {
            return page.address;
        }
    }
    return kAboutIdentity.otherAddress;
}

}  // namespace korvan
