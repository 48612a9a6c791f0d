/*
 * Counts sends per gate in the Stats table. Log raises today's row and the gate's all-time row,
 * whose Date is NULL, in one transaction. Cleanup drops old daily rows at most once per date. An
 * upload takes BuildReport's text, and PostDone with the same cutoff then has SetPosted mark
 * exactly the reported rows. Daily rows are keyed by Today, and the options Stats\LastCleanup and
 * Stats\LastPost record when cleanup and upload last ran.
 */
#include "stats.h"

#include <cmath>
#include <cstdio>

#include "datetime.h"
#include "options.h"
#include "sqlmgr.h"

namespace {

// Days a daily row is kept.
constexpr int kKeepDays = 60;
// Days between two uploads.
constexpr int kPostPeriodDays = 7;

// Keeps the whole days: 45000.75 becomes 45000.
TDateTime DateOf(TDateTime dt) { return std::floor(dt); }

// The daily row (today) or the all-time row (Date NULL) of a gate, raised by
// one send.
void IncrementRow(TSQLiteDatabase& db, const std::string& gateName, bool isError, bool allTime) {
  // The all-time row is found with "is NULL", since "=" never matches NULL in SQL.
  const std::string dateTest = allTime ? " is NULL" : "=:Date";
  const int64_t today = TStats::Today();
  auto bind = [&] {
    db.AddParamText(":Gate", gateName);
    if (!allTime) db.AddParamInt(":Date", today);
  };
  // bind runs before each statement, so the lookup and the update or insert each get their own
  // :Gate and, for a daily row, :Date.
  bind();
  bool exists = !db.GetStringValue("SELECT GateName FROM Stats Where GateName=:Gate AND Date" + dateTest).empty();
  bind();
  if (exists) {
    // A count at the top of SQLite's integers stays there: one more would
    // turn it into an inexact floating-point number.
    db.ExecSQL(std::string("UPDATE Stats SET ") +
               (isError ? "SendError=SendError+(SendError<9223372036854775807) "
                        : "SendCount=SendCount+(SendCount<9223372036854775807) ") +
               "WHERE GateName=:Gate AND Date" + dateTest);
    return;
  }
  // A new all-time row gets NULL as its Date. The new row counts this one send, e.g. a failure
  // inserts SendCount 0 and SendError 1, with Posted 0 so a daily row joins the next report.
  if (allTime) {
    db.AddParamNull(":Date");
  }
  db.AddParamInt(":SC", isError ? 0 : 1);
  db.AddParamInt(":EC", isError ? 1 : 0);
  db.AddParamInt(":Posted", 0);
  db.ExecSQL(
      "INSERT INTO Stats (Date,GateName, SendCount,SendError,Posted) Values(:Date,:Gate, :SC,:EC,:Posted)");
}

}  // namespace

int64_t TStats::Today() { return DateTimeToUnix(DateOf(Now())); }

bool TStats::Log(const std::string& gateName, bool isError) {
  // Both rows change together or not at all; the result is RunInDatabaseTransaction's.
  return RunInDatabaseTransaction([&](TSQLiteDatabase& db) {
    IncrementRow(db, gateName, isError, false);
    IncrementRow(db, gateName, isError, true);
  });
}

void TStats::Cleanup() {
  TDateTime now = Now();
  // Runs only once a day has passed since the stored date. With LastCleanup at day 100, time 100.9
  // gives 99.9, which is not later, while 101.2 gives 100.2 and runs.
  if (!(now - 1 > Options->ReadDateTime("Stats\\LastCleanup"))) return;
  TSQLiteDatabase& db = CurrentDatabase();
  // Cutoff is today's midnight minus 60 days; the NULL test spares the all-time rows.
  db.AddParamInt(":MinDate", DateTimeToUnix(DateOf(now) - kKeepDays));
  db.ExecSQL("DELETE FROM Stats WHERE Date is not NULL AND Date<:MinDate");
  Options->WriteDateTime("Stats\\LastCleanup", DateOf(now));
}

bool TStats::IsPostDue() {
  // With LastPost on day 100, day 107 gives 100, which is not due, and day 108 gives 101, which
  // is.
  return DateOf(Now()) - kPostPeriodDays > DateOf(Options->ReadDateTime("Stats\\LastPost"));
}

std::string TStats::BuildReport(int64_t cutoff) {
  TSQLiteDatabase& db = CurrentDatabase();
  db.AddParamInt(":Date", cutoff);
  auto table =
      db.GetUniTable("SELECT Date, GateName, SendCount,SendError FROM Stats WHERE Posted=0 AND Date is not NULL AND "
                     "Date<:Date");
  std::string report;
  for (; !table->Eof(); table->Next()) {
    // Empty when no row qualifies; the separator goes before every line but the first.
    if (!report.empty()) report += "\r\n";
    report += std::to_string(table->FieldAsInteger(0)) + "," + table->FieldAsString(1) + "," +
              std::to_string(table->FieldAsInteger(2)) + "," + std::to_string(table->FieldAsInteger(3));
  }
  return report;
}

void TStats::SetPosted(int64_t cutoff) {
  TSQLiteDatabase& db = CurrentDatabase();
  db.AddParamInt(":Date", cutoff);
  db.ExecSQL("UPDATE Stats SET Posted = 1 WHERE Posted=0 AND Date is not NULL AND Date<:Date");
}

void TStats::PostDone(bool success, int64_t cutoff) {
  // A failed upload leaves the rows unposted, so they are reported again, and LastPost unchanged,
  // so IsPostDue stays true.
  if (!success) return;
  SetPosted(cutoff);
  Options->WriteDateTime("Stats\\LastPost", DateOf(Now()));
}
