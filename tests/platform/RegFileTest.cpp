// .reg files: literal file text to registry content and back, every class of
// malformed input refused with the file and line and nothing changed, and
// round trips of a fixture with every value type and awkward names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/MemoryRegistry.h"
#include "platform/regfile/RegFile.h"
#include "platform/regfile/RegFileParser.h"
#include "platform/regfile/RegistryDump.h"
#include "platform/registry/ScopedKey.h"
#include "platform/text/TextEncoding.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kV5 = "Windows Registry Editor Version 5.00\n\n";
// The one key most writing tests export, given as a full root name so it also serves as a key
// header inside imported text.
constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\T";

// A version 5 file as regedit writes it: BOM, UTF-16LE, CRLF.
std::string Utf16File(std::string_view utf8) {
  // Puts a CR before every LF, so callers must pass LF-only text: "a\nb" becomes "a\r\nb", while
  // an existing "\r\n" would become "\r\r\n".
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // The BOM goes first, then each UTF-16 unit low byte first; 'Ω' (U+03A9) becomes A9 03, the pair
  // `WritesVersion5AsUtf16WithBomAndCrlf` searches for.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : Utf8ToUtf16(crlf)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The text of a version 5 file, CRLF turned back into LF, for readable diffs.
std::string TextOf(const std::string& fileBytes) {
  // The BOM check is an EXPECT, so a missing BOM is reported but decoding still goes on from byte
  // 2.
  EXPECT_EQ(fileBytes.substr(0, 2), "\xFF\xFE");
  std::u16string units;
  // Pairs bytes from offset 2; a lone trailing byte is dropped by the i + 1 < size bound. Casting
  // to unsigned char before shifting keeps bytes of 0x80 and above from sign-extending.
  for (std::size_t i = 2; i + 1 < fileBytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(fileBytes[i]) |
                                   static_cast<unsigned char>(fileBytes[i + 1]) << 8);
  std::string text;
  // Removes every CR, not only those before LF, so the expected texts in the tests can be written
  // with LF alone.
  for (char c : Utf16ToUtf8(units))
    if (c != '\r') text += c;
  return text;
}

// Reg-sz bytes as the registry stores them; the export test shows Sz("%P%") as
// 25,00,50,00,25,00,00,00, UTF-16LE units plus one zero unit.
Bytes Sz(std::string_view text) { return ToRegSzBytes(text); }
// Little-endian, as REG_DWORD data is stored: 0xabcd becomes cd,ab,00,00.
Bytes Dword(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
}

// One registry value as the tests compare it; the defaulted == checks both type and bytes, and
// `Get` uses type 0xFFFFFFFF to mean absent.
struct Value {
  std::uint32_t type = 0;
  Bytes data;
  bool operator==(const Value&) const = default;
};

// Lets gtest print a mismatched `Value`. Bytes are printed in hex without padding, and std::dec is
// restored after each one so the stream is left in decimal.
std::ostream& operator<<(std::ostream& out, const Value& value) {
  out << "type " << value.type << " [";
  for (std::uint8_t byte : value.data) out << ' ' << std::hex << int{byte} << std::dec;
  return out << " ]";
}

// Every test gets a fresh `MemoryRegistry` from the member initializer. The helpers use ASSERT
// inside void functions, so a failed registry call ends only the helper, not the test that called
// it.
class RegFileTest : public ::testing::Test {
 protected:
  // "HKCU\..."-free path below HKEY_CURRENT_USER.
  void Set(const std::string& path, const std::string& name, std::uint32_t type, Bytes data,
           RootKey root = RootKey::CurrentUser) {
    // `Create` also makes the missing keys above the path: `Set("Software\\T\\Gone\\Deep", ...)`
    // leaves Software, Software\T and Gone listed in dumps.
    ScopedKey key(*registry_);
    ASSERT_EQ(key.Create(RootHandle(root), path, reg::kAllAccess), reg::kSuccess);
    ASSERT_EQ(registry_->SetValue(key.Get(), name, type, data), reg::kSuccess);
  }
  void MakeKey(const std::string& path) {
    ASSERT_EQ(ScopedKey(*registry_).Create(RootHandle(RootKey::CurrentUser), path, reg::kAllAccess),
              reg::kSuccess);
  }
  // The value, or type 0xFFFFFFFF when it (or its key) is missing.
  Value Get(const std::string& path, const std::string& name,
            RootKey root = RootKey::CurrentUser) {
    // Starts as the sentinel so both a missing key and a missing value return type 0xFFFFFFFF with
    // empty data. The size output of `QueryValue` is not used.
    Value value{0xFFFFFFFF, {}};
    ScopedKey key(*registry_);
    if (key.Open(RootHandle(root), path, reg::kRead) != reg::kSuccess) return value;
    std::uint32_t size = 0;
    if (registry_->QueryValue(key.Get(), name, &value.type, &value.data, &size) != reg::kSuccess)
      value.type = 0xFFFFFFFF;
    return value;
  }
  // Opens for reading only, so a check does not create the key it asks about.
  bool Exists(const std::string& path, RootKey root = RootKey::CurrentUser) {
    return ScopedKey(*registry_).Open(RootHandle(root), path, reg::kRead) == reg::kSuccess;
  }
  // Concatenates the trees of four roots in this fixed order. An empty registry already dumps as
  // "[]\n[Software]..." under HKCU and "[]\n[SOFTWARE]\n[SOFTWARE\\Classes]\n" under HKLM, as the
  // expected dump in `ASkippedKeyLineTakesTheValuesBelowItAlong` shows.
  std::string Dump() {
    std::string all;
    for (RootKey root : {RootKey::CurrentUser, RootKey::LocalMachine, RootKey::Users,
                         RootKey::CurrentConfig})
      all += DumpRegistryTree(*registry_, root, "");
    return all;
  }
  // Always names the file "demo.reg", the name every expected error prefix uses; the list of
  // skipped lines it returns is dropped, and a `RegFileError` propagates.
  void Import(const std::string& fileBytes) { ImportRegText(*registry_, fileBytes, "demo.reg"); }
  // Starts again with an empty registry.
  void Reset() { registry_ = std::make_unique<MemoryRegistry>(); }

  // Held by pointer so `Reset` can swap in a new instance.
  std::unique_ptr<MemoryRegistry> registry_ = std::make_unique<MemoryRegistry>();
};

// ---------------------------------------------------------------------------
// Reading

struct ImportCase {
  const char* what;
  std::string body;  // after the version 5 header, LF line ends
  std::string path;  // below HKCU
  std::string name;
  // Type and bytes read back with `Get`; type 0xFFFFFFFF would expect the value to be absent.
  Value expected;
};

TEST_F(RegFileTest, ImportsEverySyntaxForm) {
  // Key and value names in these bodies pass through C++ escaping and then .reg escaping: the file
  // text `"q\"b\\n"` names the five characters q"b\n, ending in a backslash and n, not a line
  // break. "any hex(N)" shows N is read in hex (0x12345), and "hex(1) keeps odd data" stores three
  // bytes unchanged.
  const std::vector<ImportCase> cases = {
      {"escapes in name and text", "[HKEY_CURRENT_USER\\Software\\T]\n\"q\\\"b\\\\n\"=\"v\\\"l\\\\\"\n",
       "Software\\T", "q\"b\\n", {reg::kSz, Sz("v\"l\\")}},
      {"default value", "[HKEY_CURRENT_USER\\Software\\T]\n@=\"d\"\n", "Software\\T", "",
       {reg::kSz, Sz("d")}},
      {"empty string", "[HKEY_CURRENT_USER\\Software\\T]\n\"e\"=\"\"\n", "Software\\T", "e",
       {reg::kSz, Sz("")}},
      {"line breaks as Wine escapes them", "[HKEY_CURRENT_USER\\Software\\T]\n\"n\"=\"a\\r\\nb\"\n",
       "Software\\T", "n", {reg::kSz, Sz("a\r\nb")}},
      {"non-ASCII text", "[HKEY_CURRENT_USER\\Software\\T]\n\"Grüße\"=\"Жук €\"\n", "Software\\T",
       "Grüße", {reg::kSz, Sz("Жук €")}},
      {"dword", "[HKEY_CURRENT_USER\\Software\\T]\n\"d\"=dword:0000abcd\n", "Software\\T", "d",
       {reg::kDword, Dword(0xabcd)}},
      {"short dword", "[HKEY_CURRENT_USER\\Software\\T]\n\"d\"=dword:1\n", "Software\\T", "d",
       {reg::kDword, Dword(1)}},
      {"binary over continued lines with a comment between",
       "[HKEY_CURRENT_USER\\Software\\T]\n\"b\"=hex:01,02,\\\n  ; comment\n  03,\\\n  04\n",
       "Software\\T", "b", {reg::kBinary, {1, 2, 3, 4}}},
      {"one-digit bytes and a trailing comma", "[HKEY_CURRENT_USER\\Software\\T]\n\"b\"=hex:1,a,\n",
       "Software\\T", "b", {reg::kBinary, {1, 10}}},
      {"empty binary", "[HKEY_CURRENT_USER\\Software\\T]\n\"b\"=hex:\n", "Software\\T", "b",
       {reg::kBinary, {}}},
      {"hex(0) empty", "[HKEY_CURRENT_USER\\Software\\T]\n\"n\"=hex(0):\n", "Software\\T", "n",
       {reg::kNone, {}}},
      {"hex(2) stays UTF-16", "[HKEY_CURRENT_USER\\Software\\T]\n\"x\"=hex(2):25,00,00,00\n",
       "Software\\T", "x", {reg::kExpandSz, {0x25, 0, 0, 0}}},
      {"hex(7)", "[HKEY_CURRENT_USER\\Software\\T]\n\"m\"=hex(7):61,00,00,00,00,00\n", "Software\\T",
       "m", {reg::kMultiSz, {0x61, 0, 0, 0, 0, 0}}},
      {"hex(b)", "[HKEY_CURRENT_USER\\Software\\T]\n\"q\"=hex(b):01,02,03,04,05,06,07,08\n",
       "Software\\T", "q", {reg::kQword, {1, 2, 3, 4, 5, 6, 7, 8}}},
      {"any hex(N)", "[HKEY_CURRENT_USER\\Software\\T]\n\"c\"=hex(12345):ff\n", "Software\\T", "c",
       {0x12345, {0xff}}},
      {"hex(1) keeps odd data", "[HKEY_CURRENT_USER\\Software\\T]\n\"o\"=hex(1):61,00,62\n",
       "Software\\T", "o", {reg::kSz, {0x61, 0, 0x62}}},
      {"blanks around '=' and a comment after the value",
       "[HKEY_CURRENT_USER\\Software\\T]\n  \"s\" = \"v\" ; why\n", "Software\\T", "s",
       {reg::kSz, Sz("v")}},
      {"short root name", "[HKCU\\Software\\T]\n\"s\"=\"v\"\n", "Software\\T", "s", {reg::kSz, Sz("v")}},
      {"root name in any case", "[hkey_current_user\\Software\\T]\n\"s\"=\"v\"\n", "Software\\T", "s",
       {reg::kSz, Sz("v")}},
      {"']' inside a key name", "[HKEY_CURRENT_USER\\Software\\T\\a]b]\n\"s\"=\"v\"\n",
       "Software\\T\\a]b", "s", {reg::kSz, Sz("v")}},
      {"trailing backslash on a key name", "[HKEY_CURRENT_USER\\Software\\T\\]\n\"s\"=\"v\"\n",
       "Software\\T", "s", {reg::kSz, Sz("v")}},
      {"repeated backslashes separate nothing, as in the registry API",
       "[HKEY_CURRENT_USER\\\\Software\\\\T\\\\]\n\"s\"=\"v\"\n", "Software\\T", "s",
       {reg::kSz, Sz("v")}},
      {"non-ASCII key name", "[HKEY_CURRENT_USER\\Software\\Schlüssel Ωμέγα]\n\"s\"=\"v\"\n",
       "Software\\Schlüssel Ωμέγα", "s", {reg::kSz, Sz("v")}},
  };
  // Resets per case so a value imported by an earlier case cannot make a later one pass.
  for (const ImportCase& c : cases) {
    Reset();
    // kV5 + c.body compiles because body is a std::string.
    Import(Utf16File(kV5 + c.body));
    EXPECT_EQ(Get(c.path, c.name), c.expected) << c.what;
  }
}

// Forms Windows' regedit reads that its own exports never hold.
TEST_F(RegFileTest, ReadsLooseFormsAsRegeditDoes) {
  // Two loose forms: a comment after the continuation backslash, and a blank between "dword:" and
  // its digits.
  Import(Utf16File(std::string(kV5) + "[" + kKey + "]\n"
                   "\"h\"=hex:01,02,\\ ; a comment after the backslash\n"
                   "  03\n"
                   "\"d\"=dword: 00000001\n"));
  EXPECT_EQ(Get("Software\\T", "h").data, (Bytes{1, 2, 3}));
  EXPECT_EQ(Get("Software\\T", "d").data, Dword(1));
}

TEST_F(RegFileTest, LineEndsMayBeBareLineFeeds) {
  // Builds UTF-16LE by hand with a zero high byte for each unit, which holds only because this
  // text is ASCII; nothing inserts CRs, so lines end in LF alone.
  std::string lf = "\xFF\xFE";
  for (char16_t unit : Utf8ToUtf16(std::string(kV5) + "[HKEY_CURRENT_USER\\Software\\T]\n\"s\"=\"v\"\n")) {
    lf += static_cast<char>(unit);
    lf += '\0';
  }
  Import(lf);
  EXPECT_EQ(Get("Software\\T", "s"), (Value{reg::kSz, Sz("v")}));
}

TEST_F(RegFileTest, ClassesRootIsTheClassesKeyOfLocalMachine) {
  // A key given under HKEY_CLASSES_ROOT is read back from HKLM\SOFTWARE\Classes.
  Import(Utf16File(std::string(kV5) + "[HKEY_CLASSES_ROOT\\.qv]\n@=\"QvFile\"\n"));
  EXPECT_EQ(Get("SOFTWARE\\Classes\\.qv", "", RootKey::LocalMachine), (Value{reg::kSz, Sz("QvFile")}));
}

TEST_F(RegFileTest, DeletesKeysAndValuesAndIgnoresValuesOfADeletedKey) {
  // Gone holds a subkey with a value, so removing Gone must remove its whole subtree.
  Set("Software\\T\\Gone\\Deep", "v", reg::kDword, Dword(1));
  Set("Software\\T", "keep", reg::kDword, Dword(1));
  Set("Software\\T", "drop", reg::kDword, Dword(2));
  Set("Software\\T", "", reg::kSz, Sz("default"));
  // The value line under the deleted key is dropped. Deleting a key that never existed, and the
  // missing value, must not raise an error, or `Import` would throw here.
  Import(Utf16File(std::string(kV5) +
                   "[-HKEY_CURRENT_USER\\Software\\T\\Gone]\n"
                   "\"ignored\"=\"as regedit ignores it\"\n"
                   "[-HKEY_CURRENT_USER\\Software\\T\\NeverThere]\n"
                   "[HKEY_CURRENT_USER\\Software\\T]\n"
                   "\"drop\"=-\n"
                   "@=-\n"
                   "\"missing\"=-\n"));
  EXPECT_FALSE(Exists("Software\\T\\Gone"));
  EXPECT_EQ(Get("Software\\T", "keep"), (Value{reg::kDword, Dword(1)}));
  EXPECT_EQ(Get("Software\\T", "drop").type, 0xFFFFFFFFu);
  EXPECT_EQ(Get("Software\\T", "").type, 0xFFFFFFFFu);
}

TEST_F(RegFileTest, LaterKeysMayRevisitEarlierOnes) {
  // Path matching ignores case: software\t\a reaches the A created by the first header's A\B.
  // HKLM's A is a separate key, and AB must not be taken for A.
  Import(Utf16File(std::string(kV5) +
                   "[HKEY_CURRENT_USER\\Software\\T\\A\\B]\n\"b\"=dword:1\n"
                   "[HKEY_CURRENT_USER\\Software\\T\\C]\n\"c\"=dword:2\n"
                   "[HKEY_CURRENT_USER\\software\\t\\a]\n\"a\"=dword:3\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\T\\A]\n\"l\"=dword:4\n"
                   "[HKEY_CURRENT_USER\\Software\\T\\AB]\n\"ab\"=dword:5\n"));
  EXPECT_EQ(Get("Software\\T\\A\\B", "b").data, Dword(1));
  EXPECT_EQ(Get("Software\\T\\C", "c").data, Dword(2));
  EXPECT_EQ(Get("Software\\T\\A", "a").data, Dword(3));
  EXPECT_EQ(Get("Software\\T\\A", "l", RootKey::LocalMachine).data, Dword(4));
  EXPECT_EQ(Get("Software\\T\\A", "l").type, 0xFFFFFFFFu) << "HKLM's key is another key";
  EXPECT_EQ(Get("Software\\T\\AB", "ab").data, Dword(5));
}

// REGEDIT4 text has no BOM and uses CRLF. Its hex(2) and hex(7) bytes are ANSI and are widened on
// import: 25,e9,00 becomes Sz("%é"), and 61,00,00 becomes six bytes. hex(1) keeps its two bytes as
// given.
TEST_F(RegFileTest, Regedit4FilesAreAnsiIncludingTheirExpandAndMultiStringData) {
  // "é" and "€" in Windows-1252; hex(2)/hex(7) hold ANSI bytes; hex(1) is raw.
  Import("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\T]\r\n"
         "\"caf\xE9\"=\"\x80 5\"\r\n"
         "\"x\"=hex(2):25,e9,00\r\n"
         "\"m\"=hex(7):61,00,00\r\n"
         "\"r\"=hex(1):61,00\r\n");
  EXPECT_EQ(Get("Software\\T", "café"), (Value{reg::kSz, Sz("€ 5")}));
  EXPECT_EQ(Get("Software\\T", "x"), (Value{reg::kExpandSz, Sz("%é")}));
  EXPECT_EQ(Get("Software\\T", "m"), (Value{reg::kMultiSz, {0x61, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(Get("Software\\T", "r"), (Value{reg::kSz, {0x61, 0}}));
}

TEST_F(RegFileTest, Version5WithoutBomIsReadAsUtf8OrElseAnsi) {
  // The three imports share one registry and each checks its own value name, so no Reset is
  // needed.
  Import(std::string(kV5) + "[HKEY_CURRENT_USER\\Software\\T]\n\"u\"=\"Grüße\"\n");
  EXPECT_EQ(Get("Software\\T", "u").data, Sz("Grüße"));
  // The literal is split before "e" because "\xDFe" would be read as one hex escape. These bytes
  // are not valid UTF-8, so the line falls back to ANSI and still yields "Grüße".
  Import(std::string(kV5) + "[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=\"Gr\xFC\xDF" "e\"\n");
  EXPECT_EQ(Get("Software\\T", "a").data, Sz("Grüße"));
  // EF BB BF is the UTF-8 BOM; the file is read as UTF-8 after it.
  Import("\xEF\xBB\xBF" + std::string(kV5) + "[HKEY_CURRENT_USER\\Software\\T]\n\"b\"=\"Ω\"\n");
  EXPECT_EQ(Get("Software\\T", "b").data, Sz("Ω"));
}

// Declared ahead because `TwoPartsParseAsOne` uses the fixture before the definition in the
// round-trip section.
std::string ReadFixture();

// Large files are parsed in two parts at once; the result is the one part's.
std::u16string Units(std::string_view utf8) { return Utf8ToUtf16(utf8); }

// Serialises every operation, one per line: kind, line number, text, type, the root for OpenKey
// and DeleteKey, then the data bytes. Comparing two such strings compares whole operation streams,
// line numbers included. `Next` advances the cursor and returns false at the end.
std::string Operations(const ParsedRegFile& parsed) {
  std::ostringstream out;
  RegOperations::Cursor cursor;
  for (RegOperation op; parsed.operations.Next(&cursor, &op);) {
    out << int(op.kind) << ' ' << op.line << ' ' << op.text << ' ' << op.type << ' ';
    if (op.kind == RegOpKind::OpenKey || op.kind == RegOpKind::DeleteKey) out << int(op.root);
    for (std::uint8_t byte : op.data) out << int(byte) << ',';
    out << '\n';
  }
  return out.str();
}

// Each key gets a string and a hex(2) value continued onto a second line. Every 7th key also
// deletes "s", and every 11th deletes a Sub key followed by a value line that must be ignored; k =
// 0 does both.
std::string ManyKeys(const std::string& header, int keys) {
  std::string text = header;
  for (int k = 0; k < keys; ++k) {
    const std::string n = std::to_string(k);
    text += "[HKEY_CURRENT_USER\\Software\\T\\K" + n + "]\r\n\"s\"=\"" + n + "\"\r\n" +
            "\"x\"=hex(2):41,00,\\\r\n  42,00,00,00\r\n" + (k % 7 == 0 ? "\"s\"=-\r\n" : "") +
            (k % 11 == 0 ? "[-HKEY_CURRENT_USER\\Software\\T\\K" + n + "\\Sub]\r\n\"gone\"=dword:1\r\n" : "") +
            "\r\n";
  }
  return text;
}

// Each text is parsed with SIZE_MAX and with 0 as the third argument, the latter being the
// two-part parse the test name refers to, and the serialised operations must match exactly.
TEST_F(RegFileTest, TwoPartsParseAsOne) {
  const std::vector<std::pair<const char*, std::string>> files = {
      {"version 5", ManyKeys("Windows Registry Editor Version 5.00\r\n\r\n", 200)},
      {"REGEDIT4, whose hex(2) data is ANSI", ManyKeys("REGEDIT4\r\n\r\n", 200)},
      {"the fixture", ReadFixture()},
  };
  for (const auto& [what, text] : files) {
    const std::u16string units = Units(text);
    const std::string whole = Operations(ParseRegUtf16(units, "a.reg", SIZE_MAX));
    EXPECT_EQ(Operations(ParseRegUtf16(units, "a.reg", 0)), whole) << what;
    // More than five operations, so two empty results cannot pass as equal.
    EXPECT_GT(std::count(whole.begin(), whole.end(), '\n'), 5) << what;
  }
}

TEST_F(RegFileTest, TwoPartsReportTheFirstErrorOfTheFile) {
  const std::string good = ManyKeys("Windows Registry Editor Version 5.00\r\n\r\n", 100);
  const std::string bad = "\"b\"=hex:zz\r\n";
  // `late` points into the blank line before a key header found past three quarters of the text;
  // the + 2 skips the first CRLF, so inserted lines follow a complete line. `early` does the same
  // past one eighth.
  const std::size_t middle = good.size() / 2;
  const std::size_t late = good.find("\r\n\r\n[", middle + good.size() / 4) + 2;
  const std::size_t early = good.find("\r\n\r\n[", good.size() / 8) + 2;
  // "in both parts" puts a bad hex line near the start and an unterminated string near the end;
  // the whole parse reports the first, and the two-part parse must report the same error.
  const std::vector<std::pair<const char*, std::string>> files = {
      {"in the second part", good.substr(0, late) + "[HKCU\\X]\r\n" + bad + good.substr(late)},
      {"in both parts", good.substr(0, early) + "[HKCU\\X]\r\n" + bad + good.substr(early, late - early) +
                            "[HKCU\\Y]\r\n\"c\"=\"\r\n" + good.substr(late)},
      {"a bad header", "REGEDIT5\r\n" + good.substr(good.find('\n') + 1)},
  };
  for (const auto& [what, text] : files) {
    const std::u16string units = Units(text);
    std::string expected, actual;
    try {
      ParseRegUtf16(units, "a.reg", SIZE_MAX);
    } catch (const RegFileError& error) {
      expected = error.what();
    }
    try {
      ParseRegUtf16(units, "a.reg", 0);
    } catch (const RegFileError& error) {
      actual = error.what();
    }
    // A non-empty whole-file error proves each text really is malformed, so equal empty strings
    // cannot pass.
    EXPECT_FALSE(expected.empty()) << what;
    EXPECT_EQ(actual, expected) << what;
  }
}

// ---------------------------------------------------------------------------
// Malformed files

struct BadCase {
  const char* what;
  // Whole file bytes, BOM included, as passed to `Import`.
  std::string bytes;
  // The line number the error must name; for "odd UTF-16 length" this is one past the last line.
  std::size_t line;
  const char* message;  // part of the error text
  bool noRegistryFile = false;  // refused even by a reader that skips bad lines
};

// Changes the registry in every way before the bad line, so a partial
// import would show.
const std::string kChangesFirst =
    "[HKEY_CURRENT_USER\\Software\\New]\n"         // line 3
    "\"x\"=\"y\"\n"                               // 4
    "[-HKEY_CURRENT_USER\\Software\\Existing]\n"  // 5
    "[HKEY_CURRENT_USER\\Software\\Kept]\n"       // 6
    "\"old\"=-\n"                                 // 7
    "\"new\"=dword:1\n";                          // 8

std::string Bad(const std::string& lines) { return Utf16File(kV5 + kChangesFirst + lines); }

// Every kind of malformed file, the bad line last.
std::vector<BadCase> BadCases() {
  const std::string odd = Bad("\"a\"=\"b\"\n") + "x";
  return {
      {"bad header", Utf16File("Windows Registry Editor Version 4.00\n\n[HKEY_CURRENT_USER\\X]\n"), 1,
       "bad header", true},
      {"empty file", "", 1, "bad header", true},
      {"big-endian UTF-16", "\xFE\xFF", 1, "bad header", true},
      {"bad escape", Bad("\"a\"=\"C:\\Windows\"\n"), 9, "bad escape '\\W'"},
      {"bad hex digit", Bad("\"a\"=hex:0g\n"), 9, "bad hex data"},
      {"three-digit byte", Bad("\"a\"=hex:123\n"), 9, "bad hex data"},
      {"empty byte between commas", Bad("\"a\"=hex:01,,02\n"), 9, "bad hex data"},
      {"text after a continuation", Bad("\"a\"=hex:01,\\ x\n"), 9, "bad hex data"},
      {"bad byte on a continued line", Bad("\"a\"=hex:01,\\\n  02,zz\n"), 10, "bad hex data"},
      {"file ends after a continuation", Bad("\"a\"=hex:01,\\\n"), 9, "unterminated hex data"},
      {"bad hex type", Bad("\"a\"=hex(2:00\n"), 9, "bad value type"},
      {"dword too long", Bad("\"a\"=dword:123456789\n"), 9, "bad dword value"},
      {"dword without digits", Bad("\"a\"=dword:\n"), 9, "bad dword value"},
      {"upper-case type, which regedit does not know", Bad("\"a\"=DWORD:00000001\n"), 9,
       "unknown value type"},
      {"unterminated string", Bad("\"a\"=\"abc\n"), 9, "unterminated string"},
      {"string ends in an escape", Bad("\"a\"=\"abc\\\n"), 9, "unterminated string"},
      {"unterminated name", Bad("\"abc=dword:1\n"), 9, "unterminated value name"},
      {"missing '='", Bad("\"a\" \"b\"\n"), 9, "'=' expected"},
      {"text after the value", Bad("\"a\"=\"b\" c\n"), 9, "unexpected text after the value"},
      {"unterminated key name", Bad("[HKEY_CURRENT_USER\\Software\\T\n"), 9, "unterminated key name"},
      {"unknown root", Bad("[HKEY_NOWHERE\\Software]\n"), 9, "unknown root key 'HKEY_NOWHERE'"},
      {"root that holds nothing", Bad("[HKEY_DYN_DATA\\X]\n"), 9, "unknown root key"},
      {"deleting a root", Bad("[-HKEY_CURRENT_USER]\n"), 9, "a root key cannot be deleted"},
      {"value before any key", Utf16File(std::string(kV5) + "\"a\"=\"b\"\n"), 3,
       "value outside a key"},
      {"unrecognised line", Bad("hello\n"), 9, "unrecognised line"},
      {"odd UTF-16 length", odd, 10, "odd number of bytes", true},
  };
}

TEST_F(RegFileTest, RefusesMalformedFilesNamingFileAndLineAndChangesNothing) {
  const std::vector<BadCase> cases = BadCases();
  const auto seed = [this] {
    Reset();
    Set("Software\\Existing\\Sub", "v", reg::kDword, Dword(7));
    Set("Software\\Kept", "old", reg::kSz, Sz("old"));
  };
  seed();
  // Taken once and compared after every refused import, so a refused file must leave no change at
  // all, not even from its good lines before the bad one.
  const std::string before = Dump();
  for (const BadCase& c : cases) {
    seed();
    try {
      Import(c.bytes);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const RegFileError& error) {
      const std::string prefix = "demo.reg, line " + std::to_string(c.line) + ": ";
      EXPECT_EQ(std::string(error.what()).substr(0, prefix.size()), prefix)
          << c.what << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << c.what << ": " << error.what();
      EXPECT_EQ(error.Line(), c.line) << c.what;
    }
    EXPECT_EQ(Dump(), before) << c.what << ": the registry changed";
  }
  // The same changes from a sound file do show, so the comparison above can fail.
  Import(Bad(""));
  EXPECT_NE(Dump(), before);
}

// As Windows' regedit imports: the bad line alone is left out, and reported
// as a strict reading would have refused the file.
TEST_F(RegFileTest, SkippingBadLinesAppliesTheRestAndReportsEachLine) {
  // Strict import changes nothing before it throws (checked in the test above), so the registry
  // needs no second Reset before the skipping import.
  for (const BadCase& c : BadCases()) {
    Reset();
    std::string refusal;
    try {
      Import(c.bytes);
    } catch (const RegFileError& error) {
      refusal = error.what();
    }
    // Cases marked `noRegistryFile` must still throw when bad lines are skipped.
    if (c.noRegistryFile) {
      EXPECT_THROW(ImportRegText(*registry_, c.bytes, "demo.reg", RegBadLines::Skip), RegFileError)
          << c.what;
      continue;
    }
    std::vector<RegFileError> skipped;
    ASSERT_NO_THROW(skipped = ImportRegText(*registry_, c.bytes, "demo.reg", RegBadLines::Skip))
        << c.what;
    // Each case has exactly one bad line, so exactly one error, with the strict refusal's text and
    // line.
    ASSERT_EQ(skipped.size(), 1u) << c.what;
    EXPECT_EQ(skipped[0].what(), refusal) << c.what;
    EXPECT_EQ(skipped[0].Line(), c.line) << c.what;
    if (c.line > 8) {
      EXPECT_EQ(Get("Software\\New", "x"), (Value{reg::kSz, Sz("y")})) << c.what << ": lines before";
    }
  }
}

TEST_F(RegFileTest, ASkippedKeyLineTakesTheValuesBelowItAlong) {
  const std::string file = Utf16File(std::string(kV5) +
                                     "[HKEY_CURRENT_USER\\Software\\T]\n"  // line 3
                                     "\"before\"=\"kept\"\n"
                                     "\"d\"=dword:123456789\n"                // 5
                                     "\"after\"=\"kept\"\n"
                                     "\n"
                                     "[HKEY_NOWHERE\\Software\\T]\n"        // 8
                                     "\"lost\"=\"v\"\n"
                                     "\"bad\"=hex:zz\n"                        // 10: below it, still bad
                                     "\n"
                                     "[HKEY_CURRENT_USER\\Software\\T\\Next]\n"
                                     "\"ok\"=dword:1\n"
                                     "\"a\"=\"b\" junk\n");                  // 14
  const std::vector<RegFileError> skipped =
      ImportRegText(*registry_, file, "demo.reg", RegBadLines::Skip);
  std::vector<std::size_t> lines;
  for (const RegFileError& error : skipped) lines.push_back(error.Line());
  EXPECT_EQ(lines, (std::vector<std::size_t>{5, 8, 10, 14}));
  // 6b006500700074000000 is "kept" in UTF-16LE with its zero unit, and "ok" is type 4 with
  // 01000000. The dump lists "after" before "before" although the file sets them in the other
  // order.
  EXPECT_EQ(Dump(),
            "[]\n[Software]\n[Software\\T]\n  \"after\" 1 6b006500700074000000\n"
            "  \"before\" 1 6b006500700074000000\n[Software\\T\\Next]\n  \"ok\" 4 01000000\n"
            "[]\n[SOFTWARE]\n[SOFTWARE\\Classes]\n[]\n[]\n");

  // Parsed in two parts, the same operations and the same lines.
  const std::u16string units = Units(TextOf(file));
  const ParsedRegFile whole = ParseRegUtf16(units, "a.reg", SIZE_MAX, RegBadLines::Skip);
  const ParsedRegFile parts = ParseRegUtf16(units, "a.reg", 0, RegBadLines::Skip);
  EXPECT_EQ(Operations(parts), Operations(whole));
  ASSERT_EQ(parts.skipped.size(), whole.skipped.size());
  for (std::size_t i = 0; i < whole.skipped.size(); ++i)
    EXPECT_STREQ(parts.skipped[i].what(), whole.skipped[i].what());
}

TEST_F(RegFileTest, ARefusedKeyDoesNotStopTheRestAndIsReportedAfterwards) {
  MakeKey("Software\\Locked");
  registry_->SetRefusal(RootKey::CurrentUser, "Software\\Locked", KeyRefusal{.denyWrite = true});
  try {
    Import(Utf16File(std::string(kV5) +
                     "[HKEY_CURRENT_USER\\Software\\Locked\\Child]\n"  // line 3: refused
                     "\"x\"=\"y\"\n"
                     "[HKEY_CURRENT_USER\\Software\\Locked]\n"  // 5
                     "\"v\"=\"w\"\n"                            // 6: refused
                     "[HKEY_CURRENT_USER\\Software\\Open]\n"
                     "\"z\"=dword:1\n"));
    ADD_FAILURE() << "no error reported";
  } catch (const RegFileError& error) {
    EXPECT_EQ(error.Line(), 3u) << error.what();
    EXPECT_NE(std::string(error.what()).find("cannot create the key"), std::string::npos);
  }
  EXPECT_EQ(Get("Software\\Open", "z").data, Dword(1));
  EXPECT_FALSE(Exists("Software\\Locked\\Child"));
}

TEST_F(RegFileTest, ImportRegFileNamesAFileItCannotRead) {
  try {
    ImportRegFile(*registry_, "/nonexistent/dir/missing.reg");
    ADD_FAILURE() << "no error";
  } catch (const RegFileError& error) {
    // A file that cannot be read is named without a line number.
    EXPECT_EQ(std::string(error.what()), "/nonexistent/dir/missing.reg: the file cannot be read");
  }
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(RegFileTest, ExportsAsRegeditWrites) {
  // The export below writes the default value first as @ and the other values in the order they
  // were set (zeta before Alpha). Subkeys come in name order, and "Sub\\Deeper" appears under
  // "sub" because that key took its case when first created. "bin" wraps after 23 bytes: 10
  // characters of `"bin"=hex:` plus 69 make 79, plus the backslash 80. Each continuation line
  // holds 25 bytes, 2 + 75 + 1 = 78 characters. The 79-character name forces a wrap after one
  // byte.
  Set("Software\\T", "", reg::kSz, Sz("default"));
  Set("Software\\T", "zeta \"q\" \\", reg::kSz, Sz("C:\\Dir\\\"x\""));
  Set("Software\\T", "Alpha", reg::kDword, Dword(0xABCD));
  Set("Software\\T", "bin", reg::kBinary,
      [] { Bytes b; for (int i = 0; i < 64; ++i) b.push_back(static_cast<std::uint8_t>(i)); return b; }());
  Set("Software\\T", "a_very_long_value_name_that_goes_on_and_on_and_on_and_on_and_on_and_on_and_on",
      reg::kBinary, {1, 2, 3});
  Set("Software\\T", "exp", reg::kExpandSz, Sz("%P%"));
  Set("Software\\T", "multi", reg::kMultiSz, {0x61, 0, 0, 0, 0, 0});
  Set("Software\\T", "q", reg::kQword, {1, 2, 3, 4, 5, 6, 7, 8});
  Set("Software\\T", "none", reg::kNone, {});
  Set("Software\\T", "empty", reg::kSz, Sz(""));
  Set("Software\\T", "Ünï", reg::kSz, Sz("½ €"));
  Set("Software\\T\\sub", "x", reg::kDword, Dword(1));
  Set("Software\\T\\Sub\\Deeper", "y", reg::kDword, Dword(2));
  MakeKey("Software\\T\\Another");
  EXPECT_EQ(TextOf(ExportRegText(*registry_, {kKey})),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\T]\n"
            "@=\"default\"\n"
            "\"zeta \\\"q\\\" \\\\\"=\"C:\\\\Dir\\\\\\\"x\\\"\"\n"
            "\"Alpha\"=dword:0000abcd\n"
            "\"bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
            "  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,\\\n"
            "  30,31,32,33,34,35,36,37,38,39,3a,3b,3c,3d,3e,3f\n"
            "\"a_very_long_value_name_that_goes_on_and_on_and_on_and_on_and_on_and_on_and_on\"=hex:01,\\\n"
            "  02,03\n"
            "\"exp\"=hex(2):25,00,50,00,25,00,00,00\n"
            "\"multi\"=hex(7):61,00,00,00,00,00\n"
            "\"q\"=hex(b):01,02,03,04,05,06,07,08\n"
            "\"none\"=hex(0):\n"
            "\"empty\"=\"\"\n"
            "\"Ünï\"=\"½ €\"\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\T\\Another]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\T\\sub]\n"
            "\"x\"=dword:00000001\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\T\\sub\\Deeper]\n"
            "\"y\"=dword:00000002\n"
            "\n");
}

TEST_F(RegFileTest, WritesVersion5AsUtf16WithBomAndCrlf) {
  Set("Software\\T", "", reg::kSz, Sz("Ω"));
  const std::string bytes = ExportRegText(*registry_, {kKey});
  // FF FE, then "Wi" in UTF-16LE, the start of the header.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\xFF\xFEW\0i\0", 6));
  // The "0" of "5.00", two CRLFs, then "[" for the first key header.
  EXPECT_NE(bytes.find(std::string("0\0\r\0\n\0\r\0\n\0[\0", 12)), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\xA9\x03", 2)), std::string::npos) << "Ω as UTF-16LE";
}

// Texts that cannot be written as a quoted string go as hex(1), and re-importing must restore
// exactly the original bytes.
TEST_F(RegFileTest, TextThatAQuotedStringCannotHoldGoesAsHex1) {
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"odd length", {0x61, 0, 0x62}},
      {"inner zero", {0x61, 0, 0, 0, 0x62, 0, 0, 0}},
      {"no terminator", {0x61, 0, 0x62, 0}},
      {"no data at all", {}},
      {"a line break", Sz("a\r\nb")},
  };
  for (const auto& [what, data] : cases) {
    Reset();
    Set("Software\\T", "v", reg::kSz, data);
    const std::string file = ExportRegText(*registry_, {kKey});
    EXPECT_NE(TextOf(file).find("\"v\"=hex(1):"), std::string::npos) << what << "\n" << TextOf(file);
    Reset();
    Import(file);
    EXPECT_EQ(Get("Software\\T", "v"), (Value{reg::kSz, data})) << what;
  }
}

// Texts are written a run of units at a time: every escape, and every unit
// that sends a string to hex(1), counts wherever it stands in a run.
TEST_F(RegFileTest, EscapesAndHexFallbackHoldAtEveryPositionOfLongTexts) {
  // For each position, backslash and quote must be escaped with a backslash and tab written as is.
  // A line break sends the value to hex(1), while in the name it is written as \n.
  constexpr std::size_t kLength = 19;
  for (std::size_t at = 0; at < kLength; ++at) {
    for (char special : {'\\', '"', '\t', '\n'}) {
      std::string text(kLength, 'x');
      text[at] = special;
      const std::string escaped = special == '\\' || special == '"'
                                      ? text.substr(0, at) + '\\' + text.substr(at)
                                      : text;
      const std::string nameEscaped =
          special == '\n' ? text.substr(0, at) + "\\n" + text.substr(at + 1) : escaped;
      Reset();
      Set("Software\\T", text, reg::kSz, Sz(text));
      const std::string file = ExportRegText(*registry_, {kKey});
      const std::string line = "\"" + nameEscaped + "\"=" +
                               (special == '\n' ? "hex(1):" : "\"" + escaped + "\"\n");
      EXPECT_NE(TextOf(file).find(line), std::string::npos)
          << "at " << at << " '" << special << "'\n" << TextOf(file);
      Reset();
      Import(file);
      EXPECT_EQ(Get("Software\\T", text), (Value{reg::kSz, Sz(text)})) << at;
    }
    // Zeroing the low byte of unit `at` makes that unit zero, since 'x' has a zero high byte; an
    // inner zero unit must send the value to hex(1) at any position.
    Bytes innerZero = Sz(std::string(kLength, 'x'));
    innerZero[2 * at] = 0;
    Reset();
    Set("Software\\T", "v", reg::kSz, innerZero);
    EXPECT_NE(TextOf(ExportRegText(*registry_, {kKey})).find("\"v\"=hex(1):"), std::string::npos)
        << "a zero at " << at;
  }
}

TEST_F(RegFileTest, DwordDataOfAnotherSizeGoesAsHex4) {
  // Five and two bytes are not dword-sized, so they are written as hex(4) with the bytes as
  // stored.
  Set("Software\\T", "five", reg::kDword, {1, 2, 3, 4, 5});
  Set("Software\\T", "two", reg::kDword, {1, 2});
  const std::string text = TextOf(ExportRegText(*registry_, {kKey}));
  EXPECT_NE(text.find("\"five\"=hex(4):01,02,03,04,05\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"two\"=hex(4):01,02\n"), std::string::npos) << text;
}

TEST_F(RegFileTest, HexLinesNeverPassEightyColumnsWhenTheNameAllowsIt) {
  // For every name length and data size the first line stops at the comma
  // that reaches column 77 and continuation lines hold 25 bytes.
  for (std::size_t nameLength = 1; nameLength < 70; nameLength += 7) {
    // Name lengths 1, 8, … 64 against sizes around the 25-byte continuation width. Only lines
    // holding "ab" are data lines, since neither the names nor the key path contain it. With a
    // 64-character name, `"…"=hex:` is 71 characters; two bytes reach 77, then the backslash makes
    // 78.
    for (std::size_t size : {1u, 2u, 20u, 25u, 26u, 100u}) {
      Reset();
      Set("Software\\T", std::string(nameLength, 'n'), reg::kBinary, Bytes(size, 0xAB));
      std::istringstream lines(TextOf(ExportRegText(*registry_, {kKey})));
      std::size_t bytes = 0;
      for (std::string line; std::getline(lines, line);) {
        if (line.find("ab") == std::string::npos) continue;
        EXPECT_LE(line.size(), 80u) << nameLength << "/" << size << ": " << line;
        if (line.back() == '\\') {
          EXPECT_GE(line.size(), 78u) << "wrapped early: " << line;
          if (line.rfind("  ", 0) == 0) {
            EXPECT_EQ(line.size(), 78u) << "25 bytes: " << line;
          }
        }
        // Steps two characters past each match, so "ab,ab" counts two bytes; the total must equal
        // the data size.
        for (std::size_t at = line.find("ab"); at != std::string::npos; at = line.find("ab", at + 2))
          ++bytes;
      }
      EXPECT_EQ(bytes, size);
    }
  }
}

TEST_F(RegFileTest, ExportsBareRootsAndSeveralKeysIntoOneFile) {
  // The bare root's header is written with a blank line and no values, then its subkeys. Keys are
  // given by full or short root name and written in the order requested.
  Set("System", "c", reg::kDword, Dword(3), RootKey::CurrentConfig);
  Set("Software\\T", "u", reg::kDword, Dword(1));
  const std::string text =
      TextOf(ExportRegText(*registry_, {"HKEY_CURRENT_CONFIG", "HKCU\\Software\\T"}));
  EXPECT_EQ(text,
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_CONFIG]\n\n"
            "[HKEY_CURRENT_CONFIG\\System]\n\"c\"=dword:00000003\n\n"
            "[HKEY_CURRENT_USER\\Software\\T]\n\"u\"=dword:00000001\n\n");
}

TEST_F(RegFileTest, WholeRegistryExportHoldsClassesOnceUnderLocalMachine) {
  Set("SOFTWARE\\Classes\\.qv", "", reg::kSz, Sz("QvFile"), RootKey::LocalMachine);
  Set("Software\\T", "u", reg::kDword, Dword(1));
  const std::string file = ExportRegText(
      *registry_, {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS", "HKEY_CURRENT_CONFIG"});
  const std::string text = TextOf(file);
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.qv]\n@=\"QvFile\"\n"),
            std::string::npos);
  // The classes key is written only under HKLM, never as HKEY_CLASSES_ROOT, so importing the file
  // creates it once.
  EXPECT_EQ(text.find("HKEY_CLASSES_ROOT"), std::string::npos);
  const std::string before = Dump();
  Reset();
  Import(file);
  EXPECT_EQ(Dump(), before);
  // The re-imported registry must export byte for byte the same file.
  EXPECT_EQ(ExportRegText(*registry_, {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS",
                                      "HKEY_CURRENT_CONFIG"}),
            file);
}

TEST_F(RegFileTest, Regedit4ExportIsAnsi) {
  Set("Software\\T", "café", reg::kSz, Sz("€ Ω"));
  Set("Software\\T", "x", reg::kExpandSz, Sz("%é%"));
  // REGEDIT4 output has no BOM and uses CRLF. 'Ω' has no ANSI byte and becomes '?'. hex(2) holds
  // ANSI bytes with a single zero: 25,e9,25,00.
  EXPECT_EQ(ExportRegText(*registry_, {kKey}, RegFileFormat::Regedit4),
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\T]\r\n"
            "\"caf\xE9\"=\"\x80 ?\"\r\n"
            "\"x\"=hex(2):25,e9,25,00\r\n\r\n");
}

TEST_F(RegFileTest, MissingOrUnknownKeysAreNotExported) {
  const std::string path = ::testing::TempDir() + "qv_regfile_missing.reg";
  // Removes any file left by an earlier run, so the no-file check below cannot pass or fail on old
  // state.
  std::remove(path.c_str());
  // A missing key or unknown root makes `ExportRegText` throw std::invalid_argument;
  // `ExportRegFile` returns false instead and creates no file.
  EXPECT_THROW(ExportRegText(*registry_, {"HKEY_CURRENT_USER\\Software\\Missing"}),
               std::invalid_argument);
  EXPECT_THROW(ExportRegText(*registry_, {"HKEY_NOWHERE\\X"}), std::invalid_argument);
  EXPECT_FALSE(ExportRegFile(*registry_, path, {"HKEY_CURRENT_USER\\Software\\Missing"}));
  EXPECT_FALSE(std::ifstream(path).good()) << "no file for a failed export";
  MakeKey("Software\\T");
  EXPECT_FALSE(ExportRegFile(*registry_, "/nonexistent/dir/x.reg", {kKey}));
}

// ---------------------------------------------------------------------------
// Round trips

std::string ReadFixture() {
  // QV_SOURCE_DIR is joined to the literal at compile time; binary mode keeps the bytes unchanged.
  // A missing file yields an empty string, which the ASSERT below catches.
  std::ifstream file(QV_SOURCE_DIR "/tests/fixtures/regedit-compat.reg", std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST_F(RegFileTest, FixtureRoundTripsByteForByteAsRegeditLaysItOut) {
  const std::string fixture = ReadFixture();
  ASSERT_FALSE(fixture.empty());
  Import(fixture);  // UTF-8 without BOM
  const std::string exported = ExportRegText(*registry_, {"HKEY_CURRENT_USER\\Software\\QuorvaneRegTest"});
  // The fixture without its comment lines is exactly what regedit writes.
  std::string expected;
  std::istringstream lines(fixture);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(";", 0) != 0) expected += line + "\n";
  std::string collapsed;  // the comment block leaves one blank line too many
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (!(expected.compare(i, 3, "\n\n\n") == 0)) collapsed += expected[i];
  EXPECT_EQ(TextOf(exported), collapsed);

  const std::string before = Dump();
  Reset();
  // The exported UTF-16 file must recreate the same tree and export identically.
  Import(exported);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(ExportRegText(*registry_, {"HKEY_CURRENT_USER\\Software\\QuorvaneRegTest"}), exported);
}

TEST_F(RegFileTest, Regedit4RoundTripKeepsAnsiContent) {
  // Each text fits in ANSI. The 40-byte binary wraps, and odd-length data goes as hex(1); all must
  // survive a REGEDIT4 round trip.
  Set("Software\\T", "café", reg::kSz, Sz("€ ½"));
  Set("Software\\T", "x", reg::kExpandSz, Sz("%é%"));
  Set("Software\\T", "m", reg::kMultiSz, {0x61, 0, 0, 0, 0, 0});
  Set("Software\\T", "b", reg::kBinary, Bytes(40, 0xFE));
  Set("Software\\T", "odd", reg::kSz, {0x61, 0, 0x62});
  Set("Software\\T\\Sub", "d", reg::kDword, Dword(9));
  const std::string before = Dump();
  const std::string file = ExportRegText(*registry_, {kKey}, RegFileFormat::Regedit4);
  Reset();
  Import(file);
  EXPECT_EQ(Dump(), before);
}

TEST_F(RegFileTest, AFileExportIsTheTextExportAlsoOverManyChunks) {
  // 3000 keys with 40 bytes each make an export above 1,000,000 bytes, large enough for the file
  // export to write it in several chunks.
  for (int k = 0; k < 3000; ++k)
    Set("Software\\T\\Key" + std::to_string(k), "v", reg::kBinary, Bytes(40, static_cast<std::uint8_t>(k)));
  const std::string path = ::testing::TempDir() + "qv_regfile_chunks.reg";
  ASSERT_TRUE(ExportRegFile(*registry_, path, {kKey}));
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::string text = ExportRegText(*registry_, {kKey});
  EXPECT_GT(text.size(), 1000000u) << "several chunks";
  // EXPECT_TRUE on == keeps a failure from printing both strings, each over a megabyte.
  EXPECT_TRUE(bytes.str() == text);
  std::remove(path.c_str());
}

TEST_F(RegFileTest, FilesRoundTripThroughTheHostFileSystem) {
  Set("Software\\T", "v", reg::kSz, Sz("file"));
  const std::string path = ::testing::TempDir() + "qv_regfile_roundtrip.reg";
  // Round trip through a real file: `ExportRegFile` writes it and `ImportRegFile` reads it back
  // into an empty registry.
  ASSERT_TRUE(ExportRegFile(*registry_, path, {kKey}));
  Reset();
  ImportRegFile(*registry_, path);
  EXPECT_EQ(Get("Software\\T", "v").data, Sz("file"));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace qv
