// header_write_test.cpp - writing a header list to a message file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "msg/msg_test_support.h"
#include "vex/fh.h"
#include "vex/msg.h"
#include "vex/text.h"

namespace {

using vex::msg::test::CrLf;
using vex::msg::test::Lines;
using vex::msg::test::ListLines;
using vex::msg::test::ScratchDir;
using vex::msg::test::SetHeader;

// FileText - the bytes of a file
std::string FileText(const std::string &path) {
  // The file is read in binary mode so that CR bytes survive the comparison.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// CloseWriter - close the line writer and the file MGWriteHeader left open
void CloseWriter(MGContext *ctx) {
  // ASSERT_NE only leaves this helper, not the calling test.
  ASSERT_NE(ctx->Handle, nullptr);
  // The line writer is closed before the file it writes to.
  EXPECT_EQ(FHCloseFileCR(ctx->Handle), kOk);
  EXPECT_EQ(FHCloseFile(ctx->Handle), kOk);
  // The handle is cleared so that the context no longer records the closed handle.
  ctx->Handle = nullptr;
}

// Counts are worked out as each line plus 2 for CR LF, plus 2 for the empty line behind the
// header. For "0123456789" and the 20-character line that is 12 + 22 + 2 = 36, and a count
// starting at 5 only grows, to 41. An empty list writes nothing at all, not even the empty line.
// An empty node inside the list is written as it stands: 6 + 2 + 6 + 2 = 16.
TEST(MGWriteHeader, BytesAndCounts) {
  struct Case {
    const char *label;
    std::string before;  // what the file holds already
    Lines header;
    DWORD start;
    DWORD want_count;
    std::string want_file;
  };
  const Case cases[] = {
      {"two lines of 10 and 20 characters", "", {"0123456789", "01234567890123456789"}, 0, 36,
       "0123456789\r\n01234567890123456789\r\n\r\n"},
      {"the count is only added to", "", {"0123456789", "01234567890123456789"}, 5, 41,
       "0123456789\r\n01234567890123456789\r\n\r\n"},
      {"appended behind the file's content", "Earlier: x\r\n", {"A: b"}, 0, 8, "Earlier: x\r\nA: b\r\n\r\n"},
      {"empty header writes nothing", "", {}, 0, 0, ""},
      {"empty line inside the list", "", {"A: b", "", "C: d"}, 0, 16, "A: b\r\n\r\nC: d\r\n\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string path = dir / "reply.qbx";
    if (!c.before.empty()) vex::msg::test::WriteBytes(path, c.before);
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    Strcpy(ctx.FileName, path.c_str(), sizeof ctx.FileName);
    SetHeader(&ctx, c.header);
    DWORD count = c.start;
    // A null handle makes MGWriteHeader create the file itself. It writes at the file's end,
    // behind any content already there.
    EXPECT_EQ(MGWriteHeader(0, nullptr, ctx.Owner, ctx.FileName, &ctx, &count), kOk);
    EXPECT_EQ(count, c.want_count);
    CloseWriter(&ctx);
    EXPECT_EQ(FileText(path), c.want_file);
    // A release with 1 is expected to remove the file, as the next line checks.
    MGRelease(0, &ctx, 1);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// None of the three names can be created, so each must give kFileNotOpen. The stale handle must be
// cleared and the count left at 0.
TEST(MGWriteHeader, NoFileToWrite) {
  struct Case {
    const char *label;
    bool null_name;
    std::string name;
  };
  ScratchDir dir;
  const Case cases[] = {
      {"null name", true, ""},
      {"empty name", false, ""},
      {"a plain file in place of the folder", false, dir / "plain/reply.qbx"},
  };
  // A plain file named "plain" means a path under it cannot be created.
  vex::msg::test::WriteBytes(dir / "plain", "x");
  // A create that cannot succeed is not worth the layer's retries here.
  const int saved_retries = FileRetryCount;
  // The global retry count is restored after the loop.
  FileRetryCount = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    SetHeader(&ctx, {"A: b"});
    ctx.Handle = reinterpret_cast<FileHandleEntry *>(&ctx);  // stale value to be cleared
    DWORD count = 0;
    EXPECT_EQ(MGWriteHeader(0, nullptr, nullptr, c.null_name ? nullptr : c.name.c_str(), &ctx, &count),
              kFileNotOpen);
    EXPECT_EQ(ctx.Handle, nullptr);
    EXPECT_EQ(count, 0u);
    MGRelease(0, &ctx, 0);
  }
  FileRetryCount = saved_retries;
  // A null context is refused before any file is touched.
  EXPECT_EQ(MGWriteHeader(0, nullptr, nullptr, "x", nullptr, nullptr), kInvalidArgument);
}

// The file is created by the caller, and MGWriteHeader must use that handle together with the
// 16-byte buffer attached to the context. The body is then written with the same line writer and
// appears after the empty line.
TEST(MGWriteHeader, OnTheCallersHandleWithTheContextsBuffer) {
  ScratchDir dir;
  const std::string path = dir / "given.qbx";
  FileHandleEntry *handle = nullptr;
  ASSERT_EQ(FHCreateFile(&handle, nullptr, path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  // A small line buffer makes the writer go to the file several times.
  ASSERT_EQ(MGAttachBuffer(0, &ctx, 16), kOk);
  SetHeader(&ctx, {"Subject: a line longer than the buffer", "To: b"});
  ASSERT_EQ(MGWriteHeader(0, handle, nullptr, nullptr, &ctx, nullptr), kOk);
  EXPECT_EQ(ctx.Handle, handle);
  DWORD count = 0;
  EXPECT_EQ(FHWriteFileCR(handle, "body", &count), kOk);
  CloseWriter(&ctx);
  EXPECT_EQ(FileText(path), "Subject: a line longer than the buffer\r\nTo: b\r\n\r\nbody\r\n");
  // The buffer is detached only after CloseWriter has closed the writer that used it.
  MGDetachBuffer(0, &ctx);
  MGRelease(0, &ctx, 0);
}

// /dev/full opens but fails on writes, and the 16-byte buffer makes the header reach the file. So
// the result is a write error, not kFileNotOpen, and the handle stays recorded for the caller to
// close.
TEST(MGWriteHeader, FailedWriteKeepsTheFileRecorded) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  ASSERT_EQ(MGAttachBuffer(0, &ctx, 16), kOk);
  SetHeader(&ctx, {"Subject: a line longer than the buffer", "To: b"});
  DWORD count = 0;
  const int code = MGWriteHeader(0, nullptr, nullptr, "/dev/full", &ctx, &count);
  EXPECT_NE(code, kOk);
  EXPECT_NE(code, kFileNotOpen);
  ASSERT_NE(ctx.Handle, nullptr);
  FHCloseFileCR(ctx.Handle);
  FHCloseFile(ctx.Handle);
  ctx.Handle = nullptr;
  MGDetachBuffer(0, &ctx);
  MGRelease(0, &ctx, 0);
}

// The reply as the list manager builds it, read back by the message library.
TEST(MGWriteHeader, ComposedHeaderReadsBackToTheSameClauses) {
  ScratchDir dir;
  MGContext reply;
  MGInit(0, &reply, "relay.example.net", 0);
  Strcpy(reply.FileName, (dir / "abcdefgh.qbx").c_str(), sizeof reply.FileName);
  MGSetIndexField(0, &reply, 4, "example.net");
  ASSERT_EQ(MGCreateHeader(0, &reply, "List Manager", "lists@example.org", "fred", "Message Processing Results."),
            kOk);
  EXPECT_EQ(MGInsertReplyToLine(0, &reply, ""), kMGNothingRemoved);
  ASSERT_EQ(MGInsertReceivedLine(0, &reply, "<fred@example.net>", nullptr, 0), kOk);
  ASSERT_EQ(AddTextStringLine(&reply.HeaderHead, &reply.HeaderTail, "X-ListManager: %s", "lists@example.org"), kOk);
  const Lines composed = ListLines(reply.HeaderHead);

  DWORD count = 0;
  ASSERT_EQ(MGWriteHeader(0, nullptr, reply.Owner, reply.FileName, &reply, &count), kOk);
  DWORD written = 0;
  ASSERT_EQ(FHWriteFileCR(reply.Handle, "Completed processing request", &written), kOk);
  CloseWriter(&reply);
  // The count starts at 2 for the empty line, and each line adds CR LF. The body line went through
  // a separate counter, so it is not part of count.
  size_t header_bytes = 2;
  for (const std::string &line : composed) header_bytes += line.size() + 2;
  EXPECT_EQ(count, header_bytes);
  EXPECT_EQ(FileText(reply.FileName), CrLf(composed) + "\r\n" + "Completed processing request\r\n");

  vex::msg::test::Message back(reply.FileName);
  ASSERT_EQ(MGReadHeader(0, back.get(), nullptr), kOk);
  EXPECT_EQ(ListLines(back->HeaderHead), composed);
  char value[kMGReplyLine] = "";
  EXPECT_EQ(MGFindClause(0, back.get(), "To:", value, sizeof value), 1);
  EXPECT_STREQ(value, "fred <fred@example.net>");
  EXPECT_EQ(MGFindClause(0, back.get(), "Reply-To:", value, sizeof value), 0);
  EXPECT_EQ(MGFromList(0, back.get()), 1);
  int last = 0;
  // Reading the whole message must stop at the end of the file, with the body line last.
  Lines all = vex::msg::test::ReadAll(back.get(), &last);
  EXPECT_EQ(last, kEndOfFile);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), "Completed processing request");

  // The path is copied before the release, and the file must be gone after MGRelease with 1.
  const std::string path = reply.FileName;
  MGRelease(0, &reply, 1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
