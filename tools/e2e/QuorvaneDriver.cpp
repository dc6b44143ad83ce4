// The end-to-end driver: acts on a running quorvane.exe as a user would. It
// finds the main window, presses buttons by caption and answers message boxes,
// printing each box's text. Steps come from the command line:
//   wait-window TITLE            wait until a top-level window with that title is shown
//   click CAPTION                press the button with that caption in the main window
//   answer TEXT-START BUTTON     wait for a message box whose text starts so, print its
//                                text, press its button ("OK", "&Yes", "&No")
//   close                        close the main window
// Exit code 0 when every step was done, 1 otherwise (the failing step is printed).
#include <windows.h>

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

bool WaitWindow(const std::string& title) {
  g_main = WaitFor([&] {
    HWND window = FindWindowW(nullptr, Wide(title).c_str());
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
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
    } else if (step == "close") {
      done = g_main != nullptr && PostMessageW(g_main, WM_CLOSE, 0, 0);
    }
    std::printf("%s: %s\n", done ? "done" : "FAILED", step.c_str());
    std::fflush(stdout);
    if (!done) return 1;
  }
  return 0;
}
