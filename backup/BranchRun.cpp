/*
 * Shared row handling for the backup and the restore runs. RunRow wraps one row's editor call and
 * writes its outcome into both the record and the row's status. ShortfallOf later reads that
 * record against the checked rows, and JoinNames formats the names it collects.
 */
#include "backup/BranchRun.h"

namespace qv {

RunShortfall ShortfallOf(const std::vector<RunItem>& items, const RunRecord& record) {
  RunShortfall shortfall;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].checked) continue;
    // record.outcomes was sized to the items, so index i is valid. An empty outcome (row never
    // reached) is unequal to Done and goes to notHandled, as Stopped does.
    const std::optional<EditorOutcome>& outcome = record.outcomes[i];
    if (outcome == EditorOutcome::Failed)
      shortfall.failed.push_back(items[i].name);
    else if (outcome != EditorOutcome::Done)
      shortfall.notHandled.push_back(items[i].name);
  }
  return shortfall;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  // No separator before the first name: {"A", "B"} gives "A, B", and an empty list gives "".
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

void RunRow(int item, RunProgress& progress, RunRecord& record,
            const std::function<EditorOutcome()>& call) {
  const auto finish = [&](EditorOutcome outcome) {
    record.outcomes[static_cast<std::size_t>(item)] = outcome;
    progress.SetStatus(item, StatusOf(outcome));
  };
  try {
    finish(call());
  } catch (...) {
    finish(EditorOutcome::Failed);
    throw;
  }
}

const char* StatusOf(EditorOutcome outcome) {
  switch (outcome) {
    case EditorOutcome::Done: return kRowDone;
    case EditorOutcome::Failed: return kRowFailed;
    case EditorOutcome::Stopped: return kRowStopped;
  }
  // Reached only for a value outside the three enumerators, which is then shown as failed.
  return kRowFailed;
}

}  // namespace qv
