/*
 * Checks the program's icon in three ways. The bytes from ProgramIconFile must form an icon
 * directory of four entries (16, 32, 48 and 256 pixels), each pointing at a 32-bit bitmap that
 * lies wholly inside the file. The 16-pixel picture must be the tray picture on a transparent
 * margin. The icon kept in the source tree must equal what the code draws now. Read16 and Read32
 * read little-endian integers out of the byte string.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "app/Pictures.h"

namespace qv {
namespace {

// The byte at `at` is the low one, so the bytes 0x04, 0x00 read as 4. Each char is cast to uint8_t
// first so that a byte above 0x7F does not sign-extend.
std::uint32_t Read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

// Two 16-bit halves with the low half first, so four bytes from `at` must exist.
std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

TEST(ProgramIcon, FileHoldsTheFourSizesWithTheirBitmapsInsideTheFile) {
  const std::string icon = ProgramIconFile();
  ASSERT_GE(icon.size(), 6u);
  EXPECT_EQ(Read16(icon, 2), 1u);  // icon type
  ASSERT_EQ(Read16(icon, 4), 4u);
  const int sizes[] = {16, 32, 48, 256};
  for (int i = 0; i < 4; ++i) {
    // Each directory entry is 16 bytes long and follows the 6-byte header. It holds the width byte
    // at 0, the bit count at 6, the bitmap length at 8 and the offset at 12. The third entry (48)
    // starts at 6 + 32 = 38.
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
    SCOPED_TRACE(sizes[i]);
    // The width field is one byte, so 256 is stored as 0.
    EXPECT_EQ(static_cast<std::uint8_t>(icon[entry]), sizes[i] % 256);
    EXPECT_EQ(Read16(icon, entry + 6), 32u);
    const std::uint32_t length = Read32(icon, entry + 8);
    const std::uint32_t offset = Read32(icon, entry + 12);
    // Checked before any read at the offset, so a bad entry fails here rather than reading past
    // the string.
    ASSERT_LE(offset + length, icon.size());
    // The DIB header: as wide as the entry says, twice as high (colour and mask).
    EXPECT_EQ(Read32(icon, offset), 40u);
    EXPECT_EQ(Read32(icon, offset + 4), static_cast<std::uint32_t>(sizes[i]));
    EXPECT_EQ(Read32(icon, offset + 8), static_cast<std::uint32_t>(2 * sizes[i]));
    // The mask has one bit per pixel, with rows padded to 4 bytes. For 48 pixels: (48 + 31) / 32 =
    // 2 words, so 8 bytes a row times 48 rows = 384.
    const std::uint32_t maskBytes = (sizes[i] + 31) / 32 * 4 * sizes[i];
    // A 40-byte header, 4 bytes of colour per pixel, then the mask. For 16 pixels: 40 + 1024 + 64
    // = 1128.
    EXPECT_EQ(length, 40 + 4u * sizes[i] * sizes[i] + maskBytes);
  }
}

TEST(ProgramIcon, SmallestSizeIsTheTrayPictureOnATransparentMargin) {
  const Bitmap icon = IconPicture(16);
  const Bitmap tray = TrayPicture();
  // Alpha is the top byte, and both corners must be fully transparent.
  EXPECT_EQ(icon.Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(icon.Pixel(15, 15) >> 24, 0u);
  // Only pixels 1 to 14 are compared, inside the one-pixel margin. Colours may differ; only where
  // white falls must match.
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 15; ++x) {
      // Same mark, the same places white.
      EXPECT_EQ(icon.Pixel(x, y) == Rgb(255, 255, 255), tray.Pixel(x, y) == Rgb(255, 255, 255))
          << x << "," << y;
    }
}

TEST(ProgramIcon, KeptFileIsWhatThePicturesDrawNow) {
  // QV_SOURCE_DIR is joined to the literal at compile time. Binary mode keeps the bytes
  // untranslated.
  std::ifstream kept(QV_SOURCE_DIR "/app/resources/quorvane.ico", std::ios::binary);
  ASSERT_TRUE(kept) << "app/resources/quorvane.ico is missing";
  const std::string bytes{std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()};
  // On a mismatch, the message names the tool that rewrites the kept file.
  EXPECT_TRUE(bytes == ProgramIconFile())
      << "the program's pictures changed: run build/native/tools/make_icon app/resources/quorvane.ico";
}

}  // namespace
}  // namespace qv
