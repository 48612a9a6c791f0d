// The script API's functions and constants, as gate scripts call them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "adapter.h"
#include "datetime.h"
#include "eval_support.h"
#include "support/heappeak.h"
#include "support/zonescope.h"
#include "timezone.h"
#include "units.h"
#include "values.h"

namespace {

using ScriptFunctions = EvalTest;

TEST(ScriptApi, EveryFunctionAndConstantIsRegistered) {
  // Each name must be found under the group "Dummy" of the global adapter's function table. A
  // failing name is printed with the failure.
  TEvalutor eval;
  const TInterpreterAdapter& a = GetGlobalAdapter();
  for (const char* name :
       {"Assigned", "RegExp", "DecodeHex", "UpperCase", "LowerCase", "Trim", "TrimLeft", "TrimRight", "Length", "Copy",
        "Delete", "Insert", "Pos", "PosEx", "LastPos", "LastPosEx", "StrBetween", "StrBetweenRev", "SameStr", "Format",
        "isAscii", "RandomString", "ReplaceStr", "FormatDateTime", "StrToDateTime", "Date", "Time", "Now", "DateOf",
        "TimeOf", "DateTimeToUnix", "UnixToDateTime", "GetMonthLongRus", "TimeZoneBias", "TimeZone",
        "TimeZoneDaylight", "AdjustTimeZone", "iff", "RandomInt", "Random", "SetLength", "High", "Low",
        "DeleteFromArray", "InsertIntoArray", "VarType", "VarAsType", "VarIsEmpty", "VarIsNull", "VarToStr",
        "VarFromDateTime", "VarToDateTime", "VarArrayCreate", "VarArrayOf", "VarArrayDimCount", "VarArrayLowBound",
        "VarArrayHighBound", "VarIsArray", "DecodeFormElem", "EncodeFormElem", "ConvertToEncoding",
        "ConvertAndEncodeFormElem", "Translit", "ExtractPhonePart"})
    EXPECT_NE(a.Functions().FindByName("Dummy", name), nullptr) << name;
  EXPECT_NE(a.Functions().FindByName("Types", "Rect"), nullptr);
}

TEST_F(ScriptFunctions, ConstantsHaveTheirValues) {
  // The character-class constants joined in order.
  EXPECT_EQ(Text("UpperLatinCaps + LowerLatinCaps + DigitCaps"),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
  EXPECT_EQ(Text("UpperHexCaps + LowerHexCaps"), "0123456789ABCDEF0123456789abcdef");
  // Time constants are fractions of a day, so each times its count per day is 1.
  EXPECT_DOUBLE_EQ(Run("OneHour * 24").AsDouble(), 1);
  EXPECT_DOUBLE_EQ(Run("OneMinute * 1440").AsDouble(), 1);
  EXPECT_DOUBLE_EQ(Run("OneSecond * 86400").AsDouble(), 1);
  EXPECT_DOUBLE_EQ(Run("OneMillisecond * 86400000").AsDouble(), 1);
  // Each constant's integer value. The loop prints the name of any that differ.
  const std::pair<const char*, int> codes[] = {
      {"varEmpty", 0},       {"varSmallint", 2}, {"varInteger", 3},    {"varSingle", 4},  {"varCurrency", 6},
      {"varDouble", 5},      {"varDate", 7},     {"varOleStr", 8},     {"varDispatch", 9}, {"varError", 10},
      {"varBoolean", 11},    {"varVariant", 12}, {"varUnknown", 13},   {"varByte", 17},   {"varStrArg", 72},
      {"varString", 256},    {"varAny", 257},    {"varTypeMask", 4095}, {"varByRef", 16384}, {"varShortInt", 16},
      {"varWord", 18},       {"varLongWord", 19}, {"varInt64", 20},    {"ppCountry", 0},  {"ppDef", 1},
      {"ppNumber", 2},       {"mtUnknown", 0},   {"mtImage", 1},       {"mtAudio", 2}};
  for (const auto& [name, value] : codes) EXPECT_EQ(Run(name).AsInteger(), value) << name;
  // varArray is the interpreter's own array kind, which VarType reports for
  // an interpreter array, not the generic array flag.
  EXPECT_EQ(Run("varArray").AsInteger(), ArrayVarType());
  EXPECT_NE(Run("varArray").AsInteger(), 8192);
  // VarType of a dynamic array variable equals varArray.
  EXPECT_TRUE(Run("var a: array of integer; begin Result := VarType(a) = varArray; end;").AsBoolean());
}

TEST_F(ScriptFunctions, SearchingAndCutting) {
  // From offset 1 the result equals LastPos. From 2, the 'a' at position 4 is not found and the
  // one at 1 is.
  EXPECT_EQ(Run("LastPosEx('a', 'abca', 1)").AsInteger(), Run("LastPos('a', 'abca')").AsInteger());
  EXPECT_EQ(Run("LastPosEx('a', 'abca', 2)").AsInteger(), 1);
  // The result is where the last match starts: "ab" last starts at 4.
  EXPECT_EQ(Run("LastPos('ab', 'abcab')").AsInteger(), 4);
  EXPECT_EQ(Run("Pos('c', 'abcabc')").AsInteger(), 3);
  EXPECT_EQ(Run("PosEx('c', 'abcabc', 4)").AsInteger(), 6);
  // An empty needle is never found.
  EXPECT_EQ(Run("Pos('', 'abc')").AsInteger(), 0);
  // StrBetween gives the text after the opening marker up to the closing one, or empty when the
  // closing marker is absent.
  EXPECT_EQ(Text("StrBetween('x[b]y[/b]', '[b]', '[/b]')"), "y");
  EXPECT_EQ(Text("StrBetween('x[b]y', '[b]', '[/b]')"), "");
  // Traced: in "x<a<b>c" the '<' nearest before '>' is taken, giving "b".
  EXPECT_EQ(Text("StrBetweenRev('x<a<b>c', '<', '>')"), "b");
  // Positions are 1-based. A start of 0 acts as 1, and a start past the end gives empty.
  EXPECT_EQ(Text("Copy('abcdef', 2, 3) + '|' + Copy('abc', 0, 2) + '|' + Copy('abc', 5, 1)"), "bcd|ab|");
  // The third argument picks the capture group, and no match gives empty.
  EXPECT_EQ(Text("RegExp('id=42;', 'id=(\\d+)', 1)"), "42");
  EXPECT_EQ(Text("RegExp('abc', 'x', 0)"), "");
  EXPECT_EQ(Run("Length('abc')").AsInteger(), 3);
  // A number is measured by its text: 12345 has 5 characters.
  EXPECT_EQ(Run("Length(12345)").AsInteger(), 5);
}

TEST_F(ScriptFunctions, DeleteAndInsertWriteBack) {
  // Given a variable, Delete both returns the new text and writes it back into the variable.
  EXPECT_EQ(Text("var s: string; begin s := 'abcdef'; Result := Delete(s, 2, 3) + '|' + s; end;"), "aef|aef");
  // A count past the end stops at the end.
  EXPECT_EQ(Text("var s: string; begin s := 'abc'; Delete(s, 3, 10); Result := s; end;"), "ab");
  // A start of 0, a start past the end and a negative count each leave the text unchanged.
  EXPECT_EQ(Text("var s: string; begin s := 'abc'; Delete(s, 0, 1); Delete(s, 4, 1); Delete(s, 1, -1); "
                 "Result := s; end;"),
            "abc");
  // Insert puts the text before the given position and writes back like Delete.
  EXPECT_EQ(Text("var s: string; begin s := 'abef'; Result := Insert('cd', s, 3) + '|' + s; end;"), "abcdef|abcdef");
  // Positions are clamped: -5 inserts at the front, and 99 appends.
  EXPECT_EQ(Text("var s: string; begin s := 'bc'; Insert('a', s, -5); Insert('d', s, 99); Result := s; end;"),
            "abcd");
  // A value that is no variable is only returned.
  EXPECT_EQ(Text("Delete('abcdef', 1, 1)"), "bcdef");
}

TEST_F(ScriptFunctions, CaseTrimmingAndComparison) {
  // Case mapping covers Cyrillic, ё included.
  EXPECT_EQ(Text("UpperCase('abc Привет ё')"), "ABC ПРИВЕТ Ё");
  EXPECT_EQ(Text("LowerCase('ABC ПРИВЕТ Ё')"), "abc привет ё");
  // Stored is filled from the host side so that the control bytes reach the script as they are.
  // Trim removes \x01 and \x1F as well as tabs and line breaks, so every byte up to a space counts
  // as blank.
  send.Stored.SetItemNamed("s", Variant::String("\t\r\n  x y \x01\x1F "));
  EXPECT_EQ(Text("'[' + Trim(Stored['s']) + '][' + TrimLeft(Stored['s']) + '][' + TrimRight(Stored['s']) + ']'"),
            "[x y][x y \x01\x1F ][\t\r\n  x y]");
  // SameStr ignores case for Latin letters only, so Cyrillic letters of different case differ.
  EXPECT_TRUE(Run("SameStr('ABC', 'abc')").AsBoolean());
  EXPECT_FALSE(Run("SameStr('ПРИВЕТ', 'привет')").AsBoolean());
  EXPECT_FALSE(Run("SameStr('abc', 'abd')").AsBoolean());
  EXPECT_FALSE(Run("SameStr('abc', 'abcd')").AsBoolean());
  EXPECT_TRUE(Run("isAscii('plain')").AsBoolean());
  EXPECT_FALSE(Run("isAscii('не')").AsBoolean());
  // ReplaceStr replaces every match and is case-sensitive. An empty pattern leaves the text
  // unchanged.
  EXPECT_EQ(Text("ReplaceStr('aXbXc', 'X', '--') + '|' + ReplaceStr('aXb', 'x', '-') + '|' + ReplaceStr('ab', '', 'z')"),
            "a--b--c|aXb|ab");
}

TEST_F(ScriptFunctions, FormValuesAndCharsets) {
  // '+' decodes to a space, and %XX to its byte.
  EXPECT_EQ(Text("DecodeFormElem('a+b%21')"), "a b!");
  // A space encodes as %20 and '+' as %2B.
  EXPECT_EQ(Text("EncodeFormElem('a b+c')"), "a%20b%2Bc");
  // The text is converted to the named charset first, and then each byte is percent-encoded.
  EXPECT_EQ(Text("ConvertAndEncodeFormElem('Я', 'UTF-8')"), "%D0%AF");
  EXPECT_EQ(Run("ConvertToEncoding('Я', 'UTF-8')").AsString(), "\xD0\xAF");
  // Hex digits of either case are accepted.
  EXPECT_EQ(Run("DecodeHex('41fF')").AsString(), "A\xFF");
  // Only the bytes decoded before the first bad pair.
  EXPECT_EQ(Run("DecodeHex('41zz42')").AsString(), "A");
  EXPECT_EQ(Text("Translit('abc')"), "abc");
}

TEST_F(ScriptFunctions, RandomValues) {
  const std::string drawn = Text("RandomString('ab', 200)");
  ASSERT_EQ(drawn.size(), 200u);
  // Both letters are expected among 200 draws.
  EXPECT_EQ(std::set<char>(drawn.begin(), drawn.end()), (std::set<char>{'a', 'b'}));
  // A length of zero or less gives empty, even with an empty alphabet.
  EXPECT_EQ(Text("RandomString('ab', 0) + RandomString('ab', -3) + RandomString('', 0)"), "");
  // An empty alphabet with a positive length is an error.
  EXPECT_NE(Cause("RandomString('', 3)"), "<no error>");
  std::set<int> ints;
  // RandomInt(5) must stay in [0, 5) and Random in [0, 1), and all five integers are expected to
  // appear over 200 draws.
  for (int i = 0; i < 200; ++i) {
    const int r = Run("RandomInt(5)").AsInteger();
    ASSERT_TRUE(r >= 0 && r < 5) << r;
    ints.insert(r);
    const double f = Run("Random").AsDouble();
    ASSERT_TRUE(f >= 0 && f < 1) << f;
  }
  EXPECT_EQ(ints.size(), 5u);
  // RandomInt(0) gives 0.
  EXPECT_EQ(Run("RandomInt(0)").AsInteger(), 0);
}

TEST_F(ScriptFunctions, TextsBeyondTheMemoryBudgetAreRefusedBeforeTheyAreMade) {
  // A 1 MiB budget: two billion characters are refused at once.
  eval.Program().Limits().MemoryBudget = 1 << 20;
  EXPECT_EQ(Cause("RandomString('ab', 2000000000)"), "Internal interpreter error: Out of memory");
  // Traced: 1000 replacements of 10000 bytes each make a 10 MB result, over the 1 MiB budget.
  EXPECT_EQ(Cause("ReplaceStr(RandomString('a', 1000), 'a', RandomString('b', 10000))"),
            "Internal interpreter error: Out of memory");
  // Texts that outgrow their input many times over: the heap never holds
  // much beyond the budget on the way to the refusal.
  eval.Program().Limits().MemoryBudget = 4 << 20;
  // Each script grows its input several times over. UTF-32 makes four bytes per letter and
  // percent-encoding triples them. Two million spaces become six million bytes of %20. The format
  // repeats a megabyte six times.
  for (const char* script : {"ConvertAndEncodeFormElem(RandomString('a', 1000000), 'UTF-32')",
                             "EncodeFormElem(RandomString(' ', 2000000))",
                             "Format('%0:s%0:s%0:s%0:s%0:s%0:s', [RandomString('a', 1000000)])",
                             "FormatDateTime(RandomString('c', 600000), Now)"}) {
    // A negative peak means the heap could not be measured, so the bound, twice the budget, is
    // checked only when a measurement exists.
    const int64_t peak = PeakHeapDuring([&] { EXPECT_EQ(Cause(script), "Internal interpreter error: Out of memory"); });
    if (peak >= 0) {
      EXPECT_LT(peak, 8 << 20) << script;
    }
  }
}

TEST_F(ScriptFunctions, DatesAndTimeZones) {
  // The Unix epoch converts to 0, and a Unix time survives the round trip.
  EXPECT_EQ(Run("DateTimeToUnix(StrToDateTime('01.01.1970'))").AsInt64(), 0);
  EXPECT_EQ(Run("DateTimeToUnix(UnixToDateTime(1781000000))").AsInt64(), 1781000000);
  // Traced: noon splits into the whole day for DateOf and 0.5 for TimeOf.
  EXPECT_DOUBLE_EQ(Run("DateOf(StrToDateTime('02.01.2024 12:00:00'))").AsDouble(), EncodeDate(2024, 1, 2));
  EXPECT_DOUBLE_EQ(Run("TimeOf(StrToDateTime('02.01.2024 12:00:00'))").AsDouble(), 0.5);
  // Date has no fraction, and Time has no whole days.
  EXPECT_EQ(Run("Date").AsDouble(), std::floor(Run("Date").AsDouble()));
  EXPECT_LT(Run("Time").AsDouble(), 1);
  // Script Now must lie within five seconds of the host's Now.
  EXPECT_NEAR(Run("Now").AsDouble(), Now(), 1.0 / 86400 * 5);
  EXPECT_DOUBLE_EQ(Run("VarToDateTime('02.01.2024')").AsDouble(), EncodeDate(2024, 1, 2));
  {
    // The POSIX zone "<+03>-3" is three hours east of UTC, so the bias is 180 minutes.
    ZoneScope zone("<+03>-3");
    EXPECT_EQ(Text("TimeZone"), "+0300");
    EXPECT_EQ(Run("TimeZoneBias").AsInteger(), 180);
    EXPECT_FALSE(Run("TimeZoneDaylight").AsBoolean());
    const std::string at = "StrToDateTime('02.01.2024 12:00:00')";
    // Adjusting by the zone's own bias leaves the time as it is.
    EXPECT_DOUBLE_EQ(Run("AdjustTimeZone(" + at + ", TimeZoneBias, False)").AsDouble(),
                     EncodeDate(2024, 1, 2) + 0.5);
    // The gate's zone is UTC: its time is three hours behind ours.
    EXPECT_NEAR(Run("AdjustTimeZone(" + at + ", 0, False)").AsDouble(), EncodeDate(2024, 1, 2) + 0.375, 1e-9);
  }
  {
    // A zone half an hour off the hour, west of UTC, prints with a minus sign and its minutes.
    ZoneScope zone("<-0330>3:30");
    EXPECT_EQ(Text("TimeZone"), "-0330");
  }
}

TEST_F(ScriptFunctions, ArraysAndVariants) {
  // VarArrayOf makes a zero-based array: three items have Low 0 and High 2.
  EXPECT_EQ(Run("High(VarArrayOf([1, 2, 3]))").AsInteger(), 2);
  EXPECT_EQ(Run("Low(VarArrayOf([1, 2, 3]))").AsInteger(), 0);
  EXPECT_EQ(Run("Length(VarArrayOf([1, 2, 3]))").AsInteger(), 3);
  EXPECT_EQ(Run("VarType(VarArrayOf([1]))").AsInteger(), varArray | varVariant);
  EXPECT_TRUE(Run("VarIsArray(VarArrayOf([1]))").AsBoolean());
  EXPECT_FALSE(Run("VarIsArray(1)").AsBoolean());
  EXPECT_EQ(Run("VarArrayDimCount(VarArrayOf([1]))").AsInteger(), 1);
  EXPECT_EQ(Run("VarArrayDimCount('x')").AsInteger(), 0);
  // Traced: bounds [2, 5] give Low 2 and High 5, the same as the bounds of dimension 1.
  EXPECT_EQ(Text("var v: variant; begin v := VarArrayCreate([2, 5], varInteger); Result := Format('%d %d %d %d', "
                 "[Low(v), High(v), VarArrayLowBound(v, 1), VarArrayHighBound(v, 1)]); end;"),
            "2 5 2 5");
  EXPECT_EQ(Run("var v: variant; begin v := VarArrayCreate([0, 1], varInteger); Result := VarType(v[1]); end;")
                .AsInteger(),
            varInteger);
  // The bounds list must have an even length.
  EXPECT_EQ(Cause("VarArrayCreate([0, 2, 0], varVariant)"), "The size of bounds array must be even!");
  // Bounds in pairs make an array of as many dimensions, indexed by as many.
  const std::string square = "var v: variant; begin v := VarArrayCreate([0, 1, 1, 3], varVariant); v[1, 3] := 'x'; ";
  EXPECT_EQ(Text(square + "Result := Format('%d %d %d %s', [VarArrayDimCount(v), VarArrayLowBound(v, 2), "
                          "VarArrayHighBound(v, 2), v[1, 3]]); end;"),
            "2 1 3 x");
  // The number of indexes must match the number of dimensions exactly.
  EXPECT_EQ(Cause(square + "Result := v[1]; end;"), "Not enough array bounds");
  EXPECT_EQ(Cause(square + "v[1, 3, 0] := 1; end;"), "Too many array bounds");
  // Elements keep the array's kind: what is stored converts as for a variable of that kind.
  EXPECT_EQ(Run("VarType(VarArrayCreate([0, 1], varInteger))").AsInteger(), varArray | varInteger);
  const std::string ints = "var v: variant; begin v := VarArrayCreate([0, 1], varInteger); ";
  // Traced: '12' is stored as 12 and 2.5 as 2, so the sum is the integer 14.
  const Variant sum = Run(ints + "v[0] := '12'; v[1] := 2.5; Result := v[0] + v[1]; end;");
  EXPECT_TRUE(sum.VarType() == varInteger && sum.AsInteger() == 14) << VarToStr(sum);
  // A text that is no number fails exactly as it does for an integer variable.
  EXPECT_EQ(Cause(ints + "v[0] := 'abc'; end;"), Cause("var i: integer; begin i := 'abc'; end;"));
  // Length and High refuse a static two-dimensional array.
  EXPECT_EQ(Cause("var a: array[0..1, 0..2] of integer; begin Result := Length(a); end;"),
            "Sorry, for one-dimensional arrays only");
  EXPECT_EQ(Cause("var a: array[0..1, 0..2] of integer; begin Result := High(a); end;"),
            "Sorry, for one-dimensional arrays only");
  // Two billion and one elements are refused as a range.
  EXPECT_EQ(Cause("VarArrayCreate([0, 2000000000], varVariant)"), "Invalid array range");
  // A bad dimension is a variant error, which scripts see as a type mismatch.
  EXPECT_EQ(Cause("VarArrayLowBound(VarArrayOf([1]), 2)"), "Type mismatch");
  EXPECT_EQ(Cause("High(5)"), "Array type required");
  // Traced: [x, z] with y inserted at 1 is [x, y, z]. Deleting index 0 leaves [y, z], and High is
  // 1.
  EXPECT_EQ(Text("var a: array of string; begin SetLength(a, 2); a[0] := 'x'; a[1] := 'z'; "
                 "InsertIntoArray(a, 1, 'y'); DeleteFromArray(a, 0); Result := a[0] + a[1] + VarToStr(High(a)); end;"),
            "yz1");
  EXPECT_EQ(Run("var a: array of integer; begin SetLength(a, 4); Result := Length(a); end;").AsInteger(), 4);
  EXPECT_EQ(Run("VarAsType('12', varInteger)").VarType(), varInteger);
  EXPECT_EQ(Run("VarAsType('12', varInteger)").AsInteger(), 12);
  // A number made into an object would name whatever object had that handle.
  EXPECT_NE(Cause("VarAsType(1, varArray)"), "<no error>");
  // A missing Stored item is Empty.
  EXPECT_TRUE(Run("VarIsEmpty(Stored['none'])").AsBoolean());
  EXPECT_TRUE(Run("VarIsNull(Null)").AsBoolean());
  // Null turns into empty text.
  EXPECT_EQ(Text("VarToStr(Null) + VarToStr(5)"), "5");
  EXPECT_EQ(Run("VarFromDateTime(1.5)").VarType(), varDate);
}

TEST_F(ScriptFunctions, AssignedIffAndPhoneParts) {
  // Assigned is false for nil and for a missing Stored item, and true for PostData.
  EXPECT_FALSE(Run("Assigned(nil)").AsBoolean());
  EXPECT_TRUE(Run("Assigned(PostData)").AsBoolean());
  EXPECT_FALSE(Run("Assigned(Stored['none'])").AsBoolean());
  EXPECT_EQ(Run("iff(False, 1, 2)").AsInteger(), 2);
  EXPECT_EQ(Text("iff(True, 'a', 'b')"), "a");
  // Traced on '1.3.7': 1 country digit, 3 area digits and 7 number digits give "7", "916" and
  // "1234567". Any other part number gives empty.
  const std::string phone = "'79161234567', '1.3.7'";
  EXPECT_EQ(Text("ExtractPhonePart(" + phone + ", ppCountry)"), "7");
  EXPECT_EQ(Text("ExtractPhonePart(" + phone + ", ppDef)"), "916");
  EXPECT_EQ(Text("ExtractPhonePart(" + phone + ", ppNumber)"), "1234567");
  EXPECT_EQ(Text("ExtractPhonePart(" + phone + ", 3)"), "");
}

}  // namespace
