// context_test.cpp - set-up and release of a context, index fields and the
// attached line buffer.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "msg/msg_test_support.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

TEST(MGInit, PeerHostAndAddress) {
  struct Case {
    const char *label;
    const char *host;
    uint32_t address;
    std::string want_host;
    uint32_t want_address;
  };
  const std::string long_host(300, 'h');
  // A zero address becomes the loopback address in network order, a non-zero one such as 5 is
  // stored as given, and a 300-character host is cut to 255.
  const Case cases[] = {
      {"null host, address 0", nullptr, 0, "", htonl(0x7f000001)},
      {"host and address", "mx.example", htonl(0x0a000001), "mx.example", htonl(0x0a000001)},
      {"host cut to 255", long_host.c_str(), 5, std::string(255, 'h'), 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MGContext ctx;
    // Non-zero filler makes every empty or null expectation below prove that MGInit cleared the
    // field.
    std::memset(&ctx, 0x5a, sizeof(ctx));
    ASSERT_EQ(MGInit(0, &ctx, c.host, c.address), kOk);
    EXPECT_EQ(ctx.InUse, 1);
    EXPECT_EQ(std::string(ctx.PeerHost), c.want_host);
    EXPECT_EQ(ctx.PeerAddress, c.want_address);
    EXPECT_STREQ(ctx.LocalHost, "");
    EXPECT_EQ(ctx.HeaderHead, nullptr);
    EXPECT_EQ(ctx.LineCursor, nullptr);
    EXPECT_EQ(ctx.Handle, nullptr);
    EXPECT_EQ(MGRelease(0, &ctx, 0), kOk);
  }
}

TEST(MGIndexField, SetAndGet) {
  struct Case {
    int index;
    std::string text;
    int set_result;
    int get_result;
    std::string want;
  };
  // Index 5 accepts any text but stores nothing and reads back empty with kOk; 0, 8 and -1 have no
  // field, so both calls give kInvalidArgument and the get still writes an empty string over
  // "junk"; 400 characters at index 7 are cut to 255.
  const Case cases[] = {
      {1, "sender@example", kOk, kOk, "sender@example"},
      {2, "rcpt@example", kOk, kOk, "rcpt@example"},
      {3, "from.example", kOk, kOk, "from.example"},
      {4, "to.example", kOk, kOk, "to.example"},
      {5, "anything", kOk, kOk, ""},
      {6, "peer", kOk, kOk, "peer"},
      {7, std::string(400, 'x'), kOk, kOk, std::string(255, 'x')},
      {0, "x", kInvalidArgument, kInvalidArgument, ""},
      {8, "x", kInvalidArgument, kInvalidArgument, ""},
      {-1, "x", kInvalidArgument, kInvalidArgument, ""},
  };
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(MGSetIndexField(0, &ctx, c.index, c.text.c_str()), c.set_result);
    char out[512] = "junk";
    EXPECT_EQ(MGGetIndexField(0, &ctx, c.index, out, sizeof(out)), c.get_result);
    EXPECT_EQ(std::string(out), c.want);
  }
  EXPECT_EQ(MGSetIndexField(0, nullptr, 1, "x"), kInvalidArgument);
  char out[4];
  // A null context is refused before Out is touched.
  EXPECT_EQ(MGGetIndexField(0, nullptr, 1, out, sizeof(out)), kInvalidArgument);
  // A small buffer gets a cut, terminated copy.
  MGSetIndexField(0, &ctx, 1, "abcdefgh");
  EXPECT_EQ(MGGetIndexField(0, &ctx, 1, out, sizeof(out)), kOk);
  EXPECT_STREQ(out, "abc");
  MGRelease(0, &ctx, 0);
}

TEST(MGRelease, DeletesOnlyAClosedFile) {
  struct Case {
    const char *label;
    bool open;
    int delete_file;
    bool want_exists;
    bool want_name_kept;
  };
  // MGRelease deletes only when the handle is null, and clears the name only after deleting, so an
  // open file survives with its name.
  const Case cases[] = {
      {"closed, delete", false, 1, false, false},
      {"closed, keep", false, 0, true, true},
      {"open, delete", true, 1, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string path = dir / "m.eml";
    WriteBytes(path, "Subject: x\r\n\r\nbody\r\n");
    MGContext ctx;
    MGInit(0, &ctx, nullptr, 0);
    Strcpy(ctx.FileName, path.c_str(), sizeof(ctx.FileName));
    MGSetIndexField(0, &ctx, 1, "sender@example");
    if (c.open) {
      int opened = 0;
      ASSERT_EQ(MGOpenHandle(0, &ctx, &opened), kOk);
      EXPECT_EQ(opened, 1);
    }
    EXPECT_EQ(MGRelease(0, &ctx, c.delete_file), kOk);
    EXPECT_EQ(std::filesystem::exists(path), c.want_exists);
    EXPECT_EQ(std::string(ctx.FileName) == path, c.want_name_kept);
    // Whether or not a file was deleted, the context leaves use and its index fields are emptied.
    EXPECT_EQ(ctx.InUse, 0);
    EXPECT_STREQ(ctx.Sender, "");
    if (c.open) {
      EXPECT_NE(ctx.Handle, nullptr);
      // The caller still owns the open file; the context can close it.
      EXPECT_EQ(MGCloseHandle(0, &ctx), kOk);
    }
  }
}

TEST(MGRelease, SecondReleaseDoesNothing) {
  ScratchDir dir;
  const std::string path = dir / "m.eml";
  WriteBytes(path, "Subject: x\r\n");
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  EXPECT_EQ(MGRelease(0, &ctx, 0), kOk);
  // A context no longer in use is not touched again, whatever it holds.
  Strcpy(ctx.FileName, path.c_str(), sizeof(ctx.FileName));
  // InUse is already 0, so the test-and-clear fails and MGRelease returns kOk at once, ignoring
  // DeleteFile and the new name.
  EXPECT_EQ(MGRelease(0, &ctx, 1), kOk);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::string(ctx.FileName), path);
  EXPECT_EQ(MGRelease(0, nullptr, 1), kOk);
}

TEST(MGRelease, FreesHeaderListAndForgetsBuffer) {
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  vex::msg::test::SetHeader(&ctx, {"From: a", "To: b"});
  ASSERT_EQ(MGAttachBuffer(0, &ctx, 128), kOk);
  // The pointer is saved here because MGRelease drops it from the context without freeing it.
  char *buffer = ctx.LineBuffer;
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(MGRelease(0, &ctx, 0), kOk);
  EXPECT_EQ(ctx.HeaderHead, nullptr);
  EXPECT_EQ(ctx.HeaderTail, nullptr);
  EXPECT_EQ(ctx.LineBuffer, nullptr);
  EXPECT_EQ(ctx.LineBufferSize, 0u);
  // The buffer belongs to whoever attached it.
  std::free(buffer);
}

TEST(MGAttachBuffer, AttachOnceAndRefuseUnusableSizes) {
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  // Sizes below kFHMinLineBuffer are refused and attach nothing; 64 is accepted.
  EXPECT_EQ(MGAttachBuffer(0, &ctx, 0), kInvalidArgument);
  EXPECT_EQ(MGAttachBuffer(0, &ctx, 2), kInvalidArgument);
  EXPECT_EQ(ctx.LineBuffer, nullptr);
  ASSERT_EQ(MGAttachBuffer(0, &ctx, 64), kOk);
  char *first = ctx.LineBuffer;
  EXPECT_EQ(first[0], '\0');
  // A second attach returns kOk but changes nothing: the first buffer and its size 64 stay.
  EXPECT_EQ(MGAttachBuffer(0, &ctx, 4096), kOk);
  EXPECT_EQ(ctx.LineBuffer, first);
  EXPECT_EQ(ctx.LineBufferSize, 64u);
  EXPECT_EQ(MGDetachBuffer(0, &ctx), kOk);
  EXPECT_EQ(ctx.LineBuffer, nullptr);
  // Detaching with no buffer frees a null pointer, which does nothing, and still returns kOk.
  EXPECT_EQ(MGDetachBuffer(0, &ctx), kOk);
  MGRelease(0, &ctx, 0);
}

TEST(MGInitBuffer, Succeeds) {
  EXPECT_EQ(MGInitBuffer(), kOk);
  // A second call checks the once-only guard: the lock is created by the first call and both
  // report kOk.
  EXPECT_EQ(InitialiseMessages(), kOk);
  EXPECT_EQ(InitialiseMessages(), kOk);
}

}  // namespace
