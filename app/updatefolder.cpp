#include "updatefolder.h"

#include <filesystem>

#include "files.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUpdateFolderName = "Update";

}  // namespace

std::string UpdateFolder(const std::string& profileDir) { return profileDir + std::string(kUpdateFolderName) + "/"; }

void ClearUpdateFolder(const std::string& profileDir) {
  // Nothing here is worth a word at a start: a folder that is missing, a
  // link or cannot be listed is simply left as it is.
  try {
    ClearOwnFolder(profileDir, kUpdateFolderName);
  } catch (const EFileError&) {
  }
}

bool MakeUpdateFolder(const std::string& profileDir) {
  std::error_code ec;
  const std::string folder = profileDir + std::string(kUpdateFolderName);
  if (fs::is_symlink(fs::symlink_status(folder, ec))) fs::remove(folder, ec);
  try {
    MakeOwnFolder(profileDir, kUpdateFolderName);
    return true;
  } catch (const EFileError&) {
    return false;
  }
}
