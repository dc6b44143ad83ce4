// Windows hive files through quorvane-cli --hive. The hives are made by
// hivex's own writer, starting from an empty hive written here (hivex makes
// none from nothing): a base block and one bin holding the root key and its
// security cell.
#include "tools/cli/HiveFile.h"

#include <gtest/gtest.h>
#include <hivex.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <random>
#include <sstream>

#include "platform/regfile/RegFile.h"
#include "platform/regfile/RegistryDump.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/text/TextEncoding.h"
#include "tools/cli/CliRun.h"

namespace qv::cli {
namespace {

namespace fs = std::filesystem;

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}
void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// A hive with its root key alone, in the regf layout: the 4 KiB base block
// (signature, sequence numbers, version 1.3, the root cell's offset, the
// bins' size and the checksum of its first 508 bytes), then one 4 KiB bin:
// the root's nk cell, the sk cell it points to (a self-relative security
// descriptor with nothing in it, in a list of one) and a free cell.
std::string EmptyHive() {
  constexpr std::uint32_t kBin = 0x1000;
  constexpr std::uint32_t kBinSize = 0x1000;
  constexpr std::uint32_t kRoot = 0x20;  // after the bin's header
  const std::string rootName = "ROOT";
  const std::uint32_t rootSize = (4 + 0x4C + static_cast<std::uint32_t>(rootName.size()) + 7) & ~7u;
  const std::uint32_t security = kRoot + rootSize;
  constexpr std::uint32_t kDescriptorSize = 20;
  const std::uint32_t securitySize = (4 + 0x14 + kDescriptorSize + 7) & ~7u;

  std::string bytes(kBin + kBinSize, '\0');
  bytes.replace(0, 4, "regf");
  Put32(bytes, 0x04, 1);  // sequence numbers, equal: the hive is clean
  Put32(bytes, 0x08, 1);
  Put32(bytes, 0x14, 1);  // version 1.3
  Put32(bytes, 0x18, 3);
  Put32(bytes, 0x20, 1);  // format: direct memory load
  Put32(bytes, 0x24, kRoot);
  Put32(bytes, 0x28, kBinSize);
  Put32(bytes, 0x2C, 1);
  std::uint32_t checksum = 0;
  for (std::size_t at = 0; at < 0x1FC; at += 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, &bytes[at], 4);
    checksum ^= word;
  }
  Put32(bytes, 0x1FC, checksum);

  bytes.replace(kBin, 4, "hbin");
  Put32(bytes, kBin + 8, kBinSize);
  const std::size_t root = kBin + kRoot + 4;  // after the cell's size
  Put32(bytes, root - 4, static_cast<std::uint32_t>(-static_cast<std::int32_t>(rootSize)));
  bytes.replace(root, 2, "nk");
  Put16(bytes, root + 0x02, 0x2C);  // hive entry, not deletable, ASCII name
  Put32(bytes, root + 0x1C, 0xFFFFFFFF);  // no subkey lists, values or class
  Put32(bytes, root + 0x20, 0xFFFFFFFF);
  Put32(bytes, root + 0x28, 0xFFFFFFFF);
  Put32(bytes, root + 0x2C, security);
  Put32(bytes, root + 0x30, 0xFFFFFFFF);
  Put16(bytes, root + 0x48, static_cast<std::uint16_t>(rootName.size()));
  bytes.replace(root + 0x4C, rootName.size(), rootName);

  const std::size_t sk = kBin + security + 4;
  Put32(bytes, sk - 4, static_cast<std::uint32_t>(-static_cast<std::int32_t>(securitySize)));
  bytes.replace(sk, 2, "sk");
  Put32(bytes, sk + 0x04, security);  // the list's next and previous: itself
  Put32(bytes, sk + 0x08, security);
  Put32(bytes, sk + 0x0C, 1);  // used by the root
  Put32(bytes, sk + 0x10, kDescriptorSize);
  bytes[sk + 0x14] = 1;              // revision
  Put16(bytes, sk + 0x16, 0x8004);   // self-relative, a (null) access list
  const std::uint32_t freeCell = security + securitySize;
  Put32(bytes, kBin + freeCell, kBinSize - freeCell);
  return bytes;
}

struct Value {
  std::string key;   // below the hive's root, backslash-separated
  std::string name;  // empty: the default value
  std::uint32_t type;
  std::string data;  // raw bytes
};

std::string Utf16(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  bytes.append(2, '\0');
  return bytes;
}

// The machine of the tests: two broken entries among healthy ones, and
// value types and names that a copy could get wrong.
const std::vector<Value>& Machine() {
  static const std::vector<Value> values = {
      {"Microsoft\\Windows\\CurrentVersion\\Run", "Healthy", reg::kSz,
       Utf16(u"\"C:\\Program Files\\App\\app.exe\" /tray")},
      {"Microsoft\\Windows\\CurrentVersion\\Run", "Broken", reg::kSz, Utf16(u"C:\\Gone\\gone.exe -min")},
      {"Microsoft\\Windows\\CurrentVersion\\App Paths\\gone.exe", "", reg::kSz, Utf16(u"C:\\Gone\\gone.exe")},
      {"Microsoft\\Windows\\CurrentVersion\\App Paths\\gone.exe", "Path", reg::kExpandSz,
       Utf16(u"%ProgramFiles%\\Gone")},
      {"Microsoft\\Windows\\CurrentVersion\\App Paths\\app.exe", "", reg::kSz,
       Utf16(u"C:\\Program Files\\App\\app.exe")},
      {"Vendor\\Caf\u00e9 \"Q\"", "Count", reg::kDword, std::string("\x2A\0\0\0", 4)},
      {"Vendor\\Caf\u00e9 \"Q\"", "Big", reg::kQword, std::string("\1\2\3\4\5\6\7\x08", 8)},
      {"Vendor\\Caf\u00e9 \"Q\"", "List", reg::kMultiSz, Utf16(u"one") + Utf16(u"two") + std::string(2, '\0')},
      {"Vendor\\Caf\u00e9 \"Q\"", "Blob", reg::kBinary, std::string("\0\xFF\x10", 3)},
      {"Vendor\\Caf\u00e9 \"Q\"", "Nothing", reg::kBinary, ""},
      {"Vendor\\Caf\u00e9 \"Q\"\\Empty", "", 0, ""},  // a key without values
  };
  return values;
}

// The same machine as a version 5 .reg text below prefix (a full key name),
// every value written in hex(type) form.
std::string RegText(const std::string& prefix) {
  std::string text = "Windows Registry Editor Version 5.00\r\n";
  std::string key;
  const auto quoted = [](const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
  };
  for (const Value& value : Machine()) {
    if (value.key != key) {
      key = value.key;
      text += "\r\n[" + prefix + "\\" + key + "]\r\n";
    }
    if (value.type == 0 && value.name.empty() && value.data.empty()) continue;
    std::ostringstream line;
    line << (value.name.empty() ? "@" : quoted(value.name)) << "=hex(" << std::hex << value.type << "):";
    for (std::size_t i = 0; i < value.data.size(); ++i)
      line << (i ? "," : "") << std::setw(2) << std::setfill('0')
           << static_cast<int>(static_cast<unsigned char>(value.data[i]));
    text += line.str() + "\r\n";
  }
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : Utf8ToUtf16(text)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

class HiveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv-hive-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "drive-c" / "Program Files" / "App");
    std::ofstream(root_ / "drive-c" / "Program Files" / "App" / "app.exe") << "MZ";
    WriteFile("empty.hive", EmptyHive());
    WriteFile("machine.reg", RegText("HKEY_LOCAL_MACHINE\\SOFTWARE"));
    MakeHive(File("machine.hive"));
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string File(const std::string& name) const { return (root_ / name).string(); }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // The machine written into a copy of the empty hive by hivex.
  void MakeHive(const std::string& file) {
    hive_h* hive = hivex_open(File("empty.hive").c_str(), HIVEX_OPEN_WRITE);
    ASSERT_NE(hive, nullptr) << std::strerror(errno);
    std::map<std::string, std::vector<hive_set_value>> keys;
    for (const Value& value : Machine()) {
      auto& values = keys[value.key];
      if (value.type == 0 && value.name.empty() && value.data.empty()) continue;
      values.push_back({const_cast<char*>(value.name.c_str()), static_cast<hive_type>(value.type),
                        value.data.size(), const_cast<char*>(value.data.data())});
    }
    for (auto& [path, values] : keys) {
      const hive_node_h node = Node(hive, path);
      ASSERT_NE(node, 0u) << path << ": " << std::strerror(errno);
      ASSERT_EQ(hivex_node_set_values(hive, node, values.size(), values.data(), 0), 0) << std::strerror(errno);
    }
    ASSERT_EQ(hivex_commit(hive, file.c_str(), 0), 0) << std::strerror(errno);
    hivex_close(hive);
  }
  // The key at path, made with the keys above it where missing.
  static hive_node_h Node(hive_h* hive, const std::string& path) {
    hive_node_h node = hivex_root(hive);
    std::size_t start = 0;
    while (node != 0 && start < path.size()) {
      const std::size_t end = std::min(path.find('\\', start), path.size());
      const std::string name = path.substr(start, end - start);
      const hive_node_h child = hivex_node_get_child(hive, node, name.c_str());
      node = child != 0 ? child : hivex_node_add_child(hive, node, name.c_str());
      start = end + 1;
    }
    return node;
  }

  int Cli(std::vector<std::string> arguments) {
    out_.str("");
    err_.str("");
    return RunCli(arguments, out_, err_);
  }

  fs::path root_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(HiveFileTest, AHiveHoldsWhatTheSameRegistryFileHolds) {
  MemoryRegistry fromHive;
  ImportHiveFile(fromHive, RootKey::LocalMachine, "SOFTWARE", File("machine.hive"));
  MemoryRegistry fromRegFile;
  ImportRegFile(fromRegFile, File("machine.reg"));
  const std::string expected = DumpRegistryTree(fromRegFile, RootKey::LocalMachine, "");
  EXPECT_NE(expected.find("Caf\u00e9 \"Q\"\\Empty]"), std::string::npos) << expected;
  EXPECT_EQ(DumpRegistryTree(fromHive, RootKey::LocalMachine, ""), expected);

  // At a root of its own, as NTUSER.DAT is loaded.
  MemoryRegistry user;
  ImportHiveFile(user, RootKey::CurrentUser, "", File("machine.hive"));
  MemoryRegistry userFromRegFile;
  const std::string text = RegText("HKEY_CURRENT_USER");
  ImportRegText(userFromRegFile, text, "user.reg");
  EXPECT_EQ(DumpRegistryTree(user, RootKey::CurrentUser, ""),
            DumpRegistryTree(userFromRegFile, RootKey::CurrentUser, ""));
}

TEST_F(HiveFileTest, AHiveScannedGivesTheFindingsOfTheSameRegistryFile) {
  const std::string drive = "C=" + (root_ / "drive-c").string();
  const std::string hiveBytes = ReadFile("machine.hive");
  ASSERT_EQ(Cli({"scan", "--hive", "HKEY_LOCAL_MACHINE\\SOFTWARE=" + File("machine.hive"), "--drive", drive,
                 "--categories", "Startup Programs,Application Path"}),
            0)
      << err_.str();
  const std::string fromHive = out_.str();
  EXPECT_NE(fromHive.find("Run\\Broken\t"), std::string::npos) << fromHive;
  EXPECT_NE(fromHive.find("App Paths\\gone.exe\t"), std::string::npos) << fromHive;
  EXPECT_EQ(fromHive.find("Healthy"), std::string::npos);
  EXPECT_EQ(ReadFile("machine.hive"), hiveBytes) << "the hive is only read";

  ASSERT_EQ(Cli({"scan", "--registry", File("machine.reg"), "--drive", drive, "--categories",
                 "Startup Programs,Application Path"}),
            0);
  EXPECT_EQ(fromHive, out_.str());
}

TEST_F(HiveFileTest, AHiveThatCannotBeReadIsRefusedWithTheLibrarysReason) {
  WriteFile("text.hive", "Windows Registry Editor Version 5.00\r\n");
  std::string unsigned_ = ReadFile("machine.hive");
  unsigned_[0] = 'R';
  WriteFile("unsigned.hive", unsigned_);
  std::string badRoot = ReadFile("machine.hive");
  Put32(badRoot, 0x24, 0x7FFFFFF0);  // the root cell far beyond the bins
  WriteFile("bad-root.hive", badRoot);
  // A key below the root that is no key: found only on the way down.
  std::string badKey = ReadFile("machine.hive");
  const std::size_t rootKey = badKey.find("nk", 0x1000);
  badKey.replace(badKey.find("nk", rootKey + 2), 2, "xx");
  WriteFile("bad-key.hive", badKey);
  struct Case {
    std::string hive;
    std::string reason;
  } cases[] = {
      {"missing.hive", std::strerror(ENOENT)},
      {"text.hive", "malformed registry hive file (its size or header)"},
      {"unsigned.hive", "corrupt or unsupported registry file format"},
      {"bad-root.hive", "malformed registry hive file (its size or header)"},
      {"bad-key.hive", "a pointer in the file leads outside the hive"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cli({"scan", "--hive", "HKEY_LOCAL_MACHINE\\SOFTWARE=" + File(c.hive)}), 2) << c.hive;
    EXPECT_NE(err_.str().find("quorvane-cli: " + File(c.hive) + ": " + c.reason), std::string::npos)
        << err_.str();
    EXPECT_EQ(out_.str(), "");
  }
}

TEST_F(HiveFileTest, AHiveOptionNamesARootKeyAndAFile) {
  struct Case {
    std::string value;
    std::string message;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE\\SOFTWARE", "--hive needs ROOT\\PATH=FILE"},
      {"=x.hive", "--hive needs ROOT\\PATH=FILE"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE=", "--hive needs ROOT\\PATH=FILE"},
      {"HKEY_NOWHERE\\X=x.hive", "--hive names no registry root: \"HKEY_NOWHERE\\X\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cli({"scan", "--hive", c.value}), 2) << c.value;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
}

}  // namespace
}  // namespace qv::cli
