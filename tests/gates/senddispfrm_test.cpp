// The send window driven offscreen as a person would: the captcha with its
// zoom keys, the code typed and Enter, the success view with its auto-close
// box; Esc and the window manager's close; the error view's help link and
// feedback button.
#include "senddispfrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "gatefactory.h"
#include "gates/childprocess.h"
#include "gates/sendsupport.h"
#include "gates/sendwindowdriver.h"
#include "options.h"

namespace {

// Returns a label's text as a std::string for comparisons.
std::string Text(const QLabel* label) { return label->text().toStdString(); }

// Each driver stage below returns false until the state it waits for appears, then acts and
// returns true so the next stage runs.
class SendWindow : public SendTest {
 protected:
  // The captcha counts as shown while the gbCode box is visible.
  static bool CaptchaShown(TSendDispFrm& w) { return Control<QGroupBox>(w, "gbCode")->isVisible(); }
  // Sends one key, with optional modifiers, to the code field.
  static void Key(TSendDispFrm& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Control<QLineEdit>(w, "edCode"), static_cast<Qt::Key>(key), modifiers);
  }
};

TEST_F(SendWindow, AWholeSendWithTheCaptchaZoomedTheCodeTypedAndEnter) {
  site.CaptchaDelayMs = 300;  // the window is seen before the code box comes
  Import();
  auto sms = MakeSms();
  const Qt::KeyboardModifiers ctrlPad = Qt::ControlModifier | Qt::KeypadModifier;
  int heightBefore = 0, centreBefore = 0;
  SendWindowDriver driver({
      [&](TSendDispFrm& w) {
        EXPECT_FALSE(CaptchaShown(w));
        heightBefore = w.height();
        centreBefore = w.y() + w.height() / 2;
        return true;
      },
      [&](TSendDispFrm& w) {
        if (!CaptchaShown(w)) return false;
        EXPECT_EQ(w.windowTitle().toStdString(), "Отправка сообщения");
        EXPECT_TRUE(w.windowFlags() & Qt::WindowTitleHint);
        EXPECT_FALSE(w.windowFlags() &
                     (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
        EXPECT_EQ(Text(Control<QLabel>(w, "lbOperation")), "Ожидание ввода кода");
        EXPECT_EQ(Control<QProgressBar>(w, "pbSending")->value(), 4);
        EXPECT_EQ(Text(Control<QLabel>(w, "lbCaptchaDesc")), "Введите код, указанный на картинке");
        EXPECT_EQ(Control<QLabel>(w, "imgCaptcha")->pixmap().size(), QSize(120, 40));
        EXPECT_EQ(Text(Control<QLabel>(w, "lbScale")), "100%");
        EXPECT_FALSE(Control<QPushButton>(w, "btSend")->isEnabled());
        // The window grew by the code box and stayed centred where it was.
        EXPECT_GT(w.height(), heightBefore);
        EXPECT_LE(std::abs(w.y() + w.height() / 2 - centreBefore), 1);
        // Ctrl with the keypad keys zooms in steps of 50: 100 to 150 to 200, and 200% of 120x40 is
        // 240x80. Minus goes back to 150, and asterisk resets to 100.
        Key(w, Qt::Key_Plus, ctrlPad);
        EXPECT_EQ(Text(Control<QLabel>(w, "lbScale")), "150%");
        Key(w, Qt::Key_Plus, ctrlPad);
        EXPECT_EQ(Control<QLabel>(w, "imgCaptcha")->pixmap().size(), QSize(240, 80));
        Key(w, Qt::Key_Minus, ctrlPad);
        EXPECT_EQ(Text(Control<QLabel>(w, "lbScale")), "150%");
        Key(w, Qt::Key_Asterisk, ctrlPad);
        EXPECT_EQ(Text(Control<QLabel>(w, "lbScale")), "100%");
        // Twelve steps up from 100 would pass the size that fits, so the zoom stops at 333%. The
        // next minus goes down to the step below, 300, not to 283.
        for (int i = 0; i < 12; ++i) Key(w, Qt::Key_Plus, ctrlPad);
        EXPECT_EQ(Text(Control<QLabel>(w, "lbScale")), "333%");  // 16 times does not fit: fitted
        Key(w, Qt::Key_Minus, ctrlPad);
        EXPECT_EQ(Text(Control<QLabel>(w, "lbScale")), "300%");
        // Enter before a code is typed does nothing.
        Key(w, Qt::Key_Return);
        EXPECT_TRUE(CaptchaShown(w));
        QTest::keyClicks(Control<QLineEdit>(w, "edCode"), FakeSite::kCode);
        EXPECT_TRUE(Control<QPushButton>(w, "btSend")->isEnabled());
        // With a code typed, Enter sends it, hides the code box and clears the field.
        Key(w, Qt::Key_Return);
        EXPECT_FALSE(CaptchaShown(w));
        EXPECT_TRUE(Control<QLineEdit>(w, "edCode")->text().isEmpty());
        return true;
      },
      [&](TSendDispFrm& w) {
        if (!Control<QPushButton>(w, "btClose")->isVisible()) return false;
        EXPECT_EQ(Text(Control<QLabel>(w, "lbOperation")), "Сообщение отправлено и доставлено");
        EXPECT_EQ(Control<QProgressBar>(w, "pbSending")->value(), 10);
        EXPECT_FALSE(Control<QPushButton>(w, "btCancel")->isVisible());
        EXPECT_FALSE(Control<QPushButton>(w, "btRetry")->isVisible());
        EXPECT_FALSE(Control<QLabel>(w, "lbHelpLink")->isVisible());
        QCheckBox* autoClose = Control<QCheckBox>(w, "chbAutoClose");
        EXPECT_TRUE(autoClose->isVisible());
        // Ticking the box before Close must store Send\AutoCloseDispSuccess as true.
        autoClose->setChecked(true);
        QTest::mouseClick(Control<QPushButton>(w, "btClose"), Qt::LeftButton);
        return true;
      },
  });
  SendOutcome out = RunWindow(*sms);
  EXPECT_TRUE(driver.Finished()) << "stage " << driver.Reached();
  EXPECT_TRUE(out.result);
  EXPECT_EQ(out.afterSendCalls, 1);
  EXPECT_EQ(out.status, ssDelivered);
  EXPECT_TRUE(Options->ReadBool("Send\\AutoCloseDispSuccess"));
  // The zoom the code was sent at is the gate's from now on.
  EXPECT_EQ(VarToStr(TGateFactory::CreateGate(gate.name)->Info.GetItemNamed("CaptchaScale")), "300");
}

// A scale below 100 is what a wide captcha fitted into the frame leaves
// behind; the next captcha opens at it.
TEST_F(SendWindow, AStoredScaleOpensTheCaptchaAtItAndEscCancelsTheWait) {
  Import();
  struct Case {
    int64_t scale;
    QSize shown;
    const char* text;
  };
  // The stored scale sets the first zoom. 250% of 120x40 is 300x100, and 50% is 60x20.
  for (const Case& c : {Case{250, QSize(300, 100), "250%"}, Case{50, QSize(60, 20), "50%"}}) {
    SCOPED_TRACE(c.text);
    // Writes the stored CaptchaScale value straight into the gate before the send.
    TGateFactory::CreateGate(gate.name)->SetStoredParam("CaptchaScale", Variant::Int64(c.scale));
    auto sms = MakeSms();
    const size_t before = site.Lines().size();
    SendWindowDriver driver({[&](TSendDispFrm& w) {
      if (!CaptchaShown(w)) return false;
      EXPECT_EQ(Control<QLabel>(w, "imgCaptcha")->pixmap().size(), c.shown);
      EXPECT_EQ(Text(Control<QLabel>(w, "lbScale")), c.text);
      // Esc cancels the wait for the code. The site must then have seen exactly two more lines.
      Key(w, Qt::Key_Escape);
      return true;
    }});
    SendOutcome out = RunWindow(*sms);
    EXPECT_TRUE(driver.Finished());
    EXPECT_FALSE(out.result);
    EXPECT_EQ(out.status, ssCancelled);
    EXPECT_EQ(site.Lines().size(), before + 2);
  }
}

TEST_F(SendWindow, TheErrorViewOffersHelpFeedbackAndRetryAndTheCloseBoxActsAsClose) {
  // Points the form URL at a free port, so the connection fails and the error view appears.
  gate.Set("PageURL", "http://127.0.0.1:" + std::to_string(FreePort()) + "/form");
  Import();
  auto sms = MakeSms();
  std::vector<int> helpContexts;
  std::vector<std::string> feedback;
  // Hooks catch the help and feedback requests in place of their usual actions.
  TSendDisp::SetHelpHook([&](int context) { helpContexts.push_back(context); });
  TSendDisp::SetFeedbackHook([&](const std::string& gateText, const std::string& phone, const std::string& error,
                                 TSendLogger* log) {
    feedback = {Utf(gateText), phone, Utf(error), log ? "log" : "no log"};
  });
  SendWindowDriver driver({[&](TSendDispFrm& w) {
    if (!Control<QPushButton>(w, "btRetry")->isVisible()) return false;
    QLabel* operation = Control<QLabel>(w, "lbOperation");
    EXPECT_EQ(Text(operation).rfind("Ошибка: 10061: ", 0), 0u) << Text(operation);
    EXPECT_EQ(operation->palette().color(QPalette::WindowText), QColor(Qt::red));
    // Retry has the focus unless the offscreen window is not the active one.
    EXPECT_TRUE(Control<QPushButton>(w, "btRetry")->hasFocus() || !w.isActiveWindow());
    EXPECT_FALSE(Control<QPushButton>(w, "btCancel")->isVisible());
    QLabel* help = Control<QLabel>(w, "lbHelpLink");
    EXPECT_TRUE(help->isVisible());
    QTest::mouseClick(help, Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(w, "btFeedback"), Qt::LeftButton);
    w.close();  // the window manager's close: as the Close button here
    return true;
  }});
  SendOutcome out = RunWindow(*sms);
  // The hooks capture locals by reference, so they are removed before those locals go out of
  // scope.
  TSendDisp::SetHelpHook(nullptr);
  TSendDisp::SetFeedbackHook(nullptr);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(out.result);
  EXPECT_EQ(out.status, ssError);
  EXPECT_EQ(helpContexts, std::vector<int>{7001});
  ASSERT_EQ(feedback.size(), 4u);
  // The feedback carries the gate's caption with its name and version, the phone, the error text,
  // and no log because send logging is off.
  EXPECT_EQ(feedback[0], "Фейковый оператор (FakeOperator v.3)");
  EXPECT_EQ(feedback[1], "79161234567");
  EXPECT_EQ(feedback[2], out.errorText);
  EXPECT_EQ(feedback[3], "no log");
}

// A captcha hint or an error text of a whole page scrolls inside the window.
TEST_F(SendWindow, APageLongHintOrErrorTextLeavesTheWindowOnTheScreen) {
  // The script doubles the text until it is a million characters long or more. It is used for both
  // the captcha hint and the error, so the window must stay within the screen's available height
  // in both views.
  const std::string page =
      "eval(begin Result := 'Сервис недоступен. '; while Length(Result) < 1000000 do Result := Result + Result; end;)";
  gate.Set("ImageDescription", page);
  gate.Set("error", page);
  Import();
  auto sms = MakeSms();
  auto onScreen = [](TSendDispFrm& w) { return w.frameGeometry().height() <= w.screen()->availableGeometry().height(); };
  SendWindowDriver driver({[&](TSendDispFrm& w) {
                             if (!CaptchaShown(w)) return false;
                             EXPECT_TRUE(onScreen(w)) << "captcha hint";
                             // A wrong code leads to the error view checked in the next stage.
                             QTest::keyClicks(Control<QLineEdit>(w, "edCode"), "wrong");
                             Key(w, Qt::Key_Return);
                             return true;
                           },
                           [&](TSendDispFrm& w) {
                             if (!Control<QPushButton>(w, "btRetry")->isVisible()) return false;
                             EXPECT_TRUE(onScreen(w)) << "error text";
                             Control<QPushButton>(w, "btClose")->click();
                             return true;
                           }});
  RunWindow(*sms);
  EXPECT_TRUE(driver.Finished()) << "stage " << driver.Reached();
}

TEST_F(SendWindow, TheWindowCannotBeClosedWhileAStepRuns) {
  // SendInit loops without end, so the first step never finishes by itself.
  gate.Set("SendInit", "eval(begin while True do Stored['n'] := 1; end;)");
  Import();
  auto sms = MakeSms();
  bool stillOpen = false;
  SendWindowDriver driver({[&](TSendDispFrm& w) {
                         // Closing acts as Cancel but must wait for the step to end. The window
                         // stays visible and Cancel is disabled meanwhile.
                         w.close();  // acts as Cancel: the step must end first
                         stillOpen = w.isVisible();
                         EXPECT_FALSE(Control<QPushButton>(w, "btCancel")->isEnabled());
                         return true;
                       },
                       [&](TSendDispFrm& w) {
                         // A second close while the step ends changes nothing.
                         w.close();
                         return true;
                       }});
  SendOutcome out = RunWindow(*sms);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.status, ssCancelled);
}

// The name comes from the caller (a contact's gate, a message file): shown as plain text.
TEST_F(SendWindow, AGateThatCannotBeCreatedIsToldInAMessageBox) {
  // Markup in the name must be shown as text. No gate is imported under this name, so the gate
  // cannot be created.
  gate.name = "<a href=\"file:///etc/passwd\"><font size=\"7\">FakeOperator</font></a>";
  auto sms = MakeSms();
  std::string boxText;
  QTimer timer;
  // Polls every 20 ms for the modal box. It records the text only if the box uses plain-text
  // format, then dismisses the box with Ok.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (box->textFormat() == Qt::PlainText) boxText = box->text().toStdString();
      box->done(QMessageBox::Ok);
    }
  });
  timer.start(20);
  SendOutcome out = RunWindow(*sms);
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.status, ssCancelled);
  EXPECT_EQ(boxText, out.errorText);
  // The box names the gate, in quotes, exactly as it was given.
  EXPECT_NE(boxText.find("\"" + gate.name + "\""), std::string::npos) << boxText;
}

}  // namespace
