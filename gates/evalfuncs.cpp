// The script API's functions and constants, in the order gate scripts have
// always found them registered: the text constants, the functions (the
// phone-part selectors right before ExtractPhonePart), the other constants.
#include <cmath>
#include <vector>

#include "adapter.h"
#include "arrays.h"
#include "charset.h"
#include "cp1251.h"
#include "datetimefmt.h"
#include "evalapi.h"
#include "evalformat.h"
#include "exceptions.h"
#include "formencode.h"
#include "messages.h"
#include "monthnames.h"
#include "phone.h"
#include "random.h"
#include "regexp.h"
#include "scriptrun.h"
#include "strfuncs.h"
#include "textutils.h"
#include "timezone.h"
#include "translit.h"
#include "values.h"

namespace {

// A function (callback set) or a constant (value set), in registration order.
struct Entry {
  // The name the script calls or reads; RegisterScriptFunctions registers it in the order
  // Entries() lists it.
  const char* name;
  // Null for constants: RegisterScriptFunctions uses it to choose between AddFunction and
  // AddConst.
  TInterpreterCallback callback;
  // Handed to AddFunction as the argument count. Constants leave it at 0.
  int32_t paramCount = 0;
  // One kind per parameter. kByRef marks a parameter whose variable the callback writes back, as
  // Delete and Insert do.
  std::vector<TVarType> params;
  // Entries that give no result, such as SetLength and DeleteFromArray, keep kNone.
  TVarType result = kNone;
  // Read only when callback is null.
  Variant constant = Variant();
};

// A null callback makes the entry register as a constant. The count, parameter list and result are
// left empty.
Entry Constant(const char* name, Variant value) { return {name, nullptr, 0, {}, kNone, std::move(value)}; }
// Whole-number codes, such as the var* kinds and the phone-part selectors, become integer
// variants.
Entry Constant(const char* name, int32_t value) { return Constant(name, Variant::Integer(value)); }

// Texts whose result can outgrow their input (escaping, conversion,
// transliteration) are built this many characters of input at a time, each
// piece charged to the script's budget before it is added.
constexpr size_t kSlice = 16384;

// Hands f consecutive views of s, each at most kSlice long. For 40000 characters the pieces are
// 16384, 16384 and 7232 long. An empty s calls f never.
template <class F>
void InSlices(std::string_view s, F f) {
  // substr shortens the last piece to whatever remains.
  for (size_t at = 0; at < s.size(); at += kSlice) f(s.substr(at, kSlice));
}

// --- text ------------------------------------------------------------------

std::string TrimLeft(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  // Strips every leading byte up to and including space, control bytes too. The unsigned cast
  // keeps Cyrillic bytes of 0x80 and above, which are negative as plain char, from counting as
  // blanks. An all-blank text gives an empty result.
  return std::string(s);
}

// Mirror of TrimLeft, from the end, with the same unsigned test.
std::string TrimRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return std::string(s);
}

// Equal without regard to the case of Latin letters only.
bool SameStr(std::string_view a, std::string_view b) {
  // Texts of different length can never match, whatever their case.
  if (a.size() != b.size()) return false;
  // Only a to z are folded, so "abc" equals "ABC", but Cyrillic letters must match byte for byte.
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// Every `from` replaced by `to`; the result's size is charged before it is
// built, since a short text can ask for an enormous one.
Variant ReplaceStr(std::string_view s, std::string_view from, std::string_view to) {
  // Guard needed because an empty `from` is found at every position without advancing, so the
  // counting loop below would never end. The text comes back unchanged and is charged at its own
  // length.
  if (from.empty()) {
    ChargeText(static_cast<int64_t>(s.size()));
    return Variant::String(std::string(s));
  }
  int64_t count = 0;
  // Counts non-overlapping matches, stepping past each one. In "aaaa" the text "aa" is found at 0
  // and 2, so count is 2.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + from.size())) ++count;
  // Signed, because a `to` shorter than `from` shrinks the text. For example, 10 characters with 3
  // matches of "ab" turned into "xyz" give 10 + 3 * 1 = 13.
  const int64_t size = static_cast<int64_t>(s.size()) +
                       count * (static_cast<int64_t>(to.size()) - static_cast<int64_t>(from.size()));
  // Charged before any memory is reserved, so an oversized result fails while nothing has been
  // built yet.
  ChargeText(size);
  std::string out;
  out.reserve(static_cast<size_t>(size));
  size_t start = 0;
  // Steps past matches exactly as the counting loop does, so the finished text is exactly `size`
  // long.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
    out.append(s.substr(start, at - start));
    out += to;
    start = at + from.size();
  }
  // The text after the last match, or all of s when nothing matched.
  out.append(s.substr(start));
  return Variant::String(std::move(out));
}

// Delete (S, Index, Count) and Insert (Source, S, Index) as the language's
// string procedures define them; the new text is also written back into the
// variable passed as S.
void DeleteText(Variant& value, TInterpreterArgs& args) {
  // spare gives TextView storage for the text and must live as long as s is read.
  std::string spare;
  const std::string_view s = TextView(args, 0, spare);
  // index is 1-based, as in the script language.
  const int64_t index = Int64Arg(args, 1), count = Int64Arg(args, 2), length = static_cast<int64_t>(s.size());
  // Charged at the full length, because the whole text is copied before anything is cut.
  ChargeText(length);
  std::string out(s);
  // An index outside 1..length or a count of zero or less leaves the text as it was. The count is
  // capped at the characters left. For example, "Hello" with index 2 and count 10 erases min(10,
  // 4) and leaves "H".
  if (index >= 1 && index <= length && count > 0)
    out.erase(static_cast<size_t>(index - 1), static_cast<size_t>(std::min(count, length - index + 1)));
  // Also becomes the function's result, besides being written back below.
  value = Variant::String(std::move(out));
  // Argument 0 is registered as kByRef, so this assignment changes the caller's variable.
  args.Values[0] = value;
}

// Source is argument 0 and S is argument 1. The by-reference parameter is S, the second one.
void InsertText(Variant& value, TInterpreterArgs& args) {
  std::string spareSource, spare;
  const std::string_view source = TextView(args, 0, spareSource), s = TextView(args, 1, spare);
  const int64_t length = static_cast<int64_t>(s.size());
  // The index is clamped to 1..length+1. For S = "abc", index 10 inserts at 3 and appends, while 0
  // or below inserts in front.
  const auto at = static_cast<size_t>(std::clamp<int64_t>(Int64Arg(args, 2), 1, length + 1) - 1);
  // Charged at the final size, the two lengths together.
  ChargeText(length + static_cast<int64_t>(source.size()));
  std::string out;
  out.reserve(s.size() + source.size());
  out.append(s.substr(0, at)).append(source).append(s.substr(at));
  value = Variant::String(std::move(out));
  // Argument 1 is the kByRef parameter, so the new text lands in the variable passed as S.
  args.Values[1] = value;
}

// Copy (S, Index, Count): the result is no longer than Count or S.
Variant CopyText(const TInterpreterArgs& args) {
  // spare must outlive s for the same reason as in DeleteText.
  std::string spare;
  const std::string_view s = TextView(args, 0, spare);
  const int64_t index = Int64Arg(args, 1), count = Int64Arg(args, 2);
  // The charge is the count clamped to 0..size. A negative count charges nothing, and a huge one
  // charges no more than the whole text.
  ChargeText(std::clamp<int64_t>(count, 0, static_cast<int64_t>(s.size())));
  return Variant::String(strfuncs::Copy(s, index, count));
}

// A text cut from argument 0 (a match, the part between two markers), no
// longer than it, charged at that length before it is cut.
template <class F>
Variant CutText(const TInterpreterArgs& args, F cut) {
  // The result is charged at the full input length before it is cut, as an upper bound for any
  // cut.
  std::string spare;
  const std::string_view s = TextView(args, 0, spare);
  ChargeText(static_cast<int64_t>(s.size()));
  return Variant::String(cut(s));
}

void RandomText(Variant& value, TInterpreterArgs& args) {
  // alphabet is argument 0, and length is how many characters RandomString makes from it.
  const std::string alphabet = TextArg(args, 0);
  const int64_t length = Int64Arg(args, 1);
  // Only positive lengths are charged. Zero or negative charges nothing.
  if (length > 0) ChargeScriptMemory(length);
  value = Variant::String(RandomString(alphabet, length));
}

// "Assigned": an object value naming a live object or a pointer other than
// nil; an object value whose object has been freed is interpreter error 2.
bool IsAssigned(const Variant& v) {
  // Every other kind, strings and numbers included, counts as not assigned.
  if (v.VarType() == ObjectVarType()) return ValueToObject(v) != nullptr;
  if (v.VarType() == PointerVarType()) return ValueToPointer(v) != nullptr;
  return false;
}

// --- dates -----------------------------------------------------------------

Variant DateValue(TDateTime dt) { return Variant::Date(dt); }
// Any argument kind goes through AsDate, so numbers are read as day counts.
TDateTime DateArg(const TInterpreterArgs& args, int i) { return Arg(args, i).AsDate(); }

// The result is given back to the script as a date value.
TDateTime AdjustTimeZone(TDateTime dt, int64_t bias, bool useDaylight) {
  // bias is in minutes and TDateTime in days, hence the division by 1440. With TimeZoneBias() at
  // -180 and bias 0, dt moves by +0.125, three hours later.
  dt -= static_cast<double>(TimeZoneBias() - bias) / 1440.0;
  // The daylight hour is taken off only when the caller asks for it and TimeZoneDaylight() reports
  // it.
  if (useDaylight && TimeZoneDaylight()) dt -= 1.0 / 24.0;
  return dt;
}

// --- arrays ----------------------------------------------------------------

bool IsScriptArray(const Variant& v) { return v.VarType() == ArrayVarType(); }

// Interpreter error 176. [[noreturn]] lets GenericArray go on to ArrayRef without an else.
[[noreturn]] void RequireArray() { RaiseError(176, -1); }

// Any non-array raises before ArrayRef is touched.
const VariantArray& GenericArray(const Variant& v) {
  if (!v.IsArray()) RequireArray();
  // A reference into v's own array, valid while v lives.
  return v.ArrayRef();
}

// A generic array the functions of one dimension may read.
const VariantArray& OneDimArray(const Variant& v) {
  // Multi-dimensional variant arrays are refused here, before any one-dimensional reader uses
  // items.
  const VariantArray& a = GenericArray(v);
  RequireOneDimension(a);
  return a;
}

// Interpreter arrays give their own length. Variant arrays must be one-dimensional. Anything else
// is measured by the length of its text.
int64_t LengthOf(const Variant& v) {
  // Interpreter arrays are asked first, since their kind is separate from the generic array flag.
  if (IsScriptArray(v)) return ScriptArrayLength(ValueToArray(v));
  if (v.IsArray()) return static_cast<int64_t>(OneDimArray(v).items.size());
  // spare keeps storage for the text that TextOf returns, in case it needs it.
  std::string spare;
  return static_cast<int64_t>(TextOf(v, spare).size());
}

// A value that is neither kind of array raises error 176 through GenericArray.
int64_t HighOf(const Variant& v) {
  if (IsScriptArray(v)) return ScriptArrayHigh(ValueToArray(v));
  return OneDimArray(v).High();
}

// Same dispatch as HighOf, for the low bound.
int64_t LowOf(const Variant& v) {
  if (IsScriptArray(v)) return ScriptArrayLow(ValueToArray(v));
  return OneDimArray(v).Low();
}

// The elements of a one-dimensional interpreter array or of a variant array.
std::vector<Variant> ElementsOf(const Variant& v) {
  // Variant arrays are copied whole.
  if (!IsScriptArray(v)) return OneDimArray(v).items;
  const TInterpreterArray& a = ValueToArray(v);
  std::vector<Variant> items;
  items.reserve(static_cast<size_t>(ScriptArrayLength(a)));
  // Walks Low..High inclusive with a one-element index, so elements keep their order.
  for (int64_t i = ScriptArrayLow(a); i <= ScriptArrayHigh(a); ++i) {
    const int32_t index[1] = {static_cast<int32_t>(i)};
    items.push_back(GetArrayElement(index, a));
  }
  return items;
}

// Bounds in pairs, a low and a high one per dimension; the elements start
// as the zero of their kind and keep that kind.
Variant VarArrayCreate(const Variant& boundsArg, const Variant& kindArg) {
  // Either kind of array may hold the bounds, in the order low, high, low, high.
  const std::vector<Variant> bounds = ElementsOf(boundsArg);
  // A bound left without its partner is refused.
  if (bounds.size() % 2 != 0) throw Exception("The size of bounds array must be even!");
  // Error 174 covers both no pairs at all and more dimensions than kMaxArrayDimensions.
  if (bounds.empty() || bounds.size() / 2 > kMaxArrayDimensions) RaiseError(174, -1);
  std::vector<int32_t> lows, highs;
  int64_t count = 1;
  for (size_t k = 0; k < bounds.size(); k += 2) {
    const int64_t low = bounds[k].AsInteger(), high = bounds[k + 1].AsInteger();
    // A high one below the low is allowed and gives an empty dimension. Bounds 5 and 4 make the
    // count 0.
    if (high < low - 1) RaiseError(175, -1);
    // For example, bounds 0, 9, 1, 3 give 10 * 3 = 30 elements.
    count *= high - low + 1;
    // Checked after every dimension, so the running product is stopped as soon as it passes the
    // limit.
    if (count > kMaxArrayElements) RaiseError(175, -1);
    lows.push_back(static_cast<int32_t>(low));
    highs.push_back(static_cast<int32_t>(high));
  }
  // Masked with varTypeMask, so flag bits such as varByRef are dropped before the kind is used.
  const auto kind = static_cast<TVarType>(kindArg.AsInteger() & varTypeMask);
  // Kinds that IsScriptKind accepts cannot be built from Empty and raise a cast error.
  if (IsScriptKind(kind)) RaiseVariantCastError(varEmpty, kind);
  // varVariant elements stay Empty. Every other kind starts as Empty converted to it.
  const Variant element = kind == varVariant ? Variant() : Variant().ChangeType(kind);
  // Charged for all elements before the array is made.
  ChargeScriptMemory(count * kValueBytes);
  // Empty and Null are no kind to convert to: such elements take any value.
  const TVarType elementKind = kind <= varNull ? varVariant : kind;
  return Variant::Array(std::move(lows), std::move(highs), elementKind, element);
}

// Dimension `dim` of an array: its low (or high) bound.
int64_t ArrayBound(const Variant& v, int64_t dim, bool high) {
  // dim is 1-based, so the bound lives at dim - 1. For bounds 0, 9, 1, 3, the high bound of
  // dimension 2 is 3.
  if (IsScriptArray(v)) {
    const TInterpreterArray& a = ValueToArray(v);
    if (dim < 1 || dim > a.Dimensions) throw EVariantError("Variant or safe array index out of bounds");
    return high ? a.HighBounds[static_cast<size_t>(dim - 1)] : a.LowBounds[static_cast<size_t>(dim - 1)];
  }
  const VariantArray& a = GenericArray(v);
  if (dim < 1 || dim > a.Dimensions()) throw EVariantError("Variant or safe array index out of bounds");
  return (high ? a.highs : a.lows)[static_cast<size_t>(dim - 1)];
}

// Non-arrays report 0 dimensions instead of raising.
int32_t DimensionsOf(const Variant& v) {
  if (IsScriptArray(v)) return ValueToArray(v).Dimensions;
  return v.IsArray() ? v.ArrayRef().Dimensions() : 0;
}

Variant VarAsType(const Variant& v, int64_t code) {
  // The code is used as it stands, with no mask, so flag bits stay in the kind asked for.
  const auto kind = static_cast<TVarType>(code);
  // An object or pointer made out of a number would name whatever it hit.
  if (IsScriptKind(kind)) RaiseVariantCastError(v.VarType(), kind);
  return v.ChangeType(kind);
}

// --- the table -------------------------------------------------------------

std::vector<Entry> Entries() {
  // The interpreter's own array kind, used as SetLength's first parameter.
  const TVarType array = ArrayVarType();
  // A position of argument 0 in argument 1 (from argument 2, when given),
  // both read in place.
  auto search = [](auto f) {
    // Argument 2 defaults to 1 when only two arguments are passed. Pos and LastPos ignore it
    // anyway.
    return [f](Variant& v, TInterpreterArgs& a) {
      // One spare per view, so both views stay readable while f runs.
      std::string sub, s;
      v = WholeValue(f(TextView(a, 0, sub), TextView(a, 1, s), a.Count > 2 ? Int64Arg(a, 2) : 1));
    };
  };
  // A text made from argument 0 and no longer than it.
  auto text = [](auto f) {
    // The input length is charged by CutText before f runs.
    return [f](Variant& v, TInterpreterArgs& a) { v = CutText(a, f); };
  };
  // A text that may outgrow argument 0, built in pieces as `build` hands
  // them over, each charged before it is added.
  auto grown = [](auto build) {
    // out is charged piece by piece as `build` writes into it, so an oversized result fails part
    // way through, before it is fully built.
    return [build](Variant& v, TInterpreterArgs& a) {
      std::string spare;
      TScriptText out;
      build(TextView(a, 0, spare), a, [&out](std::string_view piece) { out += piece; });
      // Take hands over the finished text for the result.
      v = Variant::String(out.Take());
    };
  };
  // Order matters: this list is the registration order that RegisterScriptFunctions follows.
  return {
      Constant("UpperLatinCaps", Variant::String("ABCDEFGHIJKLMNOPQRSTUVWXYZ")),
      Constant("LowerLatinCaps", Variant::String("abcdefghijklmnopqrstuvwxyz")),
      Constant("DigitCaps", Variant::String("0123456789")),
      Constant("UpperHexCaps", Variant::String("0123456789ABCDEF")),
      Constant("LowerHexCaps", Variant::String("0123456789abcdef")),

      {"Assigned", [](Variant& v, TInterpreterArgs& a) { v = Variant::Boolean(IsAssigned(Arg(a, 0))); }, 1, {kAny},
       kBool},
      {"RegExp",
       [](Variant& v, TInterpreterArgs& a) {
         // Argument 0 is the text searched, argument 1 the pattern and argument 2 an integer
         // passed on to RegExp. The result is charged at the text's length.
         v = CutText(a, [&a](std::string_view s) { return RegExp(s, TextArg(a, 1), IntArg(a, 2)); });
       },
       3, {kStr, kStr, kInt}, kStr},
      {"DecodeHex", text([](std::string_view s) { return DecodeHex(s); }), 1, {kStr}, kStr},
      {"UpperCase", text([](std::string_view s) { return cp1251::UpperCase(s); }), 1, {kStr}, kStr},
      {"LowerCase", text([](std::string_view s) { return cp1251::LowerCase(s); }), 1, {kStr}, kStr},
      {"Trim", text([](std::string_view s) { return std::string(strfuncs::Trim(s)); }), 1, {kStr}, kStr},
      {"TrimLeft", text([](std::string_view s) { return TrimLeft(s); }), 1, {kStr}, kStr},
      {"TrimRight", text([](std::string_view s) { return TrimRight(s); }), 1, {kStr}, kStr},
      {"Length", [](Variant& v, TInterpreterArgs& a) { v = WholeValue(LengthOf(Arg(a, 0))); }, 1, {kAny}, kInt},
      {"Copy", [](Variant& v, TInterpreterArgs& a) { v = CopyText(a); }, 3, {kAny, kAny, kAny}, kStr},
      {"Delete", DeleteText, 3, {kAny | kByRef, kAny, kAny}, kStr},
      {"Insert", InsertText, 3, {kAny, kAny | kByRef, kAny}, kStr},
      {"Pos", search([](std::string_view sub, std::string_view s, int64_t) { return strfuncs::PosEx(sub, s); }), 2,
       {kAny, kAny}, kInt},
      {"PosEx",
       search([](std::string_view sub, std::string_view s, int64_t at) { return strfuncs::PosEx(sub, s, at); }), 3,
       {kAny, kAny, kAny}, kInt},
      {"LastPos", search([](std::string_view sub, std::string_view s, int64_t) { return LastPos(sub, s); }), 2,
       {kAny, kAny}, kInt},
      {"LastPosEx", search([](std::string_view sub, std::string_view s, int64_t at) { return LastPosEx(sub, s, at); }),
       3, {kAny, kAny, kAny}, kInt},
      {"StrBetween",
       [](Variant& v, TInterpreterArgs& a) {
         v = CutText(a, [&a](std::string_view s) { return StrBetween(s, TextArg(a, 1), TextArg(a, 2)); });
       },
       3, {kAny, kAny, kAny}, kStr},
      {"StrBetweenRev",
       [](Variant& v, TInterpreterArgs& a) {
         v = CutText(a, [&a](std::string_view s) { return StrBetweenRev(s, TextArg(a, 1), TextArg(a, 2)); });
       },
       3, {kAny, kAny, kAny}, kStr},
      {"SameStr", [](Variant& v, TInterpreterArgs& a) { v = Variant::Boolean(SameStr(TextArg(a, 0), TextArg(a, 1))); },
       2, {kStr, kStr}, kBool},
      {"Format",
       [](Variant& v, TInterpreterArgs& a) {
         // Must run before OpenArrayBuffer is read, since FormatScriptText takes its values from
         // that buffer.
         a.OpenArray(1);
         v = Variant::String(FormatScriptText(TextArg(a, 0), a.OpenArrayBuffer));
       },
       2, {kAny, kAny}, kStr},
      {"isAscii",
       [](Variant& v, TInterpreterArgs& a) {
         std::string spare;
         // The argument is read in place through a view and never copied.
         v = Variant::Boolean(isAscii(TextView(a, 0, spare)));
       },
       1, {kAny}, kBool},
      {"RandomString", RandomText, 2, {kAny, kAny}, kStr},
      {"ReplaceStr",
       [](Variant& v, TInterpreterArgs& a) {
         // Three spares, one per argument, so all three views stay valid during ReplaceStr.
         std::string spare[3];
         v = ReplaceStr(TextView(a, 0, spare[0]), TextView(a, 1, spare[1]), TextView(a, 2, spare[2]));
       },
       3, {kAny, kAny, kAny}, kStr},
      {"FormatDateTime",
       [](Variant& v, TInterpreterArgs& a) { v = Variant::String(FormatDateTime(TextArg(a, 0), DateArg(a, 1))); }, 2,
       {kAny, kAny}, kStr},
      {"StrToDateTime", [](Variant& v, TInterpreterArgs& a) { v = DateValue(StrToDateTime(TextArg(a, 0))); }, 1,
       {kAny}, kAny},
      {"Date", [](Variant& v, TInterpreterArgs&) { v = DateValue(std::floor(Now())); }, 0, {}, kAny},
      {"Time",
       [](Variant& v, TInterpreterArgs&) {
         // Now is read once, so the day and its fraction come from the same instant.
         const TDateTime now = Now();
         // The fraction of the day. A Now of 45000.75 gives 0.75, which is 18:00.
         v = DateValue(now - std::floor(now));
       },
       0, {}, kAny},
      {"Now", [](Variant& v, TInterpreterArgs&) { v = DateValue(Now()); }, 0, {}, kAny},
      {"DateOf", [](Variant& v, TInterpreterArgs& a) { v = DateValue(std::trunc(DateArg(a, 0))); }, 1, {kAny}, kAny},
      {"TimeOf",
       [](Variant& v, TInterpreterArgs& a) {
         // Uses trunc, unlike Date's floor, so a date of -1.25 splits into -1 and a time of -0.25.
         const TDateTime dt = DateArg(a, 0);
         v = DateValue(dt - std::trunc(dt));
       },
       1, {kAny}, kAny},
      {"DateTimeToUnix", [](Variant& v, TInterpreterArgs& a) { v = Variant::Int64(DateTimeToUnix(DateArg(a, 0))); }, 1,
       {kAny}, kAny},
      {"UnixToDateTime", [](Variant& v, TInterpreterArgs& a) { v = DateValue(UnixToDateTime(Int64Arg(a, 0))); }, 1,
       {kAny}, kAny},
      {"GetMonthLongRus",
       [](Variant& v, TInterpreterArgs& a) {
         // Argument 0 is the date, argument 1 an integer and argument 2 a flag, all passed
         // straight to GetMonthLongRus.
         v = Variant::String(GetMonthLongRus(DateArg(a, 0), IntArg(a, 1), FlagArg(a, 2)));
       },
       3, {kAny, kAny, kAny}, kStr},
      {"TimeZoneBias", [](Variant& v, TInterpreterArgs&) { v = Variant::Integer(TimeZoneBias()); }, 0, {}, kInt},
      {"TimeZone", [](Variant& v, TInterpreterArgs&) { v = Variant::String(TimeZone()); }, 0, {}, kStr},
      {"TimeZoneDaylight", [](Variant& v, TInterpreterArgs&) { v = Variant::Boolean(TimeZoneDaylight()); }, 0, {},
       kBool},
      {"AdjustTimeZone",
       [](Variant& v, TInterpreterArgs& a) {
         // Arguments are the date, the bias in minutes and whether to take off the daylight hour.
         v = DateValue(AdjustTimeZone(DateArg(a, 0), Int64Arg(a, 1), FlagArg(a, 2)));
       },
       3, {kAny, kAny, kAny}, kAny},
      {"iff", [](Variant& v, TInterpreterArgs& a) { v = FlagArg(a, 0) ? Arg(a, 1) : Arg(a, 2); }, 3,
       {kBool, kAny, kAny}, kAny},
      {"RandomInt", [](Variant& v, TInterpreterArgs& a) { v = WholeValue(Random(Int64Arg(a, 0))); }, 1, {kAny}, kInt},
      {"Random", [](Variant& v, TInterpreterArgs&) { v = Variant::Double(RandomFloat()); }, 0, {}, kDouble},
      {"SetLength",
       [](Variant&, TInterpreterArgs& a) { ScriptArraySetLength(ValueToArray(Arg(a, 0)), Int64Arg(a, 1)); }, 2,
       {array, kInt}},
      {"High", [](Variant& v, TInterpreterArgs& a) { v = WholeValue(HighOf(Arg(a, 0))); }, 1, {kAny}, kInt},
      {"Low", [](Variant& v, TInterpreterArgs& a) { v = WholeValue(LowOf(Arg(a, 0))); }, 1, {kAny}, kInt},
      {"DeleteFromArray",
       [](Variant&, TInterpreterArgs& a) { ScriptArrayDelete(ValueToArray(Arg(a, 0)), Int64Arg(a, 1)); }, 2,
       {kAny, kAny}},
      {"InsertIntoArray",
       [](Variant&, TInterpreterArgs& a) { ScriptArrayInsert(ValueToArray(Arg(a, 0)), Int64Arg(a, 1), Arg(a, 2)); },
       3, {kAny, kAny, kAny}},
      {"VarType", [](Variant& v, TInterpreterArgs& a) { v = Variant::Integer(Arg(a, 0).VarType()); }, 1, {kAny},
       kInt},
      {"VarAsType", [](Variant& v, TInterpreterArgs& a) { v = VarAsType(Arg(a, 0), Int64Arg(a, 1)); }, 2,
       {kAny, kAny}, kAny},
      {"VarIsEmpty", [](Variant& v, TInterpreterArgs& a) { v = Variant::Boolean(Arg(a, 0).IsEmpty()); }, 1, {kAny},
       kBool},
      {"VarIsNull", [](Variant& v, TInterpreterArgs& a) { v = Variant::Boolean(Arg(a, 0).IsNull()); }, 1, {kAny},
       kBool},
      // Text is handed back shared, not copied.
      {"VarToStr",
       [](Variant& v, TInterpreterArgs& a) {
         // Any other kind is converted into a new string through VarToStr.
         v = Arg(a, 0).VarType() == varString ? Arg(a, 0) : Variant::String(VarToStr(Arg(a, 0)));
       },
       1, {kAny}, kStr},
      {"VarFromDateTime", [](Variant& v, TInterpreterArgs& a) { v = DateValue(DateArg(a, 0)); }, 1, {kAny}, kAny},
      {"VarToDateTime", [](Variant& v, TInterpreterArgs& a) { v = DateValue(DateArg(a, 0)); }, 1, {kAny}, kAny},
      {"VarArrayCreate", [](Variant& v, TInterpreterArgs& a) { v = VarArrayCreate(Arg(a, 0), Arg(a, 1)); }, 2,
       {kAny, kAny}, kAny},
      {"VarArrayOf",
       [](Variant& v, TInterpreterArgs& a) {
         // Either array kind is flattened into its elements, one dimension only.
         std::vector<Variant> items = ElementsOf(Arg(a, 0));
         // Charged per element before the array is built.
         ChargeScriptMemory(static_cast<int64_t>(items.size()) * kValueBytes);
         v = Variant::Array(std::move(items));
       },
       1, {kAny}, kAny},
      {"VarArrayDimCount", [](Variant& v, TInterpreterArgs& a) { v = Variant::Integer(DimensionsOf(Arg(a, 0))); }, 1,
       {kAny}, kInt},
      {"VarArrayLowBound",
       [](Variant& v, TInterpreterArgs& a) { v = WholeValue(ArrayBound(Arg(a, 0), Int64Arg(a, 1), false)); }, 2,
       {kAny, kAny}, kInt},
      {"VarArrayHighBound",
       [](Variant& v, TInterpreterArgs& a) { v = WholeValue(ArrayBound(Arg(a, 0), Int64Arg(a, 1), true)); }, 2,
       {kAny, kAny}, kInt},
      {"VarIsArray", [](Variant& v, TInterpreterArgs& a) { v = Variant::Boolean(Arg(a, 0).IsArray()); }, 1, {kAny},
       kBool},
      {"DecodeFormElem", text([](std::string_view s) { return DecodeFormElem(s); }), 1, {kAny}, kStr},
      {"EncodeFormElem",
       grown([](std::string_view s, const TInterpreterArgs&, const TTextSink& write) {
         ConvertAndEncodeFormElem(s, "", write);
       }),
       1, {kAny}, kStr},
      {"ConvertToEncoding",
       grown([](std::string_view s, const TInterpreterArgs& a, const TTextSink& write) {
         // Argument 1 names the target encoding, and the converted text arrives through write.
         ConvertToEncoding(s, TextArg(a, 1), write);
       }),
       2, {kAny, kAny}, kStr},
      {"ConvertAndEncodeFormElem",
       grown([](std::string_view s, const TInterpreterArgs& a, const TTextSink& write) {
         // Like EncodeFormElem, but with the charset taken from argument 1.
         ConvertAndEncodeFormElem(s, TextArg(a, 1), write);
       }),
       2, {kAny, kAny}, kStr},
      {"Translit",
       grown([](std::string_view s, const TInterpreterArgs&, const TTextSink& write) {
         // Transliterates kSlice characters at a time, so each piece is charged before the next
         // one is made.
         InSlices(s, [&write](std::string_view slice) { write(TTranslit::Translit(slice)); });
       }),
       1, {kStr}, kStr},
      Constant("ppCountry", ppCountry),
      Constant("ppDef", ppDef),
      Constant("ppNumber", ppNumber),
      {"ExtractPhonePart",
       [](Variant& v, TInterpreterArgs& a) {
         // The phone is cut from argument 0 and charged at its length. Argument 1 is text and
         // argument 2 an integer, such as one of the pp selectors registered just above.
         v = CutText(a, [&a](std::string_view phone) { return ExtractPhonePart(phone, TextArg(a, 1), IntArg(a, 2)); });
       },
       3, {kAny, kAny, kAny}, kStr},

      Constant("OneHour", Variant::Double(1.0 / 24)),
      Constant("OneMinute", Variant::Double(1.0 / 1440)),
      Constant("OneSecond", Variant::Double(1.0 / 86400)),
      Constant("OneMillisecond", Variant::Double(1.0 / 86400000)),
      Constant("varEmpty", varEmpty),
      Constant("varSmallint", varSmallint),
      Constant("varInteger", varInteger),
      Constant("varSingle", varSingle),
      Constant("varCurrency", varCurrency),
      Constant("varDouble", varDouble),
      Constant("varDate", varDate),
      Constant("varOleStr", varOleStr),
      Constant("varDispatch", varDispatch),
      Constant("varError", varError),
      Constant("varBoolean", varBoolean),
      Constant("varVariant", varVariant),
      Constant("varUnknown", varUnknown),
      Constant("varByte", varByte),
      Constant("varStrArg", varStrArg),
      Constant("varString", varString),
      Constant("varAny", varAny),
      Constant("varTypeMask", varTypeMask),
      // The interpreter's own array kind, not the generic array flag.
      Constant("varArray", ArrayVarType()),
      Constant("varByRef", varByRef),
      Constant("varShortInt", varShortInt),
      Constant("varWord", varWord),
      Constant("varLongWord", varLongWord),
      Constant("varInt64", varInt64),
      Constant("mtUnknown", mtUnknown),
      Constant("mtImage", mtImage),
      Constant("mtAudio", mtAudio),
  };
}

}  // namespace

// Entries() is rebuilt on every call, so each adapter gets its own copies of the constants.
void RegisterScriptFunctions(TInterpreterAdapter& adapter) {
  // A null callback sends the entry to AddConst, and anything else to AddFunction, both under
  // kApiUnit.
  for (const Entry& e : Entries()) {
    if (e.callback)
      adapter.AddFunction(kApiUnit, e.name, e.callback, e.paramCount, e.params, e.result);
    else
      adapter.AddConst(kApiUnit, e.name, e.constant);
  }
}
