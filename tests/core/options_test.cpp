/*
 * Tests TOptions and TCustomOptions, which read typed values with per-key defaults through a
 * storage and write them back in ini text form. OptionsFixture supplies options, the storage
 * beneath it, the placement storage that flushes it, and a temporary dir. The path tests cover
 * ExpandEnvironmentStrings and the globals ProgramDir, ProfileDir and TranslitDir set by
 * InitProgramPaths and SetProfileDir. ProgramPathsTest clears the environment variables it depends
 * on and restores them and the working folder afterwards.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cp1251.h"
#include "exceptions.h"
#include "support/optionsprofile.h"
#include "support/tempdir.h"
#include "support/testfifo.h"

namespace {

struct OptionsFixture : ::testing::Test, OptionsProfile {};

TEST_F(OptionsFixture, FreshProfileReadsEveryDefault) {
  const TOptions& o = *options;
  EXPECT_EQ(o.ReadString("Network\\Proxy"), "IE");
  for (const char* key : {"Interface\\CloseToTray", "Interface\\MinimizeToTray", "Interface\\AlwaysInTray",
                          "Message\\ClearOnlyText", "Message\\ClearHistoryOnExit", "Message\\ErrorMsgToHistory",
                          "Send\\LogSend", "Send\\AutoCloseDispSuccess", "General\\FirstRunDone"})
    EXPECT_FALSE(o.ReadBool(key)) << key;
  for (const char* key : {"Interface\\TrayRestoreDblClick", "Interface\\OneInstance", "Interface\\FormatPhones",
                          "Message\\ClearAfterSend", "Message\\SaveOnExit", "Message\\AddToHistory",
                          "Send\\CheckDelivery", "Update\\AutoCheckUpdate", "Update\\AutoCheckUpdateGates",
                          "Stats\\LogStats", "Stats\\SendStatsToServer"})
    EXPECT_TRUE(o.ReadBool(key)) << key;
  // The default delimiter is a backslash followed by 'n' as text, not a line break.
  EXPECT_EQ(o.ReadString("Message\\SignatureDelimiter"), "\\n");
  EXPECT_EQ(o.ReadString("Message\\Signature"), "");
  EXPECT_EQ(o.ReadInteger("Message\\MaxSubjectsCount"), 30);
  EXPECT_EQ(o.ReadInteger("Message\\MaxSignaturesCount"), 30);
  EXPECT_EQ(o.ReadInteger("Message\\MaxPhoneHistoryCount"), 100);
  EXPECT_EQ(o.ReadInteger("Send\\MaxChecksDelivery"), 20);
  EXPECT_EQ(o.ReadInteger("Send\\CheckDeliveryDelay"), 1000);
  EXPECT_EQ(o.ReadInteger("Send\\CheckDeliveryDelta"), 1000);
  EXPECT_EQ(o.ReadInteger("Update\\UpdatePeriod"), 5);
  EXPECT_EQ(o.ReadString("Update\\UpdatePeriod"), "5");  // the options window reads it as text
  EXPECT_EQ(o.ReadInteger("Update\\UpdateGatesPeriod"), 5);
  const std::string update(kUpdateServer), site(kWebSite);
  EXPECT_EQ(o.ReadString("Update\\URL"), update + "/version.xml");
  EXPECT_EQ(o.ReadString("Update\\GatesURL"), update + "/gates.xml");
  EXPECT_EQ(o.ReadString("Stats\\PostURL"), update + "/poststats/");
  EXPECT_EQ(o.ReadString("General\\HelpURL"), site + "/help.html");
  EXPECT_EQ(o.ReadString("General\\HomeURL"), site);
  EXPECT_EQ(o.ReadString("General\\ForumURL"), site + "/forum.html");
  EXPECT_EQ(o.ReadString("General\\FeedbackURL"), site + "/feedback.html");
  EXPECT_NE(update, site);
  for (const std::string& url : {update, site}) EXPECT_EQ(url.rfind("http://", 0), 0u);
  // Keys without a default.
  EXPECT_EQ(o.ReadInteger("Message\\TotalMsgSent"), 0);
  EXPECT_EQ(o.ReadString("Network\\ProxyHost"), "");
  EXPECT_FALSE(o.ReadBool("Network\\ProxyAuth"));
  EXPECT_EQ(o.ReadDateTime("Stats\\LastPost"), 0.0);
  // A key without a default has an empty default, and defaults are found regardless of case.
  EXPECT_TRUE(o.GetDefault("Message\\TotalMsgSent").IsEmpty());
  EXPECT_EQ(o.GetDefault("send\\logsend").AsBoolean(), false);
}

TEST_F(OptionsFixture, WritesAlwaysStoreAndUseTheIniForms) {
  options->WriteBool("Interface\\OneInstance", true);
  options->WriteDateTime("Stats\\LastPost", EncodeDate(1970, 1, 1));
  options->WriteDateTime("Update\\LastUpdate", EncodeDate(2026, 12, 9) + EncodeTime(12, 0, 0));
  options->WriteInteger("Message\\TotalMsgSent", 12);
  options->WriteString("Message\\Signature", "Иван"_cp);
  ASSERT_TRUE(placement.Flush());
  std::string text = dir.Read("Parlomix.ini");
  // Booleans are stored as TRUE, and date-times as whole numbers: the first date written comes out
  // as 0, and the later one reads back exactly.
  EXPECT_NE(text.find("[Interface]\nOneInstance=TRUE\n"), std::string::npos);
  EXPECT_NE(text.find("LastPost=0\n"), std::string::npos);
  EXPECT_NE(text.find("LastUpdate=1796817600\n"), std::string::npos);
  EXPECT_NE(text.find("Signature=Иван"_cp), std::string::npos);
  EXPECT_EQ(options->ReadDateTime("Update\\LastUpdate"), EncodeDate(2026, 12, 9) + EncodeTime(12, 0, 0));
  EXPECT_EQ(options->ReadInteger("Message\\TotalMsgSent"), 12);
}

TEST_F(OptionsFixture, StoredTextThatDoesNotParseReadsAsDefault) {
  // Writing through storage bypasses the typed writes, so text that does not parse can be planted.
  storage.WriteString("Stats\\LastPost", "yesterday");
  storage.WriteString("Send\\MaxChecksDelivery", "many");
  storage.WriteString("Send\\CheckDelivery", "perhaps");
  storage.WriteString("Interface\\CloseToTray", "yes");
  storage.WriteString("Interface\\AlwaysInTray", "n");
  storage.WriteString("Interface\\MinimizeToTray", "2");
  // An unparseable date reads as 0, and "many" and "perhaps" fall back to the defaults 20 and
  // true. "yes", "n" and "2" do parse, as true, false and true.
  EXPECT_EQ(options->ReadDateTime("Stats\\LastPost"), 0.0);
  EXPECT_EQ(options->ReadInteger("Send\\MaxChecksDelivery"), 20);
  EXPECT_TRUE(options->ReadBool("Send\\CheckDelivery"));
  EXPECT_TRUE(options->ReadBool("Interface\\CloseToTray"));
  EXPECT_FALSE(options->ReadBool("Interface\\AlwaysInTray"));
  EXPECT_TRUE(options->ReadBool("Interface\\MinimizeToTray"));
}

TEST_F(OptionsFixture, ReloadDropsUnsavedChangesAndReadsTheFiles) {
  options->WriteString("Network\\Proxy", "Direct");
  dir.Write("Parlomix.ini", "[Network]\nProxy=SOCKS5\n");
  // Reload discards the unsaved "Direct" and takes what the file now says.
  options->Reload();
  EXPECT_EQ(options->ReadString("Network\\Proxy"), "SOCKS5");
}

TEST(CustomOptions, RootPathGetsItsBackslashAndFirstDefaultWins) {
  TempDir dir;
  TIniStorage s(dir.File("x.ini"));
  TCustomOptions o(&s, "Root");
  // A backslash is appended to the root.
  EXPECT_EQ(o.RootPath(), "Root\\");
  o.AddDefault("A\\B", Variant::Integer(1));
  // A second default for the same key in another case is ignored.
  o.AddDefault("a\\b", Variant::Integer(2));
  EXPECT_EQ(o.ReadInteger("A\\B"), 1);
  o.AddDefault("A\\Text", Variant::String("not a number"));
  // A text default that is not a number reads as 0.
  EXPECT_EQ(o.ReadInteger("A\\Text"), 0);
  o.WriteString("A\\B", "7");
  // The write lands under the root prefix in the storage.
  EXPECT_EQ(s.ReadString("Root\\A\\B", ""), "7");
}

// Environment changes restored at the end of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Remembers any old value for the destructor. A null value unsets the variable.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // Destruction runs in reverse order, so nested scopes on the same name unwind back to the
  // original value.
  ~ScopedEnv() { had_ ? setenv(name_.c_str(), old_.c_str(), 1) : unsetenv(name_.c_str()); }

 private:
  std::string name_, old_;
  bool had_ = false;
};

TEST(ProgramPaths, EnvironmentExpansion) {
  ScopedEnv a("PX_TEST_VAR", "/tmp/x");
  ScopedEnv b("PX_UNKNOWN_VAR", nullptr);
  EXPECT_EQ(ExpandEnvironmentStrings("%PX_TEST_VAR%\\sub"), "/tmp/x\\sub");
  // An unknown variable is left as written, percent signs included.
  EXPECT_EQ(ExpandEnvironmentStrings("%PX_UNKNOWN_VAR%\\sub"), "%PX_UNKNOWN_VAR%\\sub");
  // The unknown name " sure " between the first two percent signs is kept, and the scan resumes at
  // the second sign, which opens %PX_TEST_VAR%.
  EXPECT_EQ(ExpandEnvironmentStrings("100% sure %PX_TEST_VAR%"), "100% sure /tmp/x");
  // An empty name is kept as written.
  EXPECT_EQ(ExpandEnvironmentStrings("%%"), "%%");
  {
    ScopedEnv app("APPDATA", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    // With APPDATA unset, XDG_DATA_HOME stands in. If that is unset or relative, HOME plus
    // "/.local/share" is used.
    EXPECT_EQ(ExpandEnvironmentStrings("%APPDATA%\\Parlomix"), "/data/xdg\\Parlomix");
    ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(ExpandEnvironmentStrings("%APPDATA%\\Parlomix"), "/home/u/.local/share\\Parlomix");
    ScopedEnv relativeXdg("XDG_DATA_HOME", "relative/xdg");
    EXPECT_EQ(ExpandEnvironmentStrings("%APPDATA%\\Parlomix"), "/home/u/.local/share\\Parlomix");
  }
  ScopedEnv app("APPDATA", "/win/appdata");
  // A set APPDATA is used as it is.
  EXPECT_EQ(ExpandEnvironmentStrings("%APPDATA%"), "/win/appdata");
}

struct ProgramPathsTest : ::testing::Test {
  TempDir dir;
  std::string savedCwd = std::filesystem::current_path().string();
  // These clear the variables for the test and restore them afterwards. SetUp then points
  // XDG_DATA_HOME into the temporary folder.
  ScopedEnv xdg{"XDG_DATA_HOME", nullptr};
  ScopedEnv app{"APPDATA", nullptr};
  ScopedEnv home{"HOME", nullptr};
  std::string program;

  void SetUp() override {
    setenv("XDG_DATA_HOME", dir.File("xdg").c_str(), 1);
    // Created empty. The tests depend only on the folder it sits in.
    program = dir.Write("bin/parlomix", "");
  }
  // InitProgramPaths changes the working folder, so it has to be restored.
  void TearDown() override { std::filesystem::current_path(savedCwd); }
};

TEST_F(ProgramPathsTest, DefaultsWithoutIniBesideTheProgram) {
  InitProgramPaths(program);
  // Every folder ends with '/'.
  EXPECT_EQ(ProgramDir, dir.File("bin") + "/");
  EXPECT_EQ(ProfileDir, dir.File("xdg/Parlomix") + "/");
  EXPECT_EQ(TranslitDir, dir.File("bin/Translit") + "/");
  EXPECT_TRUE(std::filesystem::is_directory(ProfileDir));
  EXPECT_TRUE(std::filesystem::is_directory(TranslitDir));
  // ProgramDir becomes the working folder.
  EXPECT_EQ(std::filesystem::current_path().string() + "/", ProgramDir);
}

TEST_F(ProgramPathsTest, IniBesideTheProgramWithRelativeAndWindowsPaths) {
  // CR LF endings are accepted, relative paths resolve against the program's folder, backslashes
  // become '/', and missing folders are created.
  dir.Write("bin/Parlomix.ini", "[Path]\r\nProfile=Data\r\nTranslistData=..\\tables\\ru\r\n");
  InitProgramPaths(program);
  EXPECT_EQ(ProfileDir, dir.File("bin/Data") + "/");
  EXPECT_EQ(TranslitDir, dir.File("tables/ru") + "/");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("bin/Data")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("tables/ru")));
}

TEST_F(ProgramPathsTest, IniWithEnvironmentAndMissingKeys) {
  ScopedEnv v("PX_PROFILE_ROOT", dir.File("elsewhere").c_str());
  dir.Write("bin/Parlomix.ini", "[Path]\nProfile=%PX_PROFILE_ROOT%\\My Profile\n");
  InitProgramPaths(program);
  // A variable is expanded inside an ini value. The absent TranslistData keeps its default.
  EXPECT_EQ(ProfileDir, dir.File("elsewhere/My Profile") + "/");
  EXPECT_EQ(TranslitDir, dir.File("bin/Translit") + "/");
}

TEST_F(ProgramPathsTest, AFolderThatCannotBeCreated) {
  dir.Write("blocker", "a file where a folder should be");
  dir.Write("bin/Parlomix.ini", "[Path]\nProfile=" + dir.File("blocker") + "/Profile\n");
  // The profile is checked once the command line may have replaced it.
  InitProgramPaths(program);
  // InitProgramPaths accepts a profile that cannot be created, and only CheckProfileDir raises for
  // it.
  EXPECT_THROW(CheckProfileDir(), EProfileFolderError);
  dir.Write("bin/Parlomix.ini", "[Path]\nTranslistData=" + dir.File("blocker") + "/Tables\n");
  // A translit folder under a file raises nothing here.
  EXPECT_NO_THROW(InitProgramPaths(program));
  EXPECT_EQ(TranslitDir, dir.File("blocker/Tables") + "/");
  // An ini beside the program that no writer feeds fails, unread.
  TestFifo pipe(dir.File("bin/Parlomix.ini"));
  // An ini that is a pipe raises Exception without blocking on it.
  EXPECT_THROW(InitProgramPaths(program), Exception);
  EXPECT_FALSE(pipe.Blocked());
}

TEST_F(ProgramPathsTest, SetProfileDirPreparesTheFolder) {
  InitProgramPaths(program);
  SetProfileDir("other\\profile");
  // The relative path resolves against the program's folder, which is the working folder.
  EXPECT_EQ(ProfileDir, dir.File("bin/other/profile") + "/");
  EXPECT_TRUE(std::filesystem::is_directory(ProfileDir));
  SetProfileDir("");  // "-p" and a blank: the current folder, never "/"
  EXPECT_EQ(ProfileDir, dir.File("bin") + "/");
}

TEST(ProgramVersionTest, BuildIsTheFourthNumber) {
  ReadProgramVersion();
  const std::string& v = ProgramVersion.FileVersion;
  ASSERT_EQ(std::count(v.begin(), v.end(), '.'), 3);
  // FileVersion has four dot-separated parts, and Build equals the last one.
  EXPECT_EQ(std::to_string(ProgramVersion.Build), v.substr(v.rfind('.') + 1));
}

}  // namespace
