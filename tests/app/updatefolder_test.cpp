/*
 * Checks that clearing a profile's download folder removes the plain files and links directly
 * inside it, but not a subfolder, what a link points to, or files beside the folder, and that a
 * link in the folder's place is not cleared through and gives way to a real folder when one is
 * made.
 */
#include "updatefolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

TEST(UpdateFolder, OnlyTheFilesInTheDownloadFolderGo) {
  TempDir profile, outside;
  // The trailing slash matters: UpdateFolder appends "Update/" to the base as it is.
  std::string base = profile.Path().string() + "/";
  profile.Write("Update/setup.exe", "x");
  profile.Write("Update/gates.xml.gz", "y");
  profile.Write("Update/keep/inner.txt", "z");
  profile.Write("Parlomix.ini", "[General]\n");
  std::string target = outside.Write("precious.txt", "keep me");
  fs::create_symlink(target, profile.File("Update/link"));
  // Links to a file and to a folder outside the profile, both removed as links without touching
  // their targets.
  fs::create_directory_symlink(outside.Path(), profile.File("Update/dirlink"));
  ClearUpdateFolder(base);
  EXPECT_EQ(UpdateFolder(base), base + "Update/");
  EXPECT_FALSE(fs::exists(profile.File("Update/setup.exe")));
  EXPECT_FALSE(fs::exists(profile.File("Update/gates.xml.gz")));
  EXPECT_FALSE(fs::is_symlink(profile.File("Update/link")));
  EXPECT_FALSE(fs::is_symlink(profile.File("Update/dirlink")));
  EXPECT_EQ(outside.Read("precious.txt"), "keep me");
  // A subfolder inside the download folder is left with its contents.
  EXPECT_TRUE(fs::exists(profile.File("Update/keep/inner.txt")));
  EXPECT_TRUE(fs::exists(profile.File("Parlomix.ini")));
  // A link in the folder's place is never cleared through, and gives way to a folder when one is made.
  fs::remove_all(profile.File("Update"));
  fs::create_directory_symlink(outside.Path(), profile.File("Update"));
  ClearUpdateFolder(base);
  ASSERT_TRUE(MakeUpdateFolder(base));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(profile.File("Update"))));
  EXPECT_EQ(outside.Read("precious.txt"), "keep me");
  TempDir empty;
  // A profile with no download folder at all must not throw.
  EXPECT_NO_THROW(ClearUpdateFolder(empty.Path().string() + "/"));  // no download folder at all
}

}  // namespace
