// Declaration checking of global variables and function definitions: types, attributes, initializers, bodies and the signature of main, each entered into the global environment.
#include "absynpp.h"
#include "atts.h"
#include "evexp.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "tc.h"
#include "tcdecl.h"
#include "tcexp.h"
#include "tcstmt.h"
#include "tctyp.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

// The largest alignment that the object files of the 32-bit target record.
constexpr unsigned max_alignment = 1u << 28;

// Enters the binding b of n into the ordinary names, merged with an earlier
// binding of the name. Inside an extern "C include" block only the names its
// export lists hold are entered; asking marks the export entry defined, so
// the question is asked only where the name would be entered.
void enter_ordinary(Tenv *te, seg_t loc, qvar_t n, binding_t b, list_t<Omb_Absyn_export_t> *exports) {
  auto exported = [&] { return exports == nullptr || Omb_Tc_export_member(n, *exports); };
  Genv *ge = te->genv;
  Omb_Core_pair<binding_t, bool> **entry = Omb_Tcenv_table_lookup_opt(ge->ordinaries, n);
  if (entry == nullptr) {
    if (Omb_Tc_is_other_enumerator(ge, n, nullptr)) Omb_Warn_err2(loc, "enum field name ", n, " shadows global name");
    if (exported()) Omb_Tcenv_table_add(ge->ordinaries, n, Omb_new<Omb_Core_pair<binding_t, bool>>(b, false));
    return;
  }
  binding_t old = (*entry)->f0;
  binding_t merged = Omb_Tcdecl_merge_binding(old, b, loc, Omb_Tc_tc_msg);
  if (merged == nullptr || !exported() || merged == old) return;
  *entry = Omb_new<Omb_Core_pair<binding_t, bool>>(merged, (*entry)->f1);
}

// A name of C code declared in two namespaces is one name in the C, so its
// declarations must agree as two declarations of one name do.
void enter_c_ordinary(Tenv *te, seg_t loc, qvar_t n, binding_t b, list_t<Omb_Absyn_export_t> *exports) {
  if (n->ns.tag != Omb_Absyn_C_n_tag || (exports != nullptr && !Omb_Tc_export_member(n, *exports))) return;
  Genv *ge = te->genv;
  binding_t *seen = Omb_Dict_lookup_opt(ge->c_ordinaries, n->name);
  if (seen != nullptr && Omb_Absyn_qvar_cmp(Omb_Absyn_binding2qvar(*seen), n) != 0) {
    b = Omb_Tcdecl_merge_binding(*seen, b, loc, Omb_Tc_tc_msg);
  } else if (auto **entry = Omb_Tcenv_table_lookup_opt(ge->ordinaries, n)) {
    b = (*entry)->f0;  // the declarations of n merged so far
  }
  if (b != nullptr) ge->c_ordinaries = Omb_Dict_insert(ge->c_ordinaries, n->name, b);
}

// The element count an initializer gives an array declared without one, or
// NULL when the initializer's kind gives none.
exp_opt_t count_from_initializer(exp_t e) {
  switch (e->r->tag) {
    case Omb_Absyn_Const_e::tag_value: {
      cnst_t c = static_cast<Omb_Absyn_Const_e *>(e->r)->c;
      if (c.tag == Omb_Absyn_String_c_tag) {
        string_t s = c.str;
        bool inside = s.curr >= s.base && s.curr < s.last_plus_one;
        return Omb_Absyn_uint_exp(inside ? static_cast<unsigned>(s.last_plus_one - s.curr) : 0u, 0);
      }
      if (c.tag == Omb_Absyn_Wstring_c_tag)
        return Omb_Absyn_uint_exp(static_cast<unsigned>(Omb_Tcexp_wchar_numelts(c.str)), 0);
      return nullptr;
    }
    case Omb_Absyn_Array_e::tag_value:
      return Omb_Absyn_uint_exp(Omb_List_length(static_cast<Omb_Absyn_Array_e *>(e->r)->dles), 0);
    case Omb_Absyn_UnresolvedMem_e::tag_value:
      return Omb_Absyn_uint_exp(Omb_List_length(static_cast<Omb_Absyn_UnresolvedMem_e *>(e->r)->dles), 0);
    case Omb_Absyn_Comprehension_e::tag_value: return static_cast<Omb_Absyn_Comprehension_e *>(e->r)->bound;
    case Omb_Absyn_ComprehensionNoinit_e::tag_value: return static_cast<Omb_Absyn_ComprehensionNoinit_e *>(e->r)->bound;
    default: return nullptr;
  }
}

// Whether e holds a statement expression, in a sizeof operand too: one whose
// statement is an expression counts as constant, but the C of a global's
// initializer may hold none, since a statement expression is code.
bool stmt_exp_f1(void *env, exp_t e) {
  if (e->r->tag != Omb_Absyn_StmtExp_e::tag_value) return true;
  *static_cast<bool *>(env) = true;
  return false;
}
bool stmt_exp_f2(void *, stmt_t) { return false; }
bool holds_stmt_exp(exp_t e) {
  bool found = false;
  Omb_Absyn_visit_exp(stmt_exp_f1, stmt_exp_f2, &found, e);
  return found;
}

void check_initializer(Tenv *te, seg_t loc, vardecl_t vd, type_t t, exp_t e) {
  try {
    type_t t_e = Omb_Tcexp_tcExpInitializer(te, &t, e);
    if (!Omb_Tcutil_coerce_assign(Omb_Tcenv_curr_aquals_bounds(te), e, t)) {
      string_t s0 = Omb_Absynpp_qvar2string(vd->name), s1 = Omb_lit(" declared with type "),
               s2 = Omb_Absynpp_typ2string(t), s3 = Omb_lit(" but initialized with type "),
               s4 = Omb_Absynpp_typ2string(t_e);
      std::size_t len = Omb_strlen(s0) + Omb_strlen(s1) + Omb_strlen(s2) + Omb_strlen(s3) + Omb_strlen(s4);
      string_t fmt = len <= 70 ? Omb_lit("%s%s%s%s%s") : Omb_lit("%s%s\n\t%s\n%s\n\t%s");
      Omb_Warn_err(loc, fmt, Omb_String_pa(s0), Omb_String_pa(s1), Omb_String_pa(s2), Omb_String_pa(s3),
                   Omb_String_pa(s4));
      Omb_Unify_explain_failure();
    }
    if (!Omb_Tcutil_is_const_exp(e) || holds_stmt_exp(e))
      Omb_Warn_err2(loc, "initializer is not a constant expression");
  } catch (const Omb_Tcenv_Env_error &) {
    // Checking the initializer needed a function environment: it is code.
    Omb_Warn_err2(loc, "initializer is not a constant expression");
  }
}

// Whether the representative of t is int or long, of either sign.
bool int_or_long(type_t t) {
  auto *c = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t));
  return c != nullptr && (c->size == Omb_Absyn_Int_sz || c->size == Omb_Absyn_Long_sz);
}

void check_main(seg_t loc, fndecl_t fd) {
  type_t ret = fd->i.ret_type;
  type_t r = Omb_Absyn_compress(ret);
  if (Omb_Absyn_app_con<Omb_Absyn_VoidCon>(r) != nullptr)
    Omb_Warn_warn2(loc, "main declared with return type void");
  else if (!int_or_long(r))
    Omb_Warn_err2(loc, "main declared with return type ", ret, " instead of int or void");
  if (fd->i.c_varargs || fd->i.vararg_info != nullptr) Omb_Warn_err2(loc, "main declared with varargs");
  list_t<Omb_Absyn_funarg_t> args = fd->i.args;
  if (args == nullptr) return;
  if (!int_or_long(args->hd->f2))
    Omb_Warn_err2(loc, "main declared with first argument of type ", args->hd->f2, " instead of int");
  if (args->tl == nullptr) return;
  if (args->tl->tl != nullptr) Omb_Warn_err2(loc, "main declared with too many arguments");
  type_t t2 = args->tl->hd->f2;
  opt_t<list_t<tvar_t>> tvs = Omb_Absyn_tvars_cell(fd->i.tvars);
  struct Candidate {
    type_t (*elt)(type_t, aqualtype_t);
    bool const_elt;
  };
  const Candidate candidates[] = {
      {Omb_Absyn_string_type, false},
      {Omb_Absyn_const_string_type, false},
      {Omb_Absyn_string_type, true},
      {Omb_Absyn_const_string_type, true},
  };
  for (const Candidate &c : candidates) {
    type_t elt = c.elt(Omb_Absyn_new_evar(Omb_Kinds_eko, tvs), Omb_Absyn_al_qual_type);
    tqual_t tq = c.const_elt ? Omb_Absyn_const_tqual(0) : Omb_Absyn_empty_tqual(0);
    type_t cand = Omb_Absyn_fatptr_type(elt, Omb_Absyn_new_evar(Omb_Kinds_eko, tvs), Omb_Absyn_al_qual_type, tq,
                                        Omb_Tcutil_any_bool(fd->i.tvars), Omb_Absyn_false_type);
    if (Omb_Unify_unify(t2, cand)) return;
  }
  Omb_Warn_err2(loc, "second argument of main has type ", t2, " instead of char??");
}

}  // namespace

// A variable defined with storage holds an object, which C gives no void
// type: such a program would translate to C that no compiler takes. Only a
// declaration of an object defined elsewhere (extern) may name void.
void Omb_Tc_check_not_void_object(seg_t loc, vardecl_t vd, type_t t) {
  if (Omb_Tcutil_is_void_type(t)) Omb_Warn_err2(loc, "variable ", vd, " cannot have type void");
}

// An alignment the evaluator cannot fold (a size, say) is left to stand, and
// so is 0, which the C compiler ignores.
void Omb_Tc_check_alignments(Tenv *te, seg_t loc, attributes_t atts) {
  for (; atts; atts = atts->tl) {
    auto *a = Omb_Absyn_dyn<Omb_Atts_Aligned_att>(atts->hd);
    if (a == nullptr || a->e == nullptr) continue;
    Omb_Tctyp_check_complete_measures(te, loc, a->e, nullptr);
    if (!Omb_Tcutil_is_const_exp(a->e)) {
      Omb_Warn_err2(loc, "bad attribute ", atts->hd, ": alignment is not a constant");
      continue;
    }
    uint_eval_t v = Omb_Evexp_eval_const_uint_exp(a->e);
    if (!v.known || v.value == 0) continue;
    if ((v.value & (v.value - 1)) != 0)
      Omb_Warn_err2(loc, "bad attribute ", atts->hd, ": alignment is not a power of 2");
    else if (v.value > max_alignment)
      Omb_Warn_err2(loc, "bad attribute ", atts->hd, ": alignment is larger than ", static_cast<int>(max_alignment));
  }
}

void Omb_Tc_tcVardecl(Tenv *te, seg_t loc, vardecl_t vd, bool check_var_init, bool in_cinclude,
                      list_t<Omb_Absyn_export_t> *exports) {
  type_t t = vd->type;
  exp_opt_t init = vd->initializer;
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t));
      a != nullptr && a->num_elts == nullptr && init != nullptr) {
    if (exp_opt_t n = count_from_initializer(init); n != nullptr) {
      t = Omb_Absyn_array_type(a->elt_type, a->tq, n, a->zero_term, a->zt_loc);
      vd->type = t;
    }
  }
  int errors_before = Omb_Warn_num_errors;
  Omb_Tctyp_check_valid_toplevel_type(loc, te, t);
  // The zero-initialisation test walks the type's structure, which only a
  // type that passed its check has (an application may have the wrong
  // number of arguments): a type already reported is not asked about.
  bool type_ok = Omb_Warn_num_errors == errors_before;
  vd->tq.real_const = Omb_Tcutil_extract_const_from_typedef(loc, vd->tq.print_const, t) != 0;
  vd->escapes = !Omb_Tcutil_is_array_type(t);
  attributes_t atts = vd->attributes;
  bool is_fn = Omb_Tcutil_is_function_type(t) != 0;
  // C keeps register for objects inside a block: a global object or a
  // function declared register has no C form.
  if (vd->sc == Omb_Absyn_Register)
    Omb_Warn_err2(loc, is_fn ? "bad storage class on function" : "bad register scope for global variable");
  if (is_fn) {
    vd->is_proto = false;
    atts = Omb_Atts_transfer_fn_type_atts(t, vd->attributes);
    Omb_Atts_fnTypeAttsOK(loc, t);
  }
  if (vd->sc == Omb_Absyn_Extern || vd->sc == Omb_Absyn_ExternC) {
    if (init != nullptr && !in_cinclude) Omb_Warn_err2(loc, "extern declaration should not have initializer");
  } else if (is_fn) {
    Omb_Atts_check_fndecl_atts(loc, atts, false);
  } else {
    Omb_Atts_check_variable_atts(loc, vd, atts);
    Omb_Tc_check_alignments(te, loc, atts);
    if (!in_cinclude) Omb_Tc_check_not_void_object(loc, vd, t);
    if (init == nullptr || in_cinclude) {
      if (check_var_init && !in_cinclude && type_ok && !Omb_Tcutil_zeroable_type(t))
        Omb_Warn_err2(loc, "initializer required for variable ", vd, " of type ", t);
    } else {
      check_initializer(te, loc, vd, t, init);
    }
  }
  binding_t b = Omb_Absyn_mk<Omb_Absyn_Global_b>(vd);
  enter_ordinary(te, loc, vd->name, b, exports);
  enter_c_ordinary(te, loc, vd->name, b, exports);
}

void Omb_Tc_tcFndecl(Tenv *te, seg_t loc, fndecl_t fd, list_t<Omb_Absyn_export_t> *exports) {
  qvar_t n = fd->name;
  // Binding does not enter such a body, so it is not checked either.
  bool c_body = fd->sc == Omb_Absyn_ExternC && !te->in_extern_c_include;
  if (c_body) Omb_Warn_err2(loc, "extern \"C\" functions cannot be implemented in Ombrane");
  Omb_Atts_check_fndecl_atts(loc, fd->i.attributes, true);
  // The override merge may have changed the declaration since its first check.
  if (te->in_override_block) fd->cached_type = nullptr;
  Omb_Tctyp_check_fndecl_valid_type(loc, te, fd);
  type_t t = Omb_Tcutil_fndecl2type(fd);
  bool no_throw =
      Omb_List_mem(Omb_Atts_attribute_cmp, fd->i.attributes, static_cast<attribute_t>(&Omb_Atts_No_throw_att_val));
  fd->i.attributes = Omb_Atts_transfer_fn_type_atts(t, fd->i.attributes);
  Omb_Atts_fnTypeAttsOK(loc, t);
  binding_t b = Omb_Absyn_mk<Omb_Absyn_Funname_b>(fd);
  enter_ordinary(te, loc, n, b, exports);
  enter_c_ordinary(te, loc, n, b, exports);
  if (te->in_extern_c_include || c_body) return;  // C functions have no body to check

  Tenv *te2 = Omb_new<Tenv>(*te);
  te2->fenv = Omb_Tcenv_new_fenv(loc, fd);
  te2->flags = {};
  te2->allow_valueof = false;
  te2->in_extern_c_include = false;
  te2->in_override_block = false;
  Omb_Tcstmt_tcStmt(te2, fd->body, 0);
  Omb_Tcenv_check_delayed_effects(te2);
  Omb_Tcenv_check_delayed_constraints(te2);
  if (te2->in_sarquel) {
    // The body has fixed the type's unification variables; what is left free is generalized.
    te2->generalize_evars = true;
    Omb_Tctyp_check_fndecl_valid_type(loc, te2, fd);
    te2->generalize_evars = false;
  }
  if (no_throw && !Omb_Tcstmt_ensure_no_throw_stmt(fd->body))
    Omb_Warn_err2(loc, "Function ", n, " has attribute no_throw but may throw an exception");
  if (Omb_Tcutil_is_main(n)) check_main(loc, fd);
}
