// key_calls.cpp - opening, creating, closing, deleting and listing registry keys.
#include <cstring>

#include "registry/boundary.h"
#include "registry/database.h"
#include "registry/key.h"
#include "registry/statement.h"

namespace vorrel::registry {
namespace {

// The query for each way to a subkey (Seek order), bound to the parent and
// then the index or the remembered lname.
constexpr const char* kSubkeyAt[] = {
    "SELECT name, lname FROM keys WHERE parent = ? ORDER BY lname LIMIT 1 OFFSET ?",
    "SELECT name, lname FROM keys WHERE parent = ? AND lname >= ? ORDER BY lname LIMIT 1",
    "SELECT name, lname FROM keys WHERE parent = ? AND lname > ? ORDER BY lname LIMIT 1",
};

// joined - the diagnostic path of a key below another
std::string joined(const std::string& parent, const char* subkey) {
  return subkey && *subkey ? parent + "\\" + subkey : parent;
}

// open_or_create - the body of RegOpenKeyA and RegCreateKeyA
LSTATUS open_or_create(HKEY parent, LPCSTR subkey, PHKEY result, bool create) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyRef from;
  LSTATUS status = resolve(parent, from);
  if (status != ERROR_SUCCESS) return status;
  int64_t id = 0;
  uint64_t generation = 0;
  status = in_transaction(create, [&](sqlite3* db, uint64_t gen) -> LSTATUS {
    generation = gen;
    LSTATUS s = check_live(db, gen, from);
    return s == ERROR_SUCCESS ? walk(db, from.id, subkey ? subkey : "", create, id) : s;
  });
  if (status != ERROR_SUCCESS) return status;
  // Win32 hands back the parent itself for an empty subkey; a handle of its
  // own is safer, as callers close the result and may keep the parent.
  *result = new_handle(id, generation, joined(from.path, subkey));
  return ERROR_SUCCESS;
}

// delete_key - the body of RegDeleteKeyA
LSTATUS delete_key(HKEY parent, LPCSTR subkey) {
  if (subkey == nullptr) return ERROR_INVALID_PARAMETER;
  KeyRef from;
  LSTATUS status = resolve(parent, from);
  if (status != ERROR_SUCCESS) return status;
  return in_transaction(true, [&](sqlite3* db, uint64_t gen) -> LSTATUS {
    LSTATUS s = check_live(db, gen, from);
    int64_t id = 0;
    if (s == ERROR_SUCCESS) s = walk(db, from.id, subkey, false, id);
    if (s != ERROR_SUCCESS) return s;
    if (id <= kLastRootId) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    Statement children(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
    children.bind(1, id);
    int rc = children.step();
    if (rc == SQLITE_ROW) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);  // as Win32: subkeys go first
    if (rc != SQLITE_DONE) return error_from_sqlite(rc, true);
    Statement values(db, "DELETE FROM vals WHERE key = ?");
    values.bind(1, id);
    rc = values.step();
    if (rc != SQLITE_DONE) return error_from_sqlite(rc, true);
    Statement key(db, "DELETE FROM keys WHERE id = ?");
    key.bind(1, id);
    rc = key.step();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : error_from_sqlite(rc, true);
  });
}

// enum_key - the body of RegEnumKeyA
LSTATUS enum_key(HKEY key, DWORD index, LPSTR name, DWORD name_size) {
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  KeyRef from;
  LSTATUS status = resolve(key, from);
  if (status != ERROR_SUCCESS) return status;
  return in_transaction(false, [&](sqlite3* db, uint64_t gen) -> LSTATUS {
    LSTATUS s = check_live(db, gen, from);
    if (s != ERROR_SUCCESS) return s;
    Plan plan;
    s = plan_seek(db, from.handle ? &from.handle->subkeys : nullptr, index, plan);
    if (s != ERROR_SUCCESS) return s;
    // Subkeys come in name order (without regard to case), as on Win32.
    // lname is unique per parent, so it alone fixes a subkey's place.
    Statement list(db, kSubkeyAt[static_cast<int>(plan.how)]);
    list.bind(1, from.id);
    if (plan.how == Seek::kOffset) {
      list.bind(2, index);
    } else {
      list.bind_text(2, plan.at->lname);
    }
    int rc = list.step();
    if (rc == SQLITE_DONE) return static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS);
    if (rc != SQLITE_ROW) return error_from_sqlite(rc, false);
    // Remembered also when the name does not fit: the caller asks again.
    plan.remember(index, list.column_text(1), 0);
    std::string_view found = list.column_text(0);
    if (found.size() >= name_size) return static_cast<LSTATUS>(ERROR_MORE_DATA);
    std::memcpy(name, found.data(), found.size());
    name[found.size()] = '\0';
    return static_cast<LSTATUS>(ERROR_SUCCESS);
  });
}

// close_key - the body of RegCloseKey
LSTATUS close_key(HKEY key) {
  KeyRef ref;
  LSTATUS status = resolve(key, ref);
  if (status != ERROR_SUCCESS || ref.root) return status;  // roots are never closed
  DWORD saved = GetLastError();
  unregister_object(static_cast<HANDLE>(key));
  SetLastError(saved);
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace vorrel::registry

using vorrel::registry::guarded;

extern "C" {

VORREL_API LSTATUS RegOpenKeyA(HKEY parent, LPCSTR subkey, PHKEY result) {
  return guarded([&] { return vorrel::registry::open_or_create(parent, subkey, result, false); });
}

VORREL_API LSTATUS RegCreateKeyA(HKEY parent, LPCSTR subkey, PHKEY result) {
  return guarded([&] { return vorrel::registry::open_or_create(parent, subkey, result, true); });
}

VORREL_API LSTATUS RegCloseKey(HKEY key) {
  return guarded([&] { return vorrel::registry::close_key(key); });
}

VORREL_API LSTATUS RegDeleteKeyA(HKEY parent, LPCSTR subkey) {
  return guarded([&] { return vorrel::registry::delete_key(parent, subkey); });
}

VORREL_API LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size) {
  return guarded([&] { return vorrel::registry::enum_key(key, index, name, name_size); });
}

VORREL_API LSTATUS VorrelSetRegistryPath(LPCSTR path) {
  return guarded([&] { return vorrel::registry::use_path(path); });
}

}  // extern "C"
