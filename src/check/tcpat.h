// Patterns: the match compiler (constructors, simple patterns, decision trees) and the exhaustiveness and redundancy checks of switch, catch and let patterns.
#pragma once

#include "absyn.h"
#include "dict.h"
#include "list.h"
#include "set.h"
#include "tcenv.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// Pattern checking

// What the scope of a checked pattern needs.
struct Omb_Tcpat_TcPatResult {
  // NULL when the pattern introduces no type variable and no effect constraint; otherwise
  // {type variables with their flag (1 for an alias pattern's region), effect constraints}.
  Omb_Core_pair<list_t<Omb_Core_pair<tvar_t, int> *>, list_t<effconstr_t>> *tvars_and_bounds;
  list_t<Omb_Absyn_patvar_t> patvars;                    // {bound variable or NULL, access expression or NULL}
  list_t<Omb_Core_pair<type_t, type_t> *> aquals_bounds;  // {alias qualifier, bound}
};
using TcPatResult = Omb_Tcpat_TcPatResult;
// One entry of patvars: {the cell of the bound variable or NULL, the access expression or NULL}.
using PatVar = Omb_Core_pair<opt_t<vardecl_t>, exp_opt_t>;

// Entry: checks p against the expected type *topt (when given) as the value of e (when given).
Omb_Tcpat_TcPatResult Omb_Tcpat_tcPat(Tenv *te, pat_t p, type_t *topt, exp_opt_t e);
Omb_Tcpat_TcPatResult Omb_Tcpat_tcPatRec(Tenv *te, pat_t p, type_t *topt, type_t rgn, int allow_ref, exp_opt_t access);
// Rewrites expressions used as patterns and gives aggregate patterns their type.
void Omb_Tcpat_resolve_pat(Tenv *te, type_t *topt, pat_t p);

// Region and aliasing rules of a checked pattern; errors only.
void Omb_Tcpat_check_pat_regions(Tenv *te, pat_t p, Omb_Tcpat_TcPatResult *result);
void Omb_Tcpat_check_pat_regions_rec(Tenv *te, pat_t p, int through_noalias, list_t<Omb_Absyn_patvar_t> patvars);
void Omb_Tcpat_check_alias_coercion(Tenv *te, seg_t loc, type_t old_type, tvar_t tv, type_t new_type);
int Omb_Tcpat_try_alias_coerce(Tenv *te, type_t t1, type_t t2, exp_t e, list_t<Omb_Core_pair<type_t, type_t> *> assumptions);

// Pieces of the checker.
Omb_Tcpat_TcPatResult Omb_Tcpat_combine_results(Omb_Tcpat_TcPatResult r1, Omb_Tcpat_TcPatResult r2);
void Omb_Tcpat_set_vd(opt_t<vardecl_t> vd, exp_opt_t access, list_t<Omb_Absyn_patvar_t> *patvars, type_t t);
type_t Omb_Tcpat_any_type(list_t<tvar_t> tvs, type_t *topt);
type_t Omb_Tcpat_num_type(type_t *topt, type_t t);
type_t Omb_Tcpat_pat_promote_array(Tenv *te, type_t t, type_t rgn);
Omb_Core_pair<tvar_t, int> *Omb_Tcpat_add_false(tvar_t tv);
pat_t Omb_Tcpat_wild_pat(seg_t loc);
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

// The name of a constructor: a named one or a numbered one.
enum : int { Omb_Tcpat_Name_v_tag = 1, Omb_Tcpat_Int_v_tag = 2 };
struct name_value_t {
  int tag;
  string_t name;  // Name_v
  long long i;    // Int_v
};

// The origin of a constructor: a pattern, or a where clause (whose expression may be absent).
enum : int { Omb_Tcpat_pattern_tag = 1, Omb_Tcpat_where_tag = 2 };
struct Omb_Tcpat_PatOrExp {
  int tag;
  pat_t pat;
  exp_opt_t exp;
};
using PatOrExp = Omb_Tcpat_PatOrExp;

struct Omb_Tcpat_Con {
  name_value_t name;
  int arity;
  opt_t<int> span;  // how many constructors this position has; NULL when unbounded
  Omb_Tcpat_PatOrExp orig_pat;
};
using Con = Omb_Tcpat_Con;
using con_t = Omb_Tcpat_Con *;

struct Omb_Tcpat_SimplePat {
  int tag;
};
struct Omb_Tcpat_Any : Omb_Tcpat_SimplePat { static constexpr int tag_value = 0; };
struct Omb_Tcpat_ConPat : Omb_Tcpat_SimplePat {
  static constexpr int tag_value = 1;
  con_t con;
  list_t<Omb_Tcpat_SimplePat *> args;
};
using SimplePat = Omb_Tcpat_SimplePat;
using simple_pat_t = Omb_Tcpat_SimplePat *;

extern const opt_t<int> Omb_Tcpat_one_opt, Omb_Tcpat_two_opt, Omb_Tcpat_twofiftysix_opt;

name_value_t Omb_Tcpat_Name_v(string_t s);
name_value_t Omb_Tcpat_Int_v(long long i);
Omb_Tcpat_PatOrExp Omb_Tcpat_pw(pat_t p);
int Omb_Tcpat_compare_con(con_t c1, con_t c2);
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

// The constructor name of a datatype field: its whole qualified name.
string_t Omb_Tcpat_datatype_con_name(datatypefield_t tuf);

// The simple pattern of a checked pattern.
simple_pat_t Omb_Tcpat_compile_pat(pat_t p);

// ---------------------------------------------------------------------------
// Access paths, tests and decision trees

struct Omb_Tcpat_Rhs {
  int used;        // set when some leaf of the tree reaches this clause
  seg_t pat_loc;
  stmt_t rhs;
};
using Rhs = Omb_Tcpat_Rhs;
using rhs_t = Omb_Tcpat_Rhs *;

struct Omb_Tcpat_Access {
  int tag;
};
struct Omb_Tcpat_Dummy : Omb_Tcpat_Access { static constexpr int tag_value = 0; };
struct Omb_Tcpat_Deref : Omb_Tcpat_Access { static constexpr int tag_value = 1; };
struct Omb_Tcpat_DatatypeField : Omb_Tcpat_Access {
  static constexpr int tag_value = 2;
  datatypedecl_t tud;
  datatypefield_t tuf;
  int index;
};
struct Omb_Tcpat_AggrField : Omb_Tcpat_Access {
  static constexpr int tag_value = 3;
  type_t aggr_type;
  int tagged;
  var_t name;
};
using Access = Omb_Tcpat_Access;
using access_t = Omb_Tcpat_Access *;
extern Omb_Tcpat_Dummy Omb_Tcpat_Dummy_val;
extern Omb_Tcpat_Deref Omb_Tcpat_Deref_val;

struct Omb_Tcpat_PathNode {
  Omb_Tcpat_PatOrExp orig;
  access_t access;
};
using PathNode = Omb_Tcpat_PathNode;
// Head first: the last step is at the head, the step from the scrutinee at the end.
using path_t = list_t<Omb_Tcpat_PathNode *>;

struct Omb_Tcpat_PatTest {
  int tag;
};
struct Omb_Tcpat_WhereClause : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 0;
  exp_opt_t e;
};
struct Omb_Tcpat_EqNull : Omb_Tcpat_PatTest { static constexpr int tag_value = 1; };
struct Omb_Tcpat_NeqNull : Omb_Tcpat_PatTest { static constexpr int tag_value = 2; };
struct Omb_Tcpat_EqEnum : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 3;
  enumdecl_t ed;
  enumfield_t ef;
};
struct Omb_Tcpat_EqAnonEnum : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 4;
  type_t t;
  enumfield_t ef;
};
struct Omb_Tcpat_EqFloat : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 5;
  string_t text;
  int fkind;
};
struct Omb_Tcpat_EqConst : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 6;
  long long i;
  bool wide;  // the value tested is a long long, compared at 64 bits; otherwise i fits in an int
};
struct Omb_Tcpat_EqDatatypeTag : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 7;
  int tag_number;
  datatypedecl_t tud;
  datatypefield_t tuf;
};
struct Omb_Tcpat_EqTaggedUnion : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 8;
  var_t name;
  int member;
};
struct Omb_Tcpat_EqExtensibleDatatype : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 9;
  datatypedecl_t tud;
  datatypefield_t tuf;
};
using PatTest = Omb_Tcpat_PatTest;
using pat_test_t = Omb_Tcpat_PatTest *;
extern Omb_Tcpat_EqNull Omb_Tcpat_EqNull_val;
extern Omb_Tcpat_NeqNull Omb_Tcpat_NeqNull_val;

struct Omb_Tcpat_TermDesc;
using TermDesc = Omb_Tcpat_TermDesc;
using term_desc_t = Omb_Tcpat_TermDesc *;

struct Omb_Tcpat_Decision {
  int tag;
};
using Decision = Omb_Tcpat_Decision;
using decision_t = Omb_Tcpat_Decision *;
using dec_case_t = Omb_Core_pair<pat_test_t, decision_t> *;
struct Omb_Tcpat_Failure : Omb_Tcpat_Decision {
  static constexpr int tag_value = 0;
  term_desc_t desc;
};
struct Omb_Tcpat_Success : Omb_Tcpat_Decision {
  static constexpr int tag_value = 1;
  rhs_t rhs;
};
struct Omb_Tcpat_SwitchDec : Omb_Tcpat_Decision {
  static constexpr int tag_value = 2;
  path_t path;
  list_t<dec_case_t> cases;
  decision_t dflt;  // taken when no case holds
};

pat_test_t Omb_Tcpat_get_pat_test(Omb_Tcpat_PatOrExp orig);
int Omb_Tcpat_datatype_tag_number(datatypedecl_t decl, qvar_t name);
int Omb_Tcpat_get_member_offset(aggrdecl_t decl, var_t name);
int Omb_Tcpat_same_access(access_t a1, access_t a2);
int Omb_Tcpat_same_path(path_t p1, path_t p2);
decision_t Omb_Tcpat_ifeq(path_t path, con_t con, decision_t yes, decision_t no);

// Debugging printers, on standard error.
void Omb_Tcpat_print_con(con_t c);
void Omb_Tcpat_print_tab(int n);
void Omb_Tcpat_print_access(access_t a);
void Omb_Tcpat_print_pat_test(pat_test_t t);
void Omb_Tcpat_print_rhs(rhs_t r);
void Omb_Tcpat_print_dec_tree(decision_t d, int tab);
void Omb_Tcpat_print_decision_tree(decision_t d);

// ---------------------------------------------------------------------------
// Match compilation

struct Omb_Tcpat_TermDesc {
  int tag;
};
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

// A rule: {pattern, right-hand side}.
using MatchRule = Omb_Core_pair<simple_pat_t, rhs_t>;
using match_rule_t = MatchRule *;
// A constructor matched positively, with the descriptions of its arguments done so far, latest first.
using ContextFrame = Omb_Core_pair<con_t, list_t<term_desc_t>>;
using context_t = list_t<ContextFrame *>;  // innermost frame first
// The arguments still to match: their patterns, access paths and descriptions, in step.
using WorkFrame = Omb_Core_triple<list_t<simple_pat_t>, list_t<path_t>, list_t<term_desc_t>>;
using work_stack_t = list_t<WorkFrame *>;  // innermost frame first

// The static answer of a constructor against a description.
enum Omb_Tcpat_Answer : int { Omb_Tcpat_Yes = 0, Omb_Tcpat_No = 1, Omb_Tcpat_Maybe = 2 };

decision_t Omb_Tcpat_match_compile(list_t<match_rule_t> rules);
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
access_t Omb_Tcpat_get_access(Omb_Tcpat_PatOrExp orig, int i);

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
    case Omb_Tcpat_Success::tag_value:
      rhs_reached(env2, static_cast<Omb_Tcpat_Success *>(d)->rhs);
      return;
    default: {
      auto *s = Omb_Absyn_as<Omb_Tcpat_SwitchDec>(d);
      for (list_t<dec_case_t> c = s->cases; c; c = c->tl)
        Omb_Tcpat_check_exhaust_overlap(c->hd->f1, not_exhaustive, env1, rhs_reached, env2, exhaust_done);
      Omb_Tcpat_check_exhaust_overlap(s->dflt, not_exhaustive, env1, rhs_reached, env2, exhaust_done);
    }
  }
}

// The rule of a switch clause; *counter numbers the guarded clauses.
match_rule_t Omb_Tcpat_get_match(int *counter, switch_clause_t clause);

// ---------------------------------------------------------------------------
// Exhaustiveness and redundancy

// Raised when a missing value cannot be named.
OMB_EXN_NOPAYLOAD(Omb_Tcpat_Desc2string, "Desc2string");

// The let check's walk environment.
struct Omb_Tcpat_LetEnv {
  seg_t loc;
  int exhaustive;
};

void Omb_Tcpat_check_switch_exhaustive(seg_t loc, Tenv *te, list_t<switch_clause_t> clauses, decision_t *slot);
void Omb_Tcpat_check_catch_overlap(seg_t loc, Tenv *te, list_t<switch_clause_t> clauses, decision_t *slot);
int Omb_Tcpat_check_let_pat_exhaustive(seg_t loc, Tenv *te, pat_t p, decision_t *slot);
int Omb_Tcpat_has_vars(Omb_Absyn_patvars_t pat_vars);

string_t Omb_Tcpat_desc2string(term_desc_t d);
string_t *Omb_Tcpat_desc2stringptr(term_desc_t d);
string_t Omb_Tcpat_descs2string(list_t<term_desc_t> ds);

void Omb_Tcpat_not_exhaust_err(seg_t loc, term_desc_t d);
void Omb_Tcpat_not_exhaust_warn(Omb_Tcpat_LetEnv *env, term_desc_t d);
void Omb_Tcpat_not_exhaust_err2(seg_t loc, term_desc_t d);
void Omb_Tcpat_rule_occurs(int env, rhs_t rhs);
void Omb_Tcpat_dummy_fn(int env, rhs_t rhs);
match_rule_t Omb_Tcpat_get_match2(switch_clause_t clause);
