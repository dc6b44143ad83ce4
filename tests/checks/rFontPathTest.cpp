// Windows Fonts on small font lists and a mapped drive C:.
#include "checks/rFontPath.h"

#include <gtest/gtest.h>

#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Root used when the repair test checks which values are left in the NT font key.
constexpr RootKey HKLM = RootKey::LocalMachine;
// Each key path starts with a backslash, so "HKLM" plus the path gives a finding's location, and
// appending a backslash and a value name gives the location of one font.
const std::string kNt = "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const std::string kNt32 = "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const std::string k9x = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts";
const std::string k9x32 = "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Fonts";

// Builds the five columns a missing-font finding must show: category, location ending in the value
// name, the path that was checked, the problem text and the severity "Low".
Row Missed(const std::string& location, const std::string& value) {
  return {"Windows Fonts", location, value, "Font missed", "Low"};
}

// One missing bare-named font in each of the four keys.
constexpr const char* kFourKeys = R"reg([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts]
"Nt (TrueType)"="nt.ttf"

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows NT\CurrentVersion\Fonts]
"Nt32 (TrueType)"="nt32.ttf"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Fonts]
"Nine (TrueType)"="nine.ttf"

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Fonts]
"Nine32 (TrueType)"="nine32.ttf"
)reg";

// Every test starts from a tree holding one font in the Windows fonts folder and one font
// elsewhere on C:, then loads its own registry into bench_ and scans it with routine_.
class FontPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // present.ttf lets a bare value name an existing font; mine.otf lets a full path name an
    // existing file outside the fonts folder.
    bench_.Tree().AddFile("C:\\Windows\\Fonts\\present.ttf");
    bench_.Tree().AddFile("C:\\MyFonts\\mine.otf");
  }
  test::CheckFixture bench_;
  TRoutineFontPath routine_;
};

TEST_F(FontPathTest, NamesAndDescription) {
  EXPECT_EQ(routine_.CategoryName(), "Windows Fonts");
  EXPECT_EQ(routine_.Description(), "Checks if there are missing fonts");
}

// Bare file names are completed with the fonts folder, and the finding shows
// the completed path; full paths are tested as they are.
TEST_F(FontPathTest, ReportsFontsWhoseFileIsMissing) {
  // Only example.ttf, gone.otf and wow.ttf are missing. The empty value and the "fonts\x.fon"
  // value give no finding.
  bench_.LoadReg(R"reg([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts]
"Example Sans (TrueType)"="example.ttf"
"Present (TrueType)"="present.ttf"
"Elsewhere (OpenType)"="C:\\MyFonts\\mine.otf"
"Gone Elsewhere (OpenType)"="D:\\Fonts\\gone.otf"
"Empty"=""
"Relative"="fonts\\x.fon"

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows NT\CurrentVersion\Fonts]
"Wow (TrueType)"="wow.ttf"
)reg");
  bench_.Scan(routine_);
  // The completed path spells the folder "FONTS" while the tree holds "Fonts". present.ttf still
  // counts as found, so the lookup must ignore case.
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Missed("HKLM" + kNt + "\\Example Sans (TrueType)", "C:\\Windows\\FONTS\\example.ttf"),
                  Missed("HKLM" + kNt + "\\Gone Elsewhere (OpenType)", "D:\\Fonts\\gone.otf"),
                  Missed("HKLM" + kNt32 + "\\Wow (TrueType)", "C:\\Windows\\FONTS\\wow.ttf")}));
  // Errors reports the number of findings as text.
  EXPECT_EQ(bench_.Errors(), "3");
  EXPECT_EQ(bench_.Status(), "Done");
  // The last location visited lies in the Wow6432Node key, so that key is walked after the plain
  // NT key.
  EXPECT_EQ(bench_.CurrentlyScanning(), "HKLM" + kNt32 + "\\Wow (TrueType)");
}

// The version is asked afresh at every scan.
TEST(FontPathVersions, TheWindowsFamilyChoosesTheKeys) {
  // Each case pairs a version, printed as platformId.major.minor on failure, with the key family
  // whose two fonts must be reported. In the table, platformId 2 always gives "nt"; platformId 1
  // gives "9x" at major 4 and "nt" at major 5.
  const struct {
    VersionRecord version;
    const char* family;
  } cases[] = {
      {{2, 10, 0}, "nt"}, {{2, 5, 1}, "nt"}, {{2, 4, 0}, "nt"}, {{1, 4, 0}, "9x"},
      {{1, 4, 10}, "9x"}, {{1, 4, 90}, "9x"}, {{1, 5, 0}, "nt"},
  };
  for (const auto& c : cases) {
    // Each case builds a fresh fixture and routine, so one case's findings never reach the next.
    test::CheckFixture bench;
    bench.LoadReg(kFourKeys);
    // The version is set after loading and before the scan, and the scan reads it.
    bench.Tree().Files().SetVersion(c.version);
    TRoutineFontPath routine;
    bench.Scan(routine);
    // All four keys hold a missing font, but only the chosen family's pair is reported, with its
    // plain key ahead of its Wow6432Node twin.
    const Rows expected =
        std::string(c.family) == "nt"
            ? Rows{Missed("HKLM" + kNt + "\\Nt (TrueType)", "C:\\Windows\\FONTS\\nt.ttf"),
                   Missed("HKLM" + kNt32 + "\\Nt32 (TrueType)", "C:\\Windows\\FONTS\\nt32.ttf")}
            : Rows{Missed("HKLM" + k9x + "\\Nine (TrueType)", "C:\\Windows\\FONTS\\nine.ttf"),
                   Missed("HKLM" + k9x32 + "\\Nine32 (TrueType)", "C:\\Windows\\FONTS\\nine32.ttf")};
    EXPECT_EQ(bench.FindingColumns(), expected)
        << c.version.platformId << "." << c.version.major << "." << c.version.minor;
  }
}

TEST_F(FontPathTest, IgnoreAndStopSkipTheirKeys) {
  bench_.LoadReg(R"reg([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts]
"A"="a.ttf"
"B"="b.ttf"
"C"="c.ttf"

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows NT\CurrentVersion\Fonts]
"D"="d.ttf"
)reg");
  // A stop at the first pump still lets A and B be reported. C and the whole Wow6432Node key are
  // skipped, and the row is marked "Ignored".
  bench_.StopAtPump(1);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Missed("HKLM" + kNt + "\\A", "C:\\Windows\\FONTS\\a.ttf"),
                                           Missed("HKLM" + kNt + "\\B", "C:\\Windows\\FONTS\\b.ttf")}));
  EXPECT_EQ(bench_.Status(), "Ignored");

  // Ignore takes the key's location in upper case. With the NT key ignored, only D in the
  // Wow6432Node key is reported, and the row is again "Ignored".
  bench_.Ignore("HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\FONTS");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Missed("HKLM" + kNt32 + "\\D", "C:\\Windows\\FONTS\\d.ttf")}));
  EXPECT_EQ(bench_.Status(), "Ignored");
}

// The unnamed value is a font like any other; its repair removes just it.
TEST_F(FontPathTest, FixDeletesOnlyTheFontsValue) {
  bench_.LoadReg(R"reg([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts]
"Gone (TrueType)"="gone.ttf"
"Present (TrueType)"="present.ttf"
@="unnamed.ttf"
)reg");
  bench_.Scan(routine_);
  // gone.ttf and the unnamed value's unnamed.ttf are missing; present.ttf is not.
  ASSERT_EQ(bench_.Findings().size(), 2u);
  bench_.Fix(0);
  bench_.Fix(1);
  // Each repair deletes only its own value. The present font's value and its file both stay.
  EXPECT_FALSE(bench_.ValueExists(HKLM, kNt, "Gone (TrueType)"));
  EXPECT_FALSE(bench_.ValueExists(HKLM, kNt, ""));
  EXPECT_TRUE(bench_.ValueExists(HKLM, kNt, "Present (TrueType)"));
  EXPECT_TRUE(bench_.Tree().Exists("C:\\Windows\\Fonts\\present.ttf"));
}

TEST_F(FontPathTest, AFontValueOfAnotherTypeEndsTheScanLongNamesAreJudged) {
  // A 16000-character name and 40000-character data check that long texts are still compared and
  // shown in full.
  const std::string longName(16000, 'f');
  const std::string longFile(40000, 'g');
  {
    // The accessor is destroyed at the end of the block, before the scan runs.
    RegistryAccessor registry(FullAccess);
    registry.SetRoot(HKLM);
    ASSERT_TRUE(registry.Open(kNt, true));
    registry.WriteText(longName, longFile);
    // A number value written between two text values stops the scan with an error naming it. The
    // long font before it is already reported; "After" is never reached.
    registry.WriteNumber("Numbered", 1);
    registry.WriteText("After", "after.ttf");
  }
  EXPECT_EQ(bench_.ScanError(routine_), "Invalid data type for 'Numbered'");
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Missed("HKLM" + kNt + "\\" + longName, "C:\\Windows\\FONTS\\" + longFile)}));
}

}  // namespace
}  // namespace qv
