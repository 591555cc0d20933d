// Translation to C of a whole program: the pass entry, the walk over top-level declarations, and the types-only walk of C-include code.
#include "evexp.h"
#include "flags.h"
#include "list.h"
#include "toc_parts.h"
#include "toc_exp_forms.h"
#include "tcutil.h"

scope_t Omb_Toc_scope_to_c(scope_t sc) {
  switch (sc) {
    case Omb_Absyn_Abstract: return Omb_Absyn_Public;
    case Omb_Absyn_ExternC: return Omb_Absyn_Extern;
    default: return sc;
  }
}

namespace {

// ---------------------------------------------------------------------------
// Allocations left in the tree

string_t memcpy_string = Omb_lit("__builtin_memcpy");
Omb_Absyn_Qvar memcpy_name = {{Omb_Absyn_Loc_n_tag, nullptr}, &memcpy_string};

exp_t local_ref(vardecl_t vd) {
  exp_t e = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(vd), 0);
  e->topt = vd->type;
  return e;
}

stmt_t decl_over(vardecl_t vd, stmt_t s) {
  return Omb_Absyn_decl_stmt(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd), 0), s, 0);
}

// The designated entries of a struct, union or array value, as a C
// initializer list, or null for a value of another form.
Omb_Absyn_dexps_t initializer_entries(exp_t init, bool *is_array) {
  *is_array = false;
  switch (init->r->tag) {
    case Omb_Absyn_Aggregate_e::tag_value: return static_cast<Omb_Absyn_Aggregate_e *>(init->r)->dles;
    case Omb_Absyn_AnonStruct_e::tag_value: return static_cast<Omb_Absyn_AnonStruct_e *>(init->r)->dles;
    case Omb_Absyn_UnresolvedMem_e::tag_value: return static_cast<Omb_Absyn_UnresolvedMem_e *>(init->r)->dles;
    case Omb_Absyn_Array_e::tag_value: *is_array = true; return static_cast<Omb_Absyn_Array_e *>(init->r)->dles;
    default: return nullptr;
  }
}

stmt_t store_initial_value(exp_t p, type_t elt, exp_t init);

// The entries of init's initializer list as hoisting reads them, or null.
Omb_Absyn_dexps_t hoist_entries(exp_t init, bool *is_array) {
  Omb_Absyn_dexps_t entries = initializer_entries(init, is_array);
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_CompoundLit_e>(init->r)) {
    entries = c->dles;
    type_t t = c->info != nullptr ? Omb_Absyn_compress(c->info->f2) : nullptr;
    *is_array = t != nullptr && Omb_Absyn_is<Omb_Absyn_ArrayType>(t);
  }
  return entries;
}

// The initializer lists (by their raw node) with a list inside that hold
// nothing to hoist: no comprehension that hoisting reaches, and no array
// designator, whose value hoisting evaluates again at each walk. Walking
// such a list only built what it dropped, and a struct value nested n deep
// was walked again from each of its levels, in time and memory quadratic in
// n. Kept through lower_news; hoisting only takes comprehensions away.
Omb_Toc_NodeMap<raw_exp_t, bool> nothing_to_hoist;

bool may_hoist(exp_t init) {
  if (nothing_to_hoist.find(init->r) != nullptr) return false;
  bool is_array = false;
  bool may = false, nested = false;
  for (auto *l = hoist_entries(init, &is_array); l && !may; l = l->tl) {
    list_t<designator_t> ds = l->hd->f0;
    if (ds == nullptr ? !is_array : ds->tl != nullptr) continue;
    if (ds != nullptr && Omb_Absyn_is<Omb_Absyn_ArrayElement>(ds->hd)) {
      may = true;
    } else if (ds == nullptr || Omb_Absyn_is<Omb_Absyn_FieldName>(ds->hd)) {
      exp_t x = l->hd->f1;
      bool dummy = false;
      nested = nested || hoist_entries(x, &dummy) != nullptr;
      may = Omb_Absyn_is<Omb_Absyn_Comprehension_e>(x->r) || may_hoist(x);
    }
  }
  if (!may && nested && nothing_to_hoist.on()) nothing_to_hoist.put(init->r, true);
  return may;
}

// C has no comprehension: one nested in the initializer list init of the
// object obj names (an array of a struct value, a row of an array) is
// replaced by an empty list, which zero-fills it, and the returned
// statement (null when there is none) stores its elements into obj once the
// object is declared, each in the order of the list.
stmt_t hoist_nested_comprehensions(exp_t obj, exp_t init) {
  if (!may_hoist(init)) return nullptr;
  bool is_array = false;
  Omb_Absyn_dexps_t entries = hoist_entries(init, &is_array);
  stmt_t stores = nullptr;
  unsigned position = 0;
  for (auto *l = entries; l; l = l->tl, position++) {
    exp_t x = l->hd->f1;
    bool comprehension = Omb_Absyn_is<Omb_Absyn_Comprehension_e>(x->r);
    // The element or member this entry initializes, when something is hoisted from it.
    exp_t sub = nullptr;
    list_t<designator_t> ds = l->hd->f0;
    if (ds == nullptr) {
      if (is_array && (comprehension || may_hoist(x)))
        sub = Omb_Absyn_subscript_exp(Omb_Absyn_copy_exp(obj), Omb_Absyn_uint_exp(position, 0), 0);
    } else if (ds->tl == nullptr) {
      if (auto *f = Omb_Absyn_dyn<Omb_Absyn_FieldName>(ds->hd)) {
        if (comprehension || may_hoist(x)) sub = Omb_Toc_member_exp(Omb_Absyn_copy_exp(obj), f->name, 0);
      } else if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayElement>(ds->hd)) {
        uint_eval_t at = Omb_Evexp_eval_const_uint_exp(a->e);
        if (at.known) {
          position = at.value;
          if (comprehension || may_hoist(x))
            sub = Omb_Absyn_subscript_exp(Omb_Absyn_copy_exp(obj), Omb_Absyn_uint_exp(position, 0), 0);
        }
      }
    }
    if (sub == nullptr) continue;
    stmt_t s = nullptr;
    if (comprehension) {
      s = store_initial_value(sub, nullptr, x);
      l->hd->f1 = Omb_Absyn_unresolvedmem_exp(nullptr, nullptr, x->loc);
    } else {
      s = hoist_nested_comprehensions(sub, x);
    }
    if (s != nullptr) stores = stores == nullptr ? s : Omb_Absyn_seq_stmt(stores, s, 0);
  }
  return stores;
}

// The statement that stores the value init into the new object p points to.
stmt_t store_initial_value(exp_t p, type_t elt, exp_t init) {
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Comprehension_e>(init->r)) {
    // Each element from the body, the index running up to the bound.
    vardecl_t i = c->vd;
    i->type = Omb_Toc_typ_to_c(i->type);
    i->initializer = nullptr;
    exp_t bound = c->bound;
    stmt_t set = Omb_Absyn_assign_stmt(Omb_Absyn_subscript_exp(Omb_Absyn_copy_exp(p), local_ref(i), 0), c->body, 0);
    stmt_t loop = Omb_Absyn_for_stmt(Omb_Absyn_assign_exp(local_ref(i), Omb_Absyn_uint_exp(0, 0), 0),
                                     Omb_Absyn_lt_exp(local_ref(i), bound, 0),
                                     Omb_Absyn_increment_exp(local_ref(i), Omb_Absyn_PreInc, 0), set, 0);
    if (c->zero_term)
      loop = Omb_Absyn_seq_stmt(
          loop,
          Omb_Absyn_assign_stmt(Omb_Absyn_subscript_exp(Omb_Absyn_copy_exp(p), Omb_Absyn_copy_exp(bound), 0),
                                Omb_Absyn_signed_int_exp(0, 0), 0),
          0);
    return decl_over(i, loop);
  }
  if (Omb_Absyn_is<Omb_Absyn_ComprehensionNoinit_e>(init->r)) return Omb_Absyn_skip_stmt(0);
  bool is_array = false;
  Omb_Absyn_dexps_t entries = initializer_entries(init, &is_array);
  if (entries == nullptr && !Omb_Absyn_is<Omb_Absyn_Aggregate_e>(init->r) &&
      !Omb_Absyn_is<Omb_Absyn_AnonStruct_e>(init->r) && !Omb_Absyn_is<Omb_Absyn_UnresolvedMem_e>(init->r) && !is_array)
    return Omb_Absyn_assign_stmt(Omb_Absyn_deref_exp(Omb_Absyn_copy_exp(p), 0), init, 0);
  // A struct, union or array value: built in a local from its initializer
  // list, then copied into the object.
  exp_t list = Omb_Absyn_new_exp(Omb_Toc_unresolvedmem_exp_r(nullptr, entries), 0);
  type_t vt = is_array ? Omb_Absyn_array_type(elt, Omb_Toc_mt_tq, nullptr, Omb_Absyn_false_type, 0) : elt;
  vardecl_t v = Omb_Absyn_new_vardecl(0, Omb_Toc_temp_var(), vt, list, nullptr);
  exp_t copy = Omb_Toc_fncall_exp_dl(
      Omb_Absyn_var_exp(&memcpy_name, 0),
      {Omb_Absyn_copy_exp(p), Omb_Absyn_address_exp(local_ref(v), 0), Omb_Absyn_sizeofexp_exp(local_ref(v), 0)});
  stmt_t fill = Omb_Absyn_exp_stmt(copy, 0);
  exp_t value = local_ref(v);
  if (is_array) value->topt = vt;
  if (stmt_t nested = hoist_nested_comprehensions(value, list)) fill = Omb_Absyn_seq_stmt(nested, fill, 0);
  return decl_over(v, fill);
}

// A new expression becomes a statement expression that allocates the object,
// stores the initial value in it and yields the pointer.
bool lower_new(void *, exp_t e) {
  auto *n = Omb_Absyn_dyn<Omb_Absyn_New_e>(e->r);
  if (n == nullptr) return true;
  auto *info = dynamic_cast<const Omb_Toc_NewInfo *>(e->annot);
  if (info == nullptr) return true;
  type_t pt = info->ptr_type;
  type_t elt = Omb_Absyn_as<Omb_Absyn_PointerType>(Omb_Absyn_compress(pt))->elt_type;
  vardecl_t p = Omb_Absyn_new_vardecl(0, Omb_Toc_temp_var(), pt, Omb_Toc_cast_it(pt, info->alloc), nullptr);
  stmt_t body =
      Omb_Absyn_seq_stmt(store_initial_value(local_ref(p), elt, n->init), Omb_Absyn_exp_stmt(local_ref(p), 0), 0);
  e->r = Omb_Toc_stmt_exp_r(decl_over(p, body));
  e->annot = &Omb_Absyn_EmptyAnnot_val;
  return true;
}
// A struct or union value inside a function is a compound literal in C.
void lower_aggregate(exp_t e) {
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Aggregate_e>(e->r)) {
    bool is_union = a->ad != nullptr && a->ad->kind == Omb_Absyn_UnionA;
    type_t t = is_union ? Omb_Absyn_unionq_type(a->name) : Omb_Absyn_strctq(a->name);
    auto *info = Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(nullptr, Omb_Toc_mt_tq, t);
    e->r = Omb_Absyn_mk<Omb_Absyn_CompoundLit_e>(info, a->dles);
  } else if (auto *s = Omb_Absyn_dyn<Omb_Absyn_AnonStruct_e>(e->r); s != nullptr && e->topt != nullptr) {
    auto *info =
        Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(nullptr, Omb_Toc_mt_tq, Omb_Toc_typ_to_c(e->topt));
    e->r = Omb_Absyn_mk<Omb_Absyn_CompoundLit_e>(info, s->dles);
  }
}

// A struct or array value with a comprehension inside, where it is no
// declaration's initializer, becomes a statement expression: a local
// initialized by the value, the comprehensions' elements stored into it, and
// the local.
void lower_nested_comprehensions(exp_t e) {
  auto *c = Omb_Absyn_dyn<Omb_Absyn_CompoundLit_e>(e->r);
  if (c == nullptr || c->info == nullptr) return;
  if (!may_hoist(e)) {
    Omb_Toc_skip_temp_name();  // the name the local would have taken
    return;
  }
  exp_t value = Omb_Absyn_new_exp(e->r, e->loc);
  vardecl_t v = Omb_Absyn_new_vardecl(0, Omb_Toc_temp_var(), c->info->f2, value, nullptr);
  stmt_t stores = hoist_nested_comprehensions(local_ref(v), value);
  if (stores == nullptr) return;
  e->r = Omb_Toc_stmt_exp_r(decl_over(v, Omb_Absyn_seq_stmt(stores, Omb_Absyn_exp_stmt(local_ref(v), 0), 0)));
}

bool lower_exp(void *env, exp_t e) {
  lower_new(env, e);
  lower_aggregate(e);
  lower_nested_comprehensions(e);
  return true;
}
// A local array initialized by a comprehension is declared without an
// initializer, and a loop stores its elements before the rest of the block.
bool lower_in_stmt(void *, stmt_t s) {
  auto *ds = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r);
  if (ds == nullptr) return true;
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(ds->d->r);
  if (v == nullptr || v->vd->initializer == nullptr) return true;
  if (!Omb_Absyn_is<Omb_Absyn_Comprehension_e>(v->vd->initializer->r)) {
    if (!may_hoist(v->vd->initializer)) return true;
    if (stmt_t nested = hoist_nested_comprehensions(local_ref(v->vd), v->vd->initializer))
      ds->s = Omb_Absyn_seq_stmt(nested, ds->s, 0);
    return true;
  }
  vardecl_t vd = v->vd;
  exp_t init = vd->initializer;
  vd->initializer = nullptr;
  ds->s = Omb_Absyn_seq_stmt(store_initial_value(local_ref(vd), nullptr, init), ds->s, 0);
  return true;
}

// The C of a function body once translated holds no allocation and no
// struct value that the printer cannot write as C. Each body is lowered as
// soon as it is translated, while it is still in the cache, with its
// temporaries numbered after all of translation's (the order of the
// output's names does not depend on when the lowering ran).
void lower_news(fndecl_t fd) {
  Omb_Toc_defer_temp_names(true);
  Omb_Absyn_visit_stmt(lower_exp, lower_in_stmt, nullptr, fd->body);
  Omb_Toc_defer_temp_names(false);
}

// Whether C takes two translated types as the same type. The type order
// does not tell apart what the 32-bit target does not (int and long), which
// C does.
bool same_c_type(type_t t1, type_t t2) {
  t1 = Omb_Absyn_compress(t1);
  t2 = Omb_Absyn_compress(t2);
  if (t1 == t2) return true;
  if (Omb_Tcutil_typecmp(t1, t2) != 0 || t1->tag != t2->tag) return false;
  auto same_list = [](types_t a, types_t b) {
    for (; a && b; a = a->tl, b = b->tl)
      if (!same_c_type(a->hd, b->hd)) return false;
    return a == b;
  };
  switch (t1->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a1 = static_cast<Omb_Absyn_AppType *>(t1), *a2 = static_cast<Omb_Absyn_AppType *>(t2);
      auto *i1 = Omb_Absyn_dyn<Omb_Absyn_IntCon>(a1->con);
      auto *i2 = Omb_Absyn_dyn<Omb_Absyn_IntCon>(a2->con);
      if (i1 && i2 && (i1->size != i2->size || i1->sign != i2->sign)) return false;
      return same_list(a1->args, a2->args);
    }
    case Omb_Absyn_PointerType::tag_value: {
      auto *p1 = static_cast<Omb_Absyn_PointerType *>(t1), *p2 = static_cast<Omb_Absyn_PointerType *>(t2);
      return Omb_Absyn_equal_tqual(p1->elt_tq, p2->elt_tq) && same_c_type(p1->elt_type, p2->elt_type);
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *r1 = static_cast<Omb_Absyn_ArrayType *>(t1), *r2 = static_cast<Omb_Absyn_ArrayType *>(t2);
      return Omb_Absyn_equal_tqual(r1->tq, r2->tq) && same_c_type(r1->elt_type, r2->elt_type);
    }
    case Omb_Absyn_FnType::tag_value: {
      const fn_info_t &f1 = static_cast<Omb_Absyn_FnType *>(t1)->i, &f2 = static_cast<Omb_Absyn_FnType *>(t2)->i;
      if (f1.c_varargs != f2.c_varargs || !same_c_type(f1.ret_type, f2.ret_type)) return false;
      auto a1 = f1.args, a2 = f2.args;
      for (; a1 && a2; a1 = a1->tl, a2 = a2->tl)
        if (!Omb_Absyn_equal_tqual(a1->hd->f1, a2->hd->f1) || !same_c_type(a1->hd->f2, a2->hd->f2)) return false;
      return a1 == a2;
    }
    default: return true;
  }
}

// Checking takes declarations of one global whose types differ only where
// the 32-bit target does not tell them apart (int and long, say) as the same
// global, and C calls their types conflicting. Every declaration other than
// a function's definition takes the type of the definition, or else of the
// first declaration, so that the C declares each global with one type.
//
// The definitions' types, by name, the first of each name: a definition is
// noted as it reaches the output, while its declaration is still in the
// cache, instead of in a walk over the whole output after translation.
//
// Each name is entered once, so the order of a bucket's entries does not
// matter. The table's keys are records of the name and its hash, allocated
// one after another: a lookup compares the hashes it meets in a bucket and
// reads a name (two qualified names and their strings, all cold once the
// name's declaration has been translated) only when the hash is the same,
// and a resize reads the kept hashes instead of hashing the names again.
// Translation makes new qualified names but never changes one, so a name's
// hash is the same when it is looked up as when it was entered.
struct GlobalName {
  qvar_t name;
  int hash;  // Omb_Absyn_mixed_hash_qvar(name)
};
using global_name_t = const GlobalName *;
hashtable_t<global_name_t, type_t> global_types = nullptr;
region_t global_types_region = nullptr;

int global_name_hash(global_name_t g) { return g->hash; }
int global_name_cmp(global_name_t a, global_name_t b) {
  return a->hash != b->hash ? (a->hash < b->hash ? -1 : 1) : Omb_Absyn_qvar_cmp(a->name, b->name);
}

// The type entered for name (of hash h), or null.
type_t *global_type(qvar_t name, int h) {
  return Omb_Hashtable_lookup_matching_opt(
      global_types, h, [&](global_name_t g) { return g->hash == h && Omb_Absyn_qvar_cmp(g->name, name) == 0; });
}

void enter_global_type(qvar_t name, int h, type_t t) {
  Omb_Hashtable_insert_hashed(global_types, Omb_rnew<GlobalName>(global_types_region, name, h), t, h);
}

void note_definition(fndecl_t fd) {
  if (global_types == nullptr) return;
  const int h = Omb_Absyn_mixed_hash_qvar(fd->name);
  if (global_type(fd->name, h) == nullptr) enter_global_type(fd->name, h, fd->cached_type);
}

void agree_global_types(list_t<decl_t> ds) {
  for (auto *l = ds; l; l = l->tl) {
    auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(l->hd->r);
    if (v == nullptr) continue;
    const int h = Omb_Absyn_mixed_hash_qvar(v->vd->name);
    type_t *first = global_type(v->vd->name, h);
    if (first == nullptr)
      enter_global_type(v->vd->name, h, v->vd->type);
    else if (!same_c_type(*first, v->vd->type))
      v->vd->type = *first;
  }
}

}  // namespace

list_t<decl_t> Omb_Toc_toc(hashtable_t<fndecl_t, hashtable_t<stmt_t, int>> pop_tables, list_t<decl_t> ds) {
  Omb_Toc_gpop_tables = Omb_new<Omb_Core_Opt<hashtable_t<fndecl_t, hashtable_t<stmt_t, int>>>>(pop_tables);
  Omb_Toc_init();
  struct TypMemoScope {
    TypMemoScope() { Omb_Toc_typ_memo_begin(); }
    ~TypMemoScope() { Omb_Toc_typ_memo_end(); }
  } memo;
  // The lowering of the bodies shares one memo, and names its temporaries
  // once translation is done, or stopped by what it raised.
  struct LoweringScope {
    LoweringScope() { nothing_to_hoist.start(); }
    ~LoweringScope() {
      Omb_Toc_name_deferred_temps();
      nothing_to_hoist.stop();
    }
  } lowering;
  Omb_Region_scope start;
  struct GlobalTypesScope {
    explicit GlobalTypesScope(region_t r) {
      global_types_region = r;
      global_types = Omb_Hashtable_rcreate_large<global_name_t, type_t>(r, 1021, global_name_cmp, global_name_hash);
    }
    ~GlobalTypesScope() {
      global_types = nullptr;
      global_types_region = nullptr;
    }
  } global_types_scope(start);
  Omb_Toc_env_t env = Omb_Toc_empty_env(start);
  Omb_Toc_decls_to_c(env, ds, false);
  Omb_Toc_name_deferred_temps();
  list_t<decl_t> result = Omb_List_imp_rev(Omb_Toc_result_decls);
  agree_global_types(result);
  return result;
}

namespace {

void push_decl(decl_t d) { Omb_Toc_result_decls = Omb_List_cons(d, Omb_Toc_result_decls); }

// An enum may be declared again alike; C takes its enumerators once, so only
// the first declaration with enumerators of each name reaches the output.
bool enum_first_defn_body(region_t, Omb_Toc_TocStateWrap<enumdecl_t> *w) {
  enumdecl_t ed = w->arg;
  if (ed->fields == nullptr) return true;
  hashtable_t<qvar_t, int> declared = w->state->declared_enums;
  if (Omb_Hashtable_lookup_opt(declared, ed->name) != nullptr) return false;
  Omb_Hashtable_insert(declared, ed->name, 1);
  return true;
}

void push_enum_decl(decl_t d, enumdecl_t ed) {
  if (Omb_Toc_use_toc_state<enumdecl_t, bool>(ed, enum_first_defn_body)) push_decl(d);
}

// An enum declared in the type of a global reaches the C with the global;
// when an earlier declaration brought its enumerators already, the global
// names the enum instead.
type_t global_enum_type(type_t t) {
  auto *tdt = Omb_Absyn_dyn<Omb_Absyn_TypeDeclType>(t);
  auto *et = tdt ? Omb_Absyn_dyn<Omb_Absyn_Enum_td>(tdt->decl->r) : nullptr;
  if (et == nullptr || Omb_Toc_use_toc_state<enumdecl_t, bool>(et->ed, enum_first_defn_body)) return t;
  return Omb_Toc_enum_without_body(t);
}

qvar_t c_name(qvar_t q) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(nullptr, true), q->name); }

// The C of an extern "C include" block is kept as written and may name the
// block's typedefs, so those reach the C; other typedefs are expanded where
// they are used.
void typedef_to_c(decl_t d, typedefdecl_t td, bool c_include) {
  td->tvs = nullptr;
  if (td->defn != nullptr) {
    td->defn = Omb_Toc_typ_to_c(td->defn);
    // An enum declared inside the typedef is a declaration of its own in C.
    if (auto *tdt = Omb_Absyn_dyn<Omb_Absyn_TypeDeclType>(td->defn)) {
      if (auto *et = Omb_Absyn_dyn<Omb_Absyn_Enum_td>(tdt->decl->r)) {
        enumdecl_t ed = et->ed;
        push_enum_decl(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Enum_d>(ed), tdt->decl->loc), ed);
        td->defn = Omb_Toc_enum_without_body(td->defn);
      }
    }
  } else {
    if (td->kind == nullptr) throw Omb_Null_Exception();
    td->defn = td->kind->v->kind == Omb_Absyn_BoxKind ? Omb_Toc_void_star_type() : Omb_Absyn_void_type;
  }
  if (Omb_Flags_noexpand_r || c_include) push_decl(d);
}

}  // namespace

namespace {

// What the translation of the next declarations reads first, fetched while
// the current one is translated: the earlier passes have left the list's
// cells, the declarations, their variants, the functions' records and the
// jump tables' entries cold, and each is found only through the one before
// it. The declaration k cells ahead has the objects of step k fetched, whose
// addresses the fetches of the step after it, one declaration earlier, made
// readable: the cell 6 ahead, the declaration 5 ahead, its variant 4 ahead,
// a function's record and the bucket of its jump table 3 ahead, the entry
// that bucket holds and what the record points to 2 ahead, the jump table
// and the first parameter 1 ahead. Prefetching changes no value; the loads
// it needs read only live objects.
void fetch_ahead(list_t<decl_t> ds) {
  constexpr int depth = 6;
  list_t<decl_t> cell[depth + 1];
  cell[0] = ds;
  int n = 0;
  while (n < depth && cell[n]->tl) {
    cell[n + 1] = cell[n]->tl;
    ++n;
  }
  auto fn_of = [&](int k) -> fndecl_t {
    raw_decl_t r = cell[k]->hd->r;
    return r->tag == Omb_Absyn_Fn_d::tag_value ? static_cast<Omb_Absyn_Fn_d *>(r)->fd : nullptr;
  };
  auto tables = Omb_Toc_gpop_tables ? Omb_Toc_gpop_tables->v : nullptr;
  auto bucket_of = [&](fndecl_t fd) {
    return &tables->buckets[Omb_Hashtable_detail::bucket_of(tables->hash(fd), tables->buckets.size())];
  };
  auto fetch = [](const void *p) { __builtin_prefetch(p); };
  if (n >= 6) fetch(cell[6]);
  if (n >= 5) fetch(cell[5]->hd);
  if (n >= 4) fetch(cell[4]->hd->r);
  if (n >= 3) {
    if (fndecl_t fd = fn_of(3)) {
      for (std::size_t b = 0; b < sizeof(Omb_Absyn_Fndecl); b += 64) fetch(reinterpret_cast<char *>(fd) + b);
      if (tables) fetch(bucket_of(fd));
    }
  }
  if (n >= 2) {
    if (fndecl_t fd = fn_of(2)) {
      if (tables) fetch(bucket_of(fd)->cells);
      fetch(fd->param_vardecls);
      fetch(fd->cached_type);
      fetch(fd->body);
    }
  }
  if (n >= 1) {
    if (fndecl_t fd = fn_of(1)) {
      if (tables)
        if (auto *c = bucket_of(fd)->cells) fetch(c->value);
      if (fd->param_vardecls && fd->param_vardecls->v) fetch(fd->param_vardecls->v);
      if (fd->body) fetch(fd->body->r);
    }
  }
}

}  // namespace

void Omb_Toc_decls_to_c(Omb_Toc_env_t env, list_t<decl_t> ds, bool c_include) {
  for (; ds; ds = ds->tl) {
    fetch_ahead(ds);
    if (!Omb_Toc_is_toplevel(env)) Omb_Toc_toc_impos("decls_to_c: not at toplevel!");
    Omb_Toc_fresh_label_counter = 0;
    decl_t d = ds->hd;
    raw_decl_t r = d->r;
    switch (r->tag) {
      case Omb_Absyn_Var_d::tag_value: {
        vardecl_t vd = static_cast<Omb_Absyn_Var_d *>(r)->vd;
        qvar_t name = vd->sc == Omb_Absyn_ExternC ? c_name(vd->name) : vd->name;
        if (vd->initializer != nullptr) {
          if (vd->sc == Omb_Absyn_ExternC) vd->sc = Omb_Absyn_Public;
          if (c_include)
            Omb_Toc_exptypes_to_c(vd->initializer);
          else
            Omb_Toc_exp_to_c(env, vd->initializer);
        }
        vd->name = name;
        vd->sc = Omb_Toc_scope_to_c(vd->sc);
        vd->type = global_enum_type(Omb_Toc_typ_to_c(vd->type));
        push_decl(d);
        break;
      }
      case Omb_Absyn_Fn_d::tag_value: {
        fndecl_t fd = static_cast<Omb_Absyn_Fn_d *>(r)->fd;
        if (fd->sc == Omb_Absyn_ExternC) {
          fd->name = c_name(fd->name);
          fd->sc = Omb_Absyn_Public;
        }
        Omb_Toc_fndecl_to_c(env, fd, c_include);
        push_decl(d);
        note_definition(fd);
        lower_news(fd);
        break;
      }
      case Omb_Absyn_Let_d::tag_value:
      case Omb_Absyn_Letv_d::tag_value: Omb_Toc_toc_impos("letdecl at toplevel");
      case Omb_Absyn_Region_d::tag_value: Omb_Toc_toc_impos("region decl at toplevel");
      case Omb_Absyn_Aggr_d::tag_value: Omb_Toc_aggrdecl_to_c(static_cast<Omb_Absyn_Aggr_d *>(r)->ad); break;
      case Omb_Absyn_Datatype_d::tag_value: {
        datatypedecl_t dd = static_cast<Omb_Absyn_Datatype_d *>(r)->tud;
        if (dd->is_extensible)
          Omb_Toc_xdatatypedecl_to_c(dd);
        else
          Omb_Toc_datatypedecl_to_c(dd);
        break;
      }
      case Omb_Absyn_Enum_d::tag_value:
        Omb_Toc_enumdecl_to_c(static_cast<Omb_Absyn_Enum_d *>(r)->ed);
        push_enum_decl(d, static_cast<Omb_Absyn_Enum_d *>(r)->ed);
        break;
      case Omb_Absyn_Typedef_d::tag_value: typedef_to_c(d, static_cast<Omb_Absyn_Typedef_d *>(r)->td, c_include); break;
      case Omb_Absyn_Namespace_d::tag_value:
        Omb_Toc_decls_to_c(env, static_cast<Omb_Absyn_Namespace_d *>(r)->decls, c_include);
        break;
      case Omb_Absyn_Using_d::tag_value:
        Omb_Toc_decls_to_c(env, static_cast<Omb_Absyn_Using_d *>(r)->decls, c_include);
        break;
      case Omb_Absyn_ExternC_d::tag_value:
        Omb_Toc_decls_to_c(env, static_cast<Omb_Absyn_ExternC_d *>(r)->decls, c_include);
        break;
      case Omb_Absyn_ExternCinclude_d::tag_value:
        Omb_Toc_decls_to_c(env, static_cast<Omb_Absyn_ExternCinclude_d *>(r)->decls, true);
        break;
      default:  // porton, portoff, sarquelon, sarqueloff
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Types only

bool Omb_Toc_types_to_c_f1(void *, exp_t e) {
  raw_exp_t r = e->r;
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(r)) {
    c->t = Omb_Toc_typ_to_c(c->t);
  } else if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Sizeoftype_e>(r)) {
    s->t = Omb_Toc_typ_to_c(s->t);
  } else if (auto *o = Omb_Absyn_dyn<Omb_Absyn_Offsetof_e>(r)) {
    o->t = Omb_Toc_typ_to_c(o->t);
  } else if (auto *cl = Omb_Absyn_dyn<Omb_Absyn_CompoundLit_e>(r)) {
    cl->info->f2 = Omb_Toc_typ_to_c(cl->info->f2);
  } else if (auto *m = Omb_Absyn_dyn<Omb_Absyn_Malloc_e>(r)) {
    if (m->mi.elt_type != nullptr) m->mi.elt_type = Omb_new<Omb_Core_Opt<type_t>>(Omb_Toc_typ_to_c(m->mi.elt_type->v));
  }
  return true;
}

bool Omb_Toc_types_to_c_f2(void *, stmt_t s) {
  raw_stmt_t r = s->r;
  if (Omb_Absyn_is<Omb_Absyn_Fallthru_s>(r)) {
    s->r = Omb_Absyn_new_stmt(&Omb_Absyn_Skip_s_val, 0)->r;
    return false;
  }
  auto *ds = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(r);
  if (ds == nullptr) return true;
  raw_decl_t d = ds->d->r;
  switch (d->tag) {
    case Omb_Absyn_Var_d::tag_value: {
      vardecl_t vd = static_cast<Omb_Absyn_Var_d *>(d)->vd;
      vd->type = Omb_Toc_typ_to_c(vd->type);
      break;
    }
    case Omb_Absyn_Fn_d::tag_value: {
      fndecl_t fd = static_cast<Omb_Absyn_Fn_d *>(d)->fd;
      fd->i.ret_type = Omb_Toc_typ_to_c(fd->i.ret_type);
      for (auto *a = fd->i.args; a; a = a->tl) a->hd->f2 = Omb_Toc_typ_to_c(a->hd->f2);
      break;
    }
    case Omb_Absyn_Aggr_d::tag_value: Omb_Toc_aggrdecl_to_c(static_cast<Omb_Absyn_Aggr_d *>(d)->ad); break;
    case Omb_Absyn_Enum_d::tag_value: {
      enumdecl_t ed = static_cast<Omb_Absyn_Enum_d *>(d)->ed;
      if (ed->fields != nullptr)
        for (auto *f = ed->fields->v; f; f = f->tl)
          if (f->hd->tag != nullptr) Omb_Toc_exptypes_to_c(f->hd->tag);
      break;
    }
    case Omb_Absyn_Typedef_d::tag_value: {
      typedefdecl_t td = static_cast<Omb_Absyn_Typedef_d *>(d)->td;
      if (td->defn == nullptr) throw Omb_Null_Exception();
      td->defn = Omb_Toc_typ_to_c(td->defn);
      break;
    }
    default: break;
  }
  return true;
}

void Omb_Toc_exptypes_to_c(exp_t e) { Omb_Absyn_visit_exp(Omb_Toc_types_to_c_f1, Omb_Toc_types_to_c_f2, nullptr, e); }

void Omb_Toc_stmttypes_to_c(stmt_t s) {
  Omb_Absyn_visit_stmt(Omb_Toc_types_to_c_f1, Omb_Toc_types_to_c_f2, nullptr, s);
}
