// Binding environment: the per-namespace tables, the lookups of ordinary names and the local scope.
#include "binder_parts.h"

#include "binder_scope.h"
#include "hashtable.h"
#include "printf.h"
#include "string.h"

// Holds the name tables of a namespace and answers lookups in them. Ordinary names live in an
// ordered dictionary and also in a hash index: a binding goes into the index at once and waits in
// a pending list until it is entered in the dictionary. A plain name is tried in the local scope
// first and then through the namespaces, with a probe function that searches one namespace at a
// time. The optional lookups report a missing name as null, while Omb_Binding_lookup_ordinary
// turns that into an exception.
renv_t Omb_Binding_mt_renv(int) {
  return Omb_new<Renv>(
      Omb_Dict_empty<var_t, aggrdecl_t>(Omb_strptrcmp), Omb_Dict_empty<var_t, list_t<datatypedecl_t>>(Omb_strptrcmp),
      Omb_Dict_empty<var_t, enumdecl_t>(Omb_strptrcmp), Omb_Dict_empty<var_t, typedefdecl_t>(Omb_strptrcmp),
      Omb_Dict_empty<var_t, resolved_t>(Omb_strptrcmp), Omb_Binding_new_index(), nullptr);
}

namespace {

constexpr unsigned index_initial = 256;

Omb_Binding_NameIndex::Slot *new_slots(unsigned n) {
  return static_cast<Omb_Binding_NameIndex::Slot *>(Omb_Runtime_gc_malloc(n * sizeof(Omb_Binding_NameIndex::Slot)));
}

// Names equal under Omb_strptrcmp have the same bytes up to their first NUL
// or the end of their bound, whichever comes first: the hash reads only those.
unsigned name_hash(var_t v) {
  const string_t s = *v;
  return Omb_Hashtable_hash_bytes(s.curr, Omb_strlen(s));
}

// The slot of name, or the empty one where it would go.
Omb_Binding_NameIndex::Slot *slot_of(Omb_Binding_NameIndex *x, var_t name, unsigned h) {
  // Linear probing: the mask is the table size less one, and the size is a power of two, so the
  // index wraps to 0. The loop ends because growth keeps at least half the slots empty. The stored
  // hash is compared first to avoid most text comparisons.
  for (unsigned i = h & x->mask;; i = (i + 1) & x->mask) {
    Omb_Binding_NameIndex::Slot *s = &x->slots[i];
    if (s->name == nullptr || (s->hash == h && (s->name == name || Omb_strptrcmp(s->name, name) == 0))) return s;
  }
}

}  // namespace

Omb_Binding_NameIndex *Omb_Binding_new_index() {
  return Omb_new<Omb_Binding_NameIndex>(index_initial - 1, 0u, new_slots(index_initial), nullptr, 0u, 0u);
}

// The result points into the slot array. A later binding may overwrite that slot or move the names
// to a larger array, so read it before binding anything else.
resolved_t *Omb_Binding_index_find(Omb_Binding_NameIndex *x, var_t name) {
  Omb_Binding_NameIndex::Slot *s = slot_of(x, name, name_hash(name));
  return s->name == nullptr ? nullptr : &s->r;
}

void Omb_Binding_index_bind(Omb_Binding_NameIndex *x, var_t name, resolved_t r) {
  using Binding = Omb_Binding_NameIndex::Binding;
  // The pending list grows from 0 to 256 entries, then 512, and so on. It records rebindings too,
  // so that the ordered table receives the same sequence of bindings as the index.
  if (x->pending_count == x->pending_size) {
    const unsigned size = x->pending_size == 0 ? index_initial : 2 * x->pending_size;
    auto *p = static_cast<Binding *>(Omb_Runtime_gc_malloc(size * sizeof(Binding)));
    for (unsigned i = 0; i < x->pending_count; ++i) p[i] = x->pending[i];
    x->pending = p;
    x->pending_size = size;
  }
  x->pending[x->pending_count++] = Binding{name, r};
  const unsigned h = name_hash(name);
  Omb_Binding_NameIndex::Slot *s = slot_of(x, name, h);
  if (s->name != nullptr) {
    s->r = r;
    return;
  }
  *s = Omb_Binding_NameIndex::Slot{name, r, h};
  // With 256 slots the 128th distinct name still fits (2 * 128 <= 256); the 129th doubles the
  // table to 512. Rebinding a name returns earlier and does not count.
  if (2 * ++x->count <= x->mask + 1) return;
  Omb_Binding_NameIndex::Slot *old = x->slots;
  const unsigned old_size = x->mask + 1;
  x->mask = 2 * old_size - 1;
  x->slots = new_slots(2 * old_size);
  // Each name must be placed afresh because the wider mask can change its slot. The stored hash
  // saves reading the text again.
  for (unsigned i = 0; i < old_size; ++i)
    if (old[i].name != nullptr) *slot_of(x, old[i].name, old[i].hash) = old[i];
}

namespace {
void enter_bindings(renv_t t, Omb_Binding_NameIndex *x) {
  // Oldest first, so that the last binding of a repeated name is the one that stays.
  for (unsigned i = 0; i < x->pending_count; ++i)
    t->ordinaries = Omb_Dict_imp_insert(t->ordinaries, x->pending[i].name, x->pending[i].r);
  x->pending = nullptr;
  x->pending_count = x->pending_size = 0;
}
}  // namespace

void Omb_Binding_enter_pending(renv_t t) {
  enter_bindings(t, t->ordinary_index);
  // The insertions can change the root, so it is recorded again; otherwise the index would no
  // longer count as matching the tree.
  t->indexed_root = t->ordinaries.tree;
}

void Omb_Binding_index_lost(renv_t t) {
  // The pending names exist only in the index, so they must reach the table before the index is
  // dropped.
  enter_bindings(t, t->ordinary_index);
  t->ordinary_index = nullptr;
}

aggrdecl_t Omb_Binding_lookup_aggrdecl(renv_t r, var_t v) { return Omb_Dict_lookup(r->aggrdecls, v); }
list_t<datatypedecl_t> Omb_Binding_lookup_datatypedecl(renv_t r, var_t v) {
  return Omb_Dict_lookup(r->datatypedecls, v);
}
enumdecl_t Omb_Binding_lookup_enumdecl(renv_t r, var_t v) { return Omb_Dict_lookup(r->enumdecls, v); }
typedefdecl_t Omb_Binding_lookup_typedefdecl(renv_t r, var_t v) { return Omb_Dict_lookup(r->typedefs, v); }
resolved_t Omb_Binding_lookup_ordinary_global(renv_t r, var_t v) {
  return Omb_Dict_lookup(Omb_Binding_ordinaries(r), v);
}
list_t<datatypedecl_t> *Omb_Binding_probe_datatypedecl(renv_t r, var_t v) {
  return Omb_Dict_lookup_opt(r->datatypedecls, v);
}
resolved_t *Omb_Binding_probe_ordinary_global(renv_t r, var_t v) {
  // The slot is the index's, not the tree's: every caller only reads it.
  if (v != nullptr)
    if (Omb_Binding_NameIndex *index = Omb_Binding_current_index(r)) return Omb_Binding_index_find(index, v);
  return Omb_Dict_lookup_opt(Omb_Binding_ordinaries(r), v);
}

bool Omb_Binding_at_toplevel(bindingenv_t env) { return env->local_vars == nullptr; }
bool Omb_Binding_in_cinclude(bindingenv_t env) { return env->in_cinclude != 0; }

resolved_t *Omb_Binding_lookup_ordinary_opt(seg_t loc, bindingenv_t env, qvar_t q) {
  switch (q->ns.tag) {
    case Omb_Absyn_Loc_n_tag:
      // A local name is never looked up among the globals.
      if (Omb_Binding_at_toplevel(env)) return nullptr;
      return Omb_Dict_lookup_opt(env->local_vars->v, q->name);
    case Omb_Absyn_Rel_n_tag:
      // Only an unqualified name can denote a local. If the local scope does not have it, the
      // search goes on in the namespaces.
      if (q->ns.path == nullptr && !Omb_Binding_at_toplevel(env)) {
        if (resolved_t *r = Omb_Dict_lookup_opt(env->local_vars->v, q->name)) return r;
      }
      break;
    default: break;
  }
  return Omb_Binding_resolve_lookup_opt(loc, env->ns, q, Omb_Binding_probe_ordinary_global);
}

resolved_t Omb_Binding_lookup_ordinary(seg_t loc, bindingenv_t env, qvar_t q) {
  if (resolved_t *r = Omb_Binding_lookup_ordinary_opt(loc, env, q)) return *r;
  throw Omb_Binding_BindingError();
}

void Omb_Binding_dump_local_entry(var_t v) { Omb_printf(Omb_lit("%s resolved\n"), Omb_String_pa(*v)); }

void Omb_Binding_dump_local_dict(bindingenv_t env) {
  if (env->local_vars == nullptr) throw Omb_Null_Exception();
  Omb_Dict_iter([](var_t v, resolved_t) { Omb_Binding_dump_local_entry(v); }, env->local_vars->v);
}
