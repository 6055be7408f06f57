// The POSIX registry file: other keys kept, escapes, a damaged file never written over, the
// machine's keys in sections of their own that only an administrator changes, and the registry in
// memory when no file is configured.
#include <gtest/gtest.h>

#include "platform/config.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::platform {
namespace {

class RegistryFileTest : public ::testing::Test {
 protected:
  RegistryFileTest() : saved_(CurrentConfig()) {
    PlatformConfig config = CurrentConfig();
    config.registry_file = file_;
    Configure(config);
  }
  ~RegistryFileTest() override { Configure(saved_); }

  test::TempDrive drive_;
  const std::string file_ = drive_.NativePath("reg/registry.ini");
  const std::string key_ = "Software\\TlxSetupTests\\Memory";

 private:
  PlatformConfig saved_;
};

TEST_F(RegistryFileTest, TheFileKeepsOtherKeysAndRefusesADamagedFile) {
  ASSERT_TRUE(WriteUserRegistryKey("Software\\A", {RegistryValue::Text("X", "a\\b\"c")}));
  ASSERT_TRUE(WriteUserRegistryKey("Software\\B", {RegistryValue::Number("Y", 0x12ab)}));
  const std::string text = test::ReadNativeFile(file_);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\A]\n\"X\"=\"a\\\\b\\\"c\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Y\"=dword:000012ab\n"), std::string::npos) << text;
  ASSERT_TRUE(DeleteUserRegistryKey("Software\\A"));
  EXPECT_TRUE(ReadUserRegistryKey("Software\\B"));

  // A file the registry cannot read is never written over: every operation fails and it stays.
  for (const char* damaged : {"[HKEY_CURRENT_USER\\Software\\B]\n\"Y\"=dword:xyz\n", "\"Y\"=\"no key\"\n",
                              "[HKEY_USERS\\Software]\n", "[HKEY_CURRENT_USER\\S]\n\"a\"=\"1\"\n\"A\"=\"2\"\n",
                              "[HKEY_CURRENT_USER\\S]\n\"a\"=\"unclosed\n"}) {
    test::WriteNativeFile(file_, damaged);
    EXPECT_FALSE(ReadUserRegistryKey("Software\\B")) << damaged;
    EXPECT_EQ(LastError(), err::kBadRegistry) << damaged;
    EXPECT_FALSE(WriteUserRegistryKey("Software\\B", {})) << damaged;
    EXPECT_FALSE(DeleteUserRegistryKey("Software\\B")) << damaged;
    EXPECT_EQ(test::ReadNativeFile(file_), damaged);
  }
}

// One key name below both roots is two keys; a file of the user's keys alone keeps its old text, and
// without administrator rights the machine's keys are read, never changed.
TEST_F(RegistryFileTest, TheMachinesKeysAreSectionsOfTheirOwn) {
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TlxSetup5_320";
  ASSERT_TRUE(WriteRegistryKey(Scope::kCurrentUser, key, {RegistryValue::Text("InstallLocation", "c:\\u")}));
  const std::string user_only = test::ReadNativeFile(file_);
  EXPECT_EQ(user_only,
            "; HKEY_CURRENT_USER of the native tools (registry values as an exported registry file)\n\n[HKEY_CURRENT_USER\\" +
                key + "]\n\"InstallLocation\"=\"c:\\\\u\"\n");
  ASSERT_TRUE(WriteRegistryKey(Scope::kAllUsers, key, {RegistryValue::Text("InstallLocation", "c:\\m")}));
  const std::string both = test::ReadNativeFile(file_);
  EXPECT_NE(both.find("\n[HKEY_LOCAL_MACHINE\\" + key + "]\n\"InstallLocation\"=\"c:\\\\m\"\n"), std::string::npos) << both;
  EXPECT_EQ(ReadRegistryKey(Scope::kCurrentUser, key), (RegistryValues{RegistryValue::Text("InstallLocation", "c:\\u")}));
  EXPECT_EQ(ReadRegistryKey(Scope::kAllUsers, key), (RegistryValues{RegistryValue::Text("InstallLocation", "c:\\m")}));

  PlatformConfig config = CurrentConfig();
  config.administrator = false;
  Configure(config);
  EXPECT_FALSE(WriteRegistryKey(Scope::kAllUsers, key, {}));
  EXPECT_EQ(LastError(), err::kAccessDenied);
  EXPECT_FALSE(DeleteRegistryKey(Scope::kAllUsers, key));
  EXPECT_EQ(LastError(), err::kAccessDenied);
  EXPECT_EQ(test::ReadNativeFile(file_), both);
  EXPECT_TRUE(ReadRegistryKey(Scope::kAllUsers, key));
  config.administrator = true;
  Configure(config);

  ASSERT_TRUE(DeleteRegistryKey(Scope::kAllUsers, key));
  EXPECT_FALSE(ReadRegistryKey(Scope::kAllUsers, key));
  EXPECT_EQ(LastError(), err::kFileNotFound);
  EXPECT_EQ(test::ReadNativeFile(file_), user_only);
}

TEST_F(RegistryFileTest, WithoutAFileTheRegistryLivesInMemory) {
  PlatformConfig config = CurrentConfig();
  config.registry_file.reset();
  Configure(config);
  ASSERT_TRUE(WriteUserRegistryKey(key_, {RegistryValue::Number("N", 7)}));
  EXPECT_EQ(ReadUserRegistryKey(key_), (RegistryValues{RegistryValue::Number("N", 7)}));
  EXPECT_FALSE(test::NativeExists(file_));
  EXPECT_TRUE(DeleteUserRegistryKey(key_));
}
}  // namespace
}  // namespace tlx::platform
