/*
 * Keeps one send's log on disk: Create makes the folder, Start empties it and heads it with
 * info.txt, WriteLogFile adds files within a byte budget counted since Start, and SaveToZip packs
 * the folder's files into an archive. Every path is built from the virtual GetFolder, so a
 * subclass's folder holds for all of them. The folder helpers get the folder split at the profile,
 * and only the part below the profile is treated as the log's own.
 */
#include "sendlogger.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "files.h"
#include "gatelimits.h"
#include "options.h"
#include "timezone.h"
#include "zipfile.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInfoFile = "info.txt";

// The log folder as the profile and the part below it, which is the
// program's own: a link there is never followed.
std::pair<std::string, std::string> SplitAtProfile(const std::string& folder) {
  // E.g. ProfileDir + "Log/" gives ProfileDir and "Log/"; any other "a/b/Log/" gives "a/b" and
  // "Log", since the trailing slash makes the first parent_path drop only that slash.
  if (folder.starts_with(ProfileDir)) return {ProfileDir, folder.substr(ProfileDir.size())};
  const fs::path own = fs::path(folder).parent_path();
  return {own.parent_path().string(), own.filename().string()};
}

}  // namespace

std::string TSendLogger::GetFolder() const { return ProfileDir + "Log/"; }

void TSendLogger::CreateFolder() const {
  const auto [profile, own] = SplitAtProfile(GetFolder());
  MakeOwnFolder(profile, own);
}

void TSendLogger::Start() {
  ClearFolder();
  // Counter 1 makes the first request pair "01".
  Counter = 1;
  logged_ = 0;
  const std::string lines[] = {
      "Parlomix v." + ProgramVersion.FileVersion,
      "Gates v." + std::to_string(ProgramVersion.GatesVersion),
      "Gate: " + GateName,
      "TimeZone: " + TimeZone(),
      "TimeZoneBias: " + std::to_string(TimeZoneBias()),
      std::string("TimeZoneDaylight: ") + (TimeZoneDaylight() ? "True" : "False"),
  };
  std::string info;
  // Lines are joined by CR LF with none after the last.
  for (const std::string& line : lines) info += (info.empty() ? "" : "\r\n") + line;
  WriteNewFile(GetFolder() + std::string(kInfoFile), info);
}

void TSendLogger::AppendToInfo(std::string_view text) const { AppendToFile(GetFolder() + std::string(kInfoFile), text); }

void TSendLogger::WriteLogFile(const std::string& name, std::string_view bytes) {
  if (logged_ >= MaxLogSize) return;
  const uint64_t room = MaxLogSize - logged_;
  // Rounded up to whole blocks, at least one: with a block of B bytes, 0 bytes cost B and B + 1
  // bytes cost 2B.
  const uint64_t cost = std::max<uint64_t>((bytes.size() + kLogFileBlock - 1) / kLogFileBlock, 1) * kLogFileBlock;
  const std::string path = GetFolder() + name;
  // A file that would fill the log to the brim is cut as well, so that the
  // last file written always says that the log stops there.
  if (cost < room) {
    WriteNewFile(path, bytes);
    logged_ += cost;
    return;
  }
  logged_ = MaxLogSize;
  const std::string line = "\r\n--- The send log is cut here: it reached its limit of " + std::to_string(MaxLogSize) +
                           " bytes, and nothing more of this send is logged. ---\r\n";
  // The kept part leaves room for the notice; with room no larger than the notice, only the notice
  // is written.
  WriteNewFile(path, bytes.substr(0, room > line.size() ? room - line.size() : 0));
  AppendToFile(path, line);
}

void TSendLogger::ClearFolder() {
  const auto [profile, own] = SplitAtProfile(GetFolder());
  ClearOwnFolder(profile, own);
}

std::string TSendLogger::CounterText() const {
  std::string text = std::to_string(Counter);
  // 7 gives "07"; negative counters are not padded.
  return Counter >= 0 && text.size() < 2 ? "0" + text : text;
}

bool TSendLogger::SaveToZip(std::string& out) const {
  // The caps are passed to ZipFolder, and the result is true whatever it left out.
  ZipFolder(GetFolder(), out, {kMaxZipFileSize, kMaxZipArchiveSize, kMaxZipEntries});
  return true;
}

// Always eight asterisks, whatever the password's length.
std::string ProxyPasswordMask(std::string_view password) { return password.empty() ? "" : "********"; }

std::string ProxyPasswordLine(std::string_view password) { return "ProxyPass: " + ProxyPasswordMask(password) + "\r\n"; }
