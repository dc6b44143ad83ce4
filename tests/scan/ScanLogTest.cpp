/*
 * Checks WriteScanLog and ScanLogEnabled on a mapped tree with a fixed clock. A log is written
 * only when the Log scanning number in the General settings key is exactly 1. It goes into the Log
 * folder setting as a file named from the current time, holding a DateTime line and an Errors
 * line. The tests cover creating missing parent folders, replacing a file from the same second,
 * and the ScanLogError text raised when the folder or file cannot be used, with the system's
 * reason for the write error met.
 */
#include <gtest/gtest.h>

#include "platform/registry/uRegistry.h"
#include "scan/ScanLog.h"
#include "tests/support/MappedTree.h"
#include "tests/support/RefusingFileSystem.h"

namespace qv {
namespace {

class ScanLogTest : public ::testing::Test {
 protected:
  // A fixed clock makes the file name and the DateTime line known in advance.
  void SetUp() override { tree_.Locale().SetNow({2011, 12, 31, 19, 5, 9}); }
  void Setting(const std::function<void(RegistryAccessor&)>& write) {
    RegistryAccessor accessor(FullAccess);
    // Opens the settings key with create set, so the first write makes the key.
    ASSERT_TRUE(accessor.Open("\\Software\\Quorvane\\General", true));
    write(accessor);
  }

  test::MappedTree tree_;
};

TEST_F(ScanLogTest, WrittenOnlyWhenLogScanningIsExactlyOne) {
  Setting([](RegistryAccessor& a) { a.WriteText("Log folder", "C:\\Logs"); });
  // An empty result means no log was written.
  EXPECT_EQ(WriteScanLog(3), "") << "value missing";
  for (int value : {0, 2, -1}) {
    Setting([&](RegistryAccessor& a) { a.WriteNumber("Log scanning", value); });
    EXPECT_EQ(WriteScanLog(3), "") << value;
  }
  // When logging is off, not even the folder is made.
  EXPECT_FALSE(tree_.Exists("C:\\Logs"));
  Setting([](RegistryAccessor& a) { a.WriteNumber("Log scanning", 1); });
  // The name is month-day-year, two spaces, then hour.minute.second and .txt, joined to the folder
  // with one backslash.
  EXPECT_EQ(WriteScanLog(3), "C:\\Logs\\12-31-2011  19.05.09.txt");
}

TEST_F(ScanLogTest, CreatesTheFolderWithItsParentsAndWritesTwoLines) {
  Setting([](RegistryAccessor& a) {
    a.WriteNumber("Log scanning", 1);
    a.WriteText("Log folder", "C:\\Data\\Quorvane\\Logs\\");
  });
  const std::string path = WriteScanLog(42);
  // The folder's trailing backslash is not doubled, and the missing folders are made on the way.
  EXPECT_EQ(path, "C:\\Data\\Quorvane\\Logs\\12-31-2011  19.05.09.txt");
  // The lines end in CR LF. The time is in 12-hour form with PM, without a leading zero on the
  // hour.
  EXPECT_EQ(tree_.ReadFile(path), "DateTime: 12/31/2011 7:05:09 PM\r\nErrors: 42\r\n");

  tree_.Locale().SetNow({2012, 1, 1, 0, 0, 0});
  // A time of exactly midnight leaves only the date on the line.
  EXPECT_EQ(tree_.ReadFile(WriteScanLog(0)), "DateTime: 1/1/2012\r\nErrors: 0\r\n")
      << "midnight leaves the time out";
}

TEST_F(ScanLogTest, SameSecondReplacesTheFile) {
  Setting([](RegistryAccessor& a) {
    a.WriteNumber("Log scanning", 1);
    a.WriteText("Log folder", "C:\\Logs");
  });
  const std::string first = WriteScanLog(5);
  // A second log in the same second gets the same name and overwrites the first, so only the later
  // error count remains.
  EXPECT_EQ(WriteScanLog(7), first);
  EXPECT_EQ(tree_.ReadFile(first), "DateTime: 12/31/2011 7:05:09 PM\r\nErrors: 7\r\n");
}

TEST_F(ScanLogTest, FolderThatCannotBeUsedRaisesItsMessage) {
  Setting([](RegistryAccessor& a) { a.WriteNumber("Log scanning", 1); });
  try {
    WriteScanLog(1);
    FAIL() << "no error for a missing folder setting";
  } catch (const ScanLogError& e) {
    // With no Log folder value, the folder cannot be made and only this short message is raised.
    EXPECT_STREQ(e.what(), "Unable to create directory");
  }
  Setting([](RegistryAccessor& a) { a.WriteText("Log folder", "Z:\\Logs"); });
  try {
    WriteScanLog(1);
    FAIL() << "no error for an unmapped drive";
  } catch (const ScanLogError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"Z:\\Logs\\12-31-2011  19.05.09.txt\". "
              "The system cannot find the path specified.");
  }
}

// The reason is the system's message for the error the write really met.
TEST_F(ScanLogTest, FileThatCannotBeWrittenGivesTheSystemsReason) {
  Setting([](RegistryAccessor& a) {
    a.WriteNumber("Log scanning", 1);
    a.WriteText("Log folder", "C:\\Logs");
  });
  const std::string path = "C:\\Logs\\12-31-2011  19.05.09.txt";
  // Each case copies the current services and swaps in a file system that refuses writes to the
  // log with that case's error code.
  PlatformServices services = Platform::Services();
  const struct {
    std::uint32_t code;
    const char* reason;
  } cases[] = {
      {file_error::kSharingViolation,
       "The process cannot access the file because it is being used by another process."},
      {file_error::kAccessDenied, "Access is denied."},
      {file_error::kDiskFull, "There is not enough space on the disk."},
  };
  for (const auto& c : cases) {
    test::RefusingFileSystem refusing(tree_.Files());
    refusing.RefuseWrites(path, c.code);
    services.files = &refusing;
    // Installs the refusing file system for this case only; the previous services come back when
    // the scope ends.
    ScopedPlatform current(services);
    try {
      WriteScanLog(1);
      ADD_FAILURE() << "no error for code " << c.code;
    } catch (const ScanLogError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path + "\". " + c.reason);
    }
  }
  // A folder in the file's place, as the platform answers for it.
  tree_.AddFolder(path);
  try {
    WriteScanLog(1);
    FAIL() << "no error for a folder of the file's name";
  } catch (const ScanLogError& e) {
    // A folder of the file's name makes the write fail as access denied.
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path + "\". Access is denied.");
  }
}

// The first line as the platform's locale writes it; the stand-in locale of
// Linux writes the US English names and AM/PM.
TEST_F(ScanLogTest, DateTimeLineUsesTheLocalesNamesForNamedPictures) {
  class NamedLocale : public FixedLocale {
   public:
    // ddd and MMM take the locale's short day and month names, hh a zero-padded 12-hour hour, and
    // tt the AM or PM mark.
    std::string ShortDateFormat() override { return "ddd, MMM d yyyy"; }
    std::string LongTimeFormat() override { return "hh:mm:ss tt"; }
  } locale;
  locale.SetNow({2011, 12, 31, 19, 5, 9});
  PlatformServices services = Platform::Services();
  services.locale = &locale;
  // The log reads its formats from this locale while the scope lasts.
  ScopedPlatform platform(services);
  Setting([](RegistryAccessor& a) {
    a.WriteNumber("Log scanning", 1);
    a.WriteText("Log folder", "C:\\Logs");
  });
  EXPECT_EQ(tree_.ReadFile(WriteScanLog(2)), "DateTime: Sat, Dec 31 2011 07:05:09 PM\r\nErrors: 2\r\n");
}

TEST_F(ScanLogTest, LogScanningOfAnotherTypeRaisesTheRegistryError) {
  // Log scanning stored as text, not a number, makes ScanLogEnabled raise RegistryError instead of
  // treating logging as off.
  Setting([](RegistryAccessor& a) { a.WriteText("Log scanning", "1"); });
  EXPECT_THROW(ScanLogEnabled(), RegistryError);
}

}  // namespace
}  // namespace qv
