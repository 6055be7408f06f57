// Undoing an installation: the work item list's order, removal that never goes through a link, the
// folders a run created, the marker, the shortcut and the registry entry put back as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "messages/zerror.h"
#include "package/desktop_scope.h"
#include "package/target/desktop_shortcut.h"
#include "package/target/folder_tree.h"
#include "package/undo/install_marker.h"
#include "package/undo/install_work_items.h"
#include "package/undo/remove_tree.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::package {
namespace {

namespace fs = std::filesystem;
using test::NativeExists;
using test::ReadNativeFile;
using test::WriteNativeFile;

fs::path FsPath(const std::string& native) { return fs::path(std::u8string(native.begin(), native.end())); }

// Writes down when it is done and undone; raises in Do when asked.
class TracedItem : public WorkItem {
 public:
  TracedItem(std::vector<std::string>& trace, std::string name, bool fail = false)
      : trace_(trace), name_(std::move(name)), fail_(fail) {}

 protected:
  void DoChange() override {
    trace_.push_back("do " + name_);
    if (fail_) messages::RaiseMsg("cannot " + name_, messages::kMsgFinalText);
  }
  void UndoChange(RollbackReport&) override {
    trace_.push_back("undo " + name_);
    if (name_ == "b") throw std::runtime_error("undo of b failed");
  }

 private:
  std::vector<std::string>& trace_;
  std::string name_;
  bool fail_;
};

TEST(WorkItemList, UndoesNewestFirstTheFailedItemTooAndGoesOnAfterAFailedUndo) {
  std::vector<std::string> trace;
  WorkItemList list;
  list.DoAndKeep(std::make_unique<TracedItem>(trace, "a"));
  list.KeepDone(std::make_unique<TracedItem>(trace, "earlier"));
  list.DoAndKeep(std::make_unique<TracedItem>(trace, "b"));
  EXPECT_THROW(list.DoAndKeep(std::make_unique<TracedItem>(trace, "c", true)), messages::ZError);
  RollbackReport report;
  list.Rollback(report);
  EXPECT_EQ(trace, (std::vector<std::string>{"do a", "do b", "do c", "undo c", "undo b", "undo earlier", "undo a"}));
  EXPECT_EQ(report.left, (std::vector<std::string>{"undo of b failed"}));
  EXPECT_TRUE(list.empty());

  trace.clear();
  list.DoAndKeep(std::make_unique<TracedItem>(trace, "d"));
  list.Commit();
  list.Rollback(report);
  EXPECT_EQ(trace, (std::vector<std::string>{"do d"}));
}

// An item makes its change once and undoes it once, and only a change it started.
TEST(WorkItem, KeepsWhereItsChangeStands) {
  std::vector<std::string> trace;
  RollbackReport report;
  TracedItem never(trace, "never");
  never.Rollback(report);  // nothing was done: nothing to undo
  EXPECT_EQ(never.state(), WorkItemState::kBeforeDo);

  TracedItem done(trace, "done");
  done.Do();
  done.Do();
  EXPECT_EQ(done.state(), WorkItemState::kAfterDo);
  done.Rollback(report);
  done.Rollback(report);
  EXPECT_EQ(done.state(), WorkItemState::kAfterRollback);

  TracedItem failed(trace, "failed", true);
  EXPECT_THROW(failed.Do(), messages::ZError);
  EXPECT_EQ(failed.state(), WorkItemState::kDoing);  // half done: its undo still runs
  failed.Rollback(report);
  EXPECT_EQ(trace, (std::vector<std::string>{"do done", "undo done", "do failed", "undo failed"}));
}

class RollbackTest : public ::testing::Test {
 protected:
  std::string Native(const std::string& relative) const { return drive_.NativePath(relative); }
  test::TempDrive drive_;
};

TEST_F(RollbackTest, RemovesTheInstallationFolderButNeverThroughALink) {
  const std::string dir = drive_.Path("a\\b\\tlx");
  const std::vector<std::string> created = CreateFolderLevels(dir);
  ASSERT_EQ(created, (std::vector<std::string>{drive_.Path("a"), drive_.Path("a\\b"), dir}));
  EXPECT_TRUE(CreateFolderLevels(dir).empty());

  WorkItemList list;
  list.KeepDone(std::make_unique<CreatedFoldersItem>(created));
  list.DoAndKeep(std::make_unique<InstallMarkerItem>(dir));
  list.DoAndKeep(std::make_unique<InstallFolderContentItem>(dir));
  EXPECT_TRUE(HoldsInstallMarker(dir));
  WriteNativeFile(Native("a/b/tlx/Exe/tlx.exe"), "program");
  WriteNativeFile(Native("a/b/tlx/Rus/LBN/1.bsr"), "base");
  fs::create_directories(FsPath(Native("a/b/tlx/Rus/Rab")));
  ASSERT_TRUE(platform::SetAttributes(drive_.Path("a\\b\\tlx\\Rus\\LBN\\1.bsr"), platform::attr::kReadOnly));
  // Outside the installation: a sentinel, and beside the installation a folder of the user's.
  WriteNativeFile(Native("outside/sentinel.txt"), "keep");
  WriteNativeFile(Native("a/mine.txt"), "mine");
  std::error_code ec;
  fs::create_directory_symlink(FsPath(Native("outside")), FsPath(Native("a/b/tlx/Rus/linked")), ec);
  const bool links = !ec;

  RollbackReport report;
  list.Rollback(report);
  EXPECT_EQ(ReadNativeFile(Native("outside/sentinel.txt")), "keep");
  EXPECT_EQ(ReadNativeFile(Native("a/mine.txt")), "mine");
  EXPECT_FALSE(NativeExists(Native("a/b/tlx/Exe")));
  EXPECT_FALSE(NativeExists(Native("a/b/tlx/Rus/LBN")));
  if (links) {
    // The link stays (the installation makes none), and so do the folders that hold it.
    EXPECT_TRUE(fs::is_symlink(FsPath(Native("a/b/tlx/Rus/linked"))));
    EXPECT_FALSE(NativeExists(Native("a/b/tlx/Rus/Rab")));
    ASSERT_FALSE(report.left.empty());
    EXPECT_NE(report.left[0].find("linked - ссылка"), std::string::npos) << report.left[0];
    // The next installation into the folder takes it over: the marker stays with the link.
    EXPECT_TRUE(HoldsInstallMarker(dir));
    EXPECT_TRUE(NativeExists(Native("a/b")));
  } else {
    EXPECT_FALSE(NativeExists(Native("a/b")));  // the parents this run created, now empty
  }
  EXPECT_TRUE(NativeExists(Native("a")));  // the user's file keeps it, and that is named
  ASSERT_FALSE(report.left.empty());
  EXPECT_EQ(report.left.back().rfind(drive_.Path("a") + " - ", 0), 0u) << report.left.back();
}

TEST_F(RollbackTest, AFileThatCannotGoIsNamedAndTheRestStillGoes) {
  const std::string dir = drive_.Path("tlx");
  WorkItemList list;
  list.KeepDone(std::make_unique<CreatedFoldersItem>(CreateFolderLevels(dir)));
  list.DoAndKeep(std::make_unique<InstallMarkerItem>(dir));
  list.DoAndKeep(std::make_unique<InstallFolderContentItem>(dir));
  WriteNativeFile(Native("tlx/Doc/a.txt"), "a");
  WriteNativeFile(Native("tlx/Doc/held.txt"), "held");
  WriteNativeFile(Native("tlx/Exe/tlx.exe"), "b");
  // Held open without sharing deletion, as a running program holds its file.
  platform::OpenOptions options;
  options.share = platform::kShareRead;
  platform::File held = platform::File::Open(dir + "\\Doc\\held.txt", options);
  ASSERT_TRUE(held.valid());

  RollbackReport report;
  list.Rollback(report);
  ASSERT_EQ(report.left.size(), 2u);  // the file, then the installation folder that holds it
  EXPECT_EQ(report.left[0].rfind(dir + "\\Doc\\held.txt - ", 0), 0u) << report.left[0];
  EXPECT_EQ(report.left[1].rfind(dir + " - ", 0), 0u) << report.left[1];
  EXPECT_FALSE(NativeExists(Native("tlx/Doc/a.txt")));
  EXPECT_FALSE(NativeExists(Native("tlx/Exe")));
  // The marker stays with what is left, so that the next installation takes the folder over.
  EXPECT_TRUE(HoldsInstallMarker(dir));
  EXPECT_TRUE(report.rerun_finishes);
  held.Close();
}

TEST_F(RollbackTest, ShortcutGoesOnlyWhilePointingIntoTheInstallation) {
  test::ScopedDesktop desktop(drive_.Path("desk"), drive_.Path("windows"));
  fs::create_directories(FsPath(Native("desk")));
  const std::string dir = drive_.Path("tlx");
  const auto link_to = [&](const std::string& name, const std::string& install) {
    platform::ShellLink link;
    link.target = install + "\\Exe\\tlx.exe";
    link.working_folder = install + "\\Exe";
    const std::string path = drive_.Path("desk\\" + name);
    EXPECT_TRUE(platform::WriteShellLink(path, link));
    return path;
  };
  const std::string ours = link_to("ТЛК5_320.LNK", dir);
  const std::string replaced = link_to("ТЛК5_320(1).LNK", drive_.Path("tlx2"));

  // Each item places its link itself (here the placing returns the link made above), and one whose
  // placing finds no desktop has nothing to undo.
  const auto placed = [&](std::optional<std::string> link) {
    auto item = std::make_unique<ShortcutItem>(dir, [link] { return link; });
    item->Do();
    EXPECT_EQ(item->link(), link);
    return item;
  };
  RollbackReport report;
  placed(ours)->Rollback(report);
  placed(replaced)->Rollback(report);
  placed(drive_.Path("desk\\gone.LNK"))->Rollback(report);
  placed(std::nullopt)->Rollback(report);
  EXPECT_FALSE(NativeExists(Native("desk/ТЛК5_320.LNK")));
  EXPECT_TRUE(NativeExists(Native("desk/ТЛК5_320(1).LNK")));
  EXPECT_TRUE(report.left.empty());

  // The real placing, undone: the link goes with the installation.
  const std::string made_dir = drive_.Path("made");
  ShortcutItem made(made_dir, [&] { return PlaceDesktopShortcut(made_dir, "ТЛК5_320"); });
  made.Do();
  ASSERT_TRUE(made.link());
  EXPECT_TRUE(platform::Attributes(*made.link()));
  made.Rollback(report);
  EXPECT_FALSE(platform::Attributes(*made.link()));
  EXPECT_TRUE(report.left.empty());
}

TEST_F(RollbackTest, RegistryEntryIsPutBackAsItWas) {
  const platform::PlatformConfig saved = platform::CurrentConfig();
  platform::PlatformConfig config = saved;
  config.registry_file = Native("registry.ini");
  platform::Configure(config);
  const std::string key = "Software\\TlxSetupTests\\RollbackEntry";
  // The user's key and the machine's of one name: undoing either leaves the other as it is.
  const platform::RegistryValues other = {platform::RegistryValue::Text("InstallLocation", "c:\\other")};
  for (const platform::Scope scope : {platform::Scope::kCurrentUser, platform::Scope::kAllUsers}) {
    SCOPED_TRACE(platform::RegistryRootName(scope));
    const platform::Scope other_scope =
        scope == platform::Scope::kAllUsers ? platform::Scope::kCurrentUser : platform::Scope::kAllUsers;
    platform::DeleteRegistryKey(scope, key);
    ASSERT_TRUE(platform::WriteRegistryKey(other_scope, key, other));
    {  // A new key goes.
      WorkItemList list;
      list.DoAndKeep(std::make_unique<RegistryKeyItem>(key, platform::RegistryValues{platform::RegistryValue::Number("A", 1)},
                                                 scope));
      EXPECT_TRUE(platform::ReadRegistryKey(scope, key));
      RollbackReport report;
      list.Rollback(report);
      EXPECT_FALSE(platform::ReadRegistryKey(scope, key));
    }
    {  // A key that was there gets its old values back.
      const platform::RegistryValues before = {platform::RegistryValue::Text("InstallLocation", "c:\\first")};
      ASSERT_TRUE(platform::WriteRegistryKey(scope, key, before));
      WorkItemList list;
      list.DoAndKeep(std::make_unique<RegistryKeyItem>(
          key, platform::RegistryValues{platform::RegistryValue::Text("InstallLocation", "c:\\second")}, scope));
      RollbackReport report;
      list.Rollback(report);
      EXPECT_EQ(platform::ReadRegistryKey(scope, key), before);
    }
    EXPECT_EQ(platform::ReadRegistryKey(other_scope, key), other);
    platform::DeleteRegistryKey(scope, key);
    platform::DeleteRegistryKey(other_scope, key);
  }
  platform::Configure(saved);
}

TEST_F(RollbackTest, MarkerNamesThisSuiteAndIsNotTakenFromALookAlike) {
  const std::string dir = drive_.Path("tlx");
  ASSERT_TRUE(platform::CreateFolder(dir));
  EXPECT_FALSE(HoldsInstallMarker(dir));
  WriteInstallMarker(dir);
  EXPECT_TRUE(HoldsInstallMarker(dir));
  const std::string text = ReadNativeFile(Native("tlx/" + std::string(kInstallMarkerName)));
  EXPECT_EQ(text.rfind("TlxSetup5_320\r\nVersion=3.2.0\r\n", 0), 0u) << text;

  // Another version's marker, or a file of that name with other contents, is not this suite's.
  WriteNativeFile(Native("tlx/" + std::string(kInstallMarkerName)), "TlxSetup5_320\r\nVersion=3.2.1\r\n");
  EXPECT_FALSE(HoldsInstallMarker(dir));
  WriteNativeFile(Native("tlx/" + std::string(kInstallMarkerName)), "");
  EXPECT_FALSE(HoldsInstallMarker(dir));
  EXPECT_TRUE(RemoveInstallMarker(dir));
  EXPECT_TRUE(RemoveInstallMarker(dir));  // gone already
  EXPECT_TRUE(RemoveInstallMarker(drive_.Path("missing")));
}

}  // namespace
}  // namespace tlx::package
