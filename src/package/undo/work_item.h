// Changes to the disk and the registry as work items that can be undone: an installation adds one
// item per change it makes, and when it fails the list undoes them newest first, so a failed
// installation leaves the machine as it found it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tlx::package {

// What undoing did: one line per step (for the log) and every path it had to leave, with the
// reason (for the log and the message).
struct RollbackReport {
  std::vector<std::string> steps;
  std::vector<std::string> left;
  bool rerun_finishes = false;  // the marker stayed: an installation into the folder again finishes the undo
};

// Where an item's change stands. kDoing stays when the change raised half-way: Rollback then undoes
// what part of it happened.
enum class WorkItemState : uint8_t { kBeforeDo, kDoing, kAfterDo, kAfterRollback };

// One change an installation makes, made and undone by the item itself, each at most once.
class WorkItem {
 public:
  virtual ~WorkItem() = default;
  // Makes the change. Raises (ZError) when it cannot; whatever it had done by then is undone by
  // Rollback. Only from kBeforeDo.
  void Do();
  // Undoes what Do did (nothing before Do), as far as it can, never following a link or junction;
  // names what stays. A second call does nothing.
  void Rollback(RollbackReport& report);
  // The change was made before the item existed (the folder step made the folders): Rollback undoes it.
  void TakeDone() { state_ = WorkItemState::kAfterDo; }
  WorkItemState state() const { return state_; }

 protected:
  virtual void DoChange() = 0;
  virtual void UndoChange(RollbackReport& report) = 0;

 private:
  WorkItemState state_ = WorkItemState::kBeforeDo;
};

class WorkItemList {
 public:
  WorkItemList() = default;
  WorkItemList(const WorkItemList&) = delete;
  WorkItemList& operator=(const WorkItemList&) = delete;

  // Keeps the item for Rollback and runs its Do at once; it stays kept when Do raises (the exception
  // goes on to the caller).
  void DoAndKeep(std::unique_ptr<WorkItem> item);
  // Keeps an item whose change was made before (WorkItem::TakeDone), for Rollback.
  void KeepDone(std::unique_ptr<WorkItem> item);
  // Undoes every kept item, newest first, and forgets them.
  void Rollback(RollbackReport& report);
  // Forgets the items: their changes stay.
  void Commit() { items_.clear(); }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<std::unique_ptr<WorkItem>> items_;
};

}  // namespace tlx::package
