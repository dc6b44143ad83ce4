/*
 * Bitmap keeps its pixels row by row, with pixel (x, y) at index y * width + x. Reading outside
 * the picture throws, but writing outside is ignored, so FillRect and FrameRect clip by leaning on
 * SetPixel. VerticalGradient blends each channel, alpha included, row by row. ImageList holds only
 * images of its own size. The Image control reports State when its picture or stretch mode
 * changes. Resized scales by nearest neighbour.
 */
#include "ui/Graphics.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

Bitmap::Bitmap(int width, int height, Color fill) : width_(width), height_(height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative picture size");
  // The product is taken in size_t, so large sizes do not overflow int; every pixel starts as
  // fill.
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

Color Bitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the picture");
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Bitmap::SetPixel(int x, int y, Color color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = color;
}

void Bitmap::FillRect(int left, int top, int width, int height, Color color) {
  // Clipping example: left -5 and width 10 on an 8-wide picture give x0 = 0 and x1 = 5.
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  // In 64 bits: left + width may not fit an int.
  const auto x1 = static_cast<int>(std::min<long long>(static_cast<long long>(left) + width, width_));
  const auto y1 = static_cast<int>(std::min<long long>(static_cast<long long>(top) + height, height_));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) SetPixel(x, y, color);
  }
}

void Bitmap::VerticalGradient(Color top, Color bottom) {
  const auto channel = [](Color color, int shift) { return static_cast<int>((color >> shift) & 0xFF); };
  for (int y = 0; y < height_; ++y) {
    // Dividing by height - 1 makes the last row exactly the bottom colour; a height of 1 uses 1 to
    // avoid dividing by zero, and its single row is the top colour.
    const int span = std::max(height_ - 1, 1);
    const auto mix = [&](int shift) {
      // Integer steps: top channel 0, bottom 200 and height 5 give row 2 = 200 * 2 / 4 = 100;
      // going down from 200 to 0 at row 1 of 4 gives 200 + (-200 * 1 / 3) = 134.
      return channel(top, shift) + (channel(bottom, shift) - channel(top, shift)) * y / span;
    };
    FillRect(0, y, width_, 1, Rgb(mix(16), mix(8), mix(0), mix(24)));
  }
}

void Bitmap::FrameRect(int left, int top, int width, int height, Color color) {
  // A zero or negative size draws nothing; for a 1-wide or 1-high rectangle the four strokes
  // overlap.
  if (width <= 0 || height <= 0) return;
  FillRect(left, top, width, 1, color);
  FillRect(left, top + height - 1, width, 1, color);
  FillRect(left, top, 1, height, color);
  FillRect(left + width - 1, top, 1, height, color);
}

ImageList::ImageList(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("image list size must be positive");
}

int ImageList::Add(Bitmap image) {
  if (image.Width() != width_ || image.Height() != height_) {
    throw std::invalid_argument("image of " + std::to_string(image.Width()) + "x" +
                                std::to_string(image.Height()) + " in a list of " +
                                std::to_string(width_) + "x" + std::to_string(height_));
  }
  images_.push_back(std::move(image));
  // Images are only appended, so indices returned earlier stay valid.
  return Count() - 1;
}

const Bitmap& ImageList::Image(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("image " + std::to_string(index));
  return images_[static_cast<std::size_t>(index)];
}

void Image::SetPicture(Bitmap picture) {
  // There is no comparison here, so every call notifies, even with an identical picture.
  picture_ = std::move(picture);
  Notify(Change::State);
}

void Image::SetStretch(bool on) {
  if (stretch_ == on) return;
  stretch_ = on;
  Notify(Change::State);
}

void Image::Click() {
  if (OnClick) OnClick();
}

Bitmap Resized(const Bitmap& picture, int width, int height) {
  // The same size returns an unchanged copy.
  if (width == picture.Width() && height == picture.Height()) return picture;
  Bitmap resized(width, height);
  // An empty source gives a zero-filled picture of the asked size, since Pixel would throw on it.
  if (picture.Empty()) return resized;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      resized.SetPixel(x, y, picture.Pixel(x * picture.Width() / width, y * picture.Height() / height));
  return resized;
}

}  // namespace qv
