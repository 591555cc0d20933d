// Global flags: defaults and the pass setters.
#include <gtest/gtest.h>

#include "child.h"
#include "flags.h"

TEST(Flags, Defaults) {
  EXPECT_EQ(Omb_Flags_no_merge, 1);
  EXPECT_EQ(Omb_Flags_stop_after_pass, 16);
  EXPECT_EQ(Omb_Flags_allpaths, 1);
  EXPECT_EQ(Omb_Flags_max_vc_summary, 500);
  EXPECT_EQ(Omb_Flags_max_vc_paths, 33);
  EXPECT_EQ(Omb_Flags_max_vc_term_size, 100000);
  // One sum checks five flags at once: with no negative values among them, a single flag that is
  // on makes it nonzero.
  EXPECT_EQ(Omb_Flags_verbose + Omb_Flags_c_compiler + Omb_Flags_resolve + Omb_Flags_interproc + Omb_Flags_no_regions,
            0);
}

TEST(Flags, PassSettersOnlyLower) {
  struct Case {
    void (*first)();
    void (*second)();
    int want;
  };
  // The wanted value is the lower of the two stops, whatever the order: Omb_Flags_set_cpponly
  // gives 0, and the later Omb_Flags_set_toconly, worth 14, does not raise it.
  const Case cases[] = {
      {Omb_Flags_set_tconly, Omb_Flags_set_parseonly, 1}, {Omb_Flags_set_parseonly, Omb_Flags_set_tconly, 1},
      {Omb_Flags_set_toconly, Omb_Flags_set_toconly, 14}, {Omb_Flags_set_cfonly, Omb_Flags_set_crgnonly, 3},
      {Omb_Flags_set_cpponly, Omb_Flags_set_toconly, 0},
  };
  for (const Case &c : cases) {
    // The flag is global and the setters do not raise it, so each pair needs its own process to
    // start from the default 16.
    ChildResult r = run_in_child([&] {
      c.first();
      c.second();
      return Omb_Flags_stop_after_pass;
    });
    EXPECT_EQ(r.status, c.want);
  }
}

TEST(Flags, AllWarnings) {
  ChildResult r = run_in_child([] {
    Omb_Flags_set_all_warnings();
    int on = Omb_Flags_warn_bounds_checks + Omb_Flags_warn_all_null_deref + Omb_Flags_warn_lose_unique +
             Omb_Flags_warn_alias_coerce + Omb_Flags_warn_region_coerce + Omb_Flags_tc_aggressive_warn +
             Omb_Flags_warn_override + Omb_Flags_warn_assert;
    int off = Omb_Flags_verbose + Omb_Flags_print_unprovable + Omb_Flags_debug_assn;
    // Packs two counts into one exit status: the eight warning flags at 1 give 8 * 10, and a
    // single stray flag among the other three would make it 81.
    return on * 10 + off;
  });
  EXPECT_EQ(r.status, 80);
}
