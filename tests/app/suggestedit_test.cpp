// The suggestion field used as a person would: typing with the list open,
// arrows, wheel, Enter, clicks, the drop-down button, focus changes.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suggestedit.h"

namespace {

// A window with the field above another one; the field offers `count`
// suggestions made of the typed text and a number.
class SuggestField : public ::testing::Test {
 protected:
  // The field's owner window; the layout parents the field and the other line edit to it, so it
  // deletes them.
  QWidget window;
  TSuggestEdit* edit = new TSuggestEdit;
  QLineEdit* other = new QLineEdit;
  // Rows the owner offers on each request.
  int count = 3;
  // SuggestData signals heard so far.
  int requests = 0;
  // When false, the owner answers a request without changing the rows, so any highlight is kept.
  bool refill = true;
  QSignalSpy* selected = nullptr;

  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    // Plays the owner: each SuggestData is answered with count rows made of the current text, a
    // space and the row number, such as ab 0.
    QObject::connect(edit, &TSuggestEdit::SuggestData, &window, [this] {
      ++requests;
      if (!refill) return;
      QStringList rows;
      for (int i = 0; i < count; ++i) rows << edit->currentText() + " " + QString::number(i);
      edit->SuggestItems().SetStrings(rows);
    });
    selected = new QSignalSpy(edit, &TSuggestEdit::Select);
    window.resize(300, 100);
    // 100 pixels below the top of the available area leaves room below the field for the list.
    PlaceAt(100);
    window.show();
    window.activateWindow();
    // Key clicks need the window active and the field focused; the test stops here otherwise.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QCoreApplication::processEvents();
  }
  void TearDown() override { delete selected; }

  void PlaceAt(int y) {
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window.move(area.left() + 50, area.top() + y);
  }
  QListView* List() const { return edit->Popup()->List(); }
  // Visible rows are the popup height, less its frame lines above and below, divided by one row's
  // height.
  int Rows() const { return (edit->Popup()->height() - 2 * edit->Popup()->lineWidth()) / edit->SuggestItems().RowHeight(); }
  int Highlighted() const {
    QModelIndex current = List()->currentIndex();
    // Returns -1 when nothing is current or the current row is not selected, so a current row
    // without a selection counts as no highlight.
    return current.isValid() && List()->selectionModel()->isSelected(current) ? current.row() : -1;
  }
  bool FocusInField() const {
    QWidget* focus = QApplication::focusWidget();
    // Focus may sit on the combo box or on its line edit; either means the field has the keyboard.
    return focus == edit || focus == edit->lineEdit();
  }
};

TEST_F(SuggestField, TypingOpensTheListAndTheFieldKeepsTheKeyboard) {
  QTest::keyClicks(edit, "ab");
  EXPECT_EQ(edit->currentText(), "ab");
  EXPECT_EQ(requests, 2) << "one request per typed change";
  ASSERT_TRUE(edit->DroppedDown());
  EXPECT_TRUE(FocusInField());
  EXPECT_EQ(QApplication::activeWindow(), &window) << "the list is never activated";
  EXPECT_EQ(List()->model()->data(List()->model()->index(0, 0)).toString(), "ab 0");
  EXPECT_EQ(Highlighted(), -1);
  EXPECT_EQ(edit->Popup()->width(), edit->width());
  // The list's top is at or below the field's bottom edge in screen coordinates.
  EXPECT_GE(edit->Popup()->y(), edit->mapToGlobal(QPoint(0, edit->height())).y()) << "below the field";
  QTest::keyClick(edit, Qt::Key_C);
  EXPECT_EQ(edit->currentText(), "abc") << "typing goes on into the field";
}

// The owner matches the text to a contact when it changes, and its
// suggestions (and the gates it lists with them) build on that match: the
// change is told first.
TEST_F(SuggestField, TheOwnerHearsOfTheChangeBeforeItIsAskedForSuggestions) {
  std::vector<std::string> heard;
  QObject::connect(edit, &QComboBox::editTextChanged, &window,
                   [&](const QString& text) { heard.push_back("change " + text.toStdString()); });
  QObject::connect(edit, &TSuggestEdit::SuggestData, &window,
                   [&] { heard.push_back("suggest " + edit->currentText().toStdString()); });
  QTest::keyClicks(edit, "ab");
  // For each key, the text change arrives before the request for that same text.
  EXPECT_EQ(heard, (std::vector<std::string>{"change a", "suggest a", "change ab", "suggest ab"}));
  heard.clear();
  edit->lineEdit()->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  // Clearing the text still asks once, with the empty text, but the list closes.
  EXPECT_EQ(heard, (std::vector<std::string>{"change ", "suggest "}));
  EXPECT_FALSE(edit->DroppedDown());
}

TEST_F(SuggestField, ThreeRowsShowAsFourAndFortyScrollInSixteen) {
  QTest::keyClick(edit, Qt::Key_A);
  // Three offered rows make a list four rows high.
  EXPECT_EQ(Rows(), 4);
  count = 40;
  QTest::keyClick(edit, Qt::Key_B);
  // Forty rows are capped at sixteen visible.
  EXPECT_EQ(Rows(), 16);
  QCoreApplication::processEvents();
  EXPECT_GT(List()->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
  count = 0;
  QTest::keyClick(edit, Qt::Key_C);
  // No rows at all still leave a list one row high.
  EXPECT_EQ(Rows(), 1);
}

TEST_F(SuggestField, ArrowsAndPagesMoveTheHighlightNotTheCaret) {
  QTest::keyClicks(edit, "xy");
  // The caret is put mid-text so the check below shows the arrows leave it there.
  edit->lineEdit()->setCursorPosition(1);
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(Highlighted(), 0);
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(Highlighted(), 2);
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(Highlighted(), 1);
  EXPECT_EQ(edit->lineEdit()->cursorPosition(), 1);
  EXPECT_EQ(edit->currentText(), "xy") << "moving through the list changes no text";
  QTest::keyClick(edit, Qt::Key_PageDown);
  // With three rows, PageDown from row 1 stops at the last row, 2, and PageUp goes back to row 0.
  EXPECT_EQ(Highlighted(), 2);
  QTest::keyClick(edit, Qt::Key_PageUp);
  EXPECT_EQ(Highlighted(), 0);
  EXPECT_TRUE(FocusInField());
}

TEST_F(SuggestField, EnterAcceptsTheHighlightedRowWithoutAskingAgain) {
  QTest::keyClicks(edit, "ma");
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Down);
  int before = requests;
  QTest::keyClick(edit, Qt::Key_Return);
  // Two Downs highlighted row 1, whose text ma 1 replaces the field's text.
  EXPECT_EQ(edit->currentText(), "ma 1");
  EXPECT_EQ(selected->count(), 1);
  EXPECT_FALSE(edit->DroppedDown());
  EXPECT_EQ(requests, before) << "the accepted text asks for no suggestions";
  // Enter with nothing highlighted closes and accepts nothing.
  QTest::keyClick(edit, Qt::Key_X);
  // The keypad Enter here and Return above both close the list.
  QTest::keyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(edit->currentText(), "ma 1x");
  EXPECT_FALSE(edit->DroppedDown());
  EXPECT_EQ(selected->count(), 1);
}

TEST_F(SuggestField, EscapeClosesWithoutAccepting) {
  QTest::keyClicks(edit, "es");
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(edit->DroppedDown());
  EXPECT_EQ(edit->currentText(), "es");
  EXPECT_FALSE(edit->lineEdit()->isModified());
  EXPECT_EQ(selected->count(), 0);
}

TEST_F(SuggestField, TextFromCodeOpensNothing) {
  edit->SetTextNoSuggest("from code");
  // Neither way of setting text from code sends a request.
  edit->setEditText("set text");
  EXPECT_EQ(requests, 0);
  EXPECT_FALSE(edit->DroppedDown());
  EXPECT_TRUE(edit->SuggestEnabled()) << "on again afterwards";
  // An open list stays as it is while code sets the text.
  QTest::keyClick(edit, Qt::Key_A);
  ASSERT_TRUE(edit->DroppedDown());
  // Setting text from code leaves an open list open and asks for nothing.
  edit->SetTextNoSuggest("");
  EXPECT_TRUE(edit->DroppedDown());
  EXPECT_EQ(requests, 1);
  edit->SetSuggestEnabled(false);
  QTest::keyClick(edit, Qt::Key_B);
  EXPECT_EQ(requests, 1) << "typing with suggestions off";
}

TEST_F(SuggestField, DeletingTheLastCharacterClosesAndAcceptsNothing) {
  QTest::keyClick(edit, Qt::Key_Q);
  QTest::keyClick(edit, Qt::Key_Down);
  ASSERT_EQ(Highlighted(), 0);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_FALSE(edit->DroppedDown());
  // The refill with the emptied text cleared row 0's highlight, so closing accepted no q 0.
  EXPECT_EQ(edit->currentText(), "") << "the refill cleared the highlight";
  EXPECT_EQ(selected->count(), 0);
}

TEST_F(SuggestField, EveryRefillClearsTheHighlight) {
  QTest::keyClick(edit, Qt::Key_A);
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_Down);
  ASSERT_EQ(Highlighted(), 1);
  QTest::keyClick(edit, Qt::Key_B);
  // Typing b asked again and the refill removed the highlight, so Return below accepts nothing and
  // the text stays ab.
  EXPECT_EQ(Highlighted(), -1);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->currentText(), "ab");
}

TEST_F(SuggestField, PointingHighlightsAndAClickAccepts) {
  QTest::keyClicks(edit, "pt");
  QRect row2 = List()->visualRect(List()->model()->index(2, 0));
  QWidget* viewport = List()->viewport();
  // A plain move with no button, sent to the list's viewport as hovering would.
  QMouseEvent move(QEvent::MouseMove, row2.center(), viewport->mapToGlobal(row2.center()), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  EXPECT_EQ(Highlighted(), 2);
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, row2.center());
  EXPECT_EQ(edit->currentText(), "pt 2");
  EXPECT_EQ(selected->count(), 1);
  EXPECT_FALSE(edit->DroppedDown());
  // The click leaves the keyboard in the field.
  EXPECT_TRUE(FocusInField());
}

TEST_F(SuggestField, TheWheelOverTheFieldScrollsTheList) {
  count = 40;
  QTest::keyClick(edit, Qt::Key_W);
  ASSERT_EQ(List()->verticalScrollBar()->value(), 0);
  QPointF at(5, 5);
  // An angle delta of -120 is one wheel notch down, sent to the field rather than to the list.
  QWheelEvent wheel(at, edit->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(edit, &wheel);
  EXPECT_GT(List()->verticalScrollBar()->value(), 0);
}

TEST_F(SuggestField, OpensAboveWhenThereIsNoRoomBelow) {
  count = 15;
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The window's frame ends 5 pixels above the available area's bottom, leaving too little room
  // below for fifteen rows.
  window.move(area.left() + 50, area.bottom() - window.frameGeometry().height() - 5);
  QCoreApplication::processEvents();
  QTest::keyClick(edit, Qt::Key_U);
  ASSERT_TRUE(edit->DroppedDown());
  QRect popup = edit->Popup()->geometry();
  // The list ends at or above the field's top and starts inside the available area.
  EXPECT_LE(popup.bottom(), edit->mapToGlobal(QPoint(0, 0)).y());
  EXPECT_GE(popup.top(), area.top());
}

TEST_F(SuggestField, LeavingTheFieldClosesTheList) {
  QSignalSpy exited(edit, &TSuggestEdit::Exited), entered(edit, &TSuggestEdit::Entered);
  QTest::keyClick(edit, Qt::Key_L);
  QTest::keyClick(edit, Qt::Key_Down);
  other->setFocus();
  QCoreApplication::processEvents();
  EXPECT_FALSE(edit->DroppedDown());
  EXPECT_EQ(edit->currentText(), "l") << "leaving accepts nothing";
  // Moving the focus to the other field tells the field's exit once.
  EXPECT_EQ(exited.count(), 1);
  edit->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(entered.count(), 1);
  // So is it through a dialog that moves the focus to another field.
  QDialog dialog(&window);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
  // The focus moves while the dialog holds activation; the field's exit must still be told once
  // the main window is active again.
  other->setFocus();
  dialog.close();
  window.activateWindow();  // as the desktop does when a dialog closes
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
  EXPECT_EQ(exited.count(), 2);
}

TEST_F(SuggestField, TheButtonAsksFirstAndTogglesTheList) {
  edit->SetTextNoSuggest("bt");
  // showPopup is what a combo box's drop-down button calls; with the list closed it asks once
  // before opening.
  edit->showPopup();
  EXPECT_EQ(requests, 1);
  ASSERT_TRUE(edit->DroppedDown());
  EXPECT_TRUE(edit->lineEdit()->isReadOnly()) << "read-only while the button holds it open";
  QTest::keyClick(edit, Qt::Key_Down);
  // An owner that keeps its rows: the highlight survives the request.
  refill = false;
  edit->showPopup();
  // With the rows kept, the second showPopup asks again, closes the list and accepts the
  // highlighted row 0.
  EXPECT_FALSE(edit->DroppedDown());
  EXPECT_FALSE(edit->lineEdit()->isReadOnly());
  EXPECT_EQ(edit->currentText(), "bt 0") << "closing by the button accepts";
  EXPECT_EQ(requests, 2);
  // One that refills clears it first: nothing to accept.
  refill = true;
  // The list is reopened and highlighted again, but this time the request before closing refills
  // the rows and clears the highlight.
  edit->showPopup();
  QTest::keyClick(edit, Qt::Key_Down);
  edit->showPopup();
  EXPECT_EQ(edit->currentText(), "bt 0");
  // The single Select is still the one from closing above.
  EXPECT_EQ(selected->count(), 1);
}

TEST_F(SuggestField, ThousandsOfRowsAskOnlyForTheRowsShown) {
  int asked = 0;
  // Removes the fixture's owner so only the owner below answers requests.
  QObject::disconnect(edit, &TSuggestEdit::SuggestData, &window, nullptr);
  QObject::connect(edit, &TSuggestEdit::SuggestData, &window, [&] {
    // Ten thousand rows whose texts come from the callback, counted in asked.
    edit->SuggestItems().Reset(10000, [&asked](int row) {
      ++asked;
      return QString::number(row);
    });
  });
  QTest::keyClick(edit, Qt::Key_7);
  QCoreApplication::processEvents();
  // A synchronous repaint makes the list fetch the rows it draws.
  List()->repaint();
  EXPECT_EQ(List()->model()->rowCount(), 10000);
  EXPECT_GT(asked, 0);
  // Fewer than 200 texts built out of 10000 shows that only rows around the visible ones were
  // asked for.
  EXPECT_LT(asked, 200);
}

}  // namespace
