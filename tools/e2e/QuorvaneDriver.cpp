// The end-to-end driver: acts on a running quorvane.exe as a user would. It
// finds the main window, presses buttons by caption and answers message boxes,
// printing each box's text. Steps come from the command line:
//   wait-window TITLE            wait until a top-level window with that title is shown
//   click CAPTION                press the button with that caption in the main window
//   answer TEXT-START BUTTON     wait for a message box whose text starts so, print its
//                                text, press its button ("OK", "&Yes", "&No")
//   answer-until TEXT-PART BUTTON  answer every message box (OK, printing its text)
//                                until one that contains TEXT-PART, which gets BUTTON
//   count-rows N                 print the row count of the main window's N-th list view
//                                (0-based, in creation order)
//   make-shortcut LINK TARGET    save a shell link at LINK that points at TARGET
//   list-windows                 print the visible top-level windows (class, title)
//   close                        close the main window
// Exit code 0 when every step was done, 1 otherwise (the failing step is printed).
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStepTimeoutMs = 120000;
HWND g_main = nullptr;

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return L"";
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::wstring TextOf(HWND window) {
  wchar_t buffer[4096] = {};
  GetWindowTextW(window, buffer, 4096);
  return buffer;
}

std::wstring ClassOf(HWND window) {
  wchar_t buffer[256] = {};
  GetClassNameW(window, buffer, 256);
  return buffer;
}

struct ChildSearch {
  std::wstring className;
  std::wstring text;      // exact, or a prefix when prefix is set
  bool prefix = false;
  HWND found = nullptr;
};

BOOL CALLBACK FindChild(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  if (!search->className.empty() && _wcsicmp(ClassOf(window).c_str(), search->className.c_str()) != 0)
    return TRUE;
  const std::wstring text = TextOf(window);
  const bool match = search->prefix ? text.rfind(search->text, 0) == 0 : text == search->text;
  if (match && IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND Child(HWND parent, const std::wstring& className, const std::wstring& text, bool prefix) {
  ChildSearch search{className, text, prefix};
  EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Polls until find() answers a window or the step times out.
template <typename Find>
HWND WaitFor(Find find) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kStepTimeoutMs) {
    if (HWND window = find()) return window;
    Sleep(100);
  }
  return nullptr;
}

struct BoxSearch {
  std::wstring textStart;
  HWND box = nullptr;
  std::wstring text;
};

BOOL CALLBACK FindBox(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<BoxSearch*>(data);
  if (!IsWindowVisible(window) || ClassOf(window) != L"#32770") return TRUE;
  if (HWND label = Child(window, L"Static", search->textStart, true)) {
    search->box = window;
    search->text = TextOf(label);
    return FALSE;
  }
  return TRUE;
}

struct TitleSearch {
  std::wstring title;
  HWND found = nullptr;
};

// A visible top-level window with that title and controls in it (the tray
// icon's own window has none).
BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TitleSearch*>(data);
  if (IsWindowVisible(window) && TextOf(window) == search->title &&
      FindWindowExW(window, nullptr, nullptr, nullptr) != nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

bool WaitWindow(const std::string& title) {
  g_main = WaitFor([&] {
    TitleSearch search{Wide(title)};
    EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
  });
  return g_main != nullptr;
}

bool Click(const std::string& caption) {
  if (g_main == nullptr) return false;
  HWND button = WaitFor([&]() -> HWND {
    HWND found = Child(g_main, L"Button", Wide(caption), false);
    return found != nullptr && IsWindowEnabled(found) ? found : nullptr;
  });
  if (button == nullptr) return false;
  PostMessageW(button, BM_CLICK, 0, 0);
  return true;
}

bool Answer(const std::string& textStart, const std::string& buttonCaption) {
  BoxSearch search{Wide(textStart)};
  const HWND box = WaitFor([&] {
    search.box = nullptr;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    return search.box;
  });
  if (box == nullptr) return false;
  std::printf("box: %s\n", Narrow(search.text).c_str());
  std::fflush(stdout);
  HWND button = Child(box, L"Button", Wide(buttonCaption), false);
  if (button == nullptr) return false;
  PostMessageW(button, BM_CLICK, 0, 0);
  // Wait until the box is gone, so the next step sees the program's next state.
  WaitFor([&]() -> HWND { return IsWindow(box) ? nullptr : g_main; });
  return true;
}

struct AnyBox {
  HWND box = nullptr;
  std::wstring text;
};

BOOL CALLBACK FindAnyBox(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<AnyBox*>(data);
  if (!IsWindowVisible(window) || ClassOf(window) != L"#32770") return TRUE;
  // The message text is the last static control that holds text (the first may be the icon).
  ChildSearch label{L"Static", L"", true};
  EnumChildWindows(window, [](HWND child, LPARAM found) -> BOOL {
    auto* labelSearch = reinterpret_cast<ChildSearch*>(found);
    if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0 && !TextOf(child).empty())
      labelSearch->found = child;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&label));
  if (label.found == nullptr) return TRUE;
  search->box = window;
  search->text = TextOf(label.found);
  return FALSE;
}

bool PressBoxButton(HWND box, const std::string& caption) {
  HWND button = Child(box, L"Button", Wide(caption), false);
  if (button == nullptr) return false;
  PostMessageW(button, BM_CLICK, 0, 0);
  WaitFor([&]() -> HWND { return IsWindow(box) ? nullptr : g_main; });
  return true;
}

bool AnswerUntil(const std::string& textPart, const std::string& buttonCaption) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kStepTimeoutMs) {
    AnyBox found;
    EnumWindows(FindAnyBox, reinterpret_cast<LPARAM>(&found));
    if (found.box == nullptr) {
      Sleep(100);
      continue;
    }
    std::printf("box: %s\n", Narrow(found.text).c_str());
    std::fflush(stdout);
    const bool last = found.text.find(Wide(textPart)) != std::wstring::npos;
    if (!PressBoxButton(found.box, last ? buttonCaption : "OK")) return false;
    if (last) return true;
  }
  return false;
}

bool CountRows(int index) {
  if (g_main == nullptr) return false;
  struct Lists {
    std::vector<HWND> found;
  } lists;
  EnumChildWindows(g_main, [](HWND child, LPARAM data) -> BOOL {
    if (_wcsicmp(ClassOf(child).c_str(), WC_LISTVIEWW) == 0)
      reinterpret_cast<Lists*>(data)->found.push_back(child);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&lists));
  if (index < 0 || index >= static_cast<int>(lists.found.size())) return false;
  const LRESULT count = SendMessageW(lists.found[static_cast<std::size_t>(index)], LVM_GETITEMCOUNT, 0, 0);
  std::printf("rows: %ld\n", static_cast<long>(count));
  return true;
}

bool MakeShortcut(const std::string& link, const std::string& target) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
  bool saved = false;
  IShellLinkW* shellLink = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shellLink)))) {
    shellLink->SetPath(Wide(target).c_str());
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      saved = SUCCEEDED(file->Save(Wide(link).c_str(), TRUE));
      file->Release();
    }
    shellLink->Release();
  }
  CoUninitialize();
  return saved;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> steps;
  for (int i = 1; i < argc; ++i) steps.push_back(Narrow(argv[i]));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string& step = steps[i];
    bool done = false;
    if (step == "wait-window" && i + 1 < steps.size()) {
      done = WaitWindow(steps[++i]);
    } else if (step == "click" && i + 1 < steps.size()) {
      done = Click(steps[++i]);
    } else if (step == "answer" && i + 2 < steps.size()) {
      done = Answer(steps[i + 1], steps[i + 2]);
      i += 2;
    } else if (step == "answer-until" && i + 2 < steps.size()) {
      done = AnswerUntil(steps[i + 1], steps[i + 2]);
      i += 2;
    } else if (step == "count-rows" && i + 1 < steps.size()) {
      done = CountRows(std::stoi(steps[++i]));
    } else if (step == "make-shortcut" && i + 2 < steps.size()) {
      done = MakeShortcut(steps[i + 1], steps[i + 2]);
      i += 2;
    } else if (step == "list-windows") {
      EnumWindows([](HWND window, LPARAM) -> BOOL {
        if (IsWindowVisible(window))
          std::printf("window: %s \"%s\"\n", Narrow(ClassOf(window)).c_str(), Narrow(TextOf(window)).c_str());
        return TRUE;
      }, 0);
      done = true;
    } else if (step == "close") {
      done = g_main != nullptr && PostMessageW(g_main, WM_CLOSE, 0, 0);
    }
    std::printf("%s: %s\n", done ? "done" : "FAILED", step.c_str());
    std::fflush(stdout);
    if (!done) return 1;
  }
  return 0;
}
