// Attributes: the attribute family of declarations, fields and function types; parsing, comparison, merging and placement checks.
#pragma once

#include "absyn.h"

// ---------------------------------------------------------------------------
// The family

struct Omb_Atts_Attribute {
  // The tag tells which struct below a record really is. The base has no virtual functions, so
  // dynamic_cast cannot be used; code must compare tag with a struct's tag_value before casting to
  // it and reading its fields.
  int tag;
};

enum Omb_Atts_FormatType : int { Omb_Atts_Printf_ft = 0, Omb_Atts_Scanf_ft = 1 };
using format_type_t = Omb_Atts_FormatType;

// The tag values run from 0 to 27 without gaps or repeats. A new variant needs a number of its
// own, since two variants with the same tag_value could not be told apart.
struct Omb_Atts_Regparm_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 0;
  int n;
};
struct Omb_Atts_Stdcall_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 1;
};
struct Omb_Atts_Cdecl_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 2;
};
struct Omb_Atts_Fastcall_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 3;
};
struct Omb_Atts_Noreturn_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 4;
};
struct Omb_Atts_Const_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 5;
};
// Both forms of the attribute carry tag 6, so the tag alone does not show whether there is an
// expression; test e before using it.
struct Omb_Atts_Aligned_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 6;
  exp_opt_t e;  // NULL for a bare "aligned"
};
struct Omb_Atts_Packed_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 7;
};
struct Omb_Atts_Section_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 8;
  string_t name;
};
struct Omb_Atts_Nocommon_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 9;
};
struct Omb_Atts_Shared_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 10;
};
struct Omb_Atts_Unused_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 11;
};
struct Omb_Atts_Weak_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 12;
};
struct Omb_Atts_Dllimport_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 13;
};
struct Omb_Atts_Dllexport_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 14;
};
struct Omb_Atts_No_instrument_function_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 15;
};
struct Omb_Atts_Constructor_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 16;
};
struct Omb_Atts_Destructor_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 17;
};
struct Omb_Atts_No_check_memory_usage_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 18;
};
// The record only holds the three values. Nothing in it ties the two indices to each other or to
// the number of parameters, so a range check has to be made where the function type is known.
struct Omb_Atts_Format_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 19;
  format_type_t ft;
  int format_index;     // the format-string parameter
  int first_arg_index;  // the first checked parameter
};
// This variant and the next two each declare their own i, which is not part of the base. Code that
// handles all three still has to cast to the matching struct for each tag.
struct Omb_Atts_Initializes_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 20;
  int i;
};
struct Omb_Atts_Noliveunique_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 21;
  int i;
};
struct Omb_Atts_Consume_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 22;
  int i;
};
struct Omb_Atts_Pure_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 23;
};
struct Omb_Atts_Mode_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 24;
  string_t mode;
};
struct Omb_Atts_Alias_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 25;
  string_t name;
};
struct Omb_Atts_Always_inline_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 26;
};
struct Omb_Atts_No_throw_att : Omb_Atts_Attribute {
  static constexpr int tag_value = 27;
};

// Shared records of the variants without fields, and the bare "aligned".
extern Omb_Atts_Stdcall_att Omb_Atts_Stdcall_att_val;
// These records are single objects and are not const, so a write to one is seen by everything that
// refers to it. Variants whose fields differ from use to use, such as Section_att or Format_att,
// have no shared record.
extern Omb_Atts_Cdecl_att Omb_Atts_Cdecl_att_val;
extern Omb_Atts_Fastcall_att Omb_Atts_Fastcall_att_val;
extern Omb_Atts_Noreturn_att Omb_Atts_Noreturn_att_val;
extern Omb_Atts_Const_att Omb_Atts_Const_att_val;
// This one stands only for "aligned" without an expression. An attribute with an expression needs
// a record of its own, because setting e here would change every bare use as well.
extern Omb_Atts_Aligned_att Omb_Atts_Aligned_att_val;
extern Omb_Atts_Packed_att Omb_Atts_Packed_att_val;
extern Omb_Atts_Nocommon_att Omb_Atts_Nocommon_att_val;
extern Omb_Atts_Shared_att Omb_Atts_Shared_att_val;
extern Omb_Atts_Unused_att Omb_Atts_Unused_att_val;
extern Omb_Atts_Weak_att Omb_Atts_Weak_att_val;
extern Omb_Atts_Dllimport_att Omb_Atts_Dllimport_att_val;
extern Omb_Atts_Dllexport_att Omb_Atts_Dllexport_att_val;
extern Omb_Atts_No_instrument_function_att Omb_Atts_No_instrument_function_att_val;
extern Omb_Atts_Constructor_att Omb_Atts_Constructor_att_val;
extern Omb_Atts_Destructor_att Omb_Atts_Destructor_att_val;
extern Omb_Atts_No_check_memory_usage_att Omb_Atts_No_check_memory_usage_att_val;
extern Omb_Atts_Pure_att Omb_Atts_Pure_att_val;
extern Omb_Atts_Always_inline_att Omb_Atts_Always_inline_att_val;
extern Omb_Atts_No_throw_att Omb_Atts_No_throw_att_val;

// ---------------------------------------------------------------------------
// Parsing attributes written in source

attribute_t Omb_Atts_bad_attribute(seg_t loc);
attribute_t Omb_Atts_parse_nullary_att(seg_t loc, string_t s);
int Omb_Atts_exp2int(seg_t loc, exp_t e);
string_t Omb_Atts_exp2string(seg_t loc, exp_t e);
// The two positions have the same type, so swapping them still compiles: the attribute's comes
// first, just before its name, and the argument's comes just before e.
attribute_t Omb_Atts_parse_unary_att(seg_t aloc, string_t s, seg_t eloc, exp_t e);
// Two positions, two strings and two ints stand side by side here, so the compiler catches no swap
// within a pair. The attribute name precedes the format name, and the format-string index precedes
// the first checked argument.
attribute_t Omb_Atts_parse_format_att(seg_t loc, seg_t unused_loc, string_t s, string_t ft, int format_index,
                                      int first_arg_index);

// ---------------------------------------------------------------------------
// Comparison, lists and classes

int Omb_Atts_attribute_case_number(attribute_t a);
int Omb_Atts_attribute_cmp(attribute_t a, attribute_t b);
bool Omb_Atts_equal_att(attribute_t a, attribute_t b);
bool Omb_Atts_same_atts(attributes_t a, attributes_t b);
bool Omb_Atts_is_regparm0_att(attribute_t a);
bool Omb_Atts_equiv_fn_atts(attributes_t a, attributes_t b);
bool Omb_Atts_sub_attributes(attributes_t a, attributes_t b);
attributes_t Omb_Atts_merge_attributes(attributes_t a, attributes_t b);
bool Omb_Atts_fntype_att(attribute_t a);
attributes_t Omb_Atts_atts2c(attributes_t atts);
bool Omb_Atts_is_noreturn_fn_type(type_t t);
// Moves the function-type attributes of atts into t's function type; returns the others, reversed.
attributes_t Omb_Atts_transfer_fn_type_atts(type_t t, attributes_t atts);

// ---------------------------------------------------------------------------
// Placement checks (errors are reported and checking goes on)

void Omb_Atts_check_fndecl_atts(seg_t loc, attributes_t atts, bool allow_fn_type_atts);
// Like the other void checks here, this gives the caller no result to test; a bad placement shows
// only in the errors reported at loc.
void Omb_Atts_check_variable_atts(seg_t loc, vardecl_t vd, attributes_t atts);
void Omb_Atts_check_field_atts(seg_t loc, var_t fn, attributes_t atts);
void Omb_Atts_fnTypeAttsOK(seg_t loc, type_t t);
// Unlike its neighbours this check returns a result, so a caller can skip work that relies on i
// being in range for nargs parameters.
bool Omb_Atts_fnTypeAttsRangeOK(seg_t loc, int i, int nargs, attribute_t att);
// Each pair joins a list of parameter numbers with a string, so both sides of a clash on i can be
// named in one call.
void Omb_Atts_fnTypeAttsOverlap(seg_t loc, int i, Omb_Core_pair<list_t<int>, string_t> a,
                                Omb_Core_pair<list_t<int>, string_t> b);
