/*
 * Turns the program's Bitmap pictures into Win32 GDI objects and draws them, alongside helpers for
 * window text, screen DPI and the program icon. Bitmap pixels are 32-bit with alpha in the top
 * byte and rows from the top, so the header built by TopDownInfo lets CreateBitmap32 and
 * DrawPicture hand that memory straight to GDI. CreateIconFrom pairs a colour bitmap with a
 * monochrome mask, and both treat alpha below 128 as transparent.
 */
#include "ui/win32/Win32Util.h"

#include <vector>


namespace qv::win32 {

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  // The buffer holds one extra wide char for the terminator, which the resize drops; a zero or
  // failed copy leaves an empty string. For example, length 5 gives a 6-char buffer, and copied 5
  // resizes it to 5.
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return Narrow(text);
}

namespace {
BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top, as Bitmap keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}
}  // namespace

HBITMAP CreateBitmap32(const Bitmap& picture) {
  if (picture.Empty()) return nullptr;
  BITMAPINFO info = TopDownInfo(picture.Width(), picture.Height());
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  // 0xAARRGGBB in memory is B, G, R, A: the DIB's own byte order.
  memcpy(bits, picture.Pixels().data(), picture.Pixels().size() * sizeof(Color));
  return bitmap;
}

HBITMAP CreateMask(const Bitmap& picture) {
  if (picture.Empty()) return nullptr;
  // Monochrome rows are padded to 16 bits.
  const int stride = ((picture.Width() + 15) / 16) * 2;
  std::vector<BYTE> bits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(picture.Height()), 0);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if ((picture.Pixel(x, y) >> 24) < 128) {
        // Bit 7 of each byte is the leftmost pixel, and a set bit marks the pixel as transparent.
        // For example, x = 10 sets 0x20 in byte 1 of the row.
        bits[static_cast<std::size_t>(y * stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
      }
    }
  }
  return ::CreateBitmap(picture.Width(), picture.Height(), 1, 1, bits.data());
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  // Falls back to 96 when no screen DC is available or the reported value is not positive.
  if (screen == nullptr) return 96;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// Loads icon resource 1 from the running executable at size by size pixels, and may return null.
HICON LoadProgramIcon(int size) {
  return static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

HICON CreateIconFrom(const Bitmap& picture) {
  // Transparent pixels black in the colour part, so the mask shows through.
  Bitmap color = picture;
  for (int y = 0; y < color.Height(); ++y) {
    for (int x = 0; x < color.Width(); ++x) {
      if ((color.Pixel(x, y) >> 24) < 128) color.SetPixel(x, y, 0);
    }
  }
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = CreateBitmap32(color);
  info.hbmMask = CreateMask(picture);
  // The icon is built only when both bitmaps exist, and each bitmap is deleted afterwards either
  // way.
  HICON icon = (info.hbmColor != nullptr && info.hbmMask != nullptr) ? CreateIconIndirect(&info) : nullptr;
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return icon;
}

void DrawPicture(HDC dc, const Bitmap& picture, int x, int y, int width, int height, COLORREF background) {
  if (picture.Empty()) return;
  const int r0 = GetRValue(background), g0 = GetGValue(background), b0 = GetBValue(background);
  std::vector<Color> blended(picture.Pixels());
  for (Color& pixel : blended) {
    const int a = static_cast<int>(pixel >> 24);
    if (a == 255) continue;
    // With a = 128, over 255 and under 0, the result is 32640 / 255 = 128.
    const auto mix = [a](int over, int under) { return (over * a + under * (255 - a)) / 255; };
    pixel = Rgb(mix(static_cast<int>((pixel >> 16) & 0xFF), r0), mix(static_cast<int>((pixel >> 8) & 0xFF), g0),
                mix(static_cast<int>(pixel & 0xFF), b0));
  }
  BITMAPINFO info = TopDownInfo(picture.Width(), picture.Height());
  // HALFTONE smooths the result when width and height differ from the picture's own size.
  SetStretchBltMode(dc, HALFTONE);
  StretchDIBits(dc, x, y, width, height, 0, 0, picture.Width(), picture.Height(), blended.data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace qv::win32
