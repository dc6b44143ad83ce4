/*
 * Turns the CLI's argument list into an Options record and checks it. ParseOptions reads the
 * command word first, then walks the remaining arguments in order; each option takes its value
 * through a lambda that moves the index on. Helpers split NAME=VALUE pairs, comma lists, version
 * triples and hive specs, throwing UsageError on bad text. Options that belong to one command are
 * accepted only after that command word and otherwise count as unknown. After the loop, the run is
 * marked live or snapshot, and only the matching set of checks runs.
 */
#include "tools/cli/CliOptions.h"

#include "platform/regfile/RegFile.h"

#include <cctype>
#include <filesystem>

namespace qv::cli {

namespace {

// Splits at the first '=', so "PATH=a=b" gives {"PATH", "a=b"}. An empty name ("=x") is rejected,
// but an empty value is kept: "A=" gives {"A", ""}.
std::pair<std::string, std::string> SplitAtEquals(const std::string& option, const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0)
    throw UsageError(option + " needs NAME=VALUE, got \"" + text + "\"");
  return {text.substr(0, equals), text.substr(equals + 1)};
}

// Empty pieces are dropped: "a,,b," gives {"a", "b"}, and "" gives an empty list. The test start
// <= size lets start reach the end after a trailing comma; there find returns npos and the loop
// breaks.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > start) names.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

VersionRecord ParseVersion(const std::string& text) {
  VersionRecord version;
  std::uint32_t* fields[] = {&version.platformId, &version.major, &version.minor};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = i < 2 ? text.find('.', start) : text.size();
    if (dot == std::string::npos || dot == start || dot - start > 9)
      throw UsageError("--windows-version needs P.MAJOR.MINOR, got \"" + text + "\"");
    for (std::size_t k = start; k < dot; ++k)
      if (!std::isdigit(static_cast<unsigned char>(text[k])))
        throw UsageError("--windows-version needs P.MAJOR.MINOR, got \"" + text + "\"");
    *fields[i] = static_cast<std::uint32_t>(std::stoul(text.substr(start, dot - start)));
    start = dot + 1;
  }
  return version;
}

// ROOT\PATH=FILE: the key is split at the first '=' (file names hold more
// of them than key paths do).
SnapshotInput ParseHive(const std::string& text) {
  const std::size_t equals = text.find('=');
  // Rejects an empty key ("=f") and an empty file name ("HKLM\\X=").
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
    throw UsageError("--hive needs ROOT\\PATH=FILE, got \"" + text + "\"");
  // The file name is everything after the first '=', so an '=' inside the file name stays part of
  // it.
  SnapshotInput input{text.substr(equals + 1), true};
  std::string_view path;
  const std::string key = text.substr(0, equals);
  // ParseRegKeyName splits the key into root and path; a key whose root it does not recognise is a
  // usage error.
  if (!ParseRegKeyName(key, &input.hiveRoot, &path))
    throw UsageError("--hive names no registry root: \"" + key + "\"");
  input.hivePath = path;
  return input;
}

OutputFormat ParseFormat(const std::string& text) {
  if (text == "tsv") return OutputFormat::Tsv;
  if (text == "jsonl") return OutputFormat::Jsonl;
  throw UsageError("--format needs tsv or jsonl, got \"" + text + "\"");
}

// weakly_canonical resolves the part of each path that exists. If it fails, a lexical
// normalization is used instead, so "out/../x.reg" and "x.reg" still compare equal.
bool SameHostFile(const std::string& a, const std::string& b) {
  const auto normal = [](const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    return error ? std::filesystem::absolute(path).lexically_normal() : full;
  };
  return normal(a) == normal(b);
}

// command is only the word the user typed, used in the messages.
void CheckSnapshotOptions(const Options& options, const std::string& command) {
  const bool exports = options.command == Command::Repair || options.command == Command::Restore;
  if (exports && options.exportFile.empty()) throw UsageError(command + " needs --export OUT.reg");
  // Only repair has both files; the check keeps the undo output from overwriting the export.
  if (options.command == Command::Repair && !options.undoFile.empty() &&
      SameHostFile(options.undoFile, options.exportFile))
    throw UsageError("--undo and --export name the same file");
  if (options.command == Command::Backup && options.backupFolder.empty())
    throw UsageError("backup needs --backup-folder DIR");
  if (options.command == Command::Restore && options.restorePoint.empty())
    throw UsageError("restore needs --restore-point DIR");
}

// The machine itself has its own drives, environment, version and files.
void CheckLiveOptions(const Options& options) {
  // backup and restore are rejected first, before any option check.
  if (options.command == Command::Backup || options.command == Command::Restore)
    throw UsageError("backup and restore work on a snapshot: give --registry");
  const std::pair<bool, const char*> snapshotOnly[] = {
      {!options.drives.empty(), "--drive"},
      {!options.environment.empty(), "--env"},
      {options.wow64, "--wow64"},
      {options.windowsVersion.has_value(), "--windows-version"},
      {options.programPath.has_value(), "--program-path"},
      {!options.exportFile.empty(), "--export"},
      {!options.undoFile.empty(), "--undo"},
  };
  // The error names the first given option in the array's order.
  for (const auto& [given, option] : snapshotOnly)
    if (given) throw UsageError(std::string(option) + " works on a snapshot: give --registry");
}

}  // namespace

const char* UsageText() {
  return "usage: quorvane-cli scan    [options]\n"
         "       quorvane-cli repair  [options] --export OUT.reg [--undo UNDO.reg] [--yes]\n"
         "       quorvane-cli backup  [options] --backup-folder DIR [--roots R1,R2,...]\n"
         "       quorvane-cli restore [options] --restore-point DIR [--branches B1,B2,...] "
         "--export OUT.reg\n"
         "       quorvane-cli --help | --version\n"
         "options:\n"
         "  --registry FILE.reg     load into the in-memory registry (repeatable, in order)\n"
         "  --drive L=DIR           map drive L: onto host folder DIR (repeatable)\n"
         "  --env NAME=VALUE        set an environment variable (repeatable)\n"
         "  --categories A,B,...    scan only these categories (names as in the scan list)\n"
         "  --wow64                 the WOW64 test answers true\n"
         "  --windows-version P.MAJOR.MINOR   version record (default 2.10.0)\n"
         "  --program-path PATH     the program's own Windows path\n"
         "  --format tsv|jsonl      findings as TSV lines (default) or one JSON object per line\n"
         "  --hive ROOT\\PATH=FILE   load a Windows hive file read-only at that key (Linux;\n"
         "                          repeatable, in order with --registry)\n"
         "  --yes                   repair the machine itself without asking first\n"
         "On Windows, with no --registry, scan and repair work on the machine itself\n"
         "(no --drive, --env, --wow64, --windows-version, --program-path, --export or\n"
         "--undo then): scan changes nothing there; repair asks first and keeps its undo\n"
         "file in a new folder of the backup folder, as the program does.\n"
         "repair writes the whole registry to OUT.reg and what it deleted to UNDO.reg\n"
         "(default: OUT.undo.reg beside OUT.reg); importing UNDO.reg brings it back.\n"
         "exit status: 0 done, 1 a failure while running (an output that cannot be\n"
         "written, a root, branch or finding that failed), 2 bad usage or an input that\n"
         "cannot be read or parsed.\n";
}

// Replaces only the last extension: "out/fix.reg" becomes "out/fix.undo.reg", and "fix" becomes
// "fix.undo.reg".
std::string UndoFileBesideExport(const std::string& exportFile) {
  return std::filesystem::path(exportFile).replace_extension(".undo.reg").string();
}

Options ParseOptions(const std::vector<std::string>& arguments, bool liveMachine) {
  if (arguments.empty()) throw UsageError("no command given");
  Options options;
  // Help and version are recognised only as the first argument here; help is also accepted after a
  // command.
  if (arguments[0] == "--help" || arguments[0] == "-h") {
    options.command = Command::Help;
    return options;
  }
  if (arguments[0] == "--version") {
    options.command = Command::Version;
    return options;
  }
  if (arguments[0] == "scan")
    options.command = Command::Scan;
  else if (arguments[0] == "repair")
    options.command = Command::Repair;
  else if (arguments[0] == "backup")
    options.command = Command::Backup;
  else if (arguments[0] == "restore")
    options.command = Command::Restore;
  else
    throw UsageError("unknown command \"" + arguments[0] + "\"");
  // exports decides below whether --export is known for this command.
  const bool exports = options.command == Command::Repair || options.command == Command::Restore;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // The lambda advances i past the value it returns, and the loop's own ++i then moves to the
    // next option. An option given last, with no value after it, throws.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
      return arguments[++i];
    };
    // --help after a command returns at once, skipping the remaining arguments and all checks.
    if (option == "--help" || option == "-h") {
      options.command = Command::Help;
      return options;
    } else if (option == "--registry") {
      // --registry and --hive both append to inputs, so the two kinds keep their relative order on
      // the command line.
      options.inputs.push_back({value()});
    } else if (option == "--hive") {
      options.inputs.push_back(ParseHive(value()));
    } else if (option == "--drive") {
      const auto [letter, folder] = SplitAtEquals(option, value());
      if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])) || folder.empty())
        throw UsageError("--drive needs L=DIR, got \"" + letter + "=" + folder + "\"");
      // The letter is upper-cased, so "c=/mnt/c" maps drive 'C'.
      options.drives.emplace_back(static_cast<char>(std::toupper(letter[0])), folder);
    } else if (option == "--env") {
      options.environment.push_back(SplitAtEquals(option, value()));
    } else if (option == "--categories") {
      // A repeated --categories replaces the earlier list instead of adding to it; the same holds
      // for --roots and --branches.
      options.categories = SplitNames(value());
    } else if (option == "--wow64") {
      options.wow64 = true;
    } else if (option == "--windows-version") {
      options.windowsVersion = ParseVersion(value());
    } else if (option == "--program-path") {
      options.programPath = value();
    } else if (option == "--format") {
      options.format = ParseFormat(value());
    } else if (option == "--export" && exports) {
      options.exportFile = value();
    } else if (option == "--undo" && options.command == Command::Repair) {
      options.undoFile = value();
    } else if (option == "--yes" && options.command == Command::Repair) {
      options.assumeYes = true;
    } else if (option == "--backup-folder" && options.command == Command::Backup) {
      options.backupFolder = value();
    } else if (option == "--roots" && options.command == Command::Backup) {
      options.roots = SplitNames(value());
    } else if (option == "--restore-point" && options.command == Command::Restore) {
      options.restorePoint = value();
    } else if (option == "--branches" && options.command == Command::Restore) {
      options.branches = SplitNames(value());
    } else {
      throw UsageError("unknown option \"" + option + "\"");
    }
  }
  // The run is live only if the caller says the machine can be used and no --registry or --hive
  // input was given.
  options.live = liveMachine && options.inputs.empty();
  if (options.live)
    CheckLiveOptions(options);
  else
    CheckSnapshotOptions(options, arguments[0]);
  return options;
}

}  // namespace qv::cli
