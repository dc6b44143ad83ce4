#pragma once
// A mapped machine for the backup and restore tests: drive C: with the
// folder C:\B, a little registry, the in-process registry editor, and
// stand-in editors that fail or run until they are ended.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "backup/BranchRun.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "scan/Repair.h"
#include "scan/UndoRecorder.h"
#include "tests/support/MappedTree.h"

namespace qv::test {

using Lines = std::vector<std::string>;

inline std::vector<RunItem> Items(const Lines& names, std::vector<bool> checks = {}) {
  std::vector<RunItem> items;
  for (std::size_t i = 0; i < names.size(); ++i)
    items.push_back({names[i], checks.empty() || checks[i]});
  return items;
}

// Deletes a key below HKEY_CURRENT_USER as a repair does: recorded in the
// undo file Repair.reg of a new restore point of the backup folder the
// settings name. False when the key could not be removed or recorded.
inline bool RepairRemovesKey(RegistryBackend& registry, const std::string& path) {
  UndoRecorder recorder(registry, PrepareUndoFile());
  PlatformServices services = Platform::Services();
  services.registry = &recorder;
  ScopedPlatform repairing(services);
  return RegistryAccessor(FullAccess).RemoveKey(path) && !recorder.Failed();
}

// What a run reports, in order, as the page would show it.
class RecordingProgress : public RunProgress {
 public:
  void SelectItem(int item) override { events.push_back("select " + std::to_string(item)); }
  void SetStatus(int item, const std::string& status) override {
    events.push_back(std::to_string(item) + ": " + status);
    if (onStatus) onStatus(item, status);
  }
  void Log(const std::string& line) override { log.push_back(line); }
  void ShowCaption(const std::string& text) override { captions.push_back(text); }
  Lines events, log, captions;
  std::function<void(int, const std::string&)> onStatus;
};

class BackupFixture {
 public:
  BackupFixture() {
    tree.AddFolder("C:\\B");
    RegistryAccessor accessor(FullAccess);
    accessor.SetRoot(RootKey::CurrentUser);
    accessor.Open("\\Software\\Demo", true);
    accessor.WriteText("Path", "C:\\Apps\\x.exe");
  }

  // A registry editor that ends with exitCode; an export writes bytes to its
  // file first (an empty file too when writeEmpty).
  void ReplaceEditor(std::uint32_t exitCode, std::string bytes, bool writeEmpty = false) {
    tree.Programs().Register(WindowsDirectory() + "regedit.exe", [=](const ProgramRun& run) {
      const auto& arguments = run.Arguments();
      if ((writeEmpty || !bytes.empty()) && arguments.size() > 1 && arguments[0] == "/e")
        Platform::Files().WriteFile(arguments[1], bytes);
      return exitCode;
    });
  }

  // A registry editor that writes the start of its export, then runs until
  // it is ended from outside (as a large export does).
  void BlockingEditor() {
    tree.Programs().Register(WindowsDirectory() + "regedit.exe", [this](const ProgramRun& run) {
      if (run.Arguments().size() > 1) Platform::Files().WriteFile(run.Arguments()[1], "REGEDIT4\r\n");
      {
        std::lock_guard lock(mutex_);
        wrote_ = true;
      }
      changed_.notify_all();
      run.WaitUntilTerminated(std::chrono::seconds(30));
      return 0u;
    });
  }
  void WaitUntilEditorWrote() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(30), [this] { return wrote_; });
  }

  // The names of the files in a folder, in listing order.
  Lines FileNames(const std::string& folder) {
    Lines names;
    for (const DirectoryEntry& entry : tree.Files().ListDirectory(folder))
      if (!entry.isDirectory) names.push_back(entry.name);
    return names;
  }

  MappedTree tree;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool wrote_ = false;
};

}  // namespace qv::test
