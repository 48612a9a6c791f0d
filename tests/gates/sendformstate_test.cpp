// What the send window shows after each report, and the captcha zoom, without
// a display.
#include "sendformstate.h"

#include <gtest/gtest.h>

#include "cp1251.h"
#include "gatelimits.h"
#include "gates/gate_database.h"

namespace {

// Expected texts are written in UTF-8 here, while the state holds CP1251, so each one is converted
// before it is compared.
std::string Utf(const std::string& cp) { return cp1251::ToUtf8(cp); }

// Each test gets a gate named G in the test database and a sender built for it, and the state
// under test starts default-constructed.
class SendFormState : public GateDatabase {
 protected:
  void SetUp() override {
    GateDatabase::SetUp();
    Gate("G");
    sender = TGate::Create<TGateSender>("G");
  }
  std::unique_ptr<TGateSender> sender;
  TSendFormState state;
};

// A fresh state, before any report, offers only an enabled Cancel and hides every other control.
TEST_F(SendFormState, StartsWaitingWithOnlyCancel) {
  EXPECT_EQ(Utf(state.Operation), "Ожидание");
  EXPECT_EQ(state.Bar, 0);
  EXPECT_TRUE(state.Cancel && state.CancelEnabled);
  EXPECT_FALSE(state.Close || state.Retry || state.Feedback || state.HelpLink || state.AutoClose || state.CodeBox);
}

// The checked pairs fix the bar position: step 0 gives 1 or 2, step 2 with 2 gives 6, and step 4
// with 1 gives 10.
TEST_F(SendFormState, TheBarCountsTwoPerStep) {
  EXPECT_EQ(ProgressPosition(0, 0), 1);
  EXPECT_EQ(ProgressPosition(0, 1), 2);
  EXPECT_EQ(ProgressPosition(2, 2), 6);
  EXPECT_EQ(ProgressPosition(4, 1), 10);
}

TEST_F(SendFormState, AFailureShowsTheErrorInRedWithRetryFocused) {
  sender->SetError(geDeliveryTimeout);
  // Step 3 puts the bar at 8, and the error swaps Cancel for Close, Retry and Feedback.
  state.Progress(*sender, 3, 2);
  EXPECT_EQ(Utf(state.Operation), "Ошибка: Превышен интервал ожидания подтверждения доставки");
  EXPECT_EQ(state.Bar, 8);
  EXPECT_TRUE(state.OperationIsError && state.HelpLink && state.Close && state.Retry && state.Feedback);
  EXPECT_FALSE(state.Cancel);
  EXPECT_EQ(state.Focus, TSendFocus::Retry);
  // A failure without a text of its own.
  sender->SetError(geNone);
  // geNone has no text of its own, so the generic unknown-error wording is shown.
  state.Progress(*sender, 0, 2);
  EXPECT_EQ(Utf(state.Operation), "Ошибка: Неизвестная ошибка");
  sender->SetError(geLoad, std::string(1 << 20, 'x'));  // a whole page: its start is shown
  state.Progress(*sender, 2, 2);
  // A megabyte of text keeps only its first kMaxShownGateText characters, followed by an ellipsis,
  // after the error prefix.
  EXPECT_EQ(state.Operation, "Ошибка: "_cp + std::string(kMaxShownGateText, 'x') + "…"_cp);
  // A retry starts from the plain view again.
  state.Reset();
  state.Progress(*sender, 0, 0);
  EXPECT_EQ(Utf(state.Operation), "Инициализация");
  EXPECT_FALSE(state.OperationIsError || state.Retry || state.HelpLink);
  EXPECT_TRUE(state.Cancel);
}

TEST_F(SendFormState, TheEndShowsCloseAndTheAutoCloseBox) {
  sender->SendStatus = ssSent;
  // Reaching step 4 with sub-step 0 still shows Cancel; only the next report ends the send.
  state.Progress(*sender, 4, 0);
  EXPECT_TRUE(state.Cancel);
  // The final report with ssSent gives the sent text, focuses Close and offers the auto-close box.
  state.Progress(*sender, 4, 1);
  EXPECT_EQ(Utf(state.Operation), "Сообщение отправлено. Проверка доставки не поддерживается или отключена.");
  EXPECT_FALSE(state.Cancel);
  EXPECT_TRUE(state.Close && state.AutoClose);
  EXPECT_EQ(state.Focus, TSendFocus::Close);
  EXPECT_FALSE(state.Retry);
}

TEST_F(SendFormState, TheCaptchaBoxTakesTheGatesDescription) {
  // Before any description is set, the box gets the default prompt, and focus moves to the code
  // box.
  state.CaptchaShown(*sender);
  EXPECT_TRUE(state.CodeBox);
  EXPECT_EQ(Utf(state.CaptchaDescription), "Введите код, указанный на картинке");
  EXPECT_EQ(state.Focus, TSendFocus::Code);
  sender->CaptchaDescription = cp1251::FromUtf8("Только цифры");
  state.CaptchaShown(*sender);
  EXPECT_EQ(Utf(state.CaptchaDescription), "Только цифры");
  sender->CaptchaDescription = std::string(1 << 20, 'x');
  state.CaptchaShown(*sender);
  // The description is cut like error text, but without the error prefix.
  EXPECT_EQ(state.CaptchaDescription, std::string(kMaxShownGateText, 'x') + "…"_cp);
  // A captcha image that fails to load shows as an error, with Retry in place of Cancel.
  state.CaptchaMissing();
  EXPECT_EQ(Utf(state.Operation), "Ошибка загрузки изображения");
  EXPECT_TRUE(state.OperationIsError && state.Retry && !state.Cancel);
}

TEST(CaptchaZoom, TheStoredScaleOpensTheCaptchaUpToTheTopLevel) {
  // The stored value is a whole percentage, as a string or a number: 250 opens at 2.5.
  EXPECT_DOUBLE_EQ(StoredZoom(Variant::String("250")), 2.5);
  EXPECT_DOUBLE_EQ(StoredZoom(Variant::Int64(150)), 1.5);
  // Empty, zero, negative, non-numeric, fractional or blank values all fall back to 100%.
  for (const Variant& broken : {Variant(), Variant::String("0"), Variant::String("-40"), Variant::String("big"),
                                Variant::String("1.5"), Variant::String("")})
    EXPECT_DOUBLE_EQ(StoredZoom(broken), 1) << VarToStr(broken);
  // What the window stored after fitting a wide captcha opens the next one.
  EXPECT_DOUBLE_EQ(StoredZoom(Variant::String("50")), 0.5);
  // A stored scale above the top level is clamped to 16, while 50 stays 0.5, below the lowest
  // level that zooming out reaches.
  EXPECT_DOUBLE_EQ(StoredZoom(Variant::String("99999")), 16);
}

TEST(CaptchaZoom, LevelsStepUpAndDownAndStopAtTheEnds) {
  // Zooming in goes to the next level up, 8 to 12, and stops at 16; zooming out stops at 1.
  EXPECT_DOUBLE_EQ(ZoomIn(1), 1.5);
  EXPECT_DOUBLE_EQ(ZoomIn(8), 12);
  EXPECT_DOUBLE_EQ(ZoomIn(16), 16);
  EXPECT_DOUBLE_EQ(ZoomOut(1), 1);
  EXPECT_DOUBLE_EQ(ZoomOut(1.5), 1);
  // A fitted zoom between levels.
  EXPECT_DOUBLE_EQ(ZoomIn(400.0 / 140), 3);
  EXPECT_DOUBLE_EQ(ZoomOut(400.0 / 140), 2);
  // A value a hair below 1.5 counts as 1.5, so zooming in steps to 2.
  EXPECT_DOUBLE_EQ(ZoomIn(1.5 - 1e-12), 2);
}

TEST(CaptchaZoom, APictureIsFittedIntoTheFrame) {
  // 120×40 at 2.5 is 300×100, which fits inside 400×140, so the stored zoom is kept.
  TCaptchaFit fit = FitCaptcha(120, 40, 2.5, 400, 140);
  EXPECT_EQ(fit.Width, 300);
  EXPECT_EQ(fit.Height, 100);
  EXPECT_DOUBLE_EQ(fit.Zoom, 2.5);
  // At 16 the width would be 1920, so the zoom becomes 400/120, about 3.33: the height 40×3.33
  // comes to 133 and the scale text to 333%.
  fit = FitCaptcha(120, 40, 16, 400, 140);
  EXPECT_EQ(fit.Width, 400);
  EXPECT_EQ(fit.Height, 133);
  EXPECT_EQ(ScaleText(fit.Zoom), "333%");
  // Too tall as well: the height decides, and the width follows it.
  fit = FitCaptcha(200, 100, 2.5, 400, 140);
  // 200×100 at 2.5: fitting the width gives zoom 2 and height 200, still over 140, so the zoom
  // becomes 140/100 = 1.4 and the width 280.
  EXPECT_EQ(fit.Height, 140);
  EXPECT_DOUBLE_EQ(fit.Zoom, 1.4);
  EXPECT_EQ(fit.Width, 280);
  // A zero-sized picture keeps the requested zoom and a zero size.
  fit = FitCaptcha(0, 0, 2, 400, 140);
  EXPECT_EQ(fit.Width, 0);
  EXPECT_DOUBLE_EQ(fit.Zoom, 2);
}

TEST(CaptchaZoom, RoundingTakesHalvesToEven) {
  // Exact halves go to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0.
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-0.5), 0);
  // 0.125 is 12.5%, and that half rounds to the even 12.
  EXPECT_EQ(ScaleText(0.125), "12%");
  EXPECT_EQ(ScaleText(1.5), "150%");
}

}  // namespace
