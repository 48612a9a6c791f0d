// Format and the date directives: our own parsers, so that a script's
// format string never reaches the C library and no locale changes a result.
#include "evalformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cp1251.h"
#include "datetimefmt.h"
#include "eval_support.h"
#include "exceptions.h"
#include "values.h"

namespace {

std::string Fmt(const std::string& format, const std::vector<Variant>& args) { return FormatScriptText(format, args); }

// Returns the message of the Exception that formatting throws, or the marker "<no error>" when
// formatting succeeds. An unexpected success then shows up as a readable mismatch in the
// expectation. Exceptions of other types are not caught here and fail the test on their own.
std::string FmtError(const std::string& format, const std::vector<Variant>& args) {
  try {
    Fmt(format, args);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "<no error>";
}

// One-letter makers for argument lists, so that each expected result stays on one line next to its
// format.
Variant I(int32_t v) { return Variant::Integer(v); }
Variant D(double v) { return Variant::Double(v); }
Variant S(const char* v) { return Variant::String(v); }

TEST(Format, WholeNumbers) {
  // Precision on an integer is a minimum digit count, and the sign comes before the padded digits:
  // -7 with %.3d gives "-007". Width counts the sign too.
  EXPECT_EQ(Fmt("%5d|%-5d|%.3d|%d|%.3d", {I(42), I(42), I(7), I(-7), I(-7)}), "   42|42   |007|-7|-007");
  // Hex digits are upper case. An Integer of -1 is read as its 32 bits under %u and %x, giving
  // 4294967295 and FFFFFFFF. The next line shows that an Int64 uses all 64 bits.
  EXPECT_EQ(Fmt("%x|%.4x|%u|%x", {I(255), I(255), I(-1), I(-1)}), "FF|00FF|4294967295|FFFFFFFF");
  EXPECT_EQ(Fmt("%d|%x|%u", {Variant::Int64(-5000000000), Variant::Int64(-1), Variant::Int64(-1)}),
            "-5000000000|FFFFFFFFFFFFFFFF|18446744073709551615");
  // A Byte prints as unsigned, so 200 stays 200.
  EXPECT_EQ(Fmt("%d", {Variant::Byte(200)}), "200");
}

TEST(Format, TextsIndexesAndStars) {
  // Precision cuts a text, and width pads it on the left unless '-' asks for the right: "abc"
  // under %.2s gives "ab".
  EXPECT_EQ(Fmt("%s|%.2s|%6s|%-6s|", {S("abc"), S("abc"), S("abc"), S("abc")}), "abc|ab|   abc|abc   |");
  // An index both picks the argument and moves the running position. %1:s gives "b" and %0:s gives
  // "a". The plain %s then takes index 1 again and gives "b".
  EXPECT_EQ(Fmt("%1:s %0:s %s", {S("a"), S("b")}), "b a b");
  // Each star takes the next argument as width or precision, in order. So 4 is the width for 7, 3
  // is the left-justified width for 8, and 2 is the precision for 1.5.
  EXPECT_EQ(Fmt("%*d|%-*d|%.*f", {I(4), I(7), I(3), I(8), I(2), D(1.5)}), "   7|8  |1.50");
  EXPECT_EQ(Fmt("%%|%d%%", {I(5)}), "%|5%");
  // An argument's text is never read as a format.
  EXPECT_EQ(Fmt("%s", {S("%n%s%x%p")}), "%n%s%x%p");
  EXPECT_EQ(Fmt("no directives", {}), "no directives");
}

TEST(Format, FloatingPointWithAPointAndHalvesAwayFromZero) {
  // Halves round away from zero: 1.125 gives 1.13, 2.5 at %.0f gives 3, and -0.05 at %.1f gives
  // -0.1. Plain %f shows two decimals.
  EXPECT_EQ(Fmt("%.2f|%f|%.0f|%.1f|%.0f", {D(1.125), D(2.5), D(2.5), D(-0.05), D(0.4)}), "1.13|2.50|3|-0.1|0");
  // Plain %e shows fifteen significant digits and a signed three-digit exponent.
  EXPECT_EQ(Fmt("%e", {D(1234.5)}), "1.23450000000000E+003");
  // Precision under %e counts significant digits: -0.0125 at %.3e is "-1.25". Zero keeps one
  // decimal, "0.0E+000".
  EXPECT_EQ(Fmt("%.3e|%.2e", {D(-0.0125), D(0)}), "-1.25E-002|0.0E+000");
  EXPECT_EQ(Fmt("%g|%g|%g|%g", {D(0.5), D(1234.5), D(0.0001), D(100)}), "0.5|1234.5|0.0001|100");
  // %g switches to an exponent with no sign padding when the digits cannot show the number
  // plainly. With two digits 1234.5 becomes "1.2E3", and 0.00001 becomes "1E-5" while 0.0001 stays
  // plain.
  EXPECT_EQ(Fmt("%.2g|%g|%g", {D(1234.5), D(0.00001), D(1e20)}), "1.2E3|1E-5|1E20");
  // %n groups thousands with the byte \xA0. Rounding can add a group: -999.95 at one decimal
  // becomes -1000.0 and so gains a separator, and likewise 999.5 at %.0n becomes "1 000".
  EXPECT_EQ(Fmt("%n|%.1n|%.0n", {D(1234567.891), D(-999.95), D(999.5)}),
            "1\xA0" "234\xA0" "567.89|-1\xA0" "000.0|1\xA0" "000");
  // %m adds the currency suffix, so the result is turned into UTF-8 to compare with the literal.
  EXPECT_EQ(cp1251::ToUtf8(Fmt("%m|%.0m", {D(-1234.5), D(7)})), "-1\xC2\xA0" "234.50р.|7р.");
  // NaN and infinities print as words whatever the directive is.
  EXPECT_EQ(Fmt("%f|%e", {D(NAN), D(-INFINITY)}), "NAN|-INF");
  // A currency of 12345 ten-thousandths is 1.2345, which prints as 1.23 at two decimals.
  EXPECT_EQ(Fmt("%.2f", {Variant::CurrencyScaled(12345)}), "1.23");
  // Width counts the point and the decimals: "3.142" padded to ten characters.
  EXPECT_EQ(Fmt("%10.3f|", {D(3.14159)}), "     3.142|");
}

TEST(Format, BadDirectivesAndMissingArgumentsAreErrors) {
  // The directive letter must suit the argument's kind. Text under %d, an integer under %s or %f,
  // and a boolean under %d are all refused with the same message.
  EXPECT_EQ(FmtError("%d", {S("x")}), "Format '%d' invalid or incompatible with argument");
  // Too few arguments gives a message of its own, which quotes the whole format.
  EXPECT_EQ(FmtError("%d %d", {I(1)}), "No argument for format '%d %d'");
  EXPECT_EQ(FmtError("%s", {I(1)}), "Format '%s' invalid or incompatible with argument");
  EXPECT_EQ(FmtError("%f", {I(1)}), "Format '%f' invalid or incompatible with argument");
  EXPECT_EQ(FmtError("%d", {Variant::Boolean(true)}), "Format '%d' invalid or incompatible with argument");
  EXPECT_EQ(FmtError("%q", {I(1)}), "Format '%q' invalid or incompatible with argument");
  // A lone '%' at the end is a bad directive, not a literal.
  EXPECT_EQ(FmtError("abc%", {}), "Format 'abc%' invalid or incompatible with argument");
  EXPECT_EQ(FmtError("%p", {I(1)}), "Format '%p' invalid or incompatible with argument");
  // An index past the last argument counts as a missing argument.
  EXPECT_EQ(FmtError("%5:d", {I(1)}), "No argument for format '%5:d'");
  // A star must find an integer; a text "4" is refused.
  EXPECT_EQ(FmtError("%*d", {S("4"), I(1)}), "Format '%*d' invalid or incompatible with argument");
  // Widths beyond any form's need are refused rather than allocated.
  EXPECT_EQ(FmtError("%999999999d", {I(1)}), "Format '%999999999d' invalid or incompatible with argument");
  // Only the start of the message is compared, so either error message passes.
  EXPECT_EQ(FmtError("%.99999999999999999999f", {D(1)}).substr(0, 8), "Format '");
  EXPECT_EQ(FmtError("%*s", {I(100000000), S("x")}), "Format '%*s' invalid or incompatible with argument");
  // The format is quoted up to its 31st character.
  EXPECT_EQ(FmtError("%s %s %s %s %s %s %s %s %s %s %s", {}), "No argument for format '%s %s %s %s %s %s %s %s %s %s %'");
  // Null fails in the conversion to text, before any format check runs.
  EXPECT_EQ(FmtError("%s", {Variant::Null()}), "Could not convert variant of type (Null) into type (String)");
}

using ScriptFormat = EvalTest;

TEST_F(ScriptFormat, ArgumentsArriveThroughTheOpenArrayConversion) {
  EXPECT_EQ(Text("Format('%d-%s-%.2f', [5, 'x', 1.125])"), "5-x-1.13");
  // A single value without brackets is taken as a one-element argument list.
  EXPECT_EQ(Text("Format('%d', 5)"), "5");
  // Floats arrive as currency, four decimals.
  EXPECT_EQ(Text("Format('%.6f', [0.1234567])"), "0.123500");
  // ...and are rounded as those four decimals, not as the nearest double.
  EXPECT_EQ(Text("Format('%.2f|%.2f|%.3f', [2.675, 1.005, 1.0005])"), "2.68|1.01|1.001");
  // A dynamic array variable can stand in for the bracketed list.
  EXPECT_EQ(Text("var a: array of integer; begin SetLength(a, 2); a[0] := 3; a[1] := 4; "
                 "Result := Format('%d+%d', a); end;"),
            "3+4");
  // Script errors carry the same messages as direct calls.
  EXPECT_EQ(Cause("Format('%d %d', [1])"), "No argument for format '%d %d'");
  EXPECT_EQ(Cause("Format('%d', ['1'])"), "Format '%d' invalid or incompatible with argument");
}

// 2024-01-02 (a Tuesday) 03:04:05.006.
TDateTime Sample() { return EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 6); }

// Format and result in UTF-8, for the literals.
std::string Dt(const char* format, TDateTime value = Sample()) {
  // The format goes in as cp1251 and the result comes back in it, because the names are produced
  // in cp1251.
  return cp1251::ToUtf8(FormatDateTime(cp1251::FromUtf8(format), value));
}

TEST(DateFormat, NumbersNamesAndSeparators) {
  // Two-letter forms pad to two digits.
  EXPECT_EQ(Dt("dd.mm.yyyy hh:nn:ss"), "02.01.2024 03:04:05");
  // One-letter forms do not pad. z gives milliseconds as they are, and zzz always gives three
  // digits.
  EXPECT_EQ(Dt("d/m/yy h:n:s z zzz"), "2.1.24 3:4:5 6 006");
  // The weekday name comes out in lower case and the month name capitalised.
  EXPECT_EQ(Dt("dddd, d mmmm yyyy"), "вторник, 2 Январь 2024");
  EXPECT_EQ(Dt("ddd mmm"), "Вт янв");
  // Directive letters are read without regard to case.
  EXPECT_EQ(Dt("DDD MMM YYYY"), "Вт янв 2024");
  EXPECT_EQ(Dt("ddd dddd", EncodeDate(2024, 1, 7)), "Вс воскресенье");
  // Day 0, 1899-12-30, is a Saturday. Six days earlier, 1899-12-24, is a Sunday, so weekdays hold
  // for negative serials too.
  EXPECT_EQ(Dt("ddd", EncodeDate(1899, 12, 30)), "Сб");
  EXPECT_EQ(Dt("ddd", EncodeDate(1899, 12, 24)), "Вс");
  // Before day 0 the day shown and its weekday both take the whole part towards zero.
  EXPECT_EQ(Dt("dd dddd", -1.25), "29 пятница");
  EXPECT_EQ(Dt("mmmm mmm", EncodeDate(2024, 12, 31)), "Декабрь дек");
}

TEST(DateFormat, NamedFormatsMinutesAndTheTwelveHourClock) {
  // c gives the short date and, when there is a time, the long time.
  EXPECT_EQ(Dt("c"), "02.01.2024 03:04:05");
  EXPECT_EQ(Dt("c", EncodeDate(2024, 1, 2)), "02.01.2024");
  // Half a second past midnight still counts as no time, so c shows only the date.
  EXPECT_EQ(Dt("c", EncodeDate(2024, 1, 2) + EncodeTime(0, 0, 0, 500)), "02.01.2024");
  EXPECT_EQ(Dt(""), Dt("c"));
  // ddddd is the short date. dddddd is the long date, with the year mark after it.
  EXPECT_EQ(Dt("ddddd|dddddd"), "02.01.2024|2 Январь 2024 г.");
  EXPECT_EQ(Dt("t|tt"), "03:04|03:04:05");
  // mm directly after an hour means minutes; standing alone it means the month.
  EXPECT_EQ(Dt("hh:mm|h mm|mm"), "03:04|3 04|01");
  // Text in double or single quotes is copied as it stands, so 'mm' stays letters.
  EXPECT_EQ(Dt("yyyy \"г.\" 'mm' mm"), "2024 г. mm 01");
  const TDateTime afternoon = EncodeDate(2024, 1, 2) + EncodeTime(15, 30, 0);
  // Any am/pm directive puts every hour on the twelve-hour clock, so 15 becomes 03. am/pm keeps
  // the directive's case, A/P gives one letter, and AMPM gives nothing here.
  EXPECT_EQ(Dt("hh:nn am/pm|h A/P|hh AMPM", afternoon), "03:30 pm|3 P|03 ");
  // Midnight is 12 on the twelve-hour clock, and the second hh in the same format follows the
  // clock too.
  EXPECT_EQ(Dt("hh AM/PM|hh", EncodeDate(2024, 1, 2) + EncodeTime(0, 10, 0)), "12 AM|12");
  EXPECT_EQ(Dt("hh", afternoon), "15");
  // e and ee print the full year, g and gg print nothing, and an unknown letter is copied.
  EXPECT_EQ(Dt("e|ee|g|gg|x"), "2024|2024|||x");
  // An unclosed quote runs to the end of the format.
  EXPECT_EQ(Dt("'unclosed"), "unclosed");
}

TEST(DateFormat, ReadingAndOutOfRangeDates) {
  EXPECT_EQ(StrToDateTime("02.01.2024 03:04:05"), EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5));
  EXPECT_EQ(StrToDateTime("02.01.2024"), EncodeDate(2024, 1, 2));
  try {
    // A day that the month does not have is refused, and the message quotes the input.
    StrToDateTime("31.02.2024");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'31.02.2024' is not a valid date and time");
  }
  // An out-of-range serial or NaN throws instead of printing a year.
  EXPECT_THROW(FormatDateTime("yyyy", 1e10), EConvertError);
  EXPECT_THROW(FormatDateTime("yyyy", NAN), EConvertError);
}

TEST_F(ScriptFormat, DatesInScripts) {
  EXPECT_EQ(Text("FormatDateTime('dd.mm.yyyy hh:nn:ss', StrToDateTime('02.01.2024 03:04:05') + OneHour)"),
            "02.01.2024 04:04:05");
  EXPECT_EQ(Run("StrToDateTime('02.01.2024')").VarType(), varDate);
  EXPECT_EQ(Cause("StrToDateTime('x')"), "'x' is not a valid date and time");
  // Inside a script the out-of-range error reaches the caller as "Invalid date".
  EXPECT_EQ(Cause("FormatDateTime('yyyy', VarFromDateTime(10000000000.0))"), "Invalid date");
  EXPECT_EQ(Text("GetMonthLongRus(StrToDateTime('09.05.2024'), 1, True)"), "Мая");
}

}  // namespace
