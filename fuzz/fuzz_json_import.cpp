// The JSON form of a configuration comes from files that people edit. Importing any text must either
// fail with a message and leave the image as it was, or give an image whose export imports back to
// the same bytes. Small inputs also go in as changes to a complete exported document (a JSON merge
// patch), so the fuzzer reaches every member's checks without writing a whole document.
// An input that does not begin as a JSON object is also taken as a configuration as a file or a
// gateway may hold it (its bytes repeated to fill an image): its export must import back to every
// one of its bytes. (The round trip of a whole image takes far longer than an import check, so the
// documents the fuzzer grows from the JSON seeds are not turned into images as well.)

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/image_json.h"
#include "fuzz_check.h"
#include "model/defaults.h"

namespace {

using korvan::ConfigImage;
using korvan::Json;

void CheckImport(const Json* document, std::string_view text) {
    ConfigImage image;
    for (std::size_t i = 0; i < korvan::kImageSize; ++i) {
        image.Data()[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    const ConfigImage before = image;
    const auto error = document ? korvan::ImportImage(*document, image) : korvan::ImportImageText(text, image);
    if (error) {
        FUZZ_CHECK(image == before);
        FUZZ_CHECK(!error->message.empty());
        return;
    }
    ConfigImage again;
    FUZZ_CHECK(!korvan::ImportImageText(korvan::ExportImageText(image), again));
    FUZZ_CHECK(again == image);
}

void CheckRoundTrip(const std::uint8_t* data, std::size_t size) {
    ConfigImage image;
    for (std::size_t i = 0; i < korvan::kImageSize; ++i) {
        image.Data()[i] = data[i % size];
    }
    ConfigImage back;
    FUZZ_CHECK(!korvan::ImportImageText(korvan::ExportImageText(image), back));
    FUZZ_CHECK(back == image);
}

const Json& DefaultDocument() {
    static const Json doc = [] {
        ConfigImage image;
        korvan::ResetToDefaults(image);
        return korvan::ExportImage(image);
    }();
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckImport(nullptr, text);
    if (size > 0 && data[0] != '{') {
        CheckRoundTrip(data, size);
    }

    const Json patch = Json::parse(text.begin(), text.end(), nullptr, false);
    if (patch.is_object()) {
        Json doc = DefaultDocument();
        doc.merge_patch(patch);
        CheckImport(&doc, {});
    }
    return 0;
}
