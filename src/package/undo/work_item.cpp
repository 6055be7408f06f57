#include "package/undo/work_item.h"

#include <exception>

namespace tlx::package {

void WorkItem::Do() {
  if (state_ != WorkItemState::kBeforeDo) return;
  state_ = WorkItemState::kDoing;
  DoChange();
  state_ = WorkItemState::kAfterDo;
}

void WorkItem::Rollback(RollbackReport& report) {
  if (state_ == WorkItemState::kBeforeDo || state_ == WorkItemState::kAfterRollback) return;
  // Undone once, also when the undo raises: a second undo would find someone else's state.
  state_ = WorkItemState::kAfterRollback;
  UndoChange(report);
}

void WorkItemList::DoAndKeep(std::unique_ptr<WorkItem> item) {
  items_.push_back(std::move(item));
  items_.back()->Do();
}

void WorkItemList::KeepDone(std::unique_ptr<WorkItem> item) {
  item->TakeDone();
  items_.push_back(std::move(item));
}

void WorkItemList::Rollback(RollbackReport& report) {
  while (!items_.empty()) {
    std::unique_ptr<WorkItem> item = std::move(items_.back());
    items_.pop_back();
    try {
      item->Rollback(report);
    } catch (const std::exception& e) {
      report.left.push_back(e.what());  // the next items are still undone
    }
  }
}

}  // namespace tlx::package
