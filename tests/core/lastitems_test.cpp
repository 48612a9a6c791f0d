/*
 * Tests TLastItems, which keeps recent subjects and signatures per class in the database that
 * FreshDatabase creates. A fresh database holds ten subjects and no signatures. Add puts a text on
 * top and trims its class to the limit set by SetMaxCount, where 0 means no trimming. Load appends
 * a class newest first and returns the list's size. The limits are static, so the fixture resets
 * both to 0 before the databases close.
 */
#include "lastitems.h"

#include <gtest/gtest.h>

#include "core/fresh_database.h"
#include "cp1251.h"

namespace {

class LastItems : public FreshDatabase {
 protected:
  void TearDown() override {
    TLastItems::SetMaxCount(TLastItems::kSignature, 0);
    TLastItems::SetMaxCount(TLastItems::kSubject, 0);
    FreshDatabase::TearDown();
  }
  // Loads into an empty list, so the result is the class alone.
  std::vector<std::string> Load(int itemClass) {
    std::vector<std::string> list;
    TLastItems::Load(itemClass, list);
    return list;
  }
};

TEST_F(LastItems, RefreshMovesToTheTopWithoutTrimming) {
  std::vector<std::string> subjects = Load(TLastItems::kSubject);
  ASSERT_EQ(subjects.size(), 10u);
  EXPECT_EQ(subjects.front(), "Без темы"_cp);
  EXPECT_TRUE(Load(TLastItems::kSignature).empty());

  TLastItems::SetMaxCount(TLastItems::kSubject, 5);
  // This subject is already stored, so Add only moves it to the top, and all ten stay although the
  // limit is 5.
  ASSERT_TRUE(TLastItems::Add(TLastItems::kSubject, "Где же ты?"_cp));
  subjects = Load(TLastItems::kSubject);
  ASSERT_EQ(subjects.size(), 10u);
  EXPECT_EQ(subjects[0], "Где же ты?"_cp);
  EXPECT_EQ(subjects[1], "Без темы"_cp);

  // A new one trims the class to its maximum, oldest first.
  ASSERT_TRUE(TLastItems::Add(TLastItems::kSubject, "Новая тема"_cp));
  // A text not stored before is added, and the class is trimmed to 5.
  EXPECT_EQ(Load(TLastItems::kSubject), (std::vector<std::string>{"Новая тема"_cp, "Где же ты?"_cp, "Без темы"_cp,
                                                                   "С праздником!"_cp, "Поздравляю!"_cp}));

  // Load appends and counts what the list holds afterwards.
  std::vector<std::string> list = {"kept"};
  // 1 kept entry plus 5 loaded gives 6.
  EXPECT_EQ(TLastItems::Load(TLastItems::kSubject, list), 6);
  EXPECT_EQ(list[0], "kept");
}

TEST_F(LastItems, TrimKeepsTheNewestWithinOneSecond) {
  TLastItems::SetMaxCount(TLastItems::kSignature, 30);
  // 31 adds land within about a second, yet the trim must still drop sig1 and keep the order of
  // addition.
  for (int i = 1; i <= 31; ++i) ASSERT_TRUE(TLastItems::Add(TLastItems::kSignature, "sig" + std::to_string(i)));
  std::vector<std::string> signatures = Load(TLastItems::kSignature);
  ASSERT_EQ(signatures.size(), 30u);
  EXPECT_EQ(signatures.front(), "sig31");
  EXPECT_EQ(signatures.back(), "sig2");
  // The other class is not touched by this class's limit.
  EXPECT_EQ(Load(TLastItems::kSubject).size(), 10u);

  TLastItems::SetMaxCount(TLastItems::kSignature, 0);
  for (int i = 32; i <= 45; ++i) ASSERT_TRUE(TLastItems::Add(TLastItems::kSignature, "sig" + std::to_string(i)));
  // With the limit back at 0, the 14 new items join the 30 untrimmed: 44.
  EXPECT_EQ(Load(TLastItems::kSignature).size(), 44u);
}

TEST_F(LastItems, AnItemAddedByASecondCopyMeanwhileIsWaitedFor) {
  {
    // The other connection holds the write lock with 'A' at time 1 in class 0, which the final
    // Load shows is kSignature. Add waits, the busy handler commits 'A', and 'B' follows as the
    // newer item.
    OtherCopyWriting other(dir, "INSERT INTO LastItems (ItemClass,ItemText,LastUseTime) VALUES (0,'A',1)");
    EXPECT_TRUE(TLastItems::Add(TLastItems::kSignature, "B"));
  }
  EXPECT_EQ(Load(TLastItems::kSignature), (std::vector<std::string>{"B", "A"}));
}

TEST_F(LastItems, ATextBelongsToOneClass) {
  ASSERT_TRUE(TLastItems::Add(TLastItems::kSignature, "Вася"_cp));
  // The same text cannot join a second class. The failed Add leaves no transaction open and
  // changes neither class.
  EXPECT_FALSE(TLastItems::Add(TLastItems::kSubject, "Вася"_cp));
  EXPECT_FALSE(db().InTransaction());
  EXPECT_EQ(Load(TLastItems::kSubject).size(), 10u);
  EXPECT_EQ(Load(TLastItems::kSignature), std::vector<std::string>{"Вася"_cp});

  // Deleting under the wrong class leaves the item in place.
  TLastItems::Delete(TLastItems::kSubject, "Вася"_cp);
  EXPECT_EQ(Load(TLastItems::kSignature).size(), 1u);
  TLastItems::Delete(TLastItems::kSignature, "Вася"_cp);
  EXPECT_TRUE(Load(TLastItems::kSignature).empty());
}

}  // namespace
