// A test fixture with the program's databases freshly created in a
// temporary profile and opened as the global connection.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <string>
#include <vector>

#include "corelimits.h"
#include "sqlmgr.h"
#include "support/tempdir.h"

class FreshDatabase : public ::testing::Test {
 protected:
  TempDir dir;

  void SetUp() override { OpenDatabases(dir.File("Parlomix.db3"), dir.File("Gates.db3")); }
  void TearDown() override { CloseDatabases(); }

  TSQLiteDatabase& db() { return *Database; }

  // A gate with its caption and prefix ranges ("start-end" in `format`).
  void AddGate(const std::string& name, const std::string& caption,
               const std::vector<std::array<std::string, 3>>& ranges) {
    db().AddParamText(":Name", name);
    db().AddParamText(":Caption", caption);
    db().ExecSQL("INSERT INTO gates.Gate (Name, Class, Type, Caption, Version) VALUES (:Name, 'HTTP', 'SMS', :Caption, 1)");
    for (const auto& [start, end, format] : ranges) {
      db().AddParamText(":Name", name);
      db().AddParamText(":Start", start);
      db().AddParamText(":End", end);
      db().AddParamText(":Format", format);
      db().ExecSQL("INSERT INTO gates.GatePrefix (GateName, Format, PrefixStart, PrefixEnd) VALUES (:Name, :Format, :Start, :End)");
    }
  }
};

// A second copy of the program writing to the profile: `sql` runs on a connection of its own,
// which holds the write lock until the global connection waits for it, and commits then.
class OtherCopyWriting {
 public:
  OtherCopyWriting(const TempDir& dir, const std::string& sql) : db_(dir.File("Parlomix.db3")) {
    db_.ExecSQL("ATTACH DATABASE '" + dir.File("Gates.db3") + "' AS gates");
    db_.ExecSQL("BEGIN IMMEDIATE");
    db_.ExecSQL(sql);
    sqlite3_busy_handler(Database->Handle(), &CommitWhenWaitedFor, &db_);
  }
  ~OtherCopyWriting() { sqlite3_busy_timeout(Database->Handle(), kDatabaseBusyTimeoutMs); }

 private:
  static int CommitWhenWaitedFor(void* other, int) {
    auto& db = *static_cast<TSQLiteDatabase*>(other);
    return db.InTransaction() && sqlite3_exec(db.Handle(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  TSQLiteDatabase db_;
};
