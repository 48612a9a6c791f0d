// The flat cookie list of the HTTP client.
#include "httpcookies.h"

#include <algorithm>
#include <iterator>

#include "cp1251.h"
#include "gatelimits.h"
#include "strfuncs.h"

namespace httpcookies {

// Each line goes through Append, so a name given twice keeps both lines, and the index stays on
// the first of them because try_emplace leaves an existing key alone.
TCookieList::TCookieList(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) Append(line);
}

// The index is rebuilt through Append rather than copied, since the other list's iterators point
// into its own lines; the Secure marks are plain names and copy as they are.
TCookieList::TCookieList(const TCookieList& other) : secure_(other.secure_) {
  for (const std::string& line : other.lines_) Append(line);
}

TCookieList& TCookieList::operator=(const TCookieList& other) {
  // Building a full copy and move-assigning it leaves this object's index pointing into its own
  // list.
  if (this != &other) *this = TCookieList(other);
  return *this;
}

TCookieList& TCookieList::operator=(std::initializer_list<std::string> lines) {
  return *this = TCookieList(lines);
}

void TCookieList::clear() {
  index_.clear();
  lines_.clear();
  secure_.clear();
}

void TCookieList::Append(std::string line) {
  lines_.push_back(std::move(line));
  // The key is the upper-cased text before the first "=": "sid=1" and "SID=2" share the key "SID".
  index_.try_emplace(cp1251::UpperCase(Split(lines_.back()).first), std::prev(lines_.end()));
}

const std::string* TCookieList::Find(std::string_view name) const {
  auto found = index_.find(cp1251::UpperCase(name));
  return found == index_.end() ? nullptr : &*found->second;
}

void TCookieList::Set(std::string_view name, std::string_view value) {
  auto found = index_.find(cp1251::UpperCase(name));
  if (value.empty()) {
    if (found == index_.end()) return;
    // The mark is erased while found->first still exists; erasing the index entry first would
    // leave the key dangling.
    secure_.erase(found->first);
    lines_.erase(found->second);
    index_.erase(found);
    return;
  }
  // A known name keeps its place in the list, and the line takes the case of the name as given
  // now.
  std::string line = std::string(name) + "=" + std::string(value);
  if (found != index_.end())
    *found->second = std::move(line);
  else
    Append(std::move(line));
}

void TCookieList::SetSecure(std::string_view name, bool secure) {
  std::string key = cp1251::UpperCase(name);
  // A mark is only kept for a cookie in the index, so secure_ never names a cookie that is gone.
  if (secure && index_.count(key))
    secure_.insert(std::move(key));
  else
    secure_.erase(key);
}

bool TCookieList::IsSecure(std::string_view name) const {
  return !secure_.empty() && secure_.count(cp1251::UpperCase(name));
}

bool TCookieList::operator==(const std::vector<std::string>& lines) const {
  return lines_.size() == lines.size() && std::equal(lines_.begin(), lines_.end(), lines.begin());
}

std::pair<std::string_view, std::string_view> Split(std::string_view line) {
  size_t eq = line.find('=');
  // A line without "=" is all name, with an empty value.
  if (eq == std::string_view::npos) return {line, {}};
  return {line.substr(0, eq), line.substr(eq + 1)};
}

std::string Value(const TCookieList& list, std::string_view name) {
  const std::string* line = list.Find(name);
  return line ? std::string(Split(*line).second) : std::string();
}

void SetValue(TCookieList& list, std::string_view name, std::string_view value) { list.Set(name, value); }

namespace {

// True when one of the attributes after the first ";" is Secure.
bool HasSecureAttribute(std::string_view headerValue) {
  for (size_t at = headerValue.find(';'); at != std::string_view::npos;) {
    size_t next = headerValue.find(';', at + 1);
    // For the last attribute, next is npos, and substr then takes the rest: "a=1; Path=/; secure"
    // yields " Path=/" and then " secure".
    std::string_view attribute = headerValue.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    if (cp1251::SameText(strfuncs::Trim(attribute), "Secure")) return true;
    at = next;
  }
  return false;
}

}  // namespace

void ApplySetCookie(TCookieList& list, std::string_view headerValue) {
  std::string_view pair = headerValue.substr(0, headerValue.find(';'));
  size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view name = strfuncs::Trim(pair.substr(0, eq));
  if (name.empty()) return;
  std::string_view value = strfuncs::Trim(pair.substr(eq + 1));
  if (name.size() + value.size() > kMaxCookieSize) return;
  // At the cap, a removal (empty value) or a change to a known name still goes through; only
  // adding a new name is refused.
  if (list.size() >= kMaxCookies && !value.empty() && !list.Find(name)) return;
  list.Set(name, value);
  // This runs after Set, so a removed cookie loses its mark, and a repeated Set-Cookie without
  // Secure clears it.
  list.SetSecure(name, HasSecureAttribute(headerValue));
}

std::string Join(const TCookieList& list, bool secureChannel) {
  std::string out;
  for (const std::string& line : list) {
    if (!secureChannel && list.IsSecure(Split(line).first)) continue;
    // The "; " separator goes only between the lines that are kept.
    if (!out.empty()) out += "; ";
    out += line;
  }
  return out;
}

}  // namespace httpcookies
