/*
 * Checks the send log. Create builds the log folder under ProfileDir, a subclass folder included,
 * and refuses linked folders. Start clears the top-level files and writes a CP1251 header to
 * info.txt. The counter names the numbered files, SaveToZip packs the folder, and proxy passwords
 * are masked. The fixture points ProfileDir into a temporary folder and sets the program version;
 * afterwards it restores both, along with the TZ variable, so each test can force the time-zone
 * lines.
 */
#include "sendlogger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "cp1251.h"
#include "files.h"
#include "gates/ziptools.h"
#include "options.h"

namespace {

// A log with a folder of its own below the base one, as the HTTP log has.
class TSubLogger : public TSendLogger {
 public:
  // Takes the key that Create hands over, so the subclass is built through Create just as the base
  // is.
  TSubLogger(TConstructKey key, std::string gateName, std::string extra)
      : TSendLogger(key, std::move(gateName)), extra_(std::move(extra)) {}
  // Create makes this deeper folder, which shows that it asks the finished object for its folder.
  std::string GetFolder() const override { return TSendLogger::GetFolder() + "Sub/"; }
  void Start() override {
    TSendLogger::Start();
    // Runs after the base header, so the extra line ends info.txt right after TimeZoneDaylight.
    AppendToInfo("\r\n" + extra_);
  }

 private:
  std::string extra_;
};

class SendLoggerTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string savedProfile = ProfileDir;
  TProgramVersion savedVersion = ProgramVersion;
  // TZ is captured when the fixture is built, before any test changes it, so TearDown can put it
  // back or unset it.
  std::string savedTZ = std::getenv("TZ") ? std::getenv("TZ") : "";
  bool hadTZ = std::getenv("TZ") != nullptr;

  void SetUp() override {
    ProfileDir = dir.File("profile") + "/";
    ProgramVersion.FileVersion = "1.2.3.45";
    ProgramVersion.GatesVersion = 17;
  }
  void TearDown() override {
    ProfileDir = savedProfile;
    ProgramVersion = savedVersion;
    if (hadTZ)
      setenv("TZ", savedTZ.c_str(), 1);
    else
      unsetenv("TZ");
    // tzset makes the C library read TZ again; without it the restored zone would not take effect.
    tzset();
  }
  std::string Log(const std::string& name) { return dir.Read("profile/Log/" + name); }
};

TEST_F(SendLoggerTest, CreatingMakesTheFolderWithItsParents) {
  auto logger = TSendLogger::Create("Gate v.3");
  EXPECT_EQ(logger->GetFolder(), ProfileDir + "Log/");
  EXPECT_TRUE(std::filesystem::is_directory(ProfileDir + "Log"));
  EXPECT_EQ(logger->GateName, "Gate v.3");
  EXPECT_EQ(logger->Counter, 0);
}

TEST_F(SendLoggerTest, ASubclassFolderAppliesFromCreationOn) {
  auto logger = TSendLogger::Create<TSubLogger>("G", "ProxyMethod: HTTP");
  EXPECT_TRUE(std::filesystem::is_directory(ProfileDir + "Log/Sub"));
  logger->Start();
  EXPECT_EQ(dir.Read("profile/Log/Sub/info.txt").substr(0, 15), "Parlomix v.1.2.");
  EXPECT_NE(dir.Read("profile/Log/Sub/info.txt").find("\r\nTimeZoneDaylight: False\r\nProxyMethod: HTTP"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(ProfileDir + "Log/info.txt"));
}

TEST_F(SendLoggerTest, AFolderThatCannotBeMadeRaises) {
  // A plain file named profile blocks the making of the folder, and Create reports this as
  // EFileError.
  dir.Write("profile", "a file where the folder should be");
  EXPECT_THROW(TSendLogger::Create("G"), EFileError);
}

// A link in place of the log folder or one above it is never filled or emptied: the send stops.
TEST_F(SendLoggerTest, ALinkedFolderIsNeitherFilledNorEmptied) {
  namespace fs = std::filesystem;
  TempDir outside;
  outside.Write("precious.txt", "keep me");
  fs::create_directories(ProfileDir);
  // Log itself is a link to an outside folder, so Create must fail.
  fs::create_directory_symlink(outside.Path(), ProfileDir + "Log");
  EXPECT_THROW(TSendLogger::Create<TSubLogger>("G", ""), EFileError);
  fs::remove(ProfileDir + "Log");
  auto logger = TSendLogger::Create<TSubLogger>("G", "");
  fs::remove(ProfileDir + "Log/Sub");
  // Now the subfolder is the link, and Start, which empties and writes, must fail before it
  // touches the outside folder.
  fs::create_directory_symlink(outside.Path(), ProfileDir + "Log/Sub");
  EXPECT_THROW(logger->Start(), EFileError);
  EXPECT_EQ(outside.Read("precious.txt"), "keep me");
  EXPECT_FALSE(fs::exists(outside.File("info.txt")));
}

TEST_F(SendLoggerTest, StartEmptiesTheFolderAndWritesTheHeaderLineByLine) {
  setenv("TZ", "MSK-3", 1);
  auto logger = TSendLogger::Create("МТС v.2"_cp);
  // Written after Create but before Start, so Start is what removes it.
  dir.Write("profile/Log/01_GET_s_1h.txt", "old");
  // Subfolders and the files inside them are left alone by Start.
  dir.Write("profile/Log/sub/kept.txt", "kept");
  // Start resets the counter to 1, whatever it held before.
  logger->Counter = 7;
  logger->Start();
  EXPECT_EQ(logger->Counter, 1);
  // Each header line ends with CRLF except the last; MSK-3 is three hours east, so the lines read
  // +0300 and a bias of 180 minutes.
  EXPECT_EQ(Log("info.txt"),
            "Parlomix v.1.2.3.45\r\nGates v.17\r\nGate: МТС v.2\r\nTimeZone: +0300\r\nTimeZoneBias: 180\r\n"
            "TimeZoneDaylight: False"_cp);
  EXPECT_FALSE(std::filesystem::exists(ProfileDir + "Log/01_GET_s_1h.txt"));
  EXPECT_EQ(Log("sub/kept.txt"), "kept");

  // A POSIX zone 3:30 west gives -0330 and -210 minutes, and Start rewrites info.txt each time it
  // runs.
  setenv("TZ", "<-0330>3:30", 1);
  logger->Start();
  EXPECT_NE(Log("info.txt").find("\r\nTimeZone: -0330\r\nTimeZoneBias: -210\r\n"), std::string::npos);
}

TEST_F(SendLoggerTest, CounterTextHasAtLeastTwoDigits) {
  auto logger = TSendLogger::Create("G");
  // Counters under 10 get a leading zero, and larger ones are never cut.
  const std::pair<int, const char*> cases[] = {{1, "01"}, {9, "09"}, {10, "10"}, {100, "100"}, {123, "123"}};
  for (auto [counter, text] : cases) {
    logger->Counter = counter;
    EXPECT_EQ(logger->CounterText(), text);
  }
  logger->Counter = 9;
  logger->IncCounter();
  EXPECT_EQ(logger->CounterText(), "10");
}

TEST_F(SendLoggerTest, SaveToZipPacksTheFolderForStandardTools) {
  auto logger = TSendLogger::Create("G");
  std::string empty;
  // An empty folder still packs to a valid archive of 22 bytes, the size of a ZIP
  // end-of-central-directory record on its own.
  EXPECT_TRUE(logger->SaveToZip(empty));
  EXPECT_EQ(empty.size(), 22u);

  logger->Start();
  dir.Write("profile/Log/01_GET_s_1h.txt", "GET http://example.test/ HTTP 1.1");
  dir.Write("profile/Log/sub/skipped.txt", "x");
  // Larger than the per-file cap: left out without being read.
  {
    std::string big = ProfileDir + "Log/03_GET_r_2c.htm";
    WriteNewFile(big, "");
    // Sized one byte over 16 MiB so that it is left out; resizing makes it that large without
    // writing the data.
    std::filesystem::resize_file(big, (16u << 20) + 1);
  }
  std::string zip;
  EXPECT_TRUE(logger->SaveToZip(zip));
  auto names = CheckWithZipTools(dir, zip);
  // The archive lists only the two top-level files, and out/info.txt matches the original byte for
  // byte.
  EXPECT_EQ(names, (std::vector<std::string>{"01_GET_s_1h.txt", "info.txt"}));
  EXPECT_EQ(dir.Read("out/info.txt"), Log("info.txt"));
}

TEST(ProxyPassword, IsMaskedWithoutTellingItsLength) {
  EXPECT_EQ(ProxyPasswordMask(""), "");
  // The masks of any two non-empty passwords are the same, so the log gives away no length.
  EXPECT_EQ(ProxyPasswordMask("a"), ProxyPasswordMask("a much longer secret"));
  EXPECT_EQ(ProxyPasswordMask("secret").find_first_not_of('*'), std::string::npos);
  EXPECT_EQ(ProxyPasswordLine("secret"), "ProxyPass: " + ProxyPasswordMask("secret") + "\r\n");
  // The line carries the mask and never the password itself.
  EXPECT_EQ(ProxyPasswordLine("secret").find("secret"), std::string::npos);
}

}  // namespace
