// What the screen costs a scan: "Currently Scanning" rewritten for every
// registry key, with the message pump after each, through
//   - the Win32 binding (cell texts coalesced, written at most every 50 ms),
//   - a native write per change (what an uncoalesced binding would do),
//   - the headless application (no screen at all).
// Windows build; under Wine it needs a display (xvfb-run -a wine bench_ui_texts.exe [ITEMS]).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/win32/Win32Util.h"  // windows.h before commctrl.h

#include <commctrl.h>

#include "ui/Controls.h"
#include "ui/HeadlessApplication.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Binding.h"

namespace qv {
namespace {

class ScanForm : public Form {
 public:
  ScanForm() : Form("fmBench") {
    SetClientSize(640, 300);
    list.SetBounds(0, 0, 640, 300);
    list.SetCheckBoxes(true);
    list.AddColumn("Scanning Subject Name", 190);
    list.AddColumn("Currently Scanning", 193);
    list.AddColumn("Errors", 70, Alignment::Right);
    list.AddColumn("Status", 65, Alignment::Right);
    for (int i = 0; i < 18; ++i) list.Add("Category " + std::to_string(i)).SetChecked(true);
  }
  ListView list{this, "lvScanRegItems"};
};

std::string Location(int key) { return "HKLM\\SOFTWARE\\Classes\\CLSID\\{0000" + std::to_string(key) + "}"; }

template <typename Step>
double MicrosecondsPerItem(int items, Step step) {
  const auto start = std::chrono::steady_clock::now();
  for (int key = 0; key < items; ++key) step(key);
  const auto spent = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::micro>(spent).count() / items;
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  using namespace qv;
  const int items = argc > 1 ? std::atoi(argv[1]) : 20000;
  double coalesced = 0, immediate = 0, headless = 0;
  {
    Win32Application app;
    ScanForm form;
    form.Show();
    app.ProcessMessages();
    ListItem& row = form.list.Item(3);
    coalesced = MicrosecondsPerItem(items, [&](int key) {
      row.SetSubItem(0, Location(key));
      app.ProcessMessages();
    });
    HWND native = app.WindowOf(form)->PeerOf(&form.list)->Handle();
    immediate = MicrosecondsPerItem(items, [&](int key) {
      std::wstring text = Wide(Location(key));
      ListView_SetItemText(native, 3, 1, text.data());
      app.ProcessMessages();
    });
  }
  {
    HeadlessApplication app;
    ScanForm form;
    ListItem& row = form.list.Item(3);
    headless = MicrosecondsPerItem(items, [&](int key) {
      row.SetSubItem(0, Location(key));
      app.ProcessMessages();
    });
  }
  std::printf("items: %d\n", items);
  std::printf("coalesced binding:   %8.2f us per item\n", coalesced);
  std::printf("native write each:   %8.2f us per item\n", immediate);
  std::printf("headless:            %8.2f us per item\n", headless);
  return 0;
}
