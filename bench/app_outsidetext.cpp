// Texts from a server laid out in the windows that show them, with the worst
// input the size caps let through: the new-version window given a what's-new
// text that fills a whole description with lists nested in each other, with
// bold tags never closed, with one list after another or with lines, and a
// version string as long; the send window given a gate's error text of 1 MiB
// and of a whole page at the body cap, and a captcha hint as large. Each run
// sets the text as the window does and lets the shown window lay itself out
// and paint. The summary prints the worst time of each against a moment of
// the main thread (target: < 250 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "applimits.h"
#include "cp1251.h"
#include "gatelimits.h"
#include "gatesender.h"
#include "options.h"
#include "senddispfrm.h"
#include "sqlmgr.h"
#include "support/optionsprofile.h"
#include "temp_profile.h"
#include "updateinfofrm.h"

namespace {

constexpr double kTargetSeconds = 0.25;
// What of a description the what's-new text may take: the whole of it but
// the few elements around.
constexpr size_t kWhatsNewRoom = kMaxUpdateDescriptionSize - 512;

std::map<std::string, double>& Worst() {
  static std::map<std::string, double> worst;
  return worst;
}

std::string Repeat(const std::string& piece, size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() + piece.size() <= bytes) text += piece;
  return text;
}

// Times `show` after `reset` put the window back to a short text; the
// window then lays itself out and paints, as it does on the screen.
void Measure(benchmark::State& state, const std::string& key, QWidget& window, const std::function<void()>& reset,
             const std::function<void()>& show) {
  window.show();
  for (auto _ : state) {
    reset();
    QCoreApplication::processEvents();
    auto start = std::chrono::steady_clock::now();
    show();
    QCoreApplication::processEvents();
    window.repaint();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    Worst()[key] = std::max(Worst()[key], seconds);
  }
  window.hide();
}

// ---- The new-version window ----

std::string WhatsNewInput(int kind) {
  switch (kind) {
    case 0: return Repeat("<ul><li>", kWhatsNewRoom);
    case 1: return Repeat("<b>", kWhatsNewRoom);
    case 2: return Repeat("<ul><li>пункт</li></ul>"_cp, kWhatsNewRoom);
    default: return Repeat("Исправлена ошибка при отправке\r\n"_cp, kWhatsNewRoom);
  }
}
const char* const kWhatsNewNames[] = {"nested lists", "open bold tags", "list after list", "lines"};

void BM_WhatsNew(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string text = WhatsNewInput(kind);
  state.SetLabel(kWhatsNewNames[kind]);
  TUpdateInfoFrm frm;
  Measure(
      state, std::string("what's new, ") + kWhatsNewNames[kind], frm, [&] { frm.SetWhatsNew("x"); },
      [&] { frm.SetWhatsNew(text); });
}

void BM_Version(benchmark::State& state) {
  const std::string version = Repeat("2.", kWhatsNewRoom) + "630";
  TUpdateInfoFrm frm;
  Measure(
      state, "version", frm, [&] { frm.SetVersion("2.1.4.630"); }, [&] { frm.SetVersion(version); });
}

// ---- The send window ----

// A sender of a gate row of its own, whose error text and captcha hint are
// set straight.
std::unique_ptr<TGateSender> Sender() {
  Database->ExecSQL("INSERT OR IGNORE INTO gates.Gate (Name, Class, Type, Caption, Version) VALUES ('G', 'HTTP', "
                    "'SMS', 'G', 1)");
  auto sender = TGate::Create<TGateSender>("G");
  sender->ErrorCode = geLoad;
  return sender;
}

// Words of a page as a gate cuts them out, up to the body cap.
std::string PageText(size_t bytes) { return Repeat("Сервис временно недоступен, повторите позже. "_cp, bytes); }

void BM_ErrorText(benchmark::State& state) {
  auto sender = Sender();
  sender->ErrorText = PageText(static_cast<size_t>(state.range(0)));
  TSendDispFrm frm;
  frm.SetGate(sender.get());
  Measure(
      state, "error text, " + std::to_string(state.range(0) >> 20) + " MiB", frm,
      [&] { frm.ShowProgress(sender.get(), stInit, spStarted); },
      [&] { frm.ShowProgress(sender.get(), stSend, spFailed); });
}

void BM_CaptchaHint(benchmark::State& state) {
  auto sender = Sender();
  const std::string hint = PageText(kMaxBodyInMemory);
  QImage picture(120, 40, QImage::Format_RGB32);
  picture.fill(Qt::white);
  TSendDispFrm frm;
  frm.SetGate(sender.get());
  // The hint is the sender's before the step ends, on the step's thread.
  Measure(
      state, "captcha hint, 32 MiB", frm,
      [&] {
        sender->CaptchaDescription = "x";
        frm.ShowCaptcha(picture);
        sender->CaptchaDescription = hint;
      },
      [&] { frm.ShowCaptcha(picture); });
}

}  // namespace

BENCHMARK(BM_WhatsNew)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Version)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ErrorText)
    ->Arg(1 << 20)
    ->Arg(kMaxBodyInMemory)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CaptchaHint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  TParlomixApp app(qtArgc, argv);
  TempProfile databases;
  OptionsProfile options;
  Options = options.options.get();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\nOutside texts in the windows, the worst run of each:\n");
  for (const auto& [what, seconds] : Worst())
    std::printf("  %-34s %9.1f ms  %s (< %.0f ms)\n", what.c_str(), seconds * 1000,
                seconds < kTargetSeconds ? "within target" : "TARGET MISSED", kTargetSeconds * 1000);
  Options = nullptr;
  return 0;
}
