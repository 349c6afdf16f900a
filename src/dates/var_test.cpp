// var_test.cpp - typed values: creation, printing, comparison and conversions.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vex/codes.h"
#include "vex/dates.h"

namespace {

// Owns a value for one test and frees its text at the end.
struct Value {
  // Zero-initialised before VarCreate; copying is deleted so one owned text is never freed by two
  // wrappers.
  Var var = {};
  Value(int type, const void *data, const char *name = "v") { VarCreate(&var, name, type, data); }
  ~Value() { VarDestroy(&var); }
  Value(const Value &) = delete;
  Value &operator=(const Value &) = delete;
};

// VarCreate reads an integer from the bits of its data pointer, so numbers travel as pointers.
const void *Number(int n) { return reinterpret_cast<const void *>(static_cast<intptr_t>(n)); }

// VarPrint returns out, which becomes a std::string before the buffer goes out of scope.
std::string Print(const Var &var) {
  char out[kVarDateTextSize];
  return VarPrint(&var, out, sizeof out);
}

// Builds a date without parsing; the braces follow DateValue's member order, which begins with
// Day.
Var Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  Var var = {};
  var.Type = kVarDate;
  var.Value.Date = DateValue{d, y, mo, h, mi, s};
  return var;
}

// Sets only the type and the raw word, for types that print by name or by truth.
Var Truth(int type, uint32_t word) {
  Var var = {};
  var.Type = static_cast<uint8_t>(type);
  var.Value.Word = word;
  return var;
}

TEST(VarCreate, CopiesTheNameAndStoresTheValueByType) {
  Value text(kVarText, "hello", "greeting");
  EXPECT_STREQ(text.var.Name, "greeting");
  EXPECT_STREQ(text.var.Value.Text, "hello");
  Value number(kVarInteger, Number(-42));
  EXPECT_EQ(number.var.Value.Integer, -42);
  // The text is parsed into six fields and printed back in the canonical form.
  Value date(kVarDate, "2009-03-07 10:20:30");
  EXPECT_EQ(date.var.Type, kVarDate);
  EXPECT_EQ(Print(date.var), "2009-03-07 10:20:30");
  // A null text stays null rather than becoming an empty string.
  Value empty(kVarText, nullptr);
  EXPECT_EQ(empty.var.Value.Text, nullptr);
}

// A name of kVarNameSize - 1 characters fits with its NUL and returns 0; a longer one fills all
// kVarNameSize bytes without a terminator and returns kVarNameSize, hence the fixed-length
// compare.
TEST(VarCreate, ALongNameFillsTheFieldAndSaysSo) {
  const std::string fits(kVarNameSize - 1, 'n');
  const std::string too_long(kVarNameSize + 20, 'n');
  Var var = {};
  EXPECT_EQ(VarCreate(&var, fits.c_str(), kVarInteger, Number(1)), 0);
  EXPECT_EQ(std::string(var.Name), fits);
  EXPECT_EQ(VarCreate(&var, too_long.c_str(), kVarInteger, Number(1)), kVarNameSize);
  EXPECT_EQ(std::string(var.Name, kVarNameSize), too_long.substr(0, kVarNameSize));
  EXPECT_EQ(VarCreate(nullptr, "x", kVarInteger, Number(1)), kInvalidArgument);
}

TEST(VarPrint, WritesEveryTypeBounded) {
  struct Case {
    Var var;
    const char *want;
  };
  // Years are padded to four digits; each handle type prints its name whatever its word, another
  // type prints TRUE or FALSE by its word, and a null text prints <EMPTY-STRING>.
  const Case cases[] = {
      {Date(2009, 3, 7, 1, 2, 3), "2009-03-07 01:02:03"},
      {Date(9, 1, 2), "0009-01-02 00:00:00"},
      {Truth(kVarFileHandle, 7), "<FILE-HANDLE>"},
      {Truth(kVarMsgHandle, 0), "<MSG-HANDLE>"},
      {Truth(kVarFolderHandle, 0), "<FOLDER-HANDLE>"},
      {Truth(kVarListMemberDbHandle, 0), "<LISTMEMBERDB-HANDLE>"},
      {Truth(kVarListMemberHandle, 0), "<LISTMEMBER-HANDLE>"},
      {Truth(kVarVCardHandle, 0), "<VCARD-HANDLE>"},
      {Truth(kVarCalendarHandle, 0), "<CALENDAR-HANDLE>"},
      {Truth(11, 5), "TRUE"},
      {Truth(0, 0), "FALSE"},
      {Truth(kVarText, 0), "<EMPTY-STRING>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Print(c.var), c.want);
  }
  // Written as a subtraction because 2147483648 does not fit an int.
  Value number(kVarInteger, Number(-2147483647 - 1));
  EXPECT_EQ(Print(number.var), "-2147483648");
  char small[5];
  // Five bytes hold four characters and the NUL.
  EXPECT_STREQ(VarPrint(&number.var, small, sizeof small), "-214");
}

TEST(VarCompare, OrdersValuesOfOneTypeOnly) {
  Value a_text(kVarText, "apple");
  Value b_text(kVarText, "APPLE");
  Value c_text(kVarText, "banana");
  Value null_text(kVarText, nullptr);
  Value one(kVarInteger, Number(1));
  Value two(kVarInteger, Number(2));
  const Var early = Date(2009, 3, 7, 10, 0, 0);
  const Var late = Date(2009, 3, 7, 10, 0, 1);
  const Var next_year = Date(2010, 1, 1);
  struct Case {
    const char *what;
    const Var *a;
    const Var *b;
    int want;
  };
  // Texts compare without case and a null text sorts first; mixed types give -1 in both orders, so
  // the result is not symmetric there.
  const Case cases[] = {
      {"texts ignore case", &a_text.var, &b_text.var, 0},
      {"texts in order", &a_text.var, &c_text.var, -1},
      {"texts reversed", &c_text.var, &a_text.var, 1},
      {"null text first", &null_text.var, &a_text.var, -1},
      {"null text last", &a_text.var, &null_text.var, 1},
      {"two null texts", &null_text.var, &null_text.var, 0},
      {"integers", &two.var, &one.var, 1},
      {"equal integers", &one.var, &one.var, 0},
      {"dates by second", &early, &late, -1},
      {"dates by year", &next_year, &late, 1},
      {"text with date", &a_text.var, &early, -1},
      {"date with text", &early, &a_text.var, -1},
      {"integer with text", &one.var, &a_text.var, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VarCompare(c.a, c.b), c.want);
  }
  const Var handle = Truth(kVarFileHandle, 1);
  // A type other than text, integer or date gives -1 even against itself.
  EXPECT_EQ(VarCompare(&handle, &handle), -1);
}

TEST(VarMake, ConvertsBetweenTextIntegerAndDate) {
  struct Case {
    const char *what;
    int type;
    const void *data;
    const char *as_text;  // VarMakeString, then VarPrint
    int as_integer;       // VarMakeInteger of a fresh value
    const char *as_date;  // VarMakeDate of a fresh value, printed
  };
  // Text reaches an integer through strtoll's leading digits, clamped to the int32 range; a date
  // gives its Day; integer -5 as a date is day -5, corrected back into the previous year; an empty
  // text becomes null under VarMakeString.
  const Case cases[] = {
      {"number text", kVarText, "42abc", "42abc", 42, "0000-00-42 00:00:00"},
      {"true text", kVarText, "true", "true", 1, "0000-00-00 00:00:00"},
      {"false text", kVarText, "FALSE", "FALSE", 0, "0000-00-00 00:00:00"},
      {"date text", kVarText, "2009-03-07 10:20:30", "2009-03-07 10:20:30", 2009, "2009-03-07 10:20:30"},
      {"time only", kVarText, "10:20:30", "10:20:30", 10, "0000-00-00 10:20:30"},
      {"date only", kVarText, "2009-3-7", "2009-3-7", 2009, "2009-03-07 00:00:00"},
      {"empty text", kVarText, "", "<EMPTY-STRING>", 0, "0000-00-00 00:00:00"},
      {"null text", kVarText, nullptr, "<EMPTY-STRING>", 0, "0000-00-00 00:00:00"},
      {"huge number", kVarText, "99999999999", "99999999999", 2147483647, ""},
      {"integer", kVarInteger, Number(-5), "-5", -5, "-001-11-25 00:00:00"},
      {"date", kVarDate, "2009-03-07 10:20:30", "2009-03-07 10:20:30", 7, "2009-03-07 10:20:30"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each conversion works in place, so every step starts from a fresh Value.
    Value text(c.type, c.data);
    EXPECT_EQ(VarMakeString(&text.var), 0);
    EXPECT_EQ(text.var.Type, kVarText);
    EXPECT_EQ(Print(text.var), c.as_text);
    Value integer(c.type, c.data);
    EXPECT_EQ(VarMakeInteger(&integer.var), c.as_integer);
    EXPECT_EQ(integer.var.Type, kVarInteger);
    // The huge number case sets no date expectation, so its date step is left out.
    if (std::string(c.what) != "huge number") {
      Value date(c.type, c.data);
      EXPECT_EQ(VarMakeDate(&date.var), 0);
      EXPECT_EQ(date.var.Type, kVarDate);
      EXPECT_EQ(Print(date.var), c.as_date);
    }
  }
}

TEST(VarMake, APackedNumberTextIsADate) {
  // 2009 * 65536 + 3 * 256 + 7
  Value packed(kVarText, "131662599");
  // Unlike "42abc", which lands in the day field, this number prints as a whole date.
  VarMakeDate(&packed.var);
  EXPECT_EQ(Print(packed.var), "2009-03-07 00:00:00");
}

// For any other type a nonzero word becomes the text TRUE and a zero word a null text, never
// FALSE; as an integer a nonzero word is 1.
TEST(VarMake, TruthValuesBecomeTrueOrNothing) {
  Var set = Truth(20, 3);
  EXPECT_EQ(VarMakeString(&set), 0);
  EXPECT_STREQ(set.Value.Text, "TRUE");
  // The raw Var is not wrapped, so its new heap text is freed here.
  VarDestroy(&set);
  Var clear = Truth(kVarMsgHandle, 0);
  EXPECT_EQ(VarMakeString(&clear), 0);
  EXPECT_EQ(clear.Value.Text, nullptr);
  Var word = Truth(20, 9);
  EXPECT_EQ(VarMakeInteger(&word), 1);
}

TEST(VarCopy, DuplicatesTextsAndCopiesDates) {
  Value source(kVarText, "text", "source");
  Value target(kVarText, "old", "target");
  // VarReplace keeps the target's name and gives it its own copy of the text; VarCopy then takes
  // the name too.
  EXPECT_EQ(VarReplace(&source.var, &target.var), 0);
  EXPECT_STREQ(target.var.Name, "target");
  EXPECT_STREQ(target.var.Value.Text, "text");
  EXPECT_NE(target.var.Value.Text, source.var.Value.Text);
  EXPECT_EQ(VarCopy(&source.var, &target.var), 0);
  EXPECT_STREQ(target.var.Name, "source");
  const Var date = Date(2009, 3, 7, 10, 20, 30);
  EXPECT_EQ(VarReplace(&date, &target.var), 0);  // frees the old text
  EXPECT_EQ(Print(target.var), "2009-03-07 10:20:30");
  // Replacing a value with itself returns at once and leaves it unchanged.
  EXPECT_EQ(VarReplace(&target.var, &target.var), 0);
  EXPECT_EQ(Print(target.var), "2009-03-07 10:20:30");
}

}  // namespace
