// value_calls.cpp - reading, writing, deleting and listing registry values.
#include <cstring>
#include <string>

#include "registry/boundary.h"
#include "registry/database.h"
#include "registry/key.h"
#include "registry/statement.h"

namespace vorrel::registry {
namespace {

// The query for each way to a value (Seek order), bound to the key and then
// the index or the remembered rowid.
constexpr const char* kValueAt[] = {
    "SELECT name, type, data, rowid FROM vals WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?",
    "SELECT name, type, data, rowid FROM vals WHERE key = ? AND rowid >= ? ORDER BY rowid LIMIT 1",
    "SELECT name, type, data, rowid FROM vals WHERE key = ? AND rowid > ? ORDER BY rowid LIMIT 1",
};

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// is_string_type - types whose data is text the caller expects terminated
bool is_string_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// terminate - adds the terminators a string value was stored without, as far
// as the caller's buffer has room beyond the data; they are not counted in
// the size reported, which stays the stored size as on Win32
void terminate(DWORD type, BYTE* data, size_t stored, size_t capacity) {
  if (!is_string_type(type)) return;
  size_t wanted = type == REG_MULTI_SZ ? 2 : 1;  // a list ends with an empty string
  size_t have = 0;
  while (have < wanted && have < stored && data[stored - 1 - have] == '\0') ++have;
  for (size_t at = stored; have < wanted && at < capacity; ++at, ++have) data[at] = '\0';
}

// deliver - hands type, size and data to the caller's optional outputs
LSTATUS deliver(const Value& v, LPDWORD type, BYTE* data, LPDWORD size) {
  if (type) *type = v.type;
  if (size == nullptr) return ERROR_SUCCESS;
  DWORD stored = static_cast<DWORD>(v.data.size());  // written through a DWORD size, so it fits
  if (data == nullptr) {
    *size = stored;
    return ERROR_SUCCESS;
  }
  if (*size < stored) {
    *size = stored;
    return ERROR_MORE_DATA;  // the buffer is left as it was
  }
  std::memcpy(data, v.data.data(), stored);
  terminate(v.type, data, stored, *size);
  *size = stored;
  return ERROR_SUCCESS;
}

// read_row - fills v from a row of (name, type, data)
void read_row(Statement& row, Value& v) {
  v.name = row.column_text(0);
  v.type = static_cast<DWORD>(row.column_int(1));
  v.data = row.column_blob(2);
}

// query_value - the body of RegQueryValueExA
LSTATUS query_value(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD size) {
  if (reserved != nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  LSTATUS status = resolve(key, ref);
  if (status != ERROR_SUCCESS) return status;
  Value v;
  status = in_transaction(false, [&](sqlite3* db, uint64_t gen) -> LSTATUS {
    LSTATUS s = check_live(db, gen, ref);
    if (s != ERROR_SUCCESS) return s;
    Statement find(db, "SELECT name, type, data FROM vals WHERE key = ? AND lname = ?");
    find.bind(1, ref.id).bind_text(2, fold(name ? name : ""));
    int rc = find.step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return error_from_sqlite(rc, false);
    read_row(find, v);
    return ERROR_SUCCESS;
  });
  return status == ERROR_SUCCESS ? deliver(v, type, data, size) : status;
}

// set_value - the body of RegSetValueExA
LSTATUS set_value(HKEY key, LPCSTR name, DWORD type, const BYTE* data, DWORD size) {
  if (data == nullptr && size > 0) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  LSTATUS status = resolve(key, ref);
  if (status != ERROR_SUCCESS) return status;
  std::string_view value_name = name ? name : "";
  return in_transaction(true, [&](sqlite3* db, uint64_t gen) -> LSTATUS {
    LSTATUS s = check_live(db, gen, ref);
    if (s != ERROR_SUCCESS) return s;
    // Rewriting a value keeps its row, and so its place in the enumeration
    // and the spelling of its name from when it was first written.
    Statement put(db,
                  "INSERT INTO vals(key, name, lname, type, data) VALUES (?, ?, ?, ?, ?)"
                  " ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type, data = excluded.data");
    std::string lname = fold(value_name);
    put.bind(1, ref.id).bind_text(2, value_name).bind_text(3, lname).bind(4, type).bind_blob(5, data, size);
    int rc = put.step();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : error_from_sqlite(rc, true);
  });
}

// delete_value - the body of RegDeleteValueA
LSTATUS delete_value(HKEY key, LPCSTR name) {
  KeyRef ref;
  LSTATUS status = resolve(key, ref);
  if (status != ERROR_SUCCESS) return status;
  return in_transaction(true, [&](sqlite3* db, uint64_t gen) -> LSTATUS {
    LSTATUS s = check_live(db, gen, ref);
    if (s != ERROR_SUCCESS) return s;
    Statement drop(db, "DELETE FROM vals WHERE key = ? AND lname = ?");
    drop.bind(1, ref.id).bind_text(2, fold(name ? name : ""));
    int rc = drop.step();
    if (rc != SQLITE_DONE) return error_from_sqlite(rc, true);
    return sqlite3_changes(db) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// enum_value - the body of RegEnumValueA
LSTATUS enum_value(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved, LPDWORD type, BYTE* data,
                   LPDWORD data_size) {
  if (name == nullptr || name_size == nullptr || reserved != nullptr || (data != nullptr && data_size == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  KeyRef ref;
  LSTATUS status = resolve(key, ref);
  if (status != ERROR_SUCCESS) return status;
  Value v;
  status = in_transaction(false, [&](sqlite3* db, uint64_t gen) -> LSTATUS {
    LSTATUS s = check_live(db, gen, ref);
    if (s != ERROR_SUCCESS) return s;
    Plan plan;
    s = plan_seek(db, ref.handle ? &ref.handle->values : nullptr, index, plan);
    if (s != ERROR_SUCCESS) return s;
    // Values come in the order they were first written.
    Statement list(db, kValueAt[static_cast<int>(plan.how)]);
    list.bind(1, ref.id).bind(2, plan.how == Seek::kOffset ? int64_t{index} : plan.at->rowid);
    int rc = list.step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return error_from_sqlite(rc, false);
    read_row(list, v);
    plan.remember(index, {}, list.column_int(3));
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return status;
  if (v.name.size() >= *name_size) return ERROR_MORE_DATA;  // nothing is written
  std::memcpy(name, v.name.data(), v.name.size());
  name[v.name.size()] = '\0';
  *name_size = static_cast<DWORD>(v.name.size());
  return deliver(v, type, data, data_size);
}

}  // namespace
}  // namespace vorrel::registry

using vorrel::registry::guarded;

extern "C" {

VORREL_API LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD size) {
  return guarded([&] { return vorrel::registry::query_value(key, name, reserved, type, data, size); });
}

VORREL_API LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return guarded([&] { return vorrel::registry::set_value(key, name, type, data, size); });
}

VORREL_API LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  return guarded([&] { return vorrel::registry::delete_value(key, name); });
}

VORREL_API LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                                LPDWORD type, BYTE* data, LPDWORD data_size) {
  return guarded(
      [&] { return vorrel::registry::enum_value(key, index, name, name_size, reserved, type, data, data_size); });
}

}  // extern "C"
