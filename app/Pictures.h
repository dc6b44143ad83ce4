#pragma once
// The program's pictures, drawn here rather than shipped: the banner, the
// splash picture, the toolbar icons, the tray icon and the program's icon.
#include <string>

#include "ui/Graphics.h"

namespace qv {

Bitmap BannerPicture(int width, int height);
Bitmap SplashPicture(int width, int height);
// Seven 32 x 32 icons, one per toolbar button in toolbar order.
void DrawToolbarIcons(ImageList& images);
Bitmap TrayPicture();
// The program's icon at size x size: the banner's mark on the banner's blue.
Bitmap IconPicture(int size);
// The executable's icon file (Explorer, the window, the tray): the program's
// icon at 16, 32, 48 and 256 pixels. app/resources/quorvane.ico holds it;
// tools/make_icon writes it again when the pictures change.
std::string ProgramIconFile();

}  // namespace qv
