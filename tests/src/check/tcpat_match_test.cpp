// Match compiler: constructors of typed patterns, decision trees printed against golden text, and the exact diagnostics of missing cases and redundant clauses of switch, catch and let patterns.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "absynpp.h"
#include "check_support.h"
#include "file.h"
#include "printf.h"
#include "tcpat.h"

using namespace check_test;

namespace {

// ---------------------------------------------------------------------------
// Typed patterns, built as pattern checking leaves them

type_t INT() { return Omb_Absyn_sint_type; }
type_t CHAR() { return Omb_Absyn_char_type; }
// The nullable flag picks the argument that decides whether NULL is a case of its own: the
// constructor tests expect a span of 2 when it is true and 1 when it is false. All other
// properties stay fixed, so two pointer types from here differ only in element type and
// nullability.
type_t ptr(type_t elt, bool nullable) {
  return Omb_Absyn_pointer_type(elt, noq(), Omb_Absyn_heap_rgn_type,
                                nullable ? Omb_Absyn_true_type : Omb_Absyn_false_type, Omb_Absyn_bounds_one(),
                                Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, Omb_Absyn_al_qual_type);
}

// The checker functions called directly on these patterns do not run type checking first, so the
// type has to be put into topt by hand. Helpers such as ptrp, varp and tuplep read topt of their
// sub-patterns, so build patterns from the inside out and give each one a type here.
pat_t P(raw_pat_t r, type_t t) {
  pat_t p = Omb_Absyn_new_pat(r, 0);
  p->topt = t;
  return p;
}
pat_t wild(type_t t) { return P(Omb_Absyn_mk<Omb_Absyn_Wild_p>(), t); }
// The sign is left as None, which is also what the constant folding test expects of an integer
// pattern after checking. The type defaults to int but can be overridden for a constant of another
// type.
pat_t ip(int i, type_t t = INT()) { return P(Omb_Absyn_mk<Omb_Absyn_Int_p>(Omb_Absyn_None, i), t); }
pat_t cp(char c) { return P(Omb_Absyn_mk<Omb_Absyn_Char_p>(c), CHAR()); }
// The constant is kept as its spelling and is not converted to a number, so fp("1.0") and
// fp("1.00") give different constructors.
pat_t fp(const char *text) {
  return P(Omb_Absyn_mk<Omb_Absyn_Float_p>(Omb_cstring(text), 1), Omb_Absyn_gen_float_type(1));
}
pat_t nullp(type_t t) { return P(Omb_Absyn_mk<Omb_Absyn_Null_p>(), t); }
// The pointer type is derived from the sub-pattern, so ptrp(ip(3), true) has the type of a
// nullable pointer to int. The sub-pattern must already carry its topt.
pat_t ptrp(pat_t sub, bool nullable) { return P(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(sub), ptr(sub->topt, nullable)); }
// The variable and the pattern both take the type of sub, so the three cannot disagree.
pat_t varp(const char *x, pat_t sub) { return P(Omb_Absyn_mk<Omb_Absyn_Var_p>(vardecl(x, sub->topt), sub), sub->topt); }

// Builds an absolute name with a single namespace component. Two fields that are both called Err
// can then differ in their namespace alone, which the catch tests depend on.
qvar_t in_ns(const char *ns, const char *n) {
  return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(L<var_t>({V(ns)}), false), V(n));
}

// A datatype whose fields take the given numbers of int arguments.
struct Datatype {
  datatypedecl_t tud;
  // Holds the same field pointers as the list inside tud, in declaration order, so that an index
  // given to pat() is also the position of the field in the declaration.
  std::vector<datatypefield_t> fields;
  type_t type() const {
    return Omb_Absyn_datatype_type(Omb_Absyn_KnownDatatype(Omb_new<Omb_Core_Opt<datatypedecl_t>>(tud)), nullptr);
  }
  // The number of args is not compared with what field i declares. The caller must match it, as in
  // abc.pat(1, {ip(3)}) for a B with one argument. The pattern's type comes from type(), which
  // refers to the same tud as the pattern itself.
  pat_t pat(int i, std::initializer_list<pat_t> args) const {
    return P(Omb_Absyn_mk<Omb_Absyn_Datatype_p>(tud, fields[i], L<pat_t>(args), false), type());
  }
};
// Each entry is a field name and its number of int arguments. With extensible set, the list of
// fields is not the whole set of constructors, and the tests expect the span to be null.
Datatype datatype(const char *name, std::initializer_list<std::pair<qvar_t, int>> fs, bool extensible = false) {
  Datatype d;
  list_t<datatypefield_t> l = nullptr;
  for (auto &f : fs) {
    // Consing at the front would reverse the argument types, but they are all int, so the order
    // does not show. A count of 0 leaves the list null, which is a field without arguments.
    list_t<Omb_Absyn_tqtype_t> typs = nullptr;
    for (int i = 0; i < f.second; ++i)
      typs = Omb_List_cons(Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), INT()), typs);
    d.fields.push_back(Omb_new<Omb_Absyn_Datatypefield>(f.first, typs, 0, Omb_Absyn_Public));
  }
  // Walking the vector backwards while consing keeps the list in declaration order. This matters
  // because tags are positions in that list: for A, B, C the tests expect C to have tag 2.
  for (auto it = d.fields.rbegin(); it != d.fields.rend(); ++it) l = Omb_List_cons(*it, l);
  d.tud = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Public, global(name), static_cast<list_t<tvar_t>>(nullptr),
                                          Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(l), extensible);
  return d;
}

// An empty name makes an unnamed member, which the constructor tests use to show that such a
// member takes no position in a pattern.
aggrfield_t field(const char *n, type_t t) {
  return Omb_new<Omb_Absyn_Aggrfield>(V(n), noq(), t, static_cast<exp_opt_t>(nullptr),
                                      static_cast<attributes_t>(nullptr), static_cast<exp_opt_t>(nullptr));
}
// The tagged flag matters for unions: a tagged one can be matched member by member, while
// compiling a pattern on an untagged one reports an error. Struct types pass false. The fields
// keep the order in which they are written, and union member numbers follow it, starting from 1.
type_t aggr(aggr_kind_t k, const char *name, std::initializer_list<aggrfield_t> fs, bool tagged) {
  auto *impl = Omb_new<Omb_Absyn_AggrdeclImpl>(static_cast<list_t<tvar_t>>(nullptr),
                                               static_cast<list_t<Omb_Absyn_qualbnd_t>>(nullptr), L<aggrfield_t>(fs),
                                               tagged, static_cast<list_t<effconstr_t>>(nullptr));
  auto *ad = Omb_new<Omb_Absyn_Aggrdecl>(k, Omb_Absyn_Public, global(name), static_cast<list_t<tvar_t>>(nullptr), impl,
                                         static_cast<attributes_t>(nullptr), false);
  return Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), nullptr);
}
// Pairs a pattern with a one-step designator, the field's name. The name is not looked up here, so
// it has to be one of the fields of the type later given to aggrp.
Omb_Absyn_dpat_t dp(const char *f, pat_t p) {
  return Omb_new<Omb_Core_pair<list_t<designator_t>, pat_t>>(L<designator_t>({Omb_Absyn_mk<Omb_Absyn_FieldName>(V(f))}),
                                                             p);
}
// The field patterns are stored in the order given and are not sorted into member order. The
// compile test relies on this to hand over y before x.
pat_t aggrp(type_t t, std::initializer_list<Omb_Absyn_dpat_t> dlps, bool tuple = false) {
  return P(
      Omb_Absyn_mk<Omb_Absyn_Aggr_p>(t, tuple, static_cast<list_t<tvar_t>>(nullptr), L<Omb_Absyn_dpat_t>(dlps), false),
      t);
}
// A tuple pattern over the components' own types.
pat_t tuplep(std::initializer_list<pat_t> ps) {
  // Both lists are built from the last component to the first, because consing at the front then
  // leaves them in source order.
  list_t<Omb_Absyn_tqtype_t> ts = nullptr;
  for (auto it = ps.end(); it != ps.begin();)
    ts = Omb_List_cons(Omb_new<Omb_Core_pair<tqual_t, type_t>>(noq(), (*--it)->topt), ts);
  type_t t = Omb_Absyn_tuple_type(ts);
  list_t<Omb_Absyn_dpat_t> dl = nullptr;
  // Starts one past the last index and is decremented before use, in step with the iterator. For
  // two components the last gets designator 1 and the first gets 0, so designator and component
  // type stay aligned.
  int i = static_cast<int>(ps.size());
  for (auto it = ps.end(); it != ps.begin();)
    dl = Omb_List_cons(Omb_new<Omb_Core_pair<list_t<designator_t>, pat_t>>(
                           L<designator_t>({Omb_Absyn_tuple_field_designator(--i)}), *--it),
                       dl);
  return P(Omb_Absyn_mk<Omb_Absyn_Aggr_p>(t, true, static_cast<list_t<tvar_t>>(nullptr), dl, false), t);
}

// Clause bodies are "k;", numbered from 1; each pattern is at its own line.
switch_clause_t clause(pat_t p, int k, exp_opt_t where = nullptr) {
  // The number k becomes the clause's body, and the tree printer shows it as Success(k;). That is
  // how a golden tree tells which clause a leaf belongs to. A null where means the clause has no
  // guard.
  return Omb_new<Omb_Absyn_SwitchClause>(p, static_cast<Omb_Absyn_patvars_t>(nullptr), where,
                                         Omb_Absyn_exp_stmt(Omb_Absyn_int_exp(Omb_Absyn_Signed, k, 0), 0), 0);
}
// Builds unguarded clauses from back to front. The counter starts at the number of patterns and
// falls with the iterator, so for three patterns the bodies 3, 2 and 1 are attached in that order
// and the finished list reads 1, 2, 3. A guarded clause has to be made with clause() directly.
list_t<switch_clause_t> clauses(std::initializer_list<pat_t> ps) {
  list_t<switch_clause_t> l = nullptr;
  int k = static_cast<int>(ps.size());
  for (auto it = ps.end(); it != ps.begin();) l = Omb_List_cons(clause(*--it, k--), l);
  return l;
}
// The expression has no type yet. Tests that hand it to code reading topt set the type themselves,
// either directly or through typed().
exp_t var(const char *x) { return Omb_Absyn_var_exp(local(x), 0); }

std::string switch_diags(list_t<switch_clause_t> cs) {
  return diagnostics([&] {
    decision_t d = nullptr;
    Omb_Tcpat_check_switch_exhaustive(0, nullptr, cs, &d);
    // Checked inside the captured run, so that a switch for which no diagnostics are expected
    // cannot pass when the checker left d unset.
    if (d == nullptr) Omb_Warn_impos2("no tree stored");
  });
}
// Runs the same check as switch_diags, but returns the printed tree. Callers pass the result
// through strip_errors, so a clause list that is not exhaustive can still be compared with a
// golden tree.
std::string switch_tree(list_t<switch_clause_t> cs) {
  return diagnostics([&] {
    decision_t d = nullptr;
    Omb_Tcpat_check_switch_exhaustive(0, nullptr, cs, &d);
    Omb_Warn_reset(Omb_lit("-"));  // the diagnostics are other tests'; only the tree is printed
    Omb_Tcpat_print_decision_tree(d);
  });
}
// Drops the diagnostic lines and keeps the rest in order. A missing-case message covers two lines,
// the second of which starts with a tab and has no location prefix, so both beginnings have to be
// tested.
std::string strip_errors(std::string s) {
  std::string out;
  for (std::size_t p = 0; p < s.size();) {
    std::size_t e = s.find('\n', p);
    // The length includes the newline, so kept lines are copied unchanged and need no separator.
    std::string line = s.substr(p, e - p + 1);
    // Calling rfind with position 0 can match only at the start of the line, so the comparison is
    // a prefix test. A tree line that contains the same text further in is kept.
    if (line.rfind("F:1: ", 0) != 0 && line.rfind("\tmissing", 0) != 0) out += line;
    p = e + 1;
  }
  return out;
}

// This spans two output lines, and the example value is appended to the second. Where the checker
// has no example to offer, as for floats, the tests expect the first sentence alone and so do not
// use this constant. The tab must agree with the prefix that strip_errors looks for.
const char *const MISSING = "patterns may not be exhaustive.\n\tmissing case for ";
const char *const REDUNDANT = "redundant pattern (check for misspelled constructors in earlier patterns)";

// ---------------------------------------------------------------------------
// Missing cases and redundant clauses of switch statements

TEST(TcpatSwitch, MissingCasesNameTheFirstUncoveredValue) {
  // B is the only field with an argument. An uncovered B is therefore expected as B(...), while an
  // uncovered C in the nested case is written without parentheses.
  Datatype abc = datatype("T", {{global("A"), 0}, {global("B"), 1}, {global("C"), 0}});
  type_t U = aggr(Omb_Absyn_UnionA, "U", {field("a", INT()), field("b", INT())}, true);
  type_t E = Omb_Absyn_enum_type(global("E"), nullptr);
  // Both the enum type and the pattern are given a null declaration, so nothing here says that X
  // and Y are all the constants. The matching case expects the bare message with no missing case
  // named.
  auto ep = [&](const char *n) {
    auto *ef = Omb_new<Omb_Absyn_Enumfield>(global(n), static_cast<exp_opt_t>(nullptr), 0);
    return P(Omb_Absyn_mk<Omb_Absyn_Enum_p>(static_cast<enumdecl_t>(nullptr), ef), E);
  };
  std::vector<pat_t> all_chars, low_chars;
  // The cast gives 256 distinct char values, whether char is signed or not, so together these
  // patterns cover the whole type. The first 128 alone leave 128 as the reported value.
  for (int i = 0; i < 256; ++i) all_chars.push_back(cp(static_cast<char>(i)));
  for (int i = 0; i < 128; ++i) low_chars.push_back(cp(static_cast<char>(i)));
  // Every clause gets body 1, because only diagnostics are compared for these lists and the clause
  // numbers never show. The vector is walked backwards to keep its order in the list.
  auto from = [](const std::vector<pat_t> &v) {
    list_t<switch_clause_t> l = nullptr;
    for (auto it = v.rbegin(); it != v.rend(); ++it) l = Omb_List_cons(clause(*it, 1), l);
    return l;
  };
  struct Case {
    const char *what;
    list_t<switch_clause_t> cs;
    std::string want;  // the message after "F:1: "; empty when the switch is exhaustive
  };
  // The expected value is the first one that no clause matches. With 0, 1 and 2 covered it is 3;
  // with only &3 covered below a pointer it is &0. For the tuples $(1,_) and $(_,2) it is $(0,0),
  // since 0 is neither the 1 needed in the first place nor the 2 needed in the second. An
  // underscore means that any value there is uncovered. A pointer that cannot be null needs no
  // NULL clause, so &_ alone is exhaustive.
  const Case cases[] = {
      {"no clauses", nullptr, std::string(MISSING) + "_"},
      {"ints 0 1 2", clauses({ip(0), ip(1), ip(2)}), std::string(MISSING) + "3"},
      {"ints 0 1 2 and a wildcard", clauses({ip(0), ip(1), ip(2), wild(INT())}), ""},
      {"chars 0..127", from(low_chars), std::string(MISSING) + "128"},
      {"every char", from(all_chars), ""},
      {"nullable pointer, & only", clauses({ptrp(wild(INT()), true)}), std::string(MISSING) + "NULL"},
      {"nullable pointer, NULL only", clauses({nullp(ptr(INT(), true))}), std::string(MISSING) + "&_"},
      {"nullable pointer, NULL and &3", clauses({nullp(ptr(INT(), true)), ptrp(ip(3), true)}),
       std::string(MISSING) + "&0"},
      {"nullable pointer, NULL and &_", clauses({nullp(ptr(INT(), true)), ptrp(wild(INT()), true)}), ""},
      {"non-null pointer, &_", clauses({ptrp(wild(INT()), false)}), ""},
      {"datatype, A and C", clauses({abc.pat(0, {}), abc.pat(2, {})}), std::string(MISSING) + "B(...)"},
      {"datatype, A, C and B(3)", clauses({abc.pat(0, {}), abc.pat(2, {}), abc.pat(1, {ip(3)})}),
       std::string(MISSING) + "B(0)"},
      {"datatype, every field", clauses({abc.pat(0, {}), abc.pat(2, {}), abc.pat(1, {wild(INT())})}), ""},
      {"tagged union, a only", clauses({aggrp(U, {dp("a", wild(INT()))})}), std::string(MISSING) + "U{.b = _}"},
      {"enum, every constant", clauses({ep("X"), ep("Y")}), "patterns may not be exhaustive."},
      {"tuple, $(1,_) and $(_,2)", clauses({tuplep({ip(1), wild(INT())}), tuplep({wild(INT()), ip(2)})}),
       std::string(MISSING) + "$(0,0)"},
      {"nested, &A and &B(_)", clauses({ptrp(abc.pat(0, {}), false), ptrp(abc.pat(1, {wild(INT())}), false)}),
       std::string(MISSING) + "&C"},
      {"float 1.0", clauses({fp("1.0")}), "patterns may not be exhaustive."},
  };
  for (const Case &c : cases) {
    // An exhaustive switch must print nothing at all, so the location prefix and the newline are
    // added only when a message is expected.
    std::string want = c.want.empty() ? "" : "F:1: " + c.want + "\n";
    EXPECT_EQ(switch_diags(c.cs), want) << c.what;
  }
  // A guarded clause covers nothing.
  EXPECT_EQ(switch_diags(L<switch_clause_t>({clause(wild(INT()), 1, var("b"))})),
            "F:1: " + std::string(MISSING) + "_\n");
}

TEST(TcpatSwitch, OnlyTheFirstUnreachableClauseIsRedundant) {
  struct Case {
    const char *what;
    list_t<switch_clause_t> cs;
    std::string want;
  };
  // In the first case clauses 2 and 3 are both unreachable, yet one message is expected. A guard
  // may fail at run time, so neither a guarded wildcard nor a guarded 1 makes the clauses after it
  // redundant. In the last case the order of the two messages is part of the expectation: the
  // example is 0 because only 1 is covered, and the redundancy follows.
  const Case cases[] = {
      {"three identical clauses, then a default", clauses({ip(1), ip(1), ip(1), wild(INT())}), errs({REDUNDANT})},
      {"a clause after a wildcard", clauses({wild(INT()), ip(1)}), errs({REDUNDANT})},
      {"a clause after a guarded wildcard",
       L<switch_clause_t>({clause(wild(INT()), 1, var("b")), clause(ip(1), 2), clause(wild(INT()), 3)}), ""},
      {"a guarded clause, then the same unguarded",
       L<switch_clause_t>({clause(ip(1), 1, var("b")), clause(ip(1), 2), clause(wild(INT()), 3)}), ""},
      {"the missing case first, then the redundant clause", clauses({ip(1), ip(1)}),
       "F:1: " + std::string(MISSING) + "0\n" + errs({REDUNDANT})},
  };
  for (const Case &c : cases) EXPECT_EQ(switch_diags(c.cs), c.want) << c.what;
}

// ---------------------------------------------------------------------------
// Decision trees

TEST(TcpatTree, SwitchTreesPrintAsGolden) {
  // The fields have tags 0, 1 and 2 in this order, which is what the datatypetag lines of the
  // golden text show.
  Datatype abc = datatype("T", {{global("A"), 0}, {global("B"), 1}, {global("C"), 0}});
  struct Case {
    const char *what;
    list_t<switch_clause_t> cs;
    const char *want;
  };
  // The brackets show the path to the tested value with the innermost step first: [*,DUMMY] is the
  // target of the scrutinee, [B[0],DUMMY] the first argument of B. Failure is printed at column 0
  // at any depth, while Success is indented. Tests follow clause order, so tag 1 comes before tag
  // 0 when B is written first. Body 3 appears twice in the datatype tree, because the wildcard
  // catches both a B whose argument is not 3 and the remaining tag.
  const Case cases[] = {
      {"two constants collapse into one node", clauses({ip(1), ip(2)}),
       "Switch[DUMMY] {\n"
       "case 1:\n"
       "       Success(1;)\n"
       "case 2:\n"
       "       Success(2;)\n"
       "default:\n"
       "Failure\n"
       "}\n"},
      {"after NULL fails, & is decided without a test", clauses({nullp(ptr(INT(), true)), ptrp(ip(3), true)}),
       "Switch[DUMMY] {\n"
       "case NULL:\n"
       "       Success(1;)\n"
       "default:\n"
       "       Switch[*,DUMMY] {\n"
       "       case 3:\n"
       "              Success(2;)\n"
       "       default:\n"
       "Failure\n"
       "       }\n"
       "}\n"},
      {"datatype tags and an argument", clauses({abc.pat(1, {ip(3)}), abc.pat(0, {}), wild(abc.type())}),
       "Switch[DUMMY] {\n"
       "case datatypetag(1):\n"
       "       Switch[B[0],DUMMY] {\n"
       "       case 3:\n"
       "              Success(1;)\n"
       "       default:\n"
       "              Success(3;)\n"
       "       }\n"
       "case datatypetag(0):\n"
       "       Success(2;)\n"
       "default:\n"
       "       Success(3;)\n"
       "}\n"},
      {"a constant test joins the node of a later guard",
       L<switch_clause_t>({clause(ip(1), 1), clause(wild(INT()), 2, var("b")), clause(wild(INT()), 3)}),
       "Switch[DUMMY] {\n"
       "case 1:\n"
       "       Success(1;)\n"
       "case where(b):\n"
       "       Success(2;)\n"
       "default:\n"
       "       Success(3;)\n"
       "}\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(strip_errors(switch_tree(c.cs)), c.want) << c.what;
  // With no rules there is nothing to match, so the tree is a single Failure leaf.
  EXPECT_EQ(diagnostics([] { Omb_Tcpat_print_decision_tree(Omb_Tcpat_match_compile(nullptr)); }), "Failure\n");
}

TEST(TcpatTree, TestsAndPaths) {
  // A and B take an argument here and C does not, so numbering that counted fields with and
  // without arguments separately would give C another tag than 2.
  Datatype abc = datatype("T", {{global("A"), 1}, {global("B"), 1}, {global("C"), 0}});
  auto *tag = Omb_Absyn_as<Omb_Tcpat_EqDatatypeTag>(Omb_Tcpat_get_pat_test(Omb_Tcpat_pw(abc.pat(2, {}))));
  EXPECT_EQ(tag->tag_number, 2) << "the third field is tag 2 though the first two take arguments";
  type_t U = aggr(Omb_Absyn_UnionA, "U", {field("a", INT()), field("b", INT())}, true);
  auto *ut =
      Omb_Absyn_as<Omb_Tcpat_EqTaggedUnion>(Omb_Tcpat_get_pat_test(Omb_Tcpat_pw(aggrp(U, {dp("b", wild(INT()))}))));
  EXPECT_EQ(ut->member, 2) << "the second member is number 2";
  // Byte 0xff read as a signed 8-bit number is -1; read as unsigned it would be 255 and sort after
  // the other characters.
  auto *ct = Omb_Absyn_as<Omb_Tcpat_EqConst>(Omb_Tcpat_get_pat_test(Omb_Tcpat_pw(cp('\xff'))));
  EXPECT_EQ(ct->i, -1) << "characters compare as signed 8-bit numbers";

  // A path of one dereference. The pattern slot is null because these paths are only compared and
  // not compiled.
  path_t one =
      Omb_List_list(Omb_new<Omb_Tcpat_PathNode>(Omb_Tcpat_pw(nullptr), static_cast<access_t>(&Omb_Tcpat_Deref_val)));
  // Puts a second dereference in front of the first path and shares its cells. The shorter path is
  // thus literally the tail of the longer one, and a comparison that stopped at the end of the
  // shorter list would wrongly call them equal.
  path_t two = Omb_List_cons(
      Omb_new<Omb_Tcpat_PathNode>(Omb_Tcpat_pw(nullptr), static_cast<access_t>(&Omb_Tcpat_Deref_val)), one);
  EXPECT_EQ(Omb_Tcpat_same_path(one, two), 0) << "a suffix is not the same path";
  // Comparing with a copy makes sure that equality is decided by the steps of the path and not by
  // the list being the same object.
  EXPECT_EQ(Omb_Tcpat_same_path(two, Omb_List_copy(two)), 1);
}

// ---------------------------------------------------------------------------
// Constructors of typed patterns

TEST(TcpatCompile, ConstructorsOfPatterns) {
  // Usable only for patterns that compile to a constructor. A wildcard compiles to Any, so it is
  // checked by its tag at the end of this test.
  auto con = [](pat_t p) { return Omb_Absyn_as<Omb_Tcpat_ConPat>(Omb_Tcpat_compile_pat(p))->con; };
  // Gives -1 for a null span, which means that the number of constructors is unbounded.
  auto span = [](con_t c) { return c->span ? c->span->v : -1; };
  EXPECT_EQ(span(con(ptrp(wild(INT()), false))), 1) << "a pointer that cannot be null";
  EXPECT_EQ(span(con(ptrp(wild(INT()), true))), 2) << "a nullable pointer";
  EXPECT_EQ(con(cp('\xff'))->name.i, -1);
  EXPECT_EQ(con(cp('a'))->name.i, 97);
  EXPECT_NE(Omb_Tcpat_compare_con(con(fp("1.0")), con(fp("1.00"))), 0) << "two spellings are two constructors";
  EXPECT_LT(Omb_Tcpat_compare_con(con(fp("1.0")), con(ip(-5))), 0) << "named before numbered";
  // Comparing by subtraction would compute INT_MIN - 1, which does not fit in an int and could
  // come out positive. The expected result is negative.
  EXPECT_LT(Omb_Tcpat_compare_con(con(ip(INT_MIN)), con(ip(1))), 0) << "no overflow at the ends of the range";

  // Fields written in another order, and a member without a name.
  type_t St = aggr(Omb_Absyn_StructA, "S", {field("x", INT()), field("", INT()), field("y", INT())}, false);
  // The fields are handed over as y, then x. The compiled arguments must come out as x = 1, y = 2,
  // or two patterns for the same struct could not be compared position by position.
  auto *a = Omb_Absyn_as<Omb_Tcpat_ConPat>(Omb_Tcpat_compile_pat(aggrp(St, {dp("y", ip(2)), dp("x", ip(1))})));
  EXPECT_EQ(a->con->arity, 2) << "the unnamed member has no position";
  EXPECT_EQ(Omb_Absyn_as<Omb_Tcpat_ConPat>(a->args->hd)->con->name.i, 1) << "arguments in member order";
  auto *acc = Omb_Absyn_as<Omb_Tcpat_AggrField>(Omb_Tcpat_get_access(a->con->orig_pat, 1));
  EXPECT_EQ(S(*acc->name), "y") << "the access of position 1 skips the unnamed member";

  Datatype ex = datatype("exn", {{in_ns("A", "Err"), 0}}, true);
  EXPECT_EQ(con(ex.pat(0, {}))->span, nullptr) << "an extensible datatype is unbounded";
  // The variable itself adds no test, so the constructor must be that of the constant 4 below it.
  pat_t v = varp("x", ip(4));
  EXPECT_EQ(con(v)->name.i, 4) << "a variable compiles as its sub-pattern";
  EXPECT_EQ(Omb_Tcpat_compile_pat(wild(INT()))->tag, Omb_Tcpat_Any::tag_value);
}

// The union differs from the tagged ones in the other tests by its last argument, false. The
// returned pattern is ignored, since only the diagnostic matters.
TEST(TcpatCompile, UntaggedUnionPatternIsAnError) {
  type_t U = aggr(Omb_Absyn_UnionA, "V", {field("a", INT())}, false);
  EXPECT_EQ(diagnostics([&] { Omb_Tcpat_compile_pat(aggrp(U, {dp("a", wild(INT()))})); }),
            errs({"patterns on untagged unions not yet supported."}));
}

// ---------------------------------------------------------------------------
// Catch clauses and let patterns

TEST(TcpatCatch, ExceptionsOfDifferentNamespacesAreDifferentConstructors) {
  // Both fields are called Err, so only the namespace tells them apart. A comparison by the short
  // name would merge the two handlers and report the second as redundant.
  Datatype ex = datatype("exn", {{in_ns("A", "Err"), 0}, {in_ns("B", "Err"), 0}}, true);
  // Diagnostics and tree are captured together without a reset in between, so comparing the whole
  // text with a golden tree also proves that nothing was reported.
  auto diags = [](list_t<switch_clause_t> cs) {
    return diagnostics([&] {
      decision_t d = nullptr;
      Omb_Tcpat_check_catch_overlap(0, nullptr, cs, &d);
      Omb_Tcpat_print_decision_tree(d);
    });
  };
  EXPECT_EQ(diags(clauses({ex.pat(0, {}), ex.pat(1, {}), wild(ex.type())})),
            "Switch[] {\n"
            "case datatypefield(A::Err):\n"
            "       Success(1;)\n"
            "case datatypefield(B::Err):\n"
            "       Success(2;)\n"
            "default:\n"
            "       Success(3;)\n"
            "}\n")
      << "B::Err after A::Err is a handler of its own";
  // The first line is the diagnostic and the tree comes after it, so the text is cut behind the
  // first newline. Without any newline find gives npos, npos + 1 wraps to 0, and the empty result
  // fails the comparison.
  std::string twice = diags(clauses({ex.pat(0, {}), ex.pat(0, {}), wild(ex.type())}));
  EXPECT_EQ(twice.substr(0, twice.find('\n') + 1), "F:1: " + std::string(REDUNDANT) + "\n");
}

TEST(TcpatCatch, RedundancyAndGuards) {
  Datatype ex = datatype("exn", {{in_ns("A", "Err"), 0}}, true);
  // The tree is requested but not printed, so the returned text holds diagnostics alone.
  auto diags = [](list_t<switch_clause_t> cs) {
    return diagnostics([&] {
      decision_t d = nullptr;
      Omb_Tcpat_check_catch_overlap(0, nullptr, cs, &d);
    });
  };
  // The second wildcard can never be reached, but it is the last clause and stays unreported. The
  // next check moves the unreachable clause to the middle, where it is reported.
  EXPECT_EQ(diags(clauses({ex.pat(0, {}), wild(ex.type()), wild(ex.type())})), "")
      << "the last clause is never reported";
  EXPECT_EQ(diags(clauses({wild(ex.type()), ex.pat(0, {}), wild(ex.type())})), errs({REDUNDANT}));
  EXPECT_EQ(diags(clauses({ex.pat(0, {})})), "") << "missing handlers are not reported";
  // Two messages are expected in this order: the guard is rejected first, then clause 2 is
  // redundant, because clause 1 counts as if it had no guard. In a switch the same guard would
  // have kept clause 2 reachable.
  EXPECT_EQ(diags(L<switch_clause_t>(
                {clause(ex.pat(0, {}), 1, var("b")), clause(ex.pat(0, {}), 2), clause(wild(ex.type()), 3)})),
            errs({"&&-clauses not supported in exception handlers.", REDUNDANT}))
      << "a guard is ignored, so the same handler after it is redundant";
}

TEST(TcpatLet, PatternsThatCanFailWarn) {
  // Neither field takes an argument, so the missing one is named as plain B and not as B(...).
  Datatype abc = datatype("T", {{global("A"), 0}, {global("B"), 0}});
  struct Case {
    const char *what;
    pat_t p;
    int want_result;
    std::string want;
  };
  // The result is 1 for a pattern that matches every value and 0 for one that can fail. Failing
  // patterns give warnings here, not the errors that a switch gives. For the constant 7 the
  // example is 0, the first int it does not cover, and a float has no example.
  const Case cases[] = {
      {"one field of two", abc.pat(0, {}), 0, warns({"pattern not exhaustive.\n\tmissing case for B"})},
      {"a constant", ip(7), 0, warns({"pattern not exhaustive.\n\tmissing case for 0"})},
      {"a tuple of variables", tuplep({varp("x", wild(INT())), varp("y", wild(INT()))}), 1, ""},
      {"a float", fp("2.5"), 0, warns({"pattern not exhaustive."})},
  };
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      decision_t d = nullptr;
      int r = Omb_Tcpat_check_let_pat_exhaustive(0, nullptr, c.p, &d);
      // Result and tree are checked inside the captured run, so a wrong value shows up together
      // with the name of the case. A tree is required even when the pattern can fail.
      if (r != c.want_result || d == nullptr) Omb_Warn_impos2("wrong result or no tree");
    });
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(TcpatLet, HasVars) {
  // A null vd gives a null cell, which stands for an entry that has an access but binds no
  // variable.
  auto pv = [](vardecl_t vd) {
    opt_t<vardecl_t> cell = vd ? Omb_new<Omb_Core_Opt<vardecl_t>>(vd) : nullptr;
    return Omb_new<Omb_Core_pair<opt_t<vardecl_t>, exp_opt_t>>(cell, static_cast<exp_opt_t>(nullptr));
  };
  auto cell = [](list_t<Omb_Absyn_patvar_t> l) { return Omb_new<Omb_Core_Opt<list_t<Omb_Absyn_patvar_t>>>(l); };
  // An empty list and a list of entries without variables both count as having none. The last
  // check puts the variable second, so looking at the first entry alone would not be enough.
  EXPECT_EQ(Omb_Tcpat_has_vars(cell(nullptr)), 0);
  EXPECT_EQ(Omb_Tcpat_has_vars(cell(L<Omb_Absyn_patvar_t>({pv(nullptr), pv(nullptr)}))), 0);
  EXPECT_EQ(Omb_Tcpat_has_vars(cell(L<Omb_Absyn_patvar_t>({pv(nullptr), pv(vardecl("x", INT()))}))), 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pattern checking of untyped patterns

namespace {

// Unlike P, this leaves topt unset, as pattern checking itself has to fill it in.
pat_t U(raw_pat_t r) { return Omb_Absyn_new_pat(r, 0); }
pat_t uwild() { return U(Omb_Absyn_mk<Omb_Absyn_Wild_p>()); }
// The variable starts with an open type that checking resolves, for example to int in the test of
// access expressions. A null sub stands for a wildcard, so uvar("x") matches any value.
pat_t uvar(const char *x, pat_t sub = nullptr) {
  return U(Omb_Absyn_mk<Omb_Absyn_Var_p>(vardecl(x, Omb_Absyn_wildtyp(nullptr)), sub ? sub : uwild()));
}
// Neither a type nor designators are given, so the checker must work out both. With dots set the
// number of fields is unknown as well, and without an expected type that is an error.
pat_t utuple(std::initializer_list<pat_t> ps, bool dots = false) {
  list_t<Omb_Absyn_dpat_t> dl = nullptr;
  for (auto it = ps.end(); it != ps.begin();)
    dl = Omb_List_cons(
        Omb_new<Omb_Core_pair<list_t<designator_t>, pat_t>>(static_cast<list_t<designator_t>>(nullptr), *--it), dl);
  return U(Omb_Absyn_mk<Omb_Absyn_Aggr_p>(static_cast<type_opt_t>(nullptr), true, static_cast<list_t<tvar_t>>(nullptr),
                                          dl, dots));
}
std::string typ(type_t t) { return S(Omb_Absynpp_typ2string(t)); }
// Patterns are checked inside a function.
Tenv *fn_env() { return in_function(Omb_Tcenv_bogus_fenv(Omb_Absyn_void_type, nullptr)); }

TEST(TcpatCheck, DiagnosticsOfPatterns) {
  type_t I = INT();
  type_t arr = Omb_Absyn_array_type(I, noq(), Omb_Absyn_int_exp(Omb_Absyn_None, 3, 0), Omb_Absyn_false_type, 0);
  Datatype d = datatype("T", {{global("A"), 1}});
  // The count of args is deliberately free. A declares one argument, so an empty list and a list
  // of two give the two arity errors.
  auto upat_dt = [&](std::initializer_list<pat_t> args) {
    return U(Omb_Absyn_mk<Omb_Absyn_Datatype_p>(d.tud, d.fields[0], L<pat_t>(args), false));
  };
  type_t St = aggr(Omb_Absyn_StructA, "S", {field("x", I), field("y", I)}, false);
  auto ustruct = [&](std::initializer_list<Omb_Absyn_dpat_t> dl, bool dots) {
    return U(
        Omb_Absyn_mk<Omb_Absyn_Aggr_p>(St, false, static_cast<list_t<tvar_t>>(nullptr), L<Omb_Absyn_dpat_t>(dl), dots));
  };
  struct Case {
    const char *what;
    // A function, so that each pattern is built inside the captured run and right before it is
    // checked. Checking writes into the pattern, and a fresh one carries nothing over.
    std::function<pat_t()> p;
    type_t expected;  // NULL for none
    std::string want;
  };
  const Case cases[] = {
      {"a variable named true", [&] { return uvar("true"); }, I,
       warns({"you probably do not want to use true as a local variable"})},
      {"a repeated variable",
       [&] {
         return utuple({uvar("x"), uvar("x")});
       },
       nullptr, errs({"pattern contains a repeated variable: x"})},
      {"an array variable at the top", [&] { return uvar("a"); }, arr,
       errs({"array reference would point into unknown/unallowed region"})},
      {"a reference pattern at the top",
       [&] { return U(Omb_Absyn_mk<Omb_Absyn_Reference_p>(vardecl("r", I), uwild())); }, I,
       errs({"* pattern would point into an unknown/unallowed region"})},
      {"too many datatype arguments",
       [&] {
         return upat_dt({uwild(), uwild()});
       },
       d.type(), errs({"too many arguments for datatype constructor A"})},
      {"too few datatype arguments", [&] { return upat_dt({}); }, d.type(),
       errs({"too few arguments for datatype constructor A"})},
      {"dots with every field",
       [&] {
         return ustruct({dp("x", uwild()), dp("y", uwild())}, true);
       },
       St, warns({"unnecessary ... in struct pattern"})},
      {"dots with fewer fields", [&] { return ustruct({dp("x", uwild())}, true); }, St, ""},
      {"a tuple with dots and no type", [&] { return utuple({uwild()}, true); }, nullptr,
       errs({"cannot determine pattern type"})},
      {"a struct pattern against an int", [&] { return utuple({uwild()}); }, I,
       errs({"pattern expects aggregate type instead of int"})},
  };
  for (const Case &c : cases) {
    std::string got = diagnostics([&] {
      // The checker takes the expected type by address, so a local copy is passed and the table
      // entry stays as it is. A null type becomes a null pointer, meaning that nothing is known
      // about the scrutinee.
      type_t t = c.expected;
      Omb_Tcpat_tcPat(fn_env(), c.p(), t ? &t : nullptr, nullptr);
    });
    EXPECT_EQ(got, c.want) << c.what;
  }
  std::string wrong = diagnostics([&] {
    type_t t = d.type();
    Omb_Tcpat_tcPat(fn_env(), upat_dt({U(Omb_Absyn_mk<Omb_Absyn_Null_p>())}), &t, nullptr);
  });
  // The prefix is exactly 36 characters long and ends in "not". The type printed after it is left
  // out of the comparison, and the full text is shown on failure.
  EXPECT_EQ(wrong.substr(0, 36), "F:1: A expects argument type int not") << wrong;
}

TEST(TcpatCheck, TypesAndAccessExpressions) {
  Tenv *te = fn_env();
  type_t I = INT();
  // A tuple without a known type gets positional fields of fresh types.
  pat_t t3 = utuple({uwild(), uwild(), uwild()});
  Omb_Tcpat_tcPat(te, t3, nullptr, nullptr);
  // The type may sit behind resolved type variables, so it is compressed before its kind is looked
  // at.
  auto *an = Omb_Absyn_as<Omb_Absyn_AnonAggrType>(Omb_Absyn_compress(t3->topt));
  EXPECT_TRUE(an->is_tuple);
  EXPECT_EQ(Omb_List_length(an->fields), 3);

  // A variable under a pointer: the entry reaches *s, a typed copy of its own.
  exp_t s = var("s");
  type_t pi = ptr(I, true);
  // The scrutinee needs its own type, equal to the expected one passed beside it, because the
  // expression *s built for x is expected to carry type int.
  s->topt = pi;
  pat_t px = U(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(uvar("x")));
  Omb_Tcpat_TcPatResult r = Omb_Tcpat_tcPat(te, px, &pi, s);
  ASSERT_EQ(Omb_List_length(r.patvars), 1);
  // In each entry f0 is the variable and f1 the expression that reaches its value. f1 can be null,
  // so it is asserted before it is used.
  exp_t acc = r.patvars->hd->f1;
  ASSERT_NE(acc, nullptr);
  EXPECT_EQ(S(Omb_Absynpp_exp2string(acc)), "*s");
  EXPECT_EQ(typ(acc->topt), "int");
  EXPECT_EQ(typ(r.patvars->hd->f0->v->type), "int");

  // At the top the variable's entry is the scrutinee itself.
  Omb_Tcpat_TcPatResult top = Omb_Tcpat_tcPat(te, uvar("y"), &I, s);
  // Compares the pointers: at the top no new expression is built, and the entry holds s itself.
  EXPECT_EQ(top.patvars->hd->f1, s);

  // A datatype pattern gives one entry without a variable per argument, first.
  Datatype d = datatype("T", {{global("A"), 2}});
  exp_t sd = var("sd");
  type_t dt = d.type();
  sd->topt = dt;
  pat_t pd = U(Omb_Absyn_mk<Omb_Absyn_Datatype_p>(d.tud, d.fields[0], L<pat_t>({uvar("a"), uvar("b")}), false));
  Omb_Tcpat_TcPatResult rd = Omb_Tcpat_tcPat(te, pd, &dt, sd);
  // Four entries are two for the arguments, without a variable, followed by a and b. Skipping two
  // cells with tl->tl therefore lands on the entry of an argument's variable.
  ASSERT_EQ(Omb_List_length(rd.patvars), 4);
  EXPECT_EQ(rd.patvars->hd->f0, nullptr);
  EXPECT_EQ(rd.patvars->hd->f1, sd);
  EXPECT_EQ(rd.patvars->tl->tl->hd->f1, nullptr) << "an argument's variable has no access expression";

  // A pointer over a datatype field pattern types the field pattern with the datatype.
  type_t pdt = ptr(dt, false);
  pat_t pf = U(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(
      U(Omb_Absyn_mk<Omb_Absyn_Datatype_p>(d.tud, d.fields[0], L<pat_t>({uwild(), uwild()}), false))));
  Omb_Tcpat_tcPat(te, pf, &pdt, nullptr);
  EXPECT_NE(
      Omb_Absyn_app_con<Omb_Absyn_DatatypeCon>(Omb_Absyn_compress(Omb_Absyn_as<Omb_Absyn_Pointer_p>(pf->r)->p->topt)),
      nullptr);

  // A reference under a pointer binds a pointer to the sub-value, reached as &(*s).
  pat_t pr = U(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(U(Omb_Absyn_mk<Omb_Absyn_Reference_p>(vardecl("r", I), uwild()))));
  // The result is printed to the captured error stream and compared as text. The reset before
  // printing leaves only that line to compare. The variable is declared as int, yet its type must
  // be a pointer after checking.
  std::string msgs = diagnostics([&] {
    Omb_Tcpat_TcPatResult rr = Omb_Tcpat_tcPat(te, pr, &pi, s);
    if (rr.patvars == nullptr || rr.patvars->hd->f1 == nullptr) Omb_Warn_impos2("no reference entry");
    Omb_Warn_reset(Omb_lit("-"));
    Omb_fprintf(
        Omb_stderr, Omb_lit("%s %s\n"), Omb_String_pa(Omb_Absynpp_exp2string(rr.patvars->hd->f1)),
        Omb_String_pa(Omb_Absyn_is<Omb_Absyn_PointerType>(Omb_Absyn_compress(rr.patvars->hd->f0->v->type)) ? "pointer"
                                                                                                           : "other"));
  });
  EXPECT_EQ(msgs, "&(*s) pointer\n");

  // A let that checks and compiles: the constructors follow the types given.
  pat_t pn = U(Omb_Absyn_mk<Omb_Absyn_Int_p>(Omb_Absyn_None, 3));
  // Checking has to come before compiling, because it is what gives the untyped pattern its topt.
  Omb_Tcpat_tcPat(te, pn, &I, nullptr);
  EXPECT_EQ(typ(pn->topt), "int");
  EXPECT_EQ(Omb_Absyn_as<Omb_Tcpat_ConPat>(Omb_Tcpat_compile_pat(pn))->con->name.i, 3);
}

TEST(TcpatCheck, ConstantExpressionsBecomeIntegerPatterns) {
  Tenv *te = fn_env();
  exp_t e = Omb_Absyn_prim2_exp(Omb_Absyn_Plus, Omb_Absyn_int_exp(Omb_Absyn_Signed, 2, 0),
                                Omb_Absyn_int_exp(Omb_Absyn_Signed, 3, 0), 0);
  // The pattern starts as the expression 2 + 3. Checking replaces the contents of p in place, so
  // p->r must be read after the call: it is then the integer pattern 5, with sign None although
  // both operands were signed.
  pat_t p = Omb_Absyn_exp_pat(e);
  type_t I = INT();
  Omb_Tcpat_tcPat(te, p, &I, nullptr);
  auto *ip5 = Omb_Absyn_as<Omb_Absyn_Int_p>(p->r);
  EXPECT_EQ(ip5->i, 5);
  EXPECT_EQ(ip5->sign, Omb_Absyn_None);
}

}  // namespace

// ---------------------------------------------------------------------------
// Region and aliasing rules of checked patterns

namespace {

// Like ptr with nullable false, but the caller chooses the aliasing qualifier, which is what the
// rules below depend on.
type_t uptr(type_t elt, type_t aqual) {
  return Omb_Absyn_pointer_type(elt, noq(), Omb_Absyn_heap_rgn_type, Omb_Absyn_false_type, Omb_Absyn_bounds_one(),
                                Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, aqual);
}
// A null vd makes an entry that binds no variable. A null e says that the value cannot be reached
// by an expression, as for a variable inside a datatype argument.
Omb_Absyn_patvar_t entry(vardecl_t vd, exp_t e) {
  return Omb_new<Omb_Core_pair<opt_t<vardecl_t>, exp_opt_t>>(vd ? Omb_new<Omb_Core_Opt<vardecl_t>>(vd) : nullptr, e);
}
// Changes e itself and returns it, so nested expressions can be typed while they are being built.
exp_t typed(exp_t e, type_t t) {
  e->topt = t;
  return e;
}
// The result record is put together by hand instead of coming from Omb_Tcpat_tcPat, so p and the
// expressions in pvs must already have their types. Only the variable entries are filled in.
std::string region_diags(pat_t p, list_t<Omb_Absyn_patvar_t> pvs) {
  return diagnostics([&] {
    Omb_Tcpat_TcPatResult r{nullptr, pvs, nullptr};
    Omb_Tcpat_check_pat_regions(fn_env(), p, &r);
  });
}

TEST(TcpatRegions, AliasingRules) {
  type_t I = INT();
  type_t arr = Omb_Absyn_array_type(I, noq(), Omb_Absyn_int_exp(Omb_Absyn_None, 3, 0), Omb_Absyn_false_type, 0);
  type_t unique_int = uptr(I, Omb_Absyn_un_qual_type);

  // An array variable directly under a unique pointer; under a datatype below it, none. The
  // pointers are into the heap, which the function may not access.
  const std::string heap = "Expression accesses unavailable region `H";
  vardecl_t a = vardecl("a", arr);
  // The same array pattern is used in both checks. With no variable entries passed, the errors can
  // come only from walking the pattern and its types.
  pat_t arr_var = P(Omb_Absyn_mk<Omb_Absyn_Var_p>(a, wild(arr)), arr);
  pat_t under_unique = P(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(arr_var), uptr(arr, Omb_Absyn_un_qual_type));
  EXPECT_EQ(region_diags(under_unique, nullptr),
            errs({heap, "pattern to array would create alias of no-alias pointer"}));
  Datatype d = datatype("T", {{global("A"), 1}});
  // The datatype stands between the unique pointer and the array variable, so only the region
  // error remains and no alias error is expected.
  pat_t dt = P(Omb_Absyn_mk<Omb_Absyn_Datatype_p>(d.tud, d.fields[0], L<pat_t>({arr_var}), false), d.type());
  EXPECT_EQ(region_diags(P(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(dt), uptr(d.type(), Omb_Absyn_un_qual_type)), nullptr),
            errs({heap}));

  // A reference to a unique pointer.
  vardecl_t r = vardecl("r", I);
  pat_t ref = P(Omb_Absyn_mk<Omb_Absyn_Reference_p>(r, wild(unique_int)), unique_int);
  // The entry of a reference is the address of the value. Its type, an aliasable pointer to the
  // unique pointer, would give a second way to reach a value that must have one owner.
  exp_t addr = typed(Omb_Absyn_address_exp(typed(var("s"), unique_int), 0), uptr(unique_int, Omb_Absyn_al_qual_type));
  EXPECT_EQ(region_diags(ref, L<Omb_Absyn_patvar_t>({entry(r, addr)})),
            errs({"reference pattern not allowed on alias-free pointers"}));

  // An alias pattern over an int.
  tvar_t tv = tvar("r", Omb_Kinds_ek);
  // The variable is a pointer but the matched value is an int, so two complaints are expected: the
  // value is no pointer, and it cannot be given the variable's type. The exact text of that type
  // is not compared.
  vardecl_t x = vardecl("x", ptr(I, true));
  pat_t alias = P(Omb_Absyn_mk<Omb_Absyn_AliasVar_p>(tv, x), I);
  std::string got = region_diags(alias, L<Omb_Absyn_patvar_t>({entry(x, typed(var("s"), I))}));
  EXPECT_EQ(got.substr(0, got.find('\n') + 1), "F:1: alias requires pointer type\n");
  EXPECT_NE(got.find("cannot alias value of type int to type"), std::string::npos) << got;
  // Inside a datatype the alias has nothing to alias.
  EXPECT_EQ(region_diags(alias, L<Omb_Absyn_patvar_t>({entry(x, nullptr)})),
            errs({"cannot alias pattern expression in datatype"}));
}

TEST(TcpatRegions, UniqueValuesThroughSharedPaths) {
  type_t unique_int = uptr(INT(), Omb_Absyn_un_qual_type);
  // *s where s is an aliasable pointer to a unique pointer: the path is shared.
  exp_t s = typed(var("s"), uptr(unique_int, Omb_Absyn_al_qual_type));
  exp_t through = typed(Omb_Absyn_deref_exp(s, 0), unique_int);
  vardecl_t x = vardecl("x", unique_int);
  // The pattern is a plain wildcard, so the error comes from the entry's expression alone. With a
  // variable the message names it; the check below passes no variable and expects the same rule
  // without a name.
  EXPECT_EQ(region_diags(wild(unique_int), L<Omb_Absyn_patvar_t>({entry(x, through)})),
            errs({"pattern for variable x\n dereferences an alias-free-pointer from a non-unique path"}))
      << "the warning module breaks the long message between its pieces";
  EXPECT_EQ(region_diags(wild(unique_int), L<Omb_Absyn_patvar_t>({entry(nullptr, through)})),
            errs({"pattern dereferences an alias-free-pointer from a non-unique path"}));
}

}  // namespace
