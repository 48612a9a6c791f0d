// The main window's doors to the options window and the gate manager.
#include <QCheckBox>
#include <QComboBox>
#include <QSystemTrayIcon>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <sys/stat.h>

#include "app/mainwindow.h"
#include "app/modal.h"
#include "cp1251.h"
#include "gatemngfrm.h"
#include "optionsfrm.h"
#include "placement.h"
#include "uitext.h"

namespace {

using MainWindowDoors = MainWindowTest;

// Tests open the options window and the gate manager through the main window's actions, with an
// OnModal callback that inspects the modal window as it shows and then closes it. The checks then
// look at what the main window did afterwards: the tray icon's visibility, the permission bits and
// contents of Parlomix.ini, the messages it recorded, and the gate the manager selected. Saved
// placements of 1 are written first, so the centre checks show that both windows open centred over
// the main window instead of at the stored frame. FileMode returns a path's permission bits and
// fails the test if stat fails.
mode_t FileMode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST_F(MainWindowDoors, OptionsOpenOnTheAskedPageAndOKAppliesThemToAnOwnerOnlyFile) {
  auto frm = Start();
  std::string file = ProfileDir + "Parlomix.ini";
  // Starting at 0644 lets the later checks tell an untouched file from one the options saved.
  chmod(file.c_str(), 0644);
  ASSERT_FALSE(frm->Tray()->isVisible());
  for (const char* key : {"Left", "Top", "Width", "Height"})
    PlacementStorage->WriteInteger(std::string("OptionsFrm\\") + key, 1);
  int page = -1;
  auto watch1 = OnModal<TOptionsFrm>([&](TOptionsFrm& options) {
    page = options.pgOptions->currentIndex();
    EXPECT_EQ(options.frameGeometry().center(), frm->frameGeometry().center()) << "not where it was left";
    options.chbAlwaysInTray->setChecked(true);
    options.btCancel->click();
  });
  frm->Action("aOptions")->trigger();
  EXPECT_EQ(page, 0);
  EXPECT_FALSE(frm->Tray()->isVisible()) << "Cancel applies nothing";
  EXPECT_EQ(FileMode(file), 0644u) << "nor writes the file";

  auto watch2 = OnModal<TOptionsFrm>([&](TOptionsFrm& options) {
    page = options.pgOptions->currentIndex();
    options.chbAlwaysInTray->setChecked(true);
    options.btOk->click();
  });
  // Opens directly on pgUpdate, which the check below finds at index 3 of pgOptions.
  frm->ShowOptions(TOptionsFrm::pgUpdate);
  EXPECT_EQ(page, 3);
  EXPECT_TRUE(frm->Tray()->isVisible()) << "OK applies the options";
  EXPECT_EQ(FileMode(file), 0600u) << "the saved options file is its owner's only";
  TIniFile written;
  written.LoadFromFile(file);
  std::string value;
  EXPECT_TRUE(written.ReadValue("Interface", "AlwaysInTray", value));
  EXPECT_EQ(value, "TRUE");
  // A file that cannot be written is told once, by its name and why.
  std::filesystem::remove(file);
  // A directory under the file's name makes the write fail with EISDIR.
  std::filesystem::create_directory(file);
  frm->ApplyOptions();
  // The second failed apply must add no second message.
  frm->ApplyOptions();
  ASSERT_EQ(frm->messages.size(), 1u);
  EXPECT_NE(frm->messages[0].find("\"" + file + "\": " + WriteFailureText(EISDIR)), std::string::npos);
}

TEST_F(MainWindowDoors, TheGateManagerOpensOnTheFirstGateOrOnTheComposersGate) {
  WithDatabase([](TSQLiteDatabase& db) {
    AddGate(db, "Alpha", "A gate", "7901");
    AddGate(db, "Beeline", "B gate", "7916");
  });
  auto frm = Start();
  CentreWindow(*frm, nullptr);  // room on the screen for the manager around its centre
  for (const char* key : {"Left", "Top", "Width", "Height"})
    PlacementStorage->WriteInteger(std::string("GateMngFrm\\") + key, 1);
  std::string shown;
  auto record = [&](TGateMngFrm& manager) {
    shown = manager.SelectedGateName();
    EXPECT_EQ(manager.frameGeometry().center(), frm->frameGeometry().center()) << "not where it was left";
    manager.btClose->click();
  };
  auto watch3 = OnModal<TGateMngFrm>(record);
  frm->Action("aShowGatesMng")->trigger();
  EXPECT_EQ(shown, "Alpha");
  // The number's digits start with 7916, the code given to Beeline, so the refilled list selects
  // that gate.
  frm->cbTo->setEditText("+7 916 123-45-67");
  frm->FillGateList();
  ASSERT_NE(frm->GetSelectedGate(), nullptr);
  auto watch4 = OnModal<TGateMngFrm>(record);
  frm->Action("aShowGateInfo")->trigger();
  EXPECT_EQ(shown, "Beeline");
}

}  // namespace
