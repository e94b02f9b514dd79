/*
 * Turns a flat input or output index into its wired, RF or relay record of the image and returns
 * the stored name; FillOutputList builds a drop-down from those names.
 */
#include "ui/pages/io_names.h"

#include "model/records.h"
#include "text/catalogue.h"
#include "ui/text_convert.h"

namespace korvan {

std::string InputName(const ConfigImage& image, int j) {
    return j < kWiredInputs ? WiredInput(image, static_cast<std::size_t>(j)).name().Get()
                            : RfInput(image, static_cast<std::size_t>(j - kWiredInputs)).name().Get();
}

std::string OutputName(const ConfigImage& image, int j) {
    return j < kRelays ? Relay(image, static_cast<std::size_t>(j)).name().Get()
                       : RfOutput(image, static_cast<std::size_t>(j - kRelays)).name().Get();
}

void FillOutputList(DialogHost& host, int id, const ConfigImage& image) {
    host.AddItem(id, CatalogueText(LNK_NOT_SELECTED));
    // After the leading item, output j sits at list position j + 1.
    for (int j = 0; j < kOutputs; ++j) {
        host.AddItem(id, Utf16FromLatin1(OutputName(image, j)));
    }
}

}  // namespace korvan
