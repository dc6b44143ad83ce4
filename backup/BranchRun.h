#pragma once
// What the backup and the restore runs share: the rows they took when they
// started, the progress they report from their worker thread, and the
// record of how far they got.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/RegistryEditor.h"

namespace qv {

// A row (root key or branch) as the run took it at its start.
struct RunItem {
  std::string name;
  bool checked = false;
};

// Reports of a run, made on its worker thread in the order the user is to
// see them; the page carries each to the UI thread, to the row it took.
class RunProgress {
 public:
  virtual ~RunProgress() = default;
  virtual void SelectItem(int item) = 0;
  virtual void SetStatus(int item, const std::string& status) = 0;
  virtual void Log(const std::string& /*line*/) {}
  virtual void ShowCaption(const std::string& /*text*/) {}
};

// How far a run got, written as it goes: a run cut short by an exception
// still tells what it handled. Read only once the run has ended.
struct RunRecord {
  explicit RunRecord(std::size_t items) : outcomes(items) {}
  std::vector<std::optional<EditorOutcome>> outcomes;  // none: not handled
  bool completed = false;  // every row was reached (no stop, nothing cut it short)
  std::string error;       // why the run ended early, when it was not a stop
};

// The checked rows that did not end Done, by what became of them.
struct RunShortfall {
  std::vector<std::string> failed;      // the editor failed
  std::vector<std::string> notHandled;  // stopped, or never reached
  bool Empty() const { return failed.empty() && notHandled.empty(); }
};
RunShortfall ShortfallOf(const std::vector<RunItem>& items, const RunRecord& record);

// "A, B, C".
std::string JoinNames(const std::vector<std::string>& names);

// Status texts.
inline constexpr const char* kRowDone = "Done";
inline constexpr const char* kRowFailed = "Failed";
inline constexpr const char* kRowStopped = "Stopped";
const char* StatusOf(EditorOutcome outcome);

// Runs one row's registry editor call and shows and records its outcome. An
// error ends the run, with the row shown and recorded as failed.
void RunRow(int item, RunProgress& progress, RunRecord& record,
            const std::function<EditorOutcome()>& call);

}  // namespace qv
