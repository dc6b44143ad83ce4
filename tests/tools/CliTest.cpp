// quorvane-cli as its callers use it: a .reg snapshot and a host folder for
// drive C:, findings on standard output, messages on standard error.
#include "tools/cli/CliRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <algorithm>
#include <sstream>

namespace qv::cli {
namespace {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv-cli-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "drive-c" / "Program Files" / "App");
    std::ofstream(root_ / "drive-c" / "Program Files" / "App" / "app.exe") << "MZ";
    Write("machine.reg",
          "Windows Registry Editor Version 5.00\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
          "\"Healthy\"=\"\\\"C:\\\\Program Files\\\\App\\\\app.exe\\\" /tray\"\r\n"
          "\"Broken\"=\"C:\\\\Gone\\\\gone.exe -min\"\r\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes a version 5 .reg file (UTF-16LE with BOM) from ASCII text.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream file(root_ / name, std::ios::binary);
    file << "\xFF\xFE";
    for (char c : text) file << c << '\0';
    return (root_ / name).string();
  }
  int Cli(std::vector<std::string> arguments) {
    out_.str("");
    err_.str("");
    return RunCli(arguments, out_, err_);
  }
  std::string File(const std::string& name) { return (root_ / name).string(); }
  std::string DriveC() { return "C=" + (root_ / "drive-c").string(); }

  fs::path root_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CliTest, ScanPrintsOneTabSeparatedLinePerFinding) {
  EXPECT_EQ(Cli({"scan", "--registry", File("machine.reg"), "--drive", DriveC(), "--categories",
                 "Startup Programs"}),
            0);
  EXPECT_EQ(out_.str(),
            "Startup Programs\tHKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Broken\t"
            "c:\\gone\\gone.exe\tInvalid path\tHigh\n");
  EXPECT_NE(err_.str().find("The registry scanning has finished!"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "drive-c" / "Program Files" / "Quorvane"))
      << "logs and undo files stay out of the examined tree";
}

TEST_F(CliTest, RepairRemovesTheFindingAndExportsEveryRoot) {
  ASSERT_EQ(Cli({"repair", "--registry", File("machine.reg"), "--drive", DriveC(), "--categories",
                 "Startup Programs", "--export", File("out.reg")}),
            0);
  std::ifstream file(File("out.reg"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string text;  // the ASCII of the UTF-16 export
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00", 0), 0u);
  EXPECT_NE(text.find("\"Healthy\"="), std::string::npos);
  EXPECT_EQ(text.find("\"Broken\"="), std::string::npos);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Quorvane\\Custom Scan]"), std::string::npos)
      << "the first run's settings are part of the registry";
  EXPECT_NE(err_.str().find("1 finding was repaired."), std::string::npos) << err_.str();
}

// Windows sets SystemRoot, windir and ProgramFiles from its registry: a
// snapshot's own folders name its files, and the command line still wins.
TEST_F(CliTest, TheSnapshotsWindowsAndProgramFoldersNameItsFiles) {
  fs::create_directories(root_ / "drive-c" / "Programme" / "Tool");
  std::ofstream(root_ / "drive-c" / "Programme" / "Tool" / "tool.exe") << "MZ";
  const std::string snapshot =
      Write("folders.reg",
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n"
            "\"SystemRoot\"=\"D:\\\\WINNT\"\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\r\n"
            "\"Gone\"=\"gone.fon\"\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n"
            "\"ProgramFilesDir\"=\"C:\\\\Programme\"\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
            "\"Tool\"=\"%ProgramFiles%\\\\Tool\\\\tool.exe\"\r\n");
  const std::string font = "Windows Fonts\tHKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts\\Gone\t";
  struct Case {
    std::vector<std::string> options;
    std::string fontFile;
    bool toolReported;
  } cases[] = {
      {{}, "D:\\WINNT\\FONTS\\gone.fon", false},
      {{"--env", "SystemRoot=E:\\Win", "--env", "ProgramFiles=C:\\Program Files"}, "E:\\Win\\FONTS\\gone.fon", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"scan", "--registry", snapshot, "--drive", DriveC(), "--categories",
                                       "Windows Fonts,Startup Programs"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Cli(arguments), 0) << err_.str();
    EXPECT_NE(out_.str().find(font + c.fontFile + "\t"), std::string::npos) << out_.str();
    EXPECT_EQ(out_.str().find("Run\\Tool\t") != std::string::npos, c.toolReported) << out_.str();
  }
}

TEST_F(CliTest, BadUsageAndBadFilesExitWithTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "no command given"},
      {{"clean"}, "unknown command \"clean\""},
      {{"scan", "--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"scan", "--registry"}, "--registry needs a value"},
      {{"scan", "--drive", "CC=/tmp"}, "--drive needs L=DIR"},
      {{"scan", "--env", "=x"}, "--env needs NAME=VALUE"},
      {{"scan", "--windows-version", "2.10"}, "--windows-version needs P.MAJOR.MINOR"},
      {{"scan", "--windows-version", "2.x.0"}, "--windows-version needs P.MAJOR.MINOR"},
      {{"repair"}, "repair needs --export OUT.reg"},
      {{"scan", "--export", "x.reg"}, "unknown option \"--export\""},
      {{"scan", "--categories", "Startup Programs,Nonsense"}, "unknown category \"Nonsense\""},
      {{"backup"}, "backup needs --backup-folder DIR"},
      {{"backup", "--backup-folder", "/tmp", "--roots", "HKEY_USERS,HKEY_NOWHERE"},
       "unknown root key \"HKEY_NOWHERE\""},
      {{"restore", "--export", "x.reg"}, "restore needs --restore-point DIR"},
      {{"restore", "--restore-point", "/tmp"}, "restore needs --export OUT.reg"},
      {{"restore", "--restore-point", "/nonexistent/05-17-2011  14.03.09", "--export", "x.reg"},
       "no such restore-point folder"},
      {{"backup", "--backup-folder", "/tmp", "--branches", "x"}, "unknown option \"--branches\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cli(c.arguments), 2) << c.message;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), "");
  }
}

// The ASCII text of a version 5 file.
std::string AsciiOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
  return text;
}

TEST_F(CliTest, BackupWritesTheNamedRootsAndRestoreBringsABranchBack) {
  ASSERT_EQ(Cli({"backup", "--registry", File("machine.reg"), "--backup-folder", File("backups"),
                 "--roots", "HKEY_LOCAL_MACHINE,HKEY_CURRENT_USER"}),
            0)
      << err_.str();
  std::string point = out_.str();
  ASSERT_FALSE(point.empty());
  point.pop_back();  // the line's end
  EXPECT_EQ(fs::path(point).parent_path(), root_ / "backups");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(point)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg"}));
  EXPECT_NE(err_.str().find("Backup Finished"), std::string::npos);

  // A machine whose broken Run entry is gone gets it back from the backup.
  const std::string repaired = Write("repaired.reg",
                                     "Windows Registry Editor Version 5.00\r\n\r\n"
                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\"
                                     "CurrentVersion\\Run]\r\n"
                                     "\"Healthy\"=\"app.exe\"\r\n");
  ASSERT_EQ(Cli({"restore", "--registry", repaired, "--restore-point", point, "--branches",
                 "HKEY_LOCAL_MACHINE", "--export", File("restored.reg")}),
            0)
      << err_.str();
  const std::string text = AsciiOf(File("restored.reg"));
  EXPECT_NE(text.find("\"Broken\"=\"C:\\\\Gone\\\\gone.exe -min\""), std::string::npos) << text;
  EXPECT_NE(err_.str().find("The restore has been completed successfully!"), std::string::npos);
}

TEST_F(CliTest, ABackupOrRestoreThatFailsExitsWithOne) {
  EXPECT_EQ(Cli({"backup", "--registry", File("machine.reg"), "--backup-folder",
                 File("missing/backups")}),
            1);
  EXPECT_NE(err_.str().find("cannot be created"), std::string::npos) << err_.str();
  EXPECT_EQ(out_.str(), "");

  fs::create_directories(root_ / "points" / "05-17-2011  14.03.09");
  std::ofstream(root_ / "points" / "05-17-2011  14.03.09" / "notes.txt") << "no registry export";
  EXPECT_EQ(Cli({"restore", "--registry", File("machine.reg"), "--restore-point",
                 File("points/05-17-2011  14.03.09"), "--export", File("out.reg")}),
            1);
  EXPECT_NE(err_.str().find("Failed: notes"), std::string::npos) << err_.str();
  EXPECT_TRUE(fs::exists(root_ / "out.reg")) << "the registry is written all the same";
}

TEST_F(CliTest, UnreadableOrMalformedRegistryFileNamesFileAndLine) {
  EXPECT_EQ(Cli({"scan", "--registry", File("missing.reg")}), 2);
  EXPECT_NE(err_.str().find("missing.reg"), std::string::npos) << err_.str();
  const std::string bad = Write("bad.reg",
                                "Windows Registry Editor Version 5.00\r\n\r\n"
                                "[HKEY_CURRENT_USER\\Software\\X]\r\n"
                                "\"unterminated=\"x\r\n");
  EXPECT_EQ(Cli({"scan", "--registry", bad}), 2);
  EXPECT_NE(err_.str().find("bad.reg, line 4"), std::string::npos) << err_.str();
}

}  // namespace
}  // namespace qv::cli
