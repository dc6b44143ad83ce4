#pragma once
// Owners of what the Windows API hands out and wants given back: kernel
// handles, find handles, registry keys, loaded libraries and memory from
// LocalAlloc or the COM task allocator. One template; each kind is a small
// traits struct that names its empty value and how it is given back. An owner
// gives its resource back when it goes out of scope, on every path; it moves
// but never copies. Windows builds only.
#include <windows.h>

#include <objbase.h>

#include <utility>

namespace qv {

template <typename Traits>
class Owned {
 public:
  using Type = typename Traits::Type;

  Owned() = default;
  explicit Owned(Type value) : value_(value) {}
  ~Owned() { Reset(); }
  Owned(Owned&& other) noexcept : value_(other.Release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  bool valid() const { return Traits::IsValid(value_); }
  Type get() const { return value_; }
  // For an API that hands the resource out through a pointer argument; what
  // was held before is given back first.
  Type* Out() {
    Reset();
    return &value_;
  }
  // Stops owning the resource and returns it.
  Type Release() { return std::exchange(value_, Traits::Empty()); }
  void Reset(Type value = Traits::Empty()) {
    if (valid()) Traits::Close(value_);
    value_ = value;
  }

 private:
  Type value_ = Traits::Empty();
};

namespace owned {

// CreateFile and the tool-help snapshot fail with INVALID_HANDLE_VALUE,
// OpenProcess and the token calls with null: neither is closed.
struct KernelHandle {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static bool IsValid(Type handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(Type handle) { CloseHandle(handle); }
};

struct FindHandle {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Type handle) { return handle != INVALID_HANDLE_VALUE; }
  static void Close(Type handle) { FindClose(handle); }
};

// Keys opened by the API itself; the backend's keys have their ScopedKey.
struct RegistryKey {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static bool IsValid(Type key) { return key != nullptr; }
  static void Close(Type key) { RegCloseKey(key); }
};

struct Library {
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static bool IsValid(Type module) { return module != nullptr; }
  static void Close(Type module) { FreeLibrary(module); }
};

template <typename Pointer>
struct LocalMemory {
  using Type = Pointer;
  static Type Empty() { return nullptr; }
  static bool IsValid(Type memory) { return memory != nullptr; }
  static void Close(Type memory) { LocalFree(reinterpret_cast<HLOCAL>(memory)); }
};

template <typename Pointer>
struct TaskMemory {
  using Type = Pointer;
  static Type Empty() { return nullptr; }
  static bool IsValid(Type memory) { return memory != nullptr; }
  static void Close(Type memory) {
    CoTaskMemFree(const_cast<void*>(static_cast<const void*>(memory)));
  }
};

}  // namespace owned

using Handle = Owned<owned::KernelHandle>;
using FindHandle = Owned<owned::FindHandle>;
using RegKey = Owned<owned::RegistryKey>;
using Library = Owned<owned::Library>;
template <typename Pointer>
using LocalMemory = Owned<owned::LocalMemory<Pointer>>;
template <typename Pointer>
using TaskMemory = Owned<owned::TaskMemory<Pointer>>;

// RegOpenKeyExW into an owner: the API's result; *key holds the opened key
// on success and is left as it was otherwise.
inline LONG OpenRegKey(HKEY base, const wchar_t* path, REGSAM access, RegKey* key) {
  HKEY opened = nullptr;
  const LONG rc = RegOpenKeyExW(base, path, 0, access, &opened);
  if (rc == ERROR_SUCCESS) key->Reset(opened);
  return rc;
}

}  // namespace qv
