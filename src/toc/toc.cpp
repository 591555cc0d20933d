// Translation to C: the run-time names, the translation state and its lifecycle, fresh names and generated structs.
#include "toc_parts.h"

#include <cstring>
#include <initializer_list>

#include "atts.h"
#include "hashtable.h"
#include "kinds.h"
#include "list.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"

// ---------------------------------------------------------------------------
// Run-time names

#define OMB_TOC_DEFINE_NAME(id)                                                                          \
  string_t Omb_Toc_##id##_str = Omb_lit(#id);                                                            \
  Omb_Absyn_Qvar Omb_Toc_##id##_pr = {{Omb_Absyn_Loc_n_tag, nullptr}, &Omb_Toc_##id##_str};              \
  Omb_Absyn_Unresolved_b Omb_Toc_##id##_bnd = {{Omb_Absyn_Unresolved_b::tag_value}, &Omb_Toc_##id##_pr}; \
  Omb_Absyn_Var_e Omb_Toc_##id##_re = {{Omb_Absyn_Var_e::tag_value}, &Omb_Toc_##id##_bnd};               \
  Omb_Absyn_Exp Omb_Toc_##id##_ev = {nullptr, &Omb_Toc_##id##_re, 0, &Omb_Absyn_EmptyAnnot_val};         \
  exp_t Omb_Toc_##id##_e = &Omb_Toc_##id##_ev;
// Each listed name expands to a chain of static objects: the string, a local qualified name, an
// unresolved binding, a variable expression and the expression that wraps it. The final pointer is
// therefore one shared node, so changing it in place would change each use of that name.
OMB_TOC_RUNTIME_NAMES(OMB_TOC_DEFINE_NAME)
OMB_TOC_UNLISTED_NAMES(OMB_TOC_DEFINE_NAME)
#undef OMB_TOC_DEFINE_NAME

string_t Omb_Toc_curr_string = Omb_lit("curr");
var_t Omb_Toc_curr_sp = &Omb_Toc_curr_string;
string_t Omb_Toc_tag_string = Omb_lit("tag");
var_t Omb_Toc_tag_sp = &Omb_Toc_tag_string;
string_t Omb_Toc_val_string = Omb_lit("val");
var_t Omb_Toc_val_sp = &Omb_Toc_val_string;
string_t Omb_Toc_handler_string = Omb_lit("handler");
var_t Omb_Toc_handler_sp = &Omb_Toc_handler_string;
string_t Omb_Toc__handler_cons_string = Omb_lit("_handler_cons");
var_t Omb_Toc__handler_cons_sp = &Omb_Toc__handler_cons_string;
string_t Omb_Toc__RegionHandle_string = Omb_lit("_RegionHandle");
var_t Omb_Toc__RegionHandle_sp = &Omb_Toc__RegionHandle_string;

Omb_Absyn_Const_e Omb_Toc_zero_exp = {{Omb_Absyn_Const_e::tag_value},
                                      {Omb_Absyn_Int_c_tag, Omb_Absyn_Signed, 0, 0, 0, 0, {}, 0}};

// Empty until Omb_Toc_init fills it with pointers to the listed name strings; the names of the
// unlisted group are not entered.
Omb_bounded<string_t *> Omb_Toc_globals;

// ---------------------------------------------------------------------------
// Module state

Omb_Toc_TocStateCell *Omb_Toc_toc_state = nullptr;
// Newest first, because emit puts each declaration at the head; whoever wants the order of
// emission must reverse it.
list_t<decl_t> Omb_Toc_result_decls = nullptr;
// Shared by tuples, anonymous aggregates and struct instances, so a _tuple name is unique across
// all three registries.
int Omb_Toc_tuple_type_counter = 0;
int Omb_Toc_temp_var_counter = 0;
// Also the index into the state's label_names, which lets a label name that already exists for a
// number be used again.
int Omb_Toc_fresh_label_counter = 0;
opt_t<hashtable_t<fndecl_t, hashtable_t<stmt_t, int>>> Omb_Toc_gpop_tables = nullptr;
// The single table Omb_Toc_get_npop reads; it must be set before that call, and both
// Omb_Toc_finish and the run reset clear it.
opt_t<hashtable_t<stmt_t, int>> Omb_Toc_fn_pop_table = nullptr;
tqual_t Omb_Toc_mt_tq = {false, false, false, false, 0};

namespace {
// Whether temporaries are made without a name for now, and their names,
// newest first (null: a number passed over), given by Omb_Toc_name_deferred_temps.
bool temp_names_deferred = false;
list_t<var_t> deferred_temp_names = nullptr;
}  // namespace

namespace {
// Generated names, made directly rather than by the formatter (which walks
// its format twice): the prefix and the number in decimal or upper-case
// hexadecimal, or the parts joined (Omb_strconcat_parts), in a string of the
// formatter's size (the characters and two zero bytes).
string_t numbered_name(const char *prefix, unsigned n, unsigned base) {
  // Sixteen places are enough for the bases used here: a 32-bit number takes at most 10 decimal or
  // 8 hexadecimal digits. A much smaller base, such as 2, would overrun the array.
  char digits[16];
  int k = 0;
  // The digits come out lowest first and are reversed when copied. For 26 in base 16 the loop
  // stores A, then 1, and the name ends in 1A. Testing after the body makes 0 yield one digit
  // instead of an empty number.
  do {
    digits[k++] = "0123456789ABCDEF"[n % base];
    n /= base;
  } while (n != 0);
  std::size_t plen = std::strlen(prefix);
  string_t r = Omb_Core_new_string(static_cast<unsigned>(plen + static_cast<std::size_t>(k) + 2));
  std::memcpy(r.curr, prefix, plen);
  for (int i = 0; i < k; ++i) r.curr[plen + static_cast<std::size_t>(i)] = digits[k - 1 - i];
  return r;
}
}  // namespace

// Accepts that no state is live, unlike Omb_Toc_finish, and simply drops the cell without
// releasing its key. Omb_Toc_globals keeps its value, since it points at static strings that do
// not change from run to run.
void Omb_Toc_reset_run_state() {
  Omb_Toc_toc_state = nullptr;
  Omb_Toc_result_decls = nullptr;
  Omb_Toc_tuple_type_counter = 0;
  Omb_Toc_temp_var_counter = 0;
  temp_names_deferred = false;
  deferred_temp_names = nullptr;
  Omb_Toc_fresh_label_counter = 0;
  Omb_Toc_gpop_tables = nullptr;
  Omb_Toc_fn_pop_table = nullptr;
  Omb_Toc_typ_memo_end();
}

namespace {

void emit(raw_decl_t d) { Omb_Toc_result_decls = Omb_List_cons(Omb_Absyn_new_decl(d, 0), Omb_Toc_result_decls); }

// The order of the structs known so far. A struct of C code is one struct
// per unqualified name, whatever namespace declared it (checking has found
// its declarations to agree), so that it is defined once in the C.
int aggr_name_cmp(qvar_t a, qvar_t b) {
  // Only when both names are C names is the namespace ignored; if just one of them is, the full
  // comparison keeps the two apart.
  if (a->ns.tag == Omb_Absyn_C_n_tag && b->ns.tag == Omb_Absyn_C_n_tag) return Omb_strptrcmp(a->name, b->name);
  return Omb_Absyn_qvar_cmp(a, b);
}

// The hash of an anonymous aggregate's fields that two entries equal by
// Omb_Tcutil_aggrfield_cmp share: the kind, the field names, and of each
// field type its case and, for an aggregate, its name. A field type that
// may still come to stand for another type (an unsolved evar, a typedef not
// yet expanded, ...) has no hash: -1 then, and the entry is kept aside.
bool settled_case(type_t c) {
  // Only the outermost case matters. A pointer to an unsolved type still counts as settled,
  // because the hash takes in no more than the case number, and solving the element type does not
  // change that.
  switch (c->tag) {
    case Omb_Absyn_AppType::tag_value:
    case Omb_Absyn_PointerType::tag_value:
    case Omb_Absyn_ArrayType::tag_value:
    case Omb_Absyn_FnType::tag_value:
    case Omb_Absyn_AnonAggrType::tag_value:
    case Omb_Absyn_VarType::tag_value: return true;
    default: return false;
  }
}

long fields_hash(aggr_kind_t kind, list_t<aggrfield_t> fields) {
  std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(kind);
  auto mix = [&h](std::uint32_t x) { h = (h ^ x) * 16777619u; };
  for (auto *l = fields; l; l = l->tl) {
    mix(static_cast<std::uint32_t>(Omb_Hashtable_hash_stringptr(l->hd->name)));
    type_t c = Omb_Absyn_compress(l->hd->type);
    // One unsettled field leaves the whole aggregate without a hash, however many settled fields
    // came before it.
    if (!settled_case(c)) return -1;
    mix(static_cast<std::uint32_t>(Omb_Tcutil_type_case_number(c)));
    // Only the unqualified name is mixed in, so aggregates of the same name in different
    // namespaces share a hash. That costs an extra comparison but cannot cause a false match, as
    // the fields are still compared in full.
    if (auto *a = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(c))
      mix(static_cast<std::uint32_t>(
          Omb_Hashtable_hash_stringptr(Omb_Tcutil_get_aggr_kind_and_qvar(a->info).f1->name)));
  }
  // The mask keeps 31 bits, so a real hash is never negative, cannot be mistaken for the -1
  // answer, and fits the int the table expects.
  return static_cast<long>(h & 0x7fffffff);
}

int anon_entry_hash(Omb_Toc_AnonAggrEntry *e) { return static_cast<int>(fields_hash(e->kind, e->fields)); }
// Entries are told apart by address here; equality of content is decided by the predicate that
// anon_body passes to its lookup.
int anon_entry_cmp(Omb_Toc_AnonAggrEntry *a, Omb_Toc_AnonAggrEntry *b) { return Omb_Core_ptrcmp(a, b); }

}  // namespace

Omb_Toc_TocState *Omb_Toc_empty_toc_state(region_t r) {
  auto *s = Omb_rnew<Omb_Toc_TocState>(r);
  // The lists and dictionaries sit behind a cell of their own, so that a body can replace the head
  // or root in place and later calls see the new value.
  s->tuple_structs = Omb_rnew<list_t<Omb_Toc_TupleEntry *>>(r, nullptr);
  s->anon_structs = Omb_rnew<list_t<Omb_Toc_AnonAggrEntry *>>(r, nullptr);
  s->anon_index = Omb_Hashtable_rcreate_large<Omb_Toc_AnonAggrEntry *, Omb_Toc_AnonAggrEntry *>(r, 101, anon_entry_cmp,
                                                                                                anon_entry_hash);
  s->anon_unhashed = nullptr;
  s->anon_count = 0;
  // Ordered by aggr_name_cmp, so a C struct declared in two namespaces has one entry here, while
  // the datatype and enum registries below compare fully qualified names.
  s->known_aggrs =
      Omb_rnew<dict_t<qvar_t, Omb_Toc_KnownAggr *>>(r, Omb_Dict_rempty<qvar_t, Omb_Toc_KnownAggr *>(r, aggr_name_cmp));
  s->struct_instances = Omb_rnew<list_t<Omb_Toc_StructInstEntry *>>(r, nullptr);
  s->declared_datatypes =
      Omb_Hashtable_rcreate_large<qvar_t, int>(r, 101, Omb_Absyn_qvar_cmp, Omb_Absyn_mixed_hash_qvar);
  s->declared_enums = Omb_Hashtable_rcreate_large<qvar_t, int>(r, 17, Omb_Absyn_qvar_cmp, Omb_Absyn_mixed_hash_qvar);
  s->declared_xdatatypes = Omb_rnew<dict_t<qvar_t, int>>(r, Omb_Dict_rempty<qvar_t, int>(r, Omb_Absyn_qvar_cmp));
  s->field_struct_names =
      Omb_Hashtable_rcreate_large<Omb_Toc_qvar_pair_t, qvar_t>(r, 101, Omb_Toc_qvar_tag_cmp, Omb_Toc_qvar_pair_hash);
  s->label_names = Omb_Xarray_rcreate_empty<var_t>(r);
  return s;
}

// The state lives in the collected heap: its region is the heap, and the
// registries die by collection once finish drops the cell. Bodies may nest,
// which a scoped arena opened in init could not guarantee.
void Omb_Toc_init() {
  // The key starts with one reference, held by the cell itself. Omb_Toc_finish gives that one
  // back; the others are added by take_state.
  auto *key = Omb_new<Omb_Toc_DynKey>(1, Omb_Core_heap_region);
  Omb_Toc_toc_state = Omb_new<Omb_Toc_TocStateCell>(key, Omb_Toc_empty_toc_state(key->region));
  Omb_Toc_result_decls = nullptr;
  Omb_Toc_tuple_type_counter = 0;
  Omb_Toc_temp_var_counter = 0;
  temp_names_deferred = false;
  deferred_temp_names = nullptr;
  Omb_Toc_fresh_label_counter = 0;
  string_t *names[] = {
#define OMB_TOC_NAME_ENTRY(id) &Omb_Toc_##id##_str,
      OMB_TOC_RUNTIME_NAMES(OMB_TOC_NAME_ENTRY)
#undef OMB_TOC_NAME_ENTRY
  };
  constexpr unsigned n = sizeof names / sizeof names[0];
  // Adding or removing a listed run-time name must be matched by a change to this count, or the
  // build stops here.
  static_assert(n == 43, "the run-time interface lists 43 names");
  // The array of names is local to this call, so its pointers are copied to the collected heap
  // before Omb_Toc_globals refers to them.
  auto *arr = static_cast<string_t **>(Omb_Runtime_gc_malloc(n * sizeof(string_t *)));
  for (unsigned i = 0; i < n; ++i) arr[i] = names[i];
  Omb_Toc_globals = Omb_bounded<string_t *>::of(arr, n);
}

// Must be paired with an earlier Omb_Toc_init: with no live state, as on a second call in a row,
// it throws. The emitted declarations and the counters are left alone, so Omb_Toc_result_decls can
// still be read afterwards.
void Omb_Toc_finish() {
  Omb_Toc_TocStateCell *cell = Omb_Toc_toc_state;
  Omb_Toc_toc_state = nullptr;
  if (cell == nullptr) throw Omb_Null_Exception();
  Omb_Xarray_reuse(cell->state->label_names);
  Omb_Toc_detail::release_key(cell->key);
  // Clearing the cell keeps a leftover pointer to it from reaching the finished state.
  cell->key = nullptr;
  cell->state = nullptr;
  Omb_Toc_gpop_tables = nullptr;
  Omb_Toc_fn_pop_table = nullptr;
}

// Throws when no state is live. The cell is put back before returning, so a body that runs on this
// state may itself ask for the state again, as struct_inst_body does when translating a field
// leads to another struct. Each call adds a reference that release_key has to take back.
Omb_Toc_TocStateCell *Omb_Toc_detail::take_state() {
  Omb_Toc_TocStateCell *cell = Omb_Toc_toc_state;
  Omb_Toc_toc_state = nullptr;
  if (cell == nullptr) throw Omb_Null_Exception();
  cell->key->refs++;  // the body's own reference
  Omb_Toc_toc_state = cell;
  return cell;
}

// Only counts down; nothing is freed at zero, as the memory belongs to the collector.
void Omb_Toc_detail::release_key(Omb_Toc_DynKey *key) {
  if (key != nullptr) key->refs--;
}

int Omb_Toc_qvar_tag_cmp(Omb_Toc_qvar_pair_t a, Omb_Toc_qvar_pair_t b) {
  int c = Omb_Absyn_qvar_cmp(a->f0, b->f0);
  if (c != 0) return c;
  return Omb_Absyn_qvar_cmp(a->f1, b->f1);
}

// Has to agree with Omb_Toc_qvar_tag_cmp: pairs that compare equal must hash alike, so it uses the
// same two names. The multiplier makes the order of the pair matter, and the unsigned arithmetic
// wraps around instead of overflowing.
int Omb_Toc_qvar_pair_hash(Omb_Toc_qvar_pair_t p) {
  auto h = static_cast<unsigned>(Omb_Absyn_mixed_hash_qvar(p->f0));
  return static_cast<int>(h * 31u + static_cast<unsigned>(Omb_Absyn_mixed_hash_qvar(p->f1)));
}

int Omb_Toc_get_npop(stmt_t s) {
  if (Omb_Toc_fn_pop_table == nullptr) throw Omb_Null_Exception();
  return Omb_Hashtable_lookup(Omb_Toc_fn_pop_table->v, s);
}

// ---------------------------------------------------------------------------
// Datatype-field struct names

string_t Omb_Toc_collapse_qvar(var_t s, qvar_t x) {
  // A local name has no path to read. With s as Foo, a plain T gives Foo_T_struct, and T inside
  // A::B gives Foo_A_B_T_struct.
  list_t<var_t> path = x->ns.tag == Omb_Absyn_Loc_n_tag ? nullptr : x->ns.path;
  if (path == nullptr) return Omb_strconcat_parts({*s, Omb_lit("_"), *x->name, Omb_lit("_struct")});
  // The joined path is scratch, needed only until the concatenation below has read it.
  Omb_Region_scope r;
  string_t middle = Omb_rstr_sepstr(r, path, Omb_lit("_"));
  return Omb_strconcat_parts({*s, Omb_lit("_"), middle, Omb_lit("_"), *x->name, Omb_lit("_struct")});
}

namespace {
qvar_t collapse_body(region_t r, Omb_Toc_TocStateWrap<Omb_Toc_qvar_pair_t> *w) {
  hashtable_t<Omb_Toc_qvar_pair_t, qvar_t> names = w->state->field_struct_names;
  // Computed once and used for both the lookup and the insertion.
  int h = Omb_Toc_qvar_pair_hash(w->arg);
  if (qvar_t *known = Omb_Hashtable_lookup_hashed_opt(names, w->arg, h)) return *known;
  qvar_t f = w->arg->f0;
  auto *name = Omb_new<string_t>(Omb_Toc_collapse_qvar(f->name, w->arg->f1));
  // The namespace comes from the field's name; the datatype's own namespace appears only inside
  // the generated string.
  qvar_t q = Omb_new<Omb_Absyn_Qvar>(f->ns, name);
  // The key is copied into the state's region because w->arg points at a pair on the stack of
  // Omb_Toc_collapse_qvars, which is gone once that call returns.
  Omb_Hashtable_insert_hashed(names, Omb_rnew<Omb_Core_pair<qvar_t, qvar_t>>(r, w->arg->f0, w->arg->f1), q, h);
  return q;
}
}  // namespace

qvar_t Omb_Toc_collapse_qvars(qvar_t fieldname, qvar_t dtname) {
  Omb_Core_pair<qvar_t, qvar_t> key{fieldname, dtname};
  return Omb_Toc_use_toc_state<Omb_Toc_qvar_pair_t, qvar_t>(&key, collapse_body);
}

// ---------------------------------------------------------------------------
// Generated structs

aggrdecl_t Omb_Toc_make_c_struct_defn(var_t name, list_t<aggrfield_t> fields) {
  // The result is always a struct without type parameters; a caller that needs a union changes the
  // kind afterwards, as anon_body does.
  auto *q = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_rel_ns_null, name);
  aggrdecl_impl_t impl = Omb_new<Omb_Absyn_AggrdeclImpl>(nullptr, nullptr, fields, false, nullptr);
  return Omb_new<Omb_Absyn_Aggrdecl>(Omb_Absyn_StructA, Omb_Absyn_Public, q, nullptr, impl, nullptr, false);
}

namespace {

type_t known_aggr_type(aggrdecl_t ad) {
  return Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), nullptr);
}

var_t next_tuple_name() {
  return Omb_new<string_t>(numbered_name("_tuple", static_cast<unsigned>(Omb_Toc_tuple_type_counter++), 10));
}

using tqts_t = list_t<Omb_Core_pair<tqual_t, type_t> *>;

// Finds an earlier struct whose component types unify with the ones asked for, newest first, or
// emits a new one. Unifying can solve inference variables in either type, so a lookup is not a
// pure question. Qualifiers are neither compared nor carried into the fields.
type_t tuple_body(region_t r, Omb_Toc_TocStateWrap<tqts_t> *w) {
  tqts_t comps = w->arg;
  int n = Omb_List_length(comps);
  for (auto *l = *w->state->tuple_structs; l; l = l->tl) {
    // Equal lengths are a precondition of the loop below, which advances both lists but tests only
    // one for its end.
    if (Omb_List_length(l->hd->components) != n) continue;
    bool ok = true;
    auto *c = comps;
    for (auto *t = l->hd->components; t && ok; t = t->tl, c = c->tl) ok = Omb_Unify_unify(t->hd, c->hd->f1);
    if (ok) return l->hd->type;
  }
  var_t name = next_tuple_name();
  list_t<aggrfield_t> fields = nullptr, *tail = &fields;
  // A second list of the component types, made in the state's region for the registry entry, while
  // the fields list belongs to the emitted declaration. Both are built through a tail pointer,
  // which keeps the components in order without a reversal.
  list_t<type_t> types = nullptr, *ttail = &types;
  int i = 1;
  for (auto *c = comps; c; c = c->tl, ++i) {
    *tail = Omb_List_cons(
        Omb_new<Omb_Absyn_Aggrfield>(Omb_Absyn_fieldname(i), Omb_Toc_mt_tq, c->hd->f1, nullptr, nullptr, nullptr),
        (list_t<aggrfield_t>)nullptr);
    tail = &(*tail)->tl;
    *ttail = Omb_List_rcons(r, c->hd->f1, (list_t<type_t>)nullptr);
    ttail = &(*ttail)->tl;
  }
  aggrdecl_t ad = Omb_Toc_make_c_struct_defn(name, fields);
  emit(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(ad));
  type_t t = known_aggr_type(ad);
  *w->state->tuple_structs = Omb_List_rcons(r, Omb_rnew<Omb_Toc_TupleEntry>(r, t, types), *w->state->tuple_structs);
  return t;
}

using anon_arg_t = Omb_Core_pair<aggr_kind_t, list_t<aggrfield_t>> *;

// The newest entry equal to the aggregate asked for, as the scan of the
// list, newest first, would find it: the newest match in its hash's bucket,
// or a newer one among the entries kept aside.
type_t anon_body(region_t r, Omb_Toc_TocStateWrap<anon_arg_t> *w) {
  Omb_Toc_TocState *st = w->state;
  aggr_kind_t kind = w->arg->f0;
  list_t<aggrfield_t> fields = w->arg->f1;
  auto same = [&](Omb_Toc_AnonAggrEntry *e) {
    return e->kind == kind && Omb_List_list_cmp(Omb_Tcutil_aggrfield_cmp, e->fields, fields) == 0;
  };
  long h = fields_hash(kind, fields);
  Omb_Toc_AnonAggrEntry *found = nullptr;
  if (h >= 0) {
    // The hash only narrows the search; the predicate still compares kind and fields, so a
    // collision does no harm.
    if (auto **e = Omb_Hashtable_lookup_matching_opt(st->anon_index, static_cast<int>(h), same)) found = *e;
  } else {
    // An unsettled field type may equal any settled one: every entry is a candidate.
    for (auto *l = *st->anon_structs; l && found == nullptr; l = l->tl)
      if (same(l->hd)) found = l->hd;
  }
  // Entries run from newest to oldest, so the scan can stop at the first one older than the match
  // in hand. With a match of rank 5 and kept-aside ranks 8, 6 and 3, only 8 and 6 are tested.
  for (auto *l = st->anon_unhashed; l && (found == nullptr || l->hd->rank > found->rank); l = l->tl)
    if (same(l->hd)) {
      found = l->hd;
      break;
    }
  if (found != nullptr) return found->type;
  var_t name = next_tuple_name();
  aggrdecl_t ad = Omb_Toc_make_c_struct_defn(name, fields);
  // The helper made a struct; the kind asked for is set before the declaration is emitted, so that
  // a union comes out as one.
  ad->kind = kind;
  emit(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(ad));
  type_t t = known_aggr_type(ad);
  // Ranks start at 1 and grow with each entry, which is what makes them a measure of age across
  // the table and the kept-aside list.
  auto *entry = Omb_rnew<Omb_Toc_AnonAggrEntry>(r, t, kind, fields, ++st->anon_count);
  *st->anon_structs = Omb_List_rcons(r, entry, *st->anon_structs);
  // The fields' types may have settled while translating: hashed anew.
  long eh = fields_hash(kind, fields);
  if (eh >= 0)
    Omb_Hashtable_insert_hashed(st->anon_index, entry, entry, static_cast<int>(eh));
  else
    st->anon_unhashed = Omb_List_rcons(r, entry, st->anon_unhashed);
  return t;
}

// Bundles the arguments of Omb_Toc_add_struct_type into the single value that a body receives; it
// lives on that function's stack and must not be kept after the call.
struct StructInstArg {
  qvar_t name;
  list_t<tvar_t> tvs;
  list_t<type_t> args;
  list_t<aggrfield_t> fields;
};

bool inst_matches(Omb_Toc_StructInstEntry *e, StructInstArg *a) {
  if (Omb_Absyn_qvar_cmp(e->name, a->name) != 0) return false;
  if (Omb_List_length(e->args) != Omb_List_length(a->args)) return false;
  auto *u = e->args;
  for (auto *t = a->args; t; t = t->tl, u = u->tl) {
    // Effect arguments are skipped, so instances that differ only in effects share one C struct.
    // The loop header advances both lists, which keeps them in step across each continue.
    if (Omb_Tcutil_type_kind(t->hd)->kind == Omb_Absyn_EffKind) continue;
    if (Omb_Unify_unify(t->hd, u->hd)) continue;
    // Types that do not unify as written may still have the same C translation, and then one
    // struct serves both instances.
    if (Omb_Unify_unify(Omb_Toc_typ_to_c(t->hd), Omb_Toc_typ_to_c(u->hd))) continue;
    return false;
  }
  return true;
}

type_t struct_inst_body(region_t r, Omb_Toc_TocStateWrap<StructInstArg *> *w) {
  StructInstArg *a = w->arg;
  for (auto *l = *w->state->struct_instances; l; l = l->tl)
    if (inst_matches(l->hd, a)) return l->hd->type;
  var_t name = next_tuple_name();
  // A reference by name alone, as no definition exists yet; this is what a recursive field
  // receives.
  type_t result = Omb_Absyn_strct(name);
  // Entered before the fields are translated: a field that mentions the same
  // instance finds it.
  *w->state->struct_instances =
      Omb_List_rcons(r, Omb_rnew<Omb_Toc_StructInstEntry>(r, a->name, a->args, result), *w->state->struct_instances);
  list_t<aggrfield_t> cfields = nullptr, *tail = &cfields;
  {
    // Holds the substitution and the types made by it, which are needed only until each field has
    // been translated.
    Omb_Region_scope rr;
    Omb_Tcutil_inst_t inst = Omb_List_rzip(rr, rr, a->tvs, a->args);
    for (auto *f = a->fields; f; f = f->tl) {
      aggrfield_t df = f->hd;
      type_t ct = Omb_Toc_typ_to_c(Omb_Tcutil_rsubstitute(rr, inst, df->type));
      // C has no field of type void, so such a field becomes an array of zero void pointers: it
      // keeps its name and takes no room for elements.
      if (Omb_Unify_unify(ct, Omb_Absyn_void_type))
        ct = Omb_Absyn_array_type(Omb_Toc_void_star_type(), Omb_Toc_mt_tq, Omb_Absyn_uint_exp(0, 0),
                                  Omb_Absyn_false_type, 0);
      attributes_t atts = df->attributes;
      // Applies to the last field only, and looks at the type as declared, before substitution, so
      // that each instance of the same aggregate gets the same decision. The attribute goes on the
      // front of a new list cell, leaving the declaration's own list unchanged.
      if (f->tl == nullptr && Omb_Kinds_kind_leq(Omb_Kinds_ak, Omb_Tcutil_type_kind(df->type)) &&
          !Omb_Tcutil_is_array_type(df->type))
        atts = Omb_List_cons<attribute_t>(&Omb_Atts_Aligned_att_val, atts);
      *tail = Omb_List_cons(Omb_new<Omb_Absyn_Aggrfield>(df->name, Omb_Toc_mt_tq, ct, df->width, atts, nullptr),
                            (list_t<aggrfield_t>)nullptr);
      tail = &(*tail)->tl;
    }
  }
  // Emitted after the fields, so structs generated while translating them come earlier in the
  // order of emission.
  emit(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(Omb_Toc_make_c_struct_defn(name, cfields)));
  return result;
}

using aggrdecl_type_arg_t = Omb_Core_pair<qvar_t, type_t (*)(qvar_t)> *;

type_t aggrdecl_type_body(region_t, Omb_Toc_TocStateWrap<aggrdecl_type_arg_t> *w) {
  // A known aggregate answers with its recorded C type; for any other name the caller's function
  // builds the type, and the result is not recorded here.
  Omb_Toc_KnownAggr *k = nullptr;
  if (Omb_Dict_lookup_bool(*w->state->known_aggrs, w->arg->f0, &k)) return k->ctype;
  return w->arg->f1(w->arg->f0);
}

var_t label_body(region_t, Omb_Toc_TocStateWrap<int> *w) {
  // The counter picks the slot. A slot already filled returns the same name object; otherwise the
  // name is made and appended, so slot 0 holds _LL0 and slot 26 holds _LL1A.
  int i = Omb_Toc_fresh_label_counter++;
  xarray_t<var_t> names = w->state->label_names;
  if (i < Omb_Xarray_length(names)) return Omb_Xarray_get(names, i);
  var_t v = Omb_new<string_t>(numbered_name("_LL", static_cast<unsigned>(i), 16));
  // The name is spelled from i, so it must also land in slot i; any other index would make later
  // lookups return the wrong label.
  if (Omb_Xarray_add_ind(names, v) != i) Omb_Toc_toc_impos("fresh_label: add_ind returned bad index...");
  return v;
}

}  // namespace

type_t Omb_Toc_add_tuple_type(list_t<Omb_Core_pair<tqual_t, type_t> *> components) {
  return Omb_Toc_use_toc_state<tqts_t, type_t>(components, tuple_body);
}

type_t Omb_Toc_add_anon_aggr_type(aggr_kind_t kind, list_t<aggrfield_t> fields) {
  Omb_Core_pair<aggr_kind_t, list_t<aggrfield_t>> arg{kind, fields};
  return Omb_Toc_use_toc_state<anon_arg_t, type_t>(&arg, anon_body);
}

type_t Omb_Toc_add_struct_type(qvar_t name, list_t<tvar_t> tvs, list_t<type_t> args, list_t<aggrfield_t> fields) {
  StructInstArg arg{name, tvs, args, fields};
  return Omb_Toc_use_toc_state<StructInstArg *, type_t>(&arg, struct_inst_body);
}

type_t Omb_Toc_aggrdecl_type(qvar_t name, type_t (*make)(qvar_t)) {
  Omb_Core_pair<qvar_t, type_t (*)(qvar_t)> arg{name, make};
  return Omb_Toc_use_toc_state<aggrdecl_type_arg_t, type_t>(&arg, aggrdecl_type_body);
}

// ---------------------------------------------------------------------------
// Fresh names

namespace {
// The temporary's name for number n.
string_t temp_name(int n) { return numbered_name("_tmp", static_cast<unsigned>(n), 16); }
}  // namespace

qvar_t Omb_Toc_temp_var() {
  var_t name;
  if (temp_names_deferred) {
    // The empty string object is shared by the qualified name and the pending list, so filling it
    // in later names the variable wherever it is already used.
    name = Omb_new<string_t>();
    deferred_temp_names = Omb_List_cons(name, deferred_temp_names);
  } else {
    name = Omb_new<string_t>(temp_name(Omb_Toc_temp_var_counter++));
  }
  return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, name);
}

// Turning this off does not name the pending temporaries; they stay in the list until
// Omb_Toc_name_deferred_temps runs.
void Omb_Toc_defer_temp_names(bool on) { temp_names_deferred = on; }

// Uses up one number without making a variable. While names are deferred, a null entry holds the
// place instead.
void Omb_Toc_skip_temp_name() {
  if (temp_names_deferred)
    deferred_temp_names = Omb_List_cons(static_cast<var_t>(nullptr), deferred_temp_names);
  else
    Omb_Toc_temp_var_counter++;
}

// Reverses the pending list into order of creation and numbers it from the counter's present
// value. With the counter at 5, a temporary, a skip and another temporary give _tmp5, nothing for
// 6, and _tmp7.
void Omb_Toc_name_deferred_temps() {
  temp_names_deferred = false;
  for (list_t<var_t> l = Omb_List_imp_rev(deferred_temp_names); l; l = l->tl) {
    int n = Omb_Toc_temp_var_counter++;
    if (l->hd != nullptr) *l->hd = temp_name(n);
  }
  deferred_temp_names = nullptr;
}

Omb_Core_pair<qvar_t, exp_t> Omb_Toc_temp_var_and_exp() {
  qvar_t q = Omb_Toc_temp_var();
  return {q, Omb_Absyn_var_exp(q, 0)};
}

// The 0 only fills the argument slot; label_body does not read it.
var_t Omb_Toc_fresh_label() { return Omb_Toc_use_toc_state<int, var_t>(0, label_body); }

// ---------------------------------------------------------------------------
// Internal errors

void Omb_Toc_vtoc_impos(Omb_bounded<warn_arg_t> args) {
  // Copies the arguments into an array one longer, so the prefix can come first; with no arguments
  // the message is the prefix alone.
  std::size_t n = args.size();
  auto *a = static_cast<warn_arg_t *>(Omb_Runtime_gc_malloc((n + 1) * sizeof(warn_arg_t)));
  a[0] = Omb_Warn_wa("Toc: ");
  for (std::size_t i = 0; i < n; ++i) a[i + 1] = args.curr[i];
  Omb_Warn_vimpos2(Omb_bounded<warn_arg_t>::of(a, n + 1));
}

void Omb_Toc_unimp(string_t message) { Omb_Warn_impos2(message); }
