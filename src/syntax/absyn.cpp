// Syntax tree: the shared records, the constructors, compression of types, queries and walkers.
#include "absyn.h"

#include <cstdint>
#include <cstdio>

#include "hashtable.h"
#include "kinds.h"
#include "list.h"
#include "solverif.h"
#include "string.h"
#include "warn.h"

#include "evexp.h"

namespace {

// ---------------------------------------------------------------------------
// Small constructors of names, expressions, statements and types

var_t new_var(const char *s) { return Omb_new<string_t>(Omb_strdup(Omb_cstring(s))); }

// The type slot starts out null, to be filled later, for instance by Omb_Absyn_thin_bounds_int.
// The annotation is the one shared empty record, so attaching information to an expression means
// pointing its annotation at another record and never writing into the shared one.
exp_t mk_exp(raw_exp_t r, seg_t loc) { return Omb_new<Omb_Absyn_Exp>(nullptr, r, loc, &Omb_Absyn_EmptyAnnot_val); }

// Like mk_exp, this points a new statement at the shared empty annotation. The raw node r may
// itself be shared, as with the skip and break records below; only the wrapper with its location
// is new for each call.
stmt_t mk_stmt(raw_stmt_t r, seg_t loc) { return Omb_new<Omb_Absyn_Stmt>(r, loc, &Omb_Absyn_EmptyAnnot_val); }

// A constructor without arguments is still wrapped in an AppType whose argument list is null, so
// code that inspects types can test con->tag the same way for int, void or an enum as for
// constructors with arguments.
type_t app0(tycon_t c) { return Omb_Absyn_mk<Omb_Absyn_AppType>(c, static_cast<types_t>(nullptr)); }
type_t app1(tycon_t c, type_t a) { return Omb_Absyn_mk<Omb_Absyn_AppType>(c, Omb_List_list<type_t>(a)); }

}  // namespace

// ---------------------------------------------------------------------------
// Shared records

const Omb_Absyn_EmptyAnnot Omb_Absyn_EmptyAnnot_val;

// Reports a node whose tag is not the one the reader expected. It leaves by throwing, so callers
// such as Omb_Absyn_binding2qvar need no return after it. The walkers pass -1 as the wanted
// variant, because there no single variant was expected.
void Omb_Absyn_bad_variant(int tag, int wanted) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "tree node of variant %d read as variant %d", tag, wanted);
  // buf lives on the stack and is gone once the exception propagates, so the message is copied
  // before it is put into the exception.
  throw Omb_Core_Impossible(Omb_strdup(Omb_cstring(buf)));
}

const nmspace_t Omb_Absyn_Loc_n = {Omb_Absyn_Loc_n_tag, nullptr};
// The relative namespace with an empty path: a plain name with no qualification written.
// Omb_Absyn_aggregate_type uses it for struct and union names given as bare text.
const nmspace_t Omb_Absyn_rel_ns_null = {Omb_Absyn_Rel_n_tag, nullptr};

namespace {
char exn_text[] = "exn";
// The three pointers are the current position, the base and the end. sizeof counts the terminating
// NUL, so this string is 4 bytes long although its text has 3 characters; Omb_Absyn_hash_qvar cuts
// at the NUL for that reason.
string_t exn_string = {exn_text, exn_text, exn_text + sizeof exn_text};
// The record is built statically, with the absolute namespace and a null path, so the name is
// usable without a call to make it first. Omb_Absyn_exn_tud puts this very record into the
// declaration it builds.
Omb_Absyn_Qvar exn_name_record = {{Omb_Absyn_Abs_n_tag, nullptr}, &exn_string};
}  // namespace
qvar_t Omb_Absyn_exn_name = &exn_name_record;

// These constructors carry nothing but their tag, so one static record of each serves the whole
// program. What distinguishes two uses is the argument list of the AppType around them, as in
// app1(&Omb_Absyn_TagCon_val, t).
Omb_Absyn_RgnHandleCon Omb_Absyn_RgnHandleCon_val = {{Omb_Absyn_RgnHandleCon::tag_value}};
Omb_Absyn_AqualHandleCon Omb_Absyn_AqualHandleCon_val = {{Omb_Absyn_AqualHandleCon::tag_value}};
Omb_Absyn_AqualVarCon Omb_Absyn_AqualVarCon_val = {{Omb_Absyn_AqualVarCon::tag_value}};
Omb_Absyn_TagCon Omb_Absyn_TagCon_val = {{Omb_Absyn_TagCon::tag_value}};
Omb_Absyn_RgnsCon Omb_Absyn_RgnsCon_val = {{Omb_Absyn_RgnsCon::tag_value}};
Omb_Absyn_ThinCon Omb_Absyn_ThinCon_val = {{Omb_Absyn_ThinCon::tag_value}};
Omb_Absyn_JoinCon Omb_Absyn_JoinCon_val = {{Omb_Absyn_JoinCon::tag_value}};
Omb_Absyn_AqualsCon Omb_Absyn_AqualsCon_val = {{Omb_Absyn_AqualsCon::tag_value}};

// Defines three linked objects for a type without arguments: the constructor record, an AppType
// around it with a null argument list, and the global pointer that other code uses. For stem sint
// these are Omb_Absyn_sint_cval, Omb_Absyn_sint_tval and Omb_Absyn_sint_type. The extra macro
// arguments become the constructor's fields after its tag; the ## before __VA_ARGS__ removes the
// comma when there are none, as for VoidCon.
#define OMB_ABSYN_DEF_TYPE(stem, name, con, ...)                                                                   \
  Omb_Absyn_##con Omb_Absyn_##stem##_cval = {{Omb_Absyn_##con::tag_value}, ##__VA_ARGS__};                         \
  Omb_Absyn_AppType Omb_Absyn_##stem##_tval = {{Omb_Absyn_AppType::tag_value}, &Omb_Absyn_##stem##_cval, nullptr}; \
  type_t Omb_Absyn_##name = &Omb_Absyn_##stem##_tval
OMB_ABSYN_DEF_TYPE(void, void_type, VoidCon);
OMB_ABSYN_DEF_TYPE(heap_rgn, heap_rgn_type, HeapCon);
OMB_ABSYN_DEF_TYPE(unique_rgn_shorthand, unique_rgn_shorthand_type, UniqueCon);
OMB_ABSYN_DEF_TYPE(refcnt_rgn_shorthand, refcnt_rgn_shorthand_type, RefCntCon);
OMB_ABSYN_DEF_TYPE(true, true_type, TrueCon);
OMB_ABSYN_DEF_TYPE(false, false_type, FalseCon);
OMB_ABSYN_DEF_TYPE(fat_bound, fat_bound_type, FatCon);
// The empty effect is a join of nothing: JoinCon with a null argument list. Omb_Absyn_join_eff
// takes the constructor out of this record, so an empty and a non-empty join share the same
// constructor node.
OMB_ABSYN_DEF_TYPE(empty_effect, empty_effect, JoinCon);
// The number stored in the four qualifier constants, 0 to 3, is the same number that
// Omb_Absyn_aqual_constant takes. A change to one of them has to be made in both places.
OMB_ABSYN_DEF_TYPE(al_qual, al_qual_type, AqualsConstCon, 0);
OMB_ABSYN_DEF_TYPE(un_qual, un_qual_type, AqualsConstCon, 1);
OMB_ABSYN_DEF_TYPE(rc_qual, rc_qual_type, AqualsConstCon, 2);
OMB_ABSYN_DEF_TYPE(rtd_qual, rtd_qual_type, AqualsConstCon, 3);
// Five sizes times three signs, signed, unsigned and unspecified. Omb_Absyn_int_type picks from
// exactly these fifteen pointers, so a size added here also needs a row in its table.
OMB_ABSYN_DEF_TYPE(schar, schar_type, IntCon, Omb_Absyn_Signed, Omb_Absyn_Char_sz);
OMB_ABSYN_DEF_TYPE(uchar, uchar_type, IntCon, Omb_Absyn_Unsigned, Omb_Absyn_Char_sz);
OMB_ABSYN_DEF_TYPE(char, char_type, IntCon, Omb_Absyn_None, Omb_Absyn_Char_sz);
OMB_ABSYN_DEF_TYPE(sshort, sshort_type, IntCon, Omb_Absyn_Signed, Omb_Absyn_Short_sz);
OMB_ABSYN_DEF_TYPE(ushort, ushort_type, IntCon, Omb_Absyn_Unsigned, Omb_Absyn_Short_sz);
OMB_ABSYN_DEF_TYPE(nshort, nshort_type, IntCon, Omb_Absyn_None, Omb_Absyn_Short_sz);
OMB_ABSYN_DEF_TYPE(sint, sint_type, IntCon, Omb_Absyn_Signed, Omb_Absyn_Int_sz);
OMB_ABSYN_DEF_TYPE(uint, uint_type, IntCon, Omb_Absyn_Unsigned, Omb_Absyn_Int_sz);
OMB_ABSYN_DEF_TYPE(nint, nint_type, IntCon, Omb_Absyn_None, Omb_Absyn_Int_sz);
OMB_ABSYN_DEF_TYPE(slong, slong_type, IntCon, Omb_Absyn_Signed, Omb_Absyn_Long_sz);
OMB_ABSYN_DEF_TYPE(ulong, ulong_type, IntCon, Omb_Absyn_Unsigned, Omb_Absyn_Long_sz);
OMB_ABSYN_DEF_TYPE(nlong, nlong_type, IntCon, Omb_Absyn_None, Omb_Absyn_Long_sz);
OMB_ABSYN_DEF_TYPE(slonglong, slonglong_type, IntCon, Omb_Absyn_Signed, Omb_Absyn_LongLong_sz);
OMB_ABSYN_DEF_TYPE(ulonglong, ulonglong_type, IntCon, Omb_Absyn_Unsigned, Omb_Absyn_LongLong_sz);
OMB_ABSYN_DEF_TYPE(nlonglong, nlonglong_type, IntCon, Omb_Absyn_None, Omb_Absyn_LongLong_sz);
// The stored number is the kind that Omb_Absyn_gen_float_type switches on: 0 for float, 1 for
// double, 2 for long double.
OMB_ABSYN_DEF_TYPE(float, float_type, FloatCon, 0);
OMB_ABSYN_DEF_TYPE(double, double_type, FloatCon, 1);
OMB_ABSYN_DEF_TYPE(long_double, long_double_type, FloatCon, 2);
#undef OMB_ABSYN_DEF_TYPE

// Constant nodes handed out again and again: Omb_Absyn_null_exp, Omb_Absyn_signed_int_exp and
// Omb_Absyn_uint_exp wrap them in a new expression per call. Many expressions therefore point at
// the same raw node, and a pass that wants to change one of them must replace the expression's raw
// pointer and leave the node as it is.
Omb_Absyn_Const_e Omb_Absyn_null_const_val = {{Omb_Absyn_Const_e::tag_value},
                                              {Omb_Absyn_Null_c_tag, Omb_Absyn_Signed, 0, 0, 0, 0, {}, 0}};
Omb_Absyn_Const_e Omb_Absyn_szero_const_val = {{Omb_Absyn_Const_e::tag_value},
                                               {Omb_Absyn_Int_c_tag, Omb_Absyn_Signed, 0, 0, 0, 0, {}, 0}};
Omb_Absyn_Const_e Omb_Absyn_sone_const_val = {{Omb_Absyn_Const_e::tag_value},
                                              {Omb_Absyn_Int_c_tag, Omb_Absyn_Signed, 0, 0, 1, 0, {}, 0}};
Omb_Absyn_Const_e Omb_Absyn_uzero_const_val = {{Omb_Absyn_Const_e::tag_value},
                                               {Omb_Absyn_Int_c_tag, Omb_Absyn_Unsigned, 0, 0, 0, 0, {}, 0}};
Omb_Absyn_Const_e Omb_Absyn_uone_const_val = {{Omb_Absyn_Const_e::tag_value},
                                              {Omb_Absyn_Int_c_tag, Omb_Absyn_Unsigned, 0, 0, 1, 0, {}, 0}};

// Statements, patterns and declarations without fields of their own need no allocation for the raw
// part. Their location lives in the wrapper made by mk_stmt and its like, so sharing these records
// loses nothing.
Omb_Absyn_Skip_s Omb_Absyn_Skip_s_val = {{Omb_Absyn_Skip_s::tag_value}};
Omb_Absyn_Break_s Omb_Absyn_Break_s_val = {{Omb_Absyn_Break_s::tag_value}};
Omb_Absyn_Continue_s Omb_Absyn_Continue_s_val = {{Omb_Absyn_Continue_s::tag_value}};
Omb_Absyn_Wild_p Omb_Absyn_Wild_p_val = {{Omb_Absyn_Wild_p::tag_value}};
Omb_Absyn_Null_p Omb_Absyn_Null_p_val = {{Omb_Absyn_Null_p::tag_value}};
Omb_Absyn_Porton_d Omb_Absyn_Porton_d_val = {{Omb_Absyn_Porton_d::tag_value}};
Omb_Absyn_Portoff_d Omb_Absyn_Portoff_d_val = {{Omb_Absyn_Portoff_d::tag_value}};
Omb_Absyn_Sarquelon_d Omb_Absyn_Sarquelon_d_val = {{Omb_Absyn_Sarquelon_d::tag_value}};
Omb_Absyn_Sarqueloff_d Omb_Absyn_Sarqueloff_d_val = {{Omb_Absyn_Sarqueloff_d::tag_value}};

// The target C library's wchar_t: a signed long, 4 bytes.
int Sizeof_wchar_t = 4;
// Zero means signed. Omb_Absyn_wchar_type reads this together with the size at each call, so a
// change of either takes effect for types asked for afterwards, while types already built keep the
// old choice.
int Wchar_t_unsigned = 0;

// The next number for a constraint variable. It starts at 3 because 1 and 2 are given to the
// constants made by Omb_Absyn_fatconst and Omb_Absyn_thinconst.
int Omb_Absyn_cvar_index = 3;

namespace {
// The number of the next inference variable. Omb_Absyn_new_evar is what advances it.
int evar_counter = 0;
}

// Starts numbering afresh, so that a further run gives its variables the same numbers as the
// first. The constraint counter returns to 3 and not to 0: the two constants numbered 1 and 2 are
// kept in function statics and outlive the reset.
void Omb_Absyn_reset_counters() {
  evar_counter = 0;
  Omb_Absyn_cvar_index = 3;
}

// ---------------------------------------------------------------------------
// Positions of datatype fields

namespace {

// For each datatype with many fields whose positions were asked, the position
// of the first field of each name, and the list it was found in.
struct FieldPositions {
  // The first cell of the list that was indexed. Comparing this pointer with the declaration's
  // present list is how a replaced list is noticed.
  list_t<datatypefield_t> fields;
  hashtable_t<qvar_t, int> first;
};
// Null until a datatype with at least sixteen fields is first asked about, and null again after
// Omb_Absyn_reset_field_positions. The keys are the declarations' addresses, not their names.
hashtable_t<datatypedecl_t, FieldPositions *> field_positions = nullptr;

int decl_cmp(datatypedecl_t a, datatypedecl_t b) { return Omb_Core_ptrcmp(a, b); }
// The shift discards the low four address bits, which carry no information for objects placed at
// multiples of 16 bytes and would otherwise crowd the entries into a few buckets.
int decl_hash(datatypedecl_t d) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(d) >> 4); }

// Datatypes with fewer fields are walked: a table would cost more.
constexpr int indexed_field_count = 16;

// Counts no further than needed: it stops at the sixteenth field, so asking costs little even for
// a very long list. A list of 15 fields gives false, one of 16 gives true, and an empty one gives
// false.
bool has_many_fields(list_t<datatypefield_t> fs) {
  for (int n = 0; fs; fs = fs->tl)
    if (++n >= indexed_field_count) return true;
  return false;
}

// Gives the position counted from 0 of the first field with this name, or -1 when there is none.
// The table built by Omb_Absyn_datatype_field_position has to agree with it, so it too keeps the
// first of several equal names.
int position_by_walk(list_t<datatypefield_t> fields, qvar_t name) {
  int i = 0;
  for (list_t<datatypefield_t> fs = fields; fs; fs = fs->tl, ++i)
    if (Omb_Absyn_qvar_cmp(fs->hd->name, name) == 0) return i;
  return -1;
}

}  // namespace

// Pattern checking and check insertion ask for the position of every case of
// a switch, so a large datatype's positions are found by one walk and kept by
// name. A list that has gained fields at its end since still gives the same
// first positions; one that starts elsewhere is indexed again; a name the
// table does not know is looked for by a walk.
int Omb_Absyn_datatype_field_position(datatypedecl_t tud, qvar_t name) {
  // The declaration must already have its fields: a datatype that is merely named has a null cell
  // here and fails the check. An existing cell with an empty list passes, and the walk then
  // answers -1.
  list_t<datatypefield_t> fields = Omb_check_null(tud->fields)->v;
  if (!has_many_fields(fields)) return position_by_walk(fields, name);
  if (field_positions == nullptr)
    field_positions = Omb_Hashtable_create_large<datatypedecl_t, FieldPositions *>(13, decl_cmp, decl_hash);
  // The lookup gives a pointer to the stored value, which lets the code below overwrite an
  // outdated entry in place. Nothing is inserted into field_positions between here and that write,
  // so the pointer still refers to the entry.
  FieldPositions **known = Omb_Hashtable_lookup_opt(field_positions, tud);
  FieldPositions *p = known ? *known : nullptr;
  // Two cases lead to a new index: the datatype has not been seen, or its list now starts at
  // another cell. Fields appended at the end leave the first cell unchanged and do not trigger it.
  if (p == nullptr || p->fields != fields) {
    p = Omb_new<FieldPositions>(
        fields, Omb_Hashtable_create_large<qvar_t, int>(61, Omb_Absyn_qvar_cmp, Omb_Absyn_mixed_hash_qvar));
    int i = 0;
    // A name already present is skipped, so that a repeated name keeps its earliest position. With
    // names A, B, A the table holds A at 0 and B at 1, which is also what position_by_walk
    // answers.
    for (list_t<datatypefield_t> fs = fields; fs; fs = fs->tl, ++i)
      if (Omb_Hashtable_lookup_opt(p->first, fs->hd->name) == nullptr) Omb_Hashtable_insert(p->first, fs->hd->name, i);
    if (known)
      *known = p;
    else
      Omb_Hashtable_insert(field_positions, tud, p);
  }
  if (int *i = Omb_Hashtable_lookup_opt(p->first, name)) return *i;
  // Reached for a name that is missing from the index: either it was appended after the index was
  // built or it does not exist. The walk tells the two apart, returning the position or -1. The
  // index is not extended, so such a name is walked for at each request.
  return position_by_walk(fields, name);
}

// ---------------------------------------------------------------------------
// Fields of aggregates by name

namespace {

// A field and its position in its list; {NULL, -1} for none.
struct FieldAt {
  // The two members go together: a null field is paired with position -1, so
  // Omb_Absyn_lookup_field and Omb_Absyn_field_position can both be answered from one search.
  aggrfield_t field;
  int position;
};

// A long field list asked twice or more for a name beyond its sixteenth
// field gets an index: the first field of each name, by its text. Member
// accesses, patterns and their translation ask for every field of a large
// aggregate in turn. The indexes sit in a few slots, each list in the one its
// first cell's address chooses; a list met in another's slot takes it over,
// so that lists made for one use are not kept. A list gains fields only at
// its end, which leaves the first field of every indexed name as it was; a
// name the index does not know is looked for by a walk.
struct FieldIndex {
  list_t<aggrfield_t> fields;         // the list, by its first cell
  // Counted only while there is no index, so it stays at 2 once the table has been made.
  int lookups;                        // the lookups past the sixteenth field
  hashtable_t<var_t, FieldAt> first;  // NULL until the second of them
};
constexpr int field_index_slots = 16;
// Being static, the slots start out with null lists, which match no list that reaches them:
// find_field returns before this point when a list ends within its first sixteen fields.
FieldIndex field_indexes[field_index_slots];

// position is the number of the cell l points at, not a result. It lets find_field resume in the
// middle of a list and still report positions counted from the list's start.
FieldAt walk_fields(list_t<aggrfield_t> l, int position, var_t name) {
  for (; l; l = l->tl, ++position)
    if (Omb_strptrcmp(l->hd->name, name) == 0) return {l->hd, position};
  return {nullptr, -1};
}

// The table is sized by the number of fields, which is above sixteen whenever find_field asks for
// it. As with datatypes, a repeated name keeps its first field, so the index and a walk from the
// front give the same answer.
hashtable_t<var_t, FieldAt> index_fields(list_t<aggrfield_t> fields) {
  int n = Omb_List_length(fields);
  auto t = Omb_Hashtable_create<var_t, FieldAt>(n, Omb_strptrcmp, Omb_Absyn_mixed_hash_var);
  int i = 0;
  for (list_t<aggrfield_t> l = fields; l; l = l->tl, ++i)
    if (Omb_Hashtable_lookup_opt(t, l->hd->name) == nullptr) Omb_Hashtable_insert(t, l->hd->name, FieldAt{l->hd, i});
  return t;
}

// Searches in three stages: the first sixteen fields by direct comparison, then the index for this
// list if it has one, then a walk over the rest. The stages differ only in speed; the result is
// the first field of that name, or {nullptr, -1}.
FieldAt find_field(list_t<aggrfield_t> fields, var_t name) {
  list_t<aggrfield_t> l = fields;
  int i = 0;
  for (; l != nullptr && i < indexed_field_count; l = l->tl, ++i)
    if (Omb_strptrcmp(l->hd->name, name) == 0) return {l->hd, i};
  // The list ended inside the first sixteen fields, so the name is absent. Lists of up to sixteen
  // fields always finish by this line and never occupy a slot.
  if (l == nullptr) return {nullptr, -1};
  // The slot is chosen from the address of the first cell, divided by 16 and taken modulo the
  // number of slots. Two lists can share a slot; the pointer comparison that follows keeps one
  // from being answered out of the other's index.
  FieldIndex &x = field_indexes[(reinterpret_cast<std::uintptr_t>(fields) >> 4) % field_index_slots];
  // Taking over a slot also resets the count, so the newcomer has to earn its index. If two long
  // lists are asked about alternately and share a slot, they evict each other, and the answers
  // then come from the walk at the end.
  if (x.fields != fields) x = {fields, 0, nullptr};
  // The test order matters: the count rises only while no index exists. The first deep lookup
  // makes it 1 and goes on to the walk; the second makes it 2 and builds the table, which then
  // serves that same lookup.
  if (x.first == nullptr && ++x.lookups >= 2) x.first = index_fields(fields);
  if (x.first != nullptr)
    if (FieldAt *f = Omb_Hashtable_lookup_opt(x.first, name)) return *f;
  // The walk resumes at l, the seventeenth field, with i equal to 16. The earlier fields have been
  // compared already, and starting again from the front would cost time without changing the
  // result.
  return walk_fields(l, i, name);
}

}  // namespace

// Forgets both caches of positions. They are keyed by the addresses of declarations and list
// cells, so their entries mean something only as long as those trees are in use. Nothing is lost
// but time: the next lookups build the tables again.
void Omb_Absyn_reset_field_positions() {
  field_positions = nullptr;
  for (FieldIndex &x : field_indexes) x = {nullptr, 0, nullptr};
}

// ---------------------------------------------------------------------------
// Names and qualifiers

int Omb_Absyn_strlist_cmp(list_t<var_t> l1, list_t<var_t> l2) {
  // Compares element by element, and the first difference decides. When one list is a prefix of
  // the other, the shorter comes first: {a} is before {a, b}, which is before {b}. Two empty lists
  // are equal.
  for (; l1 && l2; l1 = l1->tl, l2 = l2->tl) {
    int c = Omb_strptrcmp(l1->hd, l2->hd);
    if (c != 0) return c;
  }
  if (l1) return 1;
  if (l2) return -1;
  return 0;
}

int Omb_Absyn_varlist_cmp(list_t<var_t> l1, list_t<var_t> l2) {
  // Only a shortcut: two pointers to the same list compare equal without reading any text. Lists
  // that differ in address but agree in content still give 0 through the full comparison.
  if (l1 == l2) return 0;
  return Omb_Absyn_strlist_cmp(l1, l2);
}

namespace {
// The order of namespace kinds: Loc_n < Rel_n < Abs_n < C_n.
int ns_rank(int tag) {
  // The ranks are spelled out so that the order does not depend on the numeric values of the tags.
  // The default stands for C_n.
  switch (tag) {
    case Omb_Absyn_Loc_n_tag: return 0;
    case Omb_Absyn_Rel_n_tag: return 1;
    case Omb_Absyn_Abs_n_tag: return 2;
    default: return 3;
  }
}
}  // namespace

// Orders by the name's text first, then by the kind of namespace, then by path. Comparing the name
// first settles most unequal pairs quickly, and it fits the hash functions below, which look at
// the name alone.
int Omb_Absyn_qvar_cmp(qvar_t q1, qvar_t q2) {
  if (q1 == q2) return 0;
  int c = Omb_strptrcmp(q1->name, q2->name);
  if (c != 0) return c;
  int r1 = ns_rank(q1->ns.tag), r2 = ns_rank(q2->ns.tag);
  if (r1 != r2) return r1 < r2 ? -1 : 1;
  // For a local name the namespace carries no path to compare, so two local names with equal text
  // are equal at this point. For the other kinds the paths decide.
  if (q1->ns.tag == Omb_Absyn_Loc_n_tag) return 0;
  return Omb_Absyn_strlist_cmp(q1->ns.path, q2->ns.path);
}

// The name's bytes through its first NUL: names equal by Omb_Absyn_qvar_cmp,
// which reads a name up to its NUL, hash alike even when one lies in a
// larger buffer with other bytes past the NUL. The NUL and the zero bytes
// after it add nothing to the hash, so a name that ends its buffer, or one
// padded with zeros, hashes as the whole buffer does.
int Omb_Absyn_hash_qvar(qvar_t q) {
  string_t s = *q->name;
  // For a name of 3 characters in a 4-byte buffer n is 3, and the slice handed to the hash ends
  // before the NUL. A string with no NUL inside its bounds is passed on whole.
  std::size_t n = Omb_strlen(s);
  return Omb_Hashtable_hash_string(n < s.size() ? string_t{s.curr, s.base, s.curr + n} : s);
}

// Hashes the bytes before the NUL, which are the ones Omb_strptrcmp compares, so names with equal
// text get equal hashes wherever they are stored. The tables of fields by name depend on this.
int Omb_Absyn_mixed_hash_var(var_t name) {
  string_t s = *Omb_check_null(name);
  return static_cast<int>(Omb_Hashtable_hash_bytes(s.curr, Omb_strlen(s)));
}

// The namespace is left out, so names with the same last part but different paths fall together in
// a table. That is allowed: Omb_Absyn_qvar_cmp still tells them apart, whereas equal names must
// never hash differently.
int Omb_Absyn_mixed_hash_qvar(qvar_t q) { return Omb_Absyn_mixed_hash_var(q->name); }

// Two type variables are the same only when both name and identity agree. Variables that were both
// written with one name in different scopes are therefore distinct as soon as their identities
// differ.
int Omb_Absyn_tvar_cmp(tvar_t a, tvar_t b) {
  int c = Omb_strptrcmp(a->name, b->name);
  if (c != 0) return c;
  return a->identity - b->identity;
}

int Omb_Absyn_tvar_id(tvar_t tv) { return tv->identity; }

nmspace_t Omb_Absyn_Abs_n(list_t<var_t> path, bool C) { return {C ? Omb_Absyn_C_n_tag : Omb_Absyn_Abs_n_tag, path}; }

nmspace_t Omb_Absyn_Rel_n(list_t<var_t> path) { return {Omb_Absyn_Rel_n_tag, path}; }

// Tells whether a name counts as written with a namespace. A C_n name does even with an empty
// path; a relative or absolute one does only if its path has an element. The name exn, absolute
// with a null path, is therefore unqualified.
bool Omb_Absyn_is_qvar_qualified(qvar_t q) {
  switch (q->ns.tag) {
    case Omb_Absyn_Loc_n_tag: return false;
    case Omb_Absyn_C_n_tag: return true;
    default: return q->ns.path != nullptr;
  }
}

tqual_t Omb_Absyn_empty_tqual(seg_t loc) { return {false, false, false, false, loc}; }

// Sets both const flags: the one kept for printing and the one that counts in comparisons. The
// initialisers follow the order print_const, volatile, restrict, real_const, location, as in
// Omb_Absyn_combine_tqual.
tqual_t Omb_Absyn_const_tqual(seg_t loc) { return {true, false, false, true, loc}; }

// A qualifier is present in the result if either side has it. The location is taken from a unless
// it is 0, the value for no location, in which case b's is used; the order of the arguments
// matters for nothing else.
tqual_t Omb_Absyn_combine_tqual(tqual_t a, tqual_t b) {
  return {a.print_const || b.print_const, a.q_volatile || b.q_volatile, a.q_restrict || b.q_restrict,
          a.real_const || b.real_const, a.loc != 0 ? a.loc : b.loc};
}

// print_const and the location are left out on purpose of the comparison: they record how the
// qualifier was written, not what it means, and two qualifiers that differ only there count as
// equal.
bool Omb_Absyn_equal_tqual(tqual_t a, tqual_t b) {
  return a.q_volatile == b.q_volatile && a.q_restrict == b.q_restrict && a.real_const == b.real_const;
}

namespace {
qvar_t mk_qvar(nmspace_t ns, const char *name) { return Omb_new<Omb_Absyn_Qvar>(ns, new_var(name)); }
}  // namespace

// Made at the first call and returned from then on, so repeated calls give one and the same
// record. Comparisons by Omb_Absyn_qvar_cmp then often end at its pointer test.
qvar_t Omb_Absyn_datatype_print_arg_qvar() {
  static qvar_t q = nullptr;
  if (q == nullptr) q = mk_qvar(Omb_Absyn_Abs_n(nullptr, false), "PrintArg");
  return q;
}

qvar_t Omb_Absyn_datatype_scanf_arg_qvar() {
  static qvar_t q = nullptr;
  if (q == nullptr) q = mk_qvar(Omb_Absyn_Abs_n(nullptr, false), "ScanfArg");
  return q;
}

// The name lies in the namespace Core, unlike the two names above, whose paths are empty. Its path
// is a list with that one element.
qvar_t Omb_Absyn_uniqueaqual_qvar() {
  static qvar_t q = nullptr;
  if (q == nullptr) q = mk_qvar(Omb_Absyn_Abs_n(Omb_List_list<var_t>(new_var("Core")), false), "unique_qual");
  return q;
}

// ---------------------------------------------------------------------------
// Infos

datatype_info_t Omb_Absyn_UnknownDatatype(qvar_t name, bool is_extensible) {
  // The braces clear the whole record before the tag is set, so the bytes that the chosen variant
  // does not use hold zeros and not leftovers from the stack. The other info constructors do the
  // same.
  datatype_info_t r{};
  r.tag = Omb_Absyn_UnknownDatatype_tag;
  r.UnknownDatatype = {name, is_extensible};
  return r;
}

// Keeps the cell, not the declaration inside it. Types built from the same cell therefore share
// what it holds: if the cell is given another declaration, they all refer to the new one.
datatype_info_t Omb_Absyn_KnownDatatype(opt_t<datatypedecl_t> cell) {
  datatype_info_t r{};
  r.tag = Omb_Absyn_KnownDatatype_tag;
  r.KnownDatatype = cell;
  return r;
}

datatype_field_info_t Omb_Absyn_UnknownDatatypefield(qvar_t datatype_name, qvar_t field_name, bool is_extensible) {
  datatype_field_info_t r{};
  r.tag = Omb_Absyn_UnknownDatatypefield_tag;
  r.UnknownDatatypefield = {datatype_name, field_name, is_extensible};
  return r;
}

datatype_field_info_t Omb_Absyn_KnownDatatypefield(datatypedecl_t tud, datatypefield_t tuf) {
  datatype_field_info_t r{};
  r.tag = Omb_Absyn_KnownDatatypefield_tag;
  r.KnownDatatypefield = {tud, tuf};
  return r;
}

// tagged has three states: null when nothing was said about it, or a cell holding true or false.
// Omb_Absyn_is_nontagged_nonrequire_union_type treats null like false.
aggr_info_t Omb_Absyn_UnknownAggr(aggr_kind_t kind, qvar_t name, opt_t<bool> tagged) {
  aggr_info_t r{};
  r.tag = Omb_Absyn_UnknownAggr_tag;
  r.UnknownAggr = {kind, name, tagged};
  return r;
}

aggr_info_t Omb_Absyn_KnownAggr(opt_t<aggrdecl_t> cell) {
  aggr_info_t r{};
  r.tag = Omb_Absyn_KnownAggr_tag;
  r.KnownAggr = cell;
  return r;
}

// ---------------------------------------------------------------------------
// Type constructors

type_t Omb_Absyn_app_type(tycon_t con, Omb_bounded<type_t> args) {
  types_t l = nullptr;
  // Lists grow at the front, so the arguments are added from last to first to keep their order.
  // The index runs from size down to 1 and is lowered by one inside, because an unsigned counter
  // can never fall below 0 to end a loop that tests for it.
  for (std::size_t i = args.size(); i > 0; --i) l = Omb_List_cons(args[i - 1], l);
  return Omb_Absyn_mk<Omb_Absyn_AppType>(con, l);
}

type_t Omb_Absyn_app_type(tycon_t con, std::initializer_list<type_t> args) {
  types_t l = nullptr;
  // The same construction over iterators: it is stepped back before it is read, since end() points
  // past the last argument. An empty argument list leaves l null.
  for (auto it = args.end(); it != args.begin();) l = Omb_List_cons(*--it, l);
  return Omb_Absyn_mk<Omb_Absyn_AppType>(con, l);
}

// Nodes among the commonest of a checked program, at the granules their fields fill.
static_assert(sizeof(Omb_Absyn_Evar) == 32, "an inference variable fills two granules");
// A granule is 16 bytes here, as the three sizes show. Adding a field to one of these nodes stops
// the build at its assertion, which makes the larger size a decision instead of an accident in the
// most frequent allocations.
static_assert(sizeof(Omb_Absyn_FnCall_e) == 32, "a call fills two granules");
static_assert(sizeof(Omb_Absyn_Increment_e) == 16, "an increment fills one granule");

// The null type slot marks the variable as unsolved. Solving it means storing a type there, which
// Omb_Absyn_compress then follows. tvs is the scope cell, which may be null or come from
// Omb_Absyn_tvars_cell.
type_t Omb_Absyn_new_evar(opt_t<kind_t> k, opt_t<list_t<tvar_t>> tvs) {
  return Omb_Absyn_mk<Omb_Absyn_Evar>(evar_counter++, k, static_cast<type_opt_t>(nullptr), tvs);
}

// An empty scope gets a single static cell and costs no allocation. Since that cell is shared
// among the variables with an empty scope, it must be treated as constant; a scope with members
// gets a cell of its own.
opt_t<list_t<tvar_t>> Omb_Absyn_tvars_cell(list_t<tvar_t> tvs) {
  static Omb_Core_Opt<list_t<tvar_t>> empty_scope{nullptr};
  return tvs == nullptr ? &empty_scope : Omb_new<Omb_Core_Opt<list_t<tvar_t>>>(tvs);
}

type_t Omb_Absyn_wildtyp(opt_t<list_t<tvar_t>> tvs) { return Omb_Absyn_new_evar(Omb_Kinds_mko, tvs); }

type_t Omb_Absyn_var_type(tvar_t tv) { return Omb_Absyn_mk<Omb_Absyn_VarType>(tv); }

type_t Omb_Absyn_valueof_type(exp_t e) { return Omb_Absyn_mk<Omb_Absyn_ValueofType>(e); }

type_t Omb_Absyn_typeof_type(exp_t e) { return Omb_Absyn_mk<Omb_Absyn_TypeofType>(e); }

// Unnamed and named constraint variables draw on one counter but differ in sign: the first unnamed
// one after a reset gets -3, and a named one made next gets 4. The number alone thus tells the two
// sorts apart and never repeats between them until the reset.
type_t Omb_Absyn_cvar_type(opt_t<kind_t> k) {
  int id = -Omb_Absyn_cvar_index++;
  return Omb_Absyn_mk<Omb_Absyn_Cvar>(k, static_cast<type_opt_t>(nullptr), id, static_cast<void *>(nullptr),
                                      static_cast<const char *>(nullptr), static_cast<const char *>(nullptr), false);
}

type_t Omb_Absyn_cvar_type_name(opt_t<kind_t> k, const char *name) {
  int id = Omb_Absyn_cvar_index++;
  return Omb_Absyn_mk<Omb_Absyn_Cvar>(k, static_cast<type_opt_t>(nullptr), id, static_cast<void *>(nullptr), name,
                                      static_cast<const char *>(nullptr), false);
}

// The constraint variable that stands for the fat bound, made once. Its type slot is filled from
// the beginning, so compression leads from it to Omb_Absyn_fat_bound_type. The number 1 is outside
// the range the counter hands out.
type_t Omb_Absyn_fatconst() {
  static type_t c = nullptr;
  if (c == nullptr) {
    c = Omb_Absyn_mk<Omb_Absyn_Cvar>(Omb_Kinds_ptrbko, Omb_Absyn_fat_bound_type, 1, static_cast<void *>(nullptr),
                                     "fatconst", "constant", true);
    Omb_SolverIf_add_constant(Omb_lit("fat"), c);
  }
  return c;
}

// The counterpart for thin bounds, with number 2 and the bound of one element as its value.
// Omb_Absyn_bounds_one may build that bound during this call, but it does not come back here, so
// the initialisation cannot re-enter itself.
type_t Omb_Absyn_thinconst() {
  static type_t c = nullptr;
  if (c == nullptr) {
    c = Omb_Absyn_mk<Omb_Absyn_Cvar>(Omb_Kinds_ptrbko, Omb_Absyn_bounds_one(), 2, static_cast<void *>(nullptr),
                                     "thinconst", "constant", false);
    Omb_SolverIf_add_constant(Omb_lit("thin"), c);
  }
  return c;
}

// Turns the number of a qualifier into its shared type. The numbers must match those stored in the
// AqualsConstCon records, and a number outside 0 to 3 is reported as impossible.
type_t Omb_Absyn_aqual_constant(int q) {
  switch (q) {
    case 0: return Omb_Absyn_al_qual_type;
    case 1: return Omb_Absyn_un_qual_type;
    case 2: return Omb_Absyn_rc_qual_type;
    case 3: return Omb_Absyn_rtd_qual_type;
    default: Omb_Warn_impos2(Omb_lit("Impossible alias qualifier constant"));
  }
}

// These six wrap one argument in the matching shared constructor without looking at it: no
// compression and no check of its kind. Reductions such as that of AqualsCon happen later, in
// Omb_Absyn_compress_slow.
type_t Omb_Absyn_rgn_handle_type(type_t r) { return app1(&Omb_Absyn_RgnHandleCon_val, r); }
type_t Omb_Absyn_aqual_handle_type(type_t q) { return app1(&Omb_Absyn_AqualHandleCon_val, q); }
type_t Omb_Absyn_tag_type(type_t t) { return app1(&Omb_Absyn_TagCon_val, t); }
type_t Omb_Absyn_regionsof_eff(type_t t) { return app1(&Omb_Absyn_RgnsCon_val, t); }
type_t Omb_Absyn_thin_bounds_type(type_t t) { return app1(&Omb_Absyn_ThinCon_val, t); }
type_t Omb_Absyn_aqualsof_type(type_t t) { return app1(&Omb_Absyn_AqualsCon_val, t); }

// The order of the two arguments is fixed: the variable first and its bound second.
// Omb_Absyn_compress_slow reads them by position and reports a node with fewer than two as
// impossible.
type_t Omb_Absyn_aqual_var_type(type_t v, type_t bound) {
  return Omb_Absyn_mk<Omb_Absyn_AppType>(static_cast<tycon_t>(&Omb_Absyn_AqualVarCon_val),
                                         Omb_List_list<type_t>(v, bound));
}

// The effects are kept as given: nested joins are not flattened and duplicates are not removed. An
// empty list gives a new node that has the same form as Omb_Absyn_empty_effect but not its
// address.
type_t Omb_Absyn_join_eff(list_t<type_t> effs) {
  return Omb_Absyn_mk<Omb_Absyn_AppType>(static_cast<Omb_Absyn_AppType *>(Omb_Absyn_empty_effect)->con, effs);
}

type_t Omb_Absyn_thin_bounds_exp(exp_t e) { return Omb_Absyn_thin_bounds_type(Omb_Absyn_valueof_type(e)); }

// The bound for n elements is ThinCon around the type of the literal n. The literal receives its
// type here by hand, so code that reads the expression's type finds unsigned int even though the
// expression did not come from checked source.
type_t Omb_Absyn_thin_bounds_int(unsigned n) {
  exp_t e = Omb_Absyn_uint_exp(n, 0);
  e->topt = Omb_Absyn_uint_type;
  return Omb_Absyn_thin_bounds_exp(e);
}

// The bound of one element is by far the most used one in this code, since plain star and at
// pointers need it, so a single node is kept and shared.
type_t Omb_Absyn_bounds_one() {
  static type_t b = nullptr;
  if (b == nullptr) b = Omb_Absyn_thin_bounds_int(1);
  return b;
}

type_t Omb_Absyn_enum_type(qvar_t name, enumdecl_t ed) { return app0(Omb_Absyn_mk<Omb_Absyn_EnumCon>(name, ed)); }

type_t Omb_Absyn_anon_enum_type(list_t<enumfield_t> fields) {
  return app0(Omb_Absyn_mk<Omb_Absyn_AnonEnumCon>(fields));
}

type_t Omb_Absyn_builtin_type(string_t name, kind_t k) { return app0(Omb_Absyn_mk<Omb_Absyn_BuiltinCon>(name, k)); }

type_t Omb_Absyn_datatype_type(datatype_info_t info, types_t args) {
  return Omb_Absyn_mk<Omb_Absyn_AppType>(static_cast<tycon_t>(Omb_Absyn_mk<Omb_Absyn_DatatypeCon>(info)), args);
}

type_t Omb_Absyn_datatype_field_type(datatype_field_info_t info, types_t args) {
  return Omb_Absyn_mk<Omb_Absyn_AppType>(static_cast<tycon_t>(Omb_Absyn_mk<Omb_Absyn_DatatypeFieldCon>(info)), args);
}

type_t Omb_Absyn_aggr_type(aggr_info_t info, types_t args) {
  return Omb_Absyn_mk<Omb_Absyn_AppType>(static_cast<tycon_t>(Omb_Absyn_mk<Omb_Absyn_AggrCon>(info)), args);
}

// Looks the type up by size and sign. The size is used directly as the row number and the sign
// chooses the column: unsigned short is row 1, column 1. A sign that is neither signed nor
// unsigned takes the third column, and a size outside 0 to 4 is treated as long long.
type_t Omb_Absyn_int_type(sign_t sn, size_of_t sz) {
  static type_t *const rows[5][3] = {
      {&Omb_Absyn_schar_type, &Omb_Absyn_uchar_type, &Omb_Absyn_char_type},
      {&Omb_Absyn_sshort_type, &Omb_Absyn_ushort_type, &Omb_Absyn_nshort_type},
      {&Omb_Absyn_sint_type, &Omb_Absyn_uint_type, &Omb_Absyn_nint_type},
      {&Omb_Absyn_slong_type, &Omb_Absyn_ulong_type, &Omb_Absyn_nlong_type},
      {&Omb_Absyn_slonglong_type, &Omb_Absyn_ulonglong_type, &Omb_Absyn_nlonglong_type},
  };
  int col = (sn == Omb_Absyn_Signed) ? 0 : (sn == Omb_Absyn_Unsigned) ? 1 : 2;
  int row = (sz >= 0 && sz <= 4) ? static_cast<int>(sz) : 4;
  return *rows[row][col];
}

type_t Omb_Absyn_gen_float_type(int kind) {
  switch (kind) {
    case 0: return Omb_Absyn_float_type;
    case 1: return Omb_Absyn_double_type;
    case 2: return Omb_Absyn_long_double_type;
    default: Omb_Warn_impos2(Omb_lit("gen_float_type("), kind, Omb_lit(")"));
  }
}

// Only integer and floating types are accepted. The test looks through typedefs and solved
// variables by compressing, but the node keeps t as it was given, so the name the programmer wrote
// is not lost from later messages.
type_t Omb_Absyn_complex_type(type_t t) {
  type_t c = Omb_Absyn_compress(t);
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(c)) {
    if (a->con->tag == Omb_Absyn_IntCon::tag_value || a->con->tag == Omb_Absyn_FloatCon::tag_value)
      return app1(Omb_Absyn_mk<Omb_Absyn_ComplexCon>(), t);
  }
  Omb_Warn_impos2(Omb_lit("bad complex type "), t);
}

type_t Omb_Absyn_wchar_type() {
  // Sizes 1 and 2 select char and short; any other size selects the third entry. With the initial
  // settings, 4 bytes and signed, the result is Omb_Absyn_slong_type.
  int row = Sizeof_wchar_t == 1 ? 0 : Sizeof_wchar_t == 2 ? 1 : 2;
  sign_t sn = Wchar_t_unsigned != 0 ? Omb_Absyn_Unsigned : Omb_Absyn_Signed;
  // A 4-byte wide character is a long, the type C gives the elements of an L"" string.
  static const size_of_t sizes[3] = {Omb_Absyn_Char_sz, Omb_Absyn_Short_sz, Omb_Absyn_Long_sz};
  return Omb_Absyn_int_type(sn, sizes[row]);
}

// The one place where pointer nodes are built; the functions below add fixed choices step by step.
// nullable, zero_term and autoreleased are types and not flags, so they can be inference variables
// until the checker settles them.
type_t Omb_Absyn_pointer_type(type_t elt, tqual_t tq, type_t rgn, booltype_t nullable, ptrbound_t bounds,
                              booltype_t zero_term, void *ptrloc, booltype_t autoreleased, aqualtype_t aqual) {
  return Omb_Absyn_mk<Omb_Absyn_PointerType>(elt, tq, rgn, nullable, bounds, zero_term, ptrloc, autoreleased, aqual);
}

// Fixes the pointer as one that may be null, leaving bounds open to the caller. Omb_Absyn_atb_type
// is the same with the null value excluded, and both leave the pointer's location record empty.
type_t Omb_Absyn_starb_type(type_t elt, type_t rgn, aqualtype_t aqual, tqual_t tq, ptrbound_t bounds,
                            booltype_t zero_term, booltype_t autoreleased) {
  return Omb_Absyn_pointer_type(elt, tq, rgn, Omb_Absyn_true_type, bounds, zero_term, nullptr, autoreleased, aqual);
}

type_t Omb_Absyn_atb_type(type_t elt, type_t rgn, aqualtype_t aqual, tqual_t tq, ptrbound_t bounds,
                          booltype_t zero_term, booltype_t autoreleased) {
  return Omb_Absyn_pointer_type(elt, tq, rgn, Omb_Absyn_false_type, bounds, zero_term, nullptr, autoreleased, aqual);
}

// May be null and points at one element. The bound is the shared node from Omb_Absyn_bounds_one,
// so pointers made here have bounds that agree even by address.
type_t Omb_Absyn_star_type(type_t elt, type_t rgn, aqualtype_t aqual, tqual_t tq, booltype_t zero_term,
                           booltype_t autoreleased) {
  return Omb_Absyn_starb_type(elt, rgn, aqual, tq, Omb_Absyn_bounds_one(), zero_term, autoreleased);
}

type_t Omb_Absyn_at_type(type_t elt, type_t rgn, aqualtype_t aqual, tqual_t tq, booltype_t zero_term,
                         booltype_t autoreleased) {
  return Omb_Absyn_atb_type(elt, rgn, aqual, tq, Omb_Absyn_bounds_one(), zero_term, autoreleased);
}

// A fat pointer differs from a star pointer just in its bound: the shared fat bound replaces the
// static one.
type_t Omb_Absyn_fatptr_type(type_t elt, type_t rgn, aqualtype_t aqual, tqual_t tq, booltype_t zero_term,
                             booltype_t autoreleased) {
  return Omb_Absyn_starb_type(elt, rgn, aqual, tq, Omb_Absyn_fat_bound_type, zero_term, autoreleased);
}

// A pointer as plain C has it: into the heap, freely aliased, possibly null, to one element, with
// no terminator promised and not autoreleased.
type_t Omb_Absyn_cstar_type(type_t elt, tqual_t tq) {
  return Omb_Absyn_star_type(elt, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, tq, Omb_Absyn_false_type,
                             Omb_Absyn_false_type);
}

// A string is a fat pointer to char that may be null and is marked as zero-terminated. The
// constant form below differs only in the qualifier of the characters, not of the pointer.
type_t Omb_Absyn_string_type(type_t rgn, aqualtype_t aqual) {
  return Omb_Absyn_starb_type(Omb_Absyn_char_type, rgn, aqual, Omb_Absyn_empty_tqual(0), Omb_Absyn_fat_bound_type,
                              Omb_Absyn_true_type, Omb_Absyn_false_type);
}

type_t Omb_Absyn_const_string_type(type_t rgn, aqualtype_t aqual) {
  return Omb_Absyn_starb_type(Omb_Absyn_char_type, rgn, aqual, Omb_Absyn_const_tqual(0), Omb_Absyn_fat_bound_type,
                              Omb_Absyn_true_type, Omb_Absyn_false_type);
}

type_t Omb_Absyn_array_type(type_t elt, tqual_t tq, exp_opt_t num_elts, booltype_t zero_term, seg_t zt_loc) {
  return Omb_Absyn_mk<Omb_Absyn_ArrayType>(elt, tq, num_elts, zero_term, zt_loc);
}

// expansion may be null for a typedef not resolved yet. Once it is filled, Omb_Absyn_compress
// looks through the name to what it stands for, and writes the final type back into this slot.
type_t Omb_Absyn_typedef_type(qvar_t name, types_t args, typedefdecl_t td, type_opt_t expansion) {
  return Omb_Absyn_mk<Omb_Absyn_TypedefType>(name, args, td, expansion);
}

// The result refers to the aggregate by name alone, with no declaration attached and nothing said
// about a tag. The name is relative, so it is left to later resolution to find the namespace.
type_t Omb_Absyn_aggregate_type(aggr_kind_t k, var_t name) {
  qvar_t q = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_rel_ns_null, name);
  return Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(k, q, nullptr), nullptr);
}

type_t Omb_Absyn_strct(var_t name) { return Omb_Absyn_aggregate_type(Omb_Absyn_StructA, name); }
type_t Omb_Absyn_union_typ(var_t name) { return Omb_Absyn_aggregate_type(Omb_Absyn_UnionA, name); }

type_t Omb_Absyn_strctq(qvar_t name) {
  return Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(Omb_Absyn_StructA, name, nullptr), nullptr);
}

type_t Omb_Absyn_unionq_type(qvar_t name) {
  return Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(Omb_Absyn_UnionA, name, nullptr), nullptr);
}

// A tuple is an anonymous struct flagged as a tuple, with fields named f0, f1 and so on. The names
// come from the table that Omb_Absyn_tuple_exp uses as well, so field i of a tuple's type and
// component i of a tuple expression carry the same name object.
type_t Omb_Absyn_tuple_type(list_t<Omb_Absyn_tqtype_t> ts) {
  list_t<aggrfield_t> fs = nullptr;
  int i = 0;
  for (; ts; ts = ts->tl, ++i) {
    // The name is taken out of the designator instead of being made anew. The qualifier and the
    // type of the component follow it; attributes and the other optional clauses stay empty.
    var_t name = Omb_Absyn_as<Omb_Absyn_FieldName>(Omb_Absyn_tuple_field_designator(i))->name;
    fs =
        Omb_List_cons(Omb_new<Omb_Absyn_Aggrfield>(name, ts->hd->f0, ts->hd->f1, static_cast<exp_opt_t>(nullptr),
                                                   static_cast<attributes_t>(nullptr), static_cast<exp_opt_t>(nullptr)),
                      fs);
  }
  return Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(Omb_Absyn_StructA, true, Omb_List_rev(fs));
}

// Builds the declaration of the exception type once, as extern and extensible, with the four
// built-in exceptions. Later calls return the same declaration, which matters wherever
// declarations are compared by address, as in decl_cmp.
datatypedecl_t Omb_Absyn_exn_tud() {
  static datatypedecl_t d = nullptr;
  if (d == nullptr) {
    static const char *const names[] = {"Null_Exception", "Array_bounds", "Match_Exception", "Bad_alloc"};
    list_t<datatypefield_t> fields = nullptr;
    // Each name is put in front, so the list runs opposite to the array: Bad_alloc has position 0
    // and Null_Exception has position 3. The list is not turned around afterwards, so a position
    // must be asked from Omb_Absyn_datatype_field_position and not read off the array.
    for (const char *n : names) {
      qvar_t q = mk_qvar(Omb_Absyn_Abs_n(nullptr, false), n);
      fields = Omb_List_cons(
          Omb_new<Omb_Absyn_Datatypefield>(q, static_cast<list_t<Omb_Absyn_tqtype_t>>(nullptr), 0, Omb_Absyn_Extern),
          fields);
    }
    d = Omb_new<Omb_Absyn_Datatypedecl>(Omb_Absyn_Extern, Omb_Absyn_exn_name, static_cast<list_t<tvar_t>>(nullptr),
                                        Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(fields), true);
  }
  return d;
}

// The type of a thrown value: a pointer into the heap that cannot be null, to the datatype exn.
// The null test is on p, the last of the two to be set, so the pair is built together the first
// time.
type_t Omb_Absyn_exn_type() {
  static type_t d = nullptr;
  static type_t p = nullptr;
  if (p == nullptr) {
    auto *cell = Omb_new<Omb_Core_Opt<datatypedecl_t>>(Omb_Absyn_exn_tud());
    d = Omb_Absyn_datatype_type(Omb_Absyn_KnownDatatype(cell), nullptr);
    p = Omb_Absyn_at_type(d, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, Omb_Absyn_empty_tqual(0),
                          Omb_Absyn_false_type, Omb_Absyn_false_type);
  }
  return p;
}

// Turns a function type into a pointer to that function and returns any other type unchanged. The
// test sees through typedefs, yet the pointer refers to t itself, so a typedef's name is kept. The
// pointer cannot be null and points at one element.
type_t Omb_Absyn_pointer_expand(type_t t, bool fresh_rgn) {
  if (!Omb_Absyn_is<Omb_Absyn_FnType>(Omb_Absyn_compress(t))) return t;
  type_t r = fresh_rgn ? Omb_Absyn_new_evar(Omb_new<Omb_Core_Opt<kind_t>>(Omb_Kinds_ek), nullptr)
                       : Omb_Absyn_heap_rgn_type;
  return Omb_Absyn_at_type(t, r, Omb_Absyn_al_qual_type, Omb_Absyn_empty_tqual(0), Omb_Absyn_false_type,
                           Omb_Absyn_false_type);
}

type_t Omb_Absyn_function_type(list_t<tvar_t> tvs, type_opt_t eff, tqual_t ret_tq, type_t ret,
                               list_t<Omb_Absyn_funarg_t> args, bool c_varargs, vararg_info_t vai,
                               list_t<effconstr_t> effc, list_t<Omb_Absyn_qualbnd_t> qb, attributes_t atts,
                               exp_opt_t checks, exp_opt_t requires_c, exp_opt_t ensures_c, exp_opt_t throws_c) {
  // The argument types are rewritten in the caller's own list, so the list must not be shared with
  // something that still needs the unexpanded types. A parameter of function type becomes a
  // pointer in a region still to be inferred, while a returned function lies in the heap.
  for (auto a = args; a; a = a->tl) a->hd->f2 = Omb_Absyn_pointer_expand(a->hd->f2, true);
  // Clearing the record first leaves fields not assigned below empty. arg_vardecls is one of them:
  // the type starts without declarations for its parameters, and i_visit_type then finds a null
  // list there.
  fn_info_t i{};
  i.tvars = tvs;
  i.effect = eff;
  i.ret_tqual = ret_tq;
  i.ret_type = Omb_Absyn_pointer_expand(ret, false);
  i.args = args;
  i.c_varargs = c_varargs;
  i.vararg_info = vai;
  i.qual_bnd = qb;
  i.attributes = atts;
  i.checks_clause = checks;
  i.requires_clause = requires_c;
  i.ensures_clause = ensures_c;
  i.throws_clause = throws_c;
  i.effconstr = effc;
  return Omb_Absyn_mk<Omb_Absyn_FnType>(i);
}

// ---------------------------------------------------------------------------
// Compression

namespace {
// Follows a solved variable's slot, writing the representative back into it.
type_t compress_slot(type_t t, type_opt_t &slot) {
  if (slot == nullptr) return t;
  // Compressing the slot shortens chains for the next reader. If a refers to b and b to c, then
  // after one call on a both slots point at c, and a second call takes one step. An empty slot
  // ends the chain: the variable is its own representative.
  type_t r = Omb_Absyn_compress(slot);
  // Skipping the store when nothing changed spares a write to nodes that are already up to date.
  if (r != slot) slot = r;
  return r;
}

// Used to recognise casts that do not alter a size taken from a type: unsigned int and unsigned
// long qualify. The cast's type is compressed first, so a typedef name for either of them is
// accepted too.
bool is_uint_or_ulong(type_t t) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(Omb_Absyn_compress(t));
  if (a == nullptr) return false;
  auto *ic = Omb_Absyn_dyn<Omb_Absyn_IntCon>(a->con);
  return ic != nullptr && ic->sign == Omb_Absyn_Unsigned &&
         (ic->size == Omb_Absyn_Int_sz || ic->size == Omb_Absyn_Long_sz);
}

// Folds the evaluable parts of e in place; the value itself is not needed here.
void fold_constant(exp_t e) { (void)Omb_Evexp_eval_const_uint_exp(e); }
}  // namespace

// Finds the representative of t: solved variables, expanded typedefs and the type-level forms that
// can be reduced are followed, and a type with nothing to follow is returned as the same pointer.
// Callers can therefore compare the result with t to see whether anything changed. Some cases
// write shorter links back into the nodes.
type_t Omb_Absyn_compress_slow(type_t t) {
  switch (t->tag) {
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      return compress_slot(t, ev->ref);
    }
    case Omb_Absyn_TypedefType::tag_value: {
      auto *td = static_cast<Omb_Absyn_TypedefType *>(t);
      return compress_slot(t, td->expansion);
    }
    case Omb_Absyn_Cvar::tag_value: {
      auto *cv = static_cast<Omb_Absyn_Cvar *>(t);
      // A variable known to the solver is resolved before its slot is read, so that an answer the
      // solver stores in it is already followed in this same call.
      if (cv->solver_handle != nullptr) Omb_SolverIf_resolve(t);
      return compress_slot(t, cv->ref);
    }
    case Omb_Absyn_TypeDeclType::tag_value: {
      auto *tdt = static_cast<Omb_Absyn_TypeDeclType *>(t);
      // A declaration written inside a type has no type of its own until its result cell is
      // filled; until then the node stands for itself.
      if (tdt->result == nullptr) return t;
      return Omb_Absyn_compress(tdt->result->v);
    }
    case Omb_Absyn_TypeofType::tag_value: {
      auto *tt = static_cast<Omb_Absyn_TypeofType *>(t);
      return tt->e->topt == nullptr ? t : tt->e->topt;
    }
    case Omb_Absyn_ValueofType::tag_value: {
      exp_t e = static_cast<Omb_Absyn_ValueofType *>(t)->e;
      // A constant (the commonest bound) folds to itself and is neither form below.
      if (e->r->tag == Omb_Absyn_Const_e::tag_value) return t;
      // Folding may rewrite the expression in place, which is why e->r is read again below and not
      // kept from before. The value of the fold is of no interest; what counts is whether a
      // valueof form comes to light.
      fold_constant(e);
      // A type made from the expression valueof(T) is just T, so both wrappers are removed. The
      // same holds when the valueof stands under a cast to unsigned int or unsigned long, the case
      // tested next.
      if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Valueof_e>(e->r)) return Omb_Absyn_compress(v->t);
      if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) {
        if (is_uint_or_ulong(c->t))
          if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Valueof_e>(c->e->r)) return Omb_Absyn_compress(v->t);
      }
      return t;
    }
    case Omb_Absyn_AppType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AppType *>(t);
      if (a->con->tag == Omb_Absyn_AqualsCon::tag_value && a->args != nullptr) {
        type_t arg = a->args->hd;
        type_t c = Omb_Absyn_compress(arg);
        if (c == arg) return t;
        if (c->tag == Omb_Absyn_Evar::tag_value || c->tag == Omb_Absyn_VarType::tag_value)
          return Omb_Absyn_aqualsof_type(c);
        // The qualifier of a pointer is stored in the pointer, and that stored type is the answer,
        // itself compressed because it may be a solved variable. Types that are no pointers fall
        // through to the aliasable constant.
        if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c)) return Omb_Absyn_compress(p->aqual);
        return Omb_Absyn_al_qual_type;
      }
      if (a->con->tag == Omb_Absyn_AqualVarCon::tag_value) {
        if (a->args == nullptr || a->args->tl == nullptr)
          Omb_Warn_impos2(Omb_lit("Unexpected type within AqualVar: "), t);
        type_t v = a->args->hd, b = a->args->tl->hd;
        type_t c = Omb_Absyn_compress(v);
        bool aquals_app = false, const_app = false, var_app = false;
        if (auto *ca = Omb_Absyn_dyn<Omb_Absyn_AppType>(c)) {
          aquals_app = ca->con->tag == Omb_Absyn_AqualsCon::tag_value;
          const_app = ca->con->tag == Omb_Absyn_AqualsConstCon::tag_value;
          var_app = ca->con->tag == Omb_Absyn_AqualVarCon::tag_value;
        }
        // The variable part is still open here: an unsolved variable, a type parameter, or the
        // qualifier of some type not known yet. If compression changed nothing the node itself is
        // returned; otherwise a new one is built with both parts compressed, and the old node
        // stays as it was.
        if (c->tag == Omb_Absyn_Evar::tag_value || c->tag == Omb_Absyn_VarType::tag_value || aquals_app) {
          if (c == v) return t;
          return Omb_Absyn_aqual_var_type(c, Omb_Absyn_compress(b));
        }
        // The variable has been solved to a fixed qualifier, so the bound no longer matters and
        // the constant replaces the whole node.
        if (const_app) return c;
        // The variable was solved to another pair of variable and bound. That inner pair takes the
        // place of this one, and the outer bound is dropped.
        if (var_app) return Omb_Absyn_compress(c);
        Omb_Warn_impos2(Omb_lit("Unexpected type within AqualVar: "), c);
      }
      return t;
    }
    default: return t;
  }
}

// Reads a type used as a truth value. def is the answer for a type that is neither true nor false
// after compression, such as a variable not solved yet, so the caller decides what an open
// question means.
bool Omb_Absyn_type2bool(bool def, type_t t) {
  type_t c = Omb_Absyn_compress(t);
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(c)) {
    if (a->con->tag == Omb_Absyn_TrueCon::tag_value) return true;
    if (a->con->tag == Omb_Absyn_FalseCon::tag_value) return false;
  }
  return def;
}

// ---------------------------------------------------------------------------
// Expressions

exp_t Omb_Absyn_new_exp(raw_exp_t r, seg_t loc) { return mk_exp(r, loc); }

// A shallow copy: the raw node and the annotation are shared with e. Giving the copy another type,
// or pointing it at another raw node, leaves e alone, but a change made inside the shared raw node
// is seen through both.
exp_t Omb_Absyn_copy_exp(exp_t e) { return Omb_new<Omb_Absyn_Exp>(e->topt, e->r, e->loc, e->annot); }

// This and the constructors that follow clear the whole constant and fill in just the members that
// belong to the tag. Readers must look at the tag first, since the other members are plain zeros
// and do not mean a value was given.
cnst_t Omb_Absyn_Char_c(sign_t sn, char c) {
  cnst_t r{};
  r.tag = Omb_Absyn_Char_c_tag;
  r.sign = sn;
  r.c = c;
  return r;
}
cnst_t Omb_Absyn_Wchar_c(string_t s) {
  cnst_t r{};
  r.tag = Omb_Absyn_Wchar_c_tag;
  r.str = s;
  return r;
}
cnst_t Omb_Absyn_Short_c(sign_t sn, short s) {
  cnst_t r{};
  r.tag = Omb_Absyn_Short_c_tag;
  r.sign = sn;
  r.s = s;
  return r;
}
cnst_t Omb_Absyn_Int_c(sign_t sn, int i) {
  cnst_t r{};
  r.tag = Omb_Absyn_Int_c_tag;
  r.sign = sn;
  r.i = i;
  return r;
}
cnst_t Omb_Absyn_LongLong_c(sign_t sn, long long ll) {
  cnst_t r{};
  r.tag = Omb_Absyn_LongLong_c_tag;
  r.sign = sn;
  r.ll = ll;
  return r;
}
cnst_t Omb_Absyn_Float_c(string_t s, int kind) {
  cnst_t r{};
  r.tag = Omb_Absyn_Float_c_tag;
  r.str = s;
  r.fkind = kind;
  return r;
}
cnst_t Omb_Absyn_String_c(string_t s) {
  cnst_t r{};
  r.tag = Omb_Absyn_String_c_tag;
  r.str = s;
  return r;
}
cnst_t Omb_Absyn_Wstring_c(string_t s) {
  cnst_t r{};
  r.tag = Omb_Absyn_Wstring_c_tag;
  r.str = s;
  return r;
}

exp_t Omb_Absyn_const_exp(cnst_t c, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Const_e>(c), loc); }

exp_t Omb_Absyn_null_exp(seg_t loc) { return mk_exp(&Omb_Absyn_null_const_val, loc); }

exp_t Omb_Absyn_int_exp(sign_t sn, int i, seg_t loc) { return Omb_Absyn_const_exp(Omb_Absyn_Int_c(sn, i), loc); }

// The values 0 and 1 reuse static nodes, and others allocate one. Either way the wrapping
// expression is new, so setting its type or location does not disturb another use of the same
// number.
exp_t Omb_Absyn_signed_int_exp(int i, seg_t loc) {
  if (i == 0) return mk_exp(&Omb_Absyn_szero_const_val, loc);
  if (i == 1) return mk_exp(&Omb_Absyn_sone_const_val, loc);
  return Omb_Absyn_int_exp(Omb_Absyn_Signed, i, loc);
}

exp_t Omb_Absyn_uint_exp(unsigned i, seg_t loc) {
  if (i == 0) return mk_exp(&Omb_Absyn_uzero_const_val, loc);
  if (i == 1) return mk_exp(&Omb_Absyn_uone_const_val, loc);
  // The value is stored in the signed member and the sign says how to read it. 4294967295 is kept
  // as -1 with the sign Unsigned, so a reader that ignores the sign would see the wrong number.
  return Omb_Absyn_int_exp(Omb_Absyn_Unsigned, static_cast<int>(i), loc);
}

// Truth values are signed integers 1 and 0, as in C, and so end up on the shared constants for one
// and zero.
exp_t Omb_Absyn_bool_exp(bool b, seg_t loc) { return Omb_Absyn_signed_int_exp(b ? 1 : 0, loc); }
exp_t Omb_Absyn_true_exp(seg_t loc) { return Omb_Absyn_bool_exp(true, loc); }
exp_t Omb_Absyn_false_exp(seg_t loc) { return Omb_Absyn_bool_exp(false, loc); }

exp_t Omb_Absyn_char_exp(char c, seg_t loc) { return Omb_Absyn_const_exp(Omb_Absyn_Char_c(Omb_Absyn_None, c), loc); }

exp_t Omb_Absyn_float_exp(string_t s, int kind, seg_t loc) {
  return Omb_Absyn_const_exp(Omb_Absyn_Float_c(s, kind), loc);
}

// The three functions below differ only in the constructor passed as f, which turns the text into
// a constant of the right tag.
exp_t Omb_Absyn_str2exp(cnst_t (*f)(string_t), string_t s, seg_t loc) { return Omb_Absyn_const_exp(f(s), loc); }
exp_t Omb_Absyn_wchar_exp(string_t s, seg_t loc) { return Omb_Absyn_str2exp(Omb_Absyn_Wchar_c, s, loc); }
exp_t Omb_Absyn_string_exp(string_t s, seg_t loc) { return Omb_Absyn_str2exp(Omb_Absyn_String_c, s, loc); }
exp_t Omb_Absyn_wstring_exp(string_t s, seg_t loc) { return Omb_Absyn_str2exp(Omb_Absyn_Wstring_c, s, loc); }

// A name straight from the source gets an unresolved binding that merely carries it.
// Omb_Absyn_varb_exp is for callers that already know which declaration is meant.
exp_t Omb_Absyn_var_exp(qvar_t q, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Var_e>(static_cast<binding_t>(Omb_Absyn_mk<Omb_Absyn_Unresolved_b>(q))), loc);
}
exp_t Omb_Absyn_unknownid_exp(qvar_t q, seg_t loc) { return Omb_Absyn_var_exp(q, loc); }
exp_t Omb_Absyn_varb_exp(binding_t b, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Var_e>(b), loc); }
exp_t Omb_Absyn_pragma_exp(string_t s, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Pragma_e>(s), loc); }

exp_t Omb_Absyn_primop_exp(primop_t p, list_t<exp_t> es, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Primop_e>(p, es), loc);
}
exp_t Omb_Absyn_prim1_exp(primop_t p, exp_t e, seg_t loc) {
  return Omb_Absyn_primop_exp(p, Omb_List_list<exp_t>(e), loc);
}
exp_t Omb_Absyn_prim2_exp(primop_t p, exp_t e1, exp_t e2, seg_t loc) {
  return Omb_Absyn_primop_exp(p, Omb_List_list<exp_t>(e1, e2), loc);
}
exp_t Omb_Absyn_tagof_exp(exp_t e, seg_t loc) { return Omb_Absyn_prim1_exp(Omb_Absyn_Tagof, e, loc); }

// Generates one function per binary operator, each a call of Omb_Absyn_prim2_exp with the operator
// fixed. The name is only pasted after the common prefix, so the instances are not found by
// searching for their full names.
#define OMB_ABSYN_BINOP(name, op) \
  exp_t Omb_Absyn_##name(exp_t e1, exp_t e2, seg_t loc) { return Omb_Absyn_prim2_exp(op, e1, e2, loc); }
OMB_ABSYN_BINOP(add_exp, Omb_Absyn_Plus)
OMB_ABSYN_BINOP(times_exp, Omb_Absyn_Times)
OMB_ABSYN_BINOP(divide_exp, Omb_Absyn_Div)
OMB_ABSYN_BINOP(udivide_exp, Omb_Absyn_UDiv)
OMB_ABSYN_BINOP(eq_exp, Omb_Absyn_Eq)
OMB_ABSYN_BINOP(neq_exp, Omb_Absyn_Neq)
OMB_ABSYN_BINOP(gt_exp, Omb_Absyn_Gt)
OMB_ABSYN_BINOP(lt_exp, Omb_Absyn_Lt)
OMB_ABSYN_BINOP(gte_exp, Omb_Absyn_Gte)
OMB_ABSYN_BINOP(lte_exp, Omb_Absyn_Lte)
OMB_ABSYN_BINOP(ugt_exp, Omb_Absyn_UGt)
OMB_ABSYN_BINOP(ult_exp, Omb_Absyn_ULt)
OMB_ABSYN_BINOP(ugte_exp, Omb_Absyn_UGte)
OMB_ABSYN_BINOP(ulte_exp, Omb_Absyn_ULte)
#undef OMB_ABSYN_BINOP

exp_t Omb_Absyn_swap_exp(exp_t e1, exp_t e2, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Swap_e>(e1, e2), loc); }

// A null op is the plain assignment; an operator makes it a compound one such as e1 += e2. The
// target appears once in the node in both cases.
exp_t Omb_Absyn_assignop_exp(exp_t e1, opt_t<primop_t> op, exp_t e2, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_AssignOp_e>(e1, op, e2), loc);
}
exp_t Omb_Absyn_assign_exp(exp_t e1, exp_t e2, seg_t loc) { return Omb_Absyn_assignop_exp(e1, nullptr, e2, loc); }

exp_t Omb_Absyn_increment_exp(exp_t e, incrementor_t i, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Increment_e>(i, e), loc);
}

exp_t Omb_Absyn_conditional_exp(exp_t e1, exp_t e2, exp_t e3, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Conditional_e>(e1, e2, e3), loc);
}
exp_t Omb_Absyn_and_exp(exp_t e1, exp_t e2, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_And_e>(e1, e2), loc); }
exp_t Omb_Absyn_or_exp(exp_t e1, exp_t e2, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Or_e>(e1, e2), loc); }
exp_t Omb_Absyn_seq_exp(exp_t e1, exp_t e2, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_SeqExp_e>(e1, e2), loc); }

// This and Omb_Absyn_fncall_exp build the same node and differ in its first flag alone. Neither
// fills in the information on variable arguments, which starts out null.
exp_t Omb_Absyn_unknowncall_exp(exp_t f, list_t<exp_t> args, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_FnCall_e>(false, f, args, static_cast<vararg_call_info_t>(nullptr)), loc);
}
exp_t Omb_Absyn_fncall_exp(exp_t f, list_t<exp_t> args, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_FnCall_e>(true, f, args, static_cast<vararg_call_info_t>(nullptr)), loc);
}

exp_t Omb_Absyn_noinstantiate_exp(exp_t e, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_NoInstantiate_e>(e), loc);
}
exp_t Omb_Absyn_instantiate_exp(exp_t e, types_t ts, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Instantiate_e>(e, ts), loc);
}
exp_t Omb_Absyn_cast_exp(type_t t, exp_t e, bool user_cast, coercion_kind_t c, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Cast_e>(t, e, user_cast, c), loc);
}
exp_t Omb_Absyn_throw_exp(exp_t e, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Throw_e>(e, false), loc); }
exp_t Omb_Absyn_rethrow_exp(exp_t e, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Throw_e>(e, true), loc); }

exp_t Omb_Absyn_New_exp(exp_opt_t rgn, exp_t init, exp_opt_t aqual, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_New_e>(rgn, init, aqual), loc);
}
exp_t Omb_Absyn_address_exp(exp_t e, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Address_e>(e), loc); }
exp_t Omb_Absyn_deref_exp(exp_t e, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Deref_e>(e), loc); }
exp_t Omb_Absyn_sizeofexp_exp(exp_t e, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Sizeofexp_e>(e), loc); }
exp_t Omb_Absyn_extension_exp(exp_t e, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Extension_e>(e), loc); }
exp_t Omb_Absyn_assert_false_exp(exp_t e, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Assert_false_e>(e), loc); }
exp_t Omb_Absyn_sizeoftype_exp(type_t t, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Sizeoftype_e>(t), loc); }
exp_t Omb_Absyn_valueof_exp(type_t t, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_Valueof_e>(t), loc); }
exp_t Omb_Absyn_offsetof_exp(type_t t, list_t<offsetof_field_t> fields, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Offsetof_e>(t, fields), loc);
}
exp_t Omb_Absyn_aggrmember_exp(exp_t e, var_t field, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_AggrMember_e>(e, field, false, false), loc);
}
exp_t Omb_Absyn_aggrarrow_exp(exp_t e, var_t field, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_AggrArrow_e>(e, field, false, false), loc);
}
exp_t Omb_Absyn_subscript_exp(exp_t e1, exp_t e2, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Subscript_e>(e1, e2), loc);
}

// Every component is given an explicit designator, f0 for the first, f1 for the second and so on,
// so a tuple can be handled like a struct whose initialisers name their fields. The type of the
// node stays empty at this stage.
exp_t Omb_Absyn_tuple_exp(list_t<exp_t> es, seg_t loc) {
  Omb_Absyn_dexps_t dles = nullptr;
  int i = 0;
  for (; es; es = es->tl, ++i) {
    auto ds = Omb_List_list<designator_t>(Omb_Absyn_tuple_field_designator(i));
    dles = Omb_List_cons(Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(ds, es->hd), dles);
  }
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_AnonStruct_e>(static_cast<type_opt_t>(nullptr), true, Omb_List_rev(dles)), loc);
}

// Elements carry a null designator list, which means that their position follows from their place
// in the list. The order is therefore essential, and the reversed list is turned around at the
// end.
exp_t Omb_Absyn_array_exp(list_t<exp_t> es, seg_t loc) {
  Omb_Absyn_dexps_t dles = nullptr;
  for (; es; es = es->tl)
    dles = Omb_List_cons(
        Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(static_cast<list_t<designator_t>>(nullptr), es->hd), dles);
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Array_e>(Omb_List_rev(dles)), loc);
}

exp_t Omb_Absyn_unresolvedmem_exp(opt_t<qvar_t> tdname, Omb_Absyn_dexps_t dles, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_UnresolvedMem_e>(tdname, dles), loc);
}

exp_t Omb_Absyn_stmt_exp(stmt_t s, seg_t loc) { return mk_exp(Omb_Absyn_mk<Omb_Absyn_StmtExp_e>(s), loc); }

exp_t Omb_Absyn_asm_exp(bool is_volatile, string_t tmpl, list_t<Omb_Absyn_asmarg_t> outputs,
                        list_t<Omb_Absyn_asmarg_t> inputs, list_t<string_t *> clobbers, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Asm_e>(is_volatile, tmpl, outputs, inputs, clobbers), loc);
}

exp_t Omb_Absyn_assert_exp(exp_t e, bool at_form, seg_t loc) {
  return mk_exp(Omb_Absyn_mk<Omb_Absyn_Assert_e>(e, at_form, !at_form), loc);
}

// Makes an expression for the external variable Core::unique_qual, already bound to a declaration
// and already typed, so that it can be placed in a tree after names were resolved. The declaration
// is new at each call; only its name is shared.
exp_t Omb_Absyn_uniqueaqual_exp() {
  vardecl_t vd = Omb_Absyn_new_vardecl(0, Omb_Absyn_uniqueaqual_qvar(),
                                       Omb_Absyn_aqual_handle_type(Omb_Absyn_un_qual_type), nullptr, nullptr);
  vd->sc = Omb_Absyn_Extern;
  exp_t e = Omb_Absyn_varb_exp(Omb_Absyn_mk<Omb_Absyn_Global_b>(vd), 0);
  // The expression takes the very type object of the declaration, so the two cannot disagree.
  e->topt = vd->type;
  return e;
}

// ---------------------------------------------------------------------------
// Statements

stmt_t Omb_Absyn_new_stmt(raw_stmt_t r, seg_t loc) { return mk_stmt(r, loc); }
stmt_t Omb_Absyn_skip_stmt(seg_t loc) { return mk_stmt(&Omb_Absyn_Skip_s_val, loc); }
stmt_t Omb_Absyn_break_stmt(seg_t loc) { return mk_stmt(&Omb_Absyn_Break_s_val, loc); }
stmt_t Omb_Absyn_continue_stmt(seg_t loc) { return mk_stmt(&Omb_Absyn_Continue_s_val, loc); }
stmt_t Omb_Absyn_exp_stmt(exp_t e, seg_t loc) { return mk_stmt(Omb_Absyn_mk<Omb_Absyn_Exp_s>(e), loc); }
stmt_t Omb_Absyn_return_stmt(exp_opt_t e, seg_t loc) { return mk_stmt(Omb_Absyn_mk<Omb_Absyn_Return_s>(e), loc); }

// Drops empty statements while joining. In that case no new node is made and loc is not used: the
// result is the other statement itself, with its own location. Two empty statements give back s2.
stmt_t Omb_Absyn_seq_stmt(stmt_t s1, stmt_t s2, seg_t loc) {
  if (s1->r->tag == Omb_Absyn_Skip_s::tag_value) return s2;
  if (s2->r->tag == Omb_Absyn_Skip_s::tag_value) return s1;
  return mk_stmt(Omb_Absyn_mk<Omb_Absyn_Seq_s>(s1, s2), loc);
}

// Nests to the right: a, b, c becomes a followed by the pair of b and c. An empty list gives an
// empty statement and a single one is returned as it is. The recursion goes as deep as the list is
// long.
stmt_t Omb_Absyn_seq_stmts(list_t<stmt_t> ss, seg_t loc) {
  if (ss == nullptr) return Omb_Absyn_skip_stmt(loc);
  if (ss->tl == nullptr) return ss->hd;
  return Omb_Absyn_seq_stmt(ss->hd, Omb_Absyn_seq_stmts(ss->tl, loc), loc);
}

stmt_t Omb_Absyn_ifthenelse_stmt(exp_t e, stmt_t s1, stmt_t s2, seg_t loc) {
  return mk_stmt(Omb_Absyn_mk<Omb_Absyn_IfThenElse_s>(e, s1, s2), loc);
}

namespace {
// A loop body followed by the statement 1;, where later passes hang loop information.
stmt_t loop_body(stmt_t s) {
  stmt_t one = Omb_Absyn_exp_stmt(Omb_Absyn_uint_exp(1, s->loc), s->loc);
  // If the body is empty the joined statement is just 1; since Omb_Absyn_seq_stmt drops the empty
  // side. The loop body is therefore never a bare skip.
  return Omb_Absyn_seq_stmt(s, one, s->loc);
}
}  // namespace

// The node has room for a statement beside the condition, filled here with an empty one at the
// condition's location. It gives a pass something to annotate; Omb_Absyn_visit_stmt does not visit
// it.
stmt_t Omb_Absyn_while_stmt(exp_t e, stmt_t s, seg_t loc) {
  return mk_stmt(Omb_Absyn_mk<Omb_Absyn_While_s>(e, Omb_Absyn_skip_stmt(e->loc), loop_body(s)), loc);
}

// The two empty statements beside the condition and the increment both take the location of e3, so
// e3 must be an expression even when the source left the clause out.
stmt_t Omb_Absyn_for_stmt(exp_t e1, exp_t e2, exp_t e3, stmt_t s, seg_t loc) {
  return mk_stmt(
      Omb_Absyn_mk<Omb_Absyn_For_s>(e1, e2, Omb_Absyn_skip_stmt(e3->loc), e3, Omb_Absyn_skip_stmt(e3->loc), s), loc);
}

stmt_t Omb_Absyn_do_stmt(stmt_t s, exp_t e, seg_t loc) {
  return mk_stmt(Omb_Absyn_mk<Omb_Absyn_Do_s>(loop_body(s), e, Omb_Absyn_skip_stmt(e->loc)), loc);
}

// The decision tree for the patterns is null at first, as it is in Omb_Absyn_trycatch_stmt and
// Omb_Absyn_let_decl. Code that reads it has to run after the step that fills it in.
stmt_t Omb_Absyn_switch_stmt(exp_t e, list_t<switch_clause_t> scs, seg_t loc) {
  return mk_stmt(Omb_Absyn_mk<Omb_Absyn_Switch_s>(e, scs, static_cast<Omb_Tcpat_Decision *>(nullptr)), loc);
}

stmt_t Omb_Absyn_trycatch_stmt(stmt_t s, list_t<switch_clause_t> scs, seg_t loc) {
  return mk_stmt(Omb_Absyn_mk<Omb_Absyn_TryCatch_s>(s, scs, static_cast<Omb_Tcpat_Decision *>(nullptr)), loc);
}

// The clause that control falls into is not known when the statement is built and is left null.
stmt_t Omb_Absyn_fallthru_stmt(list_t<exp_t> es, seg_t loc) {
  return mk_stmt(Omb_Absyn_mk<Omb_Absyn_Fallthru_s>(es, static_cast<switch_clause_t>(nullptr)), loc);
}

stmt_t Omb_Absyn_goto_stmt(var_t label, seg_t loc) { return mk_stmt(Omb_Absyn_mk<Omb_Absyn_Goto_s>(label), loc); }

stmt_t Omb_Absyn_label_stmt(var_t label, stmt_t s, seg_t loc) {
  return mk_stmt(Omb_Absyn_mk<Omb_Absyn_Label_s>(label, s), loc);
}

// A declaration holds the statement in its scope: s is what follows the declaration, not a sibling
// of it. A block with two declarations is thus one nested inside the other.
stmt_t Omb_Absyn_decl_stmt(decl_t d, stmt_t s, seg_t loc) { return mk_stmt(Omb_Absyn_mk<Omb_Absyn_Decl_s>(d, s), loc); }

stmt_t Omb_Absyn_declare_stmt(qvar_t x, type_t t, exp_opt_t init, stmt_t s, seg_t loc) {
  vardecl_t vd = Omb_Absyn_new_vardecl(0, x, t, init, nullptr);
  decl_t d = Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd), loc);
  return Omb_Absyn_decl_stmt(d, s, loc);
}

stmt_t Omb_Absyn_assign_stmt(exp_t e1, exp_t e2, seg_t loc) {
  return Omb_Absyn_exp_stmt(Omb_Absyn_assign_exp(e1, e2, loc), loc);
}

// ---------------------------------------------------------------------------
// Patterns and declarations

pat_t Omb_Absyn_new_pat(raw_pat_t r, seg_t loc) {
  // Like expressions, patterns start without a type, and reading it is meaningful only after it
  // has been set.
  return Omb_new<Omb_Absyn_Pat>(r, static_cast<type_opt_t>(nullptr), loc);
}

pat_t Omb_Absyn_exp_pat(exp_t e) { return Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Exp_p>(e), e->loc); }

decl_t Omb_Absyn_new_decl(raw_decl_t r, seg_t loc) { return Omb_new<Omb_Absyn_Decl>(r, loc); }

decl_t Omb_Absyn_let_decl(pat_t p, exp_t e, seg_t loc) {
  return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Let_d>(p, static_cast<Omb_Absyn_patvars_t>(nullptr), e,
                                                          static_cast<Omb_Tcpat_Decision *>(nullptr)),
                            loc);
}

decl_t Omb_Absyn_letv_decl(list_t<vardecl_t> vds, seg_t loc) {
  return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Letv_d>(vds), loc);
}

decl_t Omb_Absyn_region_decl(tvar_t tv, vardecl_t vd, exp_opt_t open_exp, seg_t loc) {
  return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Region_d>(tv, vd, open_exp), loc);
}

// An alias declaration is a let whose pattern is the single form AliasVar_p, so the code that
// handles let declarations covers it as well.
decl_t Omb_Absyn_alias_decl(tvar_t tv, vardecl_t vd, exp_t e, seg_t loc) {
  pat_t p = Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_AliasVar_p>(tv, vd), loc);
  return Omb_Absyn_let_decl(p, e, loc);
}

// The defaults of a new variable: public, no qualifiers, no region and no attributes. Functions
// such as Omb_Absyn_static_vardecl make one of these and then overwrite the field they care about.
vardecl_t Omb_Absyn_new_vardecl(seg_t varloc, qvar_t x, type_t t, exp_opt_t init, exp_opt_t rename) {
  return Omb_new<Omb_Absyn_Vardecl>(Omb_Absyn_Public, x, varloc, Omb_Absyn_empty_tqual(0), t, init,
                                    static_cast<type_opt_t>(nullptr), static_cast<attributes_t>(nullptr), false, false,
                                    rename);
}

vardecl_t Omb_Absyn_static_vardecl(qvar_t x, type_t t, exp_opt_t init) {
  vardecl_t vd = Omb_Absyn_new_vardecl(0, x, t, init, nullptr);
  vd->sc = Omb_Absyn_Static;
  return vd;
}

aggrdecl_impl_t Omb_Absyn_aggrdecl_impl(list_t<tvar_t> exists, list_t<effconstr_t> ec, list_t<Omb_Absyn_qualbnd_t> qb,
                                        list_t<aggrfield_t> fs, bool tagged) {
  // The record's order differs from that of the parameters: the effect constraints, passed second,
  // are stored last. Because the initialisers go by position, a change to the record has to be
  // followed here.
  return Omb_new<Omb_Absyn_AggrdeclImpl>(exists, qb, fs, tagged, ec);
}

namespace {
// Shared by the declaration form and the form for a declaration inside a type, so that both start
// with the same contents.
aggrdecl_t new_aggrdecl(aggr_kind_t k, scope_t s, qvar_t n, list_t<tvar_t> ts, aggrdecl_impl_t i, attributes_t atts) {
  return Omb_new<Omb_Absyn_Aggrdecl>(k, s, n, ts, i, atts, false);
}
type_decl_t new_type_decl(raw_type_decl_t r, seg_t loc) { return Omb_new<Omb_Absyn_TypeDecl>(r, loc); }
}  // namespace

decl_t Omb_Absyn_aggr_decl(aggr_kind_t k, scope_t s, qvar_t n, list_t<tvar_t> ts, aggrdecl_impl_t i, attributes_t atts,
                           seg_t loc) {
  return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(new_aggrdecl(k, s, n, ts, i, atts)), loc);
}

decl_t Omb_Absyn_struct_decl(scope_t s, qvar_t n, list_t<tvar_t> ts, aggrdecl_impl_t i, attributes_t atts, seg_t loc) {
  return Omb_Absyn_aggr_decl(Omb_Absyn_StructA, s, n, ts, i, atts, loc);
}

decl_t Omb_Absyn_union_decl(scope_t s, qvar_t n, list_t<tvar_t> ts, aggrdecl_impl_t i, attributes_t atts, seg_t loc) {
  return Omb_Absyn_aggr_decl(Omb_Absyn_UnionA, s, n, ts, i, atts, loc);
}

type_decl_t Omb_Absyn_aggr_tdecl(aggr_kind_t k, scope_t s, qvar_t n, list_t<tvar_t> ts, aggrdecl_impl_t i,
                                 attributes_t atts, seg_t loc) {
  return new_type_decl(Omb_Absyn_mk<Omb_Absyn_Aggr_td>(new_aggrdecl(k, s, n, ts, i, atts)), loc);
}

decl_t Omb_Absyn_datatype_decl(scope_t s, qvar_t n, list_t<tvar_t> ts, opt_t<list_t<datatypefield_t>> fs,
                               bool is_extensible, seg_t loc) {
  datatypedecl_t d = Omb_new<Omb_Absyn_Datatypedecl>(s, n, ts, fs, is_extensible);
  return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Datatype_d>(d), loc);
}

// Differs from Omb_Absyn_datatype_decl only in the wrapper: the result can stand within a type. fs
// is null for a datatype that is named without its fields, which is not the same as a cell holding
// an empty list.
type_decl_t Omb_Absyn_datatype_tdecl(scope_t s, qvar_t n, list_t<tvar_t> ts, opt_t<list_t<datatypefield_t>> fs,
                                     bool is_extensible, seg_t loc) {
  datatypedecl_t d = Omb_new<Omb_Absyn_Datatypedecl>(s, n, ts, fs, is_extensible);
  return new_type_decl(Omb_Absyn_mk<Omb_Absyn_Datatype_td>(d), loc);
}

// ---------------------------------------------------------------------------
// Queries

bool Omb_Absyn_is_lvalue(exp_t e) {
  switch (e->r->tag) {
    case Omb_Absyn_Var_e::tag_value: {
      binding_t b = static_cast<Omb_Absyn_Var_e *>(e->r)->b;
      switch (b->tag) {
        // A function's name is no place to store into. A global or local variable is one unless
        // its type, seen through typedefs, is an array. The remaining bindings, among them
        // parameters and names not yet resolved, are accepted without a look at the type.
        case Omb_Absyn_Funname_b::tag_value: return false;
        case Omb_Absyn_Global_b::tag_value:
          return !Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(static_cast<Omb_Absyn_Global_b *>(b)->vd->type));
        case Omb_Absyn_Local_b::tag_value:
          return !Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(static_cast<Omb_Absyn_Local_b *>(b)->vd->type));
        default: return true;
      }
    }
    // These go through a pointer, so the storage exists regardless of the form of the operand, and
    // the operand is not examined.
    case Omb_Absyn_Deref_e::tag_value:
    case Omb_Absyn_AggrArrow_e::tag_value:
    case Omb_Absyn_Subscript_e::tag_value: return true;
    case Omb_Absyn_AggrMember_e::tag_value: return Omb_Absyn_is_lvalue(static_cast<Omb_Absyn_AggrMember_e *>(e->r)->e);
    case Omb_Absyn_NoInstantiate_e::tag_value:
      return Omb_Absyn_is_lvalue(static_cast<Omb_Absyn_NoInstantiate_e *>(e->r)->e);
    case Omb_Absyn_Instantiate_e::tag_value:
      return Omb_Absyn_is_lvalue(static_cast<Omb_Absyn_Instantiate_e *>(e->r)->e);
    default: return false;
  }
}

// Gives the first field with the text v, or null. It and Omb_Absyn_field_position share one
// search, so for any list the field returned here stands at the position returned there.
aggrfield_t Omb_Absyn_lookup_field(list_t<aggrfield_t> fields, var_t v) { return find_field(fields, v).field; }

int Omb_Absyn_field_position(list_t<aggrfield_t> fields, var_t v) { return find_field(fields, v).position; }

aggrfield_t Omb_Absyn_lookup_decl_field(aggrdecl_t ad, var_t v) {
  // An aggregate declared without its members has no implementation record. It answers like one
  // that lacks the field, so the caller cannot tell the two apart from the result.
  if (ad->impl == nullptr) return nullptr;
  return Omb_Absyn_lookup_field(ad->impl->fields, v);
}

// Gives the last part of the declared name, without its namespace. Declarations that introduce no
// single name of these five kinds, such as a let or a region, give null, which
// Omb_Absyn_lookup_decl must test before it compares.
var_t Omb_Absyn_decl_name(decl_t d) {
  switch (d->r->tag) {
    case Omb_Absyn_Var_d::tag_value: return static_cast<Omb_Absyn_Var_d *>(d->r)->vd->name->name;
    case Omb_Absyn_Fn_d::tag_value: return static_cast<Omb_Absyn_Fn_d *>(d->r)->fd->name->name;
    case Omb_Absyn_Aggr_d::tag_value: return static_cast<Omb_Absyn_Aggr_d *>(d->r)->ad->name->name;
    case Omb_Absyn_Enum_d::tag_value: return static_cast<Omb_Absyn_Enum_d *>(d->r)->ed->name->name;
    case Omb_Absyn_Typedef_d::tag_value: return static_cast<Omb_Absyn_Typedef_d *>(d->r)->td->name->name;
    default: return nullptr;
  }
}

// Returns the first declaration with that name. Namespaces play no part in the comparison, and
// variables, functions and types are searched together.
decl_t Omb_Absyn_lookup_decl(list_t<decl_t> decls, var_t name) {
  for (; decls; decls = decls->tl) {
    var_t n = Omb_Absyn_decl_name(decls->hd);
    if (n != nullptr && Omb_strptrcmp(n, name) == 0) return decls->hd;
  }
  return nullptr;
}

// Covers the six kinds of binding; another tag is treated as a damaged tree. For an unresolved
// binding the name is the one written, for the others it is the name held by the declaration.
qvar_t Omb_Absyn_binding2qvar(binding_t b) {
  switch (b->tag) {
    case Omb_Absyn_Unresolved_b::tag_value: return static_cast<Omb_Absyn_Unresolved_b *>(b)->name;
    case Omb_Absyn_Funname_b::tag_value: return static_cast<Omb_Absyn_Funname_b *>(b)->fd->name;
    case Omb_Absyn_Global_b::tag_value: return static_cast<Omb_Absyn_Global_b *>(b)->vd->name;
    case Omb_Absyn_Param_b::tag_value: return static_cast<Omb_Absyn_Param_b *>(b)->vd->name;
    case Omb_Absyn_Local_b::tag_value: return static_cast<Omb_Absyn_Local_b *>(b)->vd->name;
    case Omb_Absyn_Pat_b::tag_value: return static_cast<Omb_Absyn_Pat_b *>(b)->vd->name;
    default: Omb_Absyn_bad_variant(b->tag, Omb_Absyn_Unresolved_b::tag_value);
  }
}

// Null means that the binding is not a local variable, parameter or pattern variable: it is
// global, a function or unresolved. Callers can use the result as the test and the declaration in
// one.
vardecl_t Omb_Absyn_binding2local_vardecl(binding_t b) {
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Local_b>(b)) return l->vd;
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_Param_b>(b)) return p->vd;
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_Pat_b>(b)) return p->vd;
  return nullptr;
}

// Works before and after the aggregate's declaration is found: the unresolved form carries kind
// and name itself, and the resolved form takes them from the declaration.
Omb_Core_pair<aggr_kind_t, qvar_t> Omb_Absyn_aggr_kinded_name(aggr_info_t info) {
  if (info.tag == Omb_Absyn_UnknownAggr_tag) return {info.UnknownAggr.kind, info.UnknownAggr.name};
  aggrdecl_t ad = info.KnownAggr->v;
  return {ad->kind, ad->name};
}

// For use after checking, when names have been replaced by declarations. An aggregate still known
// by name alone is an internal error here, not a case to handle.
aggrdecl_t Omb_Absyn_get_known_aggrdecl(aggr_info_t info) {
  if (info.tag == Omb_Absyn_UnknownAggr_tag) Omb_Warn_impos2(Omb_lit("unchecked aggrdecl"));
  return info.KnownAggr->v;
}

var_t Omb_Absyn_designatorlist_to_fieldname(list_t<designator_t> ds) {
  // The list must hold exactly one designator and that one must name a field. A path such as .a.b
  // or an index is reported as impossible instead of being cut down to its first part.
  if (ds == nullptr || ds->tl != nullptr) Omb_Warn_impos2(Omb_lit("designator list not of length 1"));
  if (auto *f = Omb_Absyn_dyn<Omb_Absyn_FieldName>(ds->hd)) return f->name;
  Omb_Warn_impos2(Omb_lit("array designator in struct"));
}

namespace {
// The first field speaks for the whole union, so the rest are not looked at. This and the next
// function are opposites for a non-empty list; for an empty list this one is true and the other
// false.
bool first_field_has_no_requires(list_t<aggrfield_t> fs) { return fs == nullptr || fs->hd->requires_clause == nullptr; }
bool first_field_has_requires(list_t<aggrfield_t> fs) { return fs != nullptr && fs->hd->requires_clause != nullptr; }
}  // namespace

// True for a union that has neither a tag nor requires clauses on its members. Anonymous unions,
// unions known by name only and declared unions keep that information in different places, hence
// the three branches. Structs and types that are not aggregates give false.
bool Omb_Absyn_is_nontagged_nonrequire_union_type(type_t t) {
  type_t c = Omb_Absyn_compress(t);
  if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(c))
    return an->kind == Omb_Absyn_UnionA && first_field_has_no_requires(an->fields);
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(c)) {
    if (auto *ac = Omb_Absyn_dyn<Omb_Absyn_AggrCon>(a->con)) {
      if (ac->info.tag == Omb_Absyn_UnknownAggr_tag) {
        auto &u = ac->info.UnknownAggr;
        // All there is to go by is what was written with the name. If nothing was said about a
        // tag, the union is taken to have none.
        return u.kind == Omb_Absyn_UnionA && (u.tagged == nullptr || !u.tagged->v);
      }
      aggrdecl_t ad = ac->info.KnownAggr->v;
      // A union declared without its members (abstract, or only named so
      // far) has no field that could carry a clause and no tag.
      if (ad->impl == nullptr) return ad->kind == Omb_Absyn_UnionA;
      return ad->kind == Omb_Absyn_UnionA && !ad->impl->tagged && first_field_has_no_requires(ad->impl->fields);
    }
  }
  return false;
}

// The complement among untagged unions: true when the first member carries a requires clause. A
// union known by name only, or declared without members, gives false, because there is no clause
// to be seen.
bool Omb_Absyn_is_require_union_type(type_t t) {
  type_t c = Omb_Absyn_compress(t);
  if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(c))
    return an->kind == Omb_Absyn_UnionA && first_field_has_requires(an->fields);
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(c)) {
    if (auto *ac = Omb_Absyn_dyn<Omb_Absyn_AggrCon>(a->con)) {
      if (ac->info.tag == Omb_Absyn_UnknownAggr_tag) return false;
      aggrdecl_t ad = ac->info.KnownAggr->v;
      if (ad->impl == nullptr) return false;
      return ad->kind == Omb_Absyn_UnionA && !ad->impl->tagged && first_field_has_requires(ad->impl->fields);
    }
  }
  return false;
}

namespace {
// The table begins with the single entry f0 in static storage, so the commonest request needs no
// allocation and the growing code always has an old table to copy from.
char f0_text[] = "f0";
string_t f0_string = {f0_text, f0_text, f0_text + sizeof f0_text};
var_t f0_entry[1] = {&f0_string};
Omb_bounded<var_t> fieldnames = {f0_entry, f0_entry, f0_entry + 1};

// A buffer of 24 bytes holds the letter f and any int in decimal. new_var copies the text, so the
// stack buffer may go.
var_t field_var(int k) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "f%d", k);
  return new_var(buf);
}

// The tuple designators, a dense table that only grows. It and the field
// names above last for the whole process: they stand for constants, and the
// run-wide reset keeps them.
designator_t *tuple_designators = nullptr;
// Entries below this count are filled; those between it and the capacity are allocated but not yet
// set and must not be read.
int tuple_designators_len = 0;
int tuple_designators_cap = 0;
}  // namespace

// Grows the table to exactly i + 1 entries. Asking for 3 at the start copies f0 and makes f1, f2
// and f3. Names made earlier keep their addresses, because only pointers are copied into the new
// array.
var_t Omb_Absyn_fieldname(int i) {
  if (i < 0) throw Omb_Array_bounds();
  std::size_t sz = fieldnames.size();
  if (static_cast<std::size_t>(i) >= sz) {
    auto *arr = static_cast<var_t *>(Omb_Runtime_gc_malloc(sizeof(var_t) * (i + 1)));
    for (std::size_t k = 0; k < sz; ++k) arr[k] = fieldnames[k];
    for (int k = static_cast<int>(sz); k <= i; ++k) arr[k] = field_var(k);
    fieldnames = {arr, arr, arr + i + 1};
  }
  return fieldnames[i];
}

// Fills the table up to i before reading it, so it never has gaps. Designator i is made once, and
// pointers handed out earlier remain good when the array is replaced.
designator_t Omb_Absyn_tuple_field_designator(int i) {
  if (i < 0) throw Omb_Array_bounds();
  while (tuple_designators_len <= i) {
    if (tuple_designators_len == tuple_designators_cap) {
      // Starts with 8 entries and doubles. A first request for i = 8 makes entries 0 to 7, finds
      // the array full, moves to 16 and adds entry 8. Doubling keeps the copying small compared
      // with the number of entries made.
      int cap = tuple_designators_cap == 0 ? 8 : 2 * tuple_designators_cap;
      auto *arr = static_cast<designator_t *>(Omb_Runtime_gc_malloc(sizeof(designator_t) * cap));
      for (int k = 0; k < tuple_designators_len; ++k) arr[k] = tuple_designators[k];
      tuple_designators = arr;
      tuple_designators_cap = cap;
    }
    // The designators have name objects of their own, apart from those of Omb_Absyn_fieldname.
    // Names from the two tables are equal in text but not in address, so they must be compared
    // with Omb_strptrcmp.
    tuple_designators[tuple_designators_len] = Omb_Absyn_mk<Omb_Absyn_FieldName>(field_var(tuple_designators_len));
    ++tuple_designators_len;
  }
  return tuple_designators[i];
}

// ---------------------------------------------------------------------------
// Walkers

namespace {
void visit_dles(Omb_Absyn_exp_visitor_t f1, Omb_Absyn_stmt_visitor_t f2, void *env, Omb_Absyn_dexps_t dles) {
  // Visits the initialising expressions only. The designators in front of them are passed over,
  // including the index expression of an array designator.
  for (; dles; dles = dles->tl) Omb_Absyn_visit_exp(f1, f2, env, dles->hd->f1);
}
void visit_exps(Omb_Absyn_exp_visitor_t f1, Omb_Absyn_stmt_visitor_t f2, void *env, list_t<exp_t> es) {
  for (; es; es = es->tl) Omb_Absyn_visit_exp(f1, f2, env, es->hd);
}
void visit_opt(Omb_Absyn_exp_visitor_t f1, Omb_Absyn_stmt_visitor_t f2, void *env, exp_opt_t e) {
  if (e != nullptr) Omb_Absyn_visit_exp(f1, f2, env, e);
}
}  // namespace

// Walks an expression from the outside in. f1 sees a node before its parts, and returning false
// keeps the walk out of those parts; it does not stop the walk, which goes on with the node's
// neighbours. Results are passed through env. f1 may be called repeatedly for a node that occurs
// at several places.
void Omb_Absyn_visit_exp(Omb_Absyn_exp_visitor_t f1, Omb_Absyn_stmt_visitor_t f2, void *env, exp_t e) {
  if (!f1(env, e)) return;
  // The raw node is fetched after f1 has run, so if f1 replaces it, the walk continues into the
  // new one.
  raw_exp_t r = e->r;
  auto ve = [&](exp_t x) { Omb_Absyn_visit_exp(f1, f2, env, x); };
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value:
    case Omb_Absyn_Var_e::tag_value:
    case Omb_Absyn_Pragma_e::tag_value:
    case Omb_Absyn_Sizeoftype_e::tag_value:
    case Omb_Absyn_Offsetof_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value:
    // These have no expression inside that the walk would enter. Some of them contain types, and
    // an expression within a type is not reached from here.
    case Omb_Absyn_Valueof_e::tag_value: return;
    case Omb_Absyn_Primop_e::tag_value: visit_exps(f1, f2, env, static_cast<Omb_Absyn_Primop_e *>(r)->es); return;
    case Omb_Absyn_AssignOp_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_AssignOp_e *>(r);
      ve(a->e1);
      ve(a->e2);
      return;
    }
    case Omb_Absyn_Increment_e::tag_value: ve(static_cast<Omb_Absyn_Increment_e *>(r)->e); return;
    case Omb_Absyn_Throw_e::tag_value: ve(static_cast<Omb_Absyn_Throw_e *>(r)->e); return;
    case Omb_Absyn_NoInstantiate_e::tag_value: ve(static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e); return;
    case Omb_Absyn_Instantiate_e::tag_value: ve(static_cast<Omb_Absyn_Instantiate_e *>(r)->e); return;
    case Omb_Absyn_Address_e::tag_value: ve(static_cast<Omb_Absyn_Address_e *>(r)->e); return;
    case Omb_Absyn_Sizeofexp_e::tag_value: ve(static_cast<Omb_Absyn_Sizeofexp_e *>(r)->e); return;
    case Omb_Absyn_Deref_e::tag_value: ve(static_cast<Omb_Absyn_Deref_e *>(r)->e); return;
    case Omb_Absyn_AggrMember_e::tag_value: ve(static_cast<Omb_Absyn_AggrMember_e *>(r)->e); return;
    case Omb_Absyn_AggrArrow_e::tag_value: ve(static_cast<Omb_Absyn_AggrArrow_e *>(r)->e); return;
    case Omb_Absyn_ComprehensionNoinit_e::tag_value:
      ve(static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r)->bound);
      return;
    case Omb_Absyn_TagCheck_e::tag_value: ve(static_cast<Omb_Absyn_TagCheck_e *>(r)->e); return;
    case Omb_Absyn_Extension_e::tag_value: ve(static_cast<Omb_Absyn_Extension_e *>(r)->e); return;
    case Omb_Absyn_Assert_e::tag_value: ve(static_cast<Omb_Absyn_Assert_e *>(r)->e); return;
    case Omb_Absyn_Assert_false_e::tag_value: ve(static_cast<Omb_Absyn_Assert_false_e *>(r)->e); return;
    case Omb_Absyn_Cast_e::tag_value: ve(static_cast<Omb_Absyn_Cast_e *>(r)->e); return;
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      ve(c->e1);
      ve(c->e2);
      ve(c->e3);
      return;
    }
    case Omb_Absyn_And_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_And_e *>(r);
      ve(x->e1);
      ve(x->e2);
      return;
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Or_e *>(r);
      ve(x->e1);
      ve(x->e2);
      return;
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_SeqExp_e *>(r);
      ve(x->e1);
      ve(x->e2);
      return;
    }
    case Omb_Absyn_Subscript_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Subscript_e *>(r);
      ve(x->e1);
      ve(x->e2);
      return;
    }
    case Omb_Absyn_Swap_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Swap_e *>(r);
      ve(x->e1);
      ve(x->e2);
      return;
    }
    case Omb_Absyn_FnCall_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_FnCall_e *>(r);
      // The arguments are visited before the expression for the function. A visitor whose effect
      // depends on the order must not assume that the function comes first.
      visit_exps(f1, f2, env, x->args);
      ve(x->f);
      return;
    }
    case Omb_Absyn_New_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_New_e *>(r);
      // The region and the qualifier are optional and are skipped when absent, whereas the
      // initialiser must be there. The allocation node further down follows the same pattern with
      // its element count.
      visit_opt(f1, f2, env, x->rgn);
      visit_opt(f1, f2, env, x->aqual);
      ve(x->init);
      return;
    }
    case Omb_Absyn_CompoundLit_e::tag_value:
      visit_dles(f1, f2, env, static_cast<Omb_Absyn_CompoundLit_e *>(r)->dles);
      return;
    case Omb_Absyn_Array_e::tag_value: visit_dles(f1, f2, env, static_cast<Omb_Absyn_Array_e *>(r)->dles); return;
    case Omb_Absyn_Aggregate_e::tag_value:
      visit_dles(f1, f2, env, static_cast<Omb_Absyn_Aggregate_e *>(r)->dles);
      return;
    case Omb_Absyn_AnonStruct_e::tag_value:
      visit_dles(f1, f2, env, static_cast<Omb_Absyn_AnonStruct_e *>(r)->dles);
      return;
    case Omb_Absyn_UnresolvedMem_e::tag_value:
      visit_dles(f1, f2, env, static_cast<Omb_Absyn_UnresolvedMem_e *>(r)->dles);
      return;
    case Omb_Absyn_Comprehension_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Comprehension_e *>(r);
      ve(x->bound);
      ve(x->body);
      return;
    }
    case Omb_Absyn_Datatype_e::tag_value: visit_exps(f1, f2, env, static_cast<Omb_Absyn_Datatype_e *>(r)->es); return;
    case Omb_Absyn_Malloc_e::tag_value: {
      auto &mi = static_cast<Omb_Absyn_Malloc_e *>(r)->mi;
      visit_opt(f1, f2, env, mi.rgn);
      visit_opt(f1, f2, env, mi.aqual);
      ve(mi.num_elts);
      return;
    }
    case Omb_Absyn_StmtExp_e::tag_value:
      // The only way from an expression into statements. From here f2 decides whether the
      // statement is entered, so a visitor for expressions alone can refuse there.
      Omb_Absyn_visit_stmt(f1, f2, env, static_cast<Omb_Absyn_StmtExp_e *>(r)->s);
      return;
    case Omb_Absyn_Asm_e::tag_value: {
      auto *x = static_cast<Omb_Absyn_Asm_e *>(r);
      for (auto o = x->outputs; o; o = o->tl) ve(o->hd->f1);
      for (auto i = x->inputs; i; i = i->tl) ve(i->hd->f1);
      return;
    }
    // An unlisted tag throws instead of being passed over, so a new kind of expression has to be
    // given a case here before it can be walked.
    default: Omb_Absyn_bad_variant(r->tag, -1);
  }
}

void Omb_Absyn_visit_scs(Omb_Absyn_exp_visitor_t f1, Omb_Absyn_stmt_visitor_t f2, void *env,
                         list_t<switch_clause_t> scs) {
  for (; scs; scs = scs->tl) {
    // A clause contributes its condition, if it has one, and its body. The pattern itself is not
    // visited, so expressions inside patterns do not reach f1.
    if (scs->hd->where_clause != nullptr) Omb_Absyn_visit_exp(f1, f2, env, scs->hd->where_clause);
    Omb_Absyn_visit_stmt(f1, f2, env, scs->hd->body);
  }
}

// The statement side of the walk: f2 plays the part that f1 plays for expressions, and the two
// functions call each other until the leaves. Here too the answer false skips the parts of this
// statement only.
void Omb_Absyn_visit_stmt(Omb_Absyn_exp_visitor_t f1, Omb_Absyn_stmt_visitor_t f2, void *env, stmt_t s) {
  if (!f2(env, s)) return;
  raw_stmt_t r = s->r;
  auto ve = [&](exp_t x) { Omb_Absyn_visit_exp(f1, f2, env, x); };
  auto vs = [&](stmt_t x) { Omb_Absyn_visit_stmt(f1, f2, env, x); };
  switch (r->tag) {
    case Omb_Absyn_Skip_s::tag_value:
    case Omb_Absyn_Break_s::tag_value:
    case Omb_Absyn_Continue_s::tag_value:
    case Omb_Absyn_Goto_s::tag_value: return;
    case Omb_Absyn_Exp_s::tag_value: ve(static_cast<Omb_Absyn_Exp_s *>(r)->e); return;
    case Omb_Absyn_Seq_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Seq_s *>(r);
      vs(x->s1);
      vs(x->s2);
      return;
    }
    case Omb_Absyn_Return_s::tag_value: visit_opt(f1, f2, env, static_cast<Omb_Absyn_Return_s *>(r)->e); return;
    case Omb_Absyn_IfThenElse_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_IfThenElse_s *>(r);
      ve(x->e);
      vs(x->s1);
      vs(x->s2);
      return;
    }
    case Omb_Absyn_While_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_While_s *>(r);
      ve(x->cond);
      vs(x->body);
      return;
    }
    case Omb_Absyn_For_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_For_s *>(r);
      ve(x->init);
      ve(x->cond);
      ve(x->incr);
      vs(x->body);
      return;
    }
    case Omb_Absyn_Do_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Do_s *>(r);
      // The condition is visited before the body although a do loop runs the body first. The order
      // is that of the walk and says nothing about evaluation.
      ve(x->cond);
      vs(x->body);
      return;
    }
    case Omb_Absyn_Switch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Switch_s *>(r);
      ve(x->e);
      Omb_Absyn_visit_scs(f1, f2, env, x->scs);
      return;
    }
    case Omb_Absyn_TryCatch_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_TryCatch_s *>(r);
      vs(x->body);
      Omb_Absyn_visit_scs(f1, f2, env, x->scs);
      return;
    }
    case Omb_Absyn_Fallthru_s::tag_value: visit_exps(f1, f2, env, static_cast<Omb_Absyn_Fallthru_s *>(r)->es); return;
    case Omb_Absyn_Label_s::tag_value: vs(static_cast<Omb_Absyn_Label_s *>(r)->s); return;
    case Omb_Absyn_Decl_s::tag_value: {
      auto *x = static_cast<Omb_Absyn_Decl_s *>(r);
      raw_decl_t d = x->d->r;
      // Only declarations that contain code to walk are looked into: an initialiser, a function's
      // body, the right side of a let, or the expression that opens a region. Other kinds
      // contribute nothing, which is no error here, unlike an unknown statement.
      switch (d->tag) {
        case Omb_Absyn_Var_d::tag_value:
          visit_opt(f1, f2, env, static_cast<Omb_Absyn_Var_d *>(d)->vd->initializer);
          break;
        case Omb_Absyn_Fn_d::tag_value: vs(static_cast<Omb_Absyn_Fn_d *>(d)->fd->body); break;
        case Omb_Absyn_Let_d::tag_value: ve(static_cast<Omb_Absyn_Let_d *>(d)->e); break;
        case Omb_Absyn_Region_d::tag_value:
          visit_opt(f1, f2, env, static_cast<Omb_Absyn_Region_d *>(d)->open_exp);
          break;
        default: break;
      }
      // The scope of the declaration comes last and is visited for every kind, also for those the
      // inner switch passes over. Without it the rest of the block would be missed.
      vs(x->s);
      return;
    }
    default: Omb_Absyn_bad_variant(r->tag, -1);
  }
}

// Orders by address and reduces the difference to its sign, because the full difference would not
// fit into an int on a machine with 64-bit pointers.
int Omb_Absyn_cmp_ptr(const void *a, const void *b) {
  auto d = reinterpret_cast<std::intptr_t>(a) - reinterpret_cast<std::intptr_t>(b);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// Keeps the low bits of the address. The result may be negative, so a caller has to make it
// unsigned before taking a remainder, as VisitTable does.
int Omb_Absyn_hash_ptr(const void *p) { return static_cast<int>(reinterpret_cast<std::intptr_t>(p)); }

namespace {
// The identity table of one type walk: a chained table of 20 buckets in the
// walk's scoped region.
struct VisitCell {
  const void *key;
  VisitCell *next;
};
struct VisitTable {
  region_t r;
  VisitCell *buckets[20];
  // Inserts p; false when it was already there.
  bool insert(const void *p) {
    // Converting to unsigned first keeps the bucket number within 0 to 19; the remainder of a
    // negative int could be negative and would index before the array.
    unsigned h = static_cast<unsigned>(Omb_Absyn_hash_ptr(p)) % 20u;
    for (VisitCell *c = buckets[h]; c; c = c->next)
      if (Omb_Absyn_cmp_ptr(c->key, p) == 0) return false;
    // The new cell goes to the front of its chain and is allocated in the walk's region, so there
    // is no removal and no freeing cell by cell.
    buckets[h] = Omb_rnew<VisitCell>(r, p, buckets[h]);
    return true;
  }
};

// What stays the same during one walk, bundled so that the recursive functions pass a single
// reference. seen is shared by the whole walk, which is what makes a node count as visited on
// every path.
struct TypeWalk {
  Omb_Absyn_type_visitor_t f;
  void *env;
  VisitTable *seen;
};

// Declared ahead because types, constructors and fields refer to one another: the helpers below
// call it, and it calls them.
void i_visit_type(TypeWalk &w, type_t t);

void visit_field_args(TypeWalk &w, datatypefield_t f) {
  for (auto a = f->typs; a; a = a->tl) i_visit_type(w, a->hd->f1);
}

void visit_datatype_fields(TypeWalk &w, datatypedecl_t d) {
  // A datatype that is declared but not defined has no field cell. There is nothing to visit, and
  // this is no error.
  if (d->fields == nullptr) return;
  for (auto f = d->fields->v; f; f = f->tl) visit_field_args(w, f->hd);
}

// Goes from a constructor into the declaration it refers to, so a walk over a type also covers the
// types of its members. Constructors still known by name only have no declaration and contribute
// nothing. Recursive declarations end at the table of visited nodes.
void i_visit_tycon_types(TypeWalk &w, tycon_t c) {
  switch (c->tag) {
    case Omb_Absyn_DatatypeCon::tag_value: {
      auto &info = static_cast<Omb_Absyn_DatatypeCon *>(c)->info;
      if (info.tag == Omb_Absyn_KnownDatatype_tag) visit_datatype_fields(w, info.KnownDatatype->v);
      return;
    }
    case Omb_Absyn_DatatypeFieldCon::tag_value: {
      auto &info = static_cast<Omb_Absyn_DatatypeFieldCon *>(c)->info;
      if (info.tag == Omb_Absyn_KnownDatatypefield_tag) {
        // The field's own arguments are visited first and then those of the datatype's fields. The
        // field may occur among them again; its types are then found in the table and are not
        // reported twice.
        visit_field_args(w, info.KnownDatatypefield.tuf);
        visit_datatype_fields(w, info.KnownDatatypefield.tud);
      }
      return;
    }
    case Omb_Absyn_AggrCon::tag_value: {
      auto &info = static_cast<Omb_Absyn_AggrCon *>(c)->info;
      if (info.tag == Omb_Absyn_KnownAggr_tag && info.KnownAggr->v->impl != nullptr) {
        aggrdecl_impl_t impl = info.KnownAggr->v->impl;
        for (auto q = impl->qual_bnd; q; q = q->tl) {
          i_visit_type(w, q->hd->f0);
          i_visit_type(w, q->hd->f1);
        }
        for (auto f = impl->fields; f; f = f->tl) i_visit_type(w, f->hd->type);
      }
      return;
    }
    default: return;
  }
}

// The node is recorded before f is called and before its parts are entered. That order makes
// cyclic types end: on coming back to a node the insertion fails. f is thus called at most once
// per node in a walk. Nodes count by address, so two equal types in separate nodes are both
// reported.
void i_visit_type(TypeWalk &w, type_t t) {
  // An unfilled slot (such as the effect of an unchecked function type) has nothing to walk.
  if (t == nullptr || !w.seen->insert(t)) return;
  if (!w.f(w.env, t)) return;
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AppType *>(t);
      i_visit_tycon_types(w, a->con);
      for (auto l = a->args; l; l = l->tl) i_visit_type(w, l->hd);
      return;
    }
    // Solved variables are not replaced by their solution: f sees the variable itself first and
    // then the type it refers to. Compressing beforehand would hide the variables from a visitor
    // that looks for them.
    case Omb_Absyn_Evar::tag_value:
      if (auto r = static_cast<Omb_Absyn_Evar *>(t)->ref) i_visit_type(w, r);
      return;
    case Omb_Absyn_Cvar::tag_value:
      if (auto r = static_cast<Omb_Absyn_Cvar *>(t)->ref) i_visit_type(w, r);
      return;
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      i_visit_type(w, p->elt_type);
      i_visit_type(w, p->rgn);
      i_visit_type(w, p->nullable);
      i_visit_type(w, p->bounds);
      i_visit_type(w, p->zero_term);
      i_visit_type(w, p->autoreleased);
      i_visit_type(w, p->aqual);
      return;
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      i_visit_type(w, a->elt_type);
      i_visit_type(w, a->zero_term);
      return;
    }
    case Omb_Absyn_FnType::tag_value: {
      fn_info_t &i = static_cast<Omb_Absyn_FnType *>(t)->i;
      i_visit_type(w, i.effect);
      i_visit_type(w, i.ret_type);
      for (auto a = i.args; a; a = a->tl) i_visit_type(w, a->hd->f2);
      if (i.vararg_info != nullptr) i_visit_type(w, i.vararg_info->type);
      for (auto q = i.qual_bnd; q; q = q->tl) {
        i_visit_type(w, q->hd->f0);
        i_visit_type(w, q->hd->f1);
      }
      for (auto v = i.arg_vardecls; v; v = v->tl) {
        // The list of parameter declarations may contain empty places, which are skipped; the
        // types of those parameters were already visited through the argument list.
        if (v->hd == nullptr) continue;
        i_visit_type(w, v->hd->type);
        if (v->hd->rgn != nullptr) i_visit_type(w, v->hd->rgn);
      }
      for (auto e = i.effconstr; e; e = e->tl) {
        switch (e->hd->tag) {
          case Omb_Absyn_Single_ec::tag_value: i_visit_type(w, static_cast<Omb_Absyn_Single_ec *>(e->hd)->t); break;
          case Omb_Absyn_Disjoint_ec::tag_value: {
            auto *d = static_cast<Omb_Absyn_Disjoint_ec *>(e->hd);
            i_visit_type(w, d->t1);
            i_visit_type(w, d->t2);
            break;
          }
          // Anything that is neither Single_ec nor Disjoint_ec is read as Subset_ec. The cast is
          // not checked, so a further kind of constraint needs its own case before this one.
          default: {
            auto *d = static_cast<Omb_Absyn_Subset_ec *>(e->hd);
            i_visit_type(w, d->t1);
            i_visit_type(w, d->t2);
            break;
          }
        }
      }
      return;
    }
    case Omb_Absyn_AnonAggrType::tag_value:
      for (auto f = static_cast<Omb_Absyn_AnonAggrType *>(t)->fields; f; f = f->tl) i_visit_type(w, f->hd->type);
      return;
    case Omb_Absyn_TypedefType::tag_value: {
      auto *td = static_cast<Omb_Absyn_TypedefType *>(t);
      for (auto l = td->args; l; l = l->tl) i_visit_type(w, l->hd);
      // Both the declared definition and the expansion of this particular use are visited, since
      // the expansion may have the arguments filled in and be a different node. Where they
      // coincide, the table keeps the second visit from happening.
      if (td->decl != nullptr && td->decl->defn != nullptr) i_visit_type(w, td->decl->defn);
      if (td->expansion != nullptr) i_visit_type(w, td->expansion);
      return;
    }
    case Omb_Absyn_TypeDeclType::tag_value: {
      auto *tdt = static_cast<Omb_Absyn_TypeDeclType *>(t);
      if (tdt->result != nullptr) i_visit_type(w, tdt->result->v);
      return;
    }
    default: return;  // VarType, ValueofType, TypeofType
  }
}
}  // namespace

// Starts a walk with an empty table, so what one walk has seen does not affect the next. f returns
// false to keep the walk out of a type's parts.
void Omb_Absyn_visit_type(Omb_Absyn_type_visitor_t f, void *env, type_t t) {
  Omb_Region_scope scope;
  // The table lies in the same region as its cells. When scope is left, also by an exception
  // thrown from f, the region ends and takes both with it, so no pointer to the table may outlive
  // the call.
  auto *table = Omb_rnew<VisitTable>(scope.handle());
  table->r = scope.handle();
  TypeWalk w{f, env, table};
  i_visit_type(w, t);
}

namespace {
// Clears the flag at the first kind of expression it looks for and does not enter it. The walk
// still visits the neighbours, but nothing sets the flag back to true, so the answer stands.
bool no_side_effects_f1(void *env, exp_t e) {
  bool *ok = static_cast<bool *>(env);
  switch (e->r->tag) {
    case Omb_Absyn_AssignOp_e::tag_value:
    case Omb_Absyn_Increment_e::tag_value:
    case Omb_Absyn_FnCall_e::tag_value:
    case Omb_Absyn_Swap_e::tag_value:
    // A statement inside an expression counts as an effect without being examined. Returning false
    // here also keeps the walk from reaching no_side_effects_f2, which treats any statement as an
    // internal error.
    case Omb_Absyn_StmtExp_e::tag_value:
    case Omb_Absyn_Asm_e::tag_value: *ok = false; return false;
    // The operand of sizeof is not evaluated, so an assignment inside it has no effect and is not
    // looked for.
    case Omb_Absyn_Sizeofexp_e::tag_value: return false;
    default: return true;
  }
}

bool no_side_effects_f2(void *, stmt_t) { Omb_Warn_impos2(Omb_lit("Absyn::no_side_effects looking at a statement")); }

struct VarMayAppear {
  qvar_t v;
  // Only ever set to true during a walk, so one occurrence anywhere is enough.
  bool found;
};

bool var_may_appear_f1(void *env, exp_t e) {
  auto *st = static_cast<VarMayAppear *>(env);
  switch (e->r->tag) {
    case Omb_Absyn_Var_e::tag_value:
      // The names are compared with their namespaces, as Omb_Absyn_qvar_cmp does, so a variable
      // with the same last part in another namespace is no match.
      if (Omb_Absyn_qvar_cmp(st->v, Omb_Absyn_binding2qvar(static_cast<Omb_Absyn_Var_e *>(e->r)->b)) == 0)
        st->found = true;
      return false;
    case Omb_Absyn_Comprehension_e::tag_value:
      return Omb_Absyn_qvar_cmp(st->v, static_cast<Omb_Absyn_Comprehension_e *>(e->r)->vd->name) != 0;
    case Omb_Absyn_StmtExp_e::tag_value:
    // The answer is cautious: statements and assembly are not searched but assumed to mention the
    // variable. A true result means that it may appear, while false comes from a search that met
    // neither of them.
    case Omb_Absyn_Asm_e::tag_value: st->found = true; return false;
    default: return true;
  }
}

bool var_may_appear_f2(void *, stmt_t) { Omb_Warn_impos2(Omb_lit("Absyn::no_side_effects looking at a statement")); }

struct NestedStmt {
  void (*f)(void *, stmt_t);
  void *env;
  // Decides about the operand of sizeof alone; other expressions are always entered.
  bool enter_sizeof;
};

bool do_nested_stmt_f1(void *env, exp_t e) {
  if (e->r->tag == Omb_Absyn_Sizeofexp_e::tag_value) return static_cast<NestedStmt *>(env)->enter_sizeof;
  return true;
}

// Hands the statement to the caller's function and refuses to go into it. The caller thus gets the
// outermost statements of the expression, and statements nested within those are its own business.
bool do_nested_stmt_f2(void *env, stmt_t s) {
  auto *st = static_cast<NestedStmt *>(env);
  st->f(st->env, s);
  return false;
}
}  // namespace

// Starts from true and lets the walk disprove it. An expression without subexpressions, such as a
// constant, keeps the initial answer.
bool Omb_Absyn_no_side_effects_exp(exp_t e) {
  bool ok = true;
  Omb_Absyn_visit_exp(no_side_effects_f1, no_side_effects_f2, &ok, e);
  return ok;
}

bool Omb_Absyn_var_may_appear_exp(qvar_t v, exp_t e) {
  VarMayAppear st{v, false};
  Omb_Absyn_visit_exp(var_may_appear_f1, var_may_appear_f2, &st, e);
  return st.found;
}

// For passes that work on statements and need those hidden in expressions. f is called with env
// for each outermost statement, in the order of the walk, and enter_sizeof says whether the
// operand of sizeof is searched too.
void Omb_Absyn_do_nested_statement(exp_t e, void *env, void (*f)(void *env, stmt_t s), bool enter_sizeof) {
  NestedStmt st{f, env, enter_sizeof};
  Omb_Absyn_visit_exp(do_nested_stmt_f1, do_nested_stmt_f2, &st, e);
}
