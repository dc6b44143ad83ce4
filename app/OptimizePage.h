#pragma once
// The performance tweaks behind the main window's "Optimize Performance"
// button: a fixed set of registry values for Windows' time-outs, menu delay,
// library unloading and prefetching, and the roll-back that puts back what
// they replaced. The button's caption says which of the two the next press
// does; the "Optimized" flag of the settings store remembers the state.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/registry/RegistryTypes.h"

namespace qv {

class ToolButton;

// The captions: their trailing blanks are part of the text (they set the
// button's width).
inline constexpr std::string_view kOptimizeCaption = "&Optimize Performance      ";
inline constexpr std::string_view kRollBackCaption = "&Roll-back                          ";
inline constexpr std::string_view kOptimizedText = "Your registry has been optimized!";
inline constexpr std::string_view kRolledBackText = "Your registry has been rolled-back!";

struct Tweak {
  RootKey root;
  std::string_view key;
  std::string_view value;
  bool number;  // REG_DWORD; otherwise REG_SZ
  std::string_view optimize;
  std::string_view rollBack;  // used when nothing was remembered at the optimize
};
// In writing order; the last one is the "Optimized" flag itself.
extern const Tweak kTweaks[7];

// The stored flag; writes it as false first when it is missing. False when
// the product key cannot be opened.
bool IsOptimized();

struct TweakOutcome {
  bool complete = true;
  // The key that could not be opened (long root name and path) when the
  // chain stopped there: that tweak and every later one, the flag included,
  // were not written.
  std::string deniedKey;
  // That key exists and the rights to write it are missing.
  bool rightsMissing = false;
};
// Writes the optimize values (remembering what each replaced, unless an
// earlier optimize already did) or puts back what was remembered (the
// fixed roll-back values where nothing was). Raises RegistryError when a
// value cannot be written in a key that opened.
TweakOutcome ApplyPerformanceTweaks(bool optimize);

class OptimizePage {
 public:
  explicit OptimizePage(ToolButton& toolOptimize) : toolOptimize_(toolOptimize) {}

  // At the creation of the main window: the caption that follows the stored flag.
  void ShowStoredState();
  // The press: by the caption without its blanks, optimize or roll back.
  void toolOptimizeClick();

  // The page a restart as administrator opens (the button has none of its own).
  std::function<std::string()> RestartPage;

 private:
  ToolButton& toolOptimize_;
};

}  // namespace qv
