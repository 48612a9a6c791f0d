// Window placement: saved frames brought back onto the screens there are,
// and pane and column layouts kept across runs, whatever the file holds.
#include "placement.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QLabel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "desktopframe.h"
#include "inistorage.h"
#include "support/tempdir.h"

namespace {

// Two screens side by side: the primary at the origin, 1920 by 1050, and a second one starting at
// x 1920, 1280 by 1000.
const QRect kLeft(0, 0, 1920, 1050), kRight(1920, 0, 1280, 1000);

TEST(FitOntoScreens, AFrameOnAScreenStaysAsItIs) {
  EXPECT_EQ(FitOntoScreens(QRect(100, 100, 600, 500), {kLeft, kRight}), QRect(100, 100, 600, 500));
  // This frame lies wholly inside the second screen, so nothing moves.
  EXPECT_EQ(FitOntoScreens(QRect(2000, 50, 600, 500), {kLeft, kRight}), QRect(2000, 50, 600, 500));
}

TEST(FitOntoScreens, AFrameOffEveryScreenComesOntoThePrimary) {
  // The second monitor is gone.
  EXPECT_EQ(FitOntoScreens(QRect(2500, 300, 600, 500), {kLeft}), QRect(1320, 300, 600, 500));
  // Off every screen even with both present, the frame goes to the primary's corner.
  EXPECT_EQ(FitOntoScreens(QRect(-5000, -5000, 600, 500), {kLeft, kRight}), QRect(0, 0, 600, 500));
}

TEST(FitOntoScreens, APartlyVisibleFrameMovesOntoTheScreenItOverlapsMost) {
  // The frame overlaps the primary by 120 by 150 and the second screen by 480 by 100, so it goes
  // to the second; its left becomes 1920 and its top 500, so that its 500 rows end at that
  // screen's bottom of 1000.
  EXPECT_EQ(FitOntoScreens(QRect(1800, 900, 600, 500), {kLeft, kRight}), QRect(1920, 500, 600, 500));
  EXPECT_EQ(FitOntoScreens(QRect(-100, -20, 600, 500), {kLeft, kRight}), QRect(0, 0, 600, 500));
}

TEST(FitOntoScreens, AFrameLargerThanTheScreenShrinks) {
  // The frame overlaps the primary most, so it takes that screen's whole size and corner.
  EXPECT_EQ(FitOntoScreens(QRect(10, 10, 5000, 4000), {kLeft, kRight}), QRect(0, 0, 1920, 1050));
}

TEST(ParseIntList, OnlyExactlyTheCountOfNumbersIsTaken) {
  EXPECT_EQ(ParseIntList("3,1,2", 3), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(ParseIntList("-5", 1), (std::vector<int>{-5}));
  // Rejected in turn: empty, too few, too many, an empty field, a trailing comma, non-numbers, a
  // value past int and a leading comma.
  for (const char* bad : {"", "3,1", "3,1,2,4", "3,,2", "3,1,2,", "a,b,c", "1,2,99999999999", ",1,2"})
    EXPECT_EQ(ParseIntList(bad, 3), std::nullopt) << bad;
}

// Gives each test an ini storage in its own temporary directory; Reopen flushes it and loads the
// file again, so checks after it see what reached the disk.
class Placement : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<TIniStorage> storage = std::make_unique<TIniStorage>(dir.File("Placemnt.ini"));

  void Reopen() {
    storage->Flush();
    storage = std::make_unique<TIniStorage>(dir.File("Placemnt.ini"));
  }
};

TEST_F(Placement, AWindowComesBackWhereItWasLeft) {
  QWidget window;
  window.setObjectName("HistoryFrm");
  window.move(40, 30);
  window.resize(500, 400);
  TFormPlacement(storage.get(), "HistoryFrm").Save(window);
  Reopen();
  QWidget again;
  again.resize(100, 100);
  TFormPlacement(storage.get(), "HistoryFrm").Restore(again);
  EXPECT_EQ(again.pos(), QPoint(40, 30));
  EXPECT_EQ(again.size(), QSize(500, 400));
  QWidget other;
  other.resize(123, 45);
  TFormPlacement(storage.get(), "OtherFrm").Restore(other);  // never saved: left alone
  EXPECT_EQ(other.size(), QSize(123, 45));
  TFormPlacement(nullptr, "HistoryFrm").Restore(other);  // no storage: nothing
  EXPECT_EQ(other.size(), QSize(123, 45));
  // Left maximised, it comes back to its normal place, not a frame lower.
  window.showMaximized();
  TFormPlacement(storage.get(), "HistoryFrm").Save(window);
  TFormPlacement(storage.get(), "HistoryFrm").Restore(other);
  other.showNormal();
  // Save kept the normal frame while the window was maximised, so leaving the maximised state puts
  // the window at 40,30 with a size of 500 by 400.
  EXPECT_EQ(QRect(other.pos(), other.size()), QRect(40, 30, 500, 400));
}

TEST_F(Placement, ADamagedEntryLeavesTheWindowAsItIs) {
  // Empty, non-numeric, negative, zero, the largest int and one past int: each width is refused
  // and the 200 by 100 size is kept.
  for (const char* width : {"", "abc", "-5", "0", "2147483647", "99999999999"}) {
    storage->WriteString("F\\Left", "10");
    storage->WriteString("F\\Top", "10");
    storage->WriteString("F\\Width", width);
    storage->WriteString("F\\Height", "300");
    QWidget w;
    w.resize(200, 100);
    TFormPlacement(storage.get(), "F").Restore(w);
    EXPECT_EQ(w.size(), QSize(200, 100)) << width;
  }
}

TEST_F(Placement, AFrameFarOffOrHugeLandsOnTheScreenAtAUsableSize) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const char* left : {"2147483000", "-2147483000"}) {
    storage->WriteString("F\\Left", left);
    storage->WriteString("F\\Top", "2147483000");
    storage->WriteString("F\\Width", "99999");
    storage->WriteString("F\\Height", "300");
    QWidget w;
    TFormPlacement(storage.get(), "F").Restore(w);
    // Both far corners end at the screen's left edge and the 99999 width shrinks to the screen's.
    // The 300 height is kept, with its last row on the screen's bottom, hence bottom minus 299.
    EXPECT_EQ(QRect(w.pos(), w.size()), QRect(screen.left(), screen.bottom() - 299, screen.width(), 300)) << left;
  }
}

// Rows about a window manager's frames: run under openbox by window_manager.sh, skipped elsewhere.
class FramedPlacement : public Placement {
 protected:
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a window manager's frames (Xvfb with openbox)";
  }
  // Framed, and Qt knows the frame the X server has.
  static bool Framed(const QWidget& w) {
    return w.isVisible() && DesktopFrame(w) != DesktopClient(w) && w.frameGeometry() == DesktopFrame(w);
  }
  // Restored and shown: framed, on the screen and with the frame's corner at `place` when given.
  bool ShowRestored(QWidget& w, std::optional<QRect> place) {
    TFormPlacement(storage.get(), "F").Restore(w);
    w.show();
    // qWaitFor polls the condition while processing events and returns false if it never holds in
    // time, so a window manager that is slow to frame the window still passes.
    return QTest::qWaitFor([&] {
      return Framed(w) && screen.contains(DesktopFrame(w)) && (!place || QRect(DesktopFrame(w).topLeft(), w.size()) == *place);
    });
  }
  void Saved(QRect r) {
    for (auto [key, value] : {std::pair{"Left", r.left()}, {"Top", r.top()}, {"Width", r.width()}, {"Height", r.height()}})
      storage->WriteInteger(std::string("F\\") + key, value);
  }
};

// Left and Top are the frame's corner; a place above or below the screen brings the whole frame onto it.
TEST_F(FramedPlacement, TheSavedCornerIsTheFramesAndTheWholeFrameComesOnTheScreen) {
  // Each pair is a saved top offset and the expected frame top. -500 is pulled up to the screen's
  // top, while 0 and 300 stay. At 600 above the bottom, the frame is taller than the 600 client
  // rows and would pass the bottom, so there only being wholly on the screen is checked, marked by
  // -1.
  for (auto [top, expected] : {std::pair{-500, 0}, {0, 0}, {300, 300}, {screen.height() - 600, -1}}) {
    Saved(QRect(419, screen.top() + top, 700, 600));
    QWidget w;
    QRect place(419, screen.top() + expected, 700, 600);
    EXPECT_TRUE(ShowRestored(w, expected < 0 ? std::nullopt : std::optional(place))) << top;
  }
}

// Closed maximised run after run, the window keeps its normal place.
TEST_F(FramedPlacement, AWindowClosedMaximisedKeepsItsNormalPlaceRunAfterRun) {
  const QRect normal(screen.left() + 200, screen.top() + 150, 500, 400);
  Saved(normal);
  for (int run = 0; run < 3; ++run) {
    QWidget w;
    // Only the first run checks the exact corner; the later ones are checked through what Save
    // wrote.
    EXPECT_TRUE(ShowRestored(w, run > 0 ? std::nullopt : std::optional(normal)));
    w.showMaximized();
    // Waits until the window manager has maximised the window, so Save below sees the maximised
    // state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isMaximized() && w.width() >= screen.width(); }));
    TFormPlacement(storage.get(), "F").Save(w);
    // Even when saved maximised, Left and Top stay the normal frame's corner.
    EXPECT_EQ(QPoint(storage->ReadInteger("F\\Left", 0), storage->ReadInteger("F\\Top", 0)), normal.topLeft()) << run;
  }
}

// Dialogs centred as they show are centred by their frames, on their owner
// or alone (where no other window shows the frame to come).
TEST_F(FramedPlacement, ACentredWindowIsCentredByItsFrame) {
  QWidget owner;
  owner.setGeometry(screen.left() + 100, screen.top() + 100, 700, 500);
  ASSERT_TRUE(ShowRestored(owner, std::nullopt));  // nothing saved: where it was put
  struct Dialog : QDialog {
    using QDialog::QDialog;
    void showEvent(QShowEvent*) override { CentreWindow(*this, parentWidget()); }
  };
  for (QWidget* over : {&owner, static_cast<QWidget*>(nullptr)}) {
    // With no owner the owner window is hidden, so the dialog is centred on the screen alone.
    owner.setVisible(over);
    Dialog dialog(over);
    dialog.setFixedSize(300, 200);
    dialog.show();
    QPoint centre = over ? DesktopFrame(owner).center() : screen.center();
    // Allows one pixel between the centres, as halving odd sizes can round either way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Framed(dialog) && (DesktopFrame(dialog).center() - centre).manhattanLength() <= 1; }));
  }
}

TEST_F(Placement, PanesAndColumnsComeBackInTheirOrderAndWidths) {
  QStandardItemModel model(2, 4);
  QTableView view;
  view.setModel(&model);
  QHeaderView* header = view.horizontalHeader();
  header->setSectionsMovable(true);
  header->moveSection(3, 0);  // column 3 shown first
  header->resizeSection(0, 111);
  header->resizeSection(2, 77);
  QSplitter splitter;
  splitter.addWidget(new QLabel("a"));
  splitter.addWidget(new QLabel("b"));
  splitter.resize(400, 100);
  splitter.setSizes({150, 250});
  // The sizes are read back after setSizes, since the splitter may adjust them; these are what the
  // restored splitter must match.
  QList<int> sizes = splitter.sizes();
  TFormPlacement saved(storage.get(), "PhoneBookFrm");
  // Header and splitter are stored under the PhoneBookFrm name with the keys lvContacts and
  // Splitter, which the restore below uses again.
  saved.SaveHeader(*header, "lvContacts");
  saved.SaveSplitter(splitter, "Splitter");
  Reopen();

  QStandardItemModel model2(2, 4);
  QTableView view2;
  view2.setModel(&model2);
  QSplitter splitter2;
  splitter2.addWidget(new QLabel("a"));
  splitter2.addWidget(new QLabel("b"));
  splitter2.resize(400, 100);
  TFormPlacement restored(storage.get(), "PhoneBookFrm");
  restored.RestoreHeader(*view2.horizontalHeader(), "lvContacts");
  restored.RestoreSplitter(splitter2, "Splitter");
  QHeaderView* h2 = view2.horizontalHeader();
  // For each logical column, its visual position and width must match the saved header.
  for (int logical = 0; logical < 4; ++logical) {
    EXPECT_EQ(h2->visualIndex(logical), header->visualIndex(logical)) << logical;
    EXPECT_EQ(h2->sectionSize(logical), header->sectionSize(logical)) << logical;
  }
  EXPECT_EQ(splitter2.sizes(), sizes);
}

TEST_F(Placement, AColumnOrderThatIsNoPermutationIsNotUsed) {
  // Column 0 appears twice, so the order is no permutation, and the width list holds a negative.
  storage->WriteString("F\\list.Order", "0,0,1");
  storage->WriteString("F\\list.Widths", "10,-3,20");
  QStandardItemModel model(1, 3);
  QTableView view;
  view.setModel(&model);
  QHeaderView* h = view.horizontalHeader();
  int width = h->sectionSize(1);
  TFormPlacement(storage.get(), "F").RestoreHeader(*h, "list");
  for (int logical = 0; logical < 3; ++logical) EXPECT_EQ(h->visualIndex(logical), logical);
  // Column 1's width, -3 in the file, stays at its default.
  EXPECT_EQ(h->sectionSize(1), width);
}

}  // namespace
