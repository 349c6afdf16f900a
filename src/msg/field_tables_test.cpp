// field_tables_test.cpp - the known field names and matching against them.
#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <string>

#include "vex/msg.h"

namespace {

// Row n must carry bit 1 << n, because RFC822MatchHeaderField indexes a one-bit mask's row by its
// trailing-zero count. For example, mask 1 << 30 selects row 30, "To:". Lengths must equal strlen,
// and names must rise strictly, case ignored.
TEST(RFCField, RowsAreSortedWithTheirLengthsAndBits) {
  for (int row = 0; row < kRFCFieldCount; ++row) {
    SCOPED_TRACE(RFCField[row].Name);
    EXPECT_EQ(RFCField[row].Length, static_cast<int32_t>(std::strlen(RFCField[row].Name)));
    EXPECT_EQ(RFCField[row].Value, 1u << row);
    if (row > 0) {
      EXPECT_LT(strcasecmp(RFCField[row - 1].Name, RFCField[row].Name), 0);
    }
  }
  // The content table must be exactly the first rows of MIMEField, with the same names and values.
  for (int row = 0; row < kMIMEContentFieldCount; ++row) {
    EXPECT_STREQ(MIMEContentField[row].Name, MIMEField[row].Name);
    EXPECT_EQ(MIMEContentField[row].Value, MIMEField[row].Value);
  }
  // MIME-Version is the one MIME field outside the content table.
  EXPECT_STREQ(MIMEField[kMIMEFieldCount - 1].Name, "MIME-Version:");
  EXPECT_EQ(MIMEField[kMIMEFieldCount - 1].Value, 0x8000u);
  EXPECT_EQ(RFC822LoadGlobals(), kOk);
  EXPECT_EQ(RFC822UnloadGlobals(), kOk);
}

TEST(RFC822IsHeaderField, KnownNames) {
  struct Case {
    const char *line;
    int want;
  };
  // Names must match whole. "X-Mailer:" is longer than the row "X-", and "Content-:" is one
  // character longer than "Content-". An empty line, a null line and a line without a colon give
  // no field name.
  const Case cases[] = {
      {"From: a", kOk},          {"reply-to:x", kOk},       {"Content-Type: text/plain", kOk},
      {"X-Mailer: m", kInvalidArgument}, {"Content-: x", kInvalidArgument}, {"Fromage: y", kInvalidArgument},
      {"no colon", kInvalidArgument},    {"", kInvalidArgument},            {nullptr, kInvalidArgument},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line != nullptr ? c.line : "(null)");
    EXPECT_EQ(RFC822IsHeaderField(c.line), c.want);
  }
}

TEST(RFC822MatchHeaderField, MasksAndBits) {
  struct Case {
    const char *line;
    uint32_t mask;
    int want;
    uint32_t want_bit;
  };
  // Mask 0x44180003 has bits 0, 1, 19, 20, 26 and 30: Bcc, Cc, Resent-Bcc, Resent-Cc, Resent-To
  // and To. From's bit 11 is outside it. Mask 0x40000001 holds only Bcc and To. The one-bit masks
  // take the direct-row path, where "Subj:" fails against the first five characters of "Subject:".
  const Case cases[] = {
      {"cc: someone", 0x44180003u, kOk, 2},
      {"To: a", 0x44180003u, kOk, 1u << 30},
      {"Resent-Cc: a", 0x44180003u, kOk, 1u << 20},
      {"From: a", 0x44180003u, kInvalidArgument, 0},
      {"Cc: a", 0x40000001u, kInvalidArgument, 0},
      {"Bcc: a", 0x40000001u, kOk, 1},
      {"to: a", 1u << 30, kOk, 1u << 30},
      {"Subject: a", 1u << 29, kOk, 1u << 29},
      {"Subj: a", 1u << 29, kInvalidArgument, 0},
      {"To: a", 0, kInvalidArgument, 0},
      {"To a", 1u << 30, kInvalidArgument, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    uint32_t bit = 0;
    EXPECT_EQ(RFC822MatchHeaderField(c.line, c.mask, &bit), c.want);
    // Bit is written only on a match, so it stays 0 on every failure.
    EXPECT_EQ(bit, c.want_bit);
  }
  // A null Bit is allowed; only the result is returned.
  EXPECT_EQ(RFC822MatchHeaderField("cc: someone", 0x44180003u, nullptr), kOk);
}

TEST(RFC822MatchMIMEField, Tables) {
  struct Case {
    const char *line;
    int want_mime;
    int want_content;
    uint32_t want_value;
  };
  const Case cases[] = {
      {"Content-Type: text/plain", kOk, kOk, 256},
      {"content-transfer-encoding: base64", kOk, kOk, 128},
      {"MIME-Version: 1.0", kOk, kInvalidArgument, 0x8000},
      {"Content-Length: 5", kInvalidArgument, kInvalidArgument, 0},
      {"Content-Type", kInvalidArgument, kInvalidArgument, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    uint32_t value = 0;
    EXPECT_EQ(RFC822MatchMIMEField(c.line, &value), c.want_mime);
    // On a failed match the value is left as it was, here 0.
    EXPECT_EQ(value, c.want_mime == kOk ? c.want_value : 0u);
    value = 0;
    EXPECT_EQ(RFC822MatchMIMEContentField(c.line, &value), c.want_content);
    EXPECT_EQ(value, c.want_content == kOk ? c.want_value : 0u);
  }
}

}  // namespace
