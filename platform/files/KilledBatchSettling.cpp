#include "platform/files/KilledBatchSettling.h"

#include <fcntl.h>
#include <stdio.h>

#include <memory>
#include <vector>

namespace platform::writer_journal {

Outcome SettleBatch(const Batch& batch, std::set<std::string>& outstanding, int& removed,
                    TUnreachableFolders& unreachable, SettledBatch& settled) {
  settled = SettledBatch{batch.label, batch.exchanges.size()};
  std::vector<const Exchange*> open;
  for (const Exchange& exchange : batch.exchanges)
    if (outstanding.count(exchange.temporary)) open.push_back(&exchange);
  if (open.empty()) return Outcome::Settled;
  std::vector<std::unique_ptr<Place>> targets, temporaries;
  for (const Exchange* exchange : open) {
    targets.push_back(std::make_unique<Place>(exchange->target, &unreachable));
    temporaries.push_back(std::make_unique<Place>(exchange->temporary, &unreachable));
    if (targets.back()->unreachable || temporaries.back()->unreachable) return Outcome::Unreachable;
  }
  for (const Exchange* exchange : open) outstanding.erase(exchange->temporary);
  for (std::size_t i = 0; i < open.size(); ++i) settled.replaced += targets[i]->id == open[i]->made;
  if (settled.replaced == open.size()) {
    // Every target holds its new file: the save is complete once the old files go.
    for (std::size_t i = 0; i < open.size(); ++i)
      if (temporaries[i]->id.Known() && temporaries[i]->id == open[i]->old && temporaries[i]->Remove()) ++removed;
    settled.completed = true;
    return Outcome::Settled;
  }
  // A mix: each target that holds its new file gets its old one back, and the new files go.
  for (std::size_t i = 0; i < open.size(); ++i) {
    const Place& target = *targets[i];
    const Place& temporary = *temporaries[i];
    if (target.id == open[i]->made && temporary.id.Known() && temporary.id == open[i]->old) {
      if (::renameat2(temporary.folder, temporary.leaf.c_str(), target.folder, target.leaf.c_str(), RENAME_EXCHANGE) == 0) {
        if (Place(open[i]->temporary).id == open[i]->made && temporary.Remove()) ++removed;
      } else {
        ++settled.left;
      }
    } else if (temporary.id.Known() && temporary.id == open[i]->made) {
      if (temporary.Remove()) ++removed;
    } else {
      ++settled.left;  // changed by another program since: left as it is
    }
  }
  return Outcome::Settled;
}

}  // namespace platform::writer_journal
