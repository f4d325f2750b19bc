#pragma once

#include "VetraCore/Panel/TileGlyph.h"

#include <QImage>

namespace vetra {

// The shipped brand pictures ("Brand/<kind>.svg" in the app's resources), rendered square at
// a pixel size: the kit's marks and the professional look's agent tiles draw the same files.
// Only pictures that loaded are cached; a missing one is tried again at the next call. Main
// thread only.
namespace BrandPictures {
// The picture at `pixels` square, or a null image when the file does not load.
QImage image(BrandMark::Kind kind, int pixels);
} // namespace BrandPictures

} // namespace vetra
