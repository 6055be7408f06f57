/*
 * Tests how message errors are raised and shown. RaiseSysError turns the platform's last error
 * into a whole-text ZError ending in the code as "[Win=" plus eight hex digits. RaiseMsg carries a
 * message number with raw parameters, and TZExcept takes its help context from its own code or the
 * system code. ShowUncaught and UncaughtText turn any exception into one standard-style text, and
 * ReaderText drops the system code for windows. Each system-error test first sets the last error,
 * by a failed open or by SetLastError, then catches what RaiseSysError throws.
 */
#include "messages/zerror.h"

#include <gtest/gtest.h>

#include <string>

#include "messages/uncaught.h"
#include "platform/error.h"
#include "platform/file.h"
#include "recording_sink.h"
#include "support/temp_drive.h"

namespace tlx::messages {
namespace {

// Opens a file that does not exist, leaving the platform's last error behind.
void FailToOpenMissingFile(const test::TempDrive& drive) {
  platform::OpenOptions options;
  // OpenExisting makes the open fail on the missing file instead of creating it, which leaves
  // file-not-found as the last error.
  options.disposition = platform::Disposition::OpenExisting;
  platform::File file = platform::File::Open(drive.Path("missing.dat"), options);
  ASSERT_FALSE(file.valid());
  ASSERT_EQ(platform::LastError(), platform::err::kFileNotFound);
}

// Returns the ZError that RaiseSysError throws; if it returns normally, records a failure and
// gives back an empty ZError numbered 0 so the loop goes on.
ZError CatchSysError(std::string_view context) {
  try {
    RaiseSysError(context);
  } catch (const ZError& e) {
    return e;
  }
  ADD_FAILURE() << "RaiseSysError returned";
  return ZError("", 0);
}

TEST(RaiseSysError, DescribesLastErrorOfAFailedOpen) {
  test::TempDrive drive;
  // The expected texts embed this message verbatim, so it must be non-empty and have no trailing
  // newline.
  const std::string system = platform::SystemMessage(platform::err::kFileNotFound);
  ASSERT_FALSE(system.empty());
  ASSERT_NE(system.back(), '\n');

  // With a context the text is context, "#(", message, code, ")"; an empty context leaves just
  // message and code, e.g. "...[Win=00000002]" for code 2.
  const struct {
    const char* context;
    std::string expected;
  } cases[] = {
      {"a.dat", "a.dat#(" + system + "[Win=00000002])"},
      {"", system + "[Win=00000002]"},
  };
  for (const auto& c : cases) {
    // Redone for every case, so each RaiseSysError reads file-not-found afresh.
    FailToOpenMissingFile(drive);
    const ZError e = CatchSysError(c.context);
    EXPECT_EQ(e.Number(), kMsgWholeText);
    EXPECT_EQ(e.Params(), c.expected);
    EXPECT_STREQ(e.what(), c.expected.c_str());
  }
}

TEST(RaiseSysError, CodeInEightUpperCaseHexDigits) {
  // The top bit is set, so this checks that all eight digits are printed in upper case.
  platform::SetLastError(0xE40000AB);
  const ZError e = CatchSysError("x");
  const std::string tail = "[Win=E40000AB])";
  ASSERT_GE(e.Params().size(), tail.size());
  EXPECT_EQ(e.Params().substr(e.Params().size() - tail.size()), tail);
  // rfind from position 0 returning 0 means Params starts with "x#(".
  EXPECT_EQ(e.Params().rfind("x#(", 0), 0u);
  // Code 5 is zero-padded to eight digits; the last 14 characters are exactly the bracket.
  EXPECT_EQ(SysErrorText(5).substr(SysErrorText(5).size() - 14), "[Win=00000005]");
}

TEST(ZError, CarriesNumberAndRawParameters) {
  try {
    RaiseMsg("a.txt|b", 10);
    FAIL() << "RaiseMsg returned";
  } catch (const ZError& e) {
    EXPECT_EQ(e.Number(), 10);
    EXPECT_EQ(e.HelpContext(), 10);
    EXPECT_EQ(e.Params(), "a.txt|b");
    EXPECT_STREQ(e.what(), "a.txt|b");
  }
}

TEST(TZExcept, HelpContextIsCodeOrSystemCode) {
  const TZExcept own(kFileLayerCodeBase + 52, 0, "f.dat");
  // Code 52 is 0x34, so the base plus 52 reads 0xE4000034 as unsigned.
  EXPECT_EQ(static_cast<uint32_t>(own.HelpContext()), 0xE4000034u);
  EXPECT_EQ(own.FileName, "f.dat");
  EXPECT_STREQ(own.what(), "");
  const TZExcept sys(0, 32, "");
  EXPECT_EQ(sys.HelpContext(), 32);
  EXPECT_EQ(sys.SysCode, 32u);
}

// A numbered message as its sentence, never its bare parameters (a missing file said as missing).
TEST(ShowUncaught, ShowsTheMessagesTextInStandardBox) {
  const struct {
    std::exception_ptr error;
    const char* expected;
  } cases[] = {
      {std::make_exception_ptr(ZError("a.txt|b", 10)), "В файле a.txt неверно задан адрес следующей записи b"},
      {std::make_exception_ptr(ZError("c:\\dist\\Setup\\kssum", 1)), "Файл c:\\dist\\Setup\\kssum не существует"},
      {std::make_exception_ptr(ZError("готовый|текст", kMsgFinalText)), "готовый|текст"},
      {std::make_exception_ptr(ZError("весь текст", kMsgWholeText)), "весь текст"},
      {std::make_exception_ptr(std::runtime_error("сбой")), "сбой"},
      {std::make_exception_ptr(42), "Исключение неизвестного типа"},
  };
  for (const auto& c : cases) {
    test::SinkScope scope;
    ShowUncaught(c.error);
    // Each exception gives exactly one standard-style request.
    ASSERT_EQ(scope.sink.requests.size(), 1u);
    EXPECT_EQ(scope.sink.requests[0].style, EMsgStyle::ems_Standard);
    EXPECT_EQ(scope.sink.requests[0].text, c.expected);
    EXPECT_EQ(UncaughtText(c.error), c.expected);
  }
  // A null exception pointer gives an empty text.
  EXPECT_EQ(UncaughtText(nullptr), "");
}

// What a window shows of a text: no system code (the log keeps it), and "#" as a line break where
// the window does not break there itself.
TEST(ReaderText, LeavesTheSystemCodeToTheLog) {
  const struct {
    const char* text;
    bool breaks_at_hash;
    const char* shown;
  } cases[] = {
      {"setup.exe=>e:\\tlx\\Uninstall.exe#(Disk full. [Win=00000070])", false,
       "setup.exe=>e:\\tlx\\Uninstall.exe\n(Disk full.)"},
      {"c:\\x#(Нет места.[Win=00000070])", true, "c:\\x#(Нет места.)"},
      {"a [Win=0000] b # c", false, "a [Win=0000] b \n c"},  // not a code: left as it is
      {"", false, ""},
  };
  // "[Win=0000]" has only four digits, so it stays; a "#" becomes a newline only when the window
  // does not break there itself.
  for (const auto& c : cases) EXPECT_EQ(ReaderText(c.text, c.breaks_at_hash), c.shown) << c.text;
  platform::SetLastError(platform::err::kDiskFull);
  try {
    RaiseSysError("c:\\x");
  } catch (const ZError& e) {
    EXPECT_EQ(ReaderText(e.Params(), false).find("[Win="), std::string::npos) << e.Params();
  }
}

}  // namespace
}  // namespace tlx::messages
