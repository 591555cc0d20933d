// Patterns, private: the match compiler's descriptions, decisions and helpers, shared by the tcpat*.cpp files.
#pragma once

#include "tcpat.h"

// ---------------------------------------------------------------------------
// Pattern checking

using TcPatResult = Omb_Tcpat_TcPatResult;
// One entry of patvars: {the cell of the bound variable or NULL, the access expression or NULL}.
using PatVar = Omb_Core_pair<opt_t<vardecl_t>, exp_opt_t>;

Omb_Tcpat_TcPatResult Omb_Tcpat_tcPatRec(Tenv *te, pat_t p, type_t *topt, type_t rgn, int allow_ref, exp_opt_t access);
// Rewrites expressions used as patterns and gives aggregate patterns their type.
void Omb_Tcpat_resolve_pat(Tenv *te, type_t *topt, pat_t p);

void Omb_Tcpat_check_pat_regions_rec(Tenv *te, pat_t p, int through_noalias, list_t<Omb_Absyn_patvar_t> patvars);
void Omb_Tcpat_check_alias_coercion(Tenv *te, seg_t loc, type_t old_type, tvar_t tv, type_t new_type);
int Omb_Tcpat_try_alias_coerce(Tenv *te, type_t t1, type_t t2, exp_t e,
                               list_t<Omb_Core_pair<type_t, type_t> *> assumptions);

// Pieces of the checker.
Omb_Tcpat_TcPatResult Omb_Tcpat_combine_results(Omb_Tcpat_TcPatResult r1, Omb_Tcpat_TcPatResult r2);
void Omb_Tcpat_set_vd(opt_t<vardecl_t> vd, exp_opt_t access, list_t<Omb_Absyn_patvar_t> *patvars, type_t t);
type_t Omb_Tcpat_any_type(list_t<tvar_t> tvs, type_t *topt);
type_t Omb_Tcpat_num_type(type_t *topt, type_t t);
type_t Omb_Tcpat_pat_promote_array(Tenv *te, type_t t, type_t rgn);
Omb_Core_pair<tvar_t, int> *Omb_Tcpat_add_false(tvar_t tv);
Omb_Absyn_dpat_t Omb_Tcpat_wild_dlp(seg_t loc);
var_t Omb_Tcpat_get_name(vardecl_t vd);

// ps (n entries) padded with make_wild entries up to m; warns when nothing is left to pad.
template <class T>
list_t<T> Omb_Tcpat_remove_dots(list_t<T> ps, int n, int m, T (*make_wild)(seg_t), seg_t loc, string_t kind) {
  if (n >= m) {
    Omb_Warn_warn2(loc, "unnecessary ... in ", kind, " pattern");
    return ps;
  }
  list_t<T> more = nullptr;
  for (int i = n; i < m; ++i) more = Omb_List_cons(make_wild(loc), more);
  return Omb_List_append(ps, more);
}

// ---------------------------------------------------------------------------
// Constructors and simple patterns

using PatOrExp = Omb_Tcpat_PatOrExp;

using Con = Omb_Tcpat_Con;

using SimplePat = Omb_Tcpat_SimplePat;

extern const opt_t<int> Omb_Tcpat_one_opt, Omb_Tcpat_two_opt, Omb_Tcpat_twofiftysix_opt;

name_value_t Omb_Tcpat_Name_v(string_t s);
name_value_t Omb_Tcpat_Int_v(long long i);
set_t<con_t> Omb_Tcpat_empty_con_set();

con_t Omb_Tcpat_null_con(pat_t p);
con_t Omb_Tcpat_null_ptr_con(pat_t p);
con_t Omb_Tcpat_ptr_con(pat_t p);
con_t Omb_Tcpat_int_con(long long i, Omb_Tcpat_PatOrExp origin);
con_t Omb_Tcpat_float_con(string_t text, pat_t p);
con_t Omb_Tcpat_char_con(char c, pat_t p);
con_t Omb_Tcpat_tuple_con(int n, Omb_Tcpat_PatOrExp origin);

simple_pat_t Omb_Tcpat_null_pat(pat_t p);
simple_pat_t Omb_Tcpat_int_pat(long long i, Omb_Tcpat_PatOrExp origin);
simple_pat_t Omb_Tcpat_char_pat(char c, pat_t p);
simple_pat_t Omb_Tcpat_float_pat(string_t text, pat_t p);
simple_pat_t Omb_Tcpat_null_ptr_pat(simple_pat_t sp, pat_t p);
simple_pat_t Omb_Tcpat_ptr_pat(simple_pat_t sp, pat_t p);
simple_pat_t Omb_Tcpat_tuple_pat(list_t<simple_pat_t> sps, Omb_Tcpat_PatOrExp origin);
simple_pat_t Omb_Tcpat_con_pat(string_t name, opt_t<int> span, list_t<simple_pat_t> sps, pat_t p);

// The spans of the datatypes and unions that the patterns of one switch, catch
// or let compile against: the count of a field list, kept by the list, is
// counted once instead of for every pattern. The patterns are compiled
// before anything can change a declaration, so a list met again has the same
// length.
struct Omb_Tcpat_SpanMemo {
  static constexpr int size = 4;
  const void *lists[size];  // NULL in a slot not yet used
  opt_t<int> spans[size];
  int next;  // the slot the next new list takes
};
// compile_pat with the spans of memo, which starts zeroed and lives as long as the compilation.
simple_pat_t Omb_Tcpat_compile_pat_memo(pat_t p, Omb_Tcpat_SpanMemo *memo);

// The constructor name of a datatype field: its whole qualified name.
string_t Omb_Tcpat_datatype_con_name(datatypefield_t tuf);

// ---------------------------------------------------------------------------
// Access paths, tests and decision trees

using Rhs = Omb_Tcpat_Rhs;

using Access = Omb_Tcpat_Access;
extern Omb_Tcpat_Dummy Omb_Tcpat_Dummy_val;

using PathNode = Omb_Tcpat_PathNode;

using PatTest = Omb_Tcpat_PatTest;
extern Omb_Tcpat_NeqNull Omb_Tcpat_NeqNull_val;

using TermDesc = Omb_Tcpat_TermDesc;

using Decision = Omb_Tcpat_Decision;

int Omb_Tcpat_datatype_tag_number(datatypedecl_t decl, qvar_t name);
int Omb_Tcpat_get_member_offset(aggrdecl_t decl, var_t name);
int Omb_Tcpat_same_access(access_t a1, access_t a2);
decision_t Omb_Tcpat_ifeq(path_t path, con_t con, decision_t yes, decision_t no);

// Debugging printers, on standard error.
void Omb_Tcpat_print_con(con_t c);
void Omb_Tcpat_print_tab(int n);
void Omb_Tcpat_print_access(access_t a);
void Omb_Tcpat_print_pat_test(pat_test_t t);
void Omb_Tcpat_print_rhs(rhs_t r);
void Omb_Tcpat_print_dec_tree(decision_t d, int tab);

// ---------------------------------------------------------------------------
// Match compilation

struct Omb_Tcpat_Pos : Omb_Tcpat_TermDesc {
  static constexpr int tag_value = 0;
  con_t con;
  list_t<term_desc_t> args;
};
// The constructors a negative description excludes, ordered by Omb_Tcpat_compare_con.
// A balanced tree with its count: excluding one more constructor shares all but one
// path with the set before, so a switch of n cases builds its n sets in n log n.
struct Omb_Tcpat_ConSet {
  dict_t<con_t, int> tree;
  int cardinality;
};
Omb_Tcpat_ConSet Omb_Tcpat_con_set_empty();
bool Omb_Tcpat_con_set_member(const Omb_Tcpat_ConSet &s, con_t c);
Omb_Tcpat_ConSet Omb_Tcpat_con_set_insert(const Omb_Tcpat_ConSet &s, con_t c);
con_t Omb_Tcpat_con_set_min(const Omb_Tcpat_ConSet &s);  // raises Omb_Dict_Absent on the empty set
struct Omb_Tcpat_Neg : Omb_Tcpat_TermDesc {
  static constexpr int tag_value = 1;
  Omb_Tcpat_ConSet cons;
};

// A constructor matched positively, with the descriptions of its arguments done so far, latest first.
using ContextFrame = Omb_Core_pair<con_t, list_t<term_desc_t>>;
using context_t = list_t<ContextFrame *>;  // innermost frame first
// The arguments still to match: their patterns, access paths and descriptions, in step.
using WorkFrame = Omb_Core_triple<list_t<simple_pat_t>, list_t<path_t>, list_t<term_desc_t>>;
using work_stack_t = list_t<WorkFrame *>;  // innermost frame first

// The static answer of a constructor against a description.
enum Omb_Tcpat_Answer : int { Omb_Tcpat_Yes = 0, Omb_Tcpat_No = 1, Omb_Tcpat_Maybe = 2 };

decision_t Omb_Tcpat_or_match(term_desc_t dsc, list_t<match_rule_t> rules);
decision_t Omb_Tcpat_match(simple_pat_t p, path_t path, term_desc_t dsc, context_t ctx, work_stack_t work, rhs_t rhs,
                           list_t<match_rule_t> rules);
decision_t Omb_Tcpat_and_match(context_t ctx, work_stack_t work, rhs_t rhs, list_t<match_rule_t> rules);
Omb_Tcpat_Answer Omb_Tcpat_static_match(con_t c, term_desc_t dsc);
term_desc_t Omb_Tcpat_add_neg(term_desc_t dsc, con_t c);
context_t Omb_Tcpat_augment(context_t ctx, term_desc_t dsc);
context_t Omb_Tcpat_norm_context(context_t ctx);
term_desc_t Omb_Tcpat_build_desc(context_t ctx, term_desc_t dsc, work_stack_t work);
list_t<term_desc_t> Omb_Tcpat_getdargs(con_t c, term_desc_t dsc);
path_t Omb_Tcpat_getoarg(Omb_Tcpat_PatOrExp orig, path_t path, int i);
list_t<path_t> Omb_Tcpat_getoargs(con_t c, path_t path);

// Walks the leaves of d, cases before defaults: the first Failure goes to
// not_exhaustive (once, guarded by *exhaust_done), every Success to rhs_reached.
template <class E1, class E2>
void Omb_Tcpat_check_exhaust_overlap(decision_t d, void (*not_exhaustive)(E1, term_desc_t), E1 env1,
                                     void (*rhs_reached)(E2, rhs_t), E2 env2, int *exhaust_done) {
  switch (d->tag) {
    case Omb_Tcpat_Failure::tag_value:
      if (*exhaust_done == 0) {
        not_exhaustive(env1, static_cast<Omb_Tcpat_Failure *>(d)->desc);
        *exhaust_done = 1;
      }
      return;
    case Omb_Tcpat_Success::tag_value: rhs_reached(env2, static_cast<Omb_Tcpat_Success *>(d)->rhs); return;
    default: {
      auto *s = Omb_Absyn_as<Omb_Tcpat_SwitchDec>(d);
      for (list_t<dec_case_t> c = s->cases; c; c = c->tl)
        Omb_Tcpat_check_exhaust_overlap(c->hd->f1, not_exhaustive, env1, rhs_reached, env2, exhaust_done);
      Omb_Tcpat_check_exhaust_overlap(s->dflt, not_exhaustive, env1, rhs_reached, env2, exhaust_done);
    }
  }
}

// The rule of a switch clause; *counter numbers the guarded clauses.
match_rule_t Omb_Tcpat_get_match(int *counter, switch_clause_t clause, Omb_Tcpat_SpanMemo *memo);

// ---------------------------------------------------------------------------
// Exhaustiveness and redundancy

// Raised when a missing value cannot be named.
OMB_EXN_NOPAYLOAD(Omb_Tcpat_Desc2string, "Desc2string");

// The let check's walk environment.
struct Omb_Tcpat_LetEnv {
  seg_t loc;
  int exhaustive;
};

string_t Omb_Tcpat_desc2string(term_desc_t d);
string_t *Omb_Tcpat_desc2stringptr(term_desc_t d);
string_t Omb_Tcpat_descs2string(list_t<term_desc_t> ds);

void Omb_Tcpat_not_exhaust_err(seg_t loc, term_desc_t d);
void Omb_Tcpat_not_exhaust_warn(Omb_Tcpat_LetEnv *env, term_desc_t d);
void Omb_Tcpat_not_exhaust_err2(seg_t loc, term_desc_t d);
void Omb_Tcpat_rule_occurs(int env, rhs_t rhs);
void Omb_Tcpat_dummy_fn(int env, rhs_t rhs);
match_rule_t Omb_Tcpat_get_match2(switch_clause_t clause, Omb_Tcpat_SpanMemo *memo);
