// Kinds: source letters, display, the kind order and the union-find on kind bounds.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "file.h"
#include "helpers.h"
#include "kinds.h"
#include "string.h"
#include "warn.h"

namespace {
// A bound with no link yet, so the union-find may still attach it to another bound.
kindbound_t unknown() { return Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(static_cast<opt_t<kindbound_t>>(nullptr)); }
// Also unlinked, but limited from above by k.
kindbound_t less(kind_t k) { return Omb_Absyn_mk<Omb_Absyn_Less_kb>(static_cast<opt_t<kindbound_t>>(nullptr), k); }
kindbound_t eq(kind_t k) { return Omb_Kinds_kind_to_bound(k); }
}  // namespace

TEST(Kinds, SourceLettersAndTheirDiagnostics) {
  std::string dir = temp_dir();
  std::string src = dir + "/k.omp";
  write_file(src, "x\n");
  struct Case {
    const char *text;
    kind_t *want;
    const char *errs;  // standard error after flushing warnings, with F for the location
  };
  // Two letters can draw two diagnostics. "UR" first warns about the deprecated spelling and then
  // about the region kind, while an unreadable kind such as "ABC" is reported and still yields the
  // box kind instead of throwing.
  const Case cases[] = {
      {"A", &Omb_Kinds_ak, ""},
      {"AB", &Omb_Kinds_ak, ""},
      {"Q", &Omb_Kinds_aqk, ""},
      {"TB", &Omb_Kinds_bk_rhint, "***Warnings***\nF: Usage of deprecated kind: TB\n**************\n"},
      {"CM", &Omb_Kinds_mk_rchint, "***Warnings***\nF: Usage of deprecated kind: CM\n**************\n"},
      {"UA", &Omb_Kinds_ak_uhint, "***Warnings***\nF: Usage of deprecated kind: UA\n**************\n"},
      {"R", &Omb_Kinds_ek,
       "***Warnings***\nF: Region kind ::R is deprecated; use effect kind ::E instead\n**************\n"},
      {"UR", &Omb_Kinds_ek,
       "***Warnings***\nF: Usage of deprecated kind: UR\nF: Region kind ::R is deprecated; use effect kind ::E "
       "instead\n**************\n"},
      {"XB", &Omb_Kinds_bk,
       "\nF: bad kind: XB strlen=2\n***Warnings***\nF: Usage of deprecated kind: XB\n**************\n"},
      {"X", &Omb_Kinds_bk, "\nF: bad kind: X strlen=1\n"},
      {"ABC", &Omb_Kinds_bk, "\nF: bad kind: ABC strlen=3\n"},
  };
  for (const Case &c : cases) {
    ChildResult r = run_in_child([&] {
      Omb_Warn_reset(Omb_cstring(src.c_str()));
      kind_t k = Omb_Kinds_id_to_kind(Omb_cstring(c.text), 0);
      // Errors are written at once but warnings wait for this flush. That is why the "bad kind"
      // line of "XB" stands before its deprecation warning.
      Omb_Warn_flush_warnings();
      // Compares pointers: the function must return the shared kind object itself, not an equal
      // copy.
      return k == *c.want ? 0 : 1;
    });
    // Turns each placeholder F into the file name plus ":1". The added 2 in the search step is the
    // length of ":1", so the scan resumes right behind the inserted text. No message may contain
    // another capital F.
    std::string want = c.errs;
    // Resume after each replacement: the file's name may itself hold an 'F'.
    for (std::size_t p = want.find('F'); p != std::string::npos; p = want.find('F', p + src.size() + 2))
      want.replace(p, 1, src + ":1");
    EXPECT_EQ(r.status, 0) << c.text;
    EXPECT_EQ(r.err, want) << c.text;
  }
}

TEST(Kinds, DisplayOrderAndOptions) {
  EXPECT_EQ(S(Omb_Kinds_kind2string(Omb_Kinds_boolk)), "BOOL");
  EXPECT_EQ(S(Omb_Kinds_kind2string(Omb_Kinds_ptrbk)), "PTRBND");
  EXPECT_EQ(S(Omb_Kinds_kind2string(Omb_Kinds_bk_rhint)), "TB");
  EXPECT_EQ(S(Omb_Kinds_kind2string(Omb_Kinds_mk_rchint)), "CM");
  EXPECT_EQ(S(Omb_Kinds_kind2string(Omb_Kinds_ak_uhint)), "UA");
  // An effect kind with a unique hint has neither a spelling nor a shared option, so both
  // conversions treat it as an internal error.
  Omb_Absyn_Kind ue = {Omb_Absyn_EffKind, Omb_Absyn_UniqueHint};
  EXPECT_THROW(Omb_Kinds_kind2string(&ue), Omb_Core_Impossible);
  EXPECT_THROW(Omb_Kinds_kind_to_opt(&ue), Omb_Core_Impossible);

  // The order is not plain size: box lies under the any kind, bool does not. It also runs one way,
  // as the any kind is not under the memory kind.
  EXPECT_FALSE(Omb_Kinds_kind_leq(Omb_Kinds_boolk, Omb_Kinds_ak));
  EXPECT_TRUE(Omb_Kinds_kind_leq(Omb_Kinds_bk, Omb_Kinds_ak));
  EXPECT_TRUE(Omb_Kinds_kind_leq(Omb_Kinds_bk_uhint, Omb_Kinds_mk));
  EXPECT_FALSE(Omb_Kinds_kind_leq(Omb_Kinds_ak, Omb_Kinds_mk));
  // A separate record with the fields of Omb_Kinds_bk. Omb_Kinds_kind_eq looks at the fields, so
  // the two are equal, while a differing hint makes kinds unequal.
  Omb_Absyn_Kind b2 = {Omb_Absyn_BoxKind, Omb_Absyn_NoHint};
  EXPECT_TRUE(Omb_Kinds_kind_eq(&b2, Omb_Kinds_bk));
  EXPECT_FALSE(Omb_Kinds_kind_eq(Omb_Kinds_bk_uhint, Omb_Kinds_bk));

  // The results are compared by address: one option object per kind is shared by all callers, so a
  // change made through one would be seen by the others.
  EXPECT_EQ(Omb_Kinds_kind_to_opt(Omb_Kinds_boolk), Omb_Kinds_bko);
  EXPECT_EQ(Omb_Kinds_kind_to_opt(Omb_Kinds_mk_rhint), Omb_Kinds_mk_rhinto);
  EXPECT_EQ(Omb_Kinds_kind_to_opt(Omb_Kinds_ptrbk), Omb_Kinds_ptrbko);
  EXPECT_EQ(Omb_Kinds_ptrbko->v, Omb_Kinds_ptrbk);
}

TEST(Kinds, UnionFindOnBounds) {
  // Equal in content to Omb_Kinds_bk but at another address, which is what the next check needs.
  Omb_Absyn_Kind b2 = {Omb_Absyn_BoxKind, Omb_Absyn_NoHint};
  EXPECT_FALSE(Omb_Kinds_constrain_kinds(eq(Omb_Kinds_bk), eq(&b2))) << "fixed kinds compare by identity";
  EXPECT_TRUE(Omb_Kinds_constrain_kinds(eq(Omb_Kinds_bk), eq(Omb_Kinds_bk)));

  // Joining two upper bounds keeps the tighter one. The memory bound m is linked to the box bound
  // b, and b then stands for both.
  kindbound_t m = less(Omb_Kinds_mk), b = less(Omb_Kinds_bk);
  EXPECT_TRUE(Omb_Kinds_constrain_kinds(m, b));
  EXPECT_EQ(Omb_Kinds_compress_kb(m), b);
  EXPECT_EQ(Omb_Kinds_compress_kb(b), b);

  kindbound_t u = unknown();
  // Forcing an unconstrained bound picks the box kind and also records the choice: afterwards the
  // bound resolves to a fixed one, so later constraints must agree with it.
  EXPECT_EQ(Omb_Kinds_force_kb(u), Omb_Kinds_bk);
  auto *fixed = Omb_Absyn_as<Omb_Absyn_Eq_kb>(Omb_Kinds_compress_kb(u));
  EXPECT_EQ(fixed->k, Omb_Kinds_bk);

  // A chain u1 -> u2 -> Eq(M) is shortened on the way.
  kindbound_t u1 = unknown(), u2 = unknown(), em = eq(Omb_Kinds_mk);
  EXPECT_TRUE(Omb_Kinds_constrain_kinds(u2, u1));  // links u1 to u2
  EXPECT_TRUE(Omb_Kinds_constrain_kinds(em, u2));  // links u2 to em
  EXPECT_EQ(Omb_Kinds_compress_kb(u1), em);
  // Before the compression u1 referred to u2. Now its link goes straight to em, so the next lookup
  // takes one step.
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Unknown_kb>(u1)->ref->v, em);

  // A fixed kind must lie under the other side's upper bound: any is not under memory, whereas box
  // in the next line is under any. Two upper bounds with no order between them cannot be joined
  // either.
  EXPECT_FALSE(Omb_Kinds_constrain_kinds(eq(Omb_Kinds_ak), less(Omb_Kinds_mk)));
  EXPECT_TRUE(Omb_Kinds_constrain_kinds(less(Omb_Kinds_ak), eq(Omb_Kinds_bk)));
  EXPECT_FALSE(Omb_Kinds_constrain_kinds(less(Omb_Kinds_ek), less(Omb_Kinds_ik)));

  kindbound_t l = less(Omb_Kinds_mk);
  // An upper bound is duplicated into a new record, while a fixed bound comes back as itself.
  auto *copy = Omb_Absyn_as<Omb_Absyn_Less_kb>(Omb_Kinds_copy_kindbound(l));
  EXPECT_NE(static_cast<kindbound_t>(copy), l);
  EXPECT_EQ(copy->upper, Omb_Kinds_mk);
  kindbound_t e = eq(Omb_Kinds_ak);
  EXPECT_EQ(Omb_Kinds_copy_kindbound(e), e);
}

TEST(Kinds, TypeVariables) {
  tvar_t tv = Omb_new<Omb_Absyn_Tvar>(Omb_new<string_t>(Omb_lit("a")), -1, unknown(), nullptr);
  EXPECT_EQ(Omb_Kinds_tvar_kind_opt(tv), nullptr);
  // The default is not just returned but stored in the variable as an upper bound. The later call
  // with Omb_Kinds_bk therefore still answers Omb_Kinds_mk: the first default wins.
  EXPECT_EQ(Omb_Kinds_tvar_kind(tv, Omb_Kinds_mk), Omb_Kinds_mk);
  kindbound_t after = tv->kind;
  EXPECT_EQ(Omb_Absyn_as<Omb_Absyn_Less_kb>(after)->upper, Omb_Kinds_mk);
  EXPECT_EQ(Omb_Kinds_tvar_kind(tv, Omb_Kinds_bk), Omb_Kinds_mk);
  EXPECT_EQ(tv->kind, after) << "no new record on the second call";

  kindbound_t nb = eq(Omb_Kinds_ek);
  // The variable and its former bound come back as a pair, which is enough for the caller to
  // restore the old state later. A type that is not a variable is an internal error.
  auto old = Omb_Kinds_swap_kind(Omb_Absyn_var_type(tv), nb);
  EXPECT_EQ(old.f0, tv);
  EXPECT_EQ(old.f1, after);
  EXPECT_EQ(tv->kind, nb);
  EXPECT_THROW(Omb_Kinds_swap_kind(Omb_Absyn_sint_type, nb), Omb_Core_Impossible);
}

TEST(Kinds, AliasHints) {
  std::string dir = temp_dir();
  std::string src = dir + "/q.omp";
  write_file(src, "x\n");
  // A fixed bound with a unique hint supplies the missing qualifier. Without a hint the given
  // qualifier passes through, and a mere upper bound supplies nothing even when it carries the
  // hint.
  EXPECT_EQ(Omb_Kinds_consistent_aliashint(0, eq(Omb_Kinds_bk_uhint), nullptr), Omb_Absyn_un_qual_type);
  EXPECT_EQ(Omb_Kinds_consistent_aliashint(0, eq(Omb_Kinds_bk), Omb_Absyn_rc_qual_type), Omb_Absyn_rc_qual_type);
  EXPECT_EQ(Omb_Kinds_consistent_aliashint(0, less(Omb_Kinds_bk_uhint), nullptr), nullptr);
  ChildResult r = run_in_child([&] {
    Omb_Warn_reset(Omb_cstring(src.c_str()));
    // The unique hint contradicts the reference-counted qualifier. The conflict is reported, yet
    // the given qualifier is still returned so that the caller can go on.
    type_t q = Omb_Kinds_consistent_aliashint(0, eq(Omb_Kinds_bk_uhint), Omb_Absyn_rc_qual_type);
    return q == Omb_Absyn_rc_qual_type ? 0 : 1;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "\n" + src + ":1: Inconsistent qualifier bounds\n");
}
