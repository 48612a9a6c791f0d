// Update checks from start to end against an update server in this process:
// what each description leads to, the gate list downloaded with its progress
// window and imported, the new-version window of the program, cancelling,
// and results held back while a send runs.
#include "update.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <chrono>
#include <filesystem>

#include "app/mainwindow.h"
#include "app/modal.h"
#include "app/qtwait.h"
#include "app/updateserver.h"
#include "cp1251.h"
#include "gatelimits.h"
#include "gates/httptestenv.h"
#include "gates/import_support.h"
#include "gates/fakesite.h"
#include "httpgate.h"
#include "messages.h"
#include "senddisp.h"
#include "sendview.h"
#include "sqlmgr.h"
#include "updatefolder.h"
#include "updateinfofrm.h"
#include "updateprgsfrm.h"
#include "uitext.h"
#include "applimits.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A gate of a package; without its information it fails to import.
GateXml Gate(const std::string& name, bool complete = true, const std::string& caption = "Caption") {
  GateXml gate;
  gate.name = name;
  gate.caption = caption;
  // With its information dropped this gate makes a whole package fail to import; the "a broken
  // gate" case below pairs it with a complete gate and still expects an error and the old gate
  // list version.
  if (!complete) gate.info.reset();
  return gate;
}

class UpdateTest : public ::testing::Test {
 protected:
  HttpProfile http;
  UpdateServer server;
  // Copied before SetUp changes the global version; the tests also change GatesVersion, and
  // TearDown puts the whole value back.
  TProgramVersion savedVersion = ProgramVersion;
  TGateImportFailureHandler savedHandler;
  // Every result passed to OnResult, in the order the checks reported them; tests clear it between
  // the runs of a loop.
  std::vector<TUpdateResult> results;
  std::vector<std::string> importFailures;
  // Set only from a result with code ucDone, by asking the check for its local file name while it
  // still exists.
  std::string downloadedTo;

  void SetUp() override {
    fs::create_directories(ProfileDir);
    OpenDatabases(ProfileDir + "Parlomix.db3", ProfileDir + "Gates.db3");
    // The user agent of every request is expected to carry this file version, and the build is
    // what descriptions are compared against.
    ProgramVersion.FileVersion = "2.1.4.623";
    ProgramVersion.Build = 623;
    // Both description addresses lead to the in-process server, so a test decides what each check
    // reads by what it puts there.
    Options->WriteString("Update\\URL", server.Url("/version.xml"));
    Options->WriteString("Update\\GatesURL", server.Url("/gates.xml"));
    // Import failures are gathered in importFailures; the handler in place before is kept so
    // TearDown can restore it.
    savedHandler = SetGateImportFailureHandler([this](const std::string& text) { importFailures.push_back(text); });
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: handler, databases, then the program version.
    SetGateImportFailureHandler(savedHandler);
    CloseDatabases();
    ProgramVersion = savedVersion;
  }

  // Creates a check with no owner and hooks OnResult before Check starts it. The returned QPointer
  // turns null when the check object is destroyed, which is how Run and the tests tell that a
  // check has ended.
  QPointer<TUpdate> Start(TUpdateKind kind, bool interactive = true) {
    auto* update = new TUpdate(kind, nullptr);
    update->OnResult = [this](TUpdate& sender, const TUpdateResult& result) {
      results.push_back(result);
      // The file name is read from the sender during the callback, since the check is gone
      // afterwards.
      if (result.Code == ucDone) downloadedTo = sender.LocalFileName();
    };
    // With interactive false no window is offered; a newer program is then only reported as
    // ucAvailable.
    update->Check(interactive);
    return update;
  }
  // Runs a check to its end.
  void Run(TUpdateKind kind, bool interactive = true) {
    QPointer<TUpdate> update = Start(kind, interactive);
    // Waits up to 8 seconds for the check to end; a failing ASSERT here only returns from Run, and
    // the calling test goes on with the results gathered so far.
    ASSERT_TRUE(WaitUntil([&] { return Gone(update); }, 8000));
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const TUpdateResult& r : results) codes.push_back(r.Code);
    return codes;
  }
  std::string LastMessage() const { return results.empty() ? "" : results.back().Message; }
  // True when the download folder is missing or has no entries; with the error_code overload a
  // folder that cannot be read gives false, so it counts as not empty.
  bool UpdateFolderEmpty() const {
    std::error_code ec;
    return !fs::exists(UpdateFolder(ProfileDir)) || fs::is_empty(UpdateFolder(ProfileDir), ec);
  }
  bool GateInstalled(const std::string& name) {
    // The name is bound as a parameter, and exactly one row with it counts as installed; no row or
    // duplicates both give false.
    Database->AddParamText(":Name", name);
    return Database->GetIntValue("SELECT count(*) FROM gates.Gate WHERE Name=:Name") == 1;
  }
  // Counts how often the server was asked for one path, so tests can show that a file was never
  // fetched.
  int Requests(const std::string& path) {
    int n = 0;
    for (const std::string& p : server.Paths()) n += p == path;
    return n;
  }
  // A package of version 15 with one gate, offered as newer than 14.
  void OfferGates(const std::string& download = "/files/gates.xml", int minbuild = 0) {
    ProgramVersion.GatesVersion = 14;
    server.Put("/gates.xml", GatesDescription("15", server.Url(download), minbuild));
    server.Put(download.substr(0, download.find('?')), PackageXml({Gate("NewGate")}, "15"));
  }
};

TEST_F(UpdateTest, ANewerGateListIsDownloadedImportedAndDeleted) {
  OfferGates();
  Run(ukGates);
  EXPECT_EQ(Codes(), (std::vector<int>{ucAvailable, ucDone}));
  EXPECT_EQ(results[0].Kind, ukGates);
  EXPECT_EQ(results[1].Message, "");
  EXPECT_TRUE(GateInstalled("NewGate"));
  EXPECT_EQ(ProgramVersion.GatesVersion, 15);
  // The file lands in the profile's download folder under the name taken from the download
  // address.
  EXPECT_EQ(downloadedTo, UpdateFolder(ProfileDir) + "gates.xml");
  EXPECT_FALSE(fs::exists(downloadedTo)) << "deleted after the import";
  // Exactly two requests, in order: the description, then the package it names.
  EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/gates.xml", "/files/gates.xml"}));
  for (const UpdateServer::Hit& hit : server.Hits()) EXPECT_EQ(hit.userAgent, "Parlomix Updater v. 2.1.4.623");
}

TEST_F(UpdateTest, TheImportIsNotForced) {
  OfferGates();
  // A gate with the package's gate name is already there with version 9 and caption Mine; the
  // import keeps it and the check still ends with ucDone.
  Database->ExecSQL("INSERT INTO gates.Gate (Name, Class, Type, Caption, Version) VALUES ('NewGate','HTTP','SMS','Mine',9)");
  Run(ukGates);
  EXPECT_EQ(Codes(), (std::vector<int>{ucAvailable, ucDone}));
  EXPECT_EQ(Database->GetStringValue("SELECT Caption FROM gates.Gate WHERE Name='NewGate'"), "Mine")
      << "the user's newer gate stays";
}

TEST_F(UpdateTest, TheSameGateListIsUpToDateAndNothingIsFetched) {
  OfferGates();
  // Installed version equal to the offered 15: not newer, so the package address is never asked
  // for.
  ProgramVersion.GatesVersion = 15;
  Run(ukGates);
  EXPECT_EQ(Codes(), (std::vector<int>{ucUpToDate}));
  EXPECT_EQ(Requests("/files/gates.xml"), 0);
}

TEST_F(UpdateTest, AGateListForANewerProgramIsAnErrorWithoutDownload) {
  // A minimum build of 624 against build 623 ends the check before any download, with the error
  // message alone and no ucAvailable first.
  OfferGates("/files/gates.xml", 624);
  Run(ukGates);
  EXPECT_EQ(Codes(), (std::vector<int>{ucError}));
  EXPECT_EQ(LastMessage(), "Требуется новая версия Parlomix. Обновите версию"_cp);
  EXPECT_EQ(Requests("/files/gates.xml"), 0);
  EXPECT_FALSE(GateInstalled("NewGate"));
}

TEST_F(UpdateTest, ADescriptionThatCannotBeReadIsAnErrorNotUpToDate) {
  // A login page, an empty body, a server error and a body over the description size cap each give
  // the same load error rather than ucUpToDate.
  const std::pair<const char*, UpdateServer::Resource> answers[] = {
      {"a captive portal's page", {.body = "<html><body>Войдите<br></body>"_cp}},
      {"an empty answer", {.body = ""}},
      {"status 500", {.status = 500, .body = GatesDescription("15", "http://x/g.xml")}},
      {"an oversized one", {.body = std::string(kMaxUpdateDescriptionSize + 10, ' ')}},
  };
  for (const auto& [what, answer] : answers) {
    results.clear();
    server.Set("/gates.xml", answer);
    Run(ukGates);
    EXPECT_EQ(Codes(), (std::vector<int>{ucError})) << what;
    EXPECT_EQ(LastMessage(), "Ошибка загрузки информации о новой версии"_cp) << what;
  }
  results.clear();
  // A description address that is not a web address is refused as well.
  Options->WriteString("Update\\GatesURL", "file:///etc/passwd");
  Run(ukGates);
  EXPECT_EQ(Codes(), (std::vector<int>{ucError})) << "only the web is asked";
}

TEST_F(UpdateTest, ANewerListWithoutADownloadAddressOrFileNameEndsInAnError) {
  ProgramVersion.GatesVersion = 14;
  // An empty address, one ending in a slash and one whose last part after '&' is '..' leave no
  // file name; the check reports ucAvailable first and then the download error.
  for (const std::string& download : {std::string(), server.Url("/files/"), server.Url("/get?x=1&..")}) {
    results.clear();
    // XmlEscape keeps the '&' of the third address from breaking the XML.
    server.Put("/gates.xml", "<gates><version>15</version><download>" + XmlEscape(download) + "</download></gates>");
    Run(ukGates);
    EXPECT_EQ(Codes(), (std::vector<int>{ucAvailable, ucError})) << download;
    EXPECT_EQ(LastMessage(), "Ошибка загрузки обновления"_cp);
  }
}

TEST_F(UpdateTest, AHostileFileNameOrALinkedFolderStaysInsideTheDownloadFolder) {
  TempDir outside;  // a link in the folder's place gives way to a folder of the profile
  outside.Write("gates.xml", "the user's");
  // The profile's Update folder is a link to a folder outside that already holds a gates.xml.
  fs::create_directory_symlink(outside.Path(), ProfileDir + "Update");
  // A query full of '..' parts; the file name taken from it is plain gates.xml, as the expectation
  // below shows.
  OfferGates("/get.php?dir=..&../../../..gates.xml");
  Run(ukGates);
  EXPECT_EQ(Codes(), (std::vector<int>{ucAvailable, ucDone}));
  EXPECT_EQ(downloadedTo, UpdateFolder(ProfileDir) + "gates.xml");
  // Nothing was written two folders above the profile, where the '..' parts would lead.
  EXPECT_FALSE(fs::exists(fs::path(ProfileDir).parent_path().parent_path() / "gates.xml"));
  EXPECT_TRUE(UpdateFolderEmpty());
  // The file behind the link is untouched, so the download went into a real folder and not through
  // the link.
  EXPECT_EQ(outside.Read("gates.xml"), "the user's");
}

TEST_F(UpdateTest, AFailedDownloadOrImportIsAnErrorAndLeavesNoFile) {
  // Each answer fails at a different step, from the transfer itself to the import of the package,
  // and each must end the same way.
  const std::pair<const char*, UpdateServer::Resource> files[] = {
      {"404", {.status = 404, .body = "gone"}},
      {"short of its size", {.body = std::string(100000, 'x'), .announced = 150000}},
      {"a redirect to ftp", {.status = 302, .location = "ftp://127.0.0.1/gates.xml"}},
      {"no package", {.body = "<html>not a gate list</html>"}},
      {"a package without its version", {.body = PackageXml({Gate("NewGate")}, std::nullopt)}},
      {"a broken gate", {.body = PackageXml({Gate("Good"), Gate("Bad", false)}, "15")}},
      {"an answer without end, stopped at its cap", {.endless = true}},
  };
  for (const auto& [what, answer] : files) {
    results.clear();
    // Called again on every round so the installed version is back at 14 and the package path is
    // published before Set replaces its answer.
    OfferGates();
    server.Set("/files/gates.xml", answer);
    Run(ukGates);
    EXPECT_EQ(Codes(), (std::vector<int>{ucAvailable, ucError})) << what;
    EXPECT_EQ(LastMessage(), "Ошибка загрузки обновления"_cp) << what;
    EXPECT_TRUE(UpdateFolderEmpty()) << what;
    // A failed import leaves the installed gate list version at 14.
    EXPECT_EQ(ProgramVersion.GatesVersion, 14) << what;
  }
  // The client stopped reading at the cap; what the socket buffers took is
  // all the server got out beyond it.
  EXPECT_LT(server.EndlessBytes(), static_cast<int64_t>(kMaxDownloadSize) + (16 << 20));
}

TEST_F(UpdateTest, TheProgressWindowShowsTheShareReceivedAndCloses) {
  OfferGates();
  // A 300000 character caption makes the package large enough to arrive in parts, so a share in
  // between can be seen.
  std::string package = PackageXml({Gate("NewGate", true, std::string(300000, 'c'))}, "15");
  // The server stops after half the package and waits for Release.
  server.Set("/files/gates.xml", {.body = package, .pauseAt = package.size() / 2});
  std::string shown;
  // Integer division as in the window: for an even size 2n this is n*100/2n = 50, for an odd size
  // 2n+1 it is n*100/(2n+1), which gives 49 for a package this large.
  int expected = static_cast<int>(package.size() / 2 * 100 / package.size());
  std::unique_ptr<QTimer> inner;
  // The lambda gets the progress window of the check; the returned object is kept for the whole
  // test.
  auto person = OnModal<TUpdatePrgsFrm>([&](TUpdatePrgsFrm& prgs) {
    EXPECT_EQ(prgs.windowTitle(), QStr("Обновление"_cp));
    // The inner timer is held outside the lambda so it keeps polling after the lambda returns;
    // once the label shows the half share it records it, checks that the bar counts the full byte
    // size and lets the server send the rest.
    inner = WhenTrue([&prgs, expected] { return prgs.lbPercent->text() == QString("%1 %").arg(expected); },
             [&] {
               shown = prgs.lbPercent->text().toStdString();
               EXPECT_EQ(prgs.pbProgress->maximum(), static_cast<int>(package.size()));
               server.Release();
             });
  });
  Run(ukGates);
  EXPECT_EQ(shown, std::to_string(expected) + " %");
  EXPECT_EQ(Codes(), (std::vector<int>{ucAvailable, ucDone}));
  // No modal window is left, so the progress window closed when the download ended without anyone
  // pressing a button.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the window closed by itself";
}

TEST_F(UpdateTest, CancellingTheProgressWindowStopsAStalledDownloadAtOnce) {
  OfferGates();
  // The server stops after 70000 of 200000 bytes and never goes on, so only the cancel can end the
  // download.
  server.Set("/files/gates.xml", {.body = std::string(200000, 'x'), .pauseAt = 70000});
  Clock::time_point pressed;
  std::unique_ptr<QTimer> inner;
  auto person = OnModal<TUpdatePrgsFrm>([&](TUpdatePrgsFrm& prgs) {
    inner = WhenTrue([&] { return server.Paused(); },
             [&] {
               pressed = Clock::now();
               prgs.btCancel->click();
             });
  });
  Run(ukGates);
  // The check must end within 500 ms of the click, although the transfer itself would never
  // finish.
  EXPECT_LT(Clock::now() - pressed, std::chrono::milliseconds(500));
  EXPECT_EQ(Codes(), (std::vector<int>{ucAvailable, ucCancelled}));
  // A cancelled check carries no message.
  EXPECT_EQ(LastMessage(), "");
  EXPECT_TRUE(UpdateFolderEmpty());
  EXPECT_FALSE(GateInstalled("NewGate"));
}

TEST_F(UpdateTest, TheProgressWindowClosesOnlyWithItsDownload) {
  OfferGates();
  server.Set("/files/gates.xml", {.body = std::string(200000, 'x'), .pauseAt = 70000});
  bool stillOpen = false;
  std::unique_ptr<QTimer> inner;
  auto person = OnModal<TUpdatePrgsFrm>([&](TUpdatePrgsFrm& prgs) {
    inner = WhenTrue([&] { return server.Paused(); },
             [&] {
               // Closing the window only asks for a cancel; it stays visible while the stalled
               // download is still running.
               prgs.close();
               stillOpen = prgs.isVisible();
               EXPECT_TRUE(prgs.CancelRequested()) << "the close command cancels";
             });
  });
  Run(ukGates);
  EXPECT_TRUE(stillOpen) << "until the download has ended";
  EXPECT_EQ(Codes(), (std::vector<int>{ucAvailable, ucCancelled}));
}

class ProgramUpdateTest : public UpdateTest {
 protected:
  // Records every address the program would open in a browser, so the tests can see what was
  // opened.
  UrlRecorder browser;
  void SetUp() override {
    UpdateTest::SetUp();
    // Build 630 against 623 is newer. The what's-new text has a CR LF and escaped tags, which the
    // XML reader turns into real tags, so the window shows a line break and bold text.
    server.Put("/version.xml", ProgramDescription("2.1.4.630", "http://parlomix.org/download.html",
                                                  "Новые операторы\r\n&lt;b&gt;Быстрее&lt;/b&gt; отправка"_cp));
  }
};

TEST_F(ProgramUpdateTest, UpdatingOpensTheDownloadPageAndTheProgramGoesOn) {
  std::string version, whatsNew;
  bool bold = false;
  auto person = OnModal<TUpdateInfoFrm>([&](TUpdateInfoFrm& frm) {
    // CpStr turns the label text back into the encoding the expected strings use.
    version = CpStr(frm.lbVersion->text());
    bold = frm.lbVersion->font().bold();
    whatsNew = CpStr(frm.lbWhatsNew->text());
    frm.btUpdate->click();
  });
  Run(ukProgram);
  EXPECT_EQ(version, "2.1.4.630");
  EXPECT_TRUE(bold);
  EXPECT_EQ(whatsNew, "Новые операторы<br><b>Быстрее</b> отправка"_cp);
  EXPECT_EQ(browser.urls, (std::vector<std::string>{"http://parlomix.org/download.html"}));
  // Opening the download page is all updating the program does, and the check reports ucCancelled
  // rather than ucDone.
  EXPECT_EQ(Codes(), (std::vector<int>{ucCancelled})) << "no installer runs, nothing ends";
  EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/version.xml"})) << "nothing is downloaded";
}

TEST_F(ProgramUpdateTest, DecliningIsCancelled) {
  auto person = OnModal<TUpdateInfoFrm>([](TUpdateInfoFrm& frm) { frm.btCancel->click(); });
  Run(ukProgram);
  EXPECT_EQ(Codes(), (std::vector<int>{ucCancelled}));
  EXPECT_TRUE(browser.urls.empty());
}

TEST_F(ProgramUpdateTest, OnlyAWebPageIsOpened) {
  // A description whose page address is not a web address.
  server.Put("/version.xml", ProgramDescription("2.1.4.630", "file:///usr/bin/xterm"));
  auto person = OnModal<TUpdateInfoFrm>([](TUpdateInfoFrm& frm) {
    // Neither the link nor the update button opens the address.
    frm.lbDownloadClick();
    frm.btUpdate->click();
  });
  Run(ukProgram);
  EXPECT_TRUE(browser.urls.empty());
  EXPECT_EQ(Codes(), (std::vector<int>{ucCancelled}));
}

TEST_F(ProgramUpdateTest, WithoutAskingANewerProgramIsOnlyReported) {
  // No window handler is set up here; without asking, the newer build is only reported.
  Run(ukProgram, false);
  EXPECT_EQ(Codes(), (std::vector<int>{ucAvailable}));
  // Build 600 is older than 623, so even an interactive check shows no window.
  server.Put("/version.xml", ProgramDescription("2.1.4.600"));
  results.clear();
  Run(ukProgram);
  EXPECT_EQ(Codes(), (std::vector<int>{ucUpToDate})) << "no window for an older build";
}

TEST_F(UpdateTest, ResultsWaitWhileASendWaitsForItsCodeAndIsBooked) {
  OfferGates();
  // The gate list is already current, so the check started during the send ends with ucUpToDate.
  ProgramVersion.GatesVersion = 15;
  RegisterHTTPGate();
  FakeSite site;
  // Imports a gate whose site is served by FakeSite; sending through it asks for a code, which
  // calls OnCaptcha below.
  ASSERT_TRUE(FakeGate(site).Import());
  TSMS sms;
  sms.SetItemNamed(MsgKey::MessageType, Variant::String("SMS"));
  sms.SetItemNamed(MsgKey::Phone, Variant::String("79161234567"));
  sms.SetItemNamed(MsgKey::Text, Variant::String("Hello"));
  sms.SetItemNamed(MsgKey::Message, Variant::String("Hello"));

  QPointer<TUpdate> update;
  bool captchaShown = false;
  // Start at 99 so an unset value cannot pass as 0.
  size_t resultsAtCaptcha = 99, resultsWhenBooked = 99;
  THeadlessSendView view;
  view.OnCaptcha = [&](THeadlessSendView& v, const QImage&) {
    captchaShown = true;
    // A gate check starts while the send waits for its code.
    update = Start(ukGates);
    WaitUntil([&] { return Requests("/gates.xml") == 1; });
    // A predicate that is never true makes this a plain 300 ms wait, time enough for the check to
    // report if it were going to.
    WaitUntil([] { return false; }, 300);
    resultsAtCaptcha = results.size();
    // Cancelling the code prompt ends the send; the hook below then runs while the send is booked.
    v.Cancel();
  };
  TSendDisp::SetAfterSendHook([&](const std::string&, TSMS&, uint8_t, const std::string&) {
    WaitUntil([] { return false; }, 200);
    resultsWhenBooked = results.size();
  });
  TSendDisp::Send(sms, "FakeOperator", view);
  // Unset so later tests do not run this hook.
  TSendDisp::SetAfterSendHook(nullptr);
  ASSERT_TRUE(captchaShown);
  EXPECT_EQ(resultsAtCaptcha, 0u) << "nothing over the send window while it waits for the code";
  EXPECT_EQ(resultsWhenBooked, 0u) << "nor while the send is booked";
  // Once the send is over, the held-back result is delivered.
  ASSERT_TRUE(WaitUntil([&] { return Gone(update); }));
  EXPECT_EQ(Codes(), (std::vector<int>{ucUpToDate}));
}

TEST_F(UpdateTest, OneCheckOfAKindAtATime) {
  ProgramVersion.GatesVersion = 15;
  // The description stops after 10 bytes and has 5000 spaces after it, so the first check cannot
  // end before Release.
  server.Set("/gates.xml", {.body = GatesDescription("15", "x") + std::string(5000, ' '), .pauseAt = 10});
  QPointer<TUpdate> first = Start(ukGates);
  ASSERT_TRUE(WaitUntil([&] { return server.Paused(); }));
  EXPECT_TRUE(TUpdate::Running(ukGates));
  // The flag is kept per kind: a running gate check does not mark a program check as running.
  EXPECT_FALSE(TUpdate::Running(ukProgram));
  QPointer<TUpdate> second = Start(ukGates);
  // The second check is refused without reporting from inside Check; its ucCancelled comes later,
  // from the event loop.
  EXPECT_TRUE(results.empty()) << "never from inside Check";
  ASSERT_TRUE(WaitUntil([&] { return Gone(second); }));
  EXPECT_EQ(Codes(), (std::vector<int>{ucCancelled}));
  // The refused check never reached the server.
  EXPECT_EQ(Requests("/gates.xml"), 1);
  server.Release();
  ASSERT_TRUE(WaitUntil([&] { return Gone(first); }));
  // The first check, once released, goes on to its own result after the refusal.
  EXPECT_EQ(Codes(), (std::vector<int>{ucCancelled, ucUpToDate}));
  EXPECT_FALSE(TUpdate::Running(ukGates));
}

TEST_F(UpdateTest, ACheckWhoseOwnerGoesEndsWithoutAResult) {
  server.Set("/gates.xml", {.body = std::string(5000, ' '), .pauseAt = 10});
  auto start = Clock::now();
  {
    QObject owner;
    // The owner is the Qt parent, so leaving the block destroys the check while its description is
    // still paused.
    auto* update = new TUpdate(ukGates, &owner);
    update->OnResult = [this](TUpdate&, const TUpdateResult& result) { results.push_back(result); };
    update->Check(true);
    ASSERT_TRUE(WaitUntil([&] { return server.Paused(); }));
  }
  // A plain 100 ms wait in which a late result would have arrived.
  WaitUntil([] { return false; }, 100);
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(TUpdate::Running(ukGates));
  // Ending the check did not wait for the stalled transfer.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
}

// ---- The windows on their own ----

TEST(UpdatePrgsFrm, ShowsTheShareRoundedDown) {
  TUpdatePrgsFrm frm;
  EXPECT_EQ(frm.lbPercent->text(), "0 %");
  EXPECT_EQ(frm.btCancel->text(), QStr("Отмена"_cp));
  frm.SetPosition(500);
  // Before a size is known the share stays at 0 whatever the position.
  EXPECT_EQ(frm.lbPercent->text(), "0 %") << "no size known";
  frm.SetTotal(200000);
  EXPECT_EQ(frm.pbProgress->maximum(), 200000);
  frm.SetPosition(199999);
  // 199999 of 200000 is 99.9995 percent, shown as 99 since the share is rounded down.
  EXPECT_EQ(frm.lbPercent->text(), "99 %");
  EXPECT_EQ(frm.pbProgress->value(), 199999);
  // A position past the size shows 100 and fills the bar only to its maximum.
  frm.SetPosition(250000);
  EXPECT_EQ(frm.lbPercent->text(), "100 %") << "never above the size";
  EXPECT_EQ(frm.pbProgress->value(), 200000);
  frm.SetTotal(1000);
  EXPECT_EQ(frm.pbProgress->maximum(), 1000);
  // A new size sets a new maximum: 333 of 1000 is 33.3 percent, shown as 33.
  frm.SetPosition(333);
  EXPECT_EQ(frm.lbPercent->text(), "33 %");
  // Six GiB is more than a progress bar's int range can count, so the bar is scaled; the label
  // still reads 50 and the bar is at about half its maximum.
  frm.SetTotal(int64_t{6} << 30);
  frm.SetPosition(int64_t{3} << 30);
  EXPECT_EQ(frm.lbPercent->text(), "50 %") << "a size above what a bar counts";
  EXPECT_NEAR(frm.pbProgress->value() * 2, frm.pbProgress->maximum(), 2);
}

TEST(UpdatePrgsFrm, HasNoTitleBarButtonsAndEscCancels) {
  TUpdatePrgsFrm frm;
  EXPECT_FALSE(frm.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(frm.windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_FALSE(frm.windowFlags() & Qt::WindowContextHelpButtonHint);
  int asked = 0;
  QObject::connect(&frm, &TUpdatePrgsFrm::cancelRequested, [&] { ++asked; });
  frm.show();
  // Esc goes to reject, which does not close the window but marks a cancel request.
  frm.reject();
  EXPECT_TRUE(frm.isVisible());
  EXPECT_TRUE(frm.CancelRequested());
  frm.btCancel->click();
  // Across the Esc and the button click the signal is counted once.
  EXPECT_EQ(asked, 1);
  // Only Finish closes the window, and it does so as Accepted.
  frm.Finish();
  EXPECT_FALSE(frm.isVisible());
  EXPECT_EQ(frm.result(), QDialog::Accepted);
}

TEST(UpdateInfoFrm, GrowsByTheTextItGetsAndStaysCentred) {
  QWidget owner;
  // The owner's geometry is what the window is centred on.
  owner.setGeometry(100, 100, 800, 600);
  TUpdateInfoFrm frm(&owner);
  EXPECT_EQ(frm.windowTitle(), QStr("Новая версия"_cp));
  EXPECT_EQ(frm.btUpdate->text(), QStr("Обновить"_cp));
  EXPECT_TRUE(frm.btUpdate->isDefault());
  EXPECT_EQ(frm.btCancel->text(), QStr("Отмена"_cp));
  EXPECT_EQ(frm.btOptions->text(), QStr("Опции обновления"_cp));
  EXPECT_EQ(frm.lbDownload->text(), QStr("страницу загрузки"_cp));
  frm.SetWhatsNew("Одна строка"_cp);
  QRect before = frm.geometry();
  int labelBefore = frm.lbWhatsNew->heightForWidth(frm.lbWhatsNew->width());
  frm.SetWhatsNew("Первая\r\nВторая\r\nТретья\r\nЧетвёртая\r\nПятая"_cp);
  int d = frm.lbWhatsNew->heightForWidth(frm.lbWhatsNew->width()) - labelBefore;
  ASSERT_GT(d, 0);
  EXPECT_EQ(frm.geometry().height(), before.height() + d);
  // The window grows by the label's extra height and moves up by half of it, so its centre stays
  // where it was.
  EXPECT_EQ(frm.geometry().top(), before.top() - d / 2);
  frm.SetWhatsNew("Одна строка"_cp);
  EXPECT_EQ(frm.geometry().height(), before.height());
  EXPECT_EQ(frm.geometry().top(), before.top()) << "and shrinks back where it was";
  frm.SetVersion("<b>x</b>");
  // Plain text, so markup in a version is shown as written and never laid out.
  EXPECT_EQ(frm.lbVersion->textFormat(), Qt::PlainText) << "the version is shown as it is";
  // A text of many lines scrolls and a long version is cut: the window stays within the screen.
  frm.SetWhatsNew(std::string(500, '\n'));
  frm.SetVersion(std::string(600000, '9'));
  frm.show();
  EXPECT_LE(frm.height(), frm.screen()->availableGeometry().height());
  EXPECT_LE(frm.width(), frm.screen()->availableGeometry().width());
}

}  // namespace
