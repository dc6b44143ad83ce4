/*
 * Builds the bytes of a .ico file in memory from square bitmaps. IconFileBytes checks the pictures
 * and turns each one into a DIB block with IconImage. It then writes the 6-byte header, one
 * 16-byte directory entry per picture giving the block's size and byte offset, and finally the
 * blocks in the same order. Put16 and Put32 write little-endian integers for both parts.
 */
#include "ui/IconFile.h"

#include <cstdint>
#include <stdexcept>

namespace qv {

namespace {

// Low byte first; only the low 16 bits of value are written.
void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// BITMAPINFOHEADER, the colour rows bottom-up (BGRA), then the AND mask:
// one bit per pixel, set where the picture is transparent, rows padded to
// 32 bits.
std::string IconImage(const Bitmap& picture) {
  const int size = picture.Width();
  // Mask rows are padded to whole 32-bit words: a 48-pixel picture has (48 + 31) / 32 * 4 = 8
  // bytes per mask row.
  const int maskStride = (size + 31) / 32 * 4;
  std::string image;
  Put32(image, 40);
  Put32(image, static_cast<std::uint32_t>(size));
  Put32(image, static_cast<std::uint32_t>(size * 2));  // colour rows and mask rows
  Put16(image, 1);
  Put16(image, 32);
  Put32(image, 0);  // BI_RGB
  Put32(image, static_cast<std::uint32_t>(size * size * 4 + maskStride * size));
  for (int i = 0; i < 4; ++i) Put32(image, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) Put32(image, picture.Pixel(x, y));
  for (int y = size - 1; y >= 0; --y) {
    std::string row(static_cast<std::size_t>(maskStride), '\0');
    for (int x = 0; x < size; ++x)
      if ((picture.Pixel(x, y) >> 24) < 128) row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
    image += row;
  }
  return image;
}

}  // namespace

std::string IconFileBytes(const std::vector<Bitmap>& pictures) {
  // The picture count goes into a 16-bit field, hence at most 0xFFFF.
  if (pictures.empty() || pictures.size() > 0xFFFF) {
    throw std::invalid_argument("an icon holds 1 to 65535 pictures");
  }
  std::vector<std::string> images;
  for (const Bitmap& picture : pictures) {
    if (picture.Width() != picture.Height() || picture.Width() < 1 || picture.Width() > 256) {
      throw std::invalid_argument("icon pictures are squares of 1 to 256 pixels");
    }
    images.push_back(IconImage(picture));
  }
  std::string out;
  Put16(out, 0);
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, static_cast<std::uint32_t>(images.size()));
  // The first block starts after the header and the directory: with two pictures, 6 + 16 * 2 = 38.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = pictures[i].Width();
    out.push_back(static_cast<char>(size == 256 ? 0 : size));  // 0 stands for 256
    out.push_back(static_cast<char>(size == 256 ? 0 : size));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, static_cast<std::uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const std::string& image : images) out += image;
  return out;
}

}  // namespace qv
