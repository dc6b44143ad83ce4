#pragma once
// What the Backup and Restore pages share about their runs: the rows a run
// takes from its list when it starts, and the run's reports carried from its
// worker to the UI thread, to those very rows, through the worker's ordered
// queue (so the last status always comes before the run's end).
#include <optional>
#include <string>
#include <vector>

#include "app/LongOperations.h"
#include "backup/BranchRun.h"
#include "ui/ListView.h"

namespace qv {

class Control;
class Memo;
class TBMDExecuteThread;
class TBMDThread;

// Starts worker's run as the long operation `operation`, which `held` keeps
// until the run's end lets it go. Nothing happens while the worker runs or
// another long operation does; a start that fails lets it go at once.
void StartAsOperation(LongOperations& operations, LongOperation operation,
                      std::optional<LongOperations::Run>& held, TBMDThread& worker);

// The rows of a list as a run takes them: names, check marks and the rows.
struct TakenRows {
  std::vector<RunItem> items;
  std::vector<ListItem*> rows;
};
TakenRows TakeRows(const ListView& list);

class QueuedRunProgress : public RunProgress {
 public:
  // log and caption (the control whose caption shows the editor's command
  // line) may be null.
  QueuedRunProgress(TBMDExecuteThread& worker, std::vector<ListItem*> rows, int statusSubItem,
                    Memo* log, Control* caption);
  void SelectItem(int item) override;
  void SetStatus(int item, const std::string& status) override;
  void Log(const std::string& line) override;
  void ShowCaption(const std::string& text) override;

 private:
  TBMDExecuteThread& worker_;
  std::vector<ListItem*> rows_;
  int statusSubItem_;
  Memo* log_;
  Control* caption_;
};

}  // namespace qv
