/*
 * Applies or undoes the performance tweaks of kTweaks and drives the Optimize button from the
 * result. ApplyPerformanceTweaks walks the table in order. Before an optimize overwrites a value,
 * RollBackMemory keeps it under the roll-back key, and a roll-back writes it back. The settings
 * flag, last in the table, is written directly. On each press the trimmed caption picks the
 * direction, and a key that will not open becomes a warning offering a restart as administrator.
 */
#include "app/OptimizePage.h"

#include <charconv>
#include <vector>

#include "app/AdministratorRestart.h"
#include "platform/registry/uRegistry.h"
#include "settings/SettingsKeys.h"
#include "ui/Application.h"
#include "ui/ToolBar.h"

namespace qv {

const Tweak kTweaks[7] = {
    {RootKey::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer", "AlwaysUnloadDLL", false,
     "1", "0"},
    {RootKey::LocalMachine, "\\SYSTEM\\CurrentControlSet\\Control", "WaitToKillServiceTimeout", false, "2000",
     "5000"},
    {RootKey::LocalMachine,
     "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters",
     "EnablePrefetcher", true, "5", "3"},
    {RootKey::CurrentUser, "\\Control Panel\\Desktop", "MenuShowDelay", false, "150", "400"},
    {RootKey::CurrentUser, "\\Control Panel\\Desktop", "WaitToKillAppTimeout", false, "1000", "20000"},
    {RootKey::Users, "\\.DEFAULT\\Control Panel\\Desktop", "AutoEndTasks", false, "1", "0"},
    {RootKey::CurrentUser, kSettingsKey, kOptimizedValue, true, "1", "0"},
};

namespace {
constexpr std::string_view kOptimizeWord = "&Optimize Performance";
constexpr std::string_view kRollBackWord = "&Roll-back";

// The flag is recognised by its key and value name, not its position, so it is written outright
// and never copied into the roll-back memory.
bool IsFlag(const Tweak& tweak) { return tweak.value == kOptimizedValue && tweak.key == kSettingsKey; }

// The name of a tweak's copy in the roll-back key: its location.
std::string MemoryName(const Tweak& tweak) {
  // For the fourth tweak this is the CurrentUser abbreviation followed by \Control
  // Panel\Desktop\MenuShowDelay. The root is part of the name, so one path under two roots gives
  // two names.
  return RootKeyAbbreviation(tweak.root) + std::string(tweak.key) + "\\" + std::string(tweak.value);
}

void WriteColumnValue(RegistryAccessor& key, const Tweak& tweak, std::string_view data) {
  // Number tweaks are stored as a 32-bit value parsed from the table's decimal text, so "2000"
  // becomes 2000; the others are stored as the text itself.
  if (tweak.number) {
    std::int32_t number = 0;
    std::from_chars(data.data(), data.data() + data.size(), number);
    key.WriteNumber(tweak.value, number);
  } else {
    key.WriteText(tweak.value, data);
  }
}

// What the product key remembers of the values the optimize replaced.
class RollBackMemory {
 public:
  RollBackMemory() : copies_(FullAccess), absent_(FullAccess) {}

  // Keeps the tweak's present state unless it is remembered already: a
  // second optimize must not take the first one's values for the originals.
  void Remember(const Tweak& tweak, RegistryAccessor& key) {
    OpenForWriting();
    const std::string name = MemoryName(tweak);
    // Both keys are checked. A value that was absent at the first optimize therefore stays marked
    // absent on a later optimize, rather than being recorded with the optimize value.
    if (copies_.HasValue(name) || absent_.HasValue(name)) return;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (key.ReadRaw(tweak.value, &type, &data)) {
      copies_.WriteRaw(name, type, data);
    } else {
      // An empty text under the absent key records that the value did not exist, so a roll-back
      // removes it instead of writing the fixed roll-back value.
      absent_.WriteText(name, "");
    }
  }

  // Puts back what was remembered of the tweak; false when nothing was.
  bool Restore(const Tweak& tweak, RegistryAccessor& key) {
    // With no roll-back key, nothing was remembered, and the caller falls back to the table's
    // roll-back value.
    if (!OpenForReading()) return false;
    const std::string name = MemoryName(tweak);
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (copies_.ReadRaw(name, &type, &data)) {
      key.WriteRaw(tweak.value, type, data);
      return true;
    }
    if (absent_.HasOpenKey() && absent_.HasValue(name)) {
      // A value that is already gone counts as put back; only a failed removal of an existing
      // value raises.
      if (key.HasValue(tweak.value) && !key.RemoveValue(tweak.value)) {
        throw RegistryError("Failed to set data for '" + std::string(tweak.value) + "'");
      }
      return true;
    }
    return false;
  }

  // After a complete roll-back nothing is left to put back.
  void Forget() {
    copies_.Close();
    absent_.Close();
    RegistryAccessor product(FullAccess);
    product.SetRoot(RootKey::CurrentUser);
    product.RemoveKey(kRollBackKey);
  }

 private:
  void OpenForWriting() {
    // absent_ is opened last, so its open handle shows that both keys are ready. A failure of
    // either raises before anything is remembered.
    if (absent_.HasOpenKey()) return;
    copies_.SetRoot(RootKey::CurrentUser);
    absent_.SetRoot(RootKey::CurrentUser);
    if (!copies_.Open(kRollBackKey, true) || !absent_.Open(kRollBackAbsentKey, true)) {
      throw RegistryError("Failed to set data for '" + std::string(kRollBackKey) + "'");
    }
  }
  bool OpenForReading() {
    if (copies_.HasOpenKey()) return true;
    copies_.SetRoot(RootKey::CurrentUser);
    absent_.SetRoot(RootKey::CurrentUser);
    if (!copies_.Open(kRollBackKey, false)) return false;
    absent_.Open(kRollBackAbsentKey, false);
    return true;
  }

  RegistryAccessor copies_;
  RegistryAccessor absent_;
};

// Only spaces are stripped: the padded roll-back caption becomes "&Roll-back", and an all-blank
// caption becomes empty.
std::string TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string DeniedText(bool optimize, const std::string& key) {
  return std::string(optimize ? "Your registry has not been optimized completely"
                              : "Your registry has not been rolled back completely") +
         ": the key " + key +
         " cannot be opened for writing. Administrator rights are needed: start Quorvane as an "
         "administrator and try again.";
}
}  // namespace

bool IsOptimized() {
  RegistryAccessor product(FullAccess);
  product.SetRoot(RootKey::CurrentUser);
  if (!product.Open(kSettingsKey, false)) return false;
  if (!product.HasValue(kOptimizedValue)) product.WriteFlag(kOptimizedValue, false);
  return product.ReadFlag(kOptimizedValue);
}

TweakOutcome ApplyPerformanceTweaks(bool optimize) {
  RollBackMemory memory;
  for (const Tweak& tweak : kTweaks) {
    RegistryAccessor key(FullAccess);
    key.SetRoot(tweak.root);
    // The walk stops at the first key that will not open. The earlier tweaks stay written, while
    // the flag, being last, keeps its old value.
    if (!key.Open(tweak.key, false)) {
      return TweakOutcome{false, RootKeyLongName(tweak.root) + std::string(tweak.key),
                          KeyWriteRefused(tweak.root, tweak.key)};
    }
    if (IsFlag(tweak)) {
      WriteColumnValue(key, tweak, optimize ? tweak.optimize : tweak.rollBack);
    } else if (optimize) {
      memory.Remember(tweak, key);
      WriteColumnValue(key, tweak, tweak.optimize);
    } else if (!memory.Restore(tweak, key)) {
      WriteColumnValue(key, tweak, tweak.rollBack);
    }
  }
  // Forget is reached only when every tweak opened, so after a partial roll-back the remembered
  // copies survive for the next attempt.
  if (!optimize) memory.Forget();
  return TweakOutcome{};
}

void OptimizePage::ShowStoredState() {
  toolOptimize_.SetCaption(std::string(IsOptimized() ? kRollBackCaption : kOptimizeCaption));
}

void OptimizePage::toolOptimizeClick() {
  const std::string caption = TrimBlanks(toolOptimize_.Caption());
  // A caption that is neither word after trimming makes the press do nothing.
  if (caption != kOptimizeWord && caption != kRollBackWord) return;
  const bool optimize = caption == kOptimizeWord;
  const TweakOutcome outcome = ApplyPerformanceTweaks(optimize);
  Application& app = Application::Current();
  if (!outcome.complete) {
    ShowFailureOfferingElevation(DeniedText(optimize, outcome.deniedKey), MessageKind::Warning,
                                 outcome.rightsMissing, RestartPage ? RestartPage() : "Scan");
    // The flag was not written: screen and registry stay in step.
    ShowStoredState();
    return;
  }
  app.MessageBox(std::string(optimize ? kOptimizedText : kRolledBackText), app.Title(), MessageKind::Information,
                 MessageButtons::Ok);
  // On success the caption follows the direction just taken; the walk wrote the flag to match it
  // as its last step.
  toolOptimize_.SetCaption(std::string(optimize ? kRollBackCaption : kOptimizeCaption));
}

}  // namespace qv
