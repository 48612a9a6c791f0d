#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <utility>

#include "corelimits.h"
#include "cp1251.h"

namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  int Get() const { return fd_; }
  // Takes over `fd`, closing the one held.
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Hands the descriptor over to a new owner.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now; false when the close reported a failure (a delayed write error).
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  const int error = errno;
  EFileError failure(what + " " + path + ": " + std::strerror(error));
  failure.Errno = error;
  throw failure;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void WriteWithFlags(const std::string& path, std::string_view bytes, int flags) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644));
  if (fd.Get() < 0) Fail("Cannot create file", path);
  if (!WriteAll(fd.Get(), bytes)) Fail("Cannot write file", path);
  if (!fd.Close()) Fail("Cannot write file", path);
}

}  // namespace

TReadFailure ReadWholeFile(const std::string& path, uint64_t maxSize, std::string& out) {
  out.clear();
  // Opening some devices does something (a watchdog starts counting), and a
  // pipe would need O_NONBLOCK: what is not a file is refused by its name
  // first, and by its descriptor once more against a swap in between.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return TReadFailure::Missing;
  if (!S_ISREG(st.st_mode)) return TReadFailure::NotRegular;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.Get() < 0) return TReadFailure::Missing;
  if (::fstat(fd.Get(), &st) != 0) return TReadFailure::Unreadable;
  if (!S_ISREG(st.st_mode)) return TReadFailure::NotRegular;
  if (static_cast<uint64_t>(st.st_size) > maxSize) return TReadFailure::TooLarge;
  // The file may grow while it is read: one byte past the cap tells.
  out.resize(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd.Get(), out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      return TReadFailure::Unreadable;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (got > maxSize) {
      out.clear();
      return TReadFailure::TooLarge;
    }
    if (got == out.size()) out.resize(out.size() * 2);
  }
  out.resize(got);
  return TReadFailure::None;
}

bool TryReadFile(const std::string& path, uint64_t maxSize, std::string& out) {
  return ReadWholeFile(path, maxSize, out) == TReadFailure::None;
}

std::string ReadFailureText(TReadFailure failure, uint64_t maxSize) {
  switch (failure) {
    case TReadFailure::None: return {};
    case TReadFailure::Missing: return "файл не найден или недоступен"_cp;
    case TReadFailure::NotRegular: return "не является обычным файлом"_cp;
    case TReadFailure::TooLarge:
      if (maxSize >= (1u << 20)) return "файл больше "_cp + std::to_string(maxSize >> 20) + " МБ"_cp;
      return "файл больше "_cp + std::to_string(maxSize) + " байт"_cp;
    case TReadFailure::Unreadable: return "ошибка чтения файла"_cp;
  }
  return {};
}

std::string WriteFailureText(int error) {
  static const struct {
    int error;
    const char* text;
  } kTexts[] = {
      {0, "файл не удалось прочитать, и он не перезаписывается"},
      {EACCES, "нет прав на запись"},
      {EPERM, "нет прав на запись"},
      {EROFS, "файловая система доступна только для чтения"},
      {ENOSPC, "нет места на диске"},
      {EDQUOT, "превышена дисковая квота"},
      {ENOENT, "папка не найдена"},
      {ENOTDIR, "папка не найдена"},
      {EISDIR, "на месте файла находится папка"},
      {EIO, "ошибка ввода-вывода"},
  };
  for (const auto& entry : kTexts)
    if (entry.error == error) return cp1251::FromUtf8(entry.text);
  return "ошибка записи ("_cp + cp1251::FromUtf8(std::strerror(error)) + ")";
}

std::optional<TFileStamp> FileStampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  auto nanoseconds = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
  return TFileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                    static_cast<uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

namespace {

// A new file beside `path` under a fresh name, made exclusively: O_EXCL
// takes no name that is there already, so a link planted at it is never
// written through and a pipe never waited on, and two writers never share
// one. The kernel takes the umask away from `mode`. -1 (errno set) when no
// name could be had.
int CreateTemporaryBeside(const std::string& path, unsigned mode, std::string& temp) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 pick(std::random_device{}());
  for (int attempt = 0; attempt < kMaxTemporaryNameTries; ++attempt) {
    temp = path + ".";
    for (int i = 0; i < 6; ++i) temp += kLetters[pick() % kLetters.size()];
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Flushes the folder a rename changed, so that after a power cut the name
// leads to the new file. A file system that cannot flush a folder is no
// failure: the file is in place by then either way.
void SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() >= 0) ::fsync(fd.Get());
}

}  // namespace

void ReplaceFile(const std::string& path, std::string_view bytes, TFileMode mode) {
  std::string temp;
  FileDescriptor fd(CreateTemporaryBeside(path, mode.bits, temp));
  if (fd.Get() < 0) Fail("Cannot create file", path);
  auto failWith = [&](const std::string& what) {
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    Fail(what, path);
  };
  struct stat old {};
  const bool keep = mode.keepReplaced && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (keep && ::fchmod(fd.Get(), old.st_mode & 0777) != 0) failWith("Cannot write file");
  if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0) failWith("Cannot write file");
  if (!fd.Close()) failWith("Cannot write file");
  if (::rename(temp.c_str(), path.c_str()) != 0) failWith("Cannot replace file");
  SyncFolderOf(path);
}

std::string RenameToFreeName(const std::string& path, std::string_view suffix) {
  for (int n = 1; n <= kMaxFreeNameTries; ++n) {
    const std::string target = path + std::string(suffix) + (n == 1 ? "" : std::to_string(n));
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return {};
    // A file system that cannot refuse to replace: the name is looked at
    // first instead.
    if (struct stat st {}; ::lstat(target.c_str(), &st) == 0) continue;
    return ::rename(path.c_str(), target.c_str()) == 0 ? target : std::string();
  }
  return {};
}

void WriteNewFile(const std::string& path, std::string_view bytes) { WriteWithFlags(path, bytes, O_TRUNC); }

void AppendToFile(const std::string& path, std::string_view bytes) { WriteWithFlags(path, bytes, O_APPEND); }

namespace {

// The folder `part` in the open folder `parent` (`path` in messages, after
// `failure`), refused when it is a symbolic link.
int OpenOwnPart(int parent, const std::string& part, const std::string& path, const char* failure) {
  const int fd = ::openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  const int why = errno;
  struct stat st {};
  if (::fstatat(parent, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    throw EFileError("Cannot use the folder " + path + ": it is a symbolic link, not a folder of the profile");
  errno = why;
  Fail(failure, path);
}

// The folder `base` + `relative`, opened part by part so that a symbolic
// link at any part of `relative` is refused rather than followed; with
// `create`, missing parts (and `base`) are made on the way.
FileDescriptor OpenOwnFolder(const std::string& base, std::string_view relative, bool create) {
  const char* failure = create ? "Cannot create the folder" : "Cannot open the folder";
  std::error_code ignored;
  if (create) std::filesystem::create_directories(base, ignored);
  FileDescriptor folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) Fail(failure, base);
  std::string reached = base;
  while (!relative.empty()) {
    const size_t slash = relative.find('/');
    const std::string part(relative.substr(0, slash));
    relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
    if (part.empty()) continue;
    reached += (reached.ends_with('/') ? "" : "/") + part;
    if (create && ::mkdirat(folder.Get(), part.c_str(), 0777) != 0 && errno != EEXIST) Fail(failure, reached);
    folder.Reset(OpenOwnPart(folder.Get(), part, reached, failure));
  }
  return folder;
}

}  // namespace

void MakeOwnFolder(const std::string& base, std::string_view relative) { OpenOwnFolder(base, relative, true); }

void ClearOwnFolder(const std::string& base, std::string_view relative) {
  const std::string path = base + std::string(relative);
  FileDescriptor folder = OpenOwnFolder(base, relative, false);
  std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(folder.Get()), ::closedir);
  if (!entries) Fail("Cannot list the folder", path);
  folder.Release();
  const int fd = ::dirfd(entries.get());
  int firstError = 0;
  std::string failed;
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string_view name = entry->d_name;
    struct stat st {};
    if (name == "." || name == ".." || ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode) || ::unlinkat(fd, entry->d_name, 0) == 0 || errno == ENOENT) continue;
    if (firstError) continue;
    firstError = errno;
    failed = path + (path.ends_with('/') ? "" : "/") + std::string(name);
  }
  errno = firstError;
  if (firstError) Fail("Cannot delete", failed);
}
