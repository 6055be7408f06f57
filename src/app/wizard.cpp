/*
 * Carries out the setup wizard against a WizardView and InstallActions and turns its end into an
 * exit code. RunWizard takes the variant and folder steps, then records each change in a
 * WorkItemList journal, so a failure after the folder step is rolled back through its fail lambda
 * before the cause and the undo's result are shown. IsInterruption and IsDiskFull sort a caught
 * exception into its end and message. Button1Click wraps RunWizard for the start panel, and
 * WriteSetupConfig stores a measured peak size.
 */
#include "app/wizard.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <exception>
#include <memory>

#include "app/drive_space.h"
#include "messages/msg_wrappers.h"
#include "messages/uncaught.h"
#include "messages/zerror.h"
#include "package/undo/install_marker.h"
#include "package/undo/install_work_items.h"
#include "package/undo/suite_identity.h"
#include "package/target/size_text.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "store/settings.h"
#include "store/settings_file.h"

namespace tlx::app {

void WriteSetupConfig(const std::string& start_dir, uint64_t peak) {
  std::array<uint8_t, kSetupConfigSize> bytes{};
  // Byte i holds bits 8i to 8i+7 of peak, least significant first: a peak of 0x0102 gives bytes 02
  // 01 followed by zeros.
  for (uint32_t i = 0; i < kSetupConfigSize; ++i) bytes[i] = static_cast<uint8_t>(peak >> (8 * i));
  store::ReplaceFileContents(JoinPath(start_dir, kSetupConfigWriteName), bytes);
}

namespace {

// The error an interrupted installation raises (InstallActions or the install view, on a signal).
bool IsInterruption(std::exception_ptr error) {
  // Rethrowing is how the exception_ptr is inspected; only a ZError numbered kMsgInterrupted
  // counts, and anything else gives false.
  try {
    std::rethrow_exception(error);
  } catch (const messages::ZError& e) {
    return e.Number() == kMsgInterrupted;
  } catch (...) {
    return false;
  }
}

}  // namespace

// A ZError matches when its Params text holds the code as "[Win=" plus eight upper-case hex
// digits, so 39 is looked for as "[Win=00000027]"; a TZExcept matches with Code 0 and a listed
// SysCode; any other exception is not a full drive.
bool IsDiskFull(std::exception_ptr error) {
  // The Windows codes of a full drive; the POSIX platform reports ENOSPC as the first.
  constexpr uint32_t kFullCodes[] = {platform::err::kDiskFull, 39 /* ERROR_HANDLE_DISK_FULL */};
  try {
    std::rethrow_exception(error);
  } catch (const messages::ZError& e) {
    for (const uint32_t code : kFullCodes) {
      char mark[24];
      std::snprintf(mark, sizeof mark, "[Win=%08X]", static_cast<unsigned>(code));
      if (e.Params().find(mark) != std::string::npos) return true;
    }
  } catch (const messages::TZExcept& e) {
    for (const uint32_t code : kFullCodes)
      if (e.Code == 0 && e.SysCode == code) return true;
  } catch (...) {
  }
  return false;
}

ESetupExit WizardExit(EWizardEnd end, const TInsMain& main, bool unattended) {
  switch (end) {
    case EWizardEnd::ewe_Done:
      return ESetupExit::ese_Done;
    case EWizardEnd::ewe_VariantCancelled:
      return ESetupExit::ese_CancelledBefore;
    case EWizardEnd::ewe_FolderCancelled:
      // No fixed disk is a refusal with or without windows; other refusals count as the user's
      // cancel unless the run is unattended.
      if (main.FolderRefusal == kMsgNoFixedDisk) return ESetupExit::ese_Refused;
      if (!unattended) return ESetupExit::ese_CancelledBefore;
      switch (main.FolderRefusal) {
        case kMsgFolderExists: return ESetupExit::ese_FolderExists;
        case kMsgInstallRunning: return ESetupExit::ese_Running;
        case kMsgNoSpace: return ESetupExit::ese_NoRoom;
        default: return ESetupExit::ese_Refused;
      }
    case EWizardEnd::ewe_PackageFailed:
    case EWizardEnd::ewe_InstallFailed:
      return ESetupExit::ese_Failed;
    case EWizardEnd::ewe_NoRoom:
      return ESetupExit::ese_NoRoom;
    case EWizardEnd::ewe_Interrupted:
      return ESetupExit::ese_CancelledDuring;
  }
  return ESetupExit::ese_Failed;
}

EWizardEnd RunWizard(TInsMain& main, WizardView& view, InstallActions& actions) {
  // Every return through end closes the main window first, which is how each normal way out of the
  // wizard closes it.
  const auto end = [&view](EWizardEnd how) {
    view.CloseMain();
    return how;
  };
  view.HideStartPanel();
  main.PanCompVisible = false;

  const std::optional<int32_t> variant = view.ShowVariant();
  if (!variant) return end(EWizardEnd::ewe_VariantCancelled);
  // Any nonzero answer maps to 1; for example 2 becomes 1.
  main.InstallVariant = *variant == 0 ? 0 : 1;

  bool accepted = false;
  uint64_t required = 0;
  std::vector<std::string> folder_created;
  {
    TInsDir folder;
    folder.SetFolderText(main.Presets.dir);
    folder.LastFolder = folder.EdFile;  // "Обзор" of a bad text goes back to the preset
    folder.EdName = main.Presets.shortcut;
    folder.NoShortcut = main.Presets.no_shortcut;
    // A measuring run asks for the fixed kMeasuringRequirement; otherwise the distribution's
    // stated space plus UninstallerSpace().
    folder.Required = main.MeasureMode ? kMeasuringRequirement : main.RequiredSpace + actions.UninstallerSpace();
    folder.LReq = RequiredSpaceText(folder.Required);
    required = folder.Required;
    accepted = view.ShowInsDir(folder) && !folder.Terminated();
    main.FolderRefusal = folder.Refusal;
    main.InstallDir = folder.EdFile;
    main.ShortcutName = folder.EdName;
    folder_created = folder.CreatedFolders;
    // The marker lock is moved out of the TInsDir before that object goes out of scope, so the
    // lock outlives the folder step.
    main.MarkerLock = std::move(folder.MarkerLock);
  }
  if (!accepted) return end(EWizardEnd::ewe_FolderCancelled);

  // From here on every change is undone when the installation fails; then the cause is shown, and
  // what the undo did.
  package::WorkItemList journal;
  const auto fail = [&](EWizardEnd how, std::exception_ptr cause, const std::function<void()>& show_cause) {
    package::RollbackReport report;
    actions.RollingBack(cause);
    journal.Rollback(report);
    actions.RolledBack(report);
    UseRussianMessages();
    show_cause();
    UseRussianMessages();
    if (!report.left.empty()) {
      std::string lines;
      // Lines that stayed are joined with '#', e.g. {"a", "b"} gives "a#b"; rerun_finishes picks
      // which of the two messages names them.
      for (const std::string& line : report.left) lines += (lines.empty() ? "" : "#") + line;
      messages::MsgError(lines, report.rerun_finishes ? kMsgRollbackRerun : kMsgRollbackLeft);
    } else {
      messages::MsgError("", kMsgRolledBack);
    }
    return end(how);
  };
  main.Record = package::InstallRecord{};
  main.Record.version = package::kSuiteVersion;
  main.Record.install_dir = main.InstallDir;
  main.Record.scope = main.Presets.scope;
  if (main.Record.scope == platform::Scope::kCurrentUser) main.Record.owner = platform::UserId();
  for (const std::string& folder : folder_created) {
    // Parents created for the folder are recorded, not the installation folder itself.
    if (folder != main.InstallDir) main.Record.created_parents.push_back(folder);
  }
  journal.KeepDone(std::make_unique<package::CreatedFoldersItem>(std::move(folder_created)));
  try {
    // The marker first: from here on the folder is known as an unfinished installation.
    journal.DoAndKeep(std::make_unique<package::InstallMarkerItem>(main.InstallDir, &main.MarkerLock));
    journal.DoAndKeep(std::make_unique<package::InstallFolderContentItem>(main.InstallDir));
    platform::SetCurrentFolder(main.StartDir);
    actions.ClearFolder(main.InstallDir);
    if (!actions.InstallPackage(main)) {
      return fail(EWizardEnd::ewe_PackageFailed, nullptr, [] { messages::MsgError("", kMsgBadVolumes); });
    }
    view.HideProgressPanel();
    main.PanUpdtVisible = false;

    {
      // The settings window is built for the current screen; presets, when given, replace its
      // choices before it is shown.
      store::TNstr settings(view.Screen().width, view.Screen().height);
      if (main.Presets.settings) settings.TakeChoices(*main.Presets.settings);
      view.ShowSettings(settings);
      store::ApplySettings(main.InstallDir, main.InstallVariant, settings, store::LocalNowDays());
    }
    if (!main.Presets.no_shortcut) {
      auto item = std::make_unique<package::ShortcutItem>(main.InstallDir, [&] {
        return actions.PlaceDesktopShortcut(main.InstallDir, main.ShortcutName, main.Presets.scope);
      });
      const package::ShortcutItem& shortcut = *item;
      journal.DoAndKeep(std::move(item));
      if (shortcut.link()) main.Record.shortcut = *shortcut.link();
    }
    actions.RegisterUninstaller(main, journal);
    package::MeasureTarget(main.InstallDir, main.Measure);
    // The marker last: the installation is complete once it is gone.
    if (!package::RemoveInstallMarker(main.InstallDir))
      messages::RaiseSysError(main.InstallDir + "\\" + package::kInstallMarkerName);
    // The lock is released only after the marker is removed; a failed removal raises and takes the
    // undo path.
    main.MarkerLock.Release();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // An interruption is tested before a full drive, and any other exception is shown by
    // ShowUncaught.
    if (IsInterruption(error)) {
      return fail(EWizardEnd::ewe_Interrupted, error, [] { messages::MsgError("", kMsgInterrupted); });
    }
    if (IsDiskFull(error)) {
      // The drive as the failure found it, before the undo gives its room back.
      const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(main.InstallDir.at(0))));
      const uint64_t free = DriveFree(drive);
      return fail(EWizardEnd::ewe_NoRoom, error, [&] {
        // The message's parameters are joined by '|': the drive with its colon, the required size,
        // then the free size or kUnknownSizeText when it could not be read.
        messages::MsgError(std::string(1, drive) + ":|" + package::SizeText(static_cast<int64_t>(required)) + "|" +
                               (free == kUnknownFree ? std::string(kUnknownSizeText)
                                                     : package::SizeText(static_cast<int64_t>(free))),
                           kMsgDiskFull);
      });
    }
    return fail(EWizardEnd::ewe_InstallFailed, error, [&] { messages::ShowUncaught(error); });
  }
  journal.Commit();
  view.ShowFinish();

  platform::SetCurrentFolder(main.StartDir);
  // Only a measuring run writes the peak size into the setup configuration file of the start
  // folder.
  if (main.MeasureMode) WriteSetupConfig(main.StartDir, main.Measure.PeakSize);
  return end(EWizardEnd::ewe_Done);
}

std::optional<EWizardEnd> Button1Click(TInsMain& main, WizardView& view, InstallActions& actions) {
  try {
    return RunWizard(main, view, actions);
  } catch (...) {
    messages::ShowUncaught(std::current_exception());
  }
  view.CloseMain();
  return std::nullopt;
}

}  // namespace tlx::app
