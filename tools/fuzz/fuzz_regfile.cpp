// libFuzzer target: the .reg reader on arbitrary bytes, as a file. Build with
// -DQUORVANE_FUZZ=ON and clang; run e.g.
//   fuzz_regfile -dict=tools/fuzz/regfile.dict -max_total_time=600 CORPUS tests/fixtures
//
// Besides crashes, hangs and sanitizer findings it checks what the reader and
// writer promise: a file that parses imports into an empty registry; what it
// loaded exports and loads back with the same content; a second export is
// byte for byte the first. The input taken as UTF-16 text also parses in two
// parts (as large files are) with the same operations or the same error, and
// with the same lines passed over when bad lines are skipped.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/MemoryRegistry.h"
#include "platform/regfile/RegFile.h"
#include "platform/regfile/RegFileParser.h"
#include "platform/regfile/RegistryDump.h"

namespace {

const std::vector<std::string> kAllRoots = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                            "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

std::string Dump(qv::MemoryRegistry& registry) {
  std::string dump;
  for (const std::string& root : kAllRoots) {
    qv::RootKey key = qv::RootKey::CurrentUser;
    std::string_view path;
    qv::ParseRegKeyName(root, &key, &path);
    dump += root + "\n" + qv::DumpRegistryTree(registry, key, path);
  }
  return dump;
}

[[noreturn]] void Broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_regfile: %s\n%s\n", what, detail.c_str());
  __builtin_trap();
}

// The operations of a parse as text and the lines it passed over, or its error.
std::string Parsed(std::u16string_view text, std::size_t twoPartUnits, qv::RegBadLines badLines) {
  std::string out;
  try {
    const qv::ParsedRegFile parsed = qv::ParseRegUtf16(text, "fuzz.reg", twoPartUnits, badLines);
    for (const qv::RegFileError& skipped : parsed.skipped) out += std::string(skipped.what()) + "\n";
    qv::RegOperations::Cursor cursor;
    for (qv::RegOperation op; parsed.operations.Next(&cursor, &op);) {
      out += std::to_string(int(op.kind)) + " " + std::to_string(op.line) + " " +
             std::to_string(op.type) + " " + std::string(op.text) + " ";
      if (op.kind == qv::RegOpKind::OpenKey || op.kind == qv::RegOpKind::DeleteKey)
        out += std::to_string(static_cast<unsigned>(op.root));
      out.append(reinterpret_cast<const char*>(op.data.data()), op.data.size());
      out += "\n";
    }
  } catch (const qv::RegFileError& error) {
    out = error.what();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  for (const qv::RegBadLines badLines : {qv::RegBadLines::Refuse, qv::RegBadLines::Skip}) {
    const std::string parts = Parsed(units, 0, badLines), whole = Parsed(units, SIZE_MAX, badLines);
    if (parts != whole) Broken("two parts parse otherwise than one", parts + "---\n" + whole);
  }

  try {
    qv::ParseRegText(bytes, "fuzz.reg");
  } catch (const qv::RegFileError&) {
    return 0;  // refused before anything was applied
  }

  qv::MemoryRegistry registry;
  try {
    qv::ImportRegText(registry, bytes, "fuzz.reg");
  } catch (const qv::RegFileError& error) {
    // Only the registry's own refusals are left: deleting the keys that
    // HKEY_CLASSES_ROOT lives in.
    if (std::string(error.what()).find("cannot delete the key") == std::string::npos)
      Broken("a parsed file failed to import", error.what());
  }

  const std::string exported = qv::ExportRegText(registry, kAllRoots);
  qv::MemoryRegistry reloaded;
  try {
    qv::ImportRegText(reloaded, exported, "export.reg");
  } catch (const qv::RegFileError& error) {
    Broken("our own export does not load", error.what());
  }
  if (Dump(reloaded) != Dump(registry))
    Broken("the export loads with other content", Dump(registry) + "---\n" + Dump(reloaded));
  if (qv::ExportRegText(reloaded, kAllRoots) != exported) Broken("a second export differs", "");
  return 0;
}
