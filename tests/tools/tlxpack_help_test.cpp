// tlxpack's help: every way of asking for it, about every command or one, and the version; a
// command line that asks for none of them is left to the commands.
#include <gtest/gtest.h>

#include "tools/tlxpack/help.h"

namespace tlx::tlxpack {
namespace {

TEST(TlxpackHelp, EveryWayOfAskingIsAnswered) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> said;  // parts of the answer
    bool known;
  } cases[] = {
      {{"--help"}, {"usage: tlxpack build PAYLOAD", "tlxpack verify DIST", "tlxpack install DIST FOLDER", "Exit codes"}, true},
      {{"-h"}, {"tlxpack list DIST"}, true},
      {{"help"}, {"tlxpack help COMMAND"}, true},
      {{"help", "build"}, {"usage: tlxpack build", "--volume-size SIZE", "--sign-password-file FILE"}, true},
      {{"build", "--help"}, {"usage: tlxpack build", "--jobs N"}, true},
      {{"verify", "dist", "-h"}, {"usage: tlxpack verify", "--ca-file FILE"}, true},
      {{"help", "install"}, {"--measure"}, true},
      {{"list", "--help"}, {"usage: tlxpack list DIST"}, true},
      {{"--version"}, {"tlxpack 3.2.0"}, true},
      {{"help", "pack"}, {"no command \"pack\"", "usage: tlxpack build"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const std::optional<HelpAnswer> answer = AnswerHelp(c.args);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->known, c.known);
    for (const std::string& part : c.said) EXPECT_NE(answer->text.find(part), std::string::npos) << answer->text;
  }
  // Only the command that is asked about.
  EXPECT_EQ(AnswerHelp({"help", "list"})->text.find("--volume-size"), std::string::npos);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"build", "payload", "-o", "dist"}, {"verify", "dist"}, {"pack", "--help"}}) {
    EXPECT_FALSE(AnswerHelp(args)) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace tlx::tlxpack
