// The installation record read by the uninstaller: its text round trip, lines that would make the
// uninstaller act outside the installation refused, and a record cut short, changed or written by an
// earlier program refused with a reason.
#include <gtest/gtest.h>

#include <span>

#include "package/undo/install_record.h"
#include "platform/sha256.h"

namespace tlx::package {
namespace {

// `body` with the closing line a record ends with.
std::string Closed(const std::string& body) {
  const auto digest = platform::Sha256Of(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  const size_t lines = static_cast<size_t>(std::count(body.begin(), body.end(), '\n'));
  return body + "End=" + std::to_string(lines) + " " + platform::DigestHex(*digest) + "\r\n";
}

const std::string kDigest(64, 'a');
const std::string kHead = "[Setup]\nFormat=2\nDir=c:\\tlx\nKey=TlxSetup5_320\nId=0123456789abcdef0123456789abcdef\n";

InstallRecord Sample() {
  InstallRecord record;
  record.version = "3.2.0";
  record.install_dir = "c:\\Мои программы\\tlx";
  record.key = "TlxSetup5_320_1a2b3c4d";
  record.id = "0123456789abcdef0123456789abcdef";
  record.shortcut = "c:\\Desktop\\ТЛК5_320.LNK";
  record.created_parents = {"c:\\Мои программы"};
  return record;
}

TEST(InstallRecord, RoundTripAndNotes) {
  InstallRecord record = Sample();
  record.FolderCreated("c:\\Мои программы\\tlx\\Rus");
  record.FolderCreated("c:\\Мои программы\\tlx\\Rus\\Rab");
  record.FolderCreated("C:\\МОИ ПРОГРАММЫ\\TLX\\RUS");  // noted once
  record.FolderCreated("c:\\elsewhere\\x");               // not below the folder
  record.FileWritten("c:\\Мои программы\\tlx\\Exe\\tlx.exe");
  record.FileWritten("c:\\Мои программы\\tlx\\Exe\\TLX.EXE");
  EXPECT_EQ(record.folders, (std::vector<std::string>{"Rus", "Rus\\Rab"}));
  ASSERT_EQ(record.files.size(), 1u);
  EXPECT_EQ(record.files[0].path, "Exe\\tlx.exe");
  record.files[0].size = 5;
  record.files[0].sha256 = kDigest;

  const std::string text = FormatInstallRecord(record);
  EXPECT_NE(text.find("\r\n" + kDigest + " 5 Exe\\tlx.exe\r\nEnd="), std::string::npos) << text;
  std::string error;
  const std::optional<InstallRecord> back = ParseInstallRecord(text, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(FormatInstallRecord(*back), text);
  EXPECT_EQ(back->created_parents, record.created_parents);
  EXPECT_EQ(back->files, record.files);
  EXPECT_EQ(back->key, record.key);
  EXPECT_EQ(back->id, record.id);
  // An installation for the current user writes no Scope line: its record reads as before.
  EXPECT_EQ(back->scope, platform::Scope::kCurrentUser);
  EXPECT_EQ(text.find("Scope="), std::string::npos) << text;
  EXPECT_EQ(text.find("Owner="), std::string::npos) << text;  // none noted: none written, as before owners

  // The user it belongs to, read back; the machine's installation names nobody; an empty or overlong
  // owner is refused.
  record.owner = "S-1-5-21-1004336348-1177238915-682003330-1001";
  const std::string owned = FormatInstallRecord(record);
  EXPECT_NE(owned.find("\r\nOwner=S-1-5-21-1004336348-1177238915-682003330-1001\r\n"), std::string::npos) << owned;
  const std::optional<InstallRecord> owned_back = ParseInstallRecord(owned, &error);
  ASSERT_TRUE(owned_back) << error;
  EXPECT_EQ(owned_back->owner, record.owner);
  record.scope = platform::Scope::kAllUsers;
  EXPECT_EQ(FormatInstallRecord(record).find("Owner="), std::string::npos);
  for (const std::string& bad : {std::string(), std::string(257, 'x')}) {
    std::string body = owned.substr(0, owned.rfind("End="));
    body.replace(body.find("Owner=") + 6, record.owner.size(), bad);
    EXPECT_FALSE(ParseInstallRecord(Closed(body), &error)) << bad.size();
    EXPECT_NE(error.find("Owner"), std::string::npos) << error;
  }
}

// An installation for every user says so in one line after Shortcut; a record without it is the
// current user's, and a Scope of any other value is refused.
TEST(InstallRecord, TheScopeLineOfAnInstallationForEveryUser) {
  InstallRecord record = Sample();
  record.scope = platform::Scope::kAllUsers;
  const std::string text = FormatInstallRecord(record);
  EXPECT_NE(text.find("\r\nShortcut=c:\\Desktop\\ТЛК5_320.LNK\r\nScope=machine\r\n[CreatedParents]"), std::string::npos)
      << text;
  std::string error;
  std::optional<InstallRecord> back = ParseInstallRecord(text, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->scope, platform::Scope::kAllUsers);
  EXPECT_EQ(FormatInstallRecord(*back), text);

  const struct {
    const char* line;
    std::optional<platform::Scope> scope;  // nullopt: refused
  } cases[] = {
      {"", platform::Scope::kCurrentUser},
      {"Scope=user\n", platform::Scope::kCurrentUser},
      {"Scope=machine\n", platform::Scope::kAllUsers},
      {"Scope=Machine\n", std::nullopt},
      {"Scope=\n", std::nullopt},
      {"Scope=everyone\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    back = ParseInstallRecord(Closed(kHead + c.line), &error);
    ASSERT_EQ(back.has_value(), c.scope.has_value()) << error;
    if (back) {
      EXPECT_EQ(back->scope, *c.scope);
    } else {
      EXPECT_NE(error.find("Scope"), std::string::npos) << error;
    }
  }
}

TEST(InstallRecord, RefusesLinesThatLeaveTheInstallation) {
  const std::string file = kDigest + " 1 ";
  const std::string bad[] = {
      "[Files]\n" + file + "..\\boot.ini",     "[Files]\n" + file + "Exe\\..\\..\\x", "[Files]\n" + file + "c:\\x",
      "[Files]\n" + file + "\\x",              "[Folders]\nExe\\",                    "[Files]\n" + file + "Exe\\\\tlx.exe",
      "[Files]\n" + file + "name:stream",      "[Folders]\n.",                        "[Folders]\nDoc/../..",
      "[Files]\n" + file + "Exe/NUL",          "[Files]\n" + file + "Exe\\tlx.exe.",  "[Files]\n" + file + "Doc\\a /b",
      "[CreatedParents]\nc:\\other",           "[CreatedParents]\nc:\\tlx",           "[Other]\nx",
      "[Setup]\nColour=red",                   "[Files]\n\xC0\xC1",                   "[Files]\nExe\\tlx.exe",
      "[Files]\n" + kDigest + " -1 Exe\\tlx.exe", "[Files]\nABCD 1 Exe\\tlx.exe",     "[Setup]\nKey=Other",
      "[Setup]\nId=12",
  };
  for (const std::string& lines : bad) {
    std::string error;
    EXPECT_FALSE(ParseInstallRecord(Closed(kHead + lines + "\n"), &error)) << lines;
    EXPECT_EQ(error.rfind("строка ", 0), 0u) << error;
  }
  std::string error;
  EXPECT_FALSE(ParseInstallRecord(Closed("[Setup]\nFormat=2\nKey=TlxSetup5_320\n[Files]\n"), &error));  // no Dir
  EXPECT_EQ(error, "нет Dir в [Setup]");
  EXPECT_FALSE(ParseInstallRecord(Closed("[Setup]\nFormat=2\nDir=tlx\n"), &error));
  const std::optional<InstallRecord> read =
      ParseInstallRecord(Closed(kHead + "[CreatedParents]\n[Folders]\nDoc/Sub\n[Files]\n" + file + "Exe/tlx.exe\n"), &error);
  ASSERT_TRUE(read) << error;
  // Either separator names the same path, and the uninstaller sees only one.
  EXPECT_EQ(read->folders, (std::vector<std::string>{"Doc\\Sub"}));
  EXPECT_EQ(read->files[0].path, "Exe\\tlx.exe");
}

// A record cut at any byte, a byte changed, a line added: refused, never read as a shorter record.
TEST(InstallRecord, ACutOrChangedRecordIsRefused) {
  InstallRecord record = Sample();
  for (const char* name : {"Exe\\tlx.exe", "Rus\\LBN\\1.bsr", "Rus\\UserNsi\\userrus.nsi"}) {
    record.files.push_back({name, 12, kDigest});
  }
  const std::string text = FormatInstallRecord(record);
  const size_t format_read = text.find("\nFormat=") + 8, closing = text.find("End=");
  for (size_t cut = 0; cut + 2 < text.size(); ++cut) {
    std::string error;
    ASSERT_FALSE(ParseInstallRecord(text.substr(0, cut), &error)) << cut;
    if (cut >= format_read && cut <= closing) {
      ASSERT_EQ(error, "нет строки окончания End=: запись оборвана") << cut;
    }
  }
  std::string error;
  EXPECT_TRUE(ParseInstallRecord(text.substr(0, text.size() - 2), &error)) << error;  // only the last line end

  std::string changed = text;
  changed[changed.find("1.bsr")] = '2';
  EXPECT_FALSE(ParseInstallRecord(changed, &error));
  EXPECT_EQ(error, "контрольная сумма записи не совпадает: запись изменена");
  std::string longer = text;
  longer.insert(longer.find("End="), kDigest + " 1 Doc\\more.txt\r\n");
  EXPECT_FALSE(ParseInstallRecord(longer, &error));
  EXPECT_NE(error.find("строк вместо"), std::string::npos) << error;
}

TEST(InstallRecord, AnEarlierProgramsRecordIsRefusedWithItsReason) {
  std::string error;
  EXPECT_FALSE(ParseInstallRecord("[Setup]\r\nVersion=3.2.0\r\nDir=c:\\tlx\r\nShortcut=\r\n[Files]\r\nExe\\tlx.exe\r\n", &error));
  EXPECT_EQ(error, "запись прежней программы установки: в ней нет контрольных сумм файлов");
  EXPECT_FALSE(ParseInstallRecord(Closed("[Setup]\nFormat=3\nDir=c:\\tlx\n"), &error));
  EXPECT_EQ(error, "строка 2: формат 3 записан другой программой");
}

}  // namespace
}  // namespace tlx::package
