#pragma once
// Pictures the program draws itself (banner, splash, icons): 32-bit pixels,
// 0xAARRGGBB, rows from the top. An image list holds same-sized icons for
// list views and tool bars; an Image control shows one picture.
#include <cstdint>
#include <vector>

#include "ui/Control.h"

namespace qv {

using Color = std::uint32_t;  // 0xAARRGGBB

constexpr Color Rgb(int r, int g, int b, int a = 255) {
  return (static_cast<Color>(a & 0xFF) << 24) | (static_cast<Color>(r & 0xFF) << 16) |
         (static_cast<Color>(g & 0xFF) << 8) | static_cast<Color>(b & 0xFF);
}

class Bitmap {
 public:
  Bitmap() = default;
  // width and height of 0 make an empty picture; negative ones throw std::invalid_argument.
  Bitmap(int width, int height, Color fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  const std::vector<Color>& Pixels() const { return pixels_; }

  Color Pixel(int x, int y) const;  // throws std::out_of_range
  void SetPixel(int x, int y, Color color);  // outside the picture: nothing
  // The part of the rectangle inside the picture.
  void FillRect(int left, int top, int width, int height, Color color);
  // Rows blend from top to bottom colour (alpha included).
  void VerticalGradient(Color top, Color bottom);
  // A one-pixel frame just inside the rectangle.
  void FrameRect(int left, int top, int width, int height, Color color);
  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Color> pixels_;
};

// The picture resized to width x height, each pixel taken from the nearest
// one of the original (sharp edges, as the program's drawn pictures have).
Bitmap Resized(const Bitmap& picture, int width, int height);

// A form's native window copies an image list when it first needs it: fill
// the list before the form is first shown.
class ImageList {
 public:
  ImageList(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(images_.size()); }
  // Returns the new image's index; a picture of another size throws std::invalid_argument.
  int Add(Bitmap image);
  const Bitmap& Image(int index) const;  // throws std::out_of_range

 private:
  int width_;
  int height_;
  std::vector<Bitmap> images_;
};

class Image : public Control {
 public:
  using Control::Control;
  const Bitmap& Picture() const { return picture_; }
  void SetPicture(Bitmap picture);
  // Stretched to the control's size, or drawn at its size from the top left.
  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);
  EventHandler OnClick;
  void Click();

 private:
  Bitmap picture_;
  bool stretch_ = false;
};

}  // namespace qv
