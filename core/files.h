// Whole-file reads and writes with the guarantees callers rely on: reads
// refuse what is too large, and replacing a file never leaves it half
// written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exceptions.h"

// A file that cannot be created, written or renamed into place.
class EFileError : public Exception {
  PX_CLASS(EFileError, Exception)
 public:
  using Exception::Exception;
  // The system's error number behind the failure; 0 when none.
  int Errno = 0;
};

// Why a whole file could not be read.
enum class TReadFailure {
  None,
  Missing,     // not there, or not to be opened
  NotRegular,  // a folder, pipe, device or socket
  TooLarge,    // more than the reader's cap
  Unreadable,  // a read failed
};

// Reads a whole regular file of at most `maxSize` bytes into `out`; on
// failure `out` is emptied and the reason returned. Never waits: anything but
// a regular file (a named pipe with no writer, a device that never ends) is
// refused, and is not even opened when it is seen beforehand.
TReadFailure ReadWholeFile(const std::string& path, uint64_t maxSize, std::string& out);
// ReadWholeFile, true when it read the file.
bool TryReadFile(const std::string& path, uint64_t maxSize, std::string& out);
// The reason in the user's words ("не является обычным файлом"), for a
// message that names the file before it; `maxSize` is the cap a too large
// file passed.
std::string ReadFailureText(TReadFailure failure, uint64_t maxSize);
// Why a file could not be written, in the user's words, from the error
// number of the call that failed; 0 stands for a file that is kept because
// it could not be read.
std::string WriteFailureText(int error);

// What tells one version of a file from the next: which file it is, its
// size and when it was last written. Equal stamps mean nobody has written
// or replaced the file in between.
struct TFileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds since 1970
  bool operator==(const TFileStamp&) const = default;
};
// The stamp of the file at `path` (a link is followed); nullopt when there
// is none.
std::optional<TFileStamp> FileStampOf(const std::string& path);

// The permission bits of a file ReplaceFile writes: `bits` less the umask
// for a new file; a regular file replaced keeps its own bits with
// `keepReplaced`, and gets the new file's without.
struct TFileMode {
  unsigned bits = 0666;
  bool keepReplaced = true;
};

// Replaces `path` with `bytes`: they go to a file made exclusively under a
// fresh name in the same folder (nothing planted at a name is written
// through or waited on), which is flushed to disk and renamed over `path`,
// and the folder is flushed after the rename, so a crash, a power cut or a
// full disk leaves either the old file or the new one. Raises EFileError
// naming `path`, leaving the old file and no temporary behind.
void ReplaceFile(const std::string& path, std::string_view bytes, TFileMode mode = {});

// The program's own folders in the profile ("Log/HTTP", "Update") are
// reached from `base` part by part, never through a symbolic link at a part
// of `relative` (`base`, the profile, may be one): what such a link points
// to is not the program's to fill or to empty. Both raise EFileError, which
// names a link as one.
// Makes the folder `base` + `relative` with every missing part.
void MakeOwnFolder(const std::string& base, std::string_view relative);
// Deletes every file directly in the folder `base` + `relative`: anything
// but a sub-folder, a link itself and never what it points to. A file that
// cannot be deleted is told after the others are gone.
void ClearOwnFolder(const std::string& base, std::string_view relative);

// Renames `path` to `path` + `suffix` or, when that name is taken, to the
// first free one of `path` + `suffix` + "2", "3", ...: a file put aside
// earlier is never replaced. The new name; empty on failure.
std::string RenameToFreeName(const std::string& path, std::string_view suffix);

// Creates `path` (or empties it) and writes `bytes`. Raises EFileError.
void WriteNewFile(const std::string& path, std::string_view bytes);
// Appends `bytes` to `path`, creating it when missing. Raises EFileError.
void AppendToFile(const std::string& path, std::string_view bytes);
