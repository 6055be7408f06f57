#include "app/medium_verify.h"

#include <exception>
#include <optional>

#include "app/main_window.h"
#include "app/run_texts.h"
#include "config/config_record.h"
#include "messages/file_msg.h"
#include "app/setup_log.h"
#include "messages/zerror.h"
#include "package/install/medium_check.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace tlx::app {
namespace {

// The volume bars as log lines. A request to end from outside stops the check at its next volume:
// the check removes its working files on the way out.
class LoggedBars : public package::VolumeProgress {
 public:
  explicit LoggedBars(SetupLog& log) : log_(log) {}
  void ShowVolumeBars(const std::string& volume, int, int) override {
    if (platform::StopRequested()) messages::RaiseMsg("", kMsgInterrupted);
    log_.Line("volume", volume);
  }

 private:
  SetupLog& log_;
};

std::string Summary(const package::MediumReport& report) {
  std::string text = "Дистрибутив проверен: томов " + std::to_string(report.volumes) + ", файлов " +
                     std::to_string(report.files.size()) + ", ";
  if (!report.holds()) return text + "найдено ошибок: " + std::to_string(report.problems.size());
  return text + (report.digests ? "ошибок нет (контрольные суммы и SHA-256 совпадают)" : "ошибок нет");
}

}  // namespace

MediumVerifyResult RunMediumVerify(const SetupSwitches& switches, const std::string& start_dir,
                                   const std::function<void(const std::string&)>& progress) {
  MediumVerifyResult result;
  std::optional<SetupLog> log;
  try {
    log.emplace(switches.log.value_or(""));
  } catch (...) {
    result.code = ESetupExit::ese_CannotStart;
    result.summary = ExceptionText(std::current_exception());
    return result;
  }
  if (switches.ui == EUiLevel::eui_Silent && progress) log->SetEcho(progress);
  // Russian throughout, the file layer's texts among them, as the setup program's main window sets it.
  UseRussianMessages();
  messages::SetFileMsgLang(config::kLangRussian);
  log->Line("step", "checking the distribution in " + start_dir);
  LoggedBars bars(*log);
  const package::MediumReport report = package::CheckMedium(start_dir, platform::TempFolder(), bars);
  if (platform::StopRequested()) {
    // What the check found before it was stopped is no finding about the medium.
    result.code = ESetupExit::ese_CancelledDuring;
    result.summary = kVerifyInterruptedText;
    log->Line("error", result.summary);
    NoteLogFailure(*log, result.code, result.summary);
    return result;
  }
  for (const package::MediumProblem& problem : report.problems) {
    log->Line("error", problem.text);
    result.problems.push_back(problem.text);
  }
  result.summary = Summary(report);
  result.code = report.holds() ? ESetupExit::ese_Done : ESetupExit::ese_MediumDamaged;
  log->Line(report.holds() ? "step" : "error", result.summary);
  NoteLogFailure(*log, result.code, result.summary);
  return result;
}

}  // namespace tlx::app
