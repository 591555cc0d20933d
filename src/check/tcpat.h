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
  list_t<Omb_Absyn_patvar_t> patvars;                     // {bound variable or NULL, access expression or NULL}
  list_t<Omb_Core_pair<type_t, type_t> *> aquals_bounds;  // {alias qualifier, bound}
};

// Entry: checks p against the expected type *topt (when given) as the value of e (when given).
Omb_Tcpat_TcPatResult Omb_Tcpat_tcPat(Tenv *te, pat_t p, type_t *topt, exp_opt_t e);

// Region and aliasing rules of a checked pattern; errors only.
void Omb_Tcpat_check_pat_regions(Tenv *te, pat_t p, Omb_Tcpat_TcPatResult *result);

// A wildcard pattern at loc.
pat_t Omb_Tcpat_wild_pat(seg_t loc);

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

struct Omb_Tcpat_Con {
  name_value_t name;
  int arity;
  opt_t<int> span;  // how many constructors this position has; NULL when unbounded
  Omb_Tcpat_PatOrExp orig_pat;
};
using con_t = Omb_Tcpat_Con *;

struct Omb_Tcpat_SimplePat {
  int tag;
};
struct Omb_Tcpat_Any : Omb_Tcpat_SimplePat {
  static constexpr int tag_value = 0;
};
struct Omb_Tcpat_ConPat : Omb_Tcpat_SimplePat {
  static constexpr int tag_value = 1;
  con_t con;
  list_t<Omb_Tcpat_SimplePat *> args;
};
using simple_pat_t = Omb_Tcpat_SimplePat *;

Omb_Tcpat_PatOrExp Omb_Tcpat_pw(pat_t p);
int Omb_Tcpat_compare_con(con_t c1, con_t c2);

// The simple pattern of a checked pattern.
simple_pat_t Omb_Tcpat_compile_pat(pat_t p);

// ---------------------------------------------------------------------------
// Access paths, tests and decision trees

struct Omb_Tcpat_Rhs {
  int used;  // set when some leaf of the tree reaches this clause
  seg_t pat_loc;
  stmt_t rhs;
};
using rhs_t = Omb_Tcpat_Rhs *;

struct Omb_Tcpat_Access {
  int tag;
};
struct Omb_Tcpat_Dummy : Omb_Tcpat_Access {
  static constexpr int tag_value = 0;
};
struct Omb_Tcpat_Deref : Omb_Tcpat_Access {
  static constexpr int tag_value = 1;
};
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
using access_t = Omb_Tcpat_Access *;
extern Omb_Tcpat_Deref Omb_Tcpat_Deref_val;

struct Omb_Tcpat_PathNode {
  Omb_Tcpat_PatOrExp orig;
  access_t access;
};
// Head first: the last step is at the head, the step from the scrutinee at the end.
using path_t = list_t<Omb_Tcpat_PathNode *>;

struct Omb_Tcpat_PatTest {
  int tag;
};
struct Omb_Tcpat_WhereClause : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 0;
  exp_opt_t e;
};
struct Omb_Tcpat_EqNull : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 1;
};
struct Omb_Tcpat_NeqNull : Omb_Tcpat_PatTest {
  static constexpr int tag_value = 2;
};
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
using pat_test_t = Omb_Tcpat_PatTest *;
extern Omb_Tcpat_EqNull Omb_Tcpat_EqNull_val;

struct Omb_Tcpat_TermDesc;
using term_desc_t = Omb_Tcpat_TermDesc *;

struct Omb_Tcpat_Decision {
  int tag;
};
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
int Omb_Tcpat_same_path(path_t p1, path_t p2);

void Omb_Tcpat_print_decision_tree(decision_t d);

// ---------------------------------------------------------------------------
// Match compilation

struct Omb_Tcpat_TermDesc {
  int tag;
};

// A rule: {pattern, right-hand side}.
using MatchRule = Omb_Core_pair<simple_pat_t, rhs_t>;
using match_rule_t = MatchRule *;

decision_t Omb_Tcpat_match_compile(list_t<match_rule_t> rules);
access_t Omb_Tcpat_get_access(Omb_Tcpat_PatOrExp orig, int i);

// ---------------------------------------------------------------------------
// Exhaustiveness and redundancy

void Omb_Tcpat_check_switch_exhaustive(seg_t loc, Tenv *te, list_t<switch_clause_t> clauses, decision_t *slot);
void Omb_Tcpat_check_catch_overlap(seg_t loc, Tenv *te, list_t<switch_clause_t> clauses, decision_t *slot);
int Omb_Tcpat_check_let_pat_exhaustive(seg_t loc, Tenv *te, pat_t p, decision_t *slot);
int Omb_Tcpat_has_vars(Omb_Absyn_patvars_t pat_vars);
