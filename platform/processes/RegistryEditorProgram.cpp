/*
 * Builds the in-process registry editor as a Program closure. The closure splits the run's command
 * line with its own tokenizer, drops an unquoted first token that names regedit, and sorts the
 * tokens into switches and arguments. /e or /a then leads to Export, which streams
 * ExportRegStream's chunks into a file opened on the first chunk; otherwise Import reads each
 * named file and applies it through ImportRegText. The closure keeps references to the registry
 * and file system, so both must outlive every run of it.
 */
#include "platform/processes/RegistryEditorProgram.h"

#include <exception>
#include <memory>

#include "platform/regfile/RegFile.h"
#include "platform/text/TextEncoding.h"

namespace qv {

namespace {

struct Token {
  std::string text;  // inside the quotes when quoted
  std::string tail;  // text glued after the closing quote
  bool quoted = false;
};

// regedit's own reading of its command line: a quoted token ends at its
// closing quote, whatever follows it up to the next blank is kept apart.
std::vector<Token> Tokens(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const auto isBlank = [&](std::size_t k) { return line[k] == ' ' || line[k] == '\t'; };
  while (true) {
    while (i < line.size() && isBlank(i)) ++i;
    if (i >= line.size()) break;
    Token token;
    if (line[i] == '"') {
      token.quoted = true;
      const std::size_t close = line.find('"', i + 1);
      // For example, "C:\a b.reg"x gives the text C:\a b.reg and the tail x, and an unclosed quote
      // takes the rest of the line; backslashes are never escapes here.
      token.text = line.substr(i + 1, close == std::string_view::npos ? close : close - i - 1);
      i = close == std::string_view::npos ? line.size() : close + 1;
      while (i < line.size() && !isBlank(i)) token.tail += line[i++];
    } else {
      while (i < line.size() && !isBlank(i)) token.text += line[i++];
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

bool IsSwitch(const Token& token, char letter) {
  // Only exactly two characters count, such as "/E" or "-e"; a quoted "/e" is an argument.
  return !token.quoted && token.text.size() == 2 && (token.text[0] == '/' || token.text[0] == '-') &&
         AsciiLower(token.text.substr(1)) == std::string(1, letter);
}

bool IsAnySwitch(const Token& token) {
  // Every other unquoted token beginning with "/" or "-", such as /s or /i, is dropped, so a file
  // name beginning with "-" must be quoted.
  return !token.quoted && !token.text.empty() && (token.text[0] == '/' || token.text[0] == '-');
}

bool NamesRegistryEditor(const Token& token) {
  const std::size_t slash = token.text.find_last_of("\\/");
  const std::string name = AsciiLower(slash == std::string::npos ? token.text : token.text.substr(slash + 1));
  return name == "regedit" || name == "regedit.exe";
}

// Streams to the file, as regedit does: a run ended from outside leaves the
// file as far as it got.
std::uint32_t Export(RegistryBackend& registry, FileSystem& files, const ProgramRun& run,
                     const std::vector<Token>& arguments, RegFileFormat format) {
  // Without a file name nothing is exported and the exit code is 1; arguments after the key are
  // ignored.
  if (arguments.empty()) return 1;
  const std::string& file = arguments[0].text;
  std::vector<std::string> keys;
  if (arguments.size() > 1) {
    keys.push_back(arguments[1].text);
  } else {
    keys = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
            "HKEY_CURRENT_CONFIG"};
  }
  // Created with the first bytes: a missing key writes no file at all.
  std::unique_ptr<FileWriter> writer;
  bool writable = true;
  const bool exported = ExportRegStream(registry, keys, format, [&](std::string_view chunk) {
    // Returning false asks ExportRegStream to stop, which leaves the file as far as it got.
    if (run.Terminated()) return false;
    if (!writer) writer = files.CreateFileWriter(file);
    // A writer that could not be created counts as a failed write and stops the export.
    writable = writer != nullptr && writer->Write(chunk);
    return writable;
  });
  // When nothing was written there is no writer to close, and that counts as closed.
  const bool closed = writer == nullptr || writer->Close();
  return exported && writable && closed ? 0 : 1;
}

std::uint32_t Import(RegistryBackend& registry, FileSystem& files, const std::vector<Token>& arguments) {
  std::uint32_t exitCode = 0;
  for (const Token& file : arguments) {
    std::string name = file.text;
    std::optional<std::string> bytes = files.ReadFile(name);
    // For example, "a".reg is read first as a and then as a.reg.
    if (!bytes && !file.tail.empty()) {
      name += file.tail;
      bytes = files.ReadFile(name);
    }
    // A file that cannot be read sets 1, and the remaining files are still imported.
    if (!bytes) {
      exitCode = 1;
      continue;
    }
    try {
      // A non-empty result from ImportRegText counts as a failure, as does a thrown exception.
      if (!ImportRegText(registry, *bytes, name, RegBadLines::Skip).empty()) exitCode = 1;
    } catch (const std::exception&) {
      exitCode = 1;
    }
  }
  return exitCode;
}

}  // namespace

Program RegistryEditorProgram(RegistryBackend& registry, FileSystem& files) {
  return [&registry, &files](const ProgramRun& run) -> std::uint32_t {
    std::vector<Token> tokens = Tokens(run.CommandLine());
    // A quoted first token is never dropped, even "regedit".
    if (!tokens.empty() && !tokens.front().quoted && NamesRegistryEditor(tokens.front()))
      tokens.erase(tokens.begin());
    bool exporting = false;
    // Version 5 unless /a appears; /a alone also exports, and the order of /e and /a does not
    // matter.
    RegFileFormat format = RegFileFormat::Version5;
    std::vector<Token> arguments;
    for (const Token& token : tokens) {
      // Any token after /e or /a is taken as an argument, so the first one is the file and the
      // second the key.
      if (IsSwitch(token, 'e')) {
        exporting = true;
      } else if (IsSwitch(token, 'a')) {
        exporting = true;
        format = RegFileFormat::Regedit4;
      } else if (!IsAnySwitch(token)) {
        arguments.push_back(token);
      }
    }
    // Without /e or /a the command imports, including an empty list, which does nothing and exits
    // with 0.
    if (exporting) return Export(registry, files, run, arguments, format);
    return Import(registry, files, arguments);
  };
}

}  // namespace qv
