// tools/pxsend run as a program against the fake operator site: its output
// lines, its exit codes, the profile it makes and the message it builds.
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "gates/fakesite.h"
#include "gates/pxsendrun.h"
#include "support/tempdir.h"
#include "support/testfifo.h"

namespace {

// Runs the pxsend program against a fake operator site, with a profile and files inside a
// temporary directory.
class Pxsend : public ::testing::Test {
 protected:
  std::string Profile() const { return dir.File("profile"); }
  std::string GateFile() const { return dir.Write("gate.xml", gate.Xml()); }
  // The body of the site's POST /send.
  std::string PostBody() const {
    // Returns the body of the first POST /send request, the text after the blank line that ends
    // its headers, or an empty string if there was none.
    for (const std::string& request : site.Requests())
      if (request.starts_with("POST /send ")) return request.substr(request.find("\r\n\r\n") + 4);
    return {};
  }

  TempDir dir;
  FakeSite site;
  // Declared after site because members are built in declaration order, and FakeGate needs the
  // site already built.
  FakeGateSpec gate = FakeGate(site);
};

// A full send: the gate is imported from a file, the code is given on the command line, and send
// logging is switched on through --set Section\Key=Value.
TEST_F(Pxsend, SendsThroughTheImportedGateAndPrintsEveryReport) {
  ToolRun run = RunPxsend({"--profile", Profile(), "--import", GateFile(), "--code", FakeSite::kCode, "--set",
                           "Send\\LogSend=TRUE", "79161234567", "Привет, мир"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.Lines(), DeliveredSendLines("FakeOperator"));
  // The phone loses its leading 7. The text goes as percent-escaped single-byte codes, with the
  // comma and blank escaped too.
  EXPECT_EQ(PostBody(), "token=T42&phone=9161234567&text=%CF%F0%E8%E2%E5%F2%2C%20%EC%E8%F0&code=7391");
  // The profile as the program makes it, the captcha saved, the send logged.
  for (const char* file : {"Parlomix.db3", "Gates.db3", "Parlomix.ini", "Placemnt.ini", "Log/HTTP/info.txt"})
    EXPECT_TRUE(std::filesystem::exists(Profile() + "/" + file)) << file;
  // Owner read and write only.
  EXPECT_EQ(std::filesystem::status(Profile() + "/Parlomix.ini").permissions(), std::filesystem::perms(0600))
      << "it holds the proxy password";
  // Both images are compared in RGB32, so a format difference between the saved PNG and the site's
  // image does not fail the check.
  QImage captcha(QString::fromStdString(Profile() + "/captcha.png"));
  EXPECT_EQ(captcha.convertToFormat(QImage::Format_RGB32), site.Captcha());
}

// Without --code, the code is read from standard input. The wrong code makes the site's error the
// last output line, and the exit code is 1.
TEST_F(Pxsend, TheCodeComesFromStandardInputAndAFailedSendExitsWithOne) {
  const std::string captcha = dir.File("shown.png");
  ToolRun run = RunPxsend({"--profile", Profile(), "--import", GateFile(), "--captcha", captcha, "79161234567", "x"},
                          "0000\n");
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_FALSE(run.Lines().empty());
  EXPECT_EQ(run.Lines().back(), "result: status=2 error=20 text=Неверно введен код");
  EXPECT_NE(PostBody().find("&code=0000"), std::string::npos);
  // The captcha image is written to the path given with --captcha.
  EXPECT_TRUE(std::filesystem::exists(captcha));
}

// The Captcha info value 0 means no code is needed. postdata is replaced so the body carries only
// the text and the flash flag.
TEST_F(Pxsend, APackageTheFirstGateOfferedAndTheSignatureAsTheComposerAddsIt) {
  gate.SetInfo("Captcha", "0");
  gate.Set("postdata", "eval('text=' + EncodeFormElem(SMS['Text']) + '&flash=' + VarToStr(SMS['Flash']))");
  // Wraps the single gate element in a gates element with version 9 to make a package.
  std::string package = gate.Xml();
  package.replace(package.find("<gate>"), 6, "<gates version=\"9\"><gate>");
  package.replace(package.find("</gate>"), 7, "</gate></gates>");
  const std::string file = dir.Write("package.xml", package);
  // A phone written with a plus, blanks and dashes is accepted, and --flash makes Flash True.
  ToolRun run = RunPxsend({"--profile", Profile(), "--package", file, "--signature", "Вася", "--flash", "+7 916 123-45-67",
                           "Привет"});
  EXPECT_EQ(run.Lines().front(), "gate: FakeOperator") << run.err;
  // The signature follows the text after a CR LF.
  EXPECT_EQ(PostBody(), "text=%CF%F0%E8%E2%E5%F2%0D%0A%C2%E0%F1%FF&flash=True");
  // A delimiter that places the signature itself.
  RunPxsend({"--profile", Profile(), "--set", "Message\\SignatureDelimiter=-(\\s)", "--signature", "Вася",
             "79161234567", "Привет"});
  EXPECT_NE(site.Requests().back().find("text=%CF%F0%E8%E2%E5%F2-%28%C2%E0%F1%FF%29&"), std::string::npos)
      << site.Requests().back();
}

TEST_F(Pxsend, AnMmsCarriesItsAttachment) {
  gate = FakeGate(site, "MMS");
  // The length 14 is passed because the data holds NUL bytes, and without it the string would stop
  // at the first one.
  const std::string picture = dir.Write("pic.gif", std::string("GIF89a\x02\x00\x03\x00\x00\x00\x00;", 14));
  ToolRun run = RunPxsend({"--profile", Profile(), "--import", GateFile(), "--code", FakeSite::kCode, "--mms",
                           "--subject", "Тема", "--attach", picture, "79161234567", "hi"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  std::string upload;
  for (const std::string& request : site.Requests())
    if (request.starts_with("POST /upload ")) upload = request;
  EXPECT_NE(upload.find("name=\"file\"; filename=\"pic.gif\"\r\nContent-Type: image/gif\r\n\r\nGIF89a"),
            std::string::npos);
  // The subject goes as its own form part, converted to cp1251.
  EXPECT_NE(upload.find(cp1251::FromUtf8("\r\n\r\nТема\r\n")), std::string::npos);
}

TEST_F(Pxsend, AnMmsWithoutAttachmentForAGateThatSendsWithoutOne) {
  // The composer still gives the message an attachment item, empty, right
  // after the subject; the gate's upload sees it.
  gate = FakeGate(site, "MMS");
  // Lets the gate send an MMS with no attachment. mu_postdata is replaced to report whether item 3
  // exists and to add the MultiMedia item as the file.
  gate.SetInfo("SendWOMultimedia", "1");
  gate.Set("mu_postdata",
           "eval(begin Stored['token'] := Html.StrBetween('name=\"token\" value=\"', '\"'); "
           "PostData.Add('third', iff(Assigned(MMS.Items[3]), 'item', 'none')); "
           "PostData.AddData('file', MMS['MultiMedia']); end;)");
  ToolRun run = RunPxsend({"--profile", Profile(), "--import", GateFile(), "--code", FakeSite::kCode, "--mms",
                           "--subject", "s", "79161234567", "hi"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  std::string upload;
  for (const std::string& request : site.Requests())
    if (request.starts_with("POST /upload ")) upload = request;
  EXPECT_NE(upload.find("\r\n\r\nitem\r\n"), std::string::npos) << upload;
  // The file part has an empty file name, an empty type and empty content.
  EXPECT_NE(upload.find("name=\"file\"; filename=\"\"\r\nContent-Type: \r\n\r\n\r\n"), std::string::npos) << upload;
}

// A pipe where pxsend reads a file is refused unread, and pxsend ends.
TEST_F(Pxsend, APipeToReadIsRefusedAndEndsTheRun) {
  // The profile directory must exist before a FIFO can be made inside it for the Parlomix.ini
  // case.
  std::filesystem::create_directories(Profile());
  // The FIFO is passed as the --import or --package file, or put in place of Parlomix.ini, which
  // pxsend reads from the profile by itself.
  for (std::string where : {"--import", "--package", "Parlomix.ini"}) {
    const bool option = where.starts_with("--");
    TestFifo pipe(option ? dir.File("gates.xml") : Profile() + "/" + where);
    std::vector<std::string> args = {"--profile", Profile(), "79161234567", "text"};
    // Puts the option and its path right after "--profile DIR".
    if (option) args.insert(args.begin() + 2, {where, pipe.Path()});
    ToolRun run = RunPxsend(args, "", 10000);
    EXPECT_EQ(run.exitCode, 1) << where;
    EXPECT_NE(run.err.find("не является обычным файлом"), std::string::npos) << run.err;
    EXPECT_FALSE(pipe.Blocked()) << where;
  }
}

// Each of these argument lists is invalid usage and must exit with 2 and the usage text: no
// arguments, no text, no profile, an unknown option, a subject without --mms, --set without "=",
// or --gate with no value.
TEST_F(Pxsend, BadUsageAndMissingGates) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"--profile", Profile(), "79161234567"},
           {"79161234567", "text"},
           {"--profile", Profile(), "--bogus", "79161234567", "text"},
           {"--profile", Profile(), "--subject", "s", "79161234567", "text"},
           {"--profile", Profile(), "--set", "NoEquals", "79161234567", "text"},
           {"--profile", Profile(), "--gate"},
       }) {
    ToolRun run = RunPxsend(args);
    EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(args);
    EXPECT_NE(run.err.find("usage: pxsend --profile DIR"), std::string::npos);
  }
  // The profile holds no gate for this phone, so the run exits with 1.
  ToolRun none = RunPxsend({"--profile", Profile(), "79161234567", "text"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no gate for 79161234567"), std::string::npos) << none.err;
  ToolRun unknown = RunPxsend({"--profile", Profile(), "--gate", "Nobody", "79161234567", "text"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(unknown.Lines().front(), "gate: Nobody");
  // The call rfind(..., 0) == 0 checks that the last line starts with this text.
  EXPECT_EQ(unknown.Lines().back().rfind("result: status=4 error=0 text=Невозможно отправить сообщение", 0), 0u)
      << unknown.out;
}

}  // namespace
