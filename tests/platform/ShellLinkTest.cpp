// The shell-link reader on links written in the shell's format: what it
// gives for each kind of link, and that no file, however cut or corrupted,
// takes it outside the bytes it was given.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/shell/ShellLink.h"
#include "tests/support/ShellLinkWriter.h"

#ifndef _WIN32
#include <fstream>
#include <iterator>

#include "tests/support/MappedTree.h"
#endif

namespace qv {
namespace {

using namespace shell_link;
using test::ShellLinkParts;
using test::WriteShellLink;

// Parses a copy of exactly bytes.size() bytes on the heap, so the address
// sanitizer sees any read past the end.
std::string ParseExact(std::string_view bytes) {
  // An exact-size buffer, so even a one-byte overread leaves the allocation; memcpy is skipped for
  // empty input.
  const std::unique_ptr<char[]> copy(new char[bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return ShellLinkTargetPath(std::string_view(copy.get(), bytes.size()));
}

void PutU32At(std::string& bytes, std::size_t at, std::uint32_t value) {
  // Little-endian: byte i takes bits 8i to 8i+7, so 0x4D becomes 4D 00 00 00; at() throws instead
  // of writing past the end.
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The path is given twice, as item-ID list and as LinkInfo local base path; unicode asks the
// writer for Unicode copies too.
ShellLinkParts Local(std::string_view path, bool unicode = false) {
  ShellLinkParts parts;
  parts.idList = test::PathItems(path);
  parts.localBasePath = std::string(path);
  parts.unicode = unicode;
  return parts;
}

// No local base path, only the network record with its share name and suffix.
ShellLinkParts Share(std::string_view netName, std::string_view suffix, bool unicode = false) {
  ShellLinkParts parts;
  parts.hasLocalBasePath = false;
  parts.netName = std::string(netName);
  parts.commonPathSuffix = std::string(suffix);
  parts.unicode = unicode;
  return parts;
}

struct LinkCase {
  const char* what;
  ShellLinkParts parts;
  std::string target;
};

std::vector<LinkCase> LinkCases() {
  std::vector<LinkCase> cases;
  cases.push_back({"a local file", Local("C:\\Apps\\app.exe"), "C:\\Apps\\app.exe"});
  cases.push_back({"a local folder", Local("D:\\Data"), "D:\\Data"});
  // A narrow copy of a non-ASCII path must come back as the same bytes given to the writer.
  cases.push_back({"Windows-1252 letters in the narrow copy", Local("C:\\Donn\xC3\xA9" "es\\\xC3\xA9t\xC3\xA9.exe"),
                   "C:\\Donn\xC3\xA9" "es\\\xC3\xA9t\xC3\xA9.exe"});
  cases.push_back({"the Unicode copy wins over the narrow one",
                   Local("C:\\\xE6\x97\xA5\xE6\x9C\xAC\\\xD0\x96.exe", true),
                   "C:\\\xE6\x97\xA5\xE6\x9C\xAC\\\xD0\x96.exe"});
  {
    // The parts are edited between push_backs; each case stores a copy, so later edits change only
    // later cases.
    ShellLinkParts parts = Local("C:\\Apps");
    parts.commonPathSuffix = "app.exe";
    // "C:\Apps" and "app.exe" join with one backslash inserted between them.
    cases.push_back({"base and suffix joined by one backslash", parts, "C:\\Apps\\app.exe"});
    parts.localBasePath = "C:\\";
    // A base already ending in a backslash gets none added: "C:\" and "app.exe" give "C:\app.exe".
    cases.push_back({"a drive root as base", parts, "C:\\app.exe"});
    parts.unicode = true;
    cases.push_back({"a Unicode suffix", parts, "C:\\app.exe"});
  }
  {
    ShellLinkParts parts = Local("C:\\Apps\\app.exe");
    // Without an item-ID list the path comes from LinkInfo alone.
    parts.idList.clear();
    cases.push_back({"no item-ID list", parts, "C:\\Apps\\app.exe"});
  }
  {
    ShellLinkParts parts = Local("C:\\Apps\\app.exe");
    parts.name = "My application";
    parts.arguments = "/quiet";
    parts.iconLocation = "%SystemRoot%\\system32\\shell32.dll";
    parts.environmentTarget = "%ProgramFiles%\\Other\\other.exe";
    // Strings written after LinkInfo leave the result unchanged.
    cases.push_back({"names, arguments and an environment block do not matter", parts,
                     "C:\\Apps\\app.exe"});
  }
  cases.push_back({"a share", Share("\\\\server\\share", "tools\\x.exe"),
                   "\\\\server\\share\\tools\\x.exe"});
  cases.push_back({"a share, Unicode", Share("\\\\server\\share", "tools\\x.exe", true),
                   "\\\\server\\share\\tools\\x.exe"});
  {
    ShellLinkParts parts = Share("\\\\server\\share", "x.exe");
    parts.deviceName = "Z:";
    // The device name "Z:" is not used; the result is built from the share.
    cases.push_back({"a mapped drive gives its share", parts, "\\\\server\\share\\x.exe"});
    parts.hasLocalBasePath = true;
    parts.localBasePath = "Z:\\";
    // With both a local path and a share, the share comes first.
    cases.push_back({"the share before the local path (UNC priority)", parts,
                     "\\\\server\\share\\x.exe"});
  }
  {
    ShellLinkParts parts;
    parts.idList = {test::UrlItem("https://example.com/")};
    parts.linkInfo = false;
    // With no LinkInfo, an item-ID list alone gives no path.
    cases.push_back({"a web address has no path", parts, ""});
  }
  {
    ShellLinkParts parts;
    parts.idList = {test::ControlPanelItem(), test::ControlPanelAppletItem()};
    parts.linkInfo = false;
    cases.push_back({"a Control Panel item has no path", parts, ""});
  }
  {
    ShellLinkParts parts = Local("C:\\Apps\\app.exe");
    // LinkInfo is written but the header flag says it is absent, so it is not read.
    parts.forceNoLinkInfo = true;
    cases.push_back({"a LinkInfo flagged to be ignored", parts, ""});
  }
  {
    ShellLinkParts parts = Local("C:\\Apps\\app.exe");
    parts.hasLocalBasePath = false;
    cases.push_back({"a LinkInfo with neither a local path nor a share", parts, ""});
  }
  cases.push_back({"an empty local path", Local(""), ""});
  return cases;
}

TEST(ShellLink, GivesThePathOfEachKindOfLink) {
  for (const LinkCase& c : LinkCases())
    EXPECT_EQ(ParseExact(WriteShellLink(c.parts).bytes), c.target) << c.what;
}

TEST(ShellLink, PathsLongerThanMaxPathComeWhole) {
  std::string path = "C:\\";
  while (path.size() < 40000) path += "folder\\";
  path += "app.exe";
  ShellLinkParts parts = Local(path, true);
  parts.idList.clear();  // one item per folder would not fit its 16-bit size
  // EXPECT_TRUE with == keeps gtest from printing two 40000-character strings on failure.
  EXPECT_TRUE(ParseExact(WriteShellLink(parts).bytes) == path);
}

TEST(ShellLink, OtherFilesAreNoLinks) {
  std::string wrongHeaderSize = WriteShellLink(Local("C:\\a.exe")).bytes;
  // Only the header-size field changes; everything after it is still a valid link.
  PutU32At(wrongHeaderSize, 0, 0x4D);
  std::string wrongClass = WriteShellLink(Local("C:\\a.exe")).bytes;
  wrongClass[kClsidAt + 15] = 0x47;
  const std::string cases[] = {
      "", "L", std::string(kHeaderSize, '\0'), "[InternetShortcut]\r\nURL=https://example.com/\r\n",
      wrongHeaderSize, wrongClass,
  };
  for (const std::string& bytes : cases) EXPECT_EQ(ParseExact(bytes), "") << bytes.size() << " bytes";
}

// A link cut anywhere before the end of its LinkInfo gives nothing; cut in
// what follows, it still gives its path.
TEST(ShellLink, TruncatedLinksGiveNothingUntilTheLinkInfoIsWhole) {
  ShellLinkParts share = Share("\\\\server\\share", "x.exe", true);
  share.deviceName = "Z:";
  ShellLinkParts named = Local("C:\\Apps\\app.exe", true);
  named.name = "Application";
  for (const ShellLinkParts& parts : {Local("C:\\Apps\\app.exe"), named, share}) {
    // The writer reports where LinkInfo starts and ends, so the test knows the cut point that must
    // switch the result.
    const test::WrittenShellLink link = WriteShellLink(parts);
    const std::string target = ParseExact(link.bytes);
    ASSERT_FALSE(target.empty());
    // Tries every prefix, from empty to one byte short of the full link.
    for (std::size_t size = 0; size < link.bytes.size(); ++size) {
      const std::string expected = size < link.linkInfoEnd ? "" : target;
      ASSERT_EQ(ParseExact(std::string_view(link.bytes).substr(0, size)), expected)
          << target << " cut to " << size << " of " << link.bytes.size() << " bytes";
    }
  }
}

// Sizes and offsets that point past the end of their record or of the file.
TEST(ShellLink, SizesAndOffsetsPastTheirRecordGiveNothing) {
  const test::WrittenShellLink ansi = WriteShellLink(Local("C:\\Apps\\app.exe"));
  const test::WrittenShellLink unicode = WriteShellLink(Local("C:\\Apps\\app.exe", true));
  ShellLinkParts shareParts = Share("\\\\server\\share", "x.exe", true);
  const test::WrittenShellLink share = WriteShellLink(shareParts);
  // The LinkInfo record's length, measured from the writer's offsets.
  const auto infoSize = [](const test::WrittenShellLink& link) {
    return static_cast<std::uint32_t>(link.linkInfoEnd - link.linkInfoAt);
  };
  const std::uint32_t shareAt = 0x24;  // the network record follows the Unicode header

  struct Patch {
    const char* what;
    const test::WrittenShellLink* link;
    std::size_t at;  // from the start of the file
    std::uint32_t value;
    // Set for the 16-bit item-ID list size, which is patched as two little-endian bytes.
    bool u16 = false;
  } patches[] = {
      {"item-ID list longer than the file", &ansi, kHeaderSize, 0xFFFF, true},
      {"LinkInfo size past the file", &ansi, ansi.linkInfoAt, 0xFFFFFFF0u},
      {"LinkInfo size one past the file", &ansi, ansi.linkInfoAt,
       static_cast<std::uint32_t>(ansi.bytes.size() - ansi.linkInfoAt + 1)},
      {"LinkInfo smaller than its header", &ansi, ansi.linkInfoAt, 0x1B},
      {"LinkInfo header larger than the record", &ansi, ansi.linkInfoAt + 4, infoSize(ansi) + 1},
      {"LinkInfo header smaller than the minimum", &ansi, ansi.linkInfoAt + 4, 0x10},
      {"local path offset past the record", &ansi, ansi.linkInfoAt + kLocalBasePathOffsetAt,
       infoSize(ansi)},
      {"local path offset far past the file", &ansi, ansi.linkInfoAt + kLocalBasePathOffsetAt,
       0xFFFFFFFFu},
      {"LinkInfo size cutting its last string short", &ansi, ansi.linkInfoAt, infoSize(ansi) - 1},
      {"suffix offset past the record", &ansi, ansi.linkInfoAt + kCommonPathSuffixOffsetAt,
       infoSize(ansi) + 4},
      {"Unicode path offset past the record", &unicode,
       unicode.linkInfoAt + kLocalBasePathUnicodeOffsetAt, infoSize(unicode)},
      {"Unicode path on the record's last byte", &unicode,
       unicode.linkInfoAt + kLocalBasePathUnicodeOffsetAt, infoSize(unicode) - 1},
      {"Unicode suffix offset past the record", &unicode,
       unicode.linkInfoAt + kCommonPathSuffixUnicodeOffsetAt, 0x7FFFFFFFu},
      {"network record offset past the LinkInfo", &share, share.linkInfoAt + kNetworkLinkOffsetAt,
       infoSize(share)},
      {"network record larger than the LinkInfo", &share, share.linkInfoAt + shareAt,
       infoSize(share)},
      {"network record smaller than its fields", &share, share.linkInfoAt + shareAt, 8},
      {"net name offset past the network record", &share,
       share.linkInfoAt + shareAt + kNetNameUnicodeOffsetAt, 0xFFFF},
  };
  for (const Patch& patch : patches) {
    std::string bytes = patch.link->bytes;
    if (patch.u16) {
      // Low byte first, then high byte: 0xFFFF writes FF FF at kHeaderSize.
      bytes.at(patch.at) = static_cast<char>(patch.value & 0xFF);
      bytes.at(patch.at + 1) = static_cast<char>(patch.value >> 8);
    } else {
      PutU32At(bytes, patch.at, patch.value);
    }
    EXPECT_EQ(ParseExact(bytes), "") << patch.what;
  }
}

#ifndef _WIN32
// A link that Wine's shell saved (IShellLinkW, IPersistFile::Save); the Wine
// tests read the same file through the shell-link object.
TEST(ShellLink, ReadsALinkTheShellSaved) {
  // QV_SOURCE_DIR is expected to be defined to the source tree root so the fixture loads
  // regardless of the working directory.
  std::ifstream file(QV_SOURCE_DIR "/tests/fixtures/shortcuts/wine-notepad.lnk", std::ios::binary);
  ASSERT_TRUE(file);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_EQ(ParseExact(bytes), "C:\\windows\\notepad.exe");
}

// The mapped shell reads the link file itself.
TEST(ShellLink, MappedShellReadsLinkFiles) {
  test::MappedTree tree;
  tree.AddFile("C:\\Links\\App.lnk", test::LinkToPath("C:\\Apps\\app.exe"));
  tree.AddFile("C:\\Links\\Empty.lnk");
  tree.AddFolder("C:\\Links\\Folder.lnk");
  Shell& shell = tree.Shell();
  // The mapped tree matches the path regardless of case.
  EXPECT_EQ(shell.ShortcutTarget("c:\\links\\APP.LNK"), "C:\\Apps\\app.exe");
  // An empty file, a folder, a missing file and an empty path each give an empty target.
  EXPECT_EQ(shell.ShortcutTarget("C:\\Links\\Empty.lnk"), "");
  EXPECT_EQ(shell.ShortcutTarget("C:\\Links\\Folder.lnk"), "");
  EXPECT_EQ(shell.ShortcutTarget("C:\\Links\\Missing.lnk"), "");
  EXPECT_EQ(shell.ShortcutTarget(""), "");
}
#endif

}  // namespace
}  // namespace qv
