/*
 * Tests TIniFile, which parses, edits and serializes ini text, and TIniStorage, which reads and
 * writes typed values under backslash paths such as "Section\\Name" and flushes them to disk. The
 * process replaces fsync and rename with wrappers. While listening is set, each wrapper records
 * its call with the inode of the file it touched, so a test can check the order of disk syncs and
 * renames. A storage can hand a root prefix to another storage through AddSubStorage. Flush
 * reports failure by its result and, when asked, through a TWriteFailure.
 */
#include "inistorage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <thread>

#include "corelimits.h"
#include "cp1251.h"
#include "support/tempdir.h"
#include "support/testfifo.h"

// Every fsync and rename of this program passes here, noted by inode while a test listens.
static std::atomic<bool> listening{false};
// Pairs 's' (fsync) or 'r' (rename) with an inode. It is filled only while listening is true, and
// nothing clears it.
static std::vector<std::pair<char, ino_t>> fileEvents;
extern "C" int fsync(int fd) {
  // fstat runs before the real call, so the inode noted is the one of the synced file or folder.
  // The real fsync goes through syscall so that it does not call this wrapper again.
  if (struct stat st {}; listening && ::fstat(fd, &st) == 0) fileEvents.emplace_back('s', st.st_ino);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
extern "C" int rename(const char* from, const char* to) noexcept {
  // lstat notes the inode of the source itself, not of a link target. renameat with AT_FDCWD
  // performs the same rename without coming back through this function.
  if (struct stat st {}; listening && ::lstat(from, &st) == 0) fileEvents.emplace_back('r', st.st_ino);
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

// Returns "<missing>" for an absent value, so a test can tell it apart from an empty one.
std::string Read(const TIniFile& ini, const char* section, const char* name) {
  std::string v;
  return ini.ReadValue(section, name, v) ? v : "<missing>";
}

TEST(IniFile, ParsesLooseInput) {
  TIniFile ini;
  // The input mixes CR LF, LF and lone CR endings, leading bytes before the first header, blanks
  // around names and values, a line without '=', a comment, an empty name and an unclosed header.
  ini.Parse(
      "\xEF\xBB\xBF[Network]\r\n"
      "Proxy = HTTP \r\n"
      "proxy=second\n"         // a duplicate: the first wins
      "junk line without equals\n"
      "; a comment=not a value\n"
      "=no name\n"
      "[ network ]\n"          // the same section again
      "ProxyHost=h\n"
      "[broken\n"
      "Orphan=1\n"
      "[Message]\r"
      "Signature=\"  spaced  \"\r");
  // Section and value names match regardless of case, and the blank after the value is trimmed.
  EXPECT_EQ(Read(ini, "NETWORK", "PROXY"), "HTTP");
  EXPECT_EQ(Read(ini, "Network", "ProxyHost"), "h");
  EXPECT_EQ(Read(ini, "Network", "junk line without equals"), "<missing>");
  // The lines after the unclosed "[broken" header belong to no section a read can reach.
  EXPECT_EQ(Read(ini, "broken", "Orphan"), "<missing>");
  // The surrounding quotes are removed and the blanks inside them are kept.
  EXPECT_EQ(Read(ini, "Message", "Signature"), "  spaced  ");
  // Two sections: the merged Network and Message. "[broken" makes none.
  EXPECT_EQ(ini.SectionNames().size(), 2u);
}

// Names are found by an index; erasing a section or a value must leave every
// other one where a read finds it, and value names keep their case rule.
TEST(IniFile, EditsLeaveTheRestFindable) {
  TIniFile ini;
  ini.Parse("[A]\nx=1\ny=2\nz=3\n[B]\nx=4\n[C]\nx=5\n");
  // Deletes use a different case from the one the names were written in.
  ini.DeleteValue("a", "X");
  ini.EraseSection("b");
  EXPECT_EQ(Read(ini, "A", "x"), "<missing>");
  EXPECT_EQ(Read(ini, "A", "Z"), "3");
  EXPECT_EQ(Read(ini, "c", "X"), "5");
  ini.WriteValue("A", "x", "6");
  ini.WriteValue("c", "x", "7");
  // A value written again goes to the end of its section, and sections are separated by one blank
  // line. The erased B leaves nothing behind.
  EXPECT_EQ(ini.Serialize(), "[A]\ny=2\nz=3\nx=6\n\n[C]\nx=7\n");

  TIniFile exact(/*caseSensitiveNames=*/true);
  // With case-sensitive names, "a" and "A" are separate values, and the duplicate "a" keeps its
  // first value, 1.
  exact.Parse("[T]\na=1\nA=2\na=3\n[t]\nb=4\n");
  EXPECT_EQ(Read(exact, "T", "a"), "1");
  EXPECT_EQ(Read(exact, "T", "A"), "2");
  EXPECT_EQ(Read(exact, "T", "B"), "<missing>");
  EXPECT_EQ(Read(exact, "t", "b"), "4");
}

TEST(IniFile, SurvivesBinaryGarbage) {
  // A fixed seed feeds every run the same inputs.
  std::mt19937 rng(1251);
  for (int round = 0; round < 200; ++round) {
    std::string junk(rng() % 4096, '\0');
    // About one byte in seven is a structural character and the rest are arbitrary, so headers,
    // separators and line breaks turn up amid garbage.
    for (char& c : junk) c = static_cast<char>(rng() % 7 == 0 ? "[]=;\r\n"[rng() % 6] : rng());
    TIniFile ini;
    ini.Parse(junk);
    TIniFile again;
    again.Parse(ini.Serialize());  // whatever was read writes back readably
    // A second parse of the serialized text must reproduce it exactly, so serializing is stable
    // after one round.
    EXPECT_EQ(again.Serialize(), ini.Serialize());
  }
}

TEST(IniFile, ValuesCannotInjectLines) {
  TIniFile ini;
  ini.WriteValue("Message", "Signature", "line1\r\n[Evil]\nInjected=1");
  ini.WriteValue("Bad]Section", "Bad=Name", "v");
  TIniFile back;
  back.Parse(ini.Serialize());
  // The CR LF pair and the lone LF each became one space, so the value stays on its own line and
  // opens no section.
  EXPECT_EQ(Read(back, "Message", "Signature"), "line1 [Evil] Injected=1");
  EXPECT_FALSE(back.SectionExists("Evil"));
  // ']' in a section name and '=' in a value name are written as '_'.
  EXPECT_EQ(Read(back, "Bad_Section", "Bad_Name"), "v");
}

TEST(IniFile, RoundTripKeepsWindows1251AndEdgeBlanks) {
  TempDir dir;
  TIniFile ini;
  // _cp gives the Windows-1251 bytes. The blanks at both ends must survive the file, so the save
  // has to protect them.
  ini.WriteValue("Message", "Signature", "  С уважением  "_cp);
  // A value that already has quotes must come back with them.
  ini.WriteValue("Message", "Quoted", "\"q\"");
  // A reader trims NUL bytes as it trims blanks (one can come from a quoted
  // value of the file), so they are quoted the same way.
  const std::string nulEdges("\0x \0", 4);
  ini.WriteValue("Message", "Nul", nulEdges);
  ASSERT_TRUE(ini.SaveToFile(dir.File("a.ini")));
  // The bytes are stored as they are, not converted to another encoding.
  EXPECT_NE(dir.Read("a.ini").find("С уважением"_cp), std::string::npos);
  TIniFile back;
  ASSERT_TRUE(back.LoadFromFile(dir.File("a.ini")));
  EXPECT_EQ(Read(back, "Message", "Signature"), "  С уважением  "_cp);
  EXPECT_EQ(Read(back, "Message", "Quoted"), "\"q\"");
  EXPECT_EQ(Read(back, "Message", "Nul"), nulEdges);
  // A missing file loads as success with no sections.
  EXPECT_TRUE(back.LoadFromFile(dir.File("missing.ini")));
  EXPECT_TRUE(back.SectionNames().empty());
  // What is there but is no ini file of ours is refused: a pipe unread, a
  // file past the cap without reading it into memory.
  TestFifo pipe(dir.File("pipe.ini"));
  EXPECT_FALSE(back.LoadFromFile(pipe.Path()));
  EXPECT_FALSE(pipe.Blocked());
  // The content is the cap plus the 6 bytes of "[A]\nB=", so it is refused.
  EXPECT_FALSE(back.LoadFromFile(dir.Write("huge.ini", "[A]\nB=" + std::string(kMaxIniFileSize, 'x'))));
}

// A power cut must find the old file or the new one: the new one is on disk before it takes the name.
TEST(IniFile, ASaveReachesTheDiskBeforeItTakesTheName) {
  TempDir dir;
  TIniFile ini;
  // Expected order: fsync of the new file, its rename into place, then fsync of the folder. The
  // rename keeps the inode, so the first two events share the final file's inode.
  listening = true;
  EXPECT_TRUE(ini.SaveToFile(dir.File("o.ini")));
  listening = false;
  struct stat file {}, folder {};
  // The OR of both results is 0 only when both stat calls succeed.
  ASSERT_EQ(stat(dir.File("o.ini").c_str(), &file) | stat(dir.Path().c_str(), &folder), 0);
  EXPECT_EQ(fileEvents, (decltype(fileEvents){{'s', file.st_ino}, {'r', file.st_ino}, {'s', folder.st_ino}}));
}

TEST(IniStorage, TypedReadsFallBackToDefaults) {
  TempDir dir;
  dir.Write("o.ini",
            "[S]\nYes=yes\nN=n\nTwo=2\nZero=0\nWord=maybe\nNum=42\nHex=$10\nBig=99999999999\nNeg=-5\n");
  TIniStorage s(dir.File("o.ini"));
  // "yes" and nonzero numbers read as true, and "n" and 0 as false. A word that does not parse
  // ("maybe") returns whatever default is passed.
  EXPECT_TRUE(s.ReadBool("S\\Yes", false));
  EXPECT_FALSE(s.ReadBool("S\\N", true));
  EXPECT_TRUE(s.ReadBool("S\\Two", false));
  EXPECT_FALSE(s.ReadBool("S\\Zero", true));
  EXPECT_TRUE(s.ReadBool("S\\Word", true));
  EXPECT_FALSE(s.ReadBool("S\\Word", false));
  EXPECT_TRUE(s.ReadBool("S\\Missing", true));
  EXPECT_EQ(s.ReadInteger("S\\Num", 1), 42);
  // "$10" is read as hexadecimal, giving 16.
  EXPECT_EQ(s.ReadInteger("S\\Hex", 1), 16);
  EXPECT_EQ(s.ReadInteger("S\\Word", 7), 7);
  // A number beyond the integer range gives the default, not a cut-down value.
  EXPECT_EQ(s.ReadInteger("S\\Big", 7), 7);
  EXPECT_EQ(s.ReadInteger("S\\Neg", 7), -5);
  // Paths match regardless of case in string reads too.
  EXPECT_EQ(s.ReadString("s\\num", "d"), "42");
  EXPECT_EQ(s.ReadString("Missing\\Value", "d"), "d");
}

TEST(IniStorage, SubStorageServesItsRoot) {
  TempDir dir;
  {
    TIniStorage placement(dir.File("Placemnt.ini"));
    TIniStorage options(dir.File("Parlomix.ini"));
    // Keys under "Configuration\\" go to options with that prefix removed.
    placement.AddSubStorage("Configuration", &options);
    placement.WriteString("Configuration\\Network\\Proxy", "Direct");
    placement.WriteInteger("TfmMain\\Left", 10);
    // A key with no backslash lands in the section "General", as the file check below shows.
    placement.WriteBool("NoSection", true);
    EXPECT_EQ(options.ReadString("Network\\Proxy", ""), "Direct");
    EXPECT_EQ(placement.ReadString("configuration\\network\\proxy", ""), "Direct");
    // Flushing placement writes options' file as well.
    ASSERT_TRUE(placement.Flush());
  }
  EXPECT_EQ(dir.Read("Parlomix.ini"), "[Network]\nProxy=Direct\n");
  // Placemnt.ini holds only the keys outside "Configuration".
  EXPECT_EQ(dir.Read("Placemnt.ini"), "[TfmMain]\nLeft=10\n\n[General]\nNoSection=TRUE\n");
}

TEST(IniStorage, AnOwnerOnlyFileIsWrittenForItsOwnerAlone) {
  TempDir dir;
  auto mode = [&](const std::string& name) {
    struct stat st {};
    return stat(dir.File(name).c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  // An older file and a temporary left behind were open to everyone.
  dir.Write("secret.ini", "[Network]\nProxyPass=old\n");
  // Both the old file and a stale temporary are open to everyone, and neither mode may carry over
  // to what is written.
  dir.Write("secret.ini.tmp", "stale");
  chmod(dir.File("secret.ini").c_str(), 0666);
  chmod(dir.File("secret.ini.tmp").c_str(), 0666);
  TIniStorage secret(dir.File("secret.ini"));
  secret.SetOwnerOnly(true);
  secret.WriteString("Network\\ProxyPass", "p4ss");
  ASSERT_TRUE(secret.Flush());
  // The mode is 0600 although the old file was 0666.
  EXPECT_EQ(mode("secret.ini"), 0600u);
  EXPECT_EQ(dir.Read("secret.ini"), "[Network]\nProxyPass=p4ss\n");
  TIniStorage plain(dir.File("plain.ini"));
  plain.WriteString("A\\B", "c");
  ASSERT_TRUE(plain.Flush());
  // Without owner-only, only the owner's read and write bits are checked, since the rest depend on
  // the umask.
  EXPECT_EQ(mode("plain.ini") & 0600, 0600u);
}

TEST(IniStorage, AFlushForAnywayWritesAnUnchangedStorageAndItsSubStorages) {
  TempDir dir;
  TIniStorage placement(dir.File("Placemnt.ini"));
  TIniStorage options(dir.File("Parlomix.ini"));
  placement.AddSubStorage("Configuration", &options);
  // Nothing has changed, so Flush succeeds without creating a file.
  ASSERT_TRUE(placement.Flush());
  EXPECT_FALSE(std::filesystem::exists(dir.File("Placemnt.ini")));
  // Flush(true) writes placement and its sub-storage even though nothing changed.
  ASSERT_TRUE(placement.Flush(true));
  EXPECT_TRUE(std::filesystem::exists(dir.File("Placemnt.ini")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("Parlomix.ini")));
}

// A link is written through (one to a pipe is replaced itself), one at the
// temporary's name never; a file that could not be read is not written over
// until it is put aside, beside the one put aside before.
TEST(IniStorage, WritesReplaceOnlyWhatTheyRead) {
  TempDir dir;
  dir.Write("huge.ini.bad", "put aside before");
  TestFifo pipe(dir.File("pipe"));
  std::filesystem::create_symlink(dir.Write("real/o.ini", ""), dir.File("link.ini"));
  std::filesystem::create_symlink(pipe.Path(), dir.File("pipe.ini"));
  std::filesystem::create_symlink(dir.Write("outside.txt", "the user's"), dir.File("tmp.ini.tmp"));
  const std::string huge = dir.Write("huge.ini", std::string(kMaxIniFileSize + 1, 'x'));
  // Each name gets a storage that writes A\\B. Flush fails only for huge.ini, which was too large
  // to read.
  for (const std::string name : {"link.ini", "pipe.ini", "tmp.ini", "huge.ini"}) {
    TIniStorage s(dir.File(name));
    s.WriteString("A\\B", "new");
    EXPECT_EQ(s.Flush(), name != "huge.ini") << name;
    if (name == "huge.ini") {
      // PutAside renames the unread file to the first free ".bad" name, here ".bad2" since ".bad"
      // is taken, and returns that path. After that, Flush succeeds.
      EXPECT_TRUE(s.PutAside() == huge + ".bad2" && s.Flush());
    }
  }
  // The link to real/o.ini was written through to its target.
  EXPECT_EQ(dir.Read("real/o.ini"), "[A]\nB=new\n");
  // The pipe is untouched because its link was replaced instead.
  EXPECT_TRUE(std::filesystem::is_fifo(pipe.Path()));
  // The link at the temporary's name was not followed.
  EXPECT_EQ(dir.Read("outside.txt"), "the user's");
  EXPECT_EQ(dir.Read("huge.ini.bad"), "put aside before");
  EXPECT_EQ(dir.Read("huge.ini.bad2").size(), kMaxIniFileSize + 1);
  EXPECT_EQ(dir.Read("huge.ini"), "[A]\nB=new\n");
}

TEST(IniStorage, FlushReportsAnUnwritableFolder) {
  // Permission bits do not stop root, so the test would be meaningless there.
  if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  TempDir dir;
  TIniStorage s(dir.File("ro/o.ini"));
  std::filesystem::create_directories(dir.File("ro"));
  std::filesystem::permissions(dir.File("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  s.WriteString("A\\B", "c");
  EXPECT_FALSE(s.Flush());
}

TEST(IniStorage, FlushFailsWhereNobodyMayWrite) {
  // A folder cannot be created under /proc, so the write must fail.
  TIniStorage s("/proc/parlomix-test/o.ini");
  s.WriteString("A\\B", "c");
  EXPECT_FALSE(s.Flush());
}

TEST(IniStorage, FlushFailsWhenTheFolderIsGone) {
  TempDir dir;
  TIniStorage placement(dir.File("Placemnt.ini")), s(dir.File("gone/o.ini"));
  placement.AddSubStorage("Configuration", &s);
  s.WriteString("A\\B", "c");
  TWriteFailure failure;
  EXPECT_FALSE(placement.Flush(true, &failure));
  // The failure names the sub-storage's file and carries errno ENOENT.
  EXPECT_TRUE(failure.fileName == dir.File("gone/o.ini") && failure.error == ENOENT) << failure.error;
  std::filesystem::create_directories(dir.File("gone"));
  EXPECT_TRUE(s.Flush());  // still modified, so the next flush writes
  // Reload rereads the file, proving the value reached the disk.
  s.Reload();
  EXPECT_EQ(s.ReadString("A\\B", ""), "c");
}

TEST(IniStorage, ReadersAndAWriterMayRunTogether) {
  TempDir dir;
  TIniStorage s(dir.File("o.ini"));
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (!stop) {
        std::string v = s.ReadString("Send\\Counter", "0");
        // No reader sees an empty value while the writer replaces it.
        ASSERT_FALSE(v.empty());
      }
    });
  for (int i = 0; i < 2000; ++i) s.WriteString("Send\\Counter", std::to_string(i));
  stop = true;
  for (auto& r : readers) r.join();
  // The last of the 2000 writes wins.
  EXPECT_EQ(s.ReadInteger("Send\\Counter", 0), 1999);
}

}  // namespace
