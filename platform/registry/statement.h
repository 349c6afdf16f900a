// statement.h - one prepared SQLite statement, finalised at scope exit.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>

namespace vorrel::registry {

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : rc_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr)) {}
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_OK while every preparation and binding so far succeeded.
  int rc() const { return rc_; }

  Statement& bind(int index, int64_t value) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  // Text and blobs are copied (SQLITE_TRANSIENT), so temporaries may be bound.
  Statement& bind_text(int index, std::string_view text) {
    if (rc_ == SQLITE_OK) {
      rc_ = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return *this;
  }
  // An empty blob is bound as a zero-length blob, never as NULL.
  Statement& bind_blob(int index, const void* data, uint64_t size) {
    if (rc_ != SQLITE_OK) return *this;
    rc_ = size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                    : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
    return *this;
  }

  // SQLITE_ROW, SQLITE_DONE or the error (also a failed preparation or binding).
  int step() { return rc_ == SQLITE_OK ? sqlite3_step(stmt_) : rc_; }

  int64_t column_int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string_view column_text(int col) {
    const unsigned char* p = sqlite3_column_text(stmt_, col);
    if (p == nullptr) return {};
    return std::string_view(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, col));
  }
  std::string_view column_blob(int col) {
    const void* p = sqlite3_column_blob(stmt_, col);
    return p ? std::string_view(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, col)) : std::string_view();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

}  // namespace vorrel::registry
