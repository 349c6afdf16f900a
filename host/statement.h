// statement.h - a prepared SQLite statement that finalises itself.
#ifndef VEX_HOST_STATEMENT_H
#define VEX_HOST_STATEMENT_H

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vex::host {

// When the prepare fails, stmt_ is left null. Bind then returns false and Step returns
// SQLITE_MISUSE, so callers can chain Bind and Step in one condition without testing ok() first.
class Statement {
 public:
  Statement(sqlite3 *db, const char *sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  // Copying is deleted so each prepared statement is finalised once.
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  bool ok() const { return stmt_ != nullptr; }
  // The length is passed, so the view need not end in a null byte; SQLITE_TRANSIENT makes SQLite
  // copy the text, so the view need not outlive the call.
  bool Bind(int index, std::string_view text) {
    return ok() && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool Bind(int index, int64_t value) { return ok() && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK; }
  // SQLITE_ROW, SQLITE_DONE, or an error code.
  int Step() { return ok() ? sqlite3_step(stmt_) : SQLITE_MISUSE; }
  // Read only after Step returned SQLITE_ROW; a NULL column gives an empty string, and the byte
  // count keeps embedded null bytes.
  std::string Text(int column) const {
    const unsigned char *text = sqlite3_column_text(stmt_, column);
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char *>(text),
                                         static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt *stmt_ = nullptr;
};

}  // namespace vex::host

#endif  // VEX_HOST_STATEMENT_H
