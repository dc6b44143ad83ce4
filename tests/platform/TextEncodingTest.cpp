/*
 * Checks the UTF-8/UTF-16 conversions, the little-endian byte layouts of single and multi-string
 * registry values, and the name comparisons that upper-case the text first or fold ASCII letters
 * only.
 */
#include <gtest/gtest.h>

#include "platform/text/TextEncoding.h"

namespace qv {
namespace {

TEST(TextEncoding, RoundTripsAllPlanesAndLoneSurrogates) {
  const std::string samples[] = {"", "plain", "\xC3\xA9t\xC3\xA9", "\xD0\x9C\xD0\xBE\xD1\x81",
                                 "\xF0\x9F\x98\x80 emoji", "\xE2\x82\xAC"};
  for (const std::string& s : samples) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s) << s;
  // 0xD800 has no partner, yet it must come back unchanged from the round trip, so an unpaired
  // surrogate is carried through UTF-8 and not replaced.
  const std::u16string lone = {u'a', 0xD800, u'b'};
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(lone)), lone);
  // Each bad byte gives its own U+FFFD: the stray 0xFF gives one, and 0xC3 with nothing after it
  // gives the second.
  EXPECT_EQ(Utf8ToUtf16("\xFF\xC3"), (std::u16string{0xFFFD, 0xFFFD})) << "invalid bytes";
  // The overlong lead 0xC0 is refused, and 0xAF is then a continuation byte standing alone, so two
  // replacements come out and not one.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), (std::u16string{0xFFFD, 0xFFFD})) << "overlong form";
}

TEST(TextEncoding, RegSzBytesCarryTheTerminator) {
  // Two bytes per UTF-16 unit, low byte first, then two zero bytes of terminator: "ab" becomes
  // 2×2+2 = 6 bytes.
  EXPECT_EQ(ToRegSzBytes("ab"), (std::vector<std::uint8_t>{'a', 0, 'b', 0, 0, 0}));
  EXPECT_EQ(FromRegSzBytes({'a', 0, 'b', 0, 0, 0}), "ab");
  EXPECT_EQ(FromRegSzBytes({'a', 0, 'b'}), "a") << "odd last byte ignored";
}

TEST(TextEncoding, RegMultiSzBytesEndAtTheFirstEmptyEntry) {
  using List = std::vector<std::string>;
  const struct {
    std::vector<std::uint8_t> data;
    List entries;
  } cases[] = {
      {{'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}, List{"a", "b"}},
      {{'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0}, List{"a"}},
      {{0, 0}, List{}},
      {{}, List{}},
      {{'a', 0, 0, 0, 'b', 0}, List{"a", "b"}},
      {{'a', 0, 'b'}, List{"a"}},
  };
  // Reading stops at the first empty entry, so the "b" in the second case is ignored; a last entry
  // with no terminator is still kept, as in the fifth case.
  for (const auto& c : cases) EXPECT_EQ(FromRegMultiSzBytes(c.data), c.entries) << c.data.size();
}

TEST(TextEncoding, RegistryNamesCompareByUpperCase) {
  EXPECT_TRUE(SameRegistryName("Software", "SOFTWARE"));
  EXPECT_TRUE(SameRegistryName("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));  // été / ÉTÉ
  EXPECT_TRUE(SameRegistryName("\xD0\xBC", "\xD0\x9C"));                    // м / М
  EXPECT_FALSE(SameRegistryName("a", "a "));
  // Upper-casing puts '_' (0x5F) after letters (0x41-0x5A).
  EXPECT_LT(CompareRegistryNames("Zeta", "_x"), 0);
  // The comparison is by text, not by number: '1' sorts before '9', so "10" comes first.
  EXPECT_LT(CompareRegistryNames("10", "9"), 0);
}

TEST(TextEncoding, AsciiCaseOnlyTouchesAToZ) {
  EXPECT_EQ(AsciiUpper("abc\xC3\xA9z"), "ABC\xC3\xA9Z");
  EXPECT_EQ(AsciiLower("ABC\xC3\x89Z"), "abc\xC3\x89z");
  EXPECT_TRUE(SameTextAsciiCase("Shared DLLs", "shared dlls"));
  EXPECT_FALSE(SameTextAsciiCase("Shared DLLs", "shared dlls "));
}

}  // namespace
}  // namespace qv
