#include "tools/cli/CliOptions.h"

#include <cctype>

namespace qv::cli {

namespace {

std::pair<std::string, std::string> SplitAtEquals(const std::string& option, const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0)
    throw UsageError(option + " needs NAME=VALUE, got \"" + text + "\"");
  return {text.substr(0, equals), text.substr(equals + 1)};
}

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

}  // namespace

const char* UsageText() {
  return "usage: quorvane-cli scan   [options]\n"
         "       quorvane-cli repair [options] --export OUT.reg\n"
         "       quorvane-cli backup [options] --backup-folder DIR [--roots R1,R2,...]\n"
         "       quorvane-cli restore [options] --restore-point DIR [--branches B1,B2,...] "
         "--export OUT.reg\n"
         "options:\n"
         "  --registry FILE.reg     load into the in-memory registry (repeatable, in order)\n"
         "  --drive L=DIR           map drive L: onto host folder DIR (repeatable)\n"
         "  --env NAME=VALUE        set an environment variable (repeatable)\n"
         "  --categories A,B,...    scan only these categories (names as in the scan list)\n"
         "  --wow64                 the WOW64 test answers true\n"
         "  --windows-version P.MAJOR.MINOR   version record (default 2.10.0)\n"
         "  --program-path PATH     the program's own Windows path\n";
}

Options ParseOptions(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw UsageError("no command given");
  Options options;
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
  const bool exports = options.command == Command::Repair || options.command == Command::Restore;

  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
      return arguments[++i];
    };
    if (option == "--registry") {
      options.registryFiles.push_back(value());
    } else if (option == "--drive") {
      const auto [letter, folder] = SplitAtEquals(option, value());
      if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])) || folder.empty())
        throw UsageError("--drive needs L=DIR, got \"" + letter + "=" + folder + "\"");
      options.drives.emplace_back(static_cast<char>(std::toupper(letter[0])), folder);
    } else if (option == "--env") {
      options.environment.push_back(SplitAtEquals(option, value()));
    } else if (option == "--categories") {
      options.categories = SplitNames(value());
    } else if (option == "--wow64") {
      options.wow64 = true;
    } else if (option == "--windows-version") {
      options.windowsVersion = ParseVersion(value());
    } else if (option == "--program-path") {
      options.programPath = value();
    } else if (option == "--export" && exports) {
      options.exportFile = value();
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
  if (exports && options.exportFile.empty())
    throw UsageError(arguments[0] + " needs --export OUT.reg");
  if (options.command == Command::Backup && options.backupFolder.empty())
    throw UsageError("backup needs --backup-folder DIR");
  if (options.command == Command::Restore && options.restorePoint.empty())
    throw UsageError("restore needs --restore-point DIR");
  return options;
}

}  // namespace qv::cli
