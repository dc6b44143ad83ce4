// regfile_tool: .reg files through the in-memory registry, for checking our
// reader and writer against other programs (Wine's regedit).
//
//   regfile_tool canon [--skip-bad-lines] FILE.reg...
//                                            load the files in order, print a
//                                            canonical dump of every root; with
//                                            --skip-bad-lines as the registry
//                                            editor imports: lines it cannot
//                                            read are passed over, each named
//                                            on standard error
//   regfile_tool resave IN.reg OUT.reg [KEY...]
//                                            load IN, write KEYs (default: every
//                                            root) as a version 5 file
// Exit status: 0 done, 1 export failed, 2 bad usage or a file that cannot be
// read or parsed.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/MemoryRegistry.h"
#include "platform/regfile/RegFile.h"
#include "platform/regfile/RegistryDump.h"
#include "platform/registry/uRegistry.h"

namespace {

constexpr qv::RootKey kDumpedRoots[] = {qv::RootKey::LocalMachine, qv::RootKey::CurrentUser,
                                        qv::RootKey::Users, qv::RootKey::CurrentConfig};

int Usage() {
  std::cerr << "usage: regfile_tool canon [--skip-bad-lines] FILE.reg...\n"
               "       regfile_tool resave IN.reg OUT.reg [KEY...]\n";
  return 2;
}

void ImportSkippingBadLines(qv::RegistryBackend& registry, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw qv::RegFileError(file, "the file cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  for (const qv::RegFileError& skipped :
       qv::ImportRegText(registry, bytes.str(), file, qv::RegBadLines::Skip))
    std::cerr << "regfile_tool: passed over " << skipped.what() << "\n";
}

int Canon(std::vector<std::string> files) {
  const bool skipBadLines = !files.empty() && files.front() == "--skip-bad-lines";
  if (skipBadLines) files.erase(files.begin());
  qv::MemoryRegistry registry;
  for (const std::string& file : files) {
    if (skipBadLines) {
      ImportSkippingBadLines(registry, file);
    } else {
      qv::ImportRegFile(registry, file);
    }
  }
  for (qv::RootKey root : kDumpedRoots)
    std::cout << "== " << qv::RootKeyLongName(root) << "\n"
              << qv::DumpRegistryTree(registry, root, "");
  return 0;
}

int Resave(const std::string& in, const std::string& out, std::vector<std::string> keys) {
  qv::MemoryRegistry registry;
  qv::ImportRegFile(registry, in);
  if (keys.empty())
    for (qv::RootKey root : kDumpedRoots) keys.push_back(qv::RootKeyLongName(root));
  if (qv::ExportRegFile(registry, out, keys)) return 0;
  std::cerr << "regfile_tool: cannot export to " << out << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() >= 2 && args[0] == "canon") return Canon({args.begin() + 1, args.end()});
    if (args.size() >= 3 && args[0] == "resave")
      return Resave(args[1], args[2], {args.begin() + 3, args.end()});
  } catch (const qv::RegFileError& error) {
    std::cerr << "regfile_tool: " << error.what() << "\n";
    return 2;
  }
  return Usage();
}
