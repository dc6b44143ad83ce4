// The raw Win32 walk that bench_wine_scan.sh times beside the program's
// scan: the keys the COM/ActiveX check walks, opened, enumerated and read
// with the plain registry calls, and the GetFileAttributesW calls the check
// makes for each file path read. No routine logic, no window.
//   win32_raw_walk
// prints the time, the keys opened, the values read and the paths tested.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Counts {
  long keys = 0;
  long values = 0;
  long paths = 0;
};

// The default value of SUBKEY below PARENT as text; false when either is missing.
bool DefaultText(HKEY parent, const std::wstring& subkey, std::wstring& text, Counts& counts) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ++counts.keys;
  wchar_t data[1024];
  DWORD size = sizeof data - sizeof(wchar_t);
  DWORD type = 0;
  const LONG read = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  ++counts.values;
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  data[size / sizeof(wchar_t)] = L'\0';
  text = data;
  return true;
}

// A path not found below "Program Files" is looked for where a 32-bit
// program's would be, "Program Files (x86)", as the checks do on a 64-bit
// Windows: the same GetFileAttributesW calls.
void TestPath(const std::wstring& text, Counts& counts) {
  if (text.size() < 3 || text[1] != L':' || text[2] != L'\\') return;
  ++counts.paths;
  if (GetFileAttributesW(text.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  const std::wstring folder = L"\\Program Files\\";
  const std::size_t at = text.find(folder);
  if (at == std::wstring::npos) return;
  ++counts.paths;
  const std::wstring x86 = text.substr(0, at) + L"\\Program Files (x86)\\" + text.substr(at + folder.size());
  GetFileAttributesW(x86.c_str());
}

// Calls visit(name) for every subkey of PATH below ROOT.
template <typename Visit>
void EachSubkey(HKEY root, const wchar_t* path, Visit visit, Counts& counts) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  ++counts.keys;
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    visit(key, std::wstring(name, length));
  }
  RegCloseKey(key);
}

// A class identifier's subkeys (servers, icons, handlers): each default read,
// a path among them tested.
void WalkClass(HKEY classes, const std::wstring& classId, Counts& counts) {
  EachSubkey(classes, classId.c_str(), [&](HKEY classKey, const std::wstring& server) {
    std::wstring text;
    if (DefaultText(classKey, server, text, counts)) TestPath(text, counts);
  }, counts);
}

// A top-level key of the classes root (identifier or extension): opened, its
// class read and that class looked up, its icon read and tested.
void WalkTopKey(HKEY root, const std::wstring& name, Counts& counts) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  ++counts.keys;
  RegCloseKey(key);
  std::wstring classId, icon;
  if (DefaultText(root, name + L"\\CLSID", classId, counts) &&
      RegOpenKeyExW(HKEY_CLASSES_ROOT, (L"CLSID\\" + classId).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    ++counts.keys;
    RegCloseKey(key);
  }
  if (DefaultText(root, name + L"\\DefaultIcon", icon, counts)) TestPath(icon, counts);
}

}  // namespace

int main() {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  Counts counts;
  EachSubkey(HKEY_CLASSES_ROOT, L"", [&](HKEY root, const std::wstring& name) { WalkTopKey(root, name, counts); }, counts);
  for (const wchar_t* place : {L"CLSID", L"Wow6432Node\\CLSID"})
    EachSubkey(HKEY_CLASSES_ROOT, place, [&](HKEY classes, const std::wstring& classId) {
      WalkClass(classes, classId, counts);
    }, counts);
  QueryPerformanceCounter(&end);
  const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  std::printf("raw walk: %.3f s, %ld keys opened, %ld values read, %ld paths tested\n", seconds, counts.keys,
              counts.values, counts.paths);
  return 0;
}
