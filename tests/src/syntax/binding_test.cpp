// Namespace context: resolution of relative paths, lookups through open namespaces, and the directive stack.
#include <gtest/gtest.h>

#include <string>

#include "binding.h"
#include "child.h"
#include "file.h"
#include "helpers.h"
#include "string.h"
#include "warn.h"

namespace {

// Walks the names from last to first because cons puts its cell in front: P({"A", "B"}) conses B,
// then A, and so yields A, B. An empty initializer gives null, the same value as the root path.
list_t<var_t> P(std::initializer_list<const char *> names) {
  list_t<var_t> l = nullptr;
  for (auto it = names.end(); it != names.begin();) l = Omb_List_cons<var_t>(V(*--it), l);
  return l;
}

// The separator depends on whether anything has been written yet, so A, B becomes "A::B" with no
// leading "::". A null path gives the empty string, which makes the root comparable as text too.
std::string J(list_t<var_t> p) {
  std::string s;
  for (; p; p = p->tl) s += (s.empty() ? "" : "::") + S(*p->hd);
  return s;
}

// Per-namespace data of the tests: the names declared there, and a serial
// number telling which call of the maker made it.
struct Data {
  list_t<var_t> names;
  int serial;
};
// Runs on across all tests in the process and is not reset, so a serial identifies one namespace
// record but its absolute value depends on which tests ran before. That is why the tests compare
// with a serial read back from the context.
int made = 0;
// Handed to the context as the maker of namespace data. The int argument is ignored, and the
// record starts with no names; declare fills it later.
Data *mk(int) { return Omb_new<Data>(static_cast<list_t<var_t>>(nullptr), ++made); }
// Changes the record in place, so a name declared after the context was built is visible to the
// next lookup.
void declare(Data *d, const char *n) { d->names = Omb_List_cons<var_t>(V(n), d->names); }
// The serial of the namespace that declares the name; Omb_Dict_Absent otherwise.
int find(Data *d, var_t n) {
  // Names match when Omb_strptrcmp gives 0, so the name in the query need not be the same string
  // object as the declared one.
  for (auto l = d->names; l; l = l->tl)
    if (Omb_strptrcmp(l->hd, n) == 0) return d->serial;
  // The exception is the miss signal of this callback. Omb_Binding_resolve_lookup can then go on
  // to another open namespace, and the tests see Omb_Binding_BindingError when no candidate has
  // the name.
  throw Omb_Dict_Absent();
}

// Makes a new record for each call, which matters because Omb_Binding_enter_using rewrites the
// record it is given.
qvar_t Q(nmspace_t ns, const char *n) { return Omb_new<Omb_Absyn_Qvar>(ns, V(n)); }

}  // namespace

TEST(Binding, FreshContext) {
  auto *c = Omb_Binding_mt_nsctxt(0, mk);
  EXPECT_EQ(Omb_Binding_resolve_rel_ns(0, c, nullptr), nullptr);
  Data *top = Omb_Binding_get_ns_data(c, Omb_Absyn_Abs_n(nullptr, false));
  declare(top, "x");
  EXPECT_EQ(Omb_Binding_resolve_lookup(0, c, Q(Omb_Absyn_Rel_n(nullptr), "x"), find), top->serial);
  EXPECT_THROW(Omb_Binding_resolve_lookup(0, c, Q(Omb_Absyn_Rel_n(nullptr), "y"), find), Omb_Binding_BindingError);
  // Namespace data is fetched by absolute name. A relative one is misuse by the caller, so it
  // raises Omb_Core_Impossible, not the binding error that an undeclared name gives.
  EXPECT_THROW(Omb_Binding_get_ns_data(c, Omb_Absyn_Rel_n(nullptr)), Omb_Core_Impossible);
  EXPECT_THROW(Omb_Binding_resolve_lookup(0, c, Q(Omb_Absyn_Loc_n, "x"), find), Omb_Core_Impossible);
}

TEST(Binding, ResolutionPrefersTheCurrentNamespace) {
  auto *c = Omb_Binding_mt_nsctxt(0, mk);
  // B has to exist both at the top level and inside A; otherwise resolving "B" from A would not
  // show which one wins.
  Omb_Binding_enter_ns(c, V("B"), 0, mk);  // top-level B
  Omb_Binding_leave_ns(c);
  Omb_Binding_enter_ns(c, V("C"), 0, mk);  // top-level C only
  Omb_Binding_leave_ns(c);
  Omb_Binding_enter_ns(c, V("A"), 0, mk);
  Omb_Binding_enter_ns(c, V("B"), 0, mk);  // A::B
  // Leaves A::B but not A, so the lookups below start from A as the current namespace.
  Omb_Binding_leave_ns(c);
  EXPECT_EQ(J(c->curr_ns), "A");
  EXPECT_EQ(J(Omb_Binding_resolve_rel_ns(0, c, P({"B"}))), "A::B");
  EXPECT_EQ(J(Omb_Binding_resolve_rel_ns(0, c, P({"C"}))), "C") << "through the top level's directive";

  // Names: the current namespace first, then the open directives.
  declare(Omb_Binding_get_ns_data(c, Omb_Absyn_Abs_n(nullptr, false)), "t");
  Data *a = Omb_Binding_get_ns_data(c, Omb_Absyn_Abs_n(P({"A"}), false));
  // "t" is declared at the top level but not yet in A, so the lookup misses in A and falls back to
  // the root's data.
  EXPECT_EQ(Omb_Binding_resolve_lookup(0, c, Q(Omb_Absyn_Rel_n(nullptr), "t"), find),
            Omb_Binding_get_ns_data(c, Omb_Absyn_Abs_n(nullptr, false))->serial);
  // The same query now stops at A: the inner declaration hides the outer one.
  declare(a, "t");
  EXPECT_EQ(Omb_Binding_resolve_lookup(0, c, Q(Omb_Absyn_Rel_n(nullptr), "t"), find), a->serial);
  declare(Omb_Binding_get_ns_data(c, Omb_Absyn_Abs_n(P({"A", "B"}), false)), "u");
  EXPECT_EQ(Omb_Binding_resolve_lookup(0, c, Q(Omb_Absyn_Rel_n(P({"B"})), "u"), find),
            Omb_Binding_get_ns_data(c, Omb_Absyn_Abs_n(P({"A", "B"}), false))->serial);
  // An absolute path gets no help from the current namespace. The top-level B exists but holds no
  // "u", and A::B, which does, is not tried.
  EXPECT_THROW(Omb_Binding_resolve_lookup(0, c, Q(Omb_Absyn_Abs_n(P({"B"}), false), "u"), find),
               Omb_Binding_BindingError);
  // Here the namespace itself is unknown; the exception type is the same as for a missing name.
  EXPECT_THROW(Omb_Binding_resolve_lookup(0, c, Q(Omb_Absyn_Abs_n(P({"Z"}), false), "u"), find),
               Omb_Binding_BindingError);
}

TEST(Binding, EnteringAgainKeepsTheData) {
  auto *c = Omb_Binding_mt_nsctxt(0, mk);
  Omb_Binding_enter_ns(c, V("A"), 0, mk);
  Data *first = Omb_Binding_get_ns_data(c, Omb_Absyn_Abs_n(P({"A"}), false));
  Omb_Binding_leave_ns(c);
  Omb_Binding_enter_ns(c, V("A"), 0, mk);
  EXPECT_EQ(Omb_Binding_get_ns_data(c, Omb_Absyn_Abs_n(P({"A"}), false)), first);
  // The two entries are the root and A. Entering A a second time reuses its record and adds
  // nothing.
  EXPECT_EQ(Omb_List_length(c->availables), 2);
}

TEST(Binding, UsingRewritesRelativeNamesAndNestsWithNamespaces) {
  auto *c = Omb_Binding_mt_nsctxt(0, mk);
  Omb_Binding_enter_ns(c, V("A"), 0, mk);
  Omb_Binding_enter_ns(c, V("B"), 0, mk);
  Omb_Binding_leave_ns(c);
  Omb_Binding_leave_ns(c);
  declare(Omb_Binding_get_ns_data(c, Omb_Absyn_Abs_n(P({"A", "B"}), false)), "v");

  // Kept in a variable because the call below changes it: the relative qualifier A becomes an
  // absolute one, while the name B stays.
  qvar_t use = Q(Omb_Absyn_Rel_n(P({"A"})), "B");
  EXPECT_EQ(J(Omb_Binding_enter_using(0, c, use)), "A::B");
  EXPECT_EQ(use->ns.tag, Omb_Absyn_Abs_n_tag);
  EXPECT_EQ(J(use->ns.path), "A");
  EXPECT_EQ(S(*use->name), "B");
  EXPECT_EQ(Omb_Binding_resolve_lookup(0, c, Q(Omb_Absyn_Rel_n(nullptr), "v"), find),
            Omb_Binding_get_ns_data(c, Omb_Absyn_Abs_n(P({"A", "B"}), false))->serial);
  // Directives and namespaces share one stack and must be closed in reverse order with the
  // matching call. The refused call leaves the using in place, as the successful
  // Omb_Binding_leave_using after it shows.
  EXPECT_THROW(Omb_Binding_leave_ns(c), Omb_Core_Impossible) << "a using is on top";
  Omb_Binding_leave_using(c);
  EXPECT_THROW(Omb_Binding_resolve_lookup(0, c, Q(Omb_Absyn_Rel_n(nullptr), "v"), find), Omb_Binding_BindingError);
  EXPECT_THROW(Omb_Binding_leave_using(c), Omb_Core_Impossible) << "a namespace is on top";

  // An absolute using is not checked against the known namespaces.
  EXPECT_EQ(J(Omb_Binding_enter_using(0, c, Q(Omb_Absyn_Abs_n(P({"N"}), false), "M"))), "N::M");
  EXPECT_THROW(Omb_Binding_enter_using(0, c, Q(Omb_Absyn_Loc_n, "M")), Omb_Core_Impossible);
  EXPECT_THROW(Omb_Binding_enter_using(0, c, Q(Omb_Absyn_Abs_n(nullptr, true), "M")), Omb_Core_Impossible);
}

TEST(Binding, UnknownNamespaceIsReported) {
  std::string src = temp_dir() + "/b.omp";
  write_file(src, "x\n");
  // Runs in a child so that the text on standard error can be captured and the diagnostics state
  // of the test process stays as it was.
  ChildResult r = run_in_child([&] {
    Omb_Warn_reset(Omb_cstring(src.c_str()));
    auto *c = Omb_Binding_mt_nsctxt(0, mk);
    try {
      Omb_Binding_resolve_rel_ns(0, c, P({"X", "Y"}));
    } catch (const Omb_Binding_BindingError &) {
      // Status 0 means the exception came and the context is unchanged, with just the root known
      // and current. Status 2 means it came but the context changed, and 1 that nothing was
      // thrown.
      return Omb_List_length(c->availables) == 1 && c->curr_ns == nullptr ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "\n" + src + ":1: namespace X::Y not found\n");
}
