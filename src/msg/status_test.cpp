// status_test.cpp - the status list: flags, keyed values, the cached folder
// values that make room, and the context operations over it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

// List - a status list buffer of the context's size holding Text
struct List {
  char text[kMGStatusListSize];
  explicit List(const std::string &initial) {
    // Bytes past the terminator are filled with 'Z' rather than zero, so a read or write beyond
    // the text would show in the result.
    std::memset(text, 'Z', sizeof text);
    // Copies the terminator too, so the initial text must be shorter than kMGStatusListSize.
    std::memcpy(text, initial.c_str(), initial.size() + 1);
  }
};

// Filler - flag entries "Fnnn," up to exactly Length characters
std::string Filler(size_t length) {
  std::string text;
  // Builds entries "F0,F1,F2,..." until the text reaches Length.
  for (int n = 0; text.size() < length; ++n) text += "F" + std::to_string(n) + ",";
  text.resize(length);
  // The last character is forced to a comma so the filler ends on an entry boundary. For example,
  // Filler(5) cuts "F0,F1," to "F0,F1" and then gives "F0,F,".
  if (text.back() != ',') text.back() = ',';
  return text;
}

TEST(MGSetStatusValue, AddsReplacesAndMakesRoom) {
  const std::string cached = "FSTO=to@example.org,FSSBJ=subject,";
  struct Case {
    const char *label;
    std::string list;
    const char *key;
    const char *value;
    int want;
    std::string want_list;
  };
  // The tests imply a 512-byte list, so 511 characters leave no room at all; nearly + cached is
  // also exactly 511.
  const std::string full = Filler(511);
  const std::string nearly = Filler(511 - cached.size());
  const std::string too_long(600, 'v');
  // A key found inside a longer key ("TO" in "FSTO=x") removes that whole entry. The old value is
  // removed first, so a 600-character value that cannot fit still leaves the list without "K".
  const Case cases[] = {
      {"empty list", "", "FSTO", "value", 1, "FSTO=value,"},
      {"set again: replaced, no second entry", "FSTO=value,", "FSTO", "other", 1, "FSTO=other,"},
      {"key case ignored on replace", "A,fsto=x,B,", "FSTO", "y", 1, "A,B,FSTO=y,"},
      {"list without a final comma gets one", "A=1", "B", "2", 1, "A=1,B=2,"},
      {"key inside a longer key: that whole entry goes", "A,FSTO=x,B,", "TO", "y", 1, "A,B,TO=y,"},
      {"full list without cached values: refused", full, "K", "v", 0, full},
      {"full list: cached values make room", nearly + cached, "K", "v", 1, nearly + "K=v,"},
      {"old value gone even when the new one does not fit", nearly + "K=old,", "K", too_long.c_str(), 0,
       nearly},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    List list(c.list);
    EXPECT_EQ(MGSetStatusValue(list.text, kMGStatusListSize, c.key, c.value), c.want);
    EXPECT_EQ(std::string(list.text), c.want_list);
    // Whatever happens, the text never grows past 511 characters.
    EXPECT_LE(std::strlen(list.text), 511u);
  }
}

TEST(MGSetStatusValue, RoomRuleAtTheLimit) {
  // The entry is written while the room exceeds key + value + 3.
  for (size_t value = 1; value < 8; ++value) {
    SCOPED_TRACE(value);
    const std::string base = Filler(500);
    List list(base);
    // A 500-character base in the 512-byte list leaves 512 - 500 - 1 = 11. Values up to 6 pass,
    // since 11 > 1 + 6 + 3 = 10, and value 7 is refused.
    const size_t room = kMGStatusListSize - base.size() - 1;  // 11
    const int want = room > 1 + value + 3 ? 1 : 0;
    EXPECT_EQ(MGSetStatusValue(list.text, kMGStatusListSize, "K", std::string(value, 'v').c_str()), want);
  }
}

TEST(MGUnSetStatusValue, Removal) {
  struct Case {
    const char *label;
    std::string list;
    const char *key;
    int want;
    std::string want_list;
  };
  // Only the first match is removed. A match inside "XB=1" takes that whole entry and leaves
  // "B=2". With no comma after the match, the list is cut but 0 is returned. A bare flag "B" has
  // no "=" and is not a value.
  const Case cases[] = {
      {"middle entry", "A=1,B=2,C=3,", "B", 1, "A=1,C=3,"},
      {"case ignored", "A=1,b=2,", "B", 1, "A=1,"},
      {"first place only", "B=1,B=2,", "B", 1, "B=2,"},
      {"inside a longer key: the whole entry", "A,XB=1,B=2,", "B", 1, "A,B=2,"},
      {"no comma after it: cut there", "A=1,B=2", "B", 0, "A=1,"},
      {"no comma after a longer key: cut at its entry", "A=1,XB=2", "B", 0, "A=1,"},
      {"absent", "A=1,", "B", 0, "A=1,"},
      {"a flag of that name is no value", "B,A=1,", "B", 0, "B,A=1,"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    List list(c.list);
    EXPECT_EQ(MGUnSetStatusValue(list.text, kMGStatusListSize, c.key), c.want);
    EXPECT_EQ(std::string(list.text), c.want_list);
  }
}

TEST(MGSetFlag, AddsOnceAndMakesRoom) {
  const std::string cached = "FSDT=20260101,IMAPDOTS=3,";
  struct Case {
    const char *label;
    std::string list;
    const char *flag;
    int want;
    std::string want_list;
  };
  const std::string full = Filler(511);
  const std::string nearly = Filler(511 - cached.size());
  // Setting a flag again removes it (case ignored) and appends it in the caller's case. In the
  // last case, "FSTO=x," (7) + 504 = 511 leaves room 0, which is not more than 4 + 2. Purging FSTO
  // frees 7, and 7 > 6 lets "SEEN," in.
  const Case cases[] = {
      {"empty list", "", "SEEN", 1, "SEEN,"},
      {"after a value without comma", "A=1", "flag", 1, "A=1,flag,"},
      {"set again moves it to the end", "SEEN,NEW,", "seen", 1, "NEW,seen,"},
      {"full list without cached values", full, "SEEN", 0, full},
      {"full list with cached values", nearly + cached, "SEEN", 1, nearly + "SEEN,"},
      {"list at 511 characters with one cached value at its front", "FSTO=x," + Filler(504), "SEEN", 1,
       Filler(504) + "SEEN,"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    List list(c.list);
    EXPECT_EQ(MGSetFlag(list.text, kMGStatusListSize, c.flag), c.want);
    EXPECT_EQ(std::string(list.text), c.want_list);
  }
}

TEST(MGUnsetFlag, Removal) {
  struct Case {
    const char *label;
    std::string list;
    const char *flag;
    int want;
    std::string want_list;
  };
  // Only a whole entry starting the list or after a comma is removed, and it must be followed by a
  // comma. A flag holding a comma, "A,B", removes "A,B,".
  const Case cases[] = {
      {"first entry", "SEEN,NEW,", "SEEN", 1, "NEW,"},
      {"after a comma, case ignored", "NEW,SEEN,", "seen", 1, "NEW,"},
      {"only a whole entry", "NEWSEEN,XSEEN,", "SEEN", 0, "NEWSEEN,XSEEN,"},
      {"needs its comma", "NEW,SEEN", "SEEN", 0, "NEW,SEEN"},
      {"flag with a comma", "A,B,C,", "A,B", 1, "C,"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    List list(c.list);
    EXPECT_EQ(MGUnsetFlag(list.text, kMGStatusListSize, c.flag), c.want);
    EXPECT_EQ(std::string(list.text), c.want_list);
  }
}

TEST(MGIsFlag, MatchingRules) {
  struct Case {
    const char *list;
    const char *flag;
    int want;
  };
  // The first entry is compared without case ("SEEN," / "seen" is 1), while later ones are found
  // with case ("NEW,SEEN," / "seen" is 0). A flag holding a comma needs no end after it, so
  // "X,A,BC," holds "A,B". A match preceded by "=" is not an entry.
  const Case cases[] = {
      {"NEW,SEEN,", "SEEN", 1},        {"NEW,SEENX,", "SEEN", 0},     {"SEEN,", "seen", 1},
      {"NEW,SEEN,", "seen", 0},        {"", "SEEN", 0},              {"SEEN", "SEEN", 1},
      {"XSEEN,SEEN", "SEEN", 1},       {"A=SEEN,", "SEEN", 0},       {"A,B,C,", "A,B", 1},
      {"X,A,BC,", "A,B", 1},           {"X,a,b,", "A,B", 0},         {"a,b,", "A,B", 1},
      {"FSTO=x,", "FSTO", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.flag);
    EXPECT_EQ(MGIsFlag(c.list, c.flag), c.want);
  }
}

TEST(MGPurgeCachedFolderValues, DropsTheNineAndNothingElse) {
  List list("SEEN,FSTO=a,FSFRM=b,K=1,FSSBJ=c,FSQRTN=d,FSALRM=e,FSDT=f,FSATT=g,FSPRTY=h,IMAPDOTS=2,NEW,");
  // All nine cached keys are removed in one pass; the flags and the unrelated "K=1" stay in place.
  EXPECT_EQ(MGPurgeCachedFolderValues(list.text, kMGStatusListSize), 9);
  EXPECT_STREQ(list.text, "SEEN,K=1,NEW,");
}

TEST(MGContextStatus, OperationsAndStatusResult) {
  MGContext ctx;
  ASSERT_EQ(MGInit(0, &ctx, nullptr, 0), kOk);
  EXPECT_EQ(MGSetMsgFlag(&ctx, "SEEN"), 1);
  EXPECT_EQ(ctx.StatusResult, 1);
  // StatusResult is set to 7 to show that MGSetMsgFlag leaves it alone when the flag is already
  // held; "seen" matches the first entry "SEEN" without case.
  ctx.StatusResult = 7;
  EXPECT_EQ(MGSetMsgFlag(&ctx, "seen"), 0) << "held already";
  EXPECT_EQ(ctx.StatusResult, 7) << "left alone when the flag is held";
  EXPECT_EQ(MGSetMsgStatusValue(&ctx, "FSTO", "x"), 1);
  EXPECT_EQ(MGSetMsgFlag(&ctx, "C"), 1);
  EXPECT_STREQ(ctx.StatusList, "SEEN,FSTO=x,C,");
  EXPECT_EQ(MGIsMsgFlag(&ctx, "C"), 1);

  char out[16];
  struct Get {
    const char *key;
    int want;
    const char *value;
  };
  // "TO" is found inside the key "FSTO=" and yields "x". An absent key returns 0 with Out emptied
  // from "junk".
  for (const Get &g : {Get{"FSTO", 1, "x"}, Get{"TO", 1, "x"}, Get{"FROM", 0, ""}}) {
    SCOPED_TRACE(g.key);
    std::strcpy(out, "junk");
    EXPECT_EQ(MGGetMsgStatusValue(&ctx, g.key, out, sizeof out), g.want);
    EXPECT_STREQ(out, g.value);
  }
  std::strcpy(ctx.StatusList, "A,B=1,C,");
  struct Nth {
    int n;
    int want;
    const char *entry;
  };
  // Entries count from 1; 0 and a number past the last entry return 0 and leave Out empty.
  for (const Nth &n : {Nth{0, 0, ""}, Nth{1, 1, "A"}, Nth{2, 1, "B=1"}, Nth{3, 1, "C"}, Nth{4, 0, ""}}) {
    SCOPED_TRACE(n.n);
    std::strcpy(out, "junk");
    EXPECT_EQ(MGGetMsgFlag(&ctx, n.n, out, sizeof out), n.want);
    EXPECT_STREQ(out, n.entry);
  }
  char small[3];
  // A 3-byte buffer holds "B=" and its terminator.
  EXPECT_EQ(MGGetMsgFlag(&ctx, 2, small, sizeof small), 1);
  EXPECT_STREQ(small, "B=") << "cut to the caller's size";

  EXPECT_EQ(MGUnsetMsgFlag(&ctx, "A"), 1);
  EXPECT_EQ(ctx.StatusResult, 1);
  // An absent key returns 0, and that 0 overwrites the StatusResult of 1 left by the previous
  // call.
  EXPECT_EQ(MGUnSetMsgStatusValue(&ctx, "Q"), 0);
  EXPECT_EQ(ctx.StatusResult, 0);
  EXPECT_STREQ(ctx.StatusList, "B=1,C,");
  MGRelease(0, &ctx, 0);
}

}  // namespace
