// Translation to C: the translation environment, the allocation calls and the sizes of initialisers.
#include "list.h"
#include "string.h"
#include "tcutil.h"
#include "toc_parts.h"

// ---------------------------------------------------------------------------
// Environments: values, except for the shared left-hand-side cell

Omb_Toc_env_t Omb_Toc_empty_env(region_t r) {
  // One int cell is allocated here, and later copies of the environment copy the pointer, not the
  // int. Environments derived from this one therefore share a single left-hand-side flag.
  int *lhs = Omb_rnew<int>(r, 0);
  return Omb_rnew<Omb_Toc_TocEnv>(r, nullptr, nullptr, nullptr, true, lhs, r);
}

bool Omb_Toc_is_toplevel(Omb_Toc_env_t env) { return env->at_toplevel; }

namespace {
// The copy is shallow and the original stays unchanged, so a caller can go on using the outer
// environment after translating a nested construct. The region field has to be set again, because
// copying brings over the old one.
Omb_Toc_env_t copy_env(region_t r, Omb_Toc_env_t env) {
  auto *e = Omb_rnew<Omb_Toc_TocEnv>(r, *env);
  e->region = r;
  return e;
}
opt_t<var_t> label_cell(region_t r, var_t l) { return Omb_rnew<Omb_Core_Opt<var_t>>(r, l); }
}  // namespace

Omb_Toc_env_t Omb_Toc_clear_toplevel(region_t r, Omb_Toc_env_t env) {
  auto *e = copy_env(r, env);
  e->at_toplevel = false;
  return e;
}

Omb_Toc_env_t Omb_Toc_set_toplevel(region_t r, Omb_Toc_env_t env) {
  auto *e = copy_env(r, env);
  e->at_toplevel = true;
  return e;
}

Omb_Toc_env_t Omb_Toc_share_env(region_t r, Omb_Toc_env_t env) { return copy_env(r, env); }

// The labels of the enclosing construct are forgotten, so a break in the loop body no longer finds
// the end label of a surrounding switch clause. The fallthru target and the top-level flag are
// inherited.
Omb_Toc_env_t Omb_Toc_loop_env(region_t r, Omb_Toc_env_t env) {
  auto *e = copy_env(r, env);
  e->break_label = nullptr;
  e->continue_label = nullptr;
  return e;
}

// The fallthru target pairs the next clause's label with the variables that clause binds. The
// continue label is left alone, so it still belongs to the enclosing loop.
Omb_Toc_env_t Omb_Toc_non_last_switchclause_env(region_t r, Omb_Toc_env_t env, var_t end_label, var_t next_label,
                                                list_t<vardecl_t> next_binders) {
  auto *e = copy_env(r, env);
  e->break_label = label_cell(r, end_label);
  e->fallthru_target = Omb_rnew<Omb_Toc_FallthruTarget>(r, next_label, next_binders);
  return e;
}

// The target must be cleared and not just left out, since the copied environment may still hold
// that of an earlier clause or an outer switch.
Omb_Toc_env_t Omb_Toc_last_switchclause_env(region_t r, Omb_Toc_env_t env, var_t end_label) {
  auto *e = copy_env(r, env);
  e->break_label = label_cell(r, end_label);
  e->fallthru_target = nullptr;
  return e;
}

bool Omb_Toc_in_lhs(Omb_Toc_env_t env) { return *env->lhs_flag != 0; }

// The write shows through environments that share the cell. The result is the value just set, not
// the previous one, so a caller that wants to restore the flag must read it with Omb_Toc_in_lhs
// first.
bool Omb_Toc_set_lhs(Omb_Toc_env_t env, bool b) {
  *env->lhs_flag = b;
  return b;
}

// ---------------------------------------------------------------------------
// Allocation calls

exp_t Omb_Toc_malloc_exp(type_t t, exp_t s) {
  // The size is already the full byte count; the type only selects the allocation function.
  return Omb_Toc_fncall_exp_dl(Omb_Toc_atomic_type(t) ? Omb_Toc__omballoc_atomic_e : Omb_Toc__omballoc_e, {s});
}
// The element size comes before the count, the reverse of the argument order of C's own calloc.
exp_t Omb_Toc_calloc_exp(type_t t, exp_t s, exp_t n) {
  return Omb_Toc_fncall_exp_dl(Omb_Toc_atomic_type(t) ? Omb_Toc__ombcalloc_atomic_e : Omb_Toc__ombcalloc_e, {s, n});
}
// The qualifier is a required argument here; callers without one pass
// Omb_Toc_aliasable_qual_exp().
exp_t Omb_Toc_rmalloc_exp(exp_t r, exp_t q, exp_t s) {
  return Omb_Toc_fncall_exp_dl(Omb_Toc__region_malloc_e, {r, q, s});
}
exp_t Omb_Toc_rmalloc_inline_exp(exp_t r, exp_t q, exp_t s) {
  return Omb_Toc_fncall_exp_dl(Omb_Toc__fast_region_malloc_e, {r, q, s});
}
exp_t Omb_Toc_rcalloc_exp(exp_t r, exp_t q, exp_t s, exp_t n) {
  return Omb_Toc_fncall_exp_dl(Omb_Toc__region_calloc_e, {r, q, s, n});
}
exp_t Omb_Toc_rvmalloc_exp(exp_t r, exp_t s) { return Omb_Toc_fncall_exp_dl(Omb_Toc__region_vmalloc_e, {r, s}); }
exp_t Omb_Toc_aqmalloc_exp(exp_t q, exp_t s) { return Omb_Toc_fncall_exp_dl(Omb_Toc__aqual_malloc_e, {q, s}); }
exp_t Omb_Toc_aqcalloc_exp(exp_t q, exp_t s, exp_t n) {
  return Omb_Toc_fncall_exp_dl(Omb_Toc__aqual_calloc_e, {q, s, n});
}

// Built on first use and then shared by many call expressions, so the node must not be rewritten
// in place. It goes into calls as it is, without passing through Omb_Toc_exp_to_c.
exp_t Omb_Toc_aliasable_qual_exp() {
  static exp_t shared = nullptr;
  if (shared == nullptr) shared = Omb_Absyn_uint_exp(0, 0);
  return shared;
}

// ---------------------------------------------------------------------------
// Sizes of initialisers

exp_opt_t Omb_Toc_array_length_exp(exp_t e) {
  exp_t len = nullptr;
  bool zero_term = false;
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Array_e>(e->r)) {
    // The length is the number of entries, which a designator would falsify: an entry for index 5
    // alone is one entry but needs six elements.
    for (auto *l = a->dles; l; l = l->tl)
      if (l->hd->f0 != nullptr) Omb_Toc_unimp(Omb_lit("array designators for abstract-field initialization"));
    len = Omb_Absyn_signed_int_exp(Omb_List_length(a->dles), 0);
  } else if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Comprehension_e>(e->r)) {
    len = c->bound;
    zero_term = c->zero_term;
  } else if (auto *n = Omb_Absyn_dyn<Omb_Absyn_ComprehensionNoinit_e>(e->r)) {
    len = n->bound;
    zero_term = n->zero_term;
  } else {
    return nullptr;
  }
  // The bound also stays in the comprehension, so the length gets its own copy; a later in-place
  // rewrite of one would otherwise change the other.
  len = Omb_Absyn_copy_exp(len);
  if (zero_term) len = Omb_Absyn_add_exp(len, Omb_Absyn_uint_exp(1, 0), 0);
  return len;
}

// Gives the bytes a struct value needs beyond its sizeof when its last field is an array declared
// with length zero, or null when there are none. new_to_c adds the result to the allocation size.
exp_opt_t Omb_Toc_get_varsizeexp(exp_t e) {
  auto *ag = Omb_Absyn_dyn<Omb_Absyn_Aggregate_e>(e->r);
  if (ag == nullptr || e->topt == nullptr) return nullptr;
  auto *con = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(Omb_Absyn_compress(e->topt));
  if (con == nullptr || con->info.tag != Omb_Absyn_KnownAggr_tag) return nullptr;
  aggrdecl_t ad = con->info.KnownAggr->v;
  if (ad->kind != Omb_Absyn_StructA || ad->impl == nullptr || ad->impl->fields == nullptr) return nullptr;
  aggrfield_t last = nullptr;
  for (auto *l = ad->impl->fields; l; l = l->tl) last = l->hd;
  exp_t init = nullptr;
  // The search goes by field name, so the initialisers may stand in any order, but the last field
  // must have one.
  for (auto *l = ag->dles; l; l = l->tl)
    if (Omb_strptrcmp(Omb_Absyn_designatorlist_to_fieldname(l->hd->f0), last->name) == 0) {
      init = l->hd->f1;
      break;
    }
  if (init == nullptr) Omb_Toc_toc_impos("get_varsizeexp: did not find last struct field");
  // A last field that is itself a struct with such a tail supplies the tail of the outer struct,
  // so the inner answer is taken first.
  if (exp_t inner = Omb_Toc_get_varsizeexp(init)) return inner;
  auto *arr = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(last->type));
  // An array of nonzero length is already counted in the struct's sizeof.
  if (arr == nullptr || arr->num_elts == nullptr || !Omb_Toc_is_zero(arr->num_elts)) return nullptr;
  exp_t len = Omb_Toc_array_length_exp(init);
  if (len == nullptr) throw Omb_Null_Exception();
  exp_t bytes = Omb_Toc_fncall_exp_dl(Omb_Toc__check_times_e,
                                      {len, Omb_Absyn_sizeoftype_exp(Omb_Toc_typ_to_c(arr->elt_type), 0)});
  // Three elements of 4 bytes give 3 * 4 + 8 = 20 extra bytes.
  return Omb_Absyn_add_exp(bytes, Omb_Absyn_signed_int_exp(8, 0), 0);
}

exp_t Omb_Toc_make_toplevel_dyn_arr(type_t, exp_t n, exp_t e) {
  exp_t a, b;
  auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e->r);
  if (c && (c->c.tag == Omb_Absyn_String_c_tag || c->c.tag == Omb_Absyn_Wstring_c_tag)) {
    qvar_t x = Omb_Toc_temp_var();
    // A wide string's elements are wide characters: C does not let a wide
    // literal initialize an array of char.
    type_t elt = c->c.tag == Omb_Absyn_Wstring_c_tag ? Omb_Absyn_wchar_type() : Omb_Absyn_char_type;
    type_t t = Omb_Absyn_array_type(elt, Omb_Toc_mt_tq, n, Omb_Absyn_false_type, 0);
    vardecl_t vd = Omb_Absyn_static_vardecl(x, t, e);
    // The literal becomes a named static array because both ends must point into one object; C
    // does not promise that two equal literals share storage.
    Omb_Toc_result_decls =
        Omb_new<Omb_List_List<decl_t>>(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd), 0), Omb_Toc_result_decls);
    a = Omb_Absyn_var_exp(x, 0);
    b = Omb_Absyn_add_exp(Omb_Absyn_var_exp(x, 0), n, 0);
    if (c->c.tag == Omb_Absyn_Wstring_c_tag) {
      // The fat pointer's fields point to bytes, and C takes a char array
      // for them as it is, but not a wide-character one.
      a = Omb_Toc_cast_it(Omb_Toc_void_star_type(), a);
      b = Omb_Toc_cast_it(Omb_Toc_void_star_type(), b);
    }
  } else {
    a = Omb_Toc_cast_it(Omb_Toc_void_star_type(), e);
    b = Omb_Toc_cast_it(Omb_Toc_void_star_type(), Omb_Absyn_add_exp(e, n, 0));
  }
  Omb_Absyn_dexps_t dles = nullptr;
  // Each step prepends, so the list is built from its end and comes out as a, a, b: the start
  // twice, then the start plus n. For a null pointer, with e and n both 0, the three entries are
  // all null.
  for (exp_t x : {b, a, a})
    dles =
        Omb_new<Omb_List_List<Omb_Absyn_dexp_t>>(Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(nullptr, x), dles);
  return Omb_Absyn_unresolvedmem_exp(nullptr, dles, 0);
}
