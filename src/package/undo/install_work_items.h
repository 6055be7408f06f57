// The work items of an installation (see work_item.h): the folders it created, the marker of an
// installation in progress, everything below the installation folder, the desktop shortcut and the
// registry entry.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "package/undo/install_marker.h"
#include "package/undo/work_item.h"
#include "platform/registry.h"

namespace tlx::package {

// Folders created before the item was kept (by the install-directory step), outermost first: the
// list keeps it as done (WorkItemList::KeepDone). Rollback removes them innermost first, each only
// when it is empty and not a link.
class CreatedFoldersItem : public WorkItem {
 public:
  explicit CreatedFoldersItem(std::vector<std::string> created) : created_(std::move(created)) {}

 protected:
  void DoChange() override {}
  void UndoChange(RollbackReport& report) override;

 private:
  std::vector<std::string> created_;
};

// The marker of an installation in progress (install_marker.h): Do writes it unless `lock` holds
// it already (the folder step made or took it), Rollback removes it and ends the lock.
class InstallMarkerItem : public WorkItem {
 public:
  explicit InstallMarkerItem(std::string install_dir, InstallMarkerLock* lock = nullptr)
      : install_dir_(std::move(install_dir)), lock_(lock) {}

 protected:
  void DoChange() override;
  void UndoChange(RollbackReport& report) override;

 private:
  std::string install_dir_;
  InstallMarkerLock* lock_;
};

// Everything below the installation folder belongs to the installation (the folder did not exist,
// or held only an unfinished installation): Do claims it for the files the steps after it write,
// Rollback removes it, apart from the marker and from links (remove_tree.h).
class InstallFolderContentItem : public WorkItem {
 public:
  explicit InstallFolderContentItem(std::string install_dir) : install_dir_(std::move(install_dir)) {}

 protected:
  void DoChange() override {}
  void UndoChange(RollbackReport& report) override;

 private:
  std::string install_dir_;
};

// The desktop shortcut of the installation in `install_dir`: Do places it through `place` (which
// returns the link's path, or nothing when no desktop is known), Rollback deletes it while it is a
// link into `install_dir`.
class ShortcutItem : public WorkItem {
 public:
  using Place = std::function<std::optional<std::string>()>;
  ShortcutItem(std::string install_dir, Place place) : install_dir_(std::move(install_dir)), place_(std::move(place)) {}
  // The link Do placed.
  const std::optional<std::string>& link() const { return link_path_; }

 protected:
  void DoChange() override { link_path_ = place_(); }
  void UndoChange(RollbackReport& report) override;

 private:
  std::string install_dir_;
  Place place_;
  std::optional<std::string> link_path_;
};

// A registry key below the root of `scope` made to hold `values`. Do remembers what the key held
// before and raises RaiseSysError naming the key when it cannot write it; Rollback puts the old
// values back, or deletes the key when there was none.
class RegistryKeyItem : public WorkItem {
 public:
  RegistryKeyItem(std::string key, platform::RegistryValues values,
                  platform::Scope scope = platform::Scope::kCurrentUser)
      : scope_(scope), key_(std::move(key)), values_(std::move(values)) {}

 protected:
  void DoChange() override;
  void UndoChange(RollbackReport& report) override;

 private:
  platform::Scope scope_;
  std::string key_;
  platform::RegistryValues values_;
  std::optional<platform::RegistryValues> previous_;
  bool written_ = false;
};

// True when `link_path` is a shell link whose target lies below `install_dir` (letter case aside).
bool LinkPointsInto(const std::string& link_path, const std::string& install_dir);

// "HKEY_CURRENT_USER\" or "HKEY_LOCAL_MACHINE\" + key: the key as people read it.
std::string RegistryKeyName(platform::Scope scope, const std::string& key);
inline std::string UserKeyName(const std::string& key) { return RegistryKeyName(platform::Scope::kCurrentUser, key); }

}  // namespace tlx::package
