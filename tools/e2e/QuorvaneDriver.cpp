// The end-to-end driver: acts on a running quorvane.exe as a user would. It
// finds the main window, presses buttons by caption, answers message boxes
// (printing each box's text), reads list views and photographs the window.
// Its arguments are a list of steps, done in order:
//   quorvane_driver wait-window Quorvane click "&Start Scan" answer-until finished OK
// Exit code 0 when every step was done, 1 otherwise (the failing step is
// printed). `quorvane_driver help` lists the steps; kSteps at the end of this
// file is the one place to add one (a function and a line).
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStepTimeoutMs = 120000;
HWND g_main = nullptr;

using Arguments = std::vector<std::string>;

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

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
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

bool IsClass(HWND window, const wchar_t* className) { return _wcsicmp(ClassOf(window).c_str(), className) == 0; }

// Every child (at any depth) of a window, in creation order, that passes the test.
std::vector<HWND> Children(HWND parent, const std::function<bool(HWND)>& test) {
  struct Search {
    const std::function<bool(HWND)>* test;
    std::vector<HWND> found;
  } search{&test, {}};
  EnumChildWindows(parent, [](HWND child, LPARAM data) -> BOOL {
    auto* state = reinterpret_cast<Search*>(data);
    if ((*state->test)(child)) state->found.push_back(child);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The first visible child of that class whose text is `text` (or starts so).
HWND Child(HWND parent, const wchar_t* className, const std::wstring& text, bool prefix) {
  const std::vector<HWND> found = Children(parent, [&](HWND child) {
    const std::wstring childText = TextOf(child);
    return IsClass(child, className) && IsWindowVisible(child) &&
           (prefix ? childText.rfind(text, 0) == 0 : childText == text);
  });
  return found.empty() ? nullptr : found.front();
}

// Every visible top-level window that passes the test.
std::vector<HWND> TopWindows(const std::function<bool(HWND)>& test) {
  std::vector<HWND> found;
  for (HWND window = GetTopWindow(nullptr); window != nullptr; window = GetWindow(window, GW_HWNDNEXT))
    if (IsWindowVisible(window) && test(window)) found.push_back(window);
  return found;
}

// Polls until find() answers a window or the step times out.
HWND WaitFor(const std::function<HWND()>& find) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kStepTimeoutMs) {
    if (HWND window = find()) return window;
    Sleep(100);
  }
  return nullptr;
}

// ---- message boxes ----

// The message text of a message box: its last static control with text (the
// first may be the icon).
std::wstring BoxText(HWND box) {
  const std::vector<HWND> labels =
      Children(box, [](HWND child) { return IsClass(child, L"Static") && !TextOf(child).empty(); });
  return labels.empty() ? L"" : TextOf(labels.back());
}

// A visible message box whose text passes the test.
HWND FindBox(const std::function<bool(const std::wstring&)>& test) {
  const std::vector<HWND> boxes =
      TopWindows([&](HWND window) { return ClassOf(window) == L"#32770" && test(BoxText(window)); });
  return boxes.empty() ? nullptr : boxes.front();
}

// Prints the box's text, presses its button and waits until the box is gone,
// so the next step sees the program's next state.
bool AnswerBox(HWND box, const std::string& buttonCaption) {
  Print("box: " + Narrow(BoxText(box)));
  HWND button = Child(box, L"Button", Wide(buttonCaption), false);
  if (button == nullptr) return false;
  PostMessageW(button, BM_CLICK, 0, 0);
  WaitFor([&]() -> HWND { return IsWindow(box) ? nullptr : GetDesktopWindow(); });
  return true;
}

// ---- reading another process's controls ----

// Memory in the program's process for messages that pass pointers (list-view
// texts are not marshalled between processes).
class RemoteBuffer {
 public:
  RemoteBuffer(HWND window, std::size_t size) : size_(size) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process_ != nullptr) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  }
  ~RemoteBuffer() {
    if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_ != nullptr) CloseHandle(process_);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool Valid() const { return address_ != nullptr; }
  char* At(std::size_t offset) const { return static_cast<char*>(address_) + offset; }
  bool Write(std::size_t offset, const void* data, std::size_t size) const {
    return offset + size <= size_ && WriteProcessMemory(process_, At(offset), data, size, nullptr);
  }
  bool Read(std::size_t offset, void* data, std::size_t size) const {
    return offset + size <= size_ && ReadProcessMemory(process_, At(offset), data, size, nullptr);
  }

 private:
  std::size_t size_;
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
};

HWND HeaderOf(HWND list) { return reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)); }

int ColumnCount(HWND list) {
  const HWND header = HeaderOf(list);
  return header == nullptr ? 1 : static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
}

constexpr int kTextChars = 4096;

// The column captions of a list view (none when they cannot be read).
std::vector<std::wstring> ColumnCaptions(HWND list) {
  std::vector<std::wstring> captions;
  const HWND header = HeaderOf(list);
  RemoteBuffer remote(list, sizeof(HDITEMW) + kTextChars * sizeof(wchar_t));
  if (header == nullptr || !remote.Valid()) return captions;
  for (int column = 0; column < ColumnCount(list); ++column) {
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = reinterpret_cast<wchar_t*>(remote.At(sizeof(HDITEMW)));
    item.cchTextMax = kTextChars;
    std::wstring text(kTextChars, L'\0');
    if (!remote.Write(0, &item, sizeof item) ||
        !SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(remote.At(0))) ||
        !remote.Read(sizeof(HDITEMW), text.data(), text.size() * sizeof(wchar_t)))
      break;
    captions.push_back(text.c_str());
  }
  return captions;
}

// The visible list view of the main window that has a column with that
// caption (a page's lists differ in their columns; hidden pages do not count).
HWND ListViewWithColumn(const std::string& caption) {
  const std::wstring wanted = Wide(caption);
  const std::vector<HWND> lists = Children(g_main, [&](HWND child) {
    if (!IsClass(child, WC_LISTVIEWW) || !IsWindowVisible(child)) return false;
    for (const std::wstring& column : ColumnCaptions(child))
      if (column == wanted) return true;
    return false;
  });
  return lists.empty() ? nullptr : lists.front();
}

// The rows of a list view, cells joined by tabs; false when they cannot be read.
bool ReadRows(HWND list, std::vector<std::string>& rows) {
  RemoteBuffer remote(list, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
  if (!remote.Valid()) return false;
  const int rowCount = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  const int columns = ColumnCount(list);
  for (int row = 0; row < rowCount; ++row) {
    std::string line;
    for (int column = 0; column < columns; ++column) {
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = reinterpret_cast<wchar_t*>(remote.At(sizeof(LVITEMW)));
      item.cchTextMax = kTextChars;
      if (!remote.Write(0, &item, sizeof item)) return false;
      const auto length = static_cast<std::size_t>(
          SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.At(0))));
      std::wstring text(length, L'\0');
      if (length > 0 && !remote.Read(sizeof(LVITEMW), text.data(), length * sizeof(wchar_t))) return false;
      line += (column > 0 ? "\t" : "") + Narrow(text);
    }
    rows.push_back(line);
  }
  return true;
}

// ---- pictures of the window ----

// The pixels of a window as it shows on the screen, top-down, 32 bits each.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  bool Uniform() const {
    for (std::uint32_t pixel : pixels)
      if ((pixel & 0xFFFFFF) != (pixels.front() & 0xFFFFFF)) return false;
    return true;
  }
};

Capture CaptureOf(HWND window) {
  Capture capture;
  RECT bounds{};
  if (!GetWindowRect(window, &bounds)) return capture;
  capture.width = bounds.right - bounds.left;
  capture.height = bounds.bottom - bounds.top;
  if (capture.width <= 0 || capture.height <= 0) return capture;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = capture.width;
  info.bmiHeader.biHeight = -capture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, capture.width, capture.height, screen, bounds.left, bounds.top, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    capture.pixels.assign(first, first + static_cast<std::size_t>(capture.width) * capture.height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return capture;
}

// A 24-bit bottom-up BMP file (no alpha byte for viewers to misread).
bool SaveBmp(const Capture& capture, const std::wstring& path) {
  const DWORD rowBytes = (static_cast<DWORD>(capture.width) * 3 + 3) & ~3u;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = capture.width;
  header.biHeight = capture.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + rowBytes * static_cast<DWORD>(capture.height);
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&header, sizeof header, 1, out) == 1;
  std::vector<unsigned char> line(rowBytes, 0);
  for (int row = capture.height - 1; written && row >= 0; --row) {
    const std::uint32_t* pixel = &capture.pixels[static_cast<std::size_t>(row) * capture.width];
    for (int x = 0; x < capture.width; ++x) {  // BGRX to BGR
      line[3 * x] = static_cast<unsigned char>(pixel[x]);
      line[3 * x + 1] = static_cast<unsigned char>(pixel[x] >> 8);
      line[3 * x + 2] = static_cast<unsigned char>(pixel[x] >> 16);
    }
    written = std::fwrite(line.data(), rowBytes, 1, out) == 1;
  }
  return std::fclose(out) == 0 && written;
}

bool HasPendingPaint(HWND window) { return IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE); }

// The main window and its controls have nothing left to paint and the screen
// shows it as at the last look (and not in one flat colour).
bool Painted(Capture& previous) {
  if (HasPendingPaint(g_main) || !Children(g_main, HasPendingPaint).empty()) return false;
  Capture now = CaptureOf(g_main);
  const bool steady = !now.pixels.empty() && !now.Uniform() && now.pixels == previous.pixels;
  previous = std::move(now);
  return steady;
}

// ---- the steps ----

bool WaitWindow(const Arguments& arguments) {
  const std::wstring title = Wide(arguments[0]);
  // A top-level window with controls in it (the tray icon's own window has none).
  g_main = WaitFor([&]() -> HWND {
    const std::vector<HWND> found = TopWindows([&](HWND window) {
      return TextOf(window) == title && FindWindowExW(window, nullptr, nullptr, nullptr) != nullptr;
    });
    return found.empty() ? nullptr : found.front();
  });
  return g_main != nullptr;
}

bool WaitPainted(const Arguments&) {
  Capture previous;
  return g_main != nullptr && WaitFor([&]() -> HWND { return Painted(previous) ? g_main : nullptr; }) != nullptr;
}

// Waits for an enabled button of the main window with that caption.
HWND WaitForButton(const std::string& caption) {
  if (g_main == nullptr) return nullptr;
  return WaitFor([&]() -> HWND {
    HWND found = Child(g_main, L"Button", Wide(caption), false);
    return found != nullptr && IsWindowEnabled(found) ? found : nullptr;
  });
}

bool Click(const Arguments& arguments) {
  HWND button = WaitForButton(arguments[0]);
  if (button == nullptr) return false;
  PostMessageW(button, BM_CLICK, 0, 0);
  return true;
}

bool WaitButton(const Arguments& arguments) { return WaitForButton(arguments[0]) != nullptr; }

bool Answer(const Arguments& arguments) {
  const std::wstring start = Wide(arguments[0]);
  const HWND box = WaitFor([&] { return FindBox([&](const std::wstring& text) { return text.rfind(start, 0) == 0; }); });
  return box != nullptr && AnswerBox(box, arguments[1]);
}

bool AnswerUntil(const Arguments& arguments) {
  const std::wstring part = Wide(arguments[0]);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kStepTimeoutMs) {
    const HWND box = FindBox([](const std::wstring& text) { return !text.empty(); });
    if (box == nullptr) {
      Sleep(100);
      continue;
    }
    const bool last = BoxText(box).find(part) != std::wstring::npos;
    if (!AnswerBox(box, last ? arguments[1] : "OK")) return false;
    if (last) return true;
  }
  return false;
}

bool CountRows(const Arguments& arguments) {
  if (g_main == nullptr) return false;
  HWND list = ListViewWithColumn(arguments[0]);
  if (list == nullptr) return false;
  Print("rows: " + std::to_string(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
  return true;
}

bool ListRows(const Arguments& arguments) {
  if (g_main == nullptr) return false;
  HWND list = ListViewWithColumn(arguments[0]);
  std::vector<std::string> rows;
  if (list == nullptr || !ReadRows(list, rows)) return false;
  for (const std::string& row : rows) Print("row: " + row);
  return true;
}

// Sets or clears a row's check mark as a click on its box would.
bool SetRowCheck(HWND list, std::size_t row, bool checked) {
  RemoteBuffer remote(list, sizeof(LVITEMW));
  LVITEMW item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  return remote.Valid() && remote.Write(0, &item, sizeof item) &&
         SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.At(0)));
}

// The rows whose first cell is one of the comma-separated names get a check
// mark, the others lose theirs, as the user's clicks on the boxes would.
bool CheckRows(const Arguments& arguments) {
  if (g_main == nullptr) return false;
  // The page may still be switching: wait for the list and its rows.
  HWND list = WaitFor([&]() -> HWND {
    HWND shown = ListViewWithColumn(arguments[0]);
    return shown != nullptr && SendMessageW(shown, LVM_GETITEMCOUNT, 0, 0) > 0 ? shown : nullptr;
  });
  std::vector<std::string> rows;
  if (list == nullptr || !ReadRows(list, rows)) return false;
  const std::string names = "," + arguments[1] + ",";
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const std::string name = rows[row].substr(0, rows[row].find('\t'));
    if (!SetRowCheck(list, row, names.find("," + name + ",") != std::string::npos)) return false;
  }
  return true;
}

// Waits until the row whose first cell is NAME shows TEXT in some cell.
bool WaitCell(const Arguments& arguments) {
  if (g_main == nullptr) return false;
  const std::string wanted = arguments[1] + "\t";
  return WaitFor([&]() -> HWND {
           HWND list = ListViewWithColumn(arguments[0]);
           std::vector<std::string> rows;
           if (list == nullptr || !ReadRows(list, rows)) return nullptr;
           for (const std::string& row : rows)
             if (row.starts_with(wanted) && (row + "\t").find("\t" + arguments[2] + "\t") != std::string::npos)
               return list;
           return nullptr;
         }) != nullptr;
}

bool Screenshot(const Arguments& arguments) {
  if (g_main == nullptr) return false;
  const Capture capture = CaptureOf(g_main);
  return !capture.pixels.empty() && SaveBmp(capture, Wide(arguments[0]));
}

// Runs work on a new shell link object and its file interface.
bool WithShellLink(const std::function<bool(IShellLinkW&, IPersistFile&)>& work) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
  bool done = false;
  IShellLinkW* shellLink = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shellLink)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      done = work(*shellLink, *file);
      file->Release();
    }
    shellLink->Release();
  }
  CoUninitialize();
  return done;
}

bool MakeShortcut(const Arguments& arguments) {
  return WithShellLink([&](IShellLinkW& shellLink, IPersistFile& file) {
    return SUCCEEDED(shellLink.SetPath(Wide(arguments[1]).c_str())) &&
           SUCCEEDED(file.Save(Wide(arguments[0]).c_str(), TRUE));
  });
}

// The file a shell link points at, as the shell resolves it without searching.
bool ShortcutTarget(const Arguments& arguments) {
  return WithShellLink([&](IShellLinkW& shellLink, IPersistFile& file) {
    wchar_t target[MAX_PATH] = L"";
    if (FAILED(file.Load(Wide(arguments[0]).c_str(), STGM_READ)) ||
        shellLink.GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH) != S_OK)
      return false;
    Print("target: " + Narrow(target));
    return true;
  });
}

bool ListWindows(const Arguments&) {
  for (HWND window : TopWindows([](HWND) { return true; }))
    Print("window: " + Narrow(ClassOf(window)) + " \"" + Narrow(TextOf(window)) + "\"");
  return true;
}

// The main window's client size, and every shown control that is cut off
// by it (a control outside the client area, wholly or in part).
bool ClientSize(const Arguments&) {
  if (g_main == nullptr) return false;
  RECT client;
  GetClientRect(g_main, &client);
  Print("client: " + std::to_string(client.right) + " " + std::to_string(client.bottom));
  POINT origin{0, 0};
  ClientToScreen(g_main, &origin);
  const std::vector<HWND> cut = Children(g_main, [&](HWND child) {
    RECT at;
    if (!IsWindowVisible(child) || !GetWindowRect(child, &at)) return false;
    OffsetRect(&at, -origin.x, -origin.y);
    return at.left < 0 || at.top < 0 || at.right > client.right || at.bottom > client.bottom;
  });
  for (HWND child : cut) {
    wchar_t className[64] = L"";
    GetClassNameW(child, className, 64);
    RECT at;
    GetWindowRect(child, &at);
    OffsetRect(&at, -origin.x, -origin.y);
    Print("cut off: " + Narrow(className) + " \"" + Narrow(TextOf(child)) + "\" at " + std::to_string(at.left) + "," +
          std::to_string(at.top) + " to " + std::to_string(at.right) + "," + std::to_string(at.bottom));
  }
  return cut.empty();
}

bool Close(const Arguments&) { return g_main != nullptr && PostMessageW(g_main, WM_CLOSE, 0, 0); }

// ---- a program started hidden ----

// The top-level window with that title and controls, shown or not.
HWND AnyWindowTitled(const std::wstring& title) {
  for (HWND window = GetTopWindow(nullptr); window != nullptr; window = GetWindow(window, GW_HWNDNEXT))
    if (TextOf(window) == title && FindWindowExW(window, nullptr, nullptr, nullptr) != nullptr) return window;
  return nullptr;
}

bool FindWindowStep(const Arguments& arguments) {
  g_main = WaitFor([&] { return AnyWindowTitled(Wide(arguments[0])); });
  return g_main != nullptr;
}

// The main window is not on the screen, and stays so for a few seconds.
bool Hidden(const Arguments&) {
  if (g_main == nullptr) return false;
  for (int look = 0; look < 30; ++look) {
    if (IsWindowVisible(g_main)) return false;
    Sleep(100);
  }
  return true;
}

// The main window's icon in the notification area exists: the shell accepts
// a change of it (its tip, set to what it is) only then.
bool TrayIcon(const Arguments&) {
  if (g_main == nullptr) return false;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = g_main;
  data.uID = 1;
  data.uFlags = NIF_TIP;
  GetWindowTextW(g_main, data.szTip, static_cast<int>(std::size(data.szTip)));
  return WaitFor([&]() -> HWND { return Shell_NotifyIconW(NIM_MODIFY, &data) ? g_main : nullptr; }) != nullptr;
}

// ---- dialogs: pages, check marks, text boxes, context menus ----

bool SelectTab(const Arguments& arguments) {
  if (g_main == nullptr) return false;
  for (HWND tabs : Children(g_main, [](HWND child) { return IsClass(child, WC_TABCONTROLW) && IsWindowVisible(child); })) {
    RemoteBuffer remote(tabs, sizeof(TCITEMW) + kTextChars * sizeof(wchar_t));
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int index = 0; remote.Valid() && index < count; ++index) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = reinterpret_cast<wchar_t*>(remote.At(sizeof(TCITEMW)));
      item.cchTextMax = kTextChars;
      std::wstring text(kTextChars, L'\0');
      if (!remote.Write(0, &item, sizeof item) ||
          !SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote.At(0))) ||
          !remote.Read(sizeof(TCITEMW), text.data(), text.size() * sizeof(wchar_t)))
        return false;
      if (Narrow(text.c_str()) != arguments[0]) continue;
      // As a click on the tab: the control tells its parent of the change.
      SendMessageW(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
      return static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)) == index;
    }
  }
  return false;
}

// The row of a list whose first cell is text; -1 when there is none.
int RowWithText(HWND list, const std::string& text) {
  std::vector<std::string> rows;
  if (!ReadRows(list, rows)) return -1;
  for (std::size_t row = 0; row < rows.size(); ++row)
    if (rows[row].substr(0, rows[row].find('\t')) == text) return static_cast<int>(row);
  return -1;
}

bool SetCheck(const Arguments& arguments) {
  HWND list = g_main == nullptr ? nullptr : ListViewWithColumn(arguments[0]);
  const int row = list == nullptr ? -1 : RowWithText(list, arguments[1]);
  return row >= 0 && SetRowCheck(list, static_cast<std::size_t>(row), arguments[2] == "on");
}

bool ListChecked(const Arguments& arguments) {
  HWND list = g_main == nullptr ? nullptr : ListViewWithColumn(arguments[0]);
  std::vector<std::string> rows;
  if (list == nullptr || !ReadRows(list, rows)) return false;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const auto state = SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK);
    Print(std::string((state >> 12) == 2 ? "checked: " : "unchecked: ") + rows[row].substr(0, rows[row].find('\t')));
  }
  return true;
}

bool SetText(const Arguments& arguments) {
  if (g_main == nullptr) return false;
  const std::vector<HWND> edits =
      Children(g_main, [](HWND child) { return IsClass(child, L"Edit") && IsWindowVisible(child); });
  return !edits.empty() && SendMessageW(edits.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(arguments[0]).c_str()));
}

// As the context-menu key on the list: the program shows its menu, whose
// Nth command (from 1) the arrow keys then choose.
bool ContextMenu(const Arguments& arguments) {
  HWND list = g_main == nullptr ? nullptr : ListViewWithColumn(arguments[0]);
  const int command = std::atoi(arguments[1].c_str());
  if (list == nullptr || command < 1) return false;
  PostMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(-1, -1));
  HWND menu = WaitFor([] { return FindWindowW(L"#32768", nullptr); });
  if (menu == nullptr) return false;
  for (int down = 0; down < command; ++down) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  return WaitFor([]() -> HWND { return FindWindowW(L"#32768", nullptr) == nullptr ? GetDesktopWindow() : nullptr; }) != nullptr;
}

// ---- timing ----

// Prints the seconds since the previous stopwatch step (or the driver's
// start) under LABEL: a benchmark brackets the steps it times with it.
bool Stopwatch(const Arguments& arguments) {
  static LARGE_INTEGER last = [] {
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    return start;
  }();
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  char line[128];
  std::snprintf(line, sizeof line, "%s: %.3f s", arguments[0].c_str(),
                static_cast<double>(now.QuadPart - last.QuadPart) / static_cast<double>(frequency.QuadPart));
  Print(line);
  last = now;
  return true;
}

bool Help(const Arguments&);

struct Step {
  const char* name;
  std::size_t argumentCount;
  bool (*run)(const Arguments& arguments);
  const char* usage;
};

const Step kSteps[] = {
    {"wait-window", 1, WaitWindow,
     "TITLE: wait until a top-level window with that title and controls is shown; the next steps act on it"},
    {"wait-painted", 0, WaitPainted, "wait until the main window is painted and steady on the screen"},
    {"click", 1, Click, "CAPTION: press the enabled button with that caption in the main window"},
    {"wait-button", 1, WaitButton, "CAPTION: wait until the main window shows an enabled button with that caption"},
    {"answer", 2, Answer, "TEXT-START BUTTON: wait for a message box whose text starts so, press BUTTON"},
    {"answer-until", 2, AnswerUntil,
     "TEXT-PART BUTTON: answer every message box with OK until one that contains TEXT-PART, which gets BUTTON"},
    {"count-rows", 1, CountRows, "COLUMN: print the row count of the shown list view with that column"},
    {"list-rows", 1, ListRows, "COLUMN: print every row of the shown list view with that column, cells joined by tabs"},
    {"check-rows", 2, CheckRows,
     "COLUMN NAMES: check the rows of that list view whose first cell is one of NAMES (a,b,...), uncheck the rest"},
    {"wait-cell", 3, WaitCell, "COLUMN NAME TEXT: wait until the row NAME of that list view shows TEXT in a cell"},
    {"screenshot", 1, Screenshot, "FILE.bmp: save the main window as the screen shows it"},
    {"make-shortcut", 2, MakeShortcut, "LINK TARGET: save a shell link at LINK that points at TARGET"},
    {"shortcut-target", 1, ShortcutTarget, "LINK: print the path the shell link at LINK points at (target: PATH)"},
    {"list-windows", 0, ListWindows, "print the visible top-level windows (class, title)"},
    {"find-window", 1, FindWindowStep, "TITLE: wait until a top-level window with that title and controls exists, shown or not"},
    {"hidden", 0, Hidden, "the main window is not shown (and stays so for 3 s)"},
    {"tray-icon", 0, TrayIcon, "wait until the main window's icon is in the notification area"},
    {"select-tab", 1, SelectTab, "CAPTION: show the page with that tab caption"},
    {"set-check", 3, SetCheck, "COLUMN ROW on|off: set the check mark of the row (first cell ROW) of that list view"},
    {"list-checked", 1, ListChecked, "COLUMN: print each row's first cell with its check mark"},
    {"set-text", 1, SetText, "TEXT: put TEXT in the window's first shown edit box"},
    {"context-menu", 2, ContextMenu,
     "COLUMN N: open the context menu of that list view from the keyboard and choose its Nth command"},
    {"client-size", 0, ClientSize, "print the main window's client size; fails when a shown control is cut off"},
    {"stopwatch", 1, Stopwatch, "LABEL: print LABEL and the seconds since the previous stopwatch step"},
    {"close", 0, Close, "close the main window"},
    {"help", 0, Help, "print this list"},
};

bool Help(const Arguments&) {
  for (const Step& step : kSteps) Print(std::string(step.name) + " " + step.usage);
  return true;
}

const Step* FindStep(const std::string& name) {
  for (const Step& step : kSteps)
    if (name == step.name) return &step;
  return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Sizes and pictures as the screen has them, not scaled down to 96 DPI.
  SetProcessDPIAware();
  Arguments words;
  for (int i = 1; i < argc; ++i) words.push_back(Narrow(argv[i]));
  for (std::size_t i = 0; i < words.size();) {
    const std::string& name = words[i++];
    const Step* step = FindStep(name);
    bool done = step != nullptr && i + step->argumentCount <= words.size();
    if (done) {
      const Arguments arguments(words.begin() + static_cast<std::ptrdiff_t>(i),
                                words.begin() + static_cast<std::ptrdiff_t>(i + step->argumentCount));
      i += step->argumentCount;
      done = step->run(arguments);
    }
    Print((done ? "done: " : "FAILED: ") + name);
    if (!done) return 1;
  }
  return 0;
}
