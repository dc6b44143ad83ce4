#include "backup/BranchRun.h"

namespace qv {

RunShortfall ShortfallOf(const std::vector<RunItem>& items, const RunRecord& record) {
  RunShortfall shortfall;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].checked) continue;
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
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

const char* StatusOf(EditorOutcome outcome) {
  switch (outcome) {
    case EditorOutcome::Done: return kBranchDone;
    case EditorOutcome::Failed: return kBranchFailed;
    case EditorOutcome::Stopped: return kBranchStopped;
  }
  return kBranchFailed;
}

}  // namespace qv
