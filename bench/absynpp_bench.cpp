// Benchmark of the tree printer: a large declaration list laid out as text, in bytes of output per second.
#include <benchmark/benchmark.h>

#include <string>

#include "absynpp.h"
#include "file.h"
#include "kinds.h"
#include "list.h"

namespace {

// Allocates one slot more than the text has characters, and the loop fills only the first s.size()
// of them: "x" gets two slots and writes one. The string_t is then boxed with Omb_new, because a
// var_t points to a string instead of holding one.
var_t V(const std::string &s) {
  string_t c = Omb_Core_new_string(static_cast<unsigned>(s.size() + 1));
  for (std::size_t i = 0; i < s.size(); ++i) c[i] = s[i];
  return Omb_new<string_t>(c);
}
// Each call builds a new Qvar, so two declarations do not share a name node even when their text
// is equal.
qvar_t local(const std::string &s) { return Omb_new<Omb_Absyn_Qvar>(nmspace_t{Omb_Absyn_Loc_n_tag, nullptr}, V(s)); }
exp_t num(int i) { return Omb_Absyn_int_exp(Omb_Absyn_Signed, i, 0); }
tqual_t noq() { return Omb_Absyn_empty_tqual(0); }
type_t ptr(type_t t) {
  return Omb_Absyn_star_type(t, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(), Omb_Absyn_false_type,
                             Omb_Absyn_false_type);
}

// A mix of the declarations a documented interface holds: structs, enums,
// function prototypes and definitions, typedefs and initialised tables.
list_t<decl_t> make_decls(int n) {
  // Cons puts an element at the front, so k counts down from n - 1 to leave declaration 0 at the
  // head. With n = 0 the loop is skipped and the list stays null, which is the empty list.
  list_t<decl_t> ds = nullptr;
  for (int k = n - 1; k >= 0; --k) {
    std::string s = std::to_string(k);
    decl_t d;
    // The remainder gives every kind an equal share when n is a multiple of five: 500 declarations
    // hold 100 of each, 5000 hold 1000 of each.
    switch (k % 5) {
      case 0: {
        list_t<aggrfield_t> fs = nullptr;
        // Counting up while consing reverses the order: the struct lists field_5 first and field_0
        // last. Odd fields are pointers to char, even ones plain signed ints.
        for (int f = 0; f < 6; ++f)
          fs = Omb_List_cons<aggrfield_t>(
              Omb_new<Omb_Absyn_Aggrfield>(V("field_" + std::to_string(f)), noq(),
                                           f % 2 ? ptr(Omb_Absyn_char_type) : Omb_Absyn_sint_type, nullptr, nullptr,
                                           nullptr),
              fs);
        d = Omb_Absyn_struct_decl(Omb_Absyn_Public, local("record_" + s), nullptr,
                                  Omb_Absyn_aggrdecl_impl(nullptr, nullptr, nullptr, fs, false), nullptr, 0);
        break;
      }
      case 1: {
        list_t<enumfield_t> fs = nullptr;
        // The list comes out reversed here too. For k = 1 it starts with E1_4 = 16 and ends with
        // E1_0 = 0, each with an explicit value.
        for (int f = 0; f < 5; ++f)
          fs = Omb_List_cons<enumfield_t>(
              Omb_new<Omb_Absyn_Enumfield>(local("E" + s + "_" + std::to_string(f)), num(f * 4), 0), fs);
        auto *ed = Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, local("colour_" + s),
                                               Omb_new<Omb_Core_Opt<list_t<enumfield_t>>>(fs));
        d = Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Enum_d>(ed), 0);
        break;
      }
      case 2: {
        list_t<Omb_Absyn_funarg_t> args = nullptr;
        // From the head the parameters are argument_3 to argument_0, alternating between pointer
        // to int and unsigned long.
        for (int a = 0; a < 4; ++a)
          args = Omb_List_cons<Omb_Absyn_funarg_t>(
              Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(
                  V("argument_" + std::to_string(a)), noq(), a % 2 ? ptr(Omb_Absyn_sint_type) : Omb_Absyn_ulong_type),
              args);
        type_t ft = Omb_Absyn_function_type(nullptr, nullptr, noq(), ptr(Omb_Absyn_char_type), args, false, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // A prototype is a variable declaration whose type is a function type; it has no
        // initialiser, hence the null.
        d = Omb_Absyn_new_decl(
            Omb_Absyn_mk<Omb_Absyn_Var_d>(Omb_Absyn_new_vardecl(0, local("operation_" + s), ft, nullptr, nullptr)), 0);
        break;
      }
      case 3: {
        // The braces value-initialise the whole record, since only three of its fields are
        // assigned below.
        fn_info_t i{};
        i.ret_tqual = noq();
        i.ret_type = Omb_Absyn_sint_type;
        // This one node is used four times in the body below, so the statement is a graph with a
        // shared leaf and not a strict tree.
        exp_t x = Omb_Absyn_var_exp(local("x"), 0);
        i.args = Omb_List_list<Omb_Absyn_funarg_t>(
            Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(V("x"), noq(), Omb_Absyn_sint_type));
        // For k = 3 this is: if (x > 3) return x * 2; else return x + x * 3.
        stmt_t body = Omb_Absyn_ifthenelse_stmt(
            Omb_Absyn_gt_exp(x, num(k), 0), Omb_Absyn_return_stmt(Omb_Absyn_times_exp(x, num(2), 0), 0),
            Omb_Absyn_return_stmt(Omb_Absyn_add_exp(x, Omb_Absyn_times_exp(x, num(3), 0), 0), 0), 0);
        auto *fd = Omb_new<Omb_Absyn_Fndecl>(Omb_Absyn_Public, false, local("compute_" + s), body, i, nullptr, nullptr,
                                             nullptr, Omb_Absyn_Public, false);
        d = Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Fn_d>(fd), 0);
        break;
      }
      default: {
        list_t<exp_t> es = nullptr;
        // The 24 elements must match the array bound num(24) below. For k = 4 the initialiser runs
        // from 27 down to 4.
        for (int e = 0; e < 24; ++e) es = Omb_List_cons<exp_t>(num(k + e), es);
        type_t t = Omb_Absyn_array_type(Omb_Absyn_sint_type, noq(), num(24), Omb_Absyn_false_type, 0);
        d = Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(Omb_Absyn_new_vardecl(
                                   0, local("table_" + s), t, Omb_Absyn_array_exp(es, 0), nullptr)),
                               0);
        break;
      }
    }
    ds = Omb_List_cons<decl_t>(d, ds);
  }
  return ds;
}

// Tests the bound before reading, so a string with no zero within its size stops at s.size(). An
// empty string gives 0.
std::size_t length(string_t s) {
  std::size_t n = 0;
  while (n < s.size() && s.curr[n]) ++n;
  return n;
}

// The whole list as one string at width 72, the string entry the front end uses.
void BM_DeclListToString(benchmark::State &state) {
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  // The list is built before the loop, so its cost is not timed and each pass prints the same
  // declarations.
  list_t<decl_t> ds = make_decls(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    string_t s = Omb_Absynpp_decllist2string(ds);
    // Adds up over all iterations, so the total goes to SetBytesProcessed as it is, without
    // multiplying by the iteration count.
    bytes += length(s);
    benchmark::DoNotOptimize(s.curr);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
// Two sizes ten times apart show whether throughput holds as the list grows.
BENCHMARK(BM_DeclListToString)->Arg(500)->Arg(5000);

// Each declaration on its own at width 50, as the documentation tool lays them out.
void BM_EachDeclAtWidth50(benchmark::State &state) {
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  // A global switch of the printer, set for this benchmark alone and put back to 0 after the loop
  // so that benchmarks run later in the process are not affected.
  Omb_Absynpp_print_for_ombdoc = 1;
  list_t<decl_t> ds = make_decls(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (list_t<decl_t> p = ds; p; p = p->tl) {
      string_t s = Omb_PP_string_of_doc(Omb_Absynpp_decl2doc(p->hd), 50);
      bytes += length(s);
      benchmark::DoNotOptimize(s.curr);
    }
  }
  Omb_Absynpp_print_for_ombdoc = 0;
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_EachDeclAtWidth50)->Arg(5000);

// The whole list written to a file, without joining.
void BM_DeclListToFile(benchmark::State &state) {
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  list_t<decl_t> ds = make_decls(static_cast<int>(state.range(0)));
  file_t f = Omb_fopen(Omb_lit("/dev/null"), Omb_lit("w"));
  // The output size is measured once, outside the timed loop, from the joined string plus one byte
  // for each declaration.
  std::size_t bytes = length(Omb_Absynpp_decllist2string(ds)) + static_cast<std::size_t>(state.range(0));
  for (auto _ : state) Omb_Absynpp_decllist2file(ds, f);
  Omb_fclose(f);
  // Here bytes is the size of a single pass, so it is multiplied by the iterations, unlike in the
  // two benchmarks above.
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_DeclListToFile)->Arg(5000);

}  // namespace

int main(int argc, char **argv) {
  // The runtime and its streams are set up before any benchmark body runs, since those bodies
  // allocate nodes and open files through them.
  Omb_Runtime_init();
  Omb_File_bind_std_streams();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
