#pragma once
// The main window on a mapped machine, for the Backup and Restore pages:
// first-run settings (backup folder C:\Program Files\Quorvane\Backup), a
// headless application whose message boxes are recorded, and a registry
// editor that holds each of its runs at a gate until the test lets it go
// (then it does what the in-process editor does), so a test can act while
// an export or an import is under way.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Startup.h"
#include "platform/processes/RegistryEditorProgram.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "tests/support/MappedTree.h"
#include "ui/HeadlessApplication.h"

namespace qv::test {

using Lines = std::vector<std::string>;

// A gate that programs (or the worker's clock) wait at: the n-th arrival
// goes on once n arrivals are let through, or when the waiting caller is
// ended from outside.
class Gate {
 public:
  void Arrive(const ProgramRun& run) { Arrive([&run] { return run.Terminated(); }); }
  void Arrive(const std::function<bool()>& ended = [] { return false; }) {
    std::unique_lock lock(mutex_);
    const int number = ++arrived_;
    changed_.notify_all();
    while (number > through_ && !ended()) changed_.wait_for(lock, std::chrono::milliseconds(5));
  }
  // Until count arrivals; false after 30 s.
  bool WaitArrived(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return arrived_ >= count; });
  }
  // The first count arrivals go on (those waiting now among them).
  void LetThrough(int count) {
    std::lock_guard lock(mutex_);
    through_ = count;
    changed_.notify_all();
  }
  void Open() { LetThrough(std::numeric_limits<int>::max()); }
  // Arrivals from now on wait.
  void Close() {
    std::lock_guard lock(mutex_);
    through_ = arrived_;
  }
  int Arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  int through_ = 0;
};

class PagesFixture {
 public:
  explicit PagesFixture(bool gated = false) {
    InitializeProgram();
    tree.AddFolder("C:\\Program Files\\Quorvane");
    tree.Locale().SetNow({2011, 5, 17, 14, 3, 9});
    {
      RegistryAccessor accessor(FullAccess);
      accessor.SetRoot(RootKey::CurrentUser);
      accessor.Open("\\Software\\Demo", true);
      accessor.WriteText("Path", "C:\\Apps\\x.exe");
    }
    if (gated) GateTheEditor();
    PrepareSettings();
    window = CreateMainWindow(app, "");
  }
  ~PagesFixture() {
    editorGate.Open();
    companionGate.Open();
    window.reset();
    RegisterRoutines(RoutineTable{});
  }

  // Every registry editor run waits at editorGate; an export writes the
  // start of its file first, as a real one would have when it is ended.
  void GateTheEditor() {
    tree.Programs().Register(
        WindowsDirectory() + "regedit.exe",
        [this, editor = RegistryEditorProgram(tree.Registry(), tree.Files())](const ProgramRun& run) {
          const auto& arguments = run.Arguments();
          if (arguments.size() > 1 && arguments[0] == "/e")
            Platform::Files().WriteFile(arguments[1], "REGEDIT4\r\n");
          editorGate.Arrive(run);
          if (run.Terminated()) return 0u;
          return editor(run);
        });
  }
  // System Restore is present, and its companion waits at companionGate.
  void GateTheCompanion() {
    tree.AddFile("C:\\Windows\\System32\\SrClient.dll");
    tree.Programs().Register("MakeSystemRestore.exe", [this](const ProgramRun& run) {
      companionGate.Arrive(run);
      return 0u;
    });
  }

  bool WaitForBackup() {
    return app.ProcessMessagesUntil([this] { return !window->backup.bmdBackupRegistry.Running(); },
                                    std::chrono::seconds(30));
  }
  bool WaitForRestore() {
    return app.ProcessMessagesUntil([this] { return !window->restore.bmdRestore.Running(); },
                                    std::chrono::seconds(30));
  }
  Lines Messages() const {
    Lines texts;
    for (const MessageBoxRecord& box : app.MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
  static Lines Captions(const ListView& list) {
    Lines captions;
    for (ListItem& row : list) captions.push_back(row.Caption());
    return captions;
  }
  static Lines Statuses(const ListView& list) {
    Lines statuses;
    for (ListItem& row : list) statuses.push_back(row.SubItem(0));
    return statuses;
  }
  Lines FileNames(const std::string& folder) {
    Lines names;
    for (const DirectoryEntry& entry : tree.Files().ListDirectory(folder))
      if (!entry.isDirectory) names.push_back(entry.name);
    return names;
  }
  std::vector<ProgramStart> Starts() { return tree.Programs().History(); }

  static constexpr const char* kBackupFolder = "C:\\Program Files\\Quorvane\\Backup";
  static constexpr const char* kPoint = "C:\\Program Files\\Quorvane\\Backup\\05-17-2011  14.03.09";

  MappedTree tree;
  HeadlessApplication app;
  Gate editorGate;
  Gate companionGate;
  std::unique_ptr<TMainForm> window;
};

}  // namespace qv::test
