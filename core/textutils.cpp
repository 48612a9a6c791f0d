// Text search and cutting helpers used by the gates' scripts.
#include "textutils.h"

#include "strfuncs.h"

std::string StrBetween(std::string_view s, std::string_view startStr, std::string_view endStr) {
  // Positions are 1-based and 0 means not found, so an empty startStr takes position 1 and the
  // text is then cut from its first character. For example, s "a[b]c" with "[" and "]" gives start
  // 2, from 3, end 4 and Copy(s, 3, 1) "b".
  const int64_t start = startStr.empty() ? 1 : strfuncs::PosEx(startStr, s);
  if (start == 0) return {};
  const int64_t from = start + static_cast<int64_t>(startStr.size());
  // An empty endStr takes position length+1, so end - from reaches through the last character. The
  // search starts at `from`, so endStr cannot overlap startStr.
  const int64_t end = endStr.empty() ? static_cast<int64_t>(s.size()) + 1 : strfuncs::PosEx(endStr, s, from);
  if (end == 0) return {};
  return strfuncs::Copy(s, from, end - from);
}

std::string StrBetweenRev(std::string_view s, std::string_view startStr, std::string_view endStr) {
  const int64_t length = static_cast<int64_t>(s.size());
  // `last` is the 1-based position of the final character before endStr; it is 0 when endStr is
  // missing or starts s.
  const int64_t last = endStr.empty() ? length : strfuncs::PosEx(endStr, s) - 1;
  if (last <= 0) return {};
  // The offset length - last + 1 makes LastPosEx accept only a startStr ending at or before
  // `last`. For "x[ab]" this gives last 4, offset 2, "[" at 2 and the result "ab".
  const int64_t start = startStr.empty() ? 1 : LastPosEx(startStr, s, length - last + 1);
  if (start <= 0) return {};
  const int64_t from = start + static_cast<int64_t>(startStr.size());
  return strfuncs::Copy(s, from, last - from + 1);
}

int64_t LastPos(std::string_view subStr, std::string_view s) { return LastPosEx(subStr, s, 1); }

int64_t LastPosEx(std::string_view subStr, std::string_view s, int64_t offset) {
  const int64_t length = static_cast<int64_t>(s.size());
  if (subStr.empty() || offset < 1 || offset > length) return 0;
  const int64_t lastEnd = length - offset + 1;  // 1-based position the match may end at, at the latest
  const int64_t latestStart = lastEnd - static_cast<int64_t>(subStr.size());  // 0-based
  if (latestStart < 0) return 0;
  // rfind takes the latest allowed 0-based start, so any match it finds ends by lastEnd.
  const size_t found = s.rfind(subStr, static_cast<size_t>(latestStart));
  return found == std::string_view::npos ? 0 : static_cast<int64_t>(found) + 1;
}

std::string ShownText(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + "\x85";  // "…" in Windows-1251
}

std::string ExpandLineBreaks(std::string_view s) {
  std::string result;
  result.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end, or one not followed by "n", is copied unchanged.
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      result += "\r\n";
      ++i;
    } else {
      result += s[i];
    }
  }
  return result;
}

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 128) return false;
  return true;
}

std::string DecodeHex(std::string_view s) {
  std::string bytes;
  bytes.reserve(s.size() / 2);
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    const int high = strfuncs::HexDigitValue(s[i]), low = strfuncs::HexDigitValue(s[i + 1]);
    // Any pairs after the first invalid one are ignored, even if they are valid.
    if (high < 0 || low < 0) break;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}
