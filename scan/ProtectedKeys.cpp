/*
 * Tells whether a registry key must never be deleted by a repair: a root, the classes root itself,
 * \Software under either user root, or a fixed start key of a check routine or any ancestor of
 * one. Each path is first put in canonical form by Canonical: its outer backslashes are trimmed
 * and classes-root keys are rewritten below LocalMachine\SOFTWARE\Classes. The start keys are
 * canonicalised once, into a function-local static list that is built on first use. Comparisons go
 * through SameRegistryName, so the mixed "Software" and "SOFTWARE" spellings in the table match
 * the same keys. A key below a start key is not protected, so a routine may still delete the
 * entries it finds under its start key.
 */
#include "scan/ProtectedKeys.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/text/TextEncoding.h"

namespace qv {

namespace {

// The path is relative to the root and has no leading backslash; Canonical trims it anyway before
// any comparison.
struct StartKey {
  RootKey root;
  const char* path;
};

// The fixed start keys of the check routines (and the settings key whose
// values a routine reads). Each is also listed for its 32-bit twin where the
// routine walks one.
const StartKey kStartKeys[] = {
    {RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls"},
    {RootKey::LocalMachine, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDlls"},
    {RootKey::CurrentUser, "AppEvents\\Schemes\\Apps"},
    {RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
    {RootKey::LocalMachine, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
    {RootKey::ClassesRoot, "CLSID"},
    {RootKey::ClassesRoot, "Wow6432Node\\CLSID"},
    {RootKey::ClassesRoot, "TypeLib"},
    {RootKey::ClassesRoot, "Interface"},
    {RootKey::ClassesRoot, "AppID"},
    {RootKey::CurrentUser, "Software\\Classes\\CLSID"},
    {RootKey::CurrentUser, "Software\\Classes\\Wow6432Node\\CLSID"},
    {RootKey::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts"},
    {RootKey::CurrentUser, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts"},
    {RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts"},
    {RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"},
    {RootKey::LocalMachine, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Fonts"},
    {RootKey::LocalMachine, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"},
    {RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\Help"},
    {RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\HTML Help"},
    {RootKey::LocalMachine, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\Help"},
    {RootKey::LocalMachine, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\HTML Help"},
    {RootKey::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU"},
    {RootKey::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\lanmanserver\\Shares"},
    {RootKey::LocalMachine, "SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares"},
    {RootKey::LocalMachine, "SYSTEM\\ControlSet002\\Services\\lanmanserver\\Shares"},
    {RootKey::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan"},
    {RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan"},
    {RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved"},
    {RootKey::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved"},
    {RootKey::CurrentUser, "Software\\Quorvane\\Shortcut"},
    {RootKey::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs"},
    {RootKey::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs"},
    {RootKey::CurrentUser, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs"},
    {RootKey::CurrentUser, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs"},
    {RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {RootKey::LocalMachine, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {RootKey::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders"},
    {RootKey::LocalMachine, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders"},
    {RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {RootKey::LocalMachine, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {RootKey::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {RootKey::CurrentUser, "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache"},
    {RootKey::CurrentUser, "Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache"},
    {RootKey::LocalMachine, "Software\\Wow6432Node"},
    {RootKey::CurrentUser, "Software\\Wow6432Node"},
    {RootKey::LocalMachine, "SYSTEM\\CurrentControlSet\\Services"},
    {RootKey::LocalMachine, "SYSTEM\\ControlSet001\\Services"},
    {RootKey::LocalMachine, "SYSTEM\\ControlSet002\\Services"},
    {RootKey::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules"},
    {RootKey::LocalMachine, "SYSTEM\\ControlSet001\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules"},
    {RootKey::LocalMachine, "SYSTEM\\ControlSet002\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules"},
};

// Classes-root keys are compared under this LocalMachine path, so "CLSID" under ClassesRoot and
// "SOFTWARE\Classes\CLSID" under LocalMachine are the same start key.
constexpr std::string_view kClassesInMachine = "SOFTWARE\\Classes";

// Both ends are trimmed so that "\CLSID\" and "CLSID" compare equal; a path made only of
// backslashes becomes empty.
std::string_view Trimmed(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

// Puts HKEY_CLASSES_ROOT keys where they live: below HKLM\SOFTWARE\Classes.
std::pair<RootKey, std::string> Canonical(RootKey root, std::string_view path) {
  path = Trimmed(path);
  // Only ClassesRoot is remapped; CurrentUser\Software\Classes keys stay under CurrentUser and are
  // matched by their own entries in the table.
  if (root != RootKey::ClassesRoot) return {root, std::string(path)};
  // The classes root itself maps to "SOFTWARE\Classes" under LocalMachine, which IsProtectedKey
  // then protects by name.
  if (path.empty()) return {RootKey::LocalMachine, std::string(kClassesInMachine)};
  // For example, (ClassesRoot, "\Wow6432Node\CLSID") becomes (LocalMachine,
  // "SOFTWARE\Classes\Wow6432Node\CLSID").
  return {RootKey::LocalMachine, std::string(kClassesInMachine) + "\\" + std::string(path)};
}

// Whether key is start or one of its ancestors: start begins with key,
// followed by nothing or a backslash.
bool IsSelfOrAncestor(std::string_view key, std::string_view start) {
  // A key longer than the start key lies below it, so it is neither the start key nor one of its
  // ancestors.
  if (key.size() > start.size()) return false;
  if (!SameRegistryName(key, start.substr(0, key.size()))) return false;
  // The boundary check stops partial names from matching: "SOFTWARE\Micro" shares its text with
  // the start of "SOFTWARE\Microsoft\..." but is followed by 's', so it is not an ancestor.
  return key.size() == start.size() || start[key.size()] == '\\';
}

using CanonicalKey = std::pair<RootKey, std::string>;

// The start keys where they live, worked out once: every finding is asked about.
const std::vector<CanonicalKey>& CanonicalStartKeys() {
  // The static local is initialised once, on first use; the language guarantees that this is done
  // only once even if several threads call at the same time.
  static const std::vector<CanonicalKey> keys = [] {
    std::vector<CanonicalKey> canonical;
    for (const StartKey& start : kStartKeys) canonical.push_back(Canonical(start.root, start.path));
    return canonical;
  }();
  return keys;
}

}  // namespace

bool IsProtectedKey(RootKey root, std::string_view path) {
  const auto [canonicalRoot, canonicalPath] = Canonical(root, path);
  // An empty canonical path is a root: either the path was empty or held only backslashes under a
  // root other than ClassesRoot.
  if (canonicalPath.empty()) return true;  // a root
  // Needed beside the table because the classes root is not listed as a start key; an empty
  // ClassesRoot path canonicalises to this same path.
  if (SameRegistryName(canonicalPath, kClassesInMachine) && canonicalRoot == RootKey::LocalMachine)
    return true;  // HKEY_CLASSES_ROOT itself
  // The roots must be equal too, so "Software\Microsoft\Windows\CurrentVersion\Run" under
  // CurrentUser protects the CurrentUser key and its ancestors there, but not the same path under
  // LocalMachine.
  for (const auto& [startRoot, startPath] : CanonicalStartKeys())
    if (startRoot == canonicalRoot && IsSelfOrAncestor(canonicalPath, startPath)) return true;
  // The walks of the software keys start at \Software of both user roots.
  return (canonicalRoot == RootKey::LocalMachine || canonicalRoot == RootKey::CurrentUser) &&
         SameRegistryName(canonicalPath, "Software");
}

}  // namespace qv
