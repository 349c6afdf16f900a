// escape_test.cpp - the tables, escaping and character references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vex/html.h"

namespace {

// Each table is counted by walking to its sentinel row: a NUL Character, a null Name, or a Number
// of -1. Adding or removing a row changes these totals, so the expected counts must change with
// it.
TEST(HtmlTables, RowsAndTerminators) {
  int escapes = 0;
  while (TextToHTMLConversionStrings[escapes].Character != '\0') ++escapes;
  EXPECT_EQ(escapes, 13);
  for (int i = 0; i < escapes; ++i) {
    // Each escape row stores its replacement's length next to the text. This loop checks that
    // every stored Length equals strlen of its Replacement, so a hand-written count cannot drift
    // from its string.
    EXPECT_EQ(static_cast<int>(strlen(TextToHTMLConversionStrings[i].Replacement)),
              TextToHTMLConversionStrings[i].Length);
  }
  int names = 0;
  while (HTMLToTextConversionStrings[names].Name != nullptr) ++names;
  EXPECT_EQ(names, 103);
  // The euro row comes last, after the Latin-1 run, and maps to 128. That is the windows-1252 code
  // that html_to_text.cpp's put_latin1 converts from.
  EXPECT_STREQ(HTMLToTextConversionStrings[102].Name, "euro");
  EXPECT_EQ(HTMLToTextConversionStrings[102].Character, 128);
  // The Latin-1 names run in code order from 161 to 255.
  EXPECT_STREQ(HTMLToTextConversionStrings[7].Name, "iexcl");
  // Rows 7 through 101 are 95 rows for the codes 161 to 255, one per row. For example, row 7
  // ("iexcl") is 161 and row 101 is 161 + 94 = 255.
  for (int i = 7; i < 102; ++i) EXPECT_EQ(HTMLToTextConversionStrings[i].Character, 161 + (i - 7));
  int numbers = 0;
  while (HTMLToTextNumericEntiryConversionStrings[numbers].Number != -1) ++numbers;
  EXPECT_EQ(numbers, 8);
  int tags = 0;
  while (TranslateTags[tags].Name != nullptr) ++tags;
  EXPECT_EQ(tags, 13);
  // A 70-byte replacement in row 11 matches the 70 dashes that the page test expects for "<hr>".
  EXPECT_EQ(strlen(TranslateTags[11].Replacement), 70u);
}

TEST(CharToHTML, EveryForm) {
  struct Case {
    char ch;
    int line_breaks;
    const char* want;
  };
  // Bytes in the escape table become a reference, and CR is dropped whatever line_breaks is. LF
  // becomes "\r\n<br>" only when line_breaks is 1. Any other byte, including one above 127, is
  // copied unchanged.
  const Case cases[] = {
      {'<', 0, "&lt;"},    {'>', 0, "&gt;"},    {'"', 0, "&quot;"},  {'\'', 0, "&#039;"}, {'%', 0, "&#037;"},
      {';', 0, "&#059;"},  {'(', 0, "&#040;"},  {')', 0, "&#041;"},  {'&', 0, "&amp;"},   {'+', 0, "&#043;"},
      {'-', 0, "&#045;"},  {',', 0, "&#044;"},  {'\\', 0, "&#092;"}, {'a', 0, "a"},       {'\r', 1, ""},
      {'\r', 0, ""},       {'\n', 1, "\r\n<br>"}, {'\n', 0, "\n"},   {'\xe9', 0, "\xe9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.ch));
    char out[kCharToHTMLSize];
    // The return value must equal strlen of the expected text, so the count leaves out the
    // terminator. For a dropped CR it is 0.
    EXPECT_EQ(CharToHTML(c.ch, out, c.line_breaks), static_cast<int>(strlen(c.want)));
    EXPECT_STREQ(out, c.want);
  }
}

TEST(StrToHTML, EscapesAndKeepsMultibyteCharacters) {
  struct Case {
    const char* text;
    unsigned code_page;
    const char* want;
  };
  // The code page decides which bytes begin a character. Only whole characters are checked against
  // the escape table, so a trail byte that equals an escapable ASCII byte is copied, not escaped.
  const Case cases[] = {
      {"a<b>&c", 0, "a&lt;b&gt;&amp;c"},
      // UTF-8: the bytes of "e-acute" are copied, the quote escaped.
      {"caf\xc3\xa9 \"x\"", 65001, "caf\xc3\xa9 &quot;x&quot;"},
      // Shift_JIS: the trail byte 0x5C of the first character is not a backslash.
      {"\x95\x5c-\x83\x5c", 932, "\x95\x5c&#045;\x83\x5c"},
      // The same bytes in a single-byte code page are two characters.
      {"\x95\x5c", 1252, "\x95&#092;"},
      // A lead byte at the end stands alone.
      {"a\x95", 932, "a\x95"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char* result = nullptr;
    // StrToHTML must return the same pointer it stores through its second argument. The result is
    // released with free below.
    ASSERT_EQ(StrToHTML(c.text, &result, 0, c.code_page), result);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, c.want);
    free(result);
  }
}

TEST(StrToHTML2, StopsBeforeWhatDoesNotFit) {
  struct Case {
    const char* text;
    unsigned code_page;
    int size;
    const char* want;
  };
  // size counts the terminator. With 4, "ab" uses 3 bytes and "&lt;" would need 4 more, so output
  // stops at "ab". With 7, "ab&lt;" plus its NUL fits exactly. With 3, only 2 bytes are free,
  // fewer than the 3-byte character, so nothing is written.
  const Case cases[] = {
      {"ab<c", 0, 4, "ab"},        // "&lt;" needs 4 more bytes
      {"ab<c", 0, 7, "ab&lt;"},    //
      {"ab<c", 0, 8, "ab&lt;c"},   //
      {"\xe3\x81\x82x", 65001, 3, ""},  // a character of 3 bytes is not split
      {"\xe3\x81\x82x", 65001, 4, "\xe3\x81\x82"},
      {"line\nnext", 0, 64, "line\r\n<br>next"},
      {"abc", 0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[80];
    // Filling the buffer with 'Z' first lets the check below prove that no byte at or past
    // out[size] was touched, the terminator included.
    memset(out, 'Z', sizeof out);
    // Line breaks are turned on only for text containing LF. That is why just the "line\nnext"
    // case expects "\r\n<br>".
    const int line_breaks = strchr(c.text, '\n') != nullptr ? 1 : 0;
    EXPECT_EQ(StrToHTML2(c.text, line_breaks, c.code_page, out, c.size), out);
    EXPECT_STREQ(out, c.want);
    EXPECT_EQ(out[c.size], 'Z');  // nothing past the size given
  }
}

TEST(DecodeHTMLCharacter, ReferencesByNameAndNumber) {
  struct Case {
    const char* text;
    int want;
    int consumed;
  };
  // The cursor advances by consumed bytes. A '&' that starts no reference consumes 1. Unknown or
  // wrongly cased names, &#255;, &#0;, an overflowing number and digits followed by letters all
  // give a space, but are still consumed through the ';'. White space can also end a name.
  const Case cases[] = {
      {"a", 'a', 1},
      {"& x", '&', 1},          // not a reference
      {"&amp;x", '&', 5},
      {"&lt;", '<', 4},
      {"&eacute;", 233, 8},
      {"&Eacute;", 201, 8},     // names are case-sensitive
      {"&EACUTE;", ' ', 8},
      {"&nbsp;", ' ', 6},
      {"&euro;", 128, 6},
      {"&ldquo;", '"', 7},
      {"&unknown;", ' ', 9},
      {"&#233;", 233, 6},
      {"&#65;", 'A', 5},
      {"&#x41;", 'A', 6},
      {"&#255;", ' ', 6},       // not in the numeric table
      {"&#0;", ' ', 4},
      {"&#8217;", '\'', 7},
      {"&#x2019;", '\'', 8},
      {"&#8220;", '"', 7},
      {"&#8195;", ' ', 7},
      {"&#99999999999999999999;", ' ', 23},
      {"&amp x", '&', 5},       // white space ends a reference too
      {"&#12ab;", ' ', 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* cursor = c.text;
    int consumed = -1;
    EXPECT_EQ(DecodeHTMLCharacter(&cursor, &consumed), c.want);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(cursor, c.text + c.consumed);
  }
}

TEST(DecodeHTMLCharacter, TruncatedReferenceEndsTheText) {
  // A reference cut off by the end of the text returns 0 and leaves the cursor on the NUL.
  // EncodeHTMLToText stops on that 0, which the page test's "cut &am" case shows.
  for (const char* text : {"&amp", "&#23", "&e"}) {
    SCOPED_TRACE(text);
    const char* cursor = text;
    int consumed = -1;
    EXPECT_EQ(DecodeHTMLCharacter(&cursor, &consumed), 0);
    EXPECT_EQ(cursor, text + strlen(text));
    EXPECT_EQ(consumed, static_cast<int>(strlen(text)));
  }
  const char* empty = "";
  // Empty text also returns 0, and consumed may be passed as null.
  EXPECT_EQ(DecodeHTMLCharacter(&empty, nullptr), 0);
}

TEST(ConvertNumericEntitiesToChar, TableFormsOnly) {
  struct Case {
    const char* text;
    const char* want;
  };
  // The conversion works in place and returns its argument. Only forms spelled exactly as in the
  // table decode, so "&#45;" and "&LT;" stay. A single left-to-right pass turns "&amp;lt;" into
  // "&lt;", not "<".
  const Case cases[] = {
      {"&lt;b&gt; &amp; &#040;x&#041;", "<b> & (x)"},
      {"&#45; &#045;", "&#45; -"},  // exact forms only
      {"&LT; &quot;", "&LT; \""},
      {"&amp;lt;", "&lt;"},         // one pass: the result is not read again
      {"&", "&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buf[64];
    strcpy(buf, c.text);
    EXPECT_EQ(ConvertNumericEntitiesToChar(buf), buf);
    EXPECT_STREQ(buf, c.want);
  }
}

TEST(StrToJava, EscapesForAScriptString) {
  char* out = StrToJava("say \"hi\"\r\n<b>\\");
  ASSERT_NE(out, nullptr);
  // CR and LF each become backslash-n, and quotes, angle brackets and backslash each get a
  // backslash in front.
  EXPECT_STREQ(out, "say \\\"hi\\\"\\n\\n\\<b\\>\\\\");
  free(out);
  EXPECT_EQ(StrToJava(nullptr), nullptr);
}

TEST(ExtractHTMLTag, ContentOfTheFirstElement) {
  struct Case {
    const char* text;
    const char* tag;
    int found;
    const char* want;
  };
  // The start tag matches case-insensitively and the content begins after its '>'. The content
  // runs to the last closing tag, or to the end when there is none. With no start tag, or one
  // without '>', the call returns 0 and keeps the text. length is updated either way.
  const Case cases[] = {
      {"<html><BODY bgcolor=x>text</body></html>", "body", 1, "text"},
      {"<body>a</body>b</body>", "body", 1, "a</body>b"},  // the last closing tag
      {"<body>open to the end", "body", 1, "open to the end"},
      {"no body here", "body", 0, "no body here"},
      {"<body unterminated", "body", 0, "<body unterminated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buf[128];
    strcpy(buf, c.text);
    int length = static_cast<int>(strlen(buf));
    EXPECT_EQ(ExtractHTMLTag(buf, c.tag, &length), c.found);
    EXPECT_STREQ(buf, c.want);
    EXPECT_EQ(length, static_cast<int>(strlen(c.want)));
  }
}

}  // namespace
