// Tests of the binder's environment and of the interprocedural entry: lookups through local scopes and namespaces, and the collected uses.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "binder.h"
#include "binder_parts.h"
#include "binder_scope.h"
#include "child.h"
#include "file.h"
#include "program.h"
#include "lex.h"
#include "parse.h"
#include "string.h"
#include "warn.h"

namespace {

bindingenv_t fresh_env() {
  return Omb_new<BindingEnv>(0, 0, Omb_Binding_mt_nsctxt<renv_t, int>(1, Omb_Binding_mt_renv), nullptr, 0);
}

var_t name(const char *s) { return Omb_new<string_t>(Omb_strdup(Omb_cstring(s))); }
qvar_t rel(const char *s) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Rel_n(nullptr), name(s)); }
qvar_t loc_name(const char *s) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, name(s)); }
qvar_t top(const char *s) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Abs_n(nullptr, false), name(s)); }

resolved_t var_res(binding_t b) { return Omb_Absyn_mk<Omb_Binding_Var_res>(b); }
vardecl_t vardecl(qvar_t q) { return Omb_Absyn_new_vardecl(0, q, Omb_Absyn_sint_type, nullptr, nullptr); }

// The declaration a lookup finds, or null when it raises the not-found signal.
vardecl_t found(bindingenv_t env, qvar_t q) {
  try {
    binding_t b = Omb_Absyn_as<Omb_Binding_Var_res>(Omb_Binding_lookup_ordinary(0, env, q))->b;
    if (auto *g = Omb_Absyn_dyn<Omb_Absyn_Global_b>(b)) return g->vd;
    return Omb_Absyn_as<Omb_Absyn_Local_b>(b)->vd;
  } catch (const Omb_Binding_BindingError &) {
    return nullptr;
  }
}

void enter_local(bindingenv_t env, var_t v, resolved_t r) {
  env->local_vars->v = Omb_Dict_insert(env->local_vars->v, v, r);
}

TEST(BinderEnvironment, LocalNamesFirstQualifiedAndLocalNamesApart) {
  bindingenv_t env = fresh_env();
  vardecl_t gx = vardecl(top("x")), gy = vardecl(top("y")), lx = vardecl(loc_name("x"));
  renv_t root = Omb_Binding_get_ns_data(env->ns, Omb_Absyn_Abs_n(nullptr, false));
  root->ordinaries = Omb_Dict_insert(root->ordinaries, gx->name->name, var_res(Omb_Absyn_mk<Omb_Absyn_Global_b>(gx)));
  root->ordinaries = Omb_Dict_insert(root->ordinaries, gy->name->name, var_res(Omb_Absyn_mk<Omb_Absyn_Global_b>(gy)));

  EXPECT_TRUE(Omb_Binding_at_toplevel(env));
  EXPECT_EQ(found(env, rel("x")), gx);
  EXPECT_EQ(found(env, loc_name("x")), nullptr) << "a local name at top level is never looked up globally";

  env->local_vars = Omb_new<Omb_Core_Opt<Omb_Binding_local_dict_t>>(Omb_Dict_empty<var_t, resolved_t>(Omb_strptrcmp));
  Omb_Binding_local_dict_t outer = env->local_vars->v;
  enter_local(env, lx->name->name, var_res(Omb_Absyn_mk<Omb_Absyn_Local_b>(lx)));
  EXPECT_FALSE(Omb_Binding_at_toplevel(env));
  EXPECT_EQ(found(env, rel("x")), lx) << "the local hides the global";
  EXPECT_EQ(found(env, loc_name("x")), lx);
  EXPECT_EQ(found(env, top("x")), gx) << "an absolute name never consults the local scope";
  EXPECT_EQ(found(env, rel("y")), gy) << "a plain name not bound locally is found globally";
  EXPECT_EQ(found(env, loc_name("y")), nullptr) << "a local name not bound locally is not found";
  env->local_vars->v = outer;
  EXPECT_EQ(found(env, rel("x")), gx) << "the global is found again once the scope is closed";
}

// Whether two trees have the same shape, colours, key texts and values.
bool same_tree(Omb_Dict_T<var_t, resolved_t> *a, Omb_Dict_T<var_t, resolved_t> *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->color == b->color && Omb_strptrcmp(a->key, b->key) == 0 && a->value == b->value &&
         same_tree(a->left, b->left) && same_tree(a->right, b->right);
}

// The global ordinary names of the root namespace, bound through the binder
// and watched beside a plain ordered table that gets every binding in place
// at once, and beside a map of what each name means.
struct Globals {
  bindingenv_t env = fresh_env();
  renv_t root = Omb_Binding_get_ns_data(env->ns, Omb_Absyn_Abs_n(nullptr, false));
  Omb_Binding_local_dict_t plain = Omb_Dict_empty<var_t, resolved_t>(Omb_strptrcmp);
  std::map<std::string, resolved_t> meaning;

  void bind(const std::string &n, var_t box) {
    resolved_t r = var_res(Omb_Absyn_mk<Omb_Absyn_Global_b>(vardecl(top(n.c_str()))));
    Omb_Binding_enter_ordinary(env, root, box, r);
    if (!env->in_include_block) plain = Omb_Dict_imp_insert(plain, box, r);
    meaning[n] = r;
  }
  // What a probe of the name answers (null: not found), by a box of its own.
  resolved_t probe(const std::string &n) {
    resolved_t *slot = Omb_Binding_probe_ordinary_global(root, name(n.c_str()));
    return slot ? *slot : nullptr;
  }
  resolved_t expected(const std::string &n) {
    auto it = meaning.find(n);
    return it == meaning.end() ? nullptr : it->second;
  }
};

// A name's box whose text is exactly its bytes, with no NUL after them.
var_t unterminated(const std::string &n) {
  string_t s = Omb_Core_new_string(static_cast<unsigned>(n.size()) + 1);
  std::memcpy(s.curr, n.data(), n.size());
  return Omb_new<string_t>(string_t::of(s.curr, n.size()));
}

TEST(BinderGlobals, ProbesAnswerAsTheOrderedTableAndItComesOutTheSame) {
  Globals g;
  // Enough names for the index to grow several times; every seventh is
  // bound again later, some boxes end at the name's last byte.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3000; ++i) {
      if (round == 1 && i % 7 != 0) continue;
      const std::string n = "n" + std::to_string(i * 7919 % 3000);
      g.bind(n, i % 3 == 0 ? unterminated(n) : name(n.c_str()));
      if (round == 0 && i == 1500) {
        // Reading the ordered table halfway enters what waited for it.
        EXPECT_TRUE(same_tree(Omb_Binding_ordinaries(g.root).tree, g.plain.tree));
      }
    }
  for (const char *n : {"n0", "n1", "n2999", "n3000", "n", "n00", "m1", ""}) EXPECT_EQ(g.probe(n), g.expected(n)) << n;
  for (int i = 0; i < 3000; i += 13) EXPECT_EQ(g.probe("n" + std::to_string(i)), g.expected("n" + std::to_string(i)));
  EXPECT_TRUE(same_tree(Omb_Binding_ordinaries(g.root).tree, g.plain.tree))
      << "the bindings that waited are entered in their order";
}

TEST(BinderGlobals, IncludeBlockAndTablePutBackLeaveTheProbesRight) {
  Globals g;
  for (const char *n : {"a", "b", "c"}) g.bind(n, name(n));
  const std::map<std::string, resolved_t> outside = g.meaning;
  // A block binding one name and put back as it was before (as a block that
  // exports nothing leaves it): the table is the very one the index
  // followed, and the name bound inside is not found.
  Omb_Binding_local_dict_t before = Omb_Binding_ordinaries(g.root);
  ++g.env->in_include_block;
  g.bind("d", name("d"));
  --g.env->in_include_block;
  g.root->ordinaries = before;
  g.meaning = outside;
  g.bind("e", name("e"));
  for (const char *n : {"a", "b", "c", "d", "e"}) EXPECT_EQ(g.probe(n), g.expected(n)) << n;
  // A block that binds two names, one of them again, and probes them: the
  // answers are the block's; once its table is put back, the older ones.
  before = Omb_Binding_ordinaries(g.root);
  const std::map<std::string, resolved_t> outside2 = g.meaning;
  ++g.env->in_include_block;
  g.bind("f", name("f"));
  g.bind("a", name("a"));
  for (const char *n : {"a", "f"}) EXPECT_EQ(g.probe(n), g.expected(n)) << n;
  --g.env->in_include_block;
  g.root->ordinaries = before;
  g.meaning = outside2;
  g.bind("g", name("g"));
  for (const char *n : {"a", "b", "c", "d", "e", "f", "g"}) EXPECT_EQ(g.probe(n), g.expected(n)) << n;
}

TEST(BinderEnvironment, NamespaceEnteredTwiceSharesItsTables) {
  bindingenv_t env = fresh_env();
  var_t a = name("A");
  Omb_Binding_enter_ns<renv_t, int>(env->ns, a, 1, Omb_Binding_mt_renv);
  renv_t first = Omb_Binding_get_ns_data(env->ns, Omb_Absyn_Abs_n(env->ns->curr_ns, false));
  Omb_Binding_leave_ns(env->ns);
  Omb_Binding_enter_ns<renv_t, int>(env->ns, a, 1, Omb_Binding_mt_renv);
  EXPECT_EQ(Omb_Binding_get_ns_data(env->ns, Omb_Absyn_Abs_n(env->ns->curr_ns, false)), first);
}

TEST(BinderEnvironment, DumpsTheLocalScopeInNameOrder) {
  ChildResult r = run_in_child([] {
    bindingenv_t env = fresh_env();
    try {
      Omb_Binding_dump_local_dict(env);
      return 1;
    } catch (const Omb_Null_Exception &) {
    }
    env->local_vars = Omb_new<Omb_Core_Opt<Omb_Binding_local_dict_t>>(Omb_Dict_empty<var_t, resolved_t>(Omb_strptrcmp));
    for (const char *n : {"b", "a"})
      enter_local(env, name(n), var_res(Omb_Absyn_mk<Omb_Absyn_Local_b>(vardecl(loc_name(n)))));
    Omb_Binding_dump_local_dict(env);
    Omb_fflush(Omb_stdout);
    return 0;
  });
  EXPECT_EQ(r.status, 0) << "at top level the dump fails with Null_Exception";
  EXPECT_EQ(r.out, "a resolved\nb resolved\n");
}

TEST(BinderInterproc, CollectsPrototypeUsesAndStaysOn) {
  const std::string program = "int p(int);\nint f() { return p(1) + p(2); }\n";
  list_t<exp_t> uses = Omb_Binding_resolve_all_interproc(parse_program(program));
  ASSERT_EQ(Omb_List_length(uses), 2);
  EXPECT_GT(uses->hd->loc, uses->tl->hd->loc) << "the last use met comes first";
  EXPECT_EQ(Omb_Binding_extern_functions, nullptr) << "the entry hands its list over";

  // The mode is never switched off: a plain run collects too, into the
  // global list, which the next interprocedural run starts afresh.
  Omb_Binding_resolve_all(parse_program(program));
  EXPECT_EQ(Omb_List_length(Omb_Binding_extern_functions), 2);
  EXPECT_EQ(Omb_List_length(Omb_Binding_resolve_all_interproc(parse_program(program))), 2);
}

}  // namespace
