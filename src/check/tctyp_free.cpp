// Well-formedness of types: the free type variables, evars and alias-qualifier variables met in a type, and the types inside its expressions.
#include "tctyp_parts.h"

#include <gc/gc_allocator.h>

#include <functional>
#include <unordered_map>
#include <vector>

#include "kinds.h"
#include "list.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

// An index beside one of the ordered lists of a type's walk: for each key,
// the first cell of the list, in list order, that has it. The lists stay
// what the walk and its messages read; the index only spares the scan of
// every cell on each addition. It describes one list, the last one asked
// about: a list that is that one with cells consed in front (the common
// case, the walk threads one record) only adds those cells; any other list
// is indexed anew. The cells' keys must not change while they are indexed,
// except where the caller says so (invalidate).
template <class T, class Key, class KeyOf, class Hash = std::hash<Key>, class Eq = std::equal_to<Key>>
class ListIndex {
 public:
  using Cell = Omb_List_List<T>;

  struct Found {
    Cell *cell;          // nullptr when no cell has the key
    unsigned long rank;  // greater for a cell nearer the head
  };

  // The first cell of l whose key is k. A short list (the common case) is
  // searched cell by cell, which allocates nothing and leaves the index
  // alone; its ranks count down from the head.
  Found find(list_t<T> l, const Key &k) {
    int length = 0;
    for (Cell *c = l; c != nullptr && length <= scan_up_to; c = c->tl) ++length;
    if (length <= scan_up_to) {
      unsigned long rank = ~0ul;
      for (Cell *c = l; c != nullptr; c = c->tl, --rank)
        if (Eq()(KeyOf()(c->hd), k)) return Found{c, rank};
      return Found{nullptr, 0};
    }
    sync(l);
    auto it = map_.find(k);
    return it == map_.end() ? Found{nullptr, 0} : it->second;
  }
  // The cell c was just consed onto the list last asked about (by the index).
  void pushed(Cell *c) {
    if (c->tl != head_) return;
    map_[KeyOf()(c->hd)] = Found{c, ++rank_};
    head_ = c;
  }
  void invalidate() {
    map_.clear();
    head_ = nullptr;
  }

 private:
  static constexpr int scan_up_to = 16;

  void sync(list_t<T> l) {
    if (l == head_) return;
    std::vector<Cell *, gc_allocator<Cell *>> front;
    Cell *c = l;
    for (; c != nullptr && c != head_; c = c->tl) front.push_back(c);
    if (c != head_) map_.clear();  // l does not end with the indexed list
    // The cells nearer the head come first in list order: they win.
    for (auto it = front.rbegin(); it != front.rend(); ++it) map_[KeyOf()((*it)->hd)] = Found{*it, ++rank_};
    head_ = l;
  }

  Cell *head_ = nullptr;
  unsigned long rank_ = 0;
  std::unordered_map<Key, Found, Hash, Eq, gc_allocator<std::pair<const Key, Found>>> map_;
};

// Type variables by name, as Omb_strptrcmp compares them.
struct TvarName {
  string_t *operator()(tvar_t tv) const { return tv->name; }
};
struct NameHash {
  std::size_t operator()(string_t *s) const {
    std::size_t h = 14695981039346656037ull, n = Omb_strlen(*s);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(s->curr[i])) * 1099511628211ull;
    return h;
  }
};
struct NameEq {
  bool operator()(string_t *a, string_t *b) const { return Omb_strptrcmp(a, b) == 0; }
};
struct TvarIdentity {
  int operator()(tvar_t tv) const { return tv->identity; }
};
struct PairTvarIdentity {
  int operator()(Omb_Core_pair<tvar_t, bool> *p) const { return p->f0->identity; }
};
// An evar's key is the identity of the evar its type stands for now, -1 for
// a type that is no longer an evar.
struct PairEvarId {
  int operator()(Omb_Core_pair<type_t, bool> *p) const {
    auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(Omb_Absyn_compress(p->f0));
    return ev == nullptr ? -1 : ev->id;
  }
};

ListIndex<tvar_t, string_t *, TvarName, NameHash, NameEq> kind_env_index;
ListIndex<tvar_t, int, TvarIdentity> tvar_index;
ListIndex<Omb_Core_pair<tvar_t, bool> *, int, PairTvarIdentity> tvar_bool_index;
ListIndex<Omb_Core_pair<type_t, bool> *, int, PairEvarId> evar_index;
// The count of evar links when evar_index was last built: a link may make
// a cell's type stand for another evar than its key says. An evar solved to
// anything else only leaves its cell's key stale, which a lookup notices.
unsigned long evar_index_links = 0;

}  // namespace

void Omb_Tctyp_reset_run_state() {
  kind_env_index.invalidate();
  tvar_index.invalidate();
  tvar_bool_index.invalidate();
  evar_index.invalidate();
  evar_index_links = 0;
}

// The kind of an unsolved evar, box kind when it has none.
kind_t Omb_Tctyp_detail::evar_kind(type_t t) {
  auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(Omb_Absyn_compress(t));
  if (ev != nullptr && ev->kind == nullptr) return Omb_Kinds_bk;
  return Omb_Tcutil_type_kind(t);
}

// ---------------------------------------------------------------------------
// Type variables

list_t<tvar_t> Omb_Tctyp_add_free_tvar(seg_t loc, list_t<tvar_t> kind_env, tvar_t tv, bool allow_bounds) {
  auto *found = kind_env_index.find(kind_env, tv->name).cell;
  tvar_t tv2 = found == nullptr ? nullptr : found->hd;
  if (tv2 == nullptr) {
    tv->identity = Omb_Tcutil_new_tvar_id();
    auto *c = Omb_List_cons(tv, kind_env);
    kind_env_index.pushed(c);
    return c;
  }
  // tv2 stands for the name from now on; tv only adds what it knows.
  if (!Omb_Kinds_constrain_kinds(tv2->kind, tv->kind))
    Omb_Warn_err2(loc, "type variable ", tv, " used with inconsistent kinds ", tv2->kind, " and ", tv->kind);
  if (tv->aqual_bound != nullptr && !allow_bounds)
    Omb_Warn_err2(loc, "alias bound appears on type variable ", tv,
                  " which is not in a function declaration or aggregate field");
  if (tv2->aqual_bound == nullptr)
    tv2->aqual_bound = tv->aqual_bound;
  else if (tv->aqual_bound != nullptr && Omb_Tcutil_typecmp(tv->aqual_bound, tv2->aqual_bound) != 0)
    Omb_Warn_err2(loc, "type variable ", tv, " used with inconsistent alias qualifier bounds ", tv->aqual_bound,
                  " and ", tv2->aqual_bound);
  if (tv->identity == -1)
    tv->identity = tv2->identity;
  else if (tv->identity != tv2->identity)
    Omb_Warn_impos2("same type variable has different identity!");
  return kind_env;
}

list_t<tvar_t> Omb_Tctyp_fast_add_free_tvar(list_t<tvar_t> tvs, tvar_t tv) {
  if (tv->identity == -1) Omb_Warn_impos2("fast_add_free_tvar: bad identity in tv");
  // A cell without identity before the match is reported, as the scan of
  // the list in order would.
  auto same = tvar_index.find(tvs, tv->identity), bad = tvar_index.find(tvs, -1);
  if (bad.cell != nullptr && (same.cell == nullptr || bad.rank > same.rank))
    Omb_Warn_impos2("fast_add_free_tvar: bad identity in tvs2");
  if (same.cell != nullptr) return tvs;
  auto *c = Omb_List_cons(tv, tvs);
  tvar_index.pushed(c);
  return c;
}

list_t<Omb_Core_pair<tvar_t, bool> *> Omb_Tctyp_fast_add_free_tvar_bool(list_t<Omb_Core_pair<tvar_t, bool> *> pairs,
                                                                        tvar_t tv, bool b) {
  if (tv->identity == -1) Omb_Warn_impos2("fast_add_free_tvar_bool: bad identity in tv");
  auto same = tvar_bool_index.find(pairs, tv->identity), bad = tvar_bool_index.find(pairs, -1);
  if (bad.cell != nullptr && (same.cell == nullptr || bad.rank > same.rank))
    Omb_Warn_impos2("fast_add_free_tvar_bool: bad identity in tvs2");
  if (auto *l = same.cell) {
    l->hd->f1 = l->hd->f1 || b;
    return pairs;
  }
  auto *c = Omb_List_cons(Omb_new<Omb_Core_pair<tvar_t, bool>>(tv, b), pairs);
  tvar_bool_index.pushed(c);
  return c;
}

list_t<tvar_t> Omb_Tctyp_add_bound_tvar(list_t<tvar_t> tvs, tvar_t tv) {
  if (tv->identity == -1) Omb_Warn_impos2("bound tvar id for ", tv, " is NULL");
  return Omb_List_cons(tv, tvs);
}

// ---------------------------------------------------------------------------
// Evars

list_t<Omb_Core_pair<type_t, bool> *> Omb_Tctyp_add_free_evar(list_t<Omb_Core_pair<type_t, bool> *> pairs, type_t t,
                                                              bool b) {
  auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(Omb_Absyn_compress(t));
  if (ev == nullptr) return pairs;
  if (evar_index_links != Omb_Unify_evar_links) {
    evar_index.invalidate();
    evar_index_links = Omb_Unify_evar_links;
  }
  auto *l = evar_index.find(pairs, ev->id).cell;
  // A cell whose evar was solved since it was indexed.
  if (l != nullptr && PairEvarId()(l->hd) != ev->id) {
    evar_index.invalidate();
    l = evar_index.find(pairs, ev->id).cell;
  }
  if (l != nullptr) {
    l->hd->f1 = l->hd->f1 || b;
    return pairs;
  }
  auto *c = Omb_List_cons(Omb_new<Omb_Core_pair<type_t, bool>>(t, b), pairs);
  evar_index.pushed(c);
  return c;
}

void Omb_Tctyp_check_free_evars(list_t<Omb_Core_pair<type_t, bool> *> pairs, type_t t, seg_t loc) {
  for (; pairs; pairs = pairs->tl) {
    type_t e = Omb_Absyn_compress(pairs->hd->f0);
    if (!Omb_Absyn_is<Omb_Absyn_Evar>(e)) continue;
    type_t def = nullptr;
    const char *name = nullptr;
    switch (Omb_Tctyp_detail::evar_kind(e)->kind) {
      case Omb_Absyn_EffKind:
        def = Omb_Absyn_heap_rgn_type;
        name = "{`H}";
        break;
      case Omb_Absyn_BoolKind:
        def = Omb_Absyn_false_type;
        name = "@false";
        break;
      case Omb_Absyn_PtrBndKind:
        def = Omb_Absyn_bounds_one();
        name = "bounds_one";
        break;
      case Omb_Absyn_AqualKind:
        def = Omb_Absyn_al_qual_type;
        name = "aliasable";
        break;
      default: break;
    }
    if (def == nullptr) {
      Omb_Warn_err2(loc, "hidden type variable ", e, " isn't abstracted in type ", t);
      return;
    }
    if (!Omb_Unify_unify(e, def)) Omb_Warn_impos2("can't unify evar ", e, " with ", name, "!");
  }
}

bool Omb_Tctyp_cmp_fqv(Omb_Core_pair<type_t, bool> *p1, Omb_Core_pair<type_t, bool> *p2) {
  return Omb_Tcutil_typecmp(p1->f0, p2->f0) == 0;
}

// ---------------------------------------------------------------------------
// Types inside expressions that are part of a type

TctypEnv Omb_Tctyp_i_check_type_level_exp(TctypEnv env, exp_t e) {
  TctypEnv walk = env;
  Omb_Absyn_visit_exp([](void *p, exp_t x) { return Omb_Tctyp_check_type_visit_f1(static_cast<TctypEnv *>(p), x); },
                      [](void *p, stmt_t s) { return Omb_Tctyp_check_type_visit_f2(static_cast<TctypEnv *>(p), s); },
                      &walk, e);
  return walk;
}

bool Omb_Tctyp_check_type_visit_f1(TctypEnv *envp, exp_t e) {
  // An expression the checker made (a default bound, a length counted from
  // an initializer) has no place: the record keeps the last real one, so
  // that no message points into the preprocessed file.
  if (e->loc != 0) envp->loc = e->loc;
  type_t t = nullptr;
  kind_t k = Omb_Kinds_ak;
  switch (e->r->tag) {
    case Omb_Absyn_Cast_e::tag_value: t = static_cast<Omb_Absyn_Cast_e *>(e->r)->t; break;
    case Omb_Absyn_Sizeoftype_e::tag_value: t = static_cast<Omb_Absyn_Sizeoftype_e *>(e->r)->t; break;
    case Omb_Absyn_Offsetof_e::tag_value: t = static_cast<Omb_Absyn_Offsetof_e *>(e->r)->t; break;
    case Omb_Absyn_Valueof_e::tag_value:
      t = static_cast<Omb_Absyn_Valueof_e *>(e->r)->t;
      k = Omb_Kinds_ik;
      break;
    default: break;
  }
  if (t != nullptr) *envp = Omb_Tctyp_i_check_type(*envp, k, t, true, false);
  return true;
}

bool Omb_Tctyp_check_type_visit_f2(TctypEnv *, stmt_t s) {
  Omb_Warn_impos_loc(s->loc, Omb_lit("statement inside expression inside type"));
}
