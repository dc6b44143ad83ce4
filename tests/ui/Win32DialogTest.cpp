// Modal dialogs on real native windows (under Wine on Linux): centred on
// their owner, Alt and the "&" key of a caption through the real message
// loop, and the keyboard's context-menu key on a list. Needs a display;
// skipped without one.
#include <gtest/gtest.h>

#include "ui/win32/Win32Util.h"  // windows.h before commctrl.h

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "ui/Controls.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Binding.h"

namespace qv {
namespace {

bool CanMakeWindows() {
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (probe != nullptr) DestroyWindow(probe);
  return probe != nullptr;
}

class OwnerForm : public Form {
 public:
  OwnerForm() : Form("fmOwner") {
    SetCaption("Owner");
    SetClientSize(640, 417);
    SetBounds(40, 30, 640, 417);
    list.SetBounds(8, 8, 300, 200);
    list.AddColumn("Location", 280);
    list.Add("HKLM\\SOFTWARE\\A");
    list.SetPopup(&menu);
    menu.Add("Ignore this key", [] {});
  }
  ListView list{this, "lvScanResult"};
  PopupMenu menu{this, "FindingsPopup"};
};

class EntryDialog : public Form {
 public:
  explicit EntryDialog(Form* owner) : Form("fmEntry", owner) {
    SetCaption("Add registry key to ignore list");
    SetBorder(BorderStyle::Dialog);
    SetPosition(FormPosition::OwnerCenter);
    SetClientSize(320, 120);
    label.SetBounds(8, 8, 100, 16);
    label.SetCaption("&Name");
    label.FocusControl = &edit;
    edit.SetBounds(8, 28, 300, 21);
    check.SetBounds(8, 56, 200, 20);
    check.SetCaption("&Log scanning");
    ok.SetBounds(150, 86, 75, 25);
    ok.SetCaption(" &OK");
    ok.SetModalResult(ModalResult::Ok);
  }
  Label label{this, "lblName"};
  Edit edit{this, "edContent"};
  CheckBox check{this, "chkLog"};
  Button ok{this, "btnOK"};
};

class Win32DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanMakeWindows()) GTEST_SKIP() << "no display to create windows on";
    app_ = std::make_unique<Win32Application>();
    owner_ = std::make_unique<OwnerForm>();
    owner_->Show();
    app_->ProcessMessages();
  }
  void TearDown() override {
    owner_.reset();
    app_.reset();
  }
  // Runs check once the message queue is idle (a timer comes last).
  void WhenIdle(const std::function<void()>& check) {
    auto id = std::make_shared<TimerId>();
    *id = app_->StartTimer(30, [this, id, check] {
      app_->StopTimer(*id);
      check();
    });
  }
  HWND Native(const Form& form, const Control& control) const {
    return app_->WindowOf(form)->PeerOf(&control)->Handle();
  }

  std::unique_ptr<Win32Application> app_;
  std::unique_ptr<OwnerForm> owner_;
};

POINT Centre(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST_F(Win32DialogTest, AModalDialogIsCentredOnItsOwnerAndAnswersItsAltKeys) {
  EntryDialog dialog(owner_.get());
  POINT ownerCentre{}, dialogCentre{};
  bool checked = false, editFocused = false, ownerDisabled = false;
  app_->Post([&] {
    HWND window = app_->HandleOf(dialog);
    ownerCentre = Centre(app_->HandleOf(*owner_));
    dialogCentre = Centre(window);
    ownerDisabled = !IsWindowEnabled(app_->HandleOf(*owner_));
    // As the keyboard delivers them: queued, through the message loop.
    PostMessageW(window, WM_SYSCHAR, 'l', 0);
    PostMessageW(window, WM_SYSCHAR, 'N', 0);
    WhenIdle([&] {
      checked = dialog.check.Checked();
      editFocused = GetFocus() == Native(dialog, dialog.edit);
      PostMessageW(app_->HandleOf(dialog), WM_SYSCHAR, 'o', 0);
    });
  });
  EXPECT_EQ(dialog.ShowModal(), ModalResult::Ok) << "Alt+O pressed \" &OK\"";
  EXPECT_TRUE(ownerDisabled);
  EXPECT_NEAR(dialogCentre.x, ownerCentre.x, 1);
  EXPECT_NEAR(dialogCentre.y, ownerCentre.y, 1);
  EXPECT_TRUE(checked) << "Alt+L clicked \"&Log scanning\"";
  EXPECT_TRUE(editFocused) << "Alt+N gave the label's box the focus";
}

TEST_F(Win32DialogTest, TheContextMenuKeyOpensTheListsMenu) {
  bool prepared = false;
  std::atomic<bool> shown{false};
  owner_->menu.OnPopup = [&] { prepared = true; };
  owner_->list.SetItemIndex(0);
  HWND list = Native(*owner_, owner_->list);
  HWND form = app_->HandleOf(*owner_);
  // The menu runs a loop of its own: another thread looks for it and ends it
  // as the system does for a window that loses the mouse (WM_CANCELMODE).
  std::thread watcher([&] {
    for (int look = 0; look < 50 && !shown; ++look) {
      shown = FindWindowW(L"#32768", nullptr) != nullptr;
      Sleep(100);
    }
    SendMessageTimeoutW(form, WM_CANCELMODE, 0, 0, SMTO_NORMAL, 5000, nullptr);
  });
  app_->Post([&] {
    // What DefWindowProc makes of Shift+F10 or the context-menu key.
    SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(-1, -1));
  });
  app_->ProcessMessagesUntil([&] { return prepared && shown; }, std::chrono::milliseconds(6000));
  watcher.join();
  EXPECT_TRUE(prepared) << "the menu's commands were prepared";
  EXPECT_TRUE(shown) << "the menu was shown";
}

}  // namespace
}  // namespace qv
