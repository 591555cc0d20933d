// Global flags: the process-wide switches and limits of the front end, and the setters of the last pass to run.
#include "flags.h"

// Holds the defaults of plain global ints that the stages read directly, and the functions that
// change them in groups. One function raises the warning switches together, while the pass setters
// all go through stop_after, which can lower the last pass but not raise it. Their order therefore
// does not matter.
int Omb_Flags_no_merge = 1;
int Omb_Flags_stop_after_pass = 16;
int Omb_Flags_allpaths = 1;
int Omb_Flags_max_vc_summary = 500;
int Omb_Flags_max_vc_paths = 33;
int Omb_Flags_max_vc_term_size = 100000;
int Omb_Flags_verbose = 0;
int Omb_Flags_compile_for_boot = 0;
int Omb_Flags_warn_alias_coerce = 0;
int Omb_Flags_warn_region_coerce = 0;
int Omb_Flags_tovc_r = 0;
int Omb_Flags_c_compiler = 0;
int Omb_Flags_porting_c_code = 0;
int Omb_Flags_no_regions = 0;
int Omb_Flags_no_reaps = 0;
int Omb_Flags_infstats = 0;
int Omb_Flags_override_fat = 0;
int Omb_Flags_resolve = 0;
int Omb_Flags_interproc = 0;
int Omb_Flags_tags = 0;
int Omb_Flags_no_register = 0;
int Omb_Flags_noexpand_r = 0;
int Omb_Flags_warn_bounds_checks = 0;
int Omb_Flags_warn_all_null_deref = 0;
int Omb_Flags_warn_override = 0;
int Omb_Flags_warn_lose_unique = 0;
int Omb_Flags_tc_aggressive_warn = 0;
int Omb_Flags_print_parser_state_and_token = 0;
int Omb_Flags_debug_assn = 0;
int Omb_Flags_print_unprovable = 0;
int Omb_Flags_warn_assert = 0;

// Only sets switches to 1 and clears none. A new warning flag has to be added here by hand to be
// covered.
void Omb_Flags_set_all_warnings() {
  Omb_Flags_warn_bounds_checks = 1;
  Omb_Flags_warn_all_null_deref = 1;
  Omb_Flags_warn_lose_unique = 1;
  Omb_Flags_warn_alias_coerce = 1;
  Omb_Flags_warn_region_coerce = 1;
  Omb_Flags_tc_aggressive_warn = 1;
  Omb_Flags_warn_override = 1;
  Omb_Flags_warn_assert = 1;
}

namespace {
void stop_after(int pass) {
  // From the default 16, asking for 6 and then 4 leaves 4; asking for 4 and then 6 leaves 4 too.
  if (pass < Omb_Flags_stop_after_pass) Omb_Flags_stop_after_pass = pass;
}
}  // namespace

void Omb_Flags_set_cpponly() { stop_after(0); }
void Omb_Flags_set_parseonly() { stop_after(1); }
void Omb_Flags_set_crgnonly() { stop_after(3); }
void Omb_Flags_set_tconly() { stop_after(4); }
void Omb_Flags_set_cfonly() { stop_after(6); }
void Omb_Flags_set_toconly() { stop_after(14); }
