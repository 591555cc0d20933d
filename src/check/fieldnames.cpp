// Field names seen: the sets the duplicate checks of members, fields and enumerators add each declared name to.
#include "fieldnames.h"

#include "string.h"

namespace {
// Below this many names a walk of the list costs less than hashing.
constexpr int indexed_count = 16;

void enter(hashtable_t<var_t, int> t, var_t name) {
  if (Omb_Hashtable_lookup_opt(t, name) == nullptr) Omb_Hashtable_insert(t, name, 0);
}
}  // namespace

Omb_Fieldnames_Set Omb_Fieldnames_empty(region_t r) { return {r, nullptr, 0, nullptr}; }

bool Omb_Fieldnames_member(const Omb_Fieldnames_Set &s, var_t name) {
  if (s.table != nullptr) return Omb_Hashtable_lookup_opt(s.table, name) != nullptr;
  return Omb_List_mem(Omb_strptrcmp, s.names, name);
}

void Omb_Fieldnames_add(Omb_Fieldnames_Set &s, var_t name) {
  if (s.table != nullptr) {
    enter(s.table, name);
    return;
  }
  s.names = Omb_List_rcons(s.region, name, s.names);
  if (++s.count < indexed_count) return;
  s.table = Omb_Hashtable_rcreate<var_t, int>(s.region, 2 * indexed_count + 1, Omb_strptrcmp, Omb_Absyn_mixed_hash_var);
  for (list_t<var_t> l = s.names; l; l = l->tl) enter(s.table, l->hd);
}
