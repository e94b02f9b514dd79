#pragma once

// Pictures the templates name by resource id: the window icon and the static bitmaps.

#include <QIcon>
#include <QPixmap>

namespace korvan {

// The icon of an icon resource id; a null icon for an unknown id.
QIcon IconResource(int iconId);

// The picture of a bitmap resource id (the language flags, 30 x 20 pixels, shared with the Windows
// build); a null pixmap for an unknown id.
QPixmap BitmapResource(int bitmapId);

}  // namespace korvan
