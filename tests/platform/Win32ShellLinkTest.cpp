// Shortcut files through the Win32 shell-link object (Wine's when run on
// Linux) and through the portable reader, on the same files: links the shell
// itself saved, and links written by the tests' own writer.
#include "platform/Win32Api.h"
#include "platform/ServicesWin32.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <shobjidl.h>

#include "platform/shell/ComApartment.h"
#include "platform/Platform.h"
#include "platform/shell/ShellLink.h"
#include "tests/support/ShellLinkWriter.h"

namespace qv {
namespace {

// Saves a link to target at linkPath through IShellLinkW and IPersistFile,
// as Explorer makes one.
void SaveShellLink(const std::string& linkPath, const std::string& target) {
  IShellLinkW* link = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkW, reinterpret_cast<void**>(&link))));
  IPersistFile* file = nullptr;
  const bool saved =
      SUCCEEDED(link->SetPath(Wide(target).c_str())) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Save(Wide(linkPath).c_str(), TRUE));
  if (file != nullptr) file->Release();
  link->Release();
  ASSERT_TRUE(saved) << linkPath;
}

// The source tree as the Windows program sees it: Wine maps the host's root
// folder as drive Z:.
std::string SourcePath(std::string_view relative) {
  std::string path = QV_SOURCE_DIR;
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  path += "/";
  path += relative;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

class Win32ShellLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.Initialized());
    folder_ = files_.ExpandEnvironment("%TEMP%") + "\\quorvane-shelllink-test";
    Clear();
    ASSERT_TRUE(files_.MakeDirectory(folder_));
  }
  void TearDown() override { Clear(); }

  void Clear() {
    for (const DirectoryEntry& entry : files_.ListDirectory(folder_))
      files_.RemoveFile(folder_ + "\\" + entry.name);
    files_.RemoveEmptyDirectory(folder_);
  }
  std::string Path(std::string_view name) const { return folder_ + "\\" + std::string(name); }
  // The target as the portable reader finds it in the file's bytes.
  std::string ReadByParser(const std::string& linkPath) {
    const std::optional<std::string> bytes = files_.ReadFile(linkPath);
    return bytes ? ShellLinkTargetPath(*bytes) : "<unreadable>";
  }

  ComApartment com_;
  Win32FileSystem files_;
  Win32Shell shell_;
  ScopedPlatform platform_{PlatformServices{.files = &files_, .shell = &shell_}};
  std::string folder_;
};

// A link the shell saved: both readers give the path it recorded, also once
// the target is gone.
TEST_F(Win32ShellLink, ShellMadeLinksReadTheSameBothWays) {
  const std::string target = Path("target.txt");
  ASSERT_TRUE(files_.WriteFile(target, "text"));
  const std::string link = Path("Target.lnk");
  SaveShellLink(link, target);

  EXPECT_EQ(shell_.FileTypeName(link), "Shortcut");
  EXPECT_TRUE(SameTextAsciiCase(shell_.ShortcutTarget(link), target)) << shell_.ShortcutTarget(link);
  EXPECT_EQ(ReadByParser(link), shell_.ShortcutTarget(link));

  ASSERT_TRUE(files_.RemoveFile(target));
  EXPECT_TRUE(SameTextAsciiCase(shell_.ShortcutTarget(link), target));
  EXPECT_EQ(ReadByParser(link), shell_.ShortcutTarget(link));
}

// The link kept in the source tree was saved by Wine's shell once; the
// native tests read the same bytes with the portable reader.
TEST_F(Win32ShellLink, TheKeptShellMadeLinkReadsAsBefore) {
  const std::string kept = SourcePath("tests/fixtures/shortcuts/wine-notepad.lnk");
  ASSERT_TRUE(files_.FileExists(kept)) << kept;
  EXPECT_EQ(shell_.ShortcutTarget(kept), "C:\\windows\\notepad.exe");
  EXPECT_EQ(ReadByParser(kept), "C:\\windows\\notepad.exe");
}

// Links from the tests' writer load in the shell and give what the portable
// reader gives.
TEST_F(Win32ShellLink, WrittenLinksLoadInTheShell) {
  const std::string target = Path("written target.exe");
  test::ShellLinkParts ansi;
  ansi.idList = test::PathItems(target);
  ansi.localBasePath = target;
  test::ShellLinkParts unicode = ansi;
  unicode.unicode = true;
  // Letters of the ANSI code page only: Wine's shell reads the narrow copy
  // of the path, where Windows takes the Unicode one.
  unicode.localBasePath = Path("\xC3\xA9t\xC3\xA9.exe");
  test::ShellLinkParts noIdList = ansi;
  noIdList.idList.clear();
  const struct {
    const char* name;
    test::ShellLinkParts parts;
  } cases[] = {{"ansi.lnk", ansi}, {"unicode.lnk", unicode}, {"no id list.lnk", noIdList}};
  for (const auto& c : cases) {
    const std::string link = Path(c.name);
    ASSERT_TRUE(files_.WriteFile(link, test::WriteShellLink(c.parts).bytes));
    EXPECT_EQ(shell_.ShortcutTarget(link), c.parts.localBasePath) << c.name;
    EXPECT_EQ(ReadByParser(link), c.parts.localBasePath) << c.name;
  }
}

TEST_F(Win32ShellLink, BrokenFilesGiveNoTarget) {
  const std::string whole = test::LinkToPath(Path("app.exe"));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.lnk", ""},
      {"header only.lnk", whole.substr(0, shell_link::kHeaderSize)},
      {"cut.lnk", whole.substr(0, whole.size() / 2)},
      {"text.lnk", "[InternetShortcut]\r\nURL=https://example.com/\r\n"},
  };
  for (const auto& c : cases) {
    const std::string link = Path(c.name);
    ASSERT_TRUE(files_.WriteFile(link, c.bytes));
    EXPECT_EQ(shell_.ShortcutTarget(link), "") << c.name;
    EXPECT_EQ(ReadByParser(link), "") << c.name;
  }
  EXPECT_EQ(shell_.ShortcutTarget(Path("missing.lnk")), "");
  EXPECT_EQ(shell_.ShortcutTarget(""), "");
}

}  // namespace
}  // namespace qv
