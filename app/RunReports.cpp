/*
 * Helpers shared by the pages' worker runs: starting a worker under a long operation, taking a
 * list's rows, and passing progress from the worker to the controls through queued calls.
 */
#include "app/RunReports.h"

#include "threads/BMDThread.h"
#include "ui/StdControls.h"

namespace qv {

void StartAsOperation(LongOperations& operations, LongOperation operation,
                      std::optional<LongOperations::Run>& held, TBMDThread& worker) {
  // Returns quietly when the worker is busy or another operation holds the slot.
  if (worker.Running()) return;
  std::optional<LongOperations::Run> begun = operations.TryBegin(operation);
  if (!begun) return;
  held.emplace(std::move(*begun));
  try {
    worker.Start();
  } catch (...) {
    // If Start throws, the operation is released so it blocks nothing, and the error propagates.
    held.reset();
    throw;
  }
}

TakenRows TakeRows(const ListView& list) {
  TakenRows taken;
  for (ListItem& row : list) {
    // One item per row in list order, so item i and rows[i] refer to the same row.
    taken.items.push_back({row.Caption(), row.Checked()});
    taken.rows.push_back(&row);
  }
  return taken;
}

QueuedRunProgress::QueuedRunProgress(TBMDExecuteThread& worker, std::vector<ListItem*> rows,
                                     int statusSubItem, Memo* log, Control* caption)
    : worker_(worker), rows_(std::move(rows)), statusSubItem_(statusSubItem), log_(log),
      caption_(caption) {}

void QueuedRunProgress::SelectItem(int item) {
  // The row pointer is captured by value and the change is queued through the worker. at() throws
  // for an index outside the taken rows.
  worker_.Queue([row = rows_.at(item)] { row->SetSelected(true); });
}

void QueuedRunProgress::SetStatus(int item, const std::string& status) {
  worker_.Queue([row = rows_.at(item), column = statusSubItem_, status] {
    row->SetSubItem(column, status);
  });
}

void QueuedRunProgress::Log(const std::string& line) {
  if (log_ != nullptr) worker_.Queue([log = log_, line] { log->Append(line); });
}

void QueuedRunProgress::ShowCaption(const std::string& text) {
  if (caption_ != nullptr) worker_.Queue([caption = caption_, text] { caption->SetCaption(text); });
}

}  // namespace qv
