// The install-directory step and its picker: which folder texts pass, the space check, the messages
// and what "Обзор" makes of a picked folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/drive_space.h"
#include "app/ins_dir.h"
#include "app/main_window.h"
#include "app/sel_dir.h"
#include "drive_map.h"
#include "messages/recording_sink.h"
#include "package/undo/install_marker.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::app {
namespace {

using platform::DriveType;

// One GiB in bytes, used to size the drives and the requirements.
constexpr uint64_t kGiB = uint64_t{1} << 30;
// Refusal texts that the cases compare whole or by their start.
const std::string kBadFolder = "Неверно задана основная директория программного комплекса";
const std::string kNoSpace = "Не хватает дискового пространства для инсталляции";

// Each test runs over mapped drives: c fixed with 3 GiB free, d fixed with 10 GiB, e a CD and f a
// network drive (both onto c's folder), g removable with no medium, and h removable onto d's
// folder. When the map cannot be set, the test is skipped.
class InsDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!map.Set('c', DriveType::Fixed, 3 * kGiB) || !map.Set('d', DriveType::Fixed, 10 * kGiB) ||
        !map.Set('e', DriveType::CdRom, 100 * kGiB, true, c.native()) ||
        !map.Set('f', DriveType::Remote, 100 * kGiB, true, c.native()) ||
        !map.Set('g', DriveType::Removable, std::nullopt, false) ||
        !map.Set('h', DriveType::Removable, std::nullopt, true, d.native()))
      GTEST_SKIP() << "the system's own drives answer here";
  }
  // Messages shown so far: "number-less" texts in order.
  std::vector<std::string> Texts() const {
    // Only the texts are gathered, not their kinds. Callers clear the requests before each case,
    // so the list holds that case alone.
    std::vector<std::string> texts;
    for (const auto& r : scope.sink.requests) texts.push_back(r.text);
    return texts;
  }

  // Declared before `map` so the temporary drives exist when SetUp maps letters onto their
  // folders.
  test::TempDrive c{'c'};
  test::TempDrive d{'d'};
  test::DriveMap map;
  // The interface language starts as Ukrainian, so the cases can see it switch when a message is
  // shown.
  test::SinkScope scope{config::kLangUkrainian};
};

// Each case sets the requirement and folder text, shows the form and clicks "Дальше", then checks
// the result, the messages, their kind, LastFolder and the language. Drive c has exactly 3 GiB, so
// a need of 3 GiB passes and 3 GiB + 1 is refused. On d, with 10 GiB, every need passes, even the
// largest 64-bit value.
TEST_F(InsDirTest, NextChecksTheFolderTextTheDriveAndTheSpace) {
  std::filesystem::create_directories(c.NativePath("exists"));
  struct Case {
    std::string text;
    uint64_t required;
    EInsDirClick click;
    std::vector<std::string> messages;
  };
  const std::string kExists = "Папка c:\\exists уже существует. Необходимо выбрать другое имя для папки.";
  const Case cases[] = {
      {"c:", 1, EInsDirClick::eidc_FocusFolder, {kBadFolder}},
      {"c:\\", 1, EInsDirClick::eidc_FocusFolder, {kBadFolder}},
      {"c:/tlx", 1, EInsDirClick::eidc_FocusFolder, {kBadFolder}},
      {"cx\\tlx", 1, EInsDirClick::eidc_FocusFolder, {kBadFolder}},
      {"c:tlx", 1, EInsDirClick::eidc_FocusFolder, {kBadFolder}},
      {"e:\\tlx", 1, EInsDirClick::eidc_FocusFolder, {kBadFolder}},  // CD drive
      {"f:\\tlx", 1, EInsDirClick::eidc_FocusFolder, {kBadFolder}},  // network drive
      {"q:\\tlx", 1, EInsDirClick::eidc_FocusFolder, {kBadFolder}},  // no such drive
      {"c:\\exists", 1, EInsDirClick::eidc_Stay, {kExists}},
      {"c:\\big", 3 * kGiB + 1, EInsDirClick::eidc_Stay, {kNoSpace}},
      {"c:\\x", 3 * kGiB, EInsDirClick::eidc_CloseOk, {}},
      {"d:\\a\\b\\tlx", 1000 * kGiB, EInsDirClick::eidc_CloseOk, {}},   // 4 GiB and more: any need
      {"d:\\huge", ~uint64_t{0}, EInsDirClick::eidc_CloseOk, {}},      // no wrap-round
      {"g:\\tlx", 1, EInsDirClick::eidc_FocusFolder, {kBadFolder}},     // removable, no medium in it
      {"h:\\stick", 1, EInsDirClick::eidc_CloseOk, {}},                 // removable with its medium
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // Cleared per case so that Texts returns only this case's messages.
    scope.sink.requests.clear();
    TInsDir window;
    window.Required = k.required;
    window.SetFolderText(k.text);
    window.FormShow();
    EXPECT_EQ(window.KNextClick(), k.click);
    EXPECT_EQ(Texts(), k.messages);
    // Only the existing-folder message is a warning; every other refusal is an error.
    for (const auto& r : scope.sink.requests) EXPECT_EQ(r.kind, k.messages[0] == kExists
                                                                    ? messages::EMsgKind::emk_Warning
                                                                    : messages::EMsgKind::emk_Error);
    // LastFolder takes the text when the step closes and also when the folder already exists.
    if (k.click == EInsDirClick::eidc_CloseOk || k.messages == std::vector<std::string>{kExists}) {
      EXPECT_EQ(window.LastFolder, k.text);
    }
    // Messages are always Russian.
    EXPECT_EQ(config::Config().InterfaceLanguage(),
              k.messages.empty() ? config::kLangUkrainian : config::kLangRussian);
    // Reset so the next case starts in Ukrainian again.
    config::Config().SetInterfaceLanguage(config::kLangUkrainian);
  }
  // Accepted folders were made, including every missing level on d, while the refused "big" folder
  // was not.
  EXPECT_TRUE(test::NativeExists(c.NativePath("x")));
  EXPECT_TRUE(test::NativeExists(d.NativePath("a/b/tlx")));
  EXPECT_TRUE(test::NativeExists(d.NativePath("stick")));
  EXPECT_FALSE(test::NativeExists(c.NativePath("big")));
}

// Folder texts Windows cannot hold or would silently change, and shortcut names that are no file
// name: "Дальше" refuses them (602 with the focus on the folder, 607 naming the reason with the focus
// on the shortcut name) before any folder is made.
TEST_F(InsDirTest, NextRefusesHostileFoldersAndShortcutNames) {
  // A plain file, so that a folder named like it, or one below it, can be refused.
  test::WriteNativeFile(c.NativePath("file"), "a file, not a folder");
  const std::string kBadName = "Неверно задано наименование ярлыка на рабочем столе: ";
  struct Case {
    std::string folder;
    std::string name;
    EInsDirClick click;
    std::string message;  // the start of the text shown
  };
  // One path part of 256 characters, beyond the 255 that a Windows name part can hold.
  const std::string long_part(256, 'x');
  const Case cases[] = {
      {"c:\\tlx   ", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\tlx.", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\tlx\\", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\a\\\\b", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\a:b", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\a*", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\a?b", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\a/b", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\CON", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\x\\nul.txt", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\x\\..\\y", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\a\x01" "b", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\a\xFF", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\" + long_part, "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\file", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\file\\sub", "ok", EInsDirClick::eidc_FocusFolder, kBadFolder},
      {"c:\\tlx", "..\\..\\evil", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "sub\\x", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "a/b", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "c:evil", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "a<b>", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "a\"b", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "a|b", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "a?", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "a*", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "CON", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "lpt1", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "tab\there", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", "\xC0\xAF", EInsDirClick::eidc_FocusName, kBadName},
      {"c:\\tlx", std::string(252, 'n'), EInsDirClick::eidc_FocusName, kBadName},
  };
  // Each case gives exactly one error message, and only its start is compared, since the name
  // message goes on to give the reason.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.folder + " / " + k.name);
    scope.sink.requests.clear();
    TInsDir window;
    window.Required = 1;
    window.SetFolderText(k.folder);
    window.EdName = k.name;
    window.FormShow();
    EXPECT_EQ(window.KNextClick(), k.click);
    ASSERT_EQ(scope.sink.requests.size(), 1u);
    EXPECT_EQ(scope.sink.requests[0].text.substr(0, k.message.size()), k.message);
    EXPECT_EQ(scope.sink.requests[0].kind, messages::EMsgKind::emk_Error);
  }
  // Nothing was made: drive c: holds the file alone.
  std::vector<std::string> made;
  // After all cases drive c holds only "file": no refused case made a folder.
  for (const auto& entry : std::filesystem::directory_iterator(c.native())) {
    made.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(made, std::vector<std::string>{"file"});

  // Names that are fine: the link file takes ".LNK" after them.
  for (const std::string& name : {std::string(), std::string("ТЛК5_320"), std::string("name."), std::string("name "),
                                 std::string(251, 'n')}) {
    SCOPED_TRACE(name);
    // 251 characters pass while 252 were refused above. With ".LNK" added, that is 255 against
    // 256.
    EXPECT_EQ(ShortcutNameProblem(name), std::nullopt);
  }
}

// "Дальше" makes every missing level, lists them top-down in CreatedFolders, and writes and locks
// a marker in the new folder. A second run into the same folder is refused while the marker is
// held. Once the folder exists, an unfinished installation of the same version is taken over and
// anything else is refused.
TEST_F(InsDirTest, NextNotesWhatItCreatedAndTakesOverAnUnfinishedInstallation) {
  TInsDir window;
  window.Required = 1;
  window.SetFolderText("d:\\a\\b\\tlx");
  ASSERT_EQ(window.KNextClick(), EInsDirClick::eidc_CloseOk);
  // None of the levels existed on d, so all three are listed.
  EXPECT_EQ(window.CreatedFolders, (std::vector<std::string>{"d:\\a", "d:\\a\\b", "d:\\a\\b\\tlx"}));
  EXPECT_FALSE(window.TookOverUnfinished);
  const std::string marker = d.NativePath("a/b/tlx/") + package::kInstallMarkerName;
  EXPECT_TRUE(window.MarkerLock.held());
  // The two marker lines are 15 bytes each, "\r\n" included, giving the 30 compared.
  EXPECT_EQ(test::ReadNativeFile(marker).substr(0, 30), "TlxSetup5_320\r\nVersion=3.2.0\r\n");

  // Its marker stays locked while the run goes on: a second run into the folder is refused, by
  // another drive letter onto the same folder and in other letter case too.
  ASSERT_TRUE(map.Set('h', DriveType::Fixed, 10 * kGiB, true, d.native()));
  // The refusal names the folder as typed, in upper case and through drive h.
  const std::string kRunning =
      "В папку H:\\A\\B\\TLX уже идёт другая установка; эта завершается, ничего не установив.";
  // In the first pass the first window's own lock holds the marker. That lock is released at the
  // end of the pass, so in the second pass `other` takes the marker and holds it instead.
  for (const char* taker : {"lock", "takeover"}) {
    SCOPED_TRACE(taker);
    package::InstallMarkerLock other;  // the takeover of a marker another run holds: refused alike
    if (taker == std::string("takeover")) {
      ASSERT_EQ(other.Lock(d.Path("a\\b\\tlx")), package::InstallMarkerLock::ETake::etk_Taken);
    }
    scope.sink.requests.clear();
    TInsDir second;
    second.Required = 1;
    second.SetFolderText("H:\\A\\B\\TLX");
    // The refusal leaves the window with no lock and no folders of its own.
    EXPECT_EQ(second.KNextClick(), EInsDirClick::eidc_Stay);
    EXPECT_EQ(second.Refusal, kMsgInstallRunning);
    EXPECT_EQ(Texts(), std::vector<std::string>{kRunning});
    EXPECT_FALSE(second.MarkerLock.held());
    EXPECT_TRUE(second.CreatedFolders.empty());
    window.MarkerLock.Release();
  }

  // The folder exists now. Holding the marker of an unfinished installation, it is taken over;
  // with the user's files and no marker, or another version's marker, it gets 1601.
  std::filesystem::remove(marker);
  // A file left in the folder, so that it is not empty.
  test::WriteNativeFile(d.NativePath("a/b/tlx/leftover.txt"), "half");
  const struct {
    const char* marker_text;
    bool taken;
  } cases[] = {{nullptr, false}, {"TlxSetup5_320\r\nVersion=3.2.1\r\n", false}, {"TlxSetup5_320\r\nVersion=3.2.0\r\n", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.marker_text ? k.marker_text : "no marker");
    // The case with no marker comes first, and later cases overwrite the marker.
    if (k.marker_text) test::WriteNativeFile(marker, k.marker_text);
    scope.sink.requests.clear();
    TInsDir again;
    again.Required = 1;
    again.SetFolderText("d:\\a\\b\\tlx");
    EXPECT_EQ(again.KNextClick(), k.taken ? EInsDirClick::eidc_CloseOk : EInsDirClick::eidc_Stay);
    EXPECT_EQ(again.TookOverUnfinished, k.taken);
    // A refusal shows one message, while a takeover shows none.
    EXPECT_EQ(scope.sink.requests.size(), k.taken ? 0u : 1u);
    // On a takeover the folder itself is listed as created even though it existed; the levels
    // above it are not.
    EXPECT_EQ(again.CreatedFolders, k.taken ? std::vector<std::string>{"d:\\a\\b\\tlx"} : std::vector<std::string>{});
    EXPECT_EQ(again.MarkerLock.held(), k.taken);
  }
}

TEST_F(InsDirTest, SpaceLabelsAndTheCheckFigure) {
  TInsDir window;
  // 700000000 bytes are about 667.6 MiB, shown as 668 Мб.
  window.Required = 700000000;
  window.FormShow();
  EXPECT_EQ(window.LFree, "Размер свободного пространства на диске 3 Гб");
  EXPECT_EQ(window.LReq, "Размер требуемого пространства на диске 668 Мб");
  // With 3 GiB free on c, the check uses the free bytes as they stand.
  EXPECT_EQ(window.FreeForCheck, 3 * kGiB);

  // Typing over the drive letter in another case refreshes the figures; the same letter does not.
  map.Set('c', DriveType::Fixed, 5 * kGiB);
  // The letter is still c, so the figures are not refreshed and the check keeps 3 GiB although c
  // now has 5.
  window.SetFolderText("c:\\other");
  EXPECT_EQ(window.FreeForCheck, 3 * kGiB);
  window.SetFolderText("C:\\tlx5_320");
  // With 5 GiB free, the check figure becomes four times the requirement (2800000000), as for
  // unknown space below, rather than the free bytes.
  EXPECT_EQ(window.FreeForCheck, 4 * uint64_t{700000000});
  EXPECT_EQ(window.LFree, "Размер свободного пространства на диске 5 Гб");

  window.SetFolderText("g:\\tlx");  // removable without medium: unknown counts as plenty
  EXPECT_EQ(window.FreeForCheck, 4 * uint64_t{700000000});
  EXPECT_EQ(window.LFree, "Размер свободного пространства на диске неизвестен");
  // A CD drive is refused, so the figures of the previous drive remain.
  window.SetFolderText("e:\\tlx");  // a CD is not usable: the figures stay
  EXPECT_EQ(window.FreeForCheck, 4 * uint64_t{700000000});
  window.SetFolderText("");
}

// The figures follow the drive of the folder text, however the text got there: typed over, or
// picked with "Обзор" (which moves LastFolder), and back again.
TEST_F(InsDirTest, SpaceFollowsTheDriveTypedInBothDirections) {
  // 1.5 GiB lies between c's 1 GiB and d's 2 GiB, so the final drive alone decides whether
  // "Дальше" passes.
  constexpr uint64_t kRequired = 3 * kGiB / 2;
  ASSERT_TRUE(map.Set('c', DriveType::Fixed, 1 * kGiB));
  ASSERT_TRUE(map.Set('d', DriveType::Fixed, 2 * kGiB));
  // c's 1 GiB is shown as 1024 Мб, and d's 2 GiB as 2 Гб.
  const std::string kOnC = "Размер свободного пространства на диске 1024 Мб";
  const std::string kOnD = "Размер свободного пространства на диске 2 Гб";
  struct Case {
    std::vector<std::string> steps;  // folder texts typed in turn; "pick:" + folder uses "Обзор"
    std::string free_label;
    uint64_t free_for_check;
    EInsDirClick click;
  };
  // The figures are those of the last step's drive, whether it was typed or picked. The unknown
  // drive q leaves them unchanged until c refreshes them.
  const Case cases[] = {
      {{"d:\\x", "c:\\tlx5_320"}, kOnC, 1 * kGiB, EInsDirClick::eidc_Stay},
      {{"d:\\x", "c:\\x", "d:\\a1"}, kOnD, 2 * kGiB, EInsDirClick::eidc_CloseOk},
      {{"pick:d:\\", "c:\\y"}, kOnC, 1 * kGiB, EInsDirClick::eidc_Stay},
      {{"pick:d:\\", "c:\\y", "d:\\a2"}, kOnD, 2 * kGiB, EInsDirClick::eidc_CloseOk},
      {{"pick:d:\\", "c:\\a3", "pick:d:\\"}, kOnD, 2 * kGiB, EInsDirClick::eidc_CloseOk},
      {{"d:\\x", "q:\\x", "c:\\z"}, kOnC, 1 * kGiB, EInsDirClick::eidc_Stay},  // no drive q: between
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.steps));
    scope.sink.requests.clear();
    TInsDir window;
    window.Required = kRequired;
    window.FormShow();
    EXPECT_EQ(window.LFree, kOnC);
    for (const std::string& step : k.steps) {
      // A pick step opens the given folder in the picker and accepts it.
      if (step.rfind("pick:", 0) == 0) {
        window.KViewClick([&](TSelDir& picker) {
          picker.FormShow();
          picker.OpenFolder(step.substr(5));
          return true;
        });
      } else {
        window.SetFolderText(step);
      }
    }
    EXPECT_EQ(window.LFree, k.free_label);
    EXPECT_EQ(window.FreeForCheck, k.free_for_check);
    EXPECT_EQ(window.KNextClick(), k.click);
    // A refused case stops with the no-space message alone.
    EXPECT_EQ(Texts(), k.click == EInsDirClick::eidc_Stay ? std::vector<std::string>{kNoSpace}
                                                          : std::vector<std::string>{});
  }
}

// The picked folder takes the last part of the field's text, and a trailing backslash on the pick
// does not double. The picker opens on the field's drive c, and the window stays on the step.
TEST_F(InsDirTest, ViewAppliesThePickedFolder) {
  struct Case {
    std::string field, picked, result;
  };
  const Case cases[] = {
      {"c:\\tlx5_320", "D:\\Programs", "D:\\Programs\\tlx5_320"},
      {"c:\\tlx5_320", "D:\\", "D:\\tlx5_320"},
      {"c:\\a\\b\\name", "d:\\x\\", "d:\\x\\name"},
  };
  for (const Case& k : cases) {
    TInsDir window;
    window.SetFolderText(k.field);
    char shown_drive = 0;
    EXPECT_EQ(window.KViewClick([&](TSelDir& picker) {
      shown_drive = picker.Drv;
      picker.FormShow();
      picker.OpenFolder(k.picked);
      return true;
    }),
              EInsDirClick::eidc_Stay);
    EXPECT_EQ(shown_drive, 'c');
    EXPECT_EQ(window.EdFile, k.result);
    EXPECT_EQ(window.LastFolder, k.result);
  }
  // Cancelled picker: nothing changes.
  TInsDir window;
  // The picker returns false, so its folder is dropped and the field keeps the fresh window's
  // folder text.
  window.KViewClick([](TSelDir& picker) {
    picker.OpenFolder("d:\\elsewhere");
    return false;
  });
  EXPECT_EQ(window.EdFile, "c:\\tlx5_320");
  EXPECT_TRUE(scope.sink.requests.empty());
}

// An unusable text never reaches the picker: the bad-folder message is shown, the focus goes to
// the folder, and the fresh window's folder text comes back.
TEST_F(InsDirTest, ViewOfAnInvalidFolderRestoresTheLastOne) {
  TInsDir window;
  window.SetFolderText("c:");
  bool shown = false;
  EXPECT_EQ(window.KViewClick([&](TSelDir&) { return shown = true; }), EInsDirClick::eidc_FocusFolder);
  EXPECT_FALSE(shown);
  EXPECT_EQ(window.EdFile, "c:\\tlx5_320");
  ASSERT_EQ(Texts(), std::vector<std::string>{kBadFolder});
}

TEST_F(InsDirTest, PickerSnapsBackFromUnusableDrives) {
  // Before the picker is shown, a drive change only moves the selection and the listed folder
  // stays on c.
  TSelDir picker(700000000, 'c');
  picker.DrvChange('e');  // not shown yet: nothing but the selection
  EXPECT_EQ(picker.Drv, 'e');
  EXPECT_EQ(picker.DirList, "c:\\");
  picker.Drv = 'c';
  picker.FormShow();
  // Showing the picker arms it and fills the labels; 700000000 bytes are again shown as 668 Мб.
  EXPECT_TRUE(picker.Armed);
  EXPECT_EQ(picker.LReq, "Размер требуемого пространства на диске 668 Мб");
  EXPECT_EQ(picker.LFree, "Размер свободного пространства на диске 3 Гб");

  picker.DrvClick();
  picker.DrvChange('d');
  EXPECT_EQ(picker.DirList, "d:\\");
  EXPECT_EQ(picker.LFree, "Размер свободного пространства на диске 10 Гб");
  picker.DrvClick();
  picker.DrvChange('g');  // removable, no medium: usable, its space unknown
  EXPECT_EQ(picker.LFree, "Размер свободного пространства на диске неизвестен");
  picker.DrvClick();
  picker.DrvChange('d');
  // A CD, a network drive and a missing drive each snap back to d, both the selection and the
  // listed root.
  for (char unusable : {'e', 'f', 'q'}) {
    picker.DrvClick();
    picker.DrvChange(unusable);
    EXPECT_EQ(picker.Drv, 'd') << unusable;
    EXPECT_EQ(picker.PrevRoot, "d:\\");
    EXPECT_EQ(picker.DirList, "d:\\");
  }
  // The drive chosen before went away meanwhile: no endless snapping.
  picker.DrvClick();
  // d becomes a CD. Choosing e still returns to d once instead of snapping between two unusable
  // drives.
  map.Set('d', DriveType::CdRom, 1);
  picker.DrvChange('e');
  EXPECT_EQ(picker.Drv, 'd');
}

TEST_F(InsDirTest, NoFixedDiskTerminates) {
  // Only the drives that are not fixed remain, so the window ends at once with a single message.
  map.KeepOnly([](const platform::DriveConfig& d) { return d.type != DriveType::Fixed; });
  TInsDir window;
  EXPECT_TRUE(window.Terminated());
  ASSERT_EQ(scope.sink.requests.size(), 1u);
  EXPECT_EQ(scope.sink.requests[0].text,
            "На вашем компьютере нет ни одного жесткого диска. Установка программного комплекса ТЛК5 3.2.0 "
            "прерывается.");
}

}  // namespace
}  // namespace tlx::app
