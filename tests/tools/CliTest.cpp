// quorvane-cli as its callers use it: a .reg snapshot and a host folder for
// drive C:, findings on standard output, messages on standard error.
#include "tools/cli/CliRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <algorithm>
#include <sstream>

#include "platform/files/MappedFileSystem.h"
#include "platform/locale/FixedLocale.h"
#include "platform/processes/ProgramTable.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/shell/MappedShell.h"
#include "platform/regfile/RegFile.h"
#include "platform/regfile/RegistryDump.h"

namespace qv::cli {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary root holding a folder for drive C, with one existing program
// under Program Files\App and a machine.reg snapshot. Its Run key has one entry that resolves to
// that program and one that names a file which is never created. Cli runs a command against
// captured streams, so tests read standard output and standard error as strings.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps separate or leftover runs from sharing a folder. TearDown removes
    // the whole tree, so every file a test writes should live under root_.
    root_ = fs::temp_directory_path() / ("qv-cli-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "drive-c" / "Program Files" / "App");
    // Healthy's quoted path resolves to this file, which is why the scan tests report Broken
    // alone.
    std::ofstream(root_ / "drive-c" / "Program Files" / "App" / "app.exe") << "MZ";
    // The doubled backslashes and escaped quotes are .reg escaping. The stored data is therefore
    // "C:\Program Files\App\app.exe" /tray for Healthy and C:\Gone\gone.exe -min for Broken.
    Write("machine.reg",
          "Windows Registry Editor Version 5.00\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
          "\"Healthy\"=\"\\\"C:\\\\Program Files\\\\App\\\\app.exe\\\" /tray\"\r\n"
          "\"Broken\"=\"C:\\\\Gone\\\\gone.exe -min\"\r\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes a version 5 .reg file (UTF-16LE with BOM) from ASCII text.
  std::string Write(const std::string& name, const std::string& text) {
    // Each char becomes one UTF-16 unit without any decoding, so this overload suits ASCII text
    // only. Text beyond ASCII goes through the u16string overload.
    return Write(name, std::u16string(text.begin(), text.end()));
  }
  std::string Write(const std::string& name, const std::u16string& text) {
    std::ofstream file(root_ / name, std::ios::binary);
    file << "\xFF\xFE";
    for (char16_t c : text) file << static_cast<char>(c & 0xFF) << static_cast<char>(c >> 8);
    // Returns the full path, so callers can pass it straight to --registry.
    return (root_ / name).string();
  }
  // progressOnErr is passed to RunCli unchanged. The progress test sets it to get the progress
  // line that a terminal would see.
  int Cli(std::vector<std::string> arguments, bool progressOnErr = false) {
    // Both buffers are emptied before each run, so a test's checks see only this command's output.
    out_.str("");
    err_.str("");
    return RunCli(arguments, out_, err_, progressOnErr);
  }
  std::string File(const std::string& name) { return (root_ / name).string(); }
  // Builds the L=DIR value of --drive, which maps letter C to the fixture's drive folder.
  std::string DriveC() { return "C=" + (root_ / "drive-c").string(); }

  fs::path root_;
  std::ostringstream out_;
  std::ostringstream err_;
};

// Only Startup Programs is checked, so Broken is the one finding. The line holds five fields: the
// category, the value's full path with HKLM abbreviated, the data lowercased and cut at its
// program path (the -min argument is dropped), the cause and the priority.
TEST_F(CliTest, ScanPrintsOneTabSeparatedLinePerFinding) {
  EXPECT_EQ(Cli({"scan", "--registry", File("machine.reg"), "--drive", DriveC(), "--categories",
                 "Startup Programs"}),
            0);
  EXPECT_EQ(out_.str(),
            "Startup Programs\tHKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Broken\t"
            "c:\\gone\\gone.exe\tInvalid path\tHigh\n");
  // Findings go to standard output, while the completion message goes to standard error.
  EXPECT_NE(err_.str().find("The registry scanning has finished!"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "drive-c" / "Program Files" / "Quorvane"))
      << "logs and undo files stay out of the examined tree";
}

TEST_F(CliTest, RepairRemovesTheFindingAndExportsEveryRoot) {
  ASSERT_EQ(Cli({"repair", "--registry", File("machine.reg"), "--drive", DriveC(), "--categories",
                 "Startup Programs", "--export", File("out.reg")}),
            0);
  // The export is read as raw bytes, because it is UTF-16 and a text-mode read would alter it.
  std::ifstream file(File("out.reg"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string text;  // the ASCII of the UTF-16 export
  // Starting at 2 skips the BOM, and taking every other byte keeps the low byte of each unit.
  // Bytes FF FE 57 00 therefore give "W"; this only holds for ASCII text.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
  // rfind at position 0 tests for a prefix, so the header must be the file's very first text.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00", 0), 0u);
  EXPECT_NE(text.find("\"Healthy\"="), std::string::npos);
  EXPECT_EQ(text.find("\"Broken\"="), std::string::npos);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Quorvane\\Custom Scan]"), std::string::npos)
      << "the first run's settings are part of the registry";
  // The count is phrased in the singular when it is one; the later undo test checks the plural
  // form.
  EXPECT_NE(err_.str().find("1 finding was repaired."), std::string::npos) << err_.str();
}

// Windows sets SystemRoot, windir and ProgramFiles from its registry: a
// snapshot's own folders name its files, and the command line still wins.
TEST_F(CliTest, TheSnapshotsWindowsAndProgramFoldersNameItsFiles) {
  // tool.exe exists only under C:\Programme. The Run entry therefore resolves only when
  // %ProgramFiles% expands to that folder.
  fs::create_directories(root_ / "drive-c" / "Programme" / "Tool");
  std::ofstream(root_ / "drive-c" / "Programme" / "Tool" / "tool.exe") << "MZ";
  // The snapshot names D:\WINNT as SystemRoot and C:\Programme as ProgramFilesDir. It lists a font
  // file that exists nowhere and a Run entry written with %ProgramFiles%.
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
  // The font finding's fixed prefix: category and location. The expected file path is appended per
  // case.
  const std::string font = "Windows Fonts\tHKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts\\Gone\t";
  // Without options, the font path is built under D:\WINNT\FONTS and Tool resolves under
  // C:\Programme, so Tool is not reported. With --env, SystemRoot moves the font to E:\Win\FONTS,
  // and ProgramFiles points at C:\Program Files, where no Tool folder exists, so Tool is reported.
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
    // The case's --env options come after the others, so the same base arguments serve both cases.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Cli(arguments), 0) << err_.str();
    // The trailing tab pins the whole value field, so a path that merely starts the same way does
    // not pass.
    EXPECT_NE(out_.str().find(font + c.fontFile + "\t"), std::string::npos) << out_.str();
    // "Run\Tool" followed by a tab matches only the location column of the Tool value.
    EXPECT_EQ(out_.str().find("Run\\Tool\t") != std::string::npos, c.toolReported) << out_.str();
  }
}

// Each case is a usage or argument error: exit status 2, a message on standard error and nothing
// on standard output. "2.10" has too few parts and "2.x.0" has a part that is not a number.
// --export and --undo are unknown to scan, and --branches is unknown to backup. "./x.reg" and
// "x.reg" count as the same file. A restore point folder that does not exist is also a usage
// error, not a failure while running.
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
      {{"scan", "--format", "xml"}, "--format needs tsv or jsonl, got \"xml\""},
      {{"scan", "--undo", "x.reg"}, "unknown option \"--undo\""},
      {{"repair", "--export", "x.reg", "--undo", "./x.reg"}, "--undo and --export name the same file"},
  };
  for (const Case& c : cases) {
    // The expected message is streamed on failure, so a failing case names itself.
    EXPECT_EQ(Cli(c.arguments), 2) << c.message;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    // An argument error prints no findings and no partial output.
    EXPECT_EQ(out_.str(), "");
  }
}

// The ASCII text of a version 5 file.
std::string AsciiOf(const fs::path& file) {
  // Decodes the same way as the inline loop in the repair test: skip the two BOM bytes, then keep
  // the low byte of each unit.
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
  return text;
}

// A backup writes one .reg file per named root into a new folder inside the backup folder. It
// prints that folder's path, followed by a line end, on standard output.
TEST_F(CliTest, BackupWritesTheNamedRootsAndRestoreBringsABranchBack) {
  ASSERT_EQ(Cli({"backup", "--registry", File("machine.reg"), "--backup-folder", File("backups"),
                 "--roots", "HKEY_LOCAL_MACHINE,HKEY_CURRENT_USER"}),
            0)
      << err_.str();
  std::string point = out_.str();
  ASSERT_FALSE(point.empty());
  // Drops the final newline so the rest is exactly the path.
  point.pop_back();  // the line's end
  // The backups folder did not exist beforehand; this run created it inside root_. The failure
  // test shows that a missing parent folder is refused.
  EXPECT_EQ(fs::path(point).parent_path(), root_ / "backups");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(point)) files.push_back(entry.path().filename());
  // Directory listing order is unspecified, so the names are sorted before comparing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg"}));
  EXPECT_NE(err_.str().find("Backup Finished"), std::string::npos);

  // A machine whose broken Run entry is gone gets it back from the backup.
  const std::string repaired = Write("repaired.reg",
                                     "Windows Registry Editor Version 5.00\r\n\r\n"
                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\"
                                     "CurrentVersion\\Run]\r\n"
                                     "\"Healthy\"=\"app.exe\"\r\n");
  // Restores only the HKEY_LOCAL_MACHINE branch from the backup onto the repaired snapshot, and
  // writes the result to restored.reg.
  ASSERT_EQ(Cli({"restore", "--registry", repaired, "--restore-point", point, "--branches",
                 "HKEY_LOCAL_MACHINE", "--export", File("restored.reg")}),
            0)
      << err_.str();
  const std::string text = AsciiOf(File("restored.reg"));
  // Broken comes back with its data exactly as machine.reg had it, argument included.
  EXPECT_NE(text.find("\"Broken\"=\"C:\\\\Gone\\\\gone.exe -min\""), std::string::npos) << text;
  EXPECT_NE(err_.str().find("The restore has been completed successfully!"), std::string::npos);
}

// Failures while running exit with 1, unlike the usage errors, which exit with 2.
TEST_F(CliTest, ABackupOrRestoreThatFailsExitsWithOne) {
  // missing/backups has a parent folder that does not exist, so the backup folder cannot be made.
  EXPECT_EQ(Cli({"backup", "--registry", File("machine.reg"), "--backup-folder",
                 File("missing/backups")}),
            1);
  EXPECT_NE(err_.str().find("cannot be created"), std::string::npos) << err_.str();
  EXPECT_EQ(out_.str(), "");

  // The restore point folder exists but holds only notes.txt. The restore fails and names the
  // file, yet it still writes the export.
  fs::create_directories(root_ / "points" / "05-17-2011  14.03.09");
  std::ofstream(root_ / "points" / "05-17-2011  14.03.09" / "notes.txt") << "no registry export";
  EXPECT_EQ(Cli({"restore", "--registry", File("machine.reg"), "--restore-point",
                 File("points/05-17-2011  14.03.09"), "--export", File("out.reg")}),
            1);
  EXPECT_NE(err_.str().find("Failed: notes"), std::string::npos) << err_.str();
  EXPECT_TRUE(fs::exists(root_ / "out.reg")) << "the registry is written all the same";
}

// A snapshot is read strictly, unlike the registry editor's imports: one bad
// line refuses the file, so no scan runs on half of it.
TEST_F(CliTest, UnreadableOrMalformedRegistryFileNamesFileAndLine) {
  // A snapshot that cannot be opened is an argument error (2), and the message names the file.
  EXPECT_EQ(Cli({"scan", "--registry", File("missing.reg")}), 2);
  EXPECT_NE(err_.str().find("missing.reg"), std::string::npos) << err_.str();
  // One malformed line each: an unterminated quote, a dword with nine hex digits, trailing text
  // after the data, a byte that is not hex, a qword type, a line with no '=', and an unknown root
  // key.
  const char* const badLines[] = {
      "\"unterminated=\"x",
      "\"d\"=dword:123456789",
      "\"a\"=\"b\" junk",
      "\"h\"=hex:01,zz",
      "\"q\"=qword:1",
      "no value at all",
      "[HKEY_NOWHERE\\Software\\X]",
  };
  for (const char* line : badLines) {
    const std::string bad = Write("bad.reg",
                                  "Windows Registry Editor Version 5.00\r\n\r\n"
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n" +
                                      std::string(line) + "\r\n"
                                      "\"Broken\"=\"C:\\\\Gone\\\\gone.exe\"\r\n");
    EXPECT_EQ(Cli({"scan", "--registry", bad, "--drive", DriveC(), "--categories",
                   "Startup Programs"}),
              2)
        << line;
    // The valid Broken value that follows would be a finding, so empty output shows the scan never
    // ran.
    EXPECT_NE(err_.str().find("bad.reg, line 4"), std::string::npos) << line << ": " << err_.str();
    EXPECT_EQ(out_.str(), "") << line << ": no findings of a file half read";
  }
}

// Every root that an export holds, of the registry the files make when
// imported in order, as one canonical text.
std::string RegistryOf(const std::vector<std::string>& files) {
  // Files are imported in order into one in-memory registry, each adding its keys and values on
  // top of the ones before.
  MemoryRegistry registry;
  for (const std::string& file : files) ImportRegFile(registry, file);
  std::string dump;
  // The four roots are dumped with a newline after each, so two results compare as whole
  // registries.
  for (RootKey root : {RootKey::LocalMachine, RootKey::CurrentUser, RootKey::Users, RootKey::CurrentConfig})
    dump += DumpRegistryTree(registry, root, "") + "\n";
  return dump;
}

// The undo file holds every key and value the repair deleted: the export
// with it imported on top is the registry before the repair.
TEST_F(CliTest, RepairKeepsAnUndoFileThatBringsBackWhatItDeleted) {
  // Adds an App Paths key for the missing gone.exe, with a default value, a string and a subkey
  // with binary data. The undo file must therefore bring back a nested key and values that are not
  // strings.
  Write("paths.reg",
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\gone.exe]\r\n"
        "@=\"C:\\\\Gone\\\\gone.exe\"\r\n"
        "\"Path\"=\"C:\\\\Gone\"\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\gone.exe\\Sub]\r\n"
        "\"Data\"=hex:01,02\r\n");
  // Two --registry options load both snapshots into one registry before the scan.
  const std::vector<std::string> snapshot{"--registry", File("machine.reg"), "--registry", File("paths.reg"),
                                          "--drive", DriveC()};
  // Prepends the command and the snapshot options, so each run differs only in the options passed
  // in.
  const auto command = [&](std::vector<std::string> options) {
    std::vector<std::string> arguments{"repair"};
    arguments.insert(arguments.end(), snapshot.begin(), snapshot.end());
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
  };
  // No category checked: nothing repaired, the registry as the repair finds it.
  ASSERT_EQ(Cli(command({"--categories", "", "--export", File("before.reg")})), 0) << err_.str();
  // The baseline comes from the repair command itself, so anything the command writes on its own,
  // such as the settings, is on both sides of the comparison.
  const std::string before = RegistryOf({File("before.reg")});

  // Without --undo, the undo file is named after the export: after.reg gives after.undo.reg. With
  // --undo, the given path is used.
  struct Case {
    std::vector<std::string> undoOption;
    std::string undoFile;
  } cases[] = {
      {{}, "after.undo.reg"},
      {{"--undo", File("kept/undo.reg")}, "kept/undo.reg"},
  };
  // The folder for --undo must exist beforehand; a missing one makes the repair fail, as the next
  // test shows.
  fs::create_directories(root_ / "kept");
  for (const Case& c : cases) {
    std::vector<std::string> options{"--categories", "Startup Programs,Application Path", "--export",
                                     File("after.reg")};
    options.insert(options.end(), c.undoOption.begin(), c.undoOption.end());
    ASSERT_EQ(Cli(command(options)), 0) << err_.str();
    EXPECT_NE(err_.str().find("quorvane-cli: the undo file is " + File(c.undoFile) + "\n"), std::string::npos)
        << err_.str();
    // Two findings: the Broken Run value and the App Paths key of gone.exe.
    EXPECT_NE(err_.str().find("2 findings were repaired."), std::string::npos) << err_.str();
    const std::string after = RegistryOf({File("after.reg")});
    EXPECT_EQ(after.find("Broken"), std::string::npos);
    EXPECT_EQ(after.find("gone.exe"), std::string::npos);
    // Importing the undo file over the export must yield the baseline exactly, subkey and binary
    // value included.
    EXPECT_EQ(RegistryOf({File("after.reg"), File(c.undoFile)}), before) << c.undoFile;
    // Putting the original snapshots underneath must not change the outcome either.
    EXPECT_EQ(RegistryOf({File("machine.reg"), File("paths.reg"), File("after.reg"), File(c.undoFile)}), before);
    fs::remove(File(c.undoFile));
  }
}

// Each case names an output inside a folder that does not exist. The repair fails with status 1
// and quotes the path it could not write.
TEST_F(CliTest, ARepairWhoseOutputCannotBeWrittenExitsWithOne) {
  struct Case {
    std::vector<std::string> outputs;
    std::string message;
  } cases[] = {
      {{"--export", File("missing/out.reg")}, "cannot write \"" + File("missing/out.reg") + "\""},
      {{"--export", File("out.reg"), "--undo", File("missing/undo.reg")},
       "cannot write \"" + File("missing/undo.reg") + "\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"repair", "--registry", File("machine.reg"), "--drive", DriveC(),
                                       "--categories", "Startup Programs"};
    arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
    EXPECT_EQ(Cli(arguments), 1) << c.message;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
  // The undo file could not be written, so nothing was deleted.
  EXPECT_NE(AsciiOf(File("out.reg")).find("\"Broken\"="), std::string::npos);
}

// Help wins wherever it appears, even after other options, and nothing goes to standard error.
// rfind at 0 checks that the output starts with the expected text.
TEST_F(CliTest, HelpAndVersionPrintOnStandardOutput) {
  struct Case {
    std::vector<std::string> arguments;
    std::string start;
  } cases[] = {
      {{"--help"}, "usage: quorvane-cli scan"},
      {{"-h"}, "usage: quorvane-cli scan"},
      {{"repair", "--registry", "x.reg", "--help"}, "usage: quorvane-cli scan"},
      {{"--version"}, "quorvane-cli 1.0\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cli(c.arguments), 0) << c.start;
    EXPECT_EQ(out_.str().rfind(c.start, 0), 0u) << out_.str();
    EXPECT_EQ(err_.str(), "");
  }
  // A second run checks that the full usage text lists both formats and explains the exit
  // statuses.
  EXPECT_EQ(Cli({"--help"}), 0);
  EXPECT_NE(out_.str().find("--format tsv|jsonl"), std::string::npos);
  EXPECT_NE(out_.str().find("exit status: 0 done, 1 a failure while running"), std::string::npos);
}

// JSON escaping of what registry names hold: quotes, backslashes, tabs and
// text beyond ASCII come back unchanged from a JSON parser.
TEST_F(CliTest, JsonLinesHoldTheFindingsTextsExactly) {
  fs::create_directories(root_ / "drive-c" / "Program Files" / "App");
  // The u16string overload keeps non-ASCII units intact. The value's name holds a quote and a
  // backslash (escaped in .reg syntax), a literal tab and two characters beyond ASCII.
  const std::string file = Write("names.reg",
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
      u"\"Say \\\"hi\\\"\\\\\ttab \u00e9\u4e2d\"=\"C:\\\\Gone\\\\caf\u00e9.exe\"\r\n"
      u"\"Healthy\"=\"C:\\\\Program Files\\\\App\\\\app.exe\"\r\n");
  const std::vector<std::string> scan{"scan", "--registry", file, "--drive", DriveC(), "--categories",
                                      "Startup Programs"};
  std::vector<std::string> jsonl = scan;
  // The same scan, only with JSON lines output.
  jsonl.insert(jsonl.end(), {"--format", "jsonl"});
  ASSERT_EQ(Cli(jsonl), 0) << err_.str();
  std::istringstream lines(out_.str());
  std::string line;
  std::vector<nlohmann::json> objects;
  while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
  // Healthy resolves, so exactly one line, and one object, is expected.
  ASSERT_EQ(objects.size(), 1u) << out_.str();
  const nlohmann::json& finding = objects[0];
  // Five keys: category, location, value, cause and priority.
  EXPECT_EQ(finding.size(), 5u);
  EXPECT_EQ(finding["category"], "Startup Programs");
  EXPECT_EQ(finding["location"],
            "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Say \"hi\"\\\ttab \u00e9\u4e2d");
  EXPECT_EQ(finding["cause"], "Invalid path");
  EXPECT_EQ(finding["priority"], "High");

  // The same texts as the TSV line gives them.
  ASSERT_EQ(Cli(scan), 0);
  // The TSV line must carry the same texts unescaped. The value field is taken from the JSON,
  // since its text is not asserted elsewhere.
  EXPECT_EQ(out_.str(), finding["category"].get<std::string>() + "\t" + finding["location"].get<std::string>() +
                            "\t" + finding["value"].get<std::string>() + "\tInvalid path\tHigh\n");
}

// The true flag asks for the progress line. With false, standard error gets only the messages.
TEST_F(CliTest, AProgressLineOnlyWhenStandardErrorIsATerminal) {
  const std::vector<std::string> scan{"scan", "--registry", File("machine.reg"), "--drive", DriveC(),
                                      "--categories", "Startup Programs"};
  ASSERT_EQ(Cli(scan, true), 0);
  const std::string shown = err_.str();
  // The progress line starts with a carriage return, the category name and a count of keys.
  EXPECT_NE(shown.find("\rStartup Programs: "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" keys, "), std::string::npos) << shown;
  // Taken away before the message: the message starts its own line.
  const std::size_t message = shown.find("Quorvane: The registry scanning has finished!");
  ASSERT_NE(message, std::string::npos);
  // The carriage return directly before the message shows the progress line was taken away first.
  EXPECT_EQ(shown[message - 1], '\r') << shown;
  // Standard output never receives carriage returns, so findings can be parsed line by line.
  EXPECT_EQ(out_.str().find('\r'), std::string::npos) << "findings stay clean";

  ASSERT_EQ(Cli(scan, false), 0);
  EXPECT_EQ(err_.str().find(" keys, "), std::string::npos) << err_.str();
  // Without progress, the completion message is the first text on standard error.
  EXPECT_EQ(err_.str().rfind("Quorvane: The registry scanning has finished!", 0), 0u) << err_.str();
}

// The machine itself, played by an in-memory registry and a mapped drive C:.
class LiveCliTest : public CliTest {
 protected:
  // The in-memory registry gets the same contents as machine.reg, and letter C is mapped to the
  // same folder. All five services point at fixture members, so they live as long as the test.
  void SetUp() override {
    CliTest::SetUp();
    ImportRegFile(registry_, File("machine.reg"));
    files_.MapDrive('C', root_ / "drive-c");
    machine_.services.registry = &registry_;
    machine_.services.files = &files_;
    machine_.services.processes = &programs_;
    machine_.services.shell = &shell_;
    machine_.services.locale = &locale_;
  }
  // RunCli receives machine_ instead of a snapshot. answers points at a local stream, so it is
  // valid only during this call; each Live call sets it again.
  int Live(std::vector<std::string> arguments, const std::string& answers = "") {
    out_.str("");
    err_.str("");
    std::istringstream in(answers);
    machine_.answers = &in;
    return RunCli(arguments, out_, err_, false, &machine_);
  }
  // Dumps the same four roots as RegistryOf, so the machine can be compared before and after a
  // command.
  std::string Machine() {
    std::string dump;
    for (RootKey root : {RootKey::LocalMachine, RootKey::CurrentUser, RootKey::Users, RootKey::CurrentConfig})
      dump += DumpRegistryTree(registry_, root, "") + "\n";
    return dump;
  }
  // Every file and folder under drive C, as sorted relative paths, so a comparison ignores listing
  // order.
  std::vector<std::string> Tree() {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "drive-c"))
      paths.push_back(fs::relative(entry.path(), root_ / "drive-c").string());
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  MemoryRegistry registry_;
  MappedFileSystem files_;
  ProgramTable programs_;
  // Built from files_, which is declared above it and so is constructed first.
  MappedShell shell_{files_};
  FixedLocale locale_;
  LiveMachine machine_;
};

// A scan of the machine reads it as a snapshot of it would be read, and
// leaves it as it was: no first-run settings, no scan log.
TEST_F(LiveCliTest, AScanOfTheMachineFindsWhatASnapshotDoesAndChangesNothing) {
  // The registry and the folder tree are captured before the scan to prove it writes neither.
  const std::string machineBefore = Machine();
  const std::vector<std::string> treeBefore = Tree();
  ASSERT_EQ(Live({"scan", "--categories", "Startup Programs"}), 0) << err_.str();
  const std::string found = out_.str();
  EXPECT_NE(found.find("Run\\Broken\t"), std::string::npos) << found;
  EXPECT_EQ(Machine(), machineBefore);
  EXPECT_EQ(Tree(), treeBefore);

  // The same scan run against the snapshot must print exactly what the live scan printed.
  ASSERT_EQ(Cli({"scan", "--registry", File("machine.reg"), "--drive", DriveC(), "--categories",
                 "Startup Programs"}),
            0);
  EXPECT_EQ(found, out_.str());
}

// The program's settings as the machine has them: its categories, and a log
// that a read-only scan leaves unwritten.
TEST_F(LiveCliTest, AScanOfTheMachineUsesItsSettings) {
  // The settings check Startup Programs, uncheck Windows Fonts, and turn on scan logging with
  // C:\Logs as the log folder.
  ImportRegFile(registry_, Write("settings.reg",
                                 "Windows Registry Editor Version 5.00\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Quorvane\\Custom Scan]\r\n"
                                 "\"Startup Programs\"=dword:00000001\r\n"
                                 "\"Windows Fonts\"=dword:00000000\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Quorvane\\General]\r\n"
                                 "\"Log scanning\"=dword:00000001\r\n"
                                 "\"Log folder\"=\"C:\\\\Logs\\\\\"\r\n"));
  const std::string machineBefore = Machine();
  // No --categories is given, so the categories come from the machine's settings.
  ASSERT_EQ(Live({"scan"}), 0) << err_.str();
  EXPECT_EQ(out_.str(),
            "Startup Programs\tHKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Broken\t"
            "c:\\gone\\gone.exe\tInvalid path\tHigh\n");
  EXPECT_EQ(Machine(), machineBefore);
  // Logging is on, yet the read-only scan creates no log folder.
  EXPECT_FALSE(fs::exists(root_ / "drive-c" / "Logs"));
  EXPECT_EQ(err_.str().find("Cannot create"), std::string::npos) << err_.str();
}

// n and empty input (no answer) both refuse, with status 1. y agrees, with status 0. --yes repairs
// without asking.
TEST_F(LiveCliTest, ARepairOfTheMachineAsksFirstAndKeepsItsUndoFile) {
  struct Case {
    std::vector<std::string> options;
    std::string answers;
    int status;
    bool repaired;
  } cases[] = {
      {{}, "n\n", 1, false},
      {{}, "", 1, false},
      {{}, "y\n", 0, true},
      {{"--yes"}, "", 0, true},
  };
  for (const Case& c : cases) {
    // Re-importing puts Broken back if an earlier case removed it.
    ImportRegFile(registry_, File("machine.reg"));  // what an earlier case repaired
    // Removes where an earlier case kept its undo file, so exactly one Repair.reg is found per
    // case.
    fs::remove_all(root_ / "drive-c" / "Users");
    files_.ForgetListings();
    std::vector<std::string> arguments{"repair", "--categories", "Startup Programs"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Live(arguments, c.answers), c.status) << err_.str();
    // The [y/N] question appears only when --yes is not given.
    EXPECT_EQ(err_.str().find("[y/N]") != std::string::npos, c.options.empty()) << err_.str();
    const std::string machine = Machine();
    EXPECT_EQ(machine.find("\"Broken\"") == std::string::npos, c.repaired) << c.answers;
    EXPECT_NE(machine.find("\"Healthy\""), std::string::npos);
    if (!c.repaired) {
      EXPECT_NE(err_.str().find("nothing was repaired"), std::string::npos) << err_.str();
      continue;
    }
    // As the program keeps it: a new folder of the backup folder (in the
    // user's application data, as the program folder does not exist).
    std::vector<fs::path> undoFiles;
    // The undo file is searched for across the whole drive, since its folder name changes from run
    // to run.
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "drive-c"))
      if (entry.path().filename() == "Repair.reg") undoFiles.push_back(entry.path());
    ASSERT_EQ(undoFiles.size(), 1u);
    EXPECT_NE(AsciiOf(undoFiles[0]).find("\"Broken\"="), std::string::npos);
    EXPECT_NE(err_.str().find("1 finding was repaired."), std::string::npos) << err_.str();
  }
}

// Options that only make sense for a snapshot are refused (status 2) when no --registry is given.
// For scan, --yes is simply unknown.
TEST_F(LiveCliTest, SnapshotOptionsAreRefusedOnTheMachine) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"scan", "--drive", "C=/tmp"}, "--drive works on a snapshot: give --registry"},
      {{"scan", "--env", "A=b"}, "--env works on a snapshot"},
      {{"scan", "--wow64"}, "--wow64 works on a snapshot"},
      {{"repair", "--export", "x.reg"}, "--export works on a snapshot"},
      {{"backup", "--backup-folder", "/tmp"}, "backup and restore work on a snapshot"},
      {{"scan", "--yes"}, "unknown option \"--yes\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Live(c.arguments), 2) << c.message;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
  // A snapshot given: the machine is left alone.
  EXPECT_EQ(Live({"repair", "--registry", File("machine.reg"), "--drive", DriveC(), "--categories",
                  "Startup Programs", "--export", File("out.reg")}),
            0)
      << err_.str();
  EXPECT_NE(Machine().find("\"Broken\""), std::string::npos);
}

}  // namespace
}  // namespace qv::cli
