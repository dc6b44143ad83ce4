// The performance tweaks on an in-memory registry: both columns written with
// their types, the roll-back that puts back exactly what the optimize
// replaced, the chain that stops at a key a user may not write (and says so),
// and the caption that tells the next press.
#include "app/OptimizePage.h"

#include <gtest/gtest.h>

#include "platform/regfile/RegFile.h"
#include "platform/regfile/RegistryDump.h"
#include "platform/registry/uRegistry.h"
#include "settings/SettingsKeys.h"
#include "tests/support/MappedTree.h"
#include "ui/HeadlessApplication.h"
#include "ui/ToolBar.h"

namespace qv {
namespace {

using Texts = std::vector<std::string>;

// The six machine and user keys of the tweaks, and the product key.
constexpr const char* kTweakKeys = R"(
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management\PrefetchParameters]
[HKEY_CURRENT_USER\Control Panel\Desktop]
[HKEY_USERS\.DEFAULT\Control Panel\Desktop]
[HKEY_CURRENT_USER\Software\Quorvane]
)";

// What a machine held before any optimize: some values of other types, some missing.
constexpr const char* kBefore = R"(
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control]
"WaitToKillServiceTimeout"="12000"
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management\PrefetchParameters]
"EnablePrefetcher"=dword:00000000
[HKEY_CURRENT_USER\Control Panel\Desktop]
"MenuShowDelay"=hex(2):34,00,30,00,30,00,00,00
"WaitToKillAppTimeout"=hex:01,02
[HKEY_USERS\.DEFAULT\Control Panel\Desktop]
"AutoEndTasks"="0"
)";

class OptimizePageTest : public ::testing::Test {
 protected:
  // Creates the empty tweak keys and routes the toolbar button's click to the page, so
  // toolOptimize_.Click() runs the page's handler.
  OptimizePageTest() {
    app_.SetTitle("Quorvane");
    Load(kTweakKeys);
    toolOptimize_.OnClick = [this] { page_.toolOptimizeClick(); };
  }
  void Load(const std::string& body) {
    ImportRegText(tree_.Registry(), "Windows Registry Editor Version 5.00\n" + body, "fixture.reg");
  }
  // Every tweak's value as "type bytes" (or "missing"), in table order.
  Texts TweakValues() {
    Texts values;
    for (const Tweak& tweak : kTweaks) {
      RegistryAccessor key(ReadAccess);
      key.SetRoot(tweak.root);
      std::uint32_t type = 0;
      std::vector<std::uint8_t> data;
      if (!key.Open(tweak.key, false) || !key.ReadRaw(tweak.value, &type, &data)) {
        values.push_back("missing");
        continue;
      }
      std::string text = std::to_string(type);
      for (std::uint8_t byte : data) text += " " + std::to_string(byte);
      values.push_back(text);
    }
    return values;
  }
  // Expected bytes of a text value: type 1, then each character followed by a zero byte,
  // terminator included; Text("1") gives "1 49 0 0 0".
  static std::string Text(const char* text) {
    std::string bytes = "1";
    for (const char* c = text;; ++c) {
      bytes += " " + std::to_string(static_cast<unsigned char>(*c)) + " 0";
      if (*c == '\0') break;
    }
    return bytes;
  }
  // Expected bytes of a four-byte number, low byte first; the form holds for numbers below 256,
  // e.g. Number(5) gives "4 5 0 0 0".
  static std::string Number(int number) { return "4 " + std::to_string(number) + " 0 0 0"; }
  std::string Dump(RootKey root, const char* path) { return DumpRegistryTree(tree_.Registry(), root, path); }
  Texts Boxes() {
    Texts texts;
    for (const MessageBoxRecord& box : app_.MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  test::MappedTree tree_;
  HeadlessApplication app_;
  ToolBar bar_{nullptr, "MainToolbar"};
  ToolButton toolOptimize_{&bar_, "toolOptimize"};
  // The page gets the toolbar button whose caption it sets and later reads.
  OptimizePage page_{toolOptimize_};
};

TEST_F(OptimizePageTest, CaptionsKeepTheirBlanks) {
  // The lengths count the blanks padded around the captions' words.
  EXPECT_EQ(kOptimizeCaption.size(), 27u);
  EXPECT_EQ(kRollBackCaption.size(), 36u);
}

TEST_F(OptimizePageTest, TheFirstStartWritesTheFlagAsFalseAndOffersTheOptimize) {
  // On a first start with no stored flag, the page writes the flag as 0 and shows the optimize
  // caption.
  page_.ShowStoredState();
  EXPECT_EQ(toolOptimize_.Caption(), kOptimizeCaption);
  RegistryAccessor product(ReadAccess);
  ASSERT_TRUE(product.Open(kSettingsKey, false));
  EXPECT_EQ(product.ReadNumber(kOptimizedValue), 0);

  // With the flag stored as 1, the same call shows the roll-back caption instead.
  Load("[HKEY_CURRENT_USER\\Software\\Quorvane]\n\"Optimized\"=dword:00000001\n");
  page_.ShowStoredState();
  EXPECT_EQ(toolOptimize_.Caption(), kRollBackCaption);
}

TEST_F(OptimizePageTest, OptimizeWritesItsColumnAndAPressAfterRollsBack) {
  page_.ShowStoredState();
  toolOptimize_.Click();
  // Seven rows as TweakValues reads them; the last is the row the caption test reads as the
  // Optimized flag, here set to 1.
  const Texts optimized{Text("1"), Text("2000"), Number(5), Text("150"), Text("1000"), Text("1"), Number(1)};
  EXPECT_EQ(TweakValues(), optimized);
  EXPECT_EQ(toolOptimize_.Caption(), kRollBackCaption);
  EXPECT_EQ(Boxes(), Texts{std::string(kOptimizedText)});
  EXPECT_EQ(app_.MessageBoxes()[0].kind, MessageKind::Information);

  toolOptimize_.Click();
  // The roll-back deletes each value that was absent before and sets the last row to 0.
  EXPECT_EQ(TweakValues(), (Texts{"missing", "missing", "missing", "missing", "missing", "missing", Number(0)}))
      << "values that did not exist before are deleted again";
  EXPECT_EQ(toolOptimize_.Caption(), kOptimizeCaption);
  EXPECT_EQ(Boxes(), (Texts{std::string(kOptimizedText), std::string(kRolledBackText)}));
  // The roll-back store under the product key is empty afterwards.
  EXPECT_EQ(Dump(RootKey::CurrentUser, "Software\\Quorvane\\Roll-back"), "") << "nothing left to put back";
}

TEST_F(OptimizePageTest, RollBackPutsBackExactlyWhatTheOptimizeReplaced) {
  Load(kBefore);
  const std::string machineBefore = Dump(RootKey::LocalMachine, "SYSTEM");
  const std::string userBefore = Dump(RootKey::CurrentUser, "Control Panel");
  const std::string usersBefore = Dump(RootKey::Users, ".DEFAULT");
  page_.ShowStoredState();
  toolOptimize_.Click();
  // Forcing the optimize caption makes the next click optimize over values already optimized; the
  // first optimize's originals are kept, so the final click restores the dumps taken before.
  toolOptimize_.SetCaption(std::string(kOptimizeCaption));
  toolOptimize_.Click();  // a second optimize keeps the first one's originals
  toolOptimize_.Click();
  EXPECT_EQ(Dump(RootKey::LocalMachine, "SYSTEM"), machineBefore);
  EXPECT_EQ(Dump(RootKey::CurrentUser, "Control Panel"), userBefore);
  EXPECT_EQ(Dump(RootKey::Users, ".DEFAULT"), usersBefore);
  EXPECT_EQ(TweakValues()[0], "missing");
  EXPECT_EQ(TweakValues()[6], Number(0));
}

TEST_F(OptimizePageTest, AnOptimizeOfAnEarlierVersionRollsBackToTheFixedColumn) {
  Load(kBefore);
  Load("[HKEY_CURRENT_USER\\Software\\Quorvane]\n\"Optimized\"=dword:00000001\n");
  page_.ShowStoredState();
  toolOptimize_.Click();
  // The flag says optimized though this run wrote no originals, so the click writes these fixed
  // values, not kBefore's.
  EXPECT_EQ(TweakValues(), (Texts{Text("0"), Text("5000"), Number(3), Text("400"), Text("20000"), Text("0"),
                                  Number(0)}));
}

TEST_F(OptimizePageTest, AKeyThatCannotBeOpenedStopsTheChainAndIsNamedToTheUser) {
  Load(kBefore);
  tree_.Registry().SetRefusal(RootKey::LocalMachine, "SYSTEM\\CurrentControlSet\\Control", KeyRefusal::ReadOnly());
  page_.ShowStoredState();
  toolOptimize_.Click();
  // The first tweak is written; from the refused key on, each value keeps what kBefore held, and
  // the flag stays at the 0 ShowStoredState wrote.
  EXPECT_EQ(TweakValues(), (Texts{Text("1"), Text("12000"), Number(0), "2 52 0 48 0 48 0 0 0", "3 1 2",
                                  Text("0"), Number(0)}))
      << "only the tweak before the refused key is written";
  ASSERT_EQ(Boxes().size(), 1u);
  // The warning names the refused key with its long root name.
  EXPECT_EQ(Boxes()[0],
            "Your registry has not been optimized completely: the key "
            "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control cannot be opened for writing. Administrator "
            "rights are needed: start Quorvane as an administrator and try again.");
  EXPECT_EQ(app_.MessageBoxes()[0].kind, MessageKind::Warning);
  // The flag was not set, so the caption still offers the optimize.
  EXPECT_EQ(toolOptimize_.Caption(), kOptimizeCaption) << "the caption follows the stored flag";

  // With the rights, the next optimize completes and the roll-back finds the
  // original of the tweak written before the refusal.
  tree_.Registry().SetRefusal(RootKey::LocalMachine, "SYSTEM\\CurrentControlSet\\Control", KeyRefusal{});
  // With the refusal lifted, the next optimize finishes and switches the caption.
  toolOptimize_.Click();
  EXPECT_EQ(toolOptimize_.Caption(), kRollBackCaption);
  toolOptimize_.Click();
  // The first tweak was absent before the partial run; the roll-back deletes it, so that original
  // outlived the second optimize.
  EXPECT_EQ(TweakValues()[0], "missing");
}

TEST_F(OptimizePageTest, TheCaptionDecidesWithoutItsBlanks) {
  struct Case {
    const char* caption;
    std::string flagAfter;  // "Optimized" after the press
  };
  // Blanks around the caption are ignored, but case and full text are not: both roll-back
  // spellings write 0, the padded optimize caption writes 1, and "&Optimize" and "&roll-back"
  // match neither and leave the flag missing.
  for (const Case& c : {Case{"&Roll-back", Number(0)}, Case{"&Roll-back   ", Number(0)},
                        Case{"  &Optimize Performance", Number(1)}, Case{"&Optimize", "missing"},
                        Case{"&roll-back", "missing"}}) {
    SCOPED_TRACE(c.caption);
    RegistryAccessor product(FullAccess);
    ASSERT_TRUE(product.Open(kSettingsKey, false));
    // The flag is removed before each press, so the row shows only what this press wrote.
    product.RemoveValue(kOptimizedValue);
    toolOptimize_.SetCaption(c.caption);
    toolOptimize_.Click();
    EXPECT_EQ(TweakValues()[6], c.flagAfter);
  }
}

}  // namespace
}  // namespace qv
