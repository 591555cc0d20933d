// Translation to C of pattern matching: decision trees as if/else chains and C switches, switch statements and let with patterns.
#include <limits>
#include <unordered_set>
#include <vector>

#include "evexp.h"
#include "list.h"
#include "toc_parts.h"

Omb_Toc_OtherTest Omb_Toc_OtherTest_val = {{Omb_Toc_OtherTest::tag_value}};
Omb_Toc_DatatypeTagTest Omb_Toc_DatatypeTagTest_val = {{Omb_Toc_DatatypeTagTest::tag_value}};

namespace {

using clauses_t = Omb_Toc_SwitchClauses *;

exp_t sint_exp(int i) { return Omb_Absyn_signed_int_exp(i, 0); }

// The constant a constant test compares with: an int, or a long long when
// its value needs more than 32 bits.
exp_t const_test_exp(const Omb_Tcpat_EqConst *t) {
  if (t->i >= std::numeric_limits<int>::min() && t->i <= std::numeric_limits<int>::max())
    return sint_exp(static_cast<int>(t->i));
  return Omb_Absyn_const_exp(Omb_Absyn_LongLong_c(Omb_Absyn_Signed, t->i), 0);
}

type_t int_ptr() { return Omb_Absyn_cstar_type(Omb_Absyn_sint_type, Omb_Toc_mt_tq); }

type_t field_struct_ptr(datatypedecl_t d, datatypefield_t f) {
  return Omb_Absyn_cstar_type(Omb_Absyn_strctq(Omb_Toc_collapse_qvars(f->name, d->name)), Omb_Toc_mt_tq);
}

// e without its casts and then without one dereference: the pointer a
// datatype value's tag is read through.
exp_t tag_pointer(exp_t e) {
  while (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) e = c->e;
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Deref_e>(e->r)) e = d->e;
  return e;
}

exp_t datatype_tag_of(exp_t e) { return Omb_Absyn_deref_exp(Omb_Toc_cast_it(int_ptr(), tag_pointer(e)), 0); }

exp_t enum_exp(enumdecl_t ed, enumfield_t ef) { return Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Enum_e>(ed, ef), 0); }
exp_t anon_enum_exp(type_t t, enumfield_t ef) {
  return Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_AnonEnum_e>(t, ef), 0);
}

Omb_Toc_ClauseLabels *find_clause(clauses_t clauses, stmt_t body) {
  if (Omb_Toc_ClauseLabels **c = clauses->by_body.find(body)) return *c;
  Omb_Toc_toc_impos("couldn't find rhs!");
}

// Marks c placed and wraps its body into the declarations of its pattern
// variables, each initialised from its temporary; init receives the
// statement that fills the temporaries from the scrutinee v.
stmt_t bind_clause(region_t rgn, Omb_Toc_env_t env, Omb_Toc_varmap_t *map, Omb_Toc_ClauseLabels *c, qvar_t v,
                   stmt_t *init) {
  c->used = 1;
  Omb_Toc_bindings_t bindings = nullptr;
  *init = Omb_Toc_extract_pattern_vars(rgn, env, &bindings, *map, Omb_Absyn_var_exp(v, 0), c->clause->pattern);
  stmt_t r = c->clause->body;
  for (auto *b = bindings; b; b = b->tl) {
    Omb_Toc_PatVarBinding *x = b->hd;
    *map = Omb_List_rcons(rgn, Omb_rnew<Omb_Core_pair<vardecl_t, vardecl_t>>(rgn, x->var, x->temp), *map);
    exp_t ref = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Local_b>(x->temp), 0);
    ref->topt = x->temp->type;
    exp_t init_e = x->cast ? Omb_Toc_cast_it(x->ctype, ref) : ref;
    init_e->topt = x->temp->type;
    x->var->initializer = init_e;
    x->var->type = x->ctype;
    r = Omb_Absyn_decl_stmt(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(x->var), 0), r, 0);
  }
  return r;
}

void add_case_body(region_t rgn, clauses_t clauses, Omb_Toc_env_t env, Omb_Toc_ClauseLabels *c) {
  auto *b = Omb_rnew<Omb_Toc_CaseBody>(rgn, env, c->body_label, c->clause->body);
  if (Omb_Toc_CaseBody **old = clauses->placed.find(b->body))
    *old = b;
  else
    clauses->placed.put(b->body, b);
}

stmt_t goto_stmt(var_t l) { return Omb_Absyn_goto_stmt(l, 0); }

stmt_t where_node(region_t rgn, Omb_Toc_env_t env, Omb_Toc_varmap_t *map, clauses_t clauses, list_t<dec_case_t> ss,
                  exp_t w, stmt_t dflt, qvar_t v) {
  if (ss == nullptr || ss->tl != nullptr) Omb_Toc_toc_impos("bad where clause in match compiler");
  auto *leaf = Omb_Absyn_dyn<Omb_Tcpat_Success>(ss->hd->f1);
  if (leaf == nullptr) Omb_Toc_toc_impos("bad where clause in match compiler");
  Omb_Toc_ClauseLabels *c = find_clause(clauses, leaf->rhs->rhs);
  if (c->used) return goto_stmt(c->entry_label);
  stmt_t init = nullptr;
  stmt_t r = bind_clause(rgn, env, map, c, v, &init);
  r = Omb_Absyn_label_stmt(c->body_label, r, 0);
  // The where expression runs on the temporaries: the clause's own
  // variables are declared only inside the branch it guards.
  Omb_Toc_exp_to_c(env, w);
  Omb_Toc_subst_pattern_vars(*map, w);
  r = Omb_Absyn_ifthenelse_stmt(w, r, dflt, 0);
  if (init != nullptr) r = Omb_Absyn_seq_stmt(init, r, 0);
  r = Omb_Absyn_label_stmt(c->entry_label, r, 0);
  add_case_body(rgn, clauses, env, c);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paths and tests

exp_t Omb_Toc_compile_path(path_t path, exp_t e) {
  for (auto *l = path; l; l = l->tl) {
    Omb_Tcpat_PathNode *n = l->hd;
    if (n->orig.tag == Omb_Tcpat_pattern_tag) {
      pat_t p = n->orig.pat;
      if (p->topt == nullptr) throw Omb_Null_Exception();
      type_t c = Omb_Toc_typ_to_c_array(p->topt);
      type_t cc = Omb_Absyn_compress(c);
      bool keep = Omb_Absyn_app_con<Omb_Absyn_VoidCon>(cc) != nullptr ||
                  Omb_Absyn_app_con<Omb_Absyn_AggrCon>(cc) != nullptr || Omb_Absyn_is<Omb_Absyn_AnonAggrType>(cc);
      if (!keep) e = Omb_Toc_cast_it(c, e);
    }
    access_t a = n->access;
    switch (a->tag) {
      case Omb_Tcpat_Dummy::tag_value: break;
      case Omb_Tcpat_Deref::tag_value: {
        auto *next = l->tl ? Omb_Absyn_dyn<Omb_Tcpat_DatatypeField>(l->tl->hd->access) : nullptr;
        if (next != nullptr) {
          e = Omb_Absyn_aggrarrow_exp(Omb_Toc_cast_it(field_struct_ptr(next->tud, next->tuf), e),
                                      Omb_Absyn_fieldname(next->index + 1), 0);
          l = l->tl;
        } else {
          e = Omb_Absyn_deref_exp(e, 0);
        }
        break;
      }
      case Omb_Tcpat_DatatypeField::tag_value:
        e = Omb_Toc_member_exp(e, Omb_Absyn_fieldname(static_cast<Omb_Tcpat_DatatypeField *>(a)->index + 1), 0);
        break;
      case Omb_Tcpat_AggrField::tag_value: {
        auto *af = static_cast<Omb_Tcpat_AggrField *>(a);
        e = Omb_Toc_member_exp(e, af->name, 0);
        if (af->tagged) e = Omb_Toc_member_exp(e, Omb_Toc_val_sp, 0);
        break;
      }
      default: Omb_Toc_toc_impos("compile_path: unknown access");
    }
  }
  return e;
}

exp_t Omb_Toc_compile_pat_test(exp_t e, pat_test_t test) {
  switch (test->tag) {
    case Omb_Tcpat_WhereClause::tag_value: {
      exp_opt_t w = static_cast<Omb_Tcpat_WhereClause *>(test)->e;
      return w ? w : e;
    }
    case Omb_Tcpat_EqNull::tag_value: return Omb_Absyn_eq_exp(e, sint_exp(0), 0);
    case Omb_Tcpat_NeqNull::tag_value: return Omb_Absyn_neq_exp(e, sint_exp(0), 0);
    case Omb_Tcpat_EqEnum::tag_value: {
      auto *t = static_cast<Omb_Tcpat_EqEnum *>(test);
      return Omb_Absyn_eq_exp(e, enum_exp(t->ed, t->ef), 0);
    }
    case Omb_Tcpat_EqAnonEnum::tag_value: {
      auto *t = static_cast<Omb_Tcpat_EqAnonEnum *>(test);
      return Omb_Absyn_eq_exp(e, anon_enum_exp(t->t, t->ef), 0);
    }
    case Omb_Tcpat_EqFloat::tag_value: {
      auto *t = static_cast<Omb_Tcpat_EqFloat *>(test);
      return Omb_Absyn_eq_exp(e, Omb_Absyn_float_exp(t->text, t->fkind, 0), 0);
    }
    case Omb_Tcpat_EqConst::tag_value:
      return Omb_Absyn_eq_exp(e, const_test_exp(static_cast<Omb_Tcpat_EqConst *>(test)), 0);
    case Omb_Tcpat_EqDatatypeTag::tag_value:
      return Omb_Absyn_eq_exp(datatype_tag_of(e), sint_exp(static_cast<Omb_Tcpat_EqDatatypeTag *>(test)->tag_number),
                              0);
    case Omb_Tcpat_EqTaggedUnion::tag_value: {
      auto *t = static_cast<Omb_Tcpat_EqTaggedUnion *>(test);
      exp_t tag = Omb_Toc_member_exp(Omb_Toc_member_exp(e, t->name, 0), Omb_Toc_tag_sp, 0);
      return Omb_Absyn_eq_exp(tag, sint_exp(t->member), 0);
    }
    case Omb_Tcpat_EqExtensibleDatatype::tag_value: {
      auto *t = static_cast<Omb_Tcpat_EqExtensibleDatatype *>(test);
      exp_t tag =
          Omb_Absyn_aggrarrow_exp(Omb_Toc_cast_it(field_struct_ptr(t->tud, t->tuf), tag_pointer(e)), Omb_Toc_tag_sp, 0);
      return Omb_Absyn_eq_exp(tag, Omb_Absyn_var_exp(t->tuf->name, 0), 0);
    }
    default: Omb_Toc_toc_impos("compile_pat_test: unknown test");
  }
}

namespace {
// The value an enum or constant test compares with, when it is known.
// A constant of an int-sized test is its 32 bits read as an int, so that an
// enum tag and a constant equal to it are one value.
bool case_value(pat_test_t t, long long *v) {
  enumfield_t ef = nullptr;
  if (t->tag == Omb_Tcpat_EqConst::tag_value) {
    *v = static_cast<Omb_Tcpat_EqConst *>(t)->i;
    return true;
  }
  if (t->tag == Omb_Tcpat_EqEnum::tag_value)
    ef = static_cast<Omb_Tcpat_EqEnum *>(t)->ef;
  else
    ef = static_cast<Omb_Tcpat_EqAnonEnum *>(t)->ef;
  if (ef->tag == nullptr) return false;
  uint_eval_t u = Omb_Evexp_eval_const_uint_exp(ef->tag);
  *v = static_cast<int>(u.value);
  return u.known;
}

// Whether a node's constant tests compare a long long: its C switch then
// switches on the value itself, not on the value cut to an int.
bool tests_long_long(list_t<dec_case_t> cases) {
  for (; cases; cases = cases->tl)
    if (auto *c = Omb_Absyn_dyn<Omb_Tcpat_EqConst>(cases->hd->f0); c != nullptr && c->wide) return true;
  return false;
}
}  // namespace

Omb_Core_pair<int, Omb_Toc_TestKind *> Omb_Toc_admits_switch(list_t<dec_case_t> cases) {
  // The values seen: a list while short, a set once long, so that a switch
  // of n cases costs time linear in n.
  std::vector<long long> values;
  std::unordered_set<long long> many;
  int count = 0;
  Omb_Toc_TestKind *kind = &Omb_Toc_OtherTest_val;
  for (; cases; cases = cases->tl) {
    pat_test_t t = cases->hd->f0;
    switch (t->tag) {
      case Omb_Tcpat_WhereClause::tag_value: {
        exp_opt_t w = static_cast<Omb_Tcpat_WhereClause *>(t)->e;
        if (w != nullptr) return {0, Omb_new<Omb_Toc_WhereTest>(Omb_Toc_WhereTest{{Omb_Toc_WhereTest::tag_value}, w})};
        return {0, kind};
      }
      case Omb_Tcpat_EqNull::tag_value:
      case Omb_Tcpat_NeqNull::tag_value:
      case Omb_Tcpat_EqFloat::tag_value:
      case Omb_Tcpat_EqExtensibleDatatype::tag_value: return {0, kind};
      case Omb_Tcpat_EqEnum::tag_value:
      case Omb_Tcpat_EqAnonEnum::tag_value:
      case Omb_Tcpat_EqConst::tag_value: {
        // Two tests of one value (enum tags declared equal, a constant equal
        // to a tag) are two cases in a C switch, which C refuses; tested in
        // turn, the first one wins, as a match does.
        long long v = 0;
        if (case_value(t, &v)) {
          if (values.size() < 32) {
            for (long long seen : values)
              if (seen == v) return {0, kind};
            values.push_back(v);
            if (values.size() == 32) many.insert(values.begin(), values.end());
          } else if (!many.insert(v).second) {
            return {0, kind};
          }
        }
        ++count;
        break;
      }
      case Omb_Tcpat_EqDatatypeTag::tag_value:
        kind = &Omb_Toc_DatatypeTagTest_val;
        ++count;
        break;
      case Omb_Tcpat_EqTaggedUnion::tag_value:
        if (kind->tag == Omb_Toc_OtherTest::tag_value)
          kind = Omb_new<Omb_Toc_TaggedUnionTest>(Omb_Toc_TaggedUnionTest{
              {Omb_Toc_TaggedUnionTest::tag_value}, static_cast<Omb_Tcpat_EqTaggedUnion *>(t)->name});
        ++count;
        break;
      default: return {0, kind};
    }
  }
  return {count, kind};
}

pat_t Omb_Toc_compile_pat_test_as_case(pat_test_t test) {
  exp_t e = nullptr;
  switch (test->tag) {
    case Omb_Tcpat_EqEnum::tag_value: {
      auto *t = static_cast<Omb_Tcpat_EqEnum *>(test);
      e = enum_exp(t->ed, t->ef);
      break;
    }
    case Omb_Tcpat_EqAnonEnum::tag_value: {
      auto *t = static_cast<Omb_Tcpat_EqAnonEnum *>(test);
      e = anon_enum_exp(t->t, t->ef);
      break;
    }
    case Omb_Tcpat_EqConst::tag_value: e = const_test_exp(static_cast<Omb_Tcpat_EqConst *>(test)); break;
    case Omb_Tcpat_EqDatatypeTag::tag_value:
      e = sint_exp(static_cast<Omb_Tcpat_EqDatatypeTag *>(test)->tag_number);
      break;
    case Omb_Tcpat_EqTaggedUnion::tag_value: e = sint_exp(static_cast<Omb_Tcpat_EqTaggedUnion *>(test)->member); break;
    default: Omb_Toc_toc_impos("compile_pat_test_as_case!");
  }
  return Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Exp_p>(e), 0);
}

// ---------------------------------------------------------------------------
// Clauses and trees

Omb_Toc_ClauseLabels *Omb_Toc_gen_labels(region_t rgn, switch_clause_t sc) {
  var_t entry = Omb_Toc_fresh_label();
  var_t body = Omb_Toc_fresh_label();
  return Omb_rnew<Omb_Toc_ClauseLabels>(rgn, 0, entry, body, sc);
}

void Omb_Toc_label_clauses(region_t rgn, list_t<switch_clause_t> scs, Omb_Toc_SwitchClauses *clauses) {
  clauses->labels = nullptr;
  clauses->by_body.start(rgn);
  clauses->placed.start(rgn);
  for (auto *l = scs; l; l = l->tl)
    clauses->labels = Omb_List_rcons(rgn, Omb_Toc_gen_labels(rgn, l->hd), clauses->labels);
  clauses->labels = Omb_List_imp_rev(clauses->labels);
  for (auto *l = clauses->labels; l; l = l->tl)
    if (clauses->by_body.find(l->hd->clause->body) == nullptr) clauses->by_body.put(l->hd->clause->body, l->hd);
}

Omb_Toc_env_t *Omb_Toc_find_case_env(Omb_Toc_SwitchClauses *clauses, stmt_t s) {
  if (Omb_Toc_CaseBody **b = clauses->placed.find(s)) return &(*b)->env;
  return nullptr;
}

decision_t Omb_Toc_rewrite_decision(decision_t d, stmt_t s) {
  switch (d->tag) {
    case Omb_Tcpat_Success::tag_value: static_cast<Omb_Tcpat_Success *>(d)->rhs->rhs = s; break;
    case Omb_Tcpat_SwitchDec::tag_value: {
      auto *sd = static_cast<Omb_Tcpat_SwitchDec *>(d);
      for (auto *l = sd->cases; l; l = l->tl) Omb_Toc_rewrite_decision(l->hd->f1, s);
      Omb_Toc_rewrite_decision(sd->dflt, s);
      break;
    }
    default: break;
  }
  return d;
}

stmt_t Omb_Toc_compile_decision_tree(region_t rgn, Omb_Toc_env_t env, Omb_Toc_varmap_t *map,
                                     Omb_Toc_SwitchClauses *clauses, decision_t dopt, qvar_t v) {
  if (dopt == nullptr) return Omb_Absyn_skip_stmt(0);
  switch (dopt->tag) {
    case Omb_Tcpat_Failure::tag_value: return Omb_Toc_throw_match_stmt();
    case Omb_Tcpat_Success::tag_value: {
      Omb_Toc_ClauseLabels *c = find_clause(clauses, static_cast<Omb_Tcpat_Success *>(dopt)->rhs->rhs);
      if (c->used) return goto_stmt(c->entry_label);
      stmt_t init = nullptr;
      stmt_t r = bind_clause(rgn, env, map, c, v, &init);
      r = Omb_Absyn_label_stmt(c->body_label, r, 0);
      if (init != nullptr) r = Omb_Absyn_seq_stmt(init, r, 0);
      r = Omb_Absyn_label_stmt(c->entry_label, r, 0);
      add_case_body(rgn, clauses, env, c);
      return r;
    }
    case Omb_Tcpat_SwitchDec::tag_value: break;
    default: Omb_Toc_toc_impos("compile_decision_tree: unknown decision");
  }
  auto *sd = static_cast<Omb_Tcpat_SwitchDec *>(dopt);
  stmt_t dflt = Omb_Toc_compile_decision_tree(rgn, env, map, clauses, sd->dflt, v);
  exp_t p = Omb_Toc_compile_path(Omb_List_rev(sd->path), Omb_Absyn_var_exp(v, 0));
  list_t<dec_case_t> ss = Omb_List_rev(sd->cases);
  // Tests of earlier clauses on the same path join the node that a where
  // clause starts, so its where test comes last: it is placed first, as the
  // default of the tests that precede it.
  if (ss != nullptr && ss->tl != nullptr) {
    auto *w = Omb_Absyn_dyn<Omb_Tcpat_WhereClause>(ss->hd->f0);
    if (w != nullptr && w->e != nullptr) {
      dflt = where_node(rgn, env, map, clauses, Omb_List_list(ss->hd), w->e, dflt, v);
      ss = ss->tl;
    }
  }
  auto [count, kind] = Omb_Toc_admits_switch(ss);
  if (count > 1) {
    auto *def = Omb_new<Omb_Absyn_SwitchClause>(Omb_Absyn_new_pat(&Omb_Absyn_Wild_p_val, 0),
                                                static_cast<Omb_Absyn_patvars_t>(nullptr),
                                                static_cast<exp_opt_t>(nullptr), dflt, 0);
    list_t<switch_clause_t> arms = Omb_List_cons<switch_clause_t>(def, nullptr);
    for (auto *l = ss; l; l = l->tl) {
      pat_t label = Omb_Toc_compile_pat_test_as_case(l->hd->f0);
      stmt_t body = Omb_Toc_compile_decision_tree(rgn, env, map, clauses, l->hd->f1, v);
      arms = Omb_List_cons<switch_clause_t>(
          Omb_new<Omb_Absyn_SwitchClause>(label, static_cast<Omb_Absyn_patvars_t>(nullptr),
                                          static_cast<exp_opt_t>(nullptr), body, 0),
          arms);
    }
    exp_t value;
    if (kind->tag == Omb_Toc_DatatypeTagTest::tag_value)
      value = datatype_tag_of(p);
    else if (auto *tu = Omb_Absyn_dyn<Omb_Toc_TaggedUnionTest>(kind))
      value = Omb_Toc_member_exp(Omb_Toc_member_exp(p, tu->name, 0), Omb_Toc_tag_sp, 0);
    else if (tests_long_long(ss))
      value = p;
    else
      value = Omb_Toc_cast_it(Omb_Absyn_sint_type, p);
    return Omb_Absyn_switch_stmt(value, arms, 0);
  }
  if (auto *w = Omb_Absyn_dyn<Omb_Toc_WhereTest>(kind)) return where_node(rgn, env, map, clauses, ss, w->e, dflt, v);
  stmt_t r = dflt;
  for (auto *l = ss; l; l = l->tl) {
    exp_t test = Omb_Toc_compile_pat_test(p, l->hd->f0);
    stmt_t sub = Omb_Toc_compile_decision_tree(rgn, env, map, clauses, l->hd->f1, v);
    r = Omb_Absyn_ifthenelse_stmt(test, sub, r, 0);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Switch statements and let

namespace {

// The scrutinee's name: the variable itself, or a fresh temporary to copy it into.
qvar_t scrutinee_name(exp_t e, bool *fresh) {
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r)) {
    *fresh = false;
    return Omb_Absyn_binding2qvar(v->b);
  }
  *fresh = true;
  return Omb_Toc_temp_var();
}

stmt_t decl_temp(vardecl_t t, stmt_t s) {
  return Omb_Absyn_decl_stmt(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(t), 0), s, 0);
}

}  // namespace

void Omb_Toc_xlate_switch(Omb_Toc_env_t env, stmt_t s, exp_t e, list_t<switch_clause_t> scs, decision_t dopt) {
  if (e->topt == nullptr) throw Omb_Null_Exception();
  type_t etype = e->topt;
  Omb_Toc_exp_to_c(env, e);
  bool fresh = false;
  qvar_t v = scrutinee_name(e, &fresh);
  var_t end = Omb_Toc_fresh_label();
  Omb_Region_scope rgn;
  Omb_Toc_env_t env2 = Omb_Toc_share_env(rgn, env);
  Omb_Toc_SwitchClauses clauses;
  Omb_Toc_label_clauses(rgn, scs, &clauses);
  Omb_Toc_varmap_t map = nullptr;
  stmt_t tree = Omb_Toc_compile_decision_tree(rgn, env2, &map, &clauses, dopt, v);
  // The temporary of each pattern variable, by the variable: its newest entry
  // in map, as a walk of map finds it. Made when first asked, once every
  // clause has entered its variables.
  Omb_Toc_NodeMap<vardecl_t, vardecl_t> temp_of;
  auto temp_of_var = [&](vardecl_t x) {
    if (!temp_of.on()) {
      temp_of.start(rgn);
      for (auto *m = map; m; m = m->tl)
        if (temp_of.find(m->hd->f0) == nullptr) temp_of.put(m->hd->f0, m->hd->f1);
    }
    vardecl_t *t = temp_of.find(x);
    return t != nullptr ? *t : Omb_List_assoc(map, x);
  };
  for (auto *l = clauses.labels; l; l = l->tl) {
    Omb_Toc_ClauseLabels *c = l->hd;
    Omb_Toc_env_t *cenv = Omb_Toc_find_case_env(&clauses, c->clause->body);
    if (cenv == nullptr) continue;  // no leaf reaches the clause
    Omb_Toc_ClauseLabels *next = l->tl ? l->tl->hd : nullptr;
    Omb_Toc_env_t body_env;
    var_t off_end = end;
    if (next == nullptr || Omb_Toc_find_case_env(&clauses, next->clause->body) == nullptr) {
      body_env = Omb_Toc_last_switchclause_env(rgn, *cenv, end);
    } else {
      list_t<vardecl_t> binders = nullptr;
      if (next->clause->pat_vars != nullptr)
        for (auto *pv = next->clause->pat_vars->v; pv; pv = pv->tl)
          if (pv->hd->f0 != nullptr) binders = Omb_List_rcons(rgn, temp_of_var(pv->hd->f0->v), binders);
      off_end = next->body_label;
      body_env = Omb_Toc_non_last_switchclause_env(rgn, *cenv, end, next->body_label, Omb_List_imp_rev(binders));
    }
    stmt_t body = c->clause->body;
    Omb_Toc_stmt_to_c(body_env, body);
    // A clause that runs off its end falls into the next clause's body, as a
    // fallthru without values does; the last clause leaves the switch. The
    // body sits in an if/else branch or in an arm of a C switch, where the
    // code that follows is not the next clause's body, so the jump is
    // explicit in both forms.
    body->r = Omb_Toc_seq_stmt_r(Omb_Absyn_new_stmt(body->r, body->loc), goto_stmt(off_end));
  }
  stmt_t r = Omb_Absyn_seq_stmt(tree, Omb_Absyn_label_stmt(end, Omb_Absyn_skip_stmt(0), 0), 0);
  list_t<vardecl_t> declared = nullptr;
  for (auto *l = map; l; l = l->tl) {
    vardecl_t t = l->hd->f1;
    bool seen = false;
    for (auto *d = declared; d && !seen; d = d->tl) seen = d->hd == t;
    if (seen) continue;
    declared = Omb_List_rcons(rgn, t, declared);
  }
  // Declared oldest outermost: the list is newest first, each wrapped in turn.
  for (auto *d = Omb_List_rev(declared); d; d = d->tl) r = decl_temp(d->hd, r);
  if (fresh) r = Omb_Absyn_declare_stmt(v, Omb_Toc_typ_to_c(etype), e, r, 0);
  s->r = r->r;
}

stmt_t Omb_Toc_letdecl_to_c(Omb_Toc_env_t env, pat_t p, decision_t dopt, type_t, exp_t e, stmt_t body) {
  Omb_Region_scope rgn;
  Omb_Toc_env_t env2 = Omb_Toc_share_env(rgn, env);
  if (e->topt == nullptr) throw Omb_Null_Exception();
  type_t etype = e->topt;
  Omb_Toc_exp_to_c(env2, e);
  bool fresh = false;
  qvar_t v = scrutinee_name(e, &fresh);
  if (dopt != nullptr) Omb_Toc_rewrite_decision(dopt, body);
  auto *clause = Omb_new<Omb_Absyn_SwitchClause>(p, static_cast<Omb_Absyn_patvars_t>(nullptr),
                                                 static_cast<exp_opt_t>(nullptr), body, 0);
  Omb_Toc_SwitchClauses clauses;
  Omb_Toc_label_clauses(rgn, Omb_List_rcons<switch_clause_t>(rgn, clause, nullptr), &clauses);
  Omb_Toc_varmap_t map = nullptr;
  stmt_t r = Omb_Toc_compile_decision_tree(rgn, env2, &map, &clauses, dopt, v);
  Omb_Toc_env_t *benv = Omb_Toc_find_case_env(&clauses, body);
  if (benv == nullptr) Omb_Toc_toc_impos("letdecl_to_c: couldn't find env!");
  Omb_Toc_stmt_to_c(*benv, body);
  for (auto *l = map; l; l = l->tl) r = decl_temp(l->hd->f1, r);
  if (fresh) r = Omb_Absyn_declare_stmt(v, Omb_Toc_typ_to_c(etype), e, r, 0);
  return r;
}
