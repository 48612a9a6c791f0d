// Gate import into a fresh database: version rules, what survives a
// re-import, prefixes, deletion and take-over, failures rolled back per
// gate, packages, and script compaction.
#include "importgate.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cp1251.h"
#include "gatelimits.h"
#include "import_support.h"
#include "options.h"

namespace {

// Fixture for every import test below. Import, ImportPackage, Rows, Count, Text, db() and failures
// come from ImportDatabase. As the expected strings show, Rows joins a row's columns with "|" and
// ends each row with ";".
class GateImport : public ImportDatabase {};

// Builds a gate with only its name, version and caption set. A nullopt version leaves the version
// attribute out. Every other part keeps GateXml's defaults, which import without error; the
// failure cases show the prefix list, info and classprops must all be present.
GateXml Versioned(const std::string& name, std::optional<std::string> version, const std::string& caption = "c") {
  GateXml gate;
  gate.name = name;
  gate.version = std::move(version);
  gate.caption = caption;
  return gate;
}

// Dumps all three gate tables as one string, ordering GateParam so that equal contents always give
// equal text. It is compared before and after a failed import to prove nothing was written.
std::string Snapshot(GateImport& t) {
  return t.Rows("SELECT * FROM Gate") + t.Rows("SELECT * FROM GatePrefix") +
         t.Rows("SELECT * FROM GateParam ORDER BY ParamClass, ParamName");
}

}  // namespace

// A stored 5 makes an unforced 5 and 4 into skips, with Import still returning true and no failure
// recorded. Only a larger number replaces the gate.
TEST_F(GateImport, OnlyANewerVersionReplacesAGateUnlessForced) {
  EXPECT_TRUE(Import(Versioned("G", "5", "five")));
  EXPECT_EQ(Rows("SELECT Caption, Version FROM Gate"), "five|5;");
  // The same or an older version is skipped, and a skip is a success.
  EXPECT_TRUE(Import(Versioned("G", "5", "again")));
  EXPECT_TRUE(Import(Versioned("G", "4", "older")));
  EXPECT_EQ(Rows("SELECT Caption, Version FROM Gate"), "five|5;");
  // The blanks around the number are ignored: " 6 " counts as 6, which is above 5, so the caption
  // changes.
  EXPECT_TRUE(Import(Versioned("G", " 6 ", "six")));
  EXPECT_EQ(Rows("SELECT Caption FROM Gate"), "six;");
  // The second argument forces the import, so the lower 3 overwrites 5 and the stored version goes
  // down to 3.
  EXPECT_TRUE(Import(Versioned("G", "3", "forced"), true));
  EXPECT_EQ(Rows("SELECT Caption, Version FROM Gate"), "forced|3;");
  EXPECT_TRUE(failures.empty());
}

// For a gate not yet stored, version "0", no version and the non-number "five" are each skipped
// without failing, so the table stays empty. A forced import takes a gate with no version.
TEST_F(GateImport, ANewGateNeedsVersionOneOrMoreUnlessForced) {
  EXPECT_TRUE(Import(Versioned("Zero", "0")));
  EXPECT_TRUE(Import(Versioned("None", std::nullopt)));
  EXPECT_TRUE(Import(Versioned("Word", "five")));
  EXPECT_EQ(Count("SELECT count(*) FROM Gate"), 0);
  EXPECT_TRUE(Import(Versioned("One", "1")));
  EXPECT_TRUE(Import(Versioned("None", std::nullopt), true));
  // Without a version the stored text is empty, and the gate is replaced
  // by any numbered version later.
  EXPECT_EQ(Rows("SELECT Name, typeof(Version), Version FROM Gate ORDER BY Name"), "None|text|;One|integer|1;");
  // The stored empty text ranks below 1, so an unforced version 1 replaces the versionless gate.
  EXPECT_TRUE(Import(Versioned("None", "1", "numbered")));
  EXPECT_EQ(Text("SELECT Caption FROM Gate WHERE Name='None'"), "numbered");
}

// Checks that the Gate row stores the element's texts decoded, with Class defaulting to HTTP and
// Disabled to 0.
TEST_F(GateImport, TheGateRowTakesTheElementsTexts) {
  GateXml gate = Versioned("MTS", "2", "МТС Россия & Co"_cp);
  gate.caption = "МТС Россия &amp; Co"_cp;
  gate.type = "MMS";
  gate.priority = "25";
  ASSERT_TRUE(Import(gate));
  EXPECT_EQ(Rows("SELECT Name, Caption, Class, Type, Version, Priority, Disabled FROM Gate"),
            "MTS|МТС Россия & Co|HTTP|MMS|2|25|0;"_cp);
  // Reuses the same element under a new name with the priority element removed, which gives a
  // second row.
  gate.name = "NoPriority";
  gate.priority.reset();
  ASSERT_TRUE(Import(gate));
  // Count reads -1 for this row, which the test takes as the priority left unset rather than given
  // a value.
  EXPECT_EQ(Count("SELECT Priority FROM Gate WHERE Name='NoPriority'"), -1);
}

// ParamClass 0 holds info values, 1 classprops values and 2 stored values, as the expected rows
// show. A forced older import must rewrite classes 0 and 1 but leave class 2, the Disabled switch
// and other gates alone.
TEST_F(GateImport, AForcedOlderVersionKeepsDisabledAndStoredValues) {
  GateXml gate = Versioned("G", "5");
  gate.info = "<A>old</A>";
  gate.classprops = "<S>old</S>";
  ASSERT_TRUE(Import(gate));
  // Simulates the user's changes: the gate switched off, two stored values, and a row of another
  // gate to check that the rewrite touches only G's rows.
  db().ExecSQL("UPDATE Gate SET Disabled=1");
  db().ExecSQL("INSERT INTO GateParam VALUES ('G', 'CaptchaScale', 2, '2')");
  db().ExecSQL("INSERT INTO GateParam VALUES ('G', 'DontCheckDelivery', 2, 'True')");
  db().ExecSQL("INSERT INTO GateParam VALUES ('Other', 'A', 0, 'other')");

  GateXml older = Versioned("G", "3", "older");
  older.info = "<B>new</B>";
  older.classprops = "<T>new</T>";
  // The older element's own prefix list replaces the default one, so only 7903 is left.
  older.prefixes = "<p start=\"7903\"/>";
  ASSERT_TRUE(Import(older, true));
  EXPECT_EQ(Rows("SELECT Caption, Version, Disabled FROM Gate"), "older|3|1;");
  EXPECT_EQ(Rows("SELECT ParamName, ParamClass, ParamValue FROM GateParam WHERE GateName='G' "
                 "ORDER BY ParamClass, ParamName"),
            "B|0|new;T|1|new;CaptchaScale|2|2;DontCheckDelivery|2|True;");
  EXPECT_EQ(Rows("SELECT PrefixStart FROM GatePrefix"), "7903;");
  EXPECT_EQ(Count("SELECT count(*) FROM GateParam WHERE GateName='Other'"), 1);

  // An ordinary update keeps the user's switch as well.
  ASSERT_TRUE(Import(Versioned("G", "9", "newer")));
  EXPECT_EQ(Rows("SELECT Caption, Disabled FROM Gate"), "newer|1;");
}

// Element names and comments are not examined, so every element in the list becomes a prefix row.
// An absent end copies the start, an absent format becomes 1.3.7, and an absent or non-numeric tag
// becomes 0. An empty end or format stays empty. So "+ 7916" gives 7916|7916|1.3.7|0. The bare
// <y/> gives an empty start, its end copied from it, and the defaults.
TEST_F(GateImport, PrefixesKeepDigitsOnlyAndTakeTheirDefaults) {
  GateXml gate;
  gate.prefixes =
      "<prefix start=\"+ 7916\"/>\r\n"
      "    <!-- names are not examined -->\r\n"
      "    <range start=\"7-903\" end=\"(7) 909\" format=\"1.3.6\" tag=\"3\"/>\r\n"
      "    <x start=\"8\" end=\"\" format=\"\" tag=\"abc\"/><y/>";
  ASSERT_TRUE(Import(gate));
  EXPECT_EQ(Rows("SELECT PrefixStart, PrefixEnd, Format, Tag FROM GatePrefix ORDER BY rowid"),
            "7916|7916|1.3.7|0;7903|7909|1.3.6|3;8|||0;||1.3.7|0;");
}

// Info values are stored as written once entities are decoded (&amp; becomes &), blanks, CR, LF
// and tabs included. Classprops values go through CompactGateScript, and CDATA is taken as raw
// text, so its "<" survives. Rowid order shows the rows follow document order.
TEST_F(GateImport, InformationAsWrittenAndScriptsCompacted) {
  GateXml gate;
  gate.info = "<Url>http://x/?a=1&amp;b=2  c</Url><Note>  two  blanks\r\n\tand a tab</Note>";
  gate.classprops = "<Init>eval(\r\n\tx  :=  'a  b';\r\n)</Init><Empty/><Raw><![CDATA[if a<b then  x]]></Raw>";
  ASSERT_TRUE(Import(gate));
  EXPECT_EQ(Rows("SELECT ParamName, ParamClass, ParamValue FROM GateParam ORDER BY rowid"),
            "Url|0|http://x/?a=1&b=2  c;Note|0|  two  blanks\r\n\tand a tab;"
            "Init|1|eval(\r\nx := 'a  b';\r\n);Empty|1|;Raw|1|if a<b then x;");
}

TEST_F(GateImport, DeleteInAnyCaseRemovesTheGateButNotItsStoredValues) {
  // The loop covers three spellings of the action to show that its case is ignored. Each pass
  // rebuilds the same starting state: G is new again after the last pass deleted it, and
  // re-importing Other at 1 is a skip.
  for (const char* action : {"delete", "DELETE", "Delete"}) {
    ASSERT_TRUE(Import(Versioned("G", "7")));
    ASSERT_TRUE(Import(Versioned("Other", "1")));
    db().ExecSQL("INSERT INTO GateParam VALUES ('G', 'CaptchaScale', 2, '2')");
    // No version test, and no parts needed.
    GateXml removal = Versioned("G", std::nullopt);
    // Only the action attribute is given, and every part is removed, since a deletion checks
    // neither version nor parts.
    removal.attributes = std::string("action=\"") + action + "\"";
    removal.prefixes.reset();
    removal.info.reset();
    removal.classprops.reset();
    EXPECT_TRUE(Import(removal)) << action;
    EXPECT_EQ(Rows("SELECT Name FROM Gate"), "Other;") << action;
    EXPECT_EQ(Rows("SELECT GateName FROM GatePrefix"), "Other;") << action;
    // G's class 0 and 1 rows go with the gate, but its class 2 stored value is kept.
    EXPECT_EQ(Rows("SELECT GateName, ParamClass FROM GateParam ORDER BY GateName, ParamClass"), "G|2;Other|0;Other|1;")
        << action;
    // Clears the kept stored value so that the next pass, which inserts it again, again finds a
    // single G|2 row.
    db().ExecSQL("DELETE FROM GateParam WHERE ParamClass=2");
  }
  // "deleted" is not the delete action. The element imports as an ordinary new gate at version 1.
  GateXml notDelete = Versioned("G", "1");
  notDelete.attributes = "action=\"deleted\"";
  EXPECT_TRUE(Import(notDelete));
  EXPECT_EQ(Count("SELECT count(*) FROM Gate WHERE Name='G'"), 1);
}

// A delete carrying replacegate rewrites GateName in History and PhoneBook from the deleted name
// to the new one. A plain delete leaves those rows alone, and no gate is created under the new
// name.
TEST_F(GateImport, ReplaceGateMovesHistoryAndContactsToTheNewName) {
  ASSERT_TRUE(Import(Versioned("Old", "1")));
  ASSERT_TRUE(Import(Versioned("Kept", "1")));
  for (const char* gate : {"Old", "Old", "Kept"}) {
    // Queues the :Gate value for the next ExecSQL. This makes two history rows for Old and one for
    // Kept.
    db().AddParamText(":Gate", gate);
    db().ExecSQL("INSERT INTO History (DATETIME, GateName, Phone) VALUES (1, :Gate, '79161234567')");
  }
  db().ExecSQL("INSERT INTO PhoneBook (Name, Phone, GateName) VALUES ('Ann', '7916', 'Old')");
  db().ExecSQL("INSERT INTO PhoneBook (Name, Phone, GateName) VALUES ('Bob', '7903', 'Kept')");

  GateXml keep = Versioned("Kept", std::nullopt);
  keep.attributes = "action=\"delete\"";
  ASSERT_TRUE(Import(keep));
  EXPECT_EQ(Rows("SELECT GateName FROM History ORDER BY ID"), "Old;Old;Kept;");

  GateXml replace = Versioned("Old", std::nullopt);
  // The apostrophe in the new name must reach both tables intact.
  replace.attributes = "action=\"delete\" replacegate=\"New O'Gate\"";
  ASSERT_TRUE(Import(replace));
  EXPECT_EQ(Rows("SELECT GateName FROM History ORDER BY ID"), "New O'Gate;New O'Gate;Kept;");
  EXPECT_EQ(Rows("SELECT Name, GateName FROM PhoneBook ORDER BY ID"), "Ann|New O'Gate;Bob|Kept;");
  EXPECT_EQ(Count("SELECT count(*) FROM Gate"), 0);
}

// Every case must fail whether forced or not, record exactly one message containing the case's
// key, leave all three tables as they were and leave no transaction open.
TEST_F(GateImport, AGateWithoutNameOrAPartFailsAndRollsBack) {
  GateXml base = Versioned("G", "1", "base");
  base.info = "<A>1</A>";
  ASSERT_TRUE(Import(base));
  std::string before = Snapshot(*this);

  struct Case {
    const char* missing;
    GateXml gate;
  };
  std::vector<Case> cases;
  GateXml noName = Versioned("G", "2");
  noName.withName = false;
  cases.push_back({"name", noName});
  cases.push_back({"name", Versioned("", "2")});
  // Written again into every row of the gate, a name has a length limit.
  cases.push_back({"255", Versioned(std::string(kMaxGateNameLength + 1, 'N'), "2")});
  GateXml deleteWithoutName = noName;
  deleteWithoutName.attributes = "action=\"delete\"";
  cases.push_back({"name", deleteWithoutName});
  // Adds one case per part, each with that part removed. The key is picked by comparing the member
  // pointer.
  for (auto part : {&GateXml::prefixes, &GateXml::info, &GateXml::classprops}) {
    GateXml gate = Versioned("G", "2", "changed");
    (gate.*part).reset();
    cases.push_back({part == &GateXml::prefixes ? "prefixlist" : part == &GateXml::info ? "info" : "classprops", gate});
  }
  for (const Case& c : cases) {
    for (bool force : {false, true}) {
      // Cleared on each pass, so that a size of 1 counts only this import's message.
      failures.clear();
      EXPECT_FALSE(Import(c.gate, force)) << c.missing;
      ASSERT_EQ(failures.size(), 1u) << c.missing;
      EXPECT_NE(failures[0].find(c.missing), std::string::npos) << failures[0];
      EXPECT_EQ(Snapshot(*this), before) << c.missing;
      // The rollback must also end the transaction the import opened.
      EXPECT_FALSE(db().InTransaction());
    }
  }
  // A name exactly at the limit is accepted.
  EXPECT_TRUE(Import(Versioned(std::string(kMaxGateNameLength, 'N'), "1")));
}

TEST_F(GateImport, ADatabaseFailureRollsTheWholeGateBack) {
  ASSERT_TRUE(Import(Versioned("G", "1", "base")));
  std::string gate = Rows("SELECT * FROM Gate") + Rows("SELECT * FROM GatePrefix");
  // The gate row and prefix deletion run before the statement that fails.
  db().ExecSQL("DROP TABLE gates.GateParam");
  // Version 2 is newer, so the update path runs and writes the "changed" caption. That caption
  // would show in the comparison if the rollback did not happen.
  EXPECT_FALSE(Import(Versioned("G", "2", "changed")));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("GateParam"), std::string::npos) << failures[0];
  EXPECT_EQ(Rows("SELECT * FROM Gate") + Rows("SELECT * FROM GatePrefix"), gate);
  // Nothing queued for the failed statement leaks into the next one.
  EXPECT_TRUE(db().Params().empty());
}

// With a transaction already open, the import throws instead of recording a failure. After the
// caller's rollback no gate is left.
TEST_F(GateImport, AnOpenTransactionIsRaisedToTheCaller) {
  db().BeginTransaction();
  EXPECT_THROW(Import(Versioned("G", "1")), ESQLiteException);
  db().Rollback();
  EXPECT_EQ(Count("SELECT count(*) FROM Gate"), 0);
  EXPECT_TRUE(failures.empty());
}

// A package is imported gate by gate. Each gate that succeeded stays, the first failure stops the
// rest, and the package version is then neither stored nor applied.
TEST_F(GateImport, APackageStopsAtItsFirstFailingGateAndKeepsItsVersion) {
  // ProgramVersion is global state, so it is reset for a known start.
  ProgramVersion.GatesVersion = 0;
  std::vector<GateXml> gates;
  for (int i = 1; i <= 5; ++i) gates.push_back(Versioned("G" + std::to_string(i), "1"));
  // The third gate loses its info part, so G1 and G2 commit, G3 fails and G4 and G5 are never
  // tried. That leaves one prefix row for each of the two committed gates.
  gates[2].info.reset();
  EXPECT_FALSE(ImportPackage(PackageXml(gates, "42")));
  EXPECT_EQ(Rows("SELECT Name FROM Gate ORDER BY Name"), "G1;G2;");
  EXPECT_EQ(Count("SELECT count(*) FROM GatePrefix"), 2);
  EXPECT_EQ(Text("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'"), "0");
  EXPECT_EQ(ProgramVersion.GatesVersion, 0);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("G3"), std::string::npos);

  gates[2].info = "<A>1</A>";
  // G1 and G2 are now skips, and G3 to G5 are new, so the whole package succeeds and its version
  // 42 is stored and applied.
  EXPECT_TRUE(ImportPackage(PackageXml(gates, "42")));
  EXPECT_EQ(Rows("SELECT Name FROM Gate ORDER BY Name"), "G1;G2;G3;G4;G5;");
  EXPECT_EQ(Text("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'"), "42");
  EXPECT_EQ(ProgramVersion.GatesVersion, 42);
  // Every gate skipped as not newer still makes a successful package.
  EXPECT_TRUE(ImportPackage(PackageXml(gates, "43")));
  EXPECT_EQ(ProgramVersion.GatesVersion, 43);
  // 3000000000 is above 2147483647, so GatesVersion must hold values beyond a 32-bit signed int.
  EXPECT_TRUE(ImportPackage(PackageXml(gates, "3000000000")));
  EXPECT_EQ(ProgramVersion.GatesVersion, 3000000000);
}

// Quotes and SQL text in names, captions, values and the package version must be stored exactly as
// given.
TEST_F(GateImport, PackageValuesAreBoundAsTheyAre) {
  std::string hostile = "7'); DROP TABLE gates.Gate; --";
  GateXml gate = Versioned("O'Brien \"x\"", "1", "it's");
  gate.info = "<Q>'); DELETE FROM Gate; --</Q>";
  EXPECT_TRUE(ImportPackage(PackageXml({gate}, hostile)));
  EXPECT_EQ(Text("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'"), hostile);
  EXPECT_EQ(Rows("SELECT Name, Caption FROM Gate"), "O'Brien \"x\"|it's;");
  EXPECT_EQ(Text("SELECT ParamValue FROM GateParam WHERE ParamName='Q'"), "'); DELETE FROM Gate; --");
  // The applied version takes only the leading number, 7, from "7'); ...", while the stored text
  // keeps the whole string.
  EXPECT_EQ(ProgramVersion.GatesVersion, 7);

  // No version attribute: the stored version is empty text.
  EXPECT_TRUE(ImportPackage(PackageXml({}, std::nullopt)));
  // One Config row whose value is empty, and the applied version drops to 0.
  EXPECT_EQ(Rows("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'"), ";");
  EXPECT_EQ(ProgramVersion.GatesVersion, 0);
}

// The gate's own import has already committed, so it stays, but the failed write of the package
// version makes the package fail and names the table.
TEST_F(GateImport, AFailedVersionWriteFailsThePackage) {
  db().ExecSQL("DROP TABLE gates.Config");
  EXPECT_FALSE(ImportPackage(PackageXml({Versioned("G", "1")}, "5")));
  EXPECT_EQ(Count("SELECT count(*) FROM Gate"), 1);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Config"), std::string::npos);
}

// Outside single-quoted literals, tabs are removed and each run of blanks becomes one blank.
// Inside a literal nothing changes. A doubled quote stays inside its literal, and an unclosed
// quote keeps the rest of the text as it is. CR and LF are not blanks, so the runs on each side of
// a line break shrink on their own. The empty string stays empty.
TEST(CompactGateScript, TabsAndRepeatedBlanksGoOutsideLiterals) {
  const std::pair<const char*, const char*> cases[] = {
      {"a \t b", "a  b"},  // the blank after a dropped tab stays
      {"word  word", "word word"},
      {"x :=   'a  b';", "x := 'a  b';"},
      {"x\t:=\t'\t'", "x:='\t'"},
      {"  lead", " lead"},
      {"'it''s  a'  b", "'it''s  a' b"},
      {"a   \r\n   b", "a \r\n b"},
      {"'open  quote", "'open  quote"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CompactGateScript(in), out) << in;
}
