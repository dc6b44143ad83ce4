#include "app/Pictures.h"

#include "ui/IconFile.h"

namespace qv {

namespace {
constexpr Color kDeepBlue = Rgb(22, 52, 96);
constexpr Color kBlue = Rgb(58, 110, 180);
constexpr Color kLight = Rgb(214, 228, 245);
constexpr Color kWhite = Rgb(255, 255, 255);

// A ring of the mark: the letter Q as a square frame with a tail.
void DrawMark(Bitmap& picture, int left, int top, int size, Color colour) {
  const int stroke = size / 6 > 0 ? size / 6 : 1;
  picture.FillRect(left, top, size, stroke, colour);
  picture.FillRect(left, top + size - stroke, size, stroke, colour);
  picture.FillRect(left, top, stroke, size, colour);
  picture.FillRect(left + size - stroke, top, stroke, size, colour);
  for (int i = 0; i < size / 2; ++i)
    picture.FillRect(left + size / 2 + i, top + size / 2 + i, stroke, stroke, colour);
}
}  // namespace

Bitmap BannerPicture(int width, int height) {
  Bitmap picture(width, height);
  picture.VerticalGradient(kBlue, kDeepBlue);
  DrawMark(picture, 16, (height - 48) / 2, 48, kWhite);
  picture.FillRect(0, height - 3, width, 3, kLight);
  return picture;
}

Bitmap SplashPicture(int width, int height) {
  Bitmap picture(width, height);
  picture.VerticalGradient(kDeepBlue, kBlue);
  DrawMark(picture, (width - 96) / 2, (height - 96) / 2 - 20, 96, kWhite);
  picture.FrameRect(0, 0, width, height, kLight);
  return picture;
}

void DrawToolbarIcons(ImageList& images) {
  // Scan, Backup, Restore, Optimize, Settings, Schedule, About.
  const Color colours[] = {Rgb(46, 139, 87),  Rgb(58, 110, 180), Rgb(218, 112, 34),
                           Rgb(178, 34, 34),  Rgb(90, 90, 90),   Rgb(128, 64, 160),
                           Rgb(30, 144, 200)};
  int shape = 0;
  for (Color colour : colours) {
    Bitmap icon(32, 32, 0);
    icon.FillRect(4, 4, 24, 24, colour);
    icon.FrameRect(3, 3, 26, 26, kDeepBlue);
    // A small white bar pattern tells the buttons apart besides their colour.
    for (int bar = 0; bar <= shape % 4; ++bar) icon.FillRect(8, 8 + bar * 5, 16, 3, kWhite);
    images.Add(icon);
    ++shape;
  }
}

Bitmap IconPicture(int size) {
  // The banner's mark on the banner's blue, a transparent margin all round;
  // at 16 pixels the same geometry as the tray picture.
  const int margin = size / 16;
  const int inset = size * 3 / 16;
  Bitmap background(size - 2 * margin, size - 2 * margin);
  background.VerticalGradient(kBlue, kDeepBlue);
  Bitmap icon(size, size, 0);
  for (int y = 0; y < background.Height(); ++y)
    for (int x = 0; x < background.Width(); ++x)
      icon.SetPixel(margin + x, margin + y, background.Pixel(x, y));
  DrawMark(icon, inset, inset, size - 2 * inset, kWhite);
  return icon;
}

std::string ProgramIconFile() {
  std::vector<Bitmap> pictures;
  for (int size : {16, 32, 48, 256}) pictures.push_back(IconPicture(size));
  return IconFileBytes(pictures);
}

Bitmap TrayPicture() {
  Bitmap icon(16, 16, 0);
  icon.FillRect(0, 0, 16, 16, kBlue);
  DrawMark(icon, 3, 3, 10, kWhite);
  return icon;
}

}  // namespace qv
