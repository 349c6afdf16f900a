// sink.h - the bounded output of the code-page conversions.
#pragma once

#include <cstddef>

namespace vorrel::codepage {

// How a conversion ended.
enum class Outcome {
  kDone,
  kInvalid,      // invalid input under the ERR_INVALID_CHARS flag
  kFull,         // the caller's buffer is too small
  kUnavailable,  // the system cannot convert this code page
};

// Writes units into the caller's buffer, never past its size, and counts
// them.  Without a buffer it only counts, which is how a caller learns the
// size it needs.
template <class Unit>
class Sink {
 public:
  Sink(Unit* out, size_t capacity) : out_(capacity ? out : nullptr), capacity_(capacity) {}

  // put - one unit; false once the caller's buffer is full
  bool put(Unit u) {
    if (out_) {
      if (count_ >= capacity_) {
        full_ = true;
        return false;
      }
      out_[count_] = u;
    }
    ++count_;
    return true;
  }

  // put - n units, all or none
  bool put(const Unit* units, size_t n) {
    if (out_ && n > capacity_ - count_) {
      full_ = true;
      return false;
    }
    for (size_t i = 0; i < n; ++i) put(units[i]);
    return true;
  }

  size_t count() const { return count_; }
  bool full() const { return full_; }

 private:
  Unit* out_;
  size_t capacity_;
  size_t count_ = 0;
  bool full_ = false;
};

}  // namespace vorrel::codepage
