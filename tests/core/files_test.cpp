/*
 * Tests the file helpers. TryReadFile reads only regular files no larger than a byte cap.
 * ReplaceFile swaps new content in through a temporary and raises EFileError when that fails.
 * WriteNewFile truncates a file and AppendToFile extends one. Each test works in its own TempDir,
 * and EntriesIn counts that folder's entries to prove no temporary was left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/error_of.h"
#include "files.h"
#include "support/tempdir.h"

namespace {

// Counts every entry directly in the folder, files and subfolders alike, without recursing, so a
// leftover temporary raises the count.
int EntriesIn(const TempDir& dir) {
  int count = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++count;
  return count;
}

TEST(TryReadFile, ReadsRegularFilesUpToTheCapOnly) {
  TempDir dir;
  // Starts non-empty so the failed read below can show that it clears the output rather than
  // leaving old text.
  std::string out = "stale";
  std::string file = dir.Write("a.bin", std::string("x\0y", 3));
  ASSERT_TRUE(TryReadFile(file, 3, out));
  EXPECT_EQ(out, std::string("x\0y", 3));
  // The file holds 3 bytes and the cap is 2, so the read fails and out ends empty, never holding a
  // partial read.
  EXPECT_FALSE(TryReadFile(file, 2, out));
  EXPECT_TRUE(out.empty());
  // An empty file succeeds even with a cap of 0, so the cap is inclusive.
  EXPECT_TRUE(TryReadFile(dir.Write("empty", ""), 0, out));
  EXPECT_FALSE(TryReadFile(dir.File("missing"), 100, out));
  // A folder fails just like a missing path.
  EXPECT_FALSE(TryReadFile(dir.Path().string(), 100, out));
  // A pipe must neither block nor count as a file.
  std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(TryReadFile(fifo, 100, out));
}

TEST(ReplaceFile, ReplacesWholeAndLeavesNoTemporary) {
  TempDir dir;
  std::string file = dir.Write("m.plmx", "old content that is longer");
  chmod(file.c_str(), 0640);  // kept, while a new file gets what the umask leaves
  // With umask 077 a newly created file gets 0600, while the existing file's 0640 must survive its
  // replacement.
  const mode_t umaskBefore = umask(077);
  ReplaceFile(file, "new");
  ReplaceFile(dir.File("n.plmx"), "new");
  umask(umaskBefore);
  EXPECT_EQ(dir.Read("m.plmx"), "new");
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(std::filesystem::status(dir.File("n.plmx")).permissions(), std::filesystem::perms(0600));
  // Exactly two entries means only m.plmx and n.plmx exist and no temporary remains.
  EXPECT_EQ(EntriesIn(dir), 2);
}

TEST(ReplaceFile, AFailureRaisesAndKeepsWhatWasThere) {
  TempDir dir;
  const std::string chosen = dir.File("no/such/folder/m.plmx");  // named in the message, never a temporary
  // rfind(prefix, 0) == 0 checks that the message starts with the path the caller chose, not with
  // a temporary's name.
  EXPECT_EQ(ErrorOf<EFileError>([&] { ReplaceFile(chosen, "x"); }).rfind("Cannot create file " + chosen + ": ", 0), 0u);
  // Renaming over a folder fails after the temporary was written.
  std::filesystem::create_directory(dir.File("taken"));
  dir.Write("taken/inside", "kept");
  EXPECT_THROW(ReplaceFile(dir.File("taken"), "x"), EFileError);
  EXPECT_EQ(dir.Read("taken/inside"), "kept");
  // Only "taken" is left, so the temporary written before the failed rename was removed.
  EXPECT_EQ(EntriesIn(dir), 1);
}

TEST(WriteNewFile, TruncatesAndAppendToFileAppends) {
  TempDir dir;
  std::string file = dir.Write("info.txt", "a long old text");
  // Writing "ab" over the 15-byte old text must leave no tail of it.
  WriteNewFile(file, "ab");
  AppendToFile(file, "cd");
  EXPECT_EQ(dir.Read("info.txt"), "abcd");
  // Appending to a file that does not exist creates it.
  AppendToFile(dir.File("fresh"), "x");
  EXPECT_EQ(dir.Read("fresh"), "x");
  EXPECT_THROW(WriteNewFile(dir.File("no/folder"), "x"), EFileError);
}

}  // namespace
