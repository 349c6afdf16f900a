// key.cpp - registry key handles, key liveness and path walking.
#include "registry/key.h"

#include <memory>

#include "registry/database.h"
#include "registry/statement.h"

namespace vorrel::registry {
namespace {

struct Root {
  // resolve compares this against the HKEY's bits.
  uintptr_t key;
  int64_t id;
  const char* name;
};
// Ids fixed by the schema.
constexpr Root kRoots[] = {
    {0x80000000u, 1, "HKEY_CLASSES_ROOT"},
    {0x80000001u, 2, "HKEY_CURRENT_USER"},
    {0x80000002u, 3, "HKEY_LOCAL_MACHINE"},
    {0x80000003u, 4, "HKEY_USERS"},
};

// child_of - the id of one named key below parent, optionally making it
LSTATUS child_of(sqlite3* db, int64_t parent, std::string_view name, bool create, int64_t& id) {
  // The search uses the folded name, so "Mail" and "MAIL" find the same row under UNIQUE(parent,
  // lname).
  std::string lname = fold(name);
  Statement find(db, "SELECT id FROM keys WHERE parent = ? AND lname = ?");
  find.bind(1, parent).bind_text(2, lname);
  int rc = find.step();
  if (rc == SQLITE_ROW) {
    id = find.column_int(0);
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_DONE) return error_from_sqlite(rc, create);
  if (!create) return ERROR_FILE_NOT_FOUND;
  // The length limit applies only when creating; looking up a longer name just misses.
  if (name.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
  Statement insert(db, "INSERT INTO keys(parent, name, lname) VALUES (?, ?, ?)");
  insert.bind(1, parent).bind_text(2, name).bind_text(3, lname);
  rc = insert.step();
  if (rc != SQLITE_DONE) return error_from_sqlite(rc, true);
  // The new row's id comes from the insert itself.
  id = sqlite3_last_insert_rowid(db);
  return ERROR_SUCCESS;
}

}  // namespace

std::string fold(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

LSTATUS resolve(HKEY key, KeyRef& out) {
  for (const Root& r : kRoots) {
    if (reinterpret_cast<uintptr_t>(key) == r.key) {
      // Roots get generation 0 and no handle; check_live accepts them without a query.
      out = KeyRef{r.id, 0, true, r.name, nullptr};
      return ERROR_SUCCESS;
    }
  }
  // Registry calls report through their result only; the handle table's
  // lookup would leave ERROR_INVALID_HANDLE behind as the last error.
  DWORD saved = GetLastError();
  std::shared_ptr<Key> k = lookup<Key>(static_cast<HANDLE>(key));
  SetLastError(saved);
  if (!k) return ERROR_INVALID_HANDLE;
  out = KeyRef{k->id, k->generation, false, k->path, k};
  return ERROR_SUCCESS;
}

LSTATUS plan_seek(sqlite3* db, Position* at, DWORD index, Plan& plan) {
  // Everything starts by counting from the start. A root has no Position, so it always stays that
  // way.
  plan = Plan{at, {}, Seek::kOffset};
  if (at == nullptr) return ERROR_SUCCESS;
  LSTATUS status = current_snapshot(db, plan.now);
  // A position never recorded, or taken under a different snapshot, keeps kOffset, since rows may
  // have moved.
  if (status != ERROR_SUCCESS || !at->known || !(at->seen == plan.now)) return status;
  if (index == at->index) {
    plan.how = Seek::kSame;  // a retry with a larger buffer
  } else if (uint64_t{index} == uint64_t{at->index} + 1) {  // widened: the last index must not wrap to 0
    plan.how = Seek::kNext;
  }
  return ERROR_SUCCESS;
}

LSTATUS check_live(sqlite3* db, uint64_t generation, const KeyRef& key) {
  if (key.root) return ERROR_SUCCESS;
  // A key from an earlier database file is reported deleted without a query, because its id may
  // name another key now.
  if (key.generation != generation) return ERROR_KEY_DELETED;
  Statement find(db, "SELECT 1 FROM keys WHERE id = ?");
  find.bind(1, key.id);
  int rc = find.step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_KEY_DELETED : error_from_sqlite(rc, false);
}

LSTATUS walk(sqlite3* db, int64_t from, std::string_view subkey, bool create, int64_t& id) {
  id = from;
  while (!subkey.empty()) {
    size_t cut = subkey.find('\\');
    std::string_view part = subkey.substr(0, cut);
    subkey = cut == std::string_view::npos ? std::string_view() : subkey.substr(cut + 1);
    // Empty parts from doubled, leading or trailing separators are skipped, so "A\\\\B\\" walks A
    // then B.
    if (part.empty()) continue;
    // id serves as both the parent and the result, so each step starts from the key just found.
    LSTATUS status = child_of(db, id, part, create, id);
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

HKEY new_handle(int64_t id, uint64_t generation, std::string path) {
  auto key = std::make_shared<Key>();
  key->id = id;
  key->generation = generation;
  key->path = std::move(path);
  // The handle table holds the Key, and resolve finds it again through lookup<Key>.
  return static_cast<HKEY>(register_object(std::move(key)));
}

}  // namespace vorrel::registry
