// The other control models: buttons and their groups, edit and list boxes,
// pages, tool bars, timers on the fake clock, pictures, menus, dates.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using Texts = std::vector<std::string>;
using std::chrono::milliseconds;

// Radio buttons exclude each other only among siblings of the same parent. Checking day and then
// clicking daily clears day, while other on the right panel stays checked. A second click on the
// checked button leaves it checked.
TEST(RadioButtons, ExcludeEachOtherWithinTheirParentOnly) {
  Panel left{nullptr}, right{nullptr};
  RadioButton day{&left, "radDay"}, daily{&left, "radDaily"}, other{&right, "radOther"};
  other.SetChecked(true);
  day.SetChecked(true);
  daily.Click();
  EXPECT_FALSE(day.Checked());
  EXPECT_TRUE(daily.Checked());
  EXPECT_TRUE(other.Checked()) << "another parent, another group";
  daily.Click();
  EXPECT_TRUE(daily.Checked()) << "a click never clears a radio button";
}

// SetChecked from code runs no handler. Click toggles the state before OnClick runs, so after
// SetChecked(true) the two clicks record false and then true.
TEST(CheckBoxes, ClickTogglesBeforeTheHandlerAndCodeRunsNoHandler) {
  CheckBox box{nullptr, "chkEnableScheduler"};
  std::vector<bool> seen;
  box.OnClick = [&] { seen.push_back(box.Checked()); };
  box.SetChecked(true);
  EXPECT_TRUE(seen.empty());
  box.Click();
  box.Click();
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// OnChange follows every real change of the text, whether made by code or by the user. Setting the
// text it already has runs nothing, which is why ok stays disabled after the second empty text.
TEST(EditBoxes, OnChangeRunsForEveryChangeOfTheText) {
  Edit box{nullptr, "edContent"};
  Button ok{nullptr, "btnOK"};
  box.OnChange = [&] { ok.SetEnabled(!box.Text().empty()); };
  box.SetText("HKLM\\Software");  // filled by code
  box.UserSetText("");
  EXPECT_FALSE(ok.Enabled());
  box.SetText("");  // unchanged: no call
  box.SetText("x");
  EXPECT_TRUE(ok.Enabled());
}

// btnOK has both a modal result and a handler, so the test can show that the handler still runs
// when the click also closes the form.
class FormWithButtons : public Form {
 public:
  FormWithButtons() : Form("fmAddItem") {
    btnOK.SetModalResult(ModalResult::Ok);
    btnOK.OnClick = [this] { accepted = true; };
  }
  Panel bar{this, "pnlBar"};
  Button btnOK{&bar, "btnOK"};
  Button btnPlain{&bar, "btnPlain"};
  bool accepted = false;
};

TEST(Buttons, AModalResultButtonClosesItsFormAfterItsHandler) {
  HeadlessApplication app;
  FormWithButtons form;
  // The queued callback runs while ShowModal is active, on the form being shown. A button without
  // a modal result leaves the result at None.
  app.QueueModal([](Form& shown) {
    auto& dialog = static_cast<FormWithButtons&>(shown);
    dialog.btnPlain.Click();
    EXPECT_EQ(dialog.GetModalResult(), ModalResult::None);
    dialog.btnOK.Click();
  });
  EXPECT_EQ(form.ShowModal(), ModalResult::Ok);
  EXPECT_TRUE(form.accepted);
}

TEST(TextLists, DeletingAnItemKeepsTheSelectionOnItsItem) {
  struct Case {
    int selected, deleted, expected;
  };
  // Each case gives the selection, the deleted row and the expected selection. Deleting row 0
  // while row 2 is selected moves the selection to 1, where "c" now is. Deleting a row below the
  // selection keeps the index. Deleting the selected row clears it to -1, and no selection stays
  // -1.
  for (const Case& c : {Case{2, 0, 1}, Case{0, 2, 0}, Case{1, 1, -1}, Case{-1, 0, -1}}) {
    ComboBox box{nullptr};
    box.SetItems({"a", "b", "c"});
    box.SetItemIndex(c.selected);
    box.Delete(c.deleted);
    EXPECT_EQ(box.ItemIndex(), c.expected) << "selected " << c.selected << ", deleted " << c.deleted;
  }
}

TEST(TextLists, SelectionRangeAndHandlers) {
  ListBox box{nullptr, "lbRestorePoint"};
  Texts events;
  box.OnChange = [&] { events.push_back("change " + box.SelectedText()); };
  box.OnClick = [&] { events.push_back("click"); };
  EXPECT_EQ(box.SelectedText(), "");
  box.Add("12-31-2010  09.00.00");
  box.Add("01-15-2011  10.00.00");
  // With two items, index 2 and index -2 are both out of range.
  EXPECT_THROW(box.SetItemIndex(2), std::out_of_range);
  EXPECT_THROW(box.SetItemIndex(-2), std::out_of_range);
  box.SetItemIndex(1);
  EXPECT_TRUE(events.empty()) << "code runs no handler";
  // Selecting row 1, which is already selected, gives only "click". Selecting row 0 gives "change"
  // before "click", and the change handler already sees the new text.
  box.UserSelect(1);
  box.UserSelect(0);
  EXPECT_EQ(events, (Texts{"click", "change 12-31-2010  09.00.00", "click"}));
  EXPECT_EQ(box.IndexOf("01-15-2011  10.00.00"), 1);
  // Replacing the items resets the selection to -1.
  box.SetItems({"x"});
  EXPECT_EQ(box.ItemIndex(), -1);
  box.Clear();
  EXPECT_EQ(box.Count(), 0);
}

TEST(Memos, LinesAreAppendedAndJoinedWithCrLf) {
  Memo memo{nullptr, "BackupMemo"};
  memo.Append("Backup Started...");
  memo.Append("Backing Up: HKEY_CURRENT_USER");
  // Lines are joined with CRLF, with no line end after the last line.
  EXPECT_EQ(memo.Text(), "Backup Started...\r\nBacking Up: HKEY_CURRENT_USER");
  memo.Clear();
  EXPECT_EQ(memo.Text(), "");
}

TEST(Pages, TheFirstPageIsActiveAndOnlyOwnPagesCanBeShown) {
  PageControl pages{nullptr, "MainPage"};
  EXPECT_EQ(pages.ActivePage(), nullptr);
  TabSheet scan{&pages, "tabRegScan"}, backup{&pages, "tabBackup"};
  // A plain Control inside the PageControl is not a page, so PageCount() is 3 and restore has
  // index 2.
  Control notAPage{&pages, "lblNote"};
  auto restore = std::make_unique<TabSheet>(&pages, "tabRestore");
  EXPECT_EQ(pages.PageCount(), 3);
  EXPECT_EQ(pages.ActivePage(), &scan);
  EXPECT_EQ(restore->PageIndex(), 2);
  PageControl otherPages{nullptr};
  TabSheet foreign{&otherPages};
  // Only a page of this control can be made active; a page of otherPages throws.
  EXPECT_THROW(pages.SetActivePage(foreign), std::invalid_argument);
  EXPECT_THROW(pages.SetActivePageIndex(3), std::out_of_range);
  int changes = 0;
  pages.OnChange = [&] { ++changes; };
  pages.UserSelect(2);
  // Selecting the page that is already active does not run OnChange again.
  pages.UserSelect(2);
  EXPECT_EQ(changes, 1);
  // Destroying the active page leaves scan as the active page, and the page count drops to 2.
  restore.reset();  // the active page goes
  EXPECT_EQ(pages.ActivePage(), &scan);
  EXPECT_TRUE(scan.Active());
  EXPECT_EQ(pages.PageCount(), 2);
}

TEST(ToolBars, ButtonIndexIsThePositionAmongTheButtons) {
  ToolBar bar{nullptr, "MainToolbar"};
  ToolButton scan{&bar, "toolRegScan"};
  Control spacer{&bar, "spacer"};
  ToolButton backup{&bar, "toolRegBackup"};
  // Index counts only ToolButtons, so the spacer is skipped and backup gets index 1. A button with
  // no bar has index -1.
  EXPECT_EQ(backup.Index(), 1);
  EXPECT_EQ(&bar.Button(0), &scan);
  EXPECT_THROW(bar.Button(2), std::out_of_range);
  EXPECT_TRUE(scan.Flat());
  ToolButton loose{nullptr};
  EXPECT_EQ(loose.Index(), -1);
}

TEST(ToolBars, ButtonsAreStackedAlongTheBarByIndex) {
  struct Case {
    Orientation orientation;
    int width, height;
    Bounds first, third;
  } cases[] = {
      {Orientation::Vertical, 177, 46, {0, 0, 177, 46}, {0, 92, 177, 46}},
      {Orientation::Horizontal, 23, 22, {0, 0, 23, 22}, {46, 0, 23, 22}},
  };
  // The bar places its buttons relative to itself by their button index, and ignores their own
  // bounds and the bar's own position. With vertical stacking and 46-pixel buttons, the third
  // button (restore, index 2) goes to y = 2 * 46 = 92. With horizontal stacking and 23-pixel
  // buttons, it goes to x = 2 * 23 = 46.
  for (const Case& c : cases) {
    ToolBar bar{nullptr, "MainToolbar"};
    bar.SetBounds(0, 89, 177, 328);
    ToolButton scan{&bar, "toolRegScan"};
    Control spacer{&bar, "spacer"};
    ToolButton backup{&bar, "toolRegBackup"};
    ToolButton restore{&bar, "toolRegRestore"};
    scan.SetBounds(5, 5, 10, 10);
    bar.SetOrientation(c.orientation);
    bar.SetButtonSize(c.width, c.height);
    EXPECT_EQ(scan.PlacedBounds(), c.first) << "the bar places it, whatever its own bounds";
    EXPECT_EQ(restore.PlacedBounds(), c.third) << "a control that is no button takes no place";
    EXPECT_EQ(bar.ButtonBounds(2), c.third);
  }
  ToolButton loose{nullptr};
  loose.SetBounds(3, 4, 50, 20);
  // A button with no bar keeps its own bounds.
  EXPECT_EQ(loose.PlacedBounds(), (Bounds{3, 4, 50, 20}));
}

class TimerTest : public ::testing::Test {
 protected:
  HeadlessApplication app_;
  Timer timer_{nullptr, "tmrSchedule"};
  std::vector<long long> ticks_;
  // Records the fake clock's time in milliseconds at each tick.
  void Record() { ticks_.push_back(app_.Now().count()); }
};

// The timer is enabled at 5000 ms, and the clock then advances to 8500. The tests expect a 1000 ms
// default interval, so ticks fall at 6000, 7000 and 8000; disabling the timer stops any further
// ticks.
TEST_F(TimerTest, TicksEveryIntervalWhileEnabled) {
  timer_.OnTimer = [this] { Record(); };
  app_.AdvanceTime(milliseconds(5000));
  EXPECT_TRUE(ticks_.empty()) << "starts disabled";
  timer_.SetTimerEnabled(true);
  app_.AdvanceTime(milliseconds(3500));
  timer_.SetTimerEnabled(false);
  app_.AdvanceTime(milliseconds(3000));
  EXPECT_EQ(ticks_, (std::vector<long long>{6000, 7000, 8000}));
}

// At the 1000 ms tick the handler disables the timer, moves the clock forward by 300 ms inside its
// own tick, and enables the timer again. The interval restarts at 1300, so the next tick falls at
// 2300, and the clock stops at 2500 before a third one.
TEST_F(TimerTest, AHandlerThatPausesTheTimerRestartsItsInterval) {
  timer_.OnTimer = [this] {
    timer_.SetTimerEnabled(false);
    Record();
    app_.AdvanceTime(milliseconds(300));  // a long tick: a scan pumping messages
    timer_.SetTimerEnabled(true);
  };
  timer_.SetTimerEnabled(true);
  app_.AdvanceTime(milliseconds(2500));
  EXPECT_EQ(ticks_, (std::vector<long long>{1000, 2300}));
}

// Each exception thrown by a handler becomes a message box whose text gets a closing period, and
// the timer keeps running: two ticks in 2000 ms give two boxes.
TEST_F(TimerTest, AFailingTickIsShownAndTheTimerGoesOn) {
  app_.SetTitle("Quorvane");
  timer_.OnTimer = [this] {
    Record();
    throw std::runtime_error("Conversion failed");
  };
  timer_.SetTimerEnabled(true);
  app_.AdvanceTime(milliseconds(2000));
  EXPECT_EQ(ticks_.size(), 2u);
  ASSERT_EQ(app_.MessageBoxes().size(), 2u);
  EXPECT_EQ(app_.MessageBoxes()[0].text, "Conversion failed.");
}

TEST_F(TimerTest, IntervalChangesAndTwoTimersInTimeOrder) {
  Timer fast{nullptr, "fast"};
  fast.SetInterval(400);
  // The fast timer's ticks are stored as negative values so the two timers can be told apart in
  // one list. The expected order, -400, -800, 1000, is the order in time.
  fast.OnTimer = [this] { ticks_.push_back(-app_.Now().count()); };
  timer_.OnTimer = [this] { Record(); };
  timer_.SetTimerEnabled(true);
  fast.SetTimerEnabled(true);
  app_.AdvanceTime(milliseconds(1000));
  EXPECT_EQ(ticks_, (std::vector<long long>{-400, -800, 1000}));
  // An interval of 0 stops the ticking but keeps the timer enabled. A negative interval throws.
  timer_.SetInterval(0);
  EXPECT_FALSE(timer_.Running());
  EXPECT_TRUE(timer_.TimerEnabled());
  EXPECT_THROW(timer_.SetInterval(-1), std::invalid_argument);
}

// Enabling a timer before any application exists throws logic_error and leaves the timer disabled.
// A timer destroyed while enabled gets no ticks afterwards.
TEST(Timers, NeedAnApplicationToRunAndStopWhenDestroyed) {
  Timer orphan{nullptr};
  EXPECT_THROW(orphan.SetTimerEnabled(true), std::logic_error);
  EXPECT_FALSE(orphan.TimerEnabled());
  HeadlessApplication app;
  int ticks = 0;
  {
    Timer timer{nullptr};
    timer.OnTimer = [&] { ++ticks; };
    timer.SetTimerEnabled(true);
  }
  app.AdvanceTime(milliseconds(5000));
  EXPECT_EQ(ticks, 0);
}

TEST(Bitmaps, FillingIsClippedToThePicture) {
  Bitmap picture(4, 3, Rgb(0, 0, 0));
  // FillRect takes x, y, width and height, and clips them to the picture. The first fill covers x
  // >= 2 and y >= 1, so (3,2) is red, even though its height is near the int maximum. The second
  // fill runs from -5 up to but not including 1, so only (0,0) turns blue. (1,0) and (1,1) lie
  // outside both fills and stay black.
  picture.FillRect(2, 1, 1000, 0x7FFFFFFF, Rgb(255, 0, 0));
  picture.FillRect(-5, -5, 6, 6, Rgb(0, 0, 255));
  EXPECT_EQ(picture.Pixel(0, 0), Rgb(0, 0, 255));
  EXPECT_EQ(picture.Pixel(1, 0), Rgb(0, 0, 0));
  EXPECT_EQ(picture.Pixel(3, 2), Rgb(255, 0, 0));
  EXPECT_EQ(picture.Pixel(1, 1), Rgb(0, 0, 0));
  EXPECT_THROW(picture.Pixel(4, 0), std::out_of_range);
  EXPECT_THROW(Bitmap(-1, 2), std::invalid_argument);
}

TEST(Bitmaps, GradientRunsFromTheTopColourToTheBottomColour) {
  Bitmap banner(2, 5);
  // Row 2 of rows 0 to 4 is halfway, so each channel is expected to be the mean of the top and
  // bottom colours, alpha included (128). The last row has exactly the bottom colour.
  banner.VerticalGradient(Rgb(0, 100, 200), Rgb(200, 100, 0, 0));
  EXPECT_EQ(banner.Pixel(1, 0), Rgb(0, 100, 200));
  EXPECT_EQ(banner.Pixel(0, 2), Rgb(100, 100, 100, 128));
  EXPECT_EQ(banner.Pixel(0, 4), Rgb(200, 100, 0, 0));
  Bitmap line(3, 1);
  line.VerticalGradient(Rgb(1, 2, 3), Rgb(9, 9, 9));
  EXPECT_EQ(line.Pixel(2, 0), Rgb(1, 2, 3)) << "one row: the top colour";
}

// 150 %: a 2 x 2 picture becomes 3 x 3, each source pixel kept whole.
TEST(Bitmaps, ResizedTakesTheNearestPixel) {
  // In the expected 3 x 3 result, columns and rows 0 and 1 take source pixel 0, and index 2 takes
  // source pixel 1. Alpha is copied along with the colour.
  Bitmap picture(2, 2);
  picture.SetPixel(0, 0, Rgb(1, 1, 1));
  picture.SetPixel(1, 0, Rgb(2, 2, 2));
  picture.SetPixel(0, 1, Rgb(3, 3, 3));
  picture.SetPixel(1, 1, Rgb(4, 4, 4, 0));
  const Bitmap larger = Resized(picture, 3, 3);
  ASSERT_EQ(larger.Width(), 3);
  ASSERT_EQ(larger.Height(), 3);
  const Color expected[3][3] = {{Rgb(1, 1, 1), Rgb(1, 1, 1), Rgb(2, 2, 2)},
                                {Rgb(1, 1, 1), Rgb(1, 1, 1), Rgb(2, 2, 2)},
                                {Rgb(3, 3, 3), Rgb(3, 3, 3), Rgb(4, 4, 4, 0)}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(larger.Pixel(x, y), expected[y][x]) << x << "," << y;
  // Resizing to the same size gives an equal picture. Resizing to 1 x 1 keeps the top-left pixel.
  // A picture with no pixels resizes to all-zero pixels.
  EXPECT_EQ(Resized(picture, 2, 2), picture);
  EXPECT_EQ(Resized(picture, 1, 1).Pixel(0, 0), Rgb(1, 1, 1));
  EXPECT_TRUE(Resized(Bitmap(), 2, 2).Pixels() == std::vector<Color>(4, 0)) << "nothing to take: empty pixels";
}

// An image list takes only pictures of its own size. Add returns the new index, a rejected picture
// leaves the count unchanged, and a zero size throws.
TEST(ImageLists, HoldPicturesOfTheirOwnSizeOnly) {
  ImageList icons(16, 16);
  EXPECT_EQ(icons.Add(Bitmap(16, 16, Rgb(1, 2, 3))), 0);
  EXPECT_THROW(icons.Add(Bitmap(16, 15)), std::invalid_argument);
  EXPECT_EQ(icons.Count(), 1);
  EXPECT_THROW(icons.Image(1), std::out_of_range);
  EXPECT_THROW(ImageList(0, 16), std::invalid_argument);
}

TEST(PopupMenus, RunEnabledCommandsOnly) {
  PopupMenu menu{nullptr, "RegKeyPopup"};
  Texts ran;
  menu.Add("Add new key", [&] { ran.push_back("add"); });
  const int edit = menu.Add("Edit current key", [&] { ran.push_back("edit"); });
  // Clicking a disabled item runs nothing and throws nothing. An unknown caption throws
  // invalid_argument, and an index past the items throws out_of_range.
  menu.SetItemEnabled(edit, false);
  menu.Click("Edit current key");
  menu.Click("Add new key");
  EXPECT_EQ(ran, Texts{"add"});
  EXPECT_THROW(menu.Click("Delete key"), std::invalid_argument);
  EXPECT_THROW(menu.Click(5), std::out_of_range);
}

TEST(PopupMenus, PopupLetsCommandsEnableThemselvesFirst) {
  PopupMenu menu{nullptr, "FindingsPopup"};
  const int value = menu.Add("Ignore this value", [] {});
  bool valueFinding = false;
  // OnPopup runs inside Popup before the items are shown, so the handler can set which items are
  // enabled at that moment.
  menu.OnPopup = [&] { menu.SetItemEnabled(value, valueFinding); };
  menu.Popup();
  EXPECT_FALSE(menu.Items()[0].enabled);
  valueFinding = true;
  menu.Popup();
  EXPECT_TRUE(menu.Items()[0].enabled);
}

TEST(Accelerators, TheKeyAfterTheFirstSingleAmpersand) {
  const struct {
    const char* caption;
    char key;
  } cases[] = {
      {" &Save Settings", 'S'}, {"User &Settings", 'S'}, {"St&op Scan", 'O'}, {"&log", 'L'},
      {"About", '\0'},          {"Tom && Jerry", '\0'}, {"A && &B", 'B'},     {"ends &", '\0'},
      {"", '\0'},
  };
  // The first "&" that is not doubled marks the key, which is returned in upper case ('&log' gives
  // 'L'). "&&" is a literal ampersand. A "&" at the end of the caption, or no marker at all, gives
  // '\0'.
  for (const auto& c : cases) EXPECT_EQ(AcceleratorKey(c.caption), c.key) << c.caption;
}

// Only what the user can see and use answers its key.
TEST(Accelerators, HiddenDisabledAndInactiveControlsDoNotAnswer) {
  // Hidden and disabled buttons do not answer their keys, and neither does a button on the
  // inactive page. Key matching ignores case, so 'g' answers "&Go".
  Form form{"fmTest"};
  PageControl pages{&form, "pages"};
  TabSheet first{&pages, "first"}, second{&pages, "second"};
  second.SetCaption("&Second");
  Button go{&first, "btnGo"}, hidden{&first, "btnHidden"}, off{&first, "btnOff"}, elsewhere{&second, "btnElse"};
  go.SetCaption("&Go");
  hidden.SetCaption("&Hidden");
  hidden.SetVisible(false);
  off.SetCaption("&Off");
  off.SetEnabled(false);
  elsewhere.SetCaption("&Elsewhere");
  int clicks = 0;
  go.OnClick = [&] { ++clicks; };
  Label label{&first, "lblName"};
  Edit name{&first, "edName"};
  label.SetCaption("&Name");
  label.FocusControl = &name;

  EXPECT_TRUE(form.DialogChar('g'));
  EXPECT_EQ(clicks, 1);
  for (char key : {'H', 'O', 'E', 'X'}) EXPECT_FALSE(form.DialogChar(key)) << key;
  // A label's key moves the focus to its FocusControl.
  EXPECT_TRUE(form.DialogChar('N'));
  EXPECT_EQ(form.ActiveControl(), &name);
  // Once a tab's key has activated the second page, that page's own button can answer 'E'.
  EXPECT_TRUE(form.DialogChar('S')) << "a tab answers while its page is hidden";
  EXPECT_EQ(pages.ActivePage(), &second);
  EXPECT_TRUE(form.DialogChar('E'));
  pages.SetTabsVisible(false);
  // With the tabs hidden, a page's caption no longer answers its key.
  EXPECT_FALSE(form.DialogChar('S')) << "no tabs shown";
}

TEST(DatePickers, AcceptRealDaysOnly) {
  DatePicker picker{nullptr, "DTPicker"};
  struct Case {
    int year, month, day;
    bool valid;
  };
  // Each case is checked on its own. 2000 is a leap year, while 1900, a century year not divisible
  // by 400, is not. Month 13, 31 April and day 0 are all rejected.
  for (const Case& c : {Case{2000, 2, 29, true}, Case{1900, 2, 29, false}, Case{2011, 5, 17, true},
                        Case{2011, 13, 1, false}, Case{2011, 4, 31, false}, Case{2011, 1, 0, false}}) {
    LocalTime date{c.year, c.month, c.day, 14, 3, 9, 0};
    if (c.valid) {
      picker.SetDate(date);
      EXPECT_EQ(picker.Date().day, c.day);
      // The time part given in date is dropped, so only the day is kept.
      EXPECT_EQ(picker.Date().hour, 0) << "the date part only";
    } else {
      EXPECT_THROW(picker.SetDate(date), std::invalid_argument) << c.year << "-" << c.month << "-" << c.day;
    }
  }
  EXPECT_EQ(picker.Date().dayOfWeek, 2) << "17 May 2011 was a Tuesday";
  int changes = 0;
  picker.OnChange = [&] { ++changes; };
  // The picker already holds 17 May 2011 from the last valid case, so setting that same date runs
  // no OnChange, and only the 18th counts.
  picker.UserSetDate({2011, 5, 17});
  picker.UserSetDate({2011, 5, 18});
  EXPECT_EQ(changes, 1);
}

TEST(TrayIcons, StartHiddenAndKeepTheirHint) {
  Form form{"fmMain"};
  TrayIcon tray{&form, "TrayIcon"};
  EXPECT_FALSE(tray.Visible());
  tray.SetHint("Quorvane");
  tray.SetIcon(Bitmap(16, 16, Rgb(0, 90, 160)));
  EXPECT_EQ(tray.Hint(), "Quorvane");
  EXPECT_EQ(tray.Icon().Width(), 16);
}

// Minimising to the tray and back, on a headless form.
class TrayForm : public Form {
 public:
  // panelTray sits on a panel rather than directly on the form, to show that a nested icon still
  // counts.
  TrayForm() : Form("fmTray") {}
  TrayIcon tray{this, "TrayIcon"};
  Panel panel{this, "pnlBottom"};
  TrayIcon panelTray{&panel, "PanelTrayIcon"};
};

TEST(TrayIcons, MinimisingHidesTheFormOnlyForAVisibleIconThatTakesIt) {
  struct Case {
    const char* label;
    bool iconVisible, minimizeToTray, onPanel, hidden;
  } cases[] = {
      {"icon shown, minimising to the tray", true, true, false, true},
      {"icon on a panel of the form", true, true, true, true},
      {"icon shown, minimising to the task bar", true, false, false, false},
      {"icon hidden", false, true, false, false},
  };
  for (const Case& c : cases) {
    TrayForm form;
    // UserMinimize returns whether the form was hidden. Only a visible icon that minimises to the
    // tray hides the form, and an icon on a panel of the form counts too.
    TrayIcon& tray = c.onPanel ? form.panelTray : form.tray;
    tray.SetVisible(c.iconVisible);
    tray.SetMinimizeToTray(c.minimizeToTray);
    form.Show();
    EXPECT_EQ(form.UserMinimize(), c.hidden) << c.label;
    EXPECT_EQ(form.Visible(), !c.hidden) << c.label;
  }
  Form plain{"fmPlain"};
  plain.Show();
  EXPECT_FALSE(plain.UserMinimize()) << "no icon at all";
  EXPECT_TRUE(plain.Visible());
}

// A double-click does not bring the form back; a click shows it again before OnClick runs, so the
// handler sees the form as shown. A click on an already shown form only runs the handler, which is
// why OnShow counts 2 in all.
TEST(TrayIcons, AClickBringsTheHiddenFormBackBeforeItsHandlerRuns) {
  TrayForm form;
  form.tray.SetVisible(true);
  form.tray.SetMinimizeToTray(true);
  int shown = 0;
  form.OnShow = [&] { ++shown; };
  Texts seen;
  form.tray.OnClick = [&] { seen.push_back(form.Visible() ? "click, form shown" : "click, form hidden"); };
  form.tray.OnDblClick = [&] { seen.push_back(form.Visible() ? "double, form shown" : "double, form hidden"); };
  form.Show();
  ASSERT_TRUE(form.UserMinimize());
  form.tray.DoubleClick();
  EXPECT_FALSE(form.Visible()) << "only a click brings it back";
  form.tray.Click();
  form.tray.Click();
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(shown, 2) << "once at the start, once from the tray";
  EXPECT_EQ(seen, (Texts{"double, form hidden", "click, form shown", "click, form shown"}));

  // With MinimizeToTray off, a click runs the handler but leaves the form hidden.
  form.tray.SetMinimizeToTray(false);
  form.Hide();
  form.tray.Click();
  EXPECT_FALSE(form.Visible()) << "an icon that does not take the form leaves it hidden";
  EXPECT_EQ(seen.back(), "click, form hidden");
}

TEST(TrayIcons, StartingInTheTrayKeepsTheMainFormHiddenUntilTurnedOff) {
  // SetStartInTray shows the icon at once. Run keeps the form hidden while the setting is on, and
  // shows the form when it has been turned off again. Without an application, the icon is still
  // shown.
  for (const bool turnedOff : {false, true}) {
    HeadlessApplication app;
    TrayForm form;
    form.tray.SetStartInTray(true);
    EXPECT_TRUE(form.tray.Visible()) << "the icon is in view from the start";
    if (turnedOff) form.tray.SetStartInTray(false);
    app.Run(form);
    EXPECT_EQ(form.Visible(), turnedOff);
    EXPECT_TRUE(form.tray.Visible());
  }
  TrayForm noApplication;
  noApplication.tray.SetStartInTray(true);
  EXPECT_TRUE(noApplication.tray.Visible());
}

}  // namespace
}  // namespace qv
