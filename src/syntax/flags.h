// Global flags: the process-wide switches and limits of the front end, and the setters of the last pass to run.
#pragma once

// Switches and limits, read directly by the stages.
extern int Omb_Flags_no_merge;
extern int Omb_Flags_stop_after_pass;  // 0 preprocess, 1 parse, 3 current region, 4 type check, 6 flow, 14 to C, 16 all
extern int Omb_Flags_allpaths;
extern int Omb_Flags_max_vc_summary;
extern int Omb_Flags_max_vc_paths;
extern int Omb_Flags_max_vc_term_size;
extern int Omb_Flags_verbose;
extern int Omb_Flags_compile_for_boot;
extern int Omb_Flags_warn_alias_coerce;
extern int Omb_Flags_warn_region_coerce;
extern int Omb_Flags_tovc_r;
extern int Omb_Flags_c_compiler;
extern int Omb_Flags_porting_c_code;
extern int Omb_Flags_no_regions;
extern int Omb_Flags_no_reaps;
extern int Omb_Flags_infstats;
extern int Omb_Flags_override_fat;
extern int Omb_Flags_resolve;
extern int Omb_Flags_interproc;
extern int Omb_Flags_tags;
extern int Omb_Flags_no_register;
extern int Omb_Flags_noexpand_r;
extern int Omb_Flags_warn_bounds_checks;
extern int Omb_Flags_warn_all_null_deref;
extern int Omb_Flags_warn_override;
extern int Omb_Flags_warn_lose_unique;
extern int Omb_Flags_tc_aggressive_warn;
extern int Omb_Flags_print_parser_state_and_token;
extern int Omb_Flags_debug_assn;
extern int Omb_Flags_print_unprovable;
extern int Omb_Flags_warn_assert;

// Turns every optional warning on.
void Omb_Flags_set_all_warnings();

// Lower the last pass to run; the earliest pass asked for wins.
void Omb_Flags_set_cpponly();
void Omb_Flags_set_parseonly();
void Omb_Flags_set_crgnonly();
void Omb_Flags_set_tconly();
void Omb_Flags_set_cfonly();
void Omb_Flags_set_toconly();
