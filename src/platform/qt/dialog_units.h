#pragma once

// Dialog units: template rectangles are measured in quarters of the dialog font's average character
// width and eighths of its height, so a layout keeps its proportions whatever font the system
// substitutes for the one the template names.

#include <QFont>
#include <QRect>

#include "ui/templates/template_types.h"

namespace korvan {

struct DialogBaseUnits {
    int x = 1;  // average character width in pixels
    int y = 1;  // character height in pixels
    friend constexpr bool operator==(const DialogBaseUnits&, const DialogBaseUnits&) = default;
};

// The base units from a font's measurements: `alphabetWidth` is the width of the 52 letters A-Z a-z
// written in a row, `height` the font's line height. The average width is rounded to the nearest
// pixel; neither unit is ever below 1.
constexpr DialogBaseUnits BaseUnitsFromMetrics(int alphabetWidth, int height) {
    DialogBaseUnits units;
    units.x = (alphabetWidth / 26 + 1) / 2;
    units.y = height;
    if (units.x < 1) {
        units.x = 1;
    }
    if (units.y < 1) {
        units.y = 1;
    }
    return units;
}

// value * numerator / denominator rounded to the nearest integer, halves away from zero.
constexpr int ScaleRounded(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

constexpr int DialogUnitsToPixelsX(int units, DialogBaseUnits base) {
    return ScaleRounded(units, base.x, 4);
}
constexpr int DialogUnitsToPixelsY(int units, DialogBaseUnits base) {
    return ScaleRounded(units, base.y, 8);
}

// A template rectangle in pixels. Right and bottom edges are converted on their own, so adjacent
// rectangles in dialog units stay adjacent in pixels.
QRect DialogRectToPixels(const DialogRect& rect, DialogBaseUnits base);

// The font a template names at its point size. Families that are not installed (templates name
// Windows fonts) give way to the system's general user-interface font at the same size.
QFont DialogFont(const DialogTemplate& dialog);

// Measures a font as the base units need it.
DialogBaseUnits MeasureBaseUnits(const QFont& font);

}  // namespace korvan
