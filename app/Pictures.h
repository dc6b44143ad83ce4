#pragma once
// The program's pictures, drawn here rather than shipped: the banner, the
// splash picture, the toolbar icons and the tray icon.
#include "ui/Graphics.h"

namespace qv {

Bitmap BannerPicture(int width, int height);
Bitmap SplashPicture(int width, int height);
// Seven 32 x 32 icons, one per toolbar button in toolbar order.
void DrawToolbarIcons(ImageList& images);
Bitmap TrayPicture();

}  // namespace qv
