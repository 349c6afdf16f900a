// lmtp_protocol.h - the LMTP conversation's text (RFC 2033 over RFC 5321):
// command lines into verbs and arguments, MAIL FROM and RCPT TO with their
// ESMTP parameters, the line splitter for commands and message data, and
// the replies.  Pure: no sockets, no files, no state beyond the splitter's.
#ifndef VEX_HOST_LMTP_PROTOCOL_H
#define VEX_HOST_LMTP_PROTOCOL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vex::host::lmtp {

// RFC 5321 4.5.3.1.4: a command line is at most 512 octets with its CRLF;
// each ESMTP extension in use may add to it (SIZE adds 26, BODY 14), so the
// limit leaves room for both and for an address at its longest.
inline constexpr size_t kCommandLineLimit = 1024;

enum class Verb { kUnknown, kLhlo, kHelo, kEhlo, kMail, kRcpt, kData, kBdat, kRset, kNoop, kQuit, kVrfy, kHelp };

struct Command {
  Verb verb = Verb::kUnknown;
  std::string_view argument;  // after the verb and its blank(s); empty when none
};

// The verb of a command line (without its CRLF), matched without regard to
// case; the argument is the rest after the first blank, or for "MAIL FROM:"
// and "RCPT TO:" the rest after the colon.  A verb not followed by a blank
// or the end (and "MAIL" without "FROM:", "RCPT" without "TO:") is kUnknown.
Command ParseCommand(std::string_view line);

enum class Body { k7Bit, k8BitMime };

// The sender of "MAIL FROM:<path> [parameters]".
struct MailFrom {
  std::string address;   // empty for the null reverse path "<>"
  bool size_given = false;
  uint64_t size = 0;     // SIZE=, RFC 1870
  Body body = Body::k7Bit;
};

// A recipient of "RCPT TO:<path>".
struct RcptTo {
  std::string address;
};

// Why a MAIL or RCPT argument was refused; each maps to one reply.
enum class PathError {
  kNone,
  kSyntax,         // no <path>, or text after it that is not a parameter
  kNullRecipient,  // "RCPT TO:<>"
  kUnknownParameter,
  kBadParameter,   // SIZE= not a number, BODY= neither 7BIT nor 8BITMIME, a parameter twice
};

// The argument of MAIL after "FROM:" (blanks before "<" tolerated, as many
// clients send one).  A source route ("<@a,@b:user@host>") is dropped, as RFC
// 5321 tells receivers to.  The address is not checked here beyond its
// brackets: the caller decides which addresses it takes.
PathError ParseMailFrom(std::string_view argument, MailFrom *out);
// The argument of RCPT after "TO:"; no parameters are taken.
PathError ParseRcptTo(std::string_view argument, RcptTo *out);

// One line of a message's data (without its CRLF): the end of the data
// ("."), or the line with the leading dot of a stuffed line removed.
bool IsEndOfData(std::string_view line);
std::string_view Unstuff(std::string_view line);

// Splits what the peer sends into lines.  Only CR LF ends a line (RFC 5321
// 2.3.8); a LF without a CR in front still ends it, as the same line the
// peer meant, but is flagged, so the caller can refuse it rather than guess
// (a message that ends in "<LF>.<LF>" for one reader and not another is how
// mail is smuggled past filters).  A line longer than the limit is flagged
// and its excess dropped up to its end, so no line costs more memory than
// the limit.
class LineSplitter {
 public:
  struct Line {
    std::string_view text;  // without the line end; valid until the next Feed or Next
    bool bare_lf = false;
    bool too_long = false;  // text holds the first `limit` bytes only
  };

  explicit LineSplitter(size_t limit) : limit_(limit) {}
  void set_limit(size_t limit) { limit_ = limit; }

  // Appends received bytes.
  void Feed(std::string_view bytes);
  // The next whole line, false when none is complete yet.
  bool Next(Line *line);
  // Bytes held that do not form a whole line yet.
  size_t pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  size_t start_ = 0;        // first byte not yet returned
  size_t scanned_ = 0;      // bytes from start_ already searched for LF
  size_t limit_;
  bool discarding_ = false; // inside a too-long line, past its limit
  std::string long_head_;   // the first `limit` bytes of the too-long line
  char last_dropped_ = '\0';  // so a CR dropped at a buffer's end still pairs with the next LF
};

// A reply line: "<code> <enhanced> <text>\r\n" (or with "-" after the code
// when more lines follow).  Control characters in the text become "?", so a
// reply is always the lines it means to be.
std::string FormatReply(int code, std::string_view enhanced, std::string_view text, bool more = false);

// What the host's exit code for a message means to the peer: 250 done,
// 452 when the spool or a disk is full, 451 for everything a retry can cure,
// 550/554 for what no retry changes.
struct Outcome {
  int code;
  const char *enhanced;
};
Outcome OutcomeForExit(int exit_code);

}  // namespace vex::host::lmtp

#endif  // VEX_HOST_LMTP_PROTOCOL_H
