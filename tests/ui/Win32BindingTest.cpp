// The Win32 binding against real native controls (under Wine on Linux):
// natives mirror the models, the user's actions reach the models and their
// handlers, cell texts are coalesced, timers, hand-off and modal forms run
// through the real message loop. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include "ui/win32/Win32Util.h"  // windows.h before commctrl.h

#include <commctrl.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "tests/ui/TestLocale.h"
#include "ui/Controls.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Binding.h"

namespace qv {
namespace {

using std::chrono::milliseconds;
using Texts = std::vector<std::string>;

// Tries once to create a small popup STATIC window. Failing to create it means there is no
// display. The result is kept in a function-local static and reused by every test.
bool DisplayAvailable() {
  static const bool available = [] {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (probe == nullptr) return false;
    DestroyWindow(probe);
    return true;
  }();
  return available;
}

// Records message boxes instead of showing them: a test cannot press OK.
class RecordingApplication : public Win32Application {
 public:
  // Records each message box and answers OK for an Ok-only box and Yes for any other, so code
  // waiting on a confirmation carries on.
  MessageAnswer MessageBox(const std::string& text, const std::string&, MessageKind kind,
                           MessageButtons buttons) override {
    boxes.push_back(text);
    kinds.push_back(kind);
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
  }
  Texts boxes;
  std::vector<MessageKind> kinds;
};

// Members are built in declaration order. The tests rely on that order for the z-order (later
// controls lie above earlier ones) and for the tab order. The memo and the date picker sit on the
// page that is hidden at first.
class SampleForm : public Form {
 public:
  SampleForm() : Form("fmSample") {
    SetCaption("Quorvane");
    SetClientSize(640, 417);
    SetPosition(FormPosition::ScreenCenter);
    bar.SetBounds(0, 0, 177, 417);
    bar.SetOrientation(Orientation::Vertical);
    bar.SetButtonSize(177, 40);
    scanButton.SetCaption("&Scan Registry");
    backupButton.SetCaption("Backup Registry");
    pages.SetBounds(177, 0, 463, 417);
    pages.SetTabsVisible(false);
    group.SetBounds(8, 8, 447, 200);
    group.SetCaption("Scanning Items");
    list.SetBounds(8, 20, 430, 170);
    list.SetCheckBoxes(true);
    list.SetRowSelect(true);
    list.AddColumn("Scanning Subject Name", 190);
    list.AddColumn("Currently Scanning", 193);
    list.AddColumn("Errors", 70, Alignment::Right);
    start.SetBounds(8, 220, 100, 25);
    start.SetCaption("&Start Scan");
    check.SetBounds(120, 220, 150, 20);
    check.SetCaption("&Log scanning");
    edit.SetBounds(8, 260, 200, 21);
    combo.SetBounds(220, 260, 120, 21);
    combo.SetItems({"Disabled", "Enabled"});
    label.SetBounds(8, 300, 200, 16);
    label.SetCaption("&Backup/Restore folder");
    memo.SetBounds(8, 8, 300, 100);
    date.SetBounds(8, 120, 120, 21);
  }
  ToolBar bar{this, "MainToolbar"};
  ToolButton scanButton{&bar, "toolRegScan"};
  ToolButton backupButton{&bar, "toolRegBackup"};
  PageControl pages{this, "MainPage"};
  TabSheet scanPage{&pages, "tabRegScan"};
  TabSheet backupPage{&pages, "tabBackup"};
  GroupBox group{&scanPage, "grbScanItems"};
  ListView list{&group, "lvScanRegItems"};
  Button start{&scanPage, "btnStartScan"};
  CheckBox check{&scanPage, "chkLogScanning"};
  Edit edit{&scanPage, "edBackupFolder"};
  ComboBox combo{&scanPage, "cbStartup"};
  Label label{&scanPage, "lblBackupFolder"};
  Memo memo{&backupPage, "BackupMemo"};
  DatePicker date{&backupPage, "DTPicker"};
  Timer timer{this, "tmrSchedule"};
};

class Win32BindingTest : public ::testing::Test {
 protected:
  // ProcessMessages after Show lets the native windows be created and settle before a test queries
  // them.
  void SetUp() override {
    if (!DisplayAvailable()) GTEST_SKIP() << "no display to create windows on";
    app_ = std::make_unique<RecordingApplication>();
    app_->SetTitle("Quorvane");
    form_ = std::make_unique<SampleForm>();
    form_->Show();
    app_->ProcessMessages();
  }
  void TearDown() override {
    // The form is destroyed before the application, while WindowOf can still map it to its native
    // window.
    form_.reset();
    app_.reset();
  }

  // Returns null for controls that have no peer, such as the timer.
  HWND Native(const Control& control) const {
    win32::Peer* peer = app_->WindowOf(*form_)->PeerOf(&control);
    return peer == nullptr ? nullptr : peer->Handle();
  }
  static std::string ClassOf(HWND window) {
    wchar_t name[64] = {};
    // Class names longer than 63 characters are truncated by the 64-character buffer.
    GetClassNameW(window, name, 64);
    return Narrow(name);
  }
  // Reads the native list directly. Native column 0 is the caption and column n + 1 is the model's
  // sub-item n, so SetSubItem(0, ...) appears as CellText(row, 1).
  std::string CellText(int row, int column) const {
    wchar_t text[256] = {};
    ListView_GetItemText(Native(form_->list), row, column, text, 256);
    return Narrow(text);
  }
  // Returns false if the condition does not hold within 5 seconds.
  bool PumpUntil(const std::function<bool()>& done) {
    return app_->ProcessMessagesUntil(done, milliseconds(5000));
  }

  std::unique_ptr<RecordingApplication> app_;
  std::unique_ptr<SampleForm> form_;
};

TEST_F(Win32BindingTest, EachModelHasItsNativeControl) {
  struct Case {
    const Control* control;
    const char* className;
  };
  for (const Case& c : {Case{&form_->list, "SysListView32"}, Case{&form_->start, "Button"},
                        Case{&form_->check, "Button"}, Case{&form_->edit, "Edit"},
                        Case{&form_->combo, "ComboBox"}, Case{&form_->label, "Static"},
                        Case{&form_->memo, "Edit"}, Case{&form_->date, "SysDateTimePick32"}}) {
    HWND window = Native(*c.control);
    ASSERT_NE(window, nullptr) << c.control->Name();
    EXPECT_EQ(ClassOf(window), c.className) << c.control->Name();
  }
  // The memo and the edit both map to the Edit class. A timer has no window at all.
  EXPECT_EQ(Native(form_->timer), nullptr) << "a timer has no window";
  EXPECT_EQ(win32::WindowText(Native(form_->start)), "&Start Scan");
  HWND main = app_->HandleOf(*form_);
  EXPECT_EQ(win32::WindowText(main), "Quorvane");
  RECT client;
  GetClientRect(main, &client);
  // The native client area matches the size given to SetClientSize.
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 417);
}

// Each setter is checked with no message pumping in between, so the natives are expected to change
// during the call itself.
TEST_F(Win32BindingTest, ModelChangesReachTheNatives) {
  form_->start.SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(Native(form_->start)));
  form_->start.SetCaption("St&op Scan");
  EXPECT_EQ(win32::WindowText(Native(form_->start)), "St&op Scan");
  form_->check.SetChecked(true);
  EXPECT_EQ(SendMessageW(Native(form_->check), BM_GETCHECK, 0, 0), BST_CHECKED);
  form_->combo.SetItemIndex(1);
  EXPECT_EQ(SendMessageW(Native(form_->combo), CB_GETCURSEL, 0, 0), 1);
  form_->memo.Append("Backup Started...");
  form_->memo.Append("Backing Up: HKEY_USERS");
  EXPECT_EQ(win32::WindowText(Native(form_->memo)), "Backup Started...\r\nBacking Up: HKEY_USERS");
  form_->label.SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(Native(form_->label)));
}

TEST_F(Win32BindingTest, OnlyTheActivePageIsShown) {
  EXPECT_TRUE(IsWindowVisible(Native(form_->scanPage)));
  EXPECT_FALSE(IsWindowVisible(Native(form_->backupPage)));
  form_->pages.SetActivePage(form_->backupPage);
  EXPECT_FALSE(IsWindowVisible(Native(form_->scanPage)));
  EXPECT_TRUE(IsWindowVisible(Native(form_->backupPage)));
  EXPECT_TRUE(IsWindowVisible(Native(form_->memo)));
  EXPECT_FALSE(IsWindowVisible(Native(form_->list))) << "hidden with its page";
}

TEST_F(Win32BindingTest, ToolButtonsStackDownAVerticalBar) {
  RECT first, second;
  GetWindowRect(Native(form_->scanButton), &first);
  GetWindowRect(Native(form_->backupButton), &second);
  // The bar's 40-pixel button height sets the vertical spacing, and the bar's 177-pixel width sets
  // each button's width.
  EXPECT_EQ(second.top - first.top, 40);
  EXPECT_EQ(first.right - first.left, 177);
  int clicks = 0;
  form_->backupButton.OnClick = [&] { ++clicks; };
  SendMessageW(Native(form_->backupButton), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Win32BindingTest, LaterControlsLieOverEarlierOnesAndTabFollowsTheModelOrder) {
  // The label was made after the list's group: it is above it.
  bool above = false;
  HWND group = Native(form_->group);
  // GW_HWNDPREV walks up the z-order from the group, so finding the label on the way means the
  // label lies above the group.
  for (HWND w = GetWindow(group, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
    above |= w == Native(form_->label);
  }
  EXPECT_TRUE(above);
  SetForegroundWindow(app_->HandleOf(*form_));
  SetFocus(Native(form_->start));
  PostMessageW(Native(form_->start), WM_KEYDOWN, VK_TAB, 0);
  app_->ProcessMessages();
  EXPECT_EQ(GetFocus(), Native(form_->check)) << "the control declared next";
  SetFocus(Native(form_->combo));
  PostMessageW(Native(form_->combo), WM_KEYDOWN, VK_TAB, 0);
  app_->ProcessMessages();
  // From the combo box, Tab skips the label and the controls on the hidden page and wraps round to
  // the first tool button.
  EXPECT_EQ(GetFocus(), Native(form_->scanButton)) << "past the label and the hidden page, round to the first";
}

TEST_F(Win32BindingTest, ListRowsChecksAndSelectionAreMirrored) {
  ListView& list = form_->list;
  ListItem& row = list.Add("Shared DLLs");
  row.SetSubItem(0, "Registry of shared libraries");
  row.SetSubItem(1, "0");
  row.SetChecked(true);
  list.Add("COM/ActiveX");
  HWND native = Native(list);
  // Appended rows reach the native list only at a later flush, so PumpUntil waits for them.
  EXPECT_EQ(ListView_GetItemCount(native), 0) << "appended rows wait for the next flush";
  EXPECT_TRUE(PumpUntil([&] { return ListView_GetItemCount(native) == 2; }));
  // The native header has one column for each AddColumn call.
  EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(native)), 3);
  EXPECT_TRUE(ListView_GetCheckState(native, 0));
  EXPECT_FALSE(ListView_GetCheckState(native, 1));
  // Unlike added rows, selection and deletion reach the native list at once.
  list.SetItemIndex(1);
  EXPECT_EQ(ListView_GetNextItem(native, -1, LVNI_SELECTED), 1);
  list.Delete(0);
  EXPECT_EQ(ListView_GetItemCount(native), 1);
  EXPECT_EQ(CellText(0, 0), "COM/ActiveX");
}

// Rows added one by one go into the native list at the next flush: what the user
// did there (the focused row, the scroll place) stays, and texts still held
// back follow their rows when a sorted insert moves them down.
TEST_F(Win32BindingTest, AddedRowsAreInsertedWithoutRebuildingTheNativeList) {
  ListView& list = form_->list;
  HWND native = Native(list);
  // Adds 40 rows, Key100 to Key139, each with a first sub-item.
  for (int row = 0; row < 40; ++row) list.Add("Key" + std::to_string(100 + row)).SetSubItem(0, "x");
  form_->Repaint();
  ListView_SetItemState(native, 3, LVIS_FOCUSED, LVIS_FOCUSED);
  ListView_EnsureVisible(native, 39, FALSE);
  const int top = ListView_GetTopIndex(native);
  ASSERT_GT(top, 0) << "the list must be long enough to scroll";
  // Appending Key140 gives 41 rows, and the focused row and the top index are unchanged, so the
  // native list was not rebuilt.
  list.Add("Key140").SetSubItem(0, "appended");
  form_->Repaint();
  EXPECT_EQ(ListView_GetItemCount(native), 41);
  EXPECT_EQ(ListView_GetNextItem(native, -1, LVNI_FOCUSED), 3);
  EXPECT_EQ(ListView_GetTopIndex(native), top);

  test::CaseInsensitiveLocale locale;
  // The case-insensitive test locale is installed so that sorting goes through a known order.
  ScopedPlatform platform{PlatformServices{.locale = &locale}};
  // Row 5 (Key105) gets a text that is still held back when the sorted insert happens.
  list.Item(5).SetSubItem(0, "held");
  list.SetSortedByCaption(true);
  // Key000 sorts before every existing row, so it is inserted at row 0 and every other row moves
  // down one place. Key105 goes to row 6 with its held text, and Key140 goes to row 41.
  list.Add("Key000").SetSubItem(0, "first");
  EXPECT_TRUE(PumpUntil([&] { return CellText(0, 1) == "first"; }));
  EXPECT_EQ(CellText(0, 0), "Key000");
  EXPECT_EQ(CellText(6, 0), "Key105");
  EXPECT_EQ(CellText(6, 1), "held");
  EXPECT_EQ(CellText(41, 1), "appended");
}

// The native list reads the texts from the model when it paints: a cell whose
// text changes thousands of times a second is painted again once, at the
// next flush.
TEST_F(Win32BindingTest, FastCellTextsArePaintedOnceTheyRest) {
  ListItem& row = form_->list.Add("Shared DLLs");
  row.SetSubItem(0, "start");
  form_->Repaint();
  ASSERT_EQ(CellText(0, 1), "start");
  HWND native = Native(form_->list);
  // 2000 updates to one cell mark nothing for painting. CellText still shows the latest text,
  // because the native list reads it from the model.
  for (int key = 0; key < 2000; ++key) row.SetSubItem(0, "HKLM\\SOFTWARE\\Key" + std::to_string(key));
  EXPECT_FALSE(GetUpdateRect(native, nullptr, FALSE)) << "nothing painted again while the texts change";
  EXPECT_EQ(CellText(0, 1), "HKLM\\SOFTWARE\\Key1999");
  // FlushNow marks the changed row for painting, while Repaint paints everything at once, so no
  // update region remains.
  app_->WindowOf(*form_)->FlushNow();
  EXPECT_TRUE(GetUpdateRect(native, nullptr, FALSE)) << "the row is painted again at the flush";
  row.SetSubItem(1, "3");
  form_->Repaint();  // paints at once, held-back rows included
  EXPECT_FALSE(GetUpdateRect(native, nullptr, FALSE));
  EXPECT_EQ(CellText(0, 2), "3");
}

TEST_F(Win32BindingTest, TheUsersActionsReachTheModelsAndTheirHandlers) {
  ListView& list = form_->list;
  list.Add("a");
  list.Add("b");
  form_->Repaint();  // the rows on the screen, where the user can click them
  Texts events;
  list.OnItemChecked = [&](ListItem& item) { events.push_back("checked " + item.Caption()); };
  list.OnSelectionChange = [&] { events.push_back("selected " + std::to_string(list.ItemIndex())); };
  form_->start.OnClick = [&] { events.push_back("start"); };
  form_->check.OnClick = [&] { events.push_back(form_->check.Checked() ? "log on" : "log off"); };
  form_->edit.OnChange = [&] { events.push_back("edit " + form_->edit.Text()); };
  form_->combo.OnChange = [&] { events.push_back("combo " + form_->combo.SelectedText()); };

  HWND native = Native(list);
  // Each native action below stands in for the user's, and the expected event list gives the order
  // in which the model's handlers run.
  ListView_SetCheckState(native, 1, TRUE);  // as a click on the box does
  ListView_SetItemState(native, 0, LVIS_SELECTED, LVIS_SELECTED);
  SendMessageW(Native(form_->start), BM_CLICK, 0, 0);
  SendMessageW(Native(form_->check), BM_CLICK, 0, 0);
  SetWindowTextW(Native(form_->edit), L"D:\\B");
  HWND combo = Native(form_->combo);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  EXPECT_EQ(events, (Texts{"checked b", "selected 0", "start", "log on", "edit D:\\B", "combo Enabled"}));
  EXPECT_TRUE(list.Item(1).Checked());
  EXPECT_EQ(form_->edit.Text(), "D:\\B");
}

// The marks are the model's: a click on a check box or the space bar turns
// the row's mark once, whether or not the native list says so itself.
TEST_F(Win32BindingTest, AClickOrTheSpaceBarTurnsARowsMarkOnce) {
  ListView& list = form_->list;
  list.Add("alpha");
  list.Add("beta");
  form_->Repaint();
  Texts events;
  list.OnItemChecked = [&](ListItem& item) {
    events.push_back(item.Caption() + (item.Checked() ? " on" : " off"));
  };
  HWND native = Native(list);
  RECT bounds{};
  ASSERT_TRUE(ListView_GetItemRect(native, 1, &bounds, LVIR_BOUNDS));
  LVHITTESTINFO hit{};
  // Moves right across the row's first 40 pixels until the hit test finds row 1's check box.
  for (hit.pt = {bounds.left, (bounds.top + bounds.bottom) / 2}; hit.pt.x < bounds.left + 40; ++hit.pt.x) {
    if (ListView_SubItemHitTest(native, &hit) == 1 && (hit.flags & LVHT_ONITEMSTATEICON) != 0) break;
  }
  ASSERT_NE(hit.flags & LVHT_ONITEMSTATEICON, 0u) << "no check box found on the row";
  const LPARAM at = MAKELPARAM(hit.pt.x, hit.pt.y);
  SendMessageW(native, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(native, WM_LBUTTONUP, 0, at);
  // Pumps for 100 ms whatever happens, so that a second toggle of the mark would have time to show
  // up.
  app_->ProcessMessagesUntil([] { return false; }, milliseconds(100));
  EXPECT_EQ(events, Texts{"beta on"});
  EXPECT_TRUE(ListView_GetCheckState(native, 1));

  ListView_SetItemState(native, 0, LVIS_FOCUSED, LVIS_FOCUSED);
  // The space bar on the focused row turns its mark once.
  SendMessageW(native, WM_KEYDOWN, VK_SPACE, 0);
  app_->ProcessMessagesUntil([] { return false; }, milliseconds(100));
  EXPECT_EQ(events, (Texts{"beta on", "alpha on"}));

  LVFINDINFOW typed{};
  typed.flags = LVFI_STRING | LVFI_PARTIAL;
  typed.psz = L"BE";
  // A partial search ignores case, so "BE" finds "beta".
  EXPECT_EQ(ListView_FindItem(native, -1, &typed), 1) << "typing a caption's first letters finds its row";
}

TEST_F(Win32BindingTest, AnErrorInAHandlerGoesToTheErrorDisplay) {
  // The exception thrown by the handler is caught within the click's dispatch and shown as an
  // error box, with a period added to its text.
  form_->start.OnClick = [] { throw std::runtime_error("Invalid data type"); };
  SendMessageW(Native(form_->start), BM_CLICK, 0, 0);
  ASSERT_EQ(app_->boxes, Texts{"Invalid data type."});
  EXPECT_EQ(app_->kinds[0], MessageKind::Error);
}

TEST_F(Win32BindingTest, TimersTickThroughTheMessageLoop) {
  int ticks = 0;
  form_->timer.SetInterval(20);
  form_->timer.OnTimer = [&] {
    // The handler disables the timer at its third tick. The extra 100 ms pump afterwards shows
    // that no fourth tick comes.
    if (++ticks == 3) form_->timer.SetTimerEnabled(false);
  };
  form_->timer.SetTimerEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return ticks == 3; }));
  app_->ProcessMessagesUntil([] { return false; }, milliseconds(100));
  EXPECT_EQ(ticks, 3) << "stopped by its own handler";
}

TEST_F(Win32BindingTest, AWorkersCallsRunOnTheUiThreadInOrder) {
  const auto uiThread = std::this_thread::get_id();
  Texts ran;
  std::atomic<bool> sent{false};
  // The worker's calls run only while the UI thread pumps messages. The flag is set once Send has
  // returned, and the recorded order shows that the posted call ran first.
  std::thread worker([&] {
    app_->Post([&] { ran.push_back(std::this_thread::get_id() == uiThread ? "post on ui" : "post elsewhere"); });
    app_->Send([&] { ran.push_back("send"); });
    sent = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return sent.load(); }));
  worker.join();
  EXPECT_EQ(ran, (Texts{"post on ui", "send"}));
}

class SampleDialog : public Form {
 public:
  explicit SampleDialog(Form* owner) : Form("fmAddItem", owner) {
    SetBorder(BorderStyle::ToolWindow);
    SetPosition(FormPosition::OwnerCenter);
    SetClientSize(300, 100);
    SetAlphaBlend(230);
    ok.SetBounds(10, 60, 80, 25);
    ok.SetCaption(" &OK");
    ok.SetModalResult(ModalResult::Ok);
    ok.SetDefault(true);
  }
  Button ok{this, "btnOK"};
};

TEST_F(Win32BindingTest, ModalFormsDisableTheirOwnerUntilClosed) {
  SampleDialog dialog(form_.get());
  HWND owner = app_->HandleOf(*form_);
  bool ownerDisabled = false;
  // The posted call runs inside ShowModal's message loop. It records whether the owner is disabled
  // and then clicks OK, which ends the modal loop with Ok.
  app_->Post([&] {
    ownerDisabled = !IsWindowEnabled(owner);
    win32::Peer* ok = app_->WindowOf(dialog)->PeerOf(&dialog.ok);
    SendMessageW(ok->Handle(), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(dialog.ShowModal(), ModalResult::Ok);
  EXPECT_TRUE(ownerDisabled);
  // After the dialog closes, the owner is enabled again and the dialog is hidden.
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindowVisible(app_->HandleOf(dialog)));
  // The same dialog is shown a second time, and closing it by its window's close message gives
  // Cancel.
  app_->Post([&] { PostMessageW(app_->HandleOf(dialog), WM_CLOSE, 0, 0); });
  EXPECT_EQ(dialog.ShowModal(), ModalResult::Cancel) << "the close box";
}

class TrayForm : public Form {
 public:
  TrayForm() : Form("fmTray") {
    SetClientSize(200, 100);
    tray.SetHint("Quorvane");
    tray.SetMinimizeToTray(true);
    tray.SetVisible(true);
  }
  TrayIcon tray{this, "TrayIcon"};
};

TEST_F(Win32BindingTest, MinimisingToTheTrayHidesTheFormAndAClickBringsItBack) {
  TrayForm form;
  int clicks = 0;
  form.tray.OnClick = [&] { ++clicks; };
  form.Show();
  HWND window = app_->HandleOf(form);
  // A minimise message is sent straight to the window, and the form hides itself because the icon
  // minimises to the tray.
  SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(IsWindowVisible(window));
  // A left-button-up on the tray icon counts as a click, which shows the form again and runs
  // OnClick once.
  SendMessageW(window, win32::FormWindow::kTrayMessage, 1, WM_LBUTTONUP);
  EXPECT_TRUE(form.Visible());
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(clicks, 1);
}

TEST_F(Win32BindingTest, ClosingTheMainWindowEndsTheRun) {
  // The close message is posted before Run, so Run's loop handles it and returns with the
  // application terminated.
  PostMessageW(app_->HandleOf(*form_), WM_CLOSE, 0, 0);
  app_->Run(*form_);
  EXPECT_TRUE(app_->Terminated());
  EXPECT_FALSE(IsWindowVisible(app_->HandleOf(*form_)));
}

TEST_F(Win32BindingTest, AFormGoneTakesItsWindowAlong) {
  HWND main = app_->HandleOf(*form_);
  HWND list = Native(form_->list);
  // Destroying the form destroys its native window and every child window.
  form_.reset();
  EXPECT_FALSE(IsWindow(list));
  EXPECT_FALSE(IsWindow(main));
}

// The label is declared after the picture, so it lies above it. It is transparent, with black text
// on a red picture.
class BannerForm : public Form {
 public:
  BannerForm() : Form("fmBanner") {
    SetClientSize(200, 60);
    banner.SetBounds(0, 0, 200, 60);
    banner.SetPicture(Bitmap(200, 60, Rgb(200, 0, 0)));
    title.SetBounds(10, 10, 150, 30);
    title.SetTransparent(true);
    title.SetTextColor(Rgb(0, 0, 0));
    title.SetCaption("WWWWWWWWWW");
  }
  Image banner{this, "imgBanner"};
  Label title{this, "lblTitle"};
};

TEST_F(Win32BindingTest, ASeeThroughLabelShowsThePictureBelowItsText) {
  BannerForm form;
  form.Show();
  // Pumps for 200 ms so the form and the label are painted before their pixels are read.
  app_->ProcessMessagesUntil([] { return false; }, milliseconds(200));
  HWND label = app_->WindowOf(form)->PeerOf(&form.title)->Handle();
  HWND image = app_->WindowOf(form)->PeerOf(&form.banner)->Handle();
  ASSERT_TRUE(IsWindowVisible(label));
  // Above the picture: found when walking up the z-order from the picture.
  bool above = false;
  for (HWND w = GetWindow(image, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) above |= w == label;
  EXPECT_TRUE(above);
  HDC dc = GetDC(label);
  int red = 0, dark = 0;
  // Samples every other pixel of the label's 150 x 30 area, 75 x 15 = 1125 points. Pure red means
  // the picture shows through the label, and all channels below 60 means text was drawn there.
  for (int x = 0; x < 150; x += 2) {
    for (int y = 0; y < 30; y += 2) {
      const COLORREF pixel = GetPixel(dc, x, y);
      if (pixel == RGB(200, 0, 0)) ++red;
      if (GetRValue(pixel) < 60 && GetGValue(pixel) < 60 && GetBValue(pixel) < 60) ++dark;
    }
  }
  ReleaseDC(label, dc);
  EXPECT_GT(red, 100) << "the picture shows through";
  EXPECT_GT(dark, 5) << "the text is drawn";
}

TEST(MessageBoxStyles, IconAndButtonsByKind) {
  struct Case {
    MessageKind kind;
    MessageButtons buttons;
    UINT style;
  };
  for (const Case& c : {Case{MessageKind::Error, MessageButtons::Ok, MB_OK | MB_ICONERROR},
                        Case{MessageKind::Confirmation, MessageButtons::YesNo, MB_YESNO | MB_ICONQUESTION},
                        Case{MessageKind::Information, MessageButtons::Ok, MB_OK | MB_ICONINFORMATION},
                        Case{MessageKind::Warning, MessageButtons::Ok, MB_OK | MB_ICONWARNING},
                        Case{MessageKind::Plain, MessageButtons::Ok, MB_OK}}) {
    EXPECT_EQ(MessageBoxStyle(c.kind, c.buttons), c.style);
  }
  EXPECT_EQ(MessageBoxAnswer(IDYES, MessageButtons::YesNo), MessageAnswer::Yes);
  EXPECT_EQ(MessageBoxAnswer(IDNO, MessageButtons::YesNo), MessageAnswer::No);
  // A return value of 0 from the native message box, which means it failed, must be read as No,
  // never Yes.
  EXPECT_EQ(MessageBoxAnswer(0, MessageButtons::YesNo), MessageAnswer::No) << "a failed box is not a Yes";
}

}  // namespace
}  // namespace qv
