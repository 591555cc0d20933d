// Syntax tree: names, qualifiers, kinds, types, expressions, statements, patterns and declarations, with their constructors, queries and walkers.
#pragma once

#include <initializer_list>
#include <type_traits>

#include "core.h"

// ---------------------------------------------------------------------------
// Conventions
//
// Every tree family is a base struct holding the variant number `tag`; each
// variant is a derived struct with `static constexpr int tag_value` and its
// fields in the documented order. Variants without fields have one shared
// record named after the variant with the ending _val; constructors build new
// nodes around those records and never change them in place.
//
// Unions stored inline in other records (namespace parts, constants, the
// aggregate and datatype infos) carry their tag from 1, named with _tag.
//
// "Cells" and options (a pointer to a one-word record, NULL when absent) are
// the library's opt_t<T>, read through ->v.
//
// All nodes live in the collected heap and are shared by pointer. A node takes
// whole granules of 16 bytes, so a variant's one small field (a flag, a
// number) comes first, in the word the tag leaves, where that saves a granule.

// A source location: the character offset in the preprocessed file, 0 for none.
using seg_t = int;

// Names: a pointer to a heap string.
using var_t = string_t *;
using var_opt_t = var_t;

// Families defined further down or in other modules.
struct Omb_Absyn_Type;
struct Omb_Absyn_Tycon;
struct Omb_Absyn_Exp;
struct Omb_Absyn_RawExp;
struct Omb_Absyn_Stmt;
struct Omb_Absyn_RawStmt;
struct Omb_Absyn_Pat;
struct Omb_Absyn_RawPat;
struct Omb_Absyn_Decl;
struct Omb_Absyn_RawDecl;
struct Omb_Absyn_Qvar;
struct Omb_Absyn_Tvar;
struct Omb_Absyn_Kind;
struct Omb_Absyn_KindBound;
struct Omb_Absyn_Binding;
struct Omb_Absyn_Designator;
struct Omb_Absyn_EffConstr;
struct Omb_Absyn_TypeDecl;
struct Omb_Absyn_RawTypeDecl;
struct Omb_Absyn_Vardecl;
struct Omb_Absyn_Fndecl;
struct Omb_Absyn_Aggrdecl;
struct Omb_Absyn_AggrdeclImpl;
struct Omb_Absyn_Aggrfield;
struct Omb_Absyn_Datatypedecl;
struct Omb_Absyn_Datatypefield;
struct Omb_Absyn_Enumdecl;
struct Omb_Absyn_Enumfield;
struct Omb_Absyn_Typedefdecl;
struct Omb_Absyn_SwitchClause;
struct Omb_Absyn_VarargInfo;
struct Omb_Absyn_VarargCallInfo;
struct Omb_Atts_Attribute;       // attributes: atts.h
struct Omb_AssnDef_ExistAssnFn;  // compiled clauses: assndef.h
struct Omb_Tcpat_Decision;       // decision trees of match compilation (pattern checking)

using type_t = Omb_Absyn_Type *;
using type_opt_t = type_t;
using types_t = list_t<type_t>;
using booltype_t = type_t;   // @true, @false or a variable
using ptrbound_t = type_t;   // ThinCon(count), the fat bound or a variable
using aqualtype_t = type_t;  // an alias-qualifier type
using tycon_t = Omb_Absyn_Tycon *;
using exp_t = Omb_Absyn_Exp *;
using exp_opt_t = exp_t;
using raw_exp_t = Omb_Absyn_RawExp *;
using stmt_t = Omb_Absyn_Stmt *;
using raw_stmt_t = Omb_Absyn_RawStmt *;
using pat_t = Omb_Absyn_Pat *;
using raw_pat_t = Omb_Absyn_RawPat *;
using decl_t = Omb_Absyn_Decl *;
using raw_decl_t = Omb_Absyn_RawDecl *;
using qvar_t = Omb_Absyn_Qvar *;
using qvar_opt_t = qvar_t;
using tvar_t = Omb_Absyn_Tvar *;
using kind_t = Omb_Absyn_Kind *;
using kindbound_t = Omb_Absyn_KindBound *;
using binding_t = Omb_Absyn_Binding *;
using designator_t = Omb_Absyn_Designator *;
using offsetof_field_t = designator_t;  // always a FieldName designator
using effconstr_t = Omb_Absyn_EffConstr *;
using type_decl_t = Omb_Absyn_TypeDecl *;
using raw_type_decl_t = Omb_Absyn_RawTypeDecl *;
using vardecl_t = Omb_Absyn_Vardecl *;
using fndecl_t = Omb_Absyn_Fndecl *;
using aggrdecl_t = Omb_Absyn_Aggrdecl *;
using aggrdecl_impl_t = Omb_Absyn_AggrdeclImpl *;
using aggrfield_t = Omb_Absyn_Aggrfield *;
using datatypedecl_t = Omb_Absyn_Datatypedecl *;
using datatypefield_t = Omb_Absyn_Datatypefield *;
using enumdecl_t = Omb_Absyn_Enumdecl *;
using enumfield_t = Omb_Absyn_Enumfield *;
using typedefdecl_t = Omb_Absyn_Typedefdecl *;
using switch_clause_t = Omb_Absyn_SwitchClause *;
using vararg_info_t = Omb_Absyn_VarargInfo *;
using vararg_call_info_t = Omb_Absyn_VarargCallInfo *;
using attribute_t = Omb_Atts_Attribute *;
using attributes_t = list_t<attribute_t>;
using existassnfn_t = Omb_AssnDef_ExistAssnFn *;

// ---------------------------------------------------------------------------
// Tag checks shared by every family

// True when p's tag is V's.
template <class V, class B>
inline bool Omb_Absyn_is(const B *p) {
  static_assert(std::is_base_of_v<B, V>, "V must be a variant of B's family");
  return p != nullptr && p->tag == V::tag_value;
}
// p as variant V, or null when p is of another variant.
template <class V, class B>
inline V *Omb_Absyn_dyn(B *p) {
  return Omb_Absyn_is<V>(p) ? static_cast<V *>(p) : nullptr;
}
// Raises the internal error of a tree read as the wrong variant.
[[noreturn]] void Omb_Absyn_bad_variant(int tag, int wanted);
// p as variant V; a node of another variant is an internal error.
template <class V, class B>
inline V *Omb_Absyn_as(B *p) {
  if (!Omb_Absyn_is<V>(p)) Omb_Absyn_bad_variant(p ? p->tag : -1, V::tag_value);
  return static_cast<V *>(p);
}
// A new collected variant V with its tag set and the given fields.
template <class V, class... A>
inline V *Omb_Absyn_mk(A &&...fields) {
  return new (Omb_Runtime_detail::gc_malloc_record(sizeof(V))) V{{V::tag_value}, std::forward<A>(fields)...};
}

// ---------------------------------------------------------------------------
// Names, qualifiers, kinds and type variables

// The namespace part of a qualified name (inline).
enum : int {
  Omb_Absyn_Rel_n_tag = 1,  // relative to the current namespace (empty for a plain name)
  Omb_Absyn_Abs_n_tag = 2,  // absolute from the top namespace
  Omb_Absyn_C_n_tag = 3,    // names that belong to C code
  Omb_Absyn_Loc_n_tag = 4,  // a local name; the path is null
};
struct nmspace_t {
  int tag;
  list_t<var_t> path;
};

// A qualified name: {namespace part, name}.
struct Omb_Absyn_Qvar {
  nmspace_t ns;
  var_t name;
};

// A type qualifier: four flags and the qualifier's location.
struct tqual_t {
  bool print_const;  // bit 1: the printer writes "const"
  bool q_volatile;   // bit 2
  bool q_restrict;   // bit 4
  bool real_const;   // bit 8: the constness the checker enforces
  seg_t loc;
};

// Kinds: a class and an alias hint; the shared records live in kinds.h.
enum Omb_Absyn_KindQual : int {
  Omb_Absyn_AnyKind = 0,
  Omb_Absyn_MemKind = 1,
  Omb_Absyn_BoxKind = 2,
  Omb_Absyn_EffKind = 3,
  Omb_Absyn_IntKind = 4,
  Omb_Absyn_BoolKind = 5,
  Omb_Absyn_PtrBndKind = 6,
  Omb_Absyn_AqualKind = 7,
};
enum Omb_Absyn_AliasHint : int {
  Omb_Absyn_UniqueHint = 0,
  Omb_Absyn_RefcntHint = 1,
  Omb_Absyn_RestrictedHint = 2,
  Omb_Absyn_NoHint = 3,
};
struct Omb_Absyn_Kind {
  Omb_Absyn_KindQual kind;
  Omb_Absyn_AliasHint aliashint;
};

// What is known of a type variable's kind: a union-find with forwarding
// references (ref is set once the bound has been replaced).
struct Omb_Absyn_KindBound {
  int tag;
};
struct Omb_Absyn_Eq_kb : Omb_Absyn_KindBound {  // the kind is fixed
  static constexpr int tag_value = 0;
  kind_t k;
};
struct Omb_Absyn_Unknown_kb : Omb_Absyn_KindBound {  // unconstrained
  static constexpr int tag_value = 1;
  opt_t<kindbound_t> ref;
};
struct Omb_Absyn_Less_kb : Omb_Absyn_KindBound {  // at most `upper`
  static constexpr int tag_value = 2;
  opt_t<kindbound_t> ref;
  kind_t upper;
};

// A type variable.
struct Omb_Absyn_Tvar {
  var_t name;    // compiler-made ones are "#" and a number
  int identity;  // -1 until assigned
  kindbound_t kind;
  type_opt_t aqual_bound;  // NULL from the tree constructors
};

// ---------------------------------------------------------------------------
// Types

enum Omb_Absyn_Sign : int { Omb_Absyn_Signed = 0, Omb_Absyn_Unsigned = 1, Omb_Absyn_None = 2 };
using sign_t = Omb_Absyn_Sign;
enum Omb_Absyn_SizeOf : int {
  Omb_Absyn_Char_sz = 0,
  Omb_Absyn_Short_sz = 1,
  Omb_Absyn_Int_sz = 2,
  Omb_Absyn_Long_sz = 3,
  Omb_Absyn_LongLong_sz = 4,
};
using size_of_t = Omb_Absyn_SizeOf;
enum Omb_Absyn_AggrKind : int { Omb_Absyn_StructA = 0, Omb_Absyn_UnionA = 1 };
using aggr_kind_t = Omb_Absyn_AggrKind;

// Inline infos of datatype, datatype-field and aggregate constructors.
enum : int { Omb_Absyn_UnknownDatatype_tag = 1, Omb_Absyn_KnownDatatype_tag = 2 };
struct Omb_Absyn_UnknownDatatypeInfo {
  qvar_t name;
  bool is_extensible;
};
struct datatype_info_t {
  int tag;
  union {
    Omb_Absyn_UnknownDatatypeInfo UnknownDatatype;
    opt_t<datatypedecl_t> KnownDatatype;  // a cell holding the declaration
  };
};

enum : int { Omb_Absyn_UnknownDatatypefield_tag = 1, Omb_Absyn_KnownDatatypefield_tag = 2 };
struct Omb_Absyn_UnknownDatatypeFieldInfo {
  qvar_t datatype_name;
  qvar_t field_name;
  bool is_extensible;
};
struct Omb_Absyn_KnownDatatypeFieldInfo {
  datatypedecl_t tud;
  datatypefield_t tuf;
};
struct datatype_field_info_t {
  int tag;
  union {
    Omb_Absyn_UnknownDatatypeFieldInfo UnknownDatatypefield;
    Omb_Absyn_KnownDatatypeFieldInfo KnownDatatypefield;
  };
};

enum : int { Omb_Absyn_UnknownAggr_tag = 1, Omb_Absyn_KnownAggr_tag = 2 };
struct Omb_Absyn_UnknownAggrInfo {
  aggr_kind_t kind;
  qvar_t name;
  opt_t<bool> tagged;  // NULL when not known
};
struct aggr_info_t {
  int tag;
  union {
    Omb_Absyn_UnknownAggrInfo UnknownAggr;
    opt_t<aggrdecl_t> KnownAggr;  // a cell holding the declaration
  };
};

// A parameter of a function type: {name or NULL, qualifier, type}.
using Omb_Absyn_funarg_t = Omb_Core_triple<var_opt_t, tqual_t, type_t> *;
// An alias-qualifier bound: {variable, bound}.
using Omb_Absyn_qualbnd_t = Omb_Core_pair<type_t, type_t> *;

// The function-type record shared by function types and function declarations.
struct fn_info_t {
  list_t<tvar_t> tvars;
  type_opt_t effect;
  tqual_t ret_tqual;
  type_t ret_type;
  list_t<Omb_Absyn_funarg_t> args;
  bool c_varargs;             // C-style "..."
  vararg_info_t vararg_info;  // the dialect's varargs, or NULL
  list_t<Omb_Absyn_qualbnd_t> qual_bnd;
  attributes_t attributes;
  exp_opt_t checks_clause;    // "@checks"
  existassnfn_t checks_assn;  // filled by type checking
  exp_opt_t requires_clause;  // "@requires"
  existassnfn_t requires_assn;
  exp_opt_t ensures_clause;  // "@ensures"
  existassnfn_t ensures_assn;
  exp_opt_t throws_clause;  // "@throws"
  existassnfn_t throws_assn;
  vardecl_t return_value;          // "return_value", made by name binding
  list_t<vardecl_t> arg_vardecls;  // one per parameter (entries may be NULL), filled later
  list_t<effconstr_t> effconstr;
};

// The dialect's variadic parameter.
struct Omb_Absyn_VarargInfo {
  var_opt_t name;
  tqual_t tq;
  type_t type;
  bool inject;
};

// Effect constraints.
struct Omb_Absyn_EffConstr {
  int tag;
};
struct Omb_Absyn_Single_ec : Omb_Absyn_EffConstr {
  static constexpr int tag_value = 0;
  type_t t;
};
struct Omb_Absyn_Disjoint_ec : Omb_Absyn_EffConstr {
  static constexpr int tag_value = 1;
  type_t t1, t2;
};
struct Omb_Absyn_Subset_ec : Omb_Absyn_EffConstr {
  static constexpr int tag_value = 2;
  type_t t1, t2;
};

// Type constructors.
struct Omb_Absyn_Tycon {
  int tag;
};
struct Omb_Absyn_VoidCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 0;
};
struct Omb_Absyn_IntCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 1;
  sign_t sign;
  size_of_t size;
};
struct Omb_Absyn_FloatCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 2;
  int kind;  // 0 float, 1 double, 2 long double
};
struct Omb_Absyn_ComplexCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 3;
};
struct Omb_Absyn_RgnHandleCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 4;
};
struct Omb_Absyn_TagCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 5;
};
struct Omb_Absyn_HeapCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 6;
};
struct Omb_Absyn_UniqueCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 7;
};
struct Omb_Absyn_RefCntCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 8;
};
struct Omb_Absyn_JoinCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 9;
};
struct Omb_Absyn_RgnsCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 10;
};
struct Omb_Absyn_TrueCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 11;
};
struct Omb_Absyn_FalseCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 12;
};
struct Omb_Absyn_ThinCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 13;
};
struct Omb_Absyn_FatCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 14;
};
struct Omb_Absyn_AqualsCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 15;
};
struct Omb_Absyn_AqualsConstCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 16;
  int q;  // 0 aliasable, 1 unique, 2 reference-counted, 3 restricted
};
struct Omb_Absyn_AqualVarCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 17;
};
struct Omb_Absyn_AqualHandleCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 18;
};
struct Omb_Absyn_EnumCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 19;
  qvar_t name;
  enumdecl_t decl;  // NULL until known
};
struct Omb_Absyn_AnonEnumCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 20;
  list_t<enumfield_t> fields;
};
struct Omb_Absyn_BuiltinCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 21;
  string_t name;
  kind_t kind;
};
struct Omb_Absyn_DatatypeCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 22;
  datatype_info_t info;
};
struct Omb_Absyn_DatatypeFieldCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 23;
  datatype_field_info_t info;
};
struct Omb_Absyn_AggrCon : Omb_Absyn_Tycon {
  static constexpr int tag_value = 24;
  aggr_info_t info;
};

// Types.
struct Omb_Absyn_Type {
  int tag;
};
struct Omb_Absyn_AppType : Omb_Absyn_Type {
  static constexpr int tag_value = 0;
  tycon_t con;
  types_t args;
};
// t's constructor as variant C when t is an application of a C, else null;
// t is read as it is (callers compress first where they need to).
template <class C>
inline C *Omb_Absyn_app_con(type_t t) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  return a ? Omb_Absyn_dyn<C>(a->con) : nullptr;
}
struct Omb_Absyn_Evar : Omb_Absyn_Type {  // an inference variable
  static constexpr int tag_value = 1;
  int id;  // first, in the word beside the tag: the node fills two granules, not three
  opt_t<kind_t> kind;
  type_opt_t ref;               // NULL until solved
  opt_t<list_t<tvar_t>> tvars;  // the type variables in scope, may be NULL
};
struct Omb_Absyn_VarType : Omb_Absyn_Type {
  static constexpr int tag_value = 2;
  tvar_t tv;
};
struct Omb_Absyn_Cvar : Omb_Absyn_Type {  // a constraint variable
  static constexpr int tag_value = 3;
  opt_t<kind_t> kind;
  type_opt_t ref;  // NULL until solved
  int id;
  void *solver_handle;  // NULL when none
  const char *name;     // NULL for anonymous ones
  const char *pos;      // where the variable came from, or NULL
  bool origfat;
};
struct Omb_Absyn_PointerType : Omb_Absyn_Type {
  static constexpr int tag_value = 4;
  type_t elt_type;
  tqual_t elt_tq;
  type_t rgn;
  booltype_t nullable;
  ptrbound_t bounds;
  booltype_t zero_term;
  void *ptrloc;  // the parser's location data, NULL from the constructors
  booltype_t autoreleased;
  aqualtype_t aqual;
};
struct Omb_Absyn_ArrayType : Omb_Absyn_Type {
  static constexpr int tag_value = 5;
  type_t elt_type;
  tqual_t tq;
  exp_opt_t num_elts;
  booltype_t zero_term;
  seg_t zt_loc;
};
struct Omb_Absyn_FnType : Omb_Absyn_Type {
  static constexpr int tag_value = 6;
  fn_info_t i;
};
struct Omb_Absyn_AnonAggrType : Omb_Absyn_Type {
  static constexpr int tag_value = 7;
  aggr_kind_t kind;
  bool is_tuple;
  list_t<aggrfield_t> fields;
};
struct Omb_Absyn_TypedefType : Omb_Absyn_Type {
  static constexpr int tag_value = 8;
  qvar_t name;
  types_t args;
  typedefdecl_t decl;  // NULL until bound
  type_opt_t expansion;
};
struct Omb_Absyn_ValueofType : Omb_Absyn_Type {
  static constexpr int tag_value = 9;
  exp_t e;
};
struct Omb_Absyn_TypeDeclType : Omb_Absyn_Type {
  static constexpr int tag_value = 10;
  type_decl_t decl;
  opt_t<type_t> result;  // NULL until filled
};
struct Omb_Absyn_TypeofType : Omb_Absyn_Type {
  static constexpr int tag_value = 11;
  exp_t e;
};

// A type declaration written inside a type: {raw declaration, location}.
struct Omb_Absyn_RawTypeDecl {
  int tag;
};
struct Omb_Absyn_Aggr_td : Omb_Absyn_RawTypeDecl {
  static constexpr int tag_value = 0;
  aggrdecl_t ad;
};
struct Omb_Absyn_Enum_td : Omb_Absyn_RawTypeDecl {
  static constexpr int tag_value = 1;
  enumdecl_t ed;
};
struct Omb_Absyn_Datatype_td : Omb_Absyn_RawTypeDecl {
  static constexpr int tag_value = 2;
  datatypedecl_t tud;
};
struct Omb_Absyn_TypeDecl {
  raw_type_decl_t r;
  seg_t loc;
};

// ---------------------------------------------------------------------------
// Expressions

enum Omb_Absyn_Primop : int {
  Omb_Absyn_Plus = 0,
  Omb_Absyn_Times = 1,
  Omb_Absyn_Minus = 2,
  Omb_Absyn_Div = 3,
  Omb_Absyn_Mod = 4,
  Omb_Absyn_Eq = 5,
  Omb_Absyn_Neq = 6,
  Omb_Absyn_Gt = 7,
  Omb_Absyn_Lt = 8,
  Omb_Absyn_Gte = 9,
  Omb_Absyn_Lte = 10,
  Omb_Absyn_Not = 11,
  Omb_Absyn_Bitnot = 12,
  Omb_Absyn_Bitand = 13,
  Omb_Absyn_Bitor = 14,
  Omb_Absyn_Bitxor = 15,
  Omb_Absyn_Bitlshift = 16,
  Omb_Absyn_Bitlrshift = 17,
  Omb_Absyn_Numelts = 18,
  Omb_Absyn_Tagof = 19,
  Omb_Absyn_UDiv = 20,
  Omb_Absyn_UMod = 21,
  Omb_Absyn_UGt = 22,
  Omb_Absyn_ULt = 23,
  Omb_Absyn_UGte = 24,
  Omb_Absyn_ULte = 25,
};
using primop_t = Omb_Absyn_Primop;
enum Omb_Absyn_Incrementor : int {
  Omb_Absyn_PreInc = 0,
  Omb_Absyn_PostInc = 1,
  Omb_Absyn_PreDec = 2,
  Omb_Absyn_PostDec = 3,
};
using incrementor_t = Omb_Absyn_Incrementor;
enum Omb_Absyn_CoercionKind : int {
  Omb_Absyn_Coerce_unknown = 0,
  Omb_Absyn_Coerce_none = 1,
  Omb_Absyn_Coerce_null_check = 2,
  Omb_Absyn_Coerce_convert = 3,
};
using coercion_kind_t = Omb_Absyn_CoercionKind;
enum Omb_Absyn_MallocKind : int { Omb_Absyn_Malloc = 0, Omb_Absyn_Calloc = 1, Omb_Absyn_Vmalloc = 2 };
using malloc_kind_t = Omb_Absyn_MallocKind;

// Constants (inline in Const_e). Only the fields of the tag's variant are meaningful.
enum : int {
  Omb_Absyn_Null_c_tag = 1,
  Omb_Absyn_Char_c_tag = 2,      // sign, c
  Omb_Absyn_Wchar_c_tag = 3,     // str: the character's source text
  Omb_Absyn_Short_c_tag = 4,     // sign, s
  Omb_Absyn_Int_c_tag = 5,       // sign, i
  Omb_Absyn_LongLong_c_tag = 6,  // sign, ll
  Omb_Absyn_Float_c_tag = 7,     // str: the literal's source text; fkind 0 float, 1 double, 2 long double
  Omb_Absyn_String_c_tag = 8,    // str
  Omb_Absyn_Wstring_c_tag = 9,   // str: the literal's source text
};
struct cnst_t {
  int tag;
  sign_t sign;
  char c;
  short s;
  int i;
  long long ll;
  string_t str;
  int fkind;
};

// What a variable use refers to.
struct Omb_Absyn_Binding {
  int tag;
};
struct Omb_Absyn_Unresolved_b : Omb_Absyn_Binding {
  static constexpr int tag_value = 0;
  qvar_t name;
};
struct Omb_Absyn_Global_b : Omb_Absyn_Binding {
  static constexpr int tag_value = 1;
  vardecl_t vd;
};
struct Omb_Absyn_Funname_b : Omb_Absyn_Binding {
  static constexpr int tag_value = 2;
  fndecl_t fd;
};
struct Omb_Absyn_Param_b : Omb_Absyn_Binding {
  static constexpr int tag_value = 3;
  vardecl_t vd;
};
struct Omb_Absyn_Local_b : Omb_Absyn_Binding {
  static constexpr int tag_value = 4;
  vardecl_t vd;
};
struct Omb_Absyn_Pat_b : Omb_Absyn_Binding {
  static constexpr int tag_value = 5;
  vardecl_t vd;
};

// Initializer designators.
struct Omb_Absyn_Designator {
  int tag;
};
struct Omb_Absyn_ArrayElement : Omb_Absyn_Designator {
  static constexpr int tag_value = 0;
  exp_t e;
};
struct Omb_Absyn_FieldName : Omb_Absyn_Designator {
  static constexpr int tag_value = 1;
  var_t name;
};

// A designated initializer element: {designators, expression}.
using Omb_Absyn_dexp_t = Omb_Core_pair<list_t<designator_t>, exp_t> *;
using Omb_Absyn_dexps_t = list_t<Omb_Absyn_dexp_t>;

// An expression node.
struct Omb_Absyn_Exp {
  type_opt_t topt;  // NULL until type checking
  raw_exp_t r;
  seg_t loc;
  const Omb_Exn *annot;  // Omb_Absyn_EmptyAnnot_val at creation; later passes replace it
};

// The annotation of a fresh expression or statement.
OMB_EXN_NOPAYLOAD(Omb_Absyn_EmptyAnnot, "EmptyAnnot");

// The variadic arguments of a call, filled by type checking.
struct Omb_Absyn_VarargCallInfo {
  int vararg_count;
  list_t<datatypefield_t> injected_fields;  // the constructor chosen for each injected argument, in order
  vararg_info_t vararg_param;               // the callee's, shared
};

// Allocation (inline in Malloc_e).
struct malloc_info_t {
  malloc_kind_t mknd;
  exp_opt_t rgn;
  exp_opt_t aqual;
  opt_t<type_t> elt_type;  // a cell holding the element type, or NULL
  exp_t num_elts;
  bool fat_result;
  bool inline_call;  // printed "rmalloc_inline("
};

struct Omb_Absyn_RawExp {
  int tag;
};
struct Omb_Absyn_Const_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 0;
  cnst_t c;
};
struct Omb_Absyn_Var_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 1;
  binding_t b;
};
struct Omb_Absyn_Pragma_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 2;
  string_t text;
};
struct Omb_Absyn_Primop_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 3;
  primop_t op;
  list_t<exp_t> es;
};
struct Omb_Absyn_AssignOp_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 4;
  exp_t e1;
  opt_t<primop_t> op;  // NULL for plain "="
  exp_t e2;
};
struct Omb_Absyn_Increment_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 5;
  incrementor_t inc;  // beside the tag
  exp_t e;
};
struct Omb_Absyn_Conditional_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 6;
  exp_t e1, e2, e3;
};
struct Omb_Absyn_And_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 7;
  exp_t e1, e2;
};
struct Omb_Absyn_Or_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 8;
  exp_t e1, e2;
};
struct Omb_Absyn_SeqExp_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 9;
  exp_t e1, e2;
};
struct Omb_Absyn_FnCall_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 10;
  bool resolved;  // false while the callee may still turn out not to be a function; beside the tag
  exp_t f;
  list_t<exp_t> args;
  vararg_call_info_t vai;  // NULL until type checking
};
struct Omb_Absyn_Throw_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 11;
  exp_t e;
  bool is_rethrow;
};
struct Omb_Absyn_NoInstantiate_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 12;
  exp_t e;
};
struct Omb_Absyn_Instantiate_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 13;
  exp_t e;
  types_t ts;
};
struct Omb_Absyn_Cast_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 14;
  type_t t;
  exp_t e;
  bool user_cast;
  coercion_kind_t coercion;
};
struct Omb_Absyn_Address_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 15;
  exp_t e;
};
struct Omb_Absyn_New_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 16;
  exp_opt_t rgn;
  exp_t init;
  exp_opt_t aqual;
};
struct Omb_Absyn_Sizeoftype_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 17;
  type_t t;
};
struct Omb_Absyn_Sizeofexp_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 18;
  exp_t e;
};
struct Omb_Absyn_Offsetof_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 19;
  type_t t;
  list_t<offsetof_field_t> fields;
};
struct Omb_Absyn_Deref_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 20;
  exp_t e;
};
struct Omb_Absyn_AggrMember_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 21;
  exp_t e;
  var_t field;
  bool is_tagged;  // set by type checking
  bool is_read;    // set by type checking
};
struct Omb_Absyn_AggrArrow_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 22;
  exp_t e;
  var_t field;
  bool is_tagged;
  bool is_read;
};
struct Omb_Absyn_Subscript_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 23;
  exp_t e1, e2;
};
struct Omb_Absyn_CompoundLit_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 24;
  Omb_Absyn_funarg_t info;  // {name or NULL, qualifier, type}
  Omb_Absyn_dexps_t dles;
};
struct Omb_Absyn_Array_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 25;
  Omb_Absyn_dexps_t dles;
};
struct Omb_Absyn_Comprehension_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 26;
  vardecl_t vd;  // the index variable
  exp_t bound;
  exp_t body;
  bool zero_term;
};
struct Omb_Absyn_ComprehensionNoinit_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 27;
  exp_t bound;
  type_t t;
  bool zero_term;
};
struct Omb_Absyn_Aggregate_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 28;
  qvar_t name;
  types_t ts;
  Omb_Absyn_dexps_t dles;
  aggrdecl_t ad;  // NULL until known
};
struct Omb_Absyn_AnonStruct_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 29;
  type_opt_t t;
  bool is_tuple;
  Omb_Absyn_dexps_t dles;
};
struct Omb_Absyn_Datatype_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 30;
  list_t<exp_t> es;
  datatypedecl_t tud;
  datatypefield_t tuf;
};
struct Omb_Absyn_Enum_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 31;
  enumdecl_t ed;
  enumfield_t ef;
};
struct Omb_Absyn_AnonEnum_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 32;
  type_t t;
  enumfield_t ef;
};
struct Omb_Absyn_Malloc_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 33;
  malloc_info_t mi;
};
struct Omb_Absyn_Swap_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 34;
  exp_t e1, e2;
};
struct Omb_Absyn_UnresolvedMem_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 35;
  opt_t<qvar_t> tdname;  // NULL wherever the parser and constructors build it
  Omb_Absyn_dexps_t dles;
};
struct Omb_Absyn_StmtExp_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 36;
  stmt_t s;
};
struct Omb_Absyn_TagCheck_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 37;
  exp_t e;
  var_t field;
};
struct Omb_Absyn_Valueof_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 38;
  type_t t;
};
// An asm operand: {constraint text, expression}.
using Omb_Absyn_asmarg_t = Omb_Core_pair<string_t, exp_t> *;
struct Omb_Absyn_Asm_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 39;
  bool is_volatile;
  string_t tmpl;
  list_t<Omb_Absyn_asmarg_t> outputs;
  list_t<Omb_Absyn_asmarg_t> inputs;
  list_t<string_t *> clobbers;
};
struct Omb_Absyn_Extension_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 40;
  exp_t e;
};
struct Omb_Absyn_Assert_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 41;
  exp_t e;
  bool at_form;      // set for the form printed "@assert(", clear for "assert("
  bool second_flag;  // the negation of at_form at creation
};
struct Omb_Absyn_Assert_false_e : Omb_Absyn_RawExp {
  static constexpr int tag_value = 42;
  exp_t e;
};

// ---------------------------------------------------------------------------
// Statements

struct Omb_Absyn_Stmt {
  raw_stmt_t r;
  seg_t loc;
  const Omb_Exn *annot;  // Omb_Absyn_EmptyAnnot_val at creation
};

// A clause of a switch or catch: {pattern, pattern variables, where-clause, body, location}.
// Pattern variables are NULL until checked, then a cell holding the bindings,
// each {cell of the bound variable or NULL, expression reaching the value or NULL}.
using Omb_Absyn_patvar_t = Omb_Core_pair<opt_t<vardecl_t>, exp_opt_t> *;
using Omb_Absyn_patvars_t = opt_t<list_t<Omb_Absyn_patvar_t>>;
struct Omb_Absyn_SwitchClause {
  pat_t pattern;
  Omb_Absyn_patvars_t pat_vars;
  exp_opt_t where_clause;
  stmt_t body;
  seg_t loc;
};

struct Omb_Absyn_RawStmt {
  int tag;
};
struct Omb_Absyn_Skip_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 0;
};
struct Omb_Absyn_Exp_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 1;
  exp_t e;
};
struct Omb_Absyn_Seq_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 2;
  stmt_t s1, s2;
};
struct Omb_Absyn_Return_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 3;
  exp_opt_t e;
};
struct Omb_Absyn_IfThenElse_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 4;
  exp_t e;
  stmt_t s1, s2;
};
struct Omb_Absyn_While_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 5;
  exp_t cond;
  stmt_t cond_stmt;  // placeholder: a skip at the condition's location
  stmt_t body;
};
struct Omb_Absyn_Break_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 6;
};
struct Omb_Absyn_Continue_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 7;
};
struct Omb_Absyn_Goto_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 8;
  var_t label;
};
struct Omb_Absyn_For_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 9;
  exp_t init;
  exp_t cond;
  stmt_t cond_stmt;  // placeholder
  exp_t incr;
  stmt_t incr_stmt;  // placeholder
  stmt_t body;
};
struct Omb_Absyn_Switch_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 10;
  exp_t e;
  list_t<switch_clause_t> scs;
  Omb_Tcpat_Decision *dec_tree;  // NULL until match compilation
};
struct Omb_Absyn_Fallthru_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 11;
  list_t<exp_t> es;
  switch_clause_t target;  // NULL until checked
};
struct Omb_Absyn_Decl_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 12;
  decl_t d;
  stmt_t s;
};
struct Omb_Absyn_Label_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 13;
  var_t label;
  stmt_t s;
};
struct Omb_Absyn_Do_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 14;
  stmt_t body;
  exp_t cond;
  stmt_t cond_stmt;  // placeholder
};
struct Omb_Absyn_TryCatch_s : Omb_Absyn_RawStmt {
  static constexpr int tag_value = 15;
  stmt_t body;
  list_t<switch_clause_t> scs;
  Omb_Tcpat_Decision *dec_tree;  // NULL until compiled
};

// ---------------------------------------------------------------------------
// Patterns

struct Omb_Absyn_Pat {
  raw_pat_t r;
  type_opt_t topt;  // NULL until checked
  seg_t loc;
};

// A designated sub-pattern: {designators, pattern}.
using Omb_Absyn_dpat_t = Omb_Core_pair<list_t<designator_t>, pat_t> *;

struct Omb_Absyn_RawPat {
  int tag;
};
struct Omb_Absyn_Wild_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 0;
};
struct Omb_Absyn_Var_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 1;
  vardecl_t vd;
  pat_t p;  // Wild_p when none
};
struct Omb_Absyn_AliasVar_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 2;
  tvar_t tv;
  vardecl_t vd;
};
struct Omb_Absyn_Reference_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 3;
  vardecl_t vd;
  pat_t p;
};
struct Omb_Absyn_TagInt_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 4;
  tvar_t tv;
  vardecl_t vd;
};
struct Omb_Absyn_Pointer_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 5;
  pat_t p;
};
struct Omb_Absyn_Aggr_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 6;
  type_opt_t aggr_type;  // NULL for an anonymous or tuple pattern
  bool is_tuple;
  list_t<tvar_t> exist_tvars;
  list_t<Omb_Absyn_dpat_t> dlps;
  bool dots;
};
struct Omb_Absyn_Datatype_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 7;
  datatypedecl_t tud;
  datatypefield_t tuf;
  list_t<pat_t> ps;
  bool dots;
};
struct Omb_Absyn_Null_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 8;
};
struct Omb_Absyn_Int_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 9;
  sign_t sign;
  long long i;  // the label's value as C reads it; checking cuts it to 32 bits unless the value matched is a long long
};
struct Omb_Absyn_Char_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 10;
  char c;
};
struct Omb_Absyn_Float_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 11;
  string_t text;
  int fkind;
};
struct Omb_Absyn_Enum_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 12;
  enumdecl_t ed;
  enumfield_t ef;
};
struct Omb_Absyn_AnonEnum_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 13;
  type_t t;
  enumfield_t ef;
};
struct Omb_Absyn_UnknownId_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 14;
  qvar_t name;
};
struct Omb_Absyn_UnknownCall_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 15;
  qvar_t name;
  list_t<pat_t> ps;
  bool dots;
};
struct Omb_Absyn_Exp_p : Omb_Absyn_RawPat {
  static constexpr int tag_value = 16;
  exp_t e;
};

// ---------------------------------------------------------------------------
// Declarations

enum Omb_Absyn_Scope : int {
  Omb_Absyn_Static = 0,
  Omb_Absyn_Abstract = 1,
  Omb_Absyn_Public = 2,
  Omb_Absyn_Extern = 3,
  Omb_Absyn_ExternC = 4,
  Omb_Absyn_Register = 5,
};
using scope_t = Omb_Absyn_Scope;

struct Omb_Absyn_Vardecl {
  scope_t sc;
  qvar_t name;
  seg_t varloc;
  tqual_t tq;
  type_t type;
  exp_opt_t initializer;
  type_opt_t rgn;
  attributes_t attributes;
  bool escapes;      // set by later passes
  bool is_proto;     // set by declaration merging
  exp_opt_t rename;  // an "asm" name
};

struct Omb_Absyn_Fndecl {
  scope_t sc;
  bool is_inline;
  qvar_t name;
  stmt_t body;
  fn_info_t i;
  type_opt_t cached_type;                   // NULL until computed
  opt_t<list_t<vardecl_t>> param_vardecls;  // NULL until checked
  vardecl_t fn_vardecl;                     // NULL until checked
  scope_t orig_scope;
  bool escapes;  // set by check insertion
};

struct Omb_Absyn_AggrdeclImpl {
  list_t<tvar_t> exist_vars;
  list_t<Omb_Absyn_qualbnd_t> qual_bnd;
  list_t<aggrfield_t> fields;
  bool tagged;
  list_t<effconstr_t> effconstr;
};

struct Omb_Absyn_Aggrdecl {
  aggr_kind_t kind;
  scope_t sc;
  qvar_t name;
  list_t<tvar_t> tvs;
  aggrdecl_impl_t impl;  // NULL for an abstract declaration
  attributes_t attributes;
  bool expected_mem_kind;  // an abstract declaration of memory kind rather than any kind
};

struct Omb_Absyn_Aggrfield {
  var_t name;
  tqual_t tq;
  type_t type;
  exp_opt_t width;  // bit-field width
  attributes_t attributes;
  exp_opt_t requires_clause;  // "@requires"
};

// An argument of a datatype field: {qualifier, type}.
using Omb_Absyn_tqtype_t = Omb_Core_pair<tqual_t, type_t> *;

struct Omb_Absyn_Datatypedecl {
  scope_t sc;
  qvar_t name;
  list_t<tvar_t> tvs;
  opt_t<list_t<datatypefield_t>> fields;  // NULL when not given
  bool is_extensible;
};

struct Omb_Absyn_Datatypefield {
  qvar_t name;
  list_t<Omb_Absyn_tqtype_t> typs;
  seg_t loc;
  scope_t sc;
};

struct Omb_Absyn_Enumdecl {
  scope_t sc;
  qvar_t name;
  opt_t<list_t<enumfield_t>> fields;  // NULL when not given
};

struct Omb_Absyn_Enumfield {
  qvar_t name;
  exp_opt_t tag;
  seg_t loc;
};

struct Omb_Absyn_Typedefdecl {
  qvar_t name;
  tqual_t tq;
  list_t<tvar_t> tvs;
  opt_t<kind_t> kind;
  type_opt_t defn;
  attributes_t atts;
  bool extern_c;  // checked inside an extern "C include" block with overrides
};

struct Omb_Absyn_Decl {
  raw_decl_t r;
  seg_t loc;
};

// An export of an extern "C include" block: {location, name, flag}.
using Omb_Absyn_export_t = Omb_Core_triple<seg_t, qvar_t, bool> *;
// The hide part of such a block: {location of the wildcard, hidden names}.
using Omb_Absyn_hides_t = Omb_Core_pair<seg_t, list_t<qvar_t>> *;

struct Omb_Absyn_RawDecl {
  int tag;
};
struct Omb_Absyn_Var_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 0;
  vardecl_t vd;
};
struct Omb_Absyn_Fn_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 1;
  fndecl_t fd;
};
struct Omb_Absyn_Let_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 2;
  pat_t p;
  Omb_Absyn_patvars_t pat_vars;  // NULL until checked
  exp_t e;
  Omb_Tcpat_Decision *dec_tree;  // NULL until checked
};
struct Omb_Absyn_Letv_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 3;
  list_t<vardecl_t> vds;
};
struct Omb_Absyn_Region_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 4;
  tvar_t tv;
  vardecl_t vd;
  exp_opt_t open_exp;
};
struct Omb_Absyn_Aggr_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 5;
  aggrdecl_t ad;
};
struct Omb_Absyn_Datatype_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 6;
  datatypedecl_t tud;
};
struct Omb_Absyn_Enum_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 7;
  enumdecl_t ed;
};
struct Omb_Absyn_Typedef_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 8;
  typedefdecl_t td;
};
struct Omb_Absyn_Namespace_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 9;
  var_t name;
  list_t<decl_t> decls;
};
struct Omb_Absyn_Using_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 10;
  qvar_t name;
  list_t<decl_t> decls;
};
struct Omb_Absyn_ExternC_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 11;
  list_t<decl_t> decls;
};
struct Omb_Absyn_ExternCinclude_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 12;
  list_t<decl_t> decls;
  list_t<decl_t> overrides;  // the " ombdef " block
  list_t<Omb_Absyn_export_t> exports;
  Omb_Absyn_hides_t hides;
};
struct Omb_Absyn_Porton_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 13;
};
struct Omb_Absyn_Portoff_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 14;
};
struct Omb_Absyn_Sarquelon_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 15;
};
struct Omb_Absyn_Sarqueloff_d : Omb_Absyn_RawDecl {
  static constexpr int tag_value = 16;
};

// ---------------------------------------------------------------------------
// Shared records

// Namespace parts.
extern const nmspace_t Omb_Absyn_Loc_n;        // {Loc_n}
extern const nmspace_t Omb_Absyn_rel_ns_null;  // {Rel_n, empty path}

// The built-in exception datatype's name, Abs_n [] "exn".
extern qvar_t Omb_Absyn_exn_name;

// Tycons without fields, used as constructors of new applications.
extern Omb_Absyn_RgnHandleCon Omb_Absyn_RgnHandleCon_val;
extern Omb_Absyn_AqualHandleCon Omb_Absyn_AqualHandleCon_val;
extern Omb_Absyn_AqualVarCon Omb_Absyn_AqualVarCon_val;
extern Omb_Absyn_TagCon Omb_Absyn_TagCon_val;
extern Omb_Absyn_RgnsCon Omb_Absyn_RgnsCon_val;
extern Omb_Absyn_ThinCon Omb_Absyn_ThinCon_val;
extern Omb_Absyn_JoinCon Omb_Absyn_JoinCon_val;
extern Omb_Absyn_AqualsCon Omb_Absyn_AqualsCon_val;

// Constant types: a static AppType record (the name less "_type", then _tval) over a
// static tycon (_cval); Omb_Absyn_void_type points to Omb_Absyn_void_tval.
#define OMB_ABSYN_CONST_TYPE(stem, name, con)       \
  extern Omb_Absyn_##con Omb_Absyn_##stem##_cval;   \
  extern Omb_Absyn_AppType Omb_Absyn_##stem##_tval; \
  extern type_t Omb_Absyn_##name
OMB_ABSYN_CONST_TYPE(void, void_type, VoidCon);
OMB_ABSYN_CONST_TYPE(heap_rgn, heap_rgn_type, HeapCon);
OMB_ABSYN_CONST_TYPE(unique_rgn_shorthand, unique_rgn_shorthand_type, UniqueCon);
OMB_ABSYN_CONST_TYPE(refcnt_rgn_shorthand, refcnt_rgn_shorthand_type, RefCntCon);
OMB_ABSYN_CONST_TYPE(true, true_type, TrueCon);
OMB_ABSYN_CONST_TYPE(false, false_type, FalseCon);
OMB_ABSYN_CONST_TYPE(fat_bound, fat_bound_type, FatCon);
OMB_ABSYN_CONST_TYPE(empty_effect, empty_effect, JoinCon);
OMB_ABSYN_CONST_TYPE(al_qual, al_qual_type, AqualsConstCon);
OMB_ABSYN_CONST_TYPE(un_qual, un_qual_type, AqualsConstCon);
OMB_ABSYN_CONST_TYPE(rc_qual, rc_qual_type, AqualsConstCon);
OMB_ABSYN_CONST_TYPE(rtd_qual, rtd_qual_type, AqualsConstCon);
OMB_ABSYN_CONST_TYPE(schar, schar_type, IntCon);
OMB_ABSYN_CONST_TYPE(uchar, uchar_type, IntCon);
OMB_ABSYN_CONST_TYPE(char, char_type, IntCon);
OMB_ABSYN_CONST_TYPE(sshort, sshort_type, IntCon);
OMB_ABSYN_CONST_TYPE(ushort, ushort_type, IntCon);
OMB_ABSYN_CONST_TYPE(nshort, nshort_type, IntCon);
OMB_ABSYN_CONST_TYPE(sint, sint_type, IntCon);
OMB_ABSYN_CONST_TYPE(uint, uint_type, IntCon);
OMB_ABSYN_CONST_TYPE(nint, nint_type, IntCon);
OMB_ABSYN_CONST_TYPE(slong, slong_type, IntCon);
OMB_ABSYN_CONST_TYPE(ulong, ulong_type, IntCon);
OMB_ABSYN_CONST_TYPE(nlong, nlong_type, IntCon);
OMB_ABSYN_CONST_TYPE(slonglong, slonglong_type, IntCon);
OMB_ABSYN_CONST_TYPE(ulonglong, ulonglong_type, IntCon);
OMB_ABSYN_CONST_TYPE(nlonglong, nlonglong_type, IntCon);
OMB_ABSYN_CONST_TYPE(float, float_type, FloatCon);
OMB_ABSYN_CONST_TYPE(double, double_type, FloatCon);
OMB_ABSYN_CONST_TYPE(long_double, long_double_type, FloatCon);
#undef OMB_ABSYN_CONST_TYPE

// Raw expressions of the five shared constants; never changed in place.
extern Omb_Absyn_Const_e Omb_Absyn_null_const_val;   // Null_c
extern Omb_Absyn_Const_e Omb_Absyn_szero_const_val;  // Int_c(Signed, 0)
extern Omb_Absyn_Const_e Omb_Absyn_sone_const_val;   // Int_c(Signed, 1)
extern Omb_Absyn_Const_e Omb_Absyn_uzero_const_val;  // Int_c(Unsigned, 0)
extern Omb_Absyn_Const_e Omb_Absyn_uone_const_val;   // Int_c(Unsigned, 1)

// Raw statements, patterns and declarations without fields.
extern Omb_Absyn_Skip_s Omb_Absyn_Skip_s_val;
extern Omb_Absyn_Break_s Omb_Absyn_Break_s_val;
extern Omb_Absyn_Continue_s Omb_Absyn_Continue_s_val;
extern Omb_Absyn_Wild_p Omb_Absyn_Wild_p_val;
extern Omb_Absyn_Null_p Omb_Absyn_Null_p_val;
extern Omb_Absyn_Porton_d Omb_Absyn_Porton_d_val;
extern Omb_Absyn_Portoff_d Omb_Absyn_Portoff_d_val;
extern Omb_Absyn_Sarquelon_d Omb_Absyn_Sarquelon_d_val;
extern Omb_Absyn_Sarqueloff_d Omb_Absyn_Sarqueloff_d_val;

// Build settings of wide characters: size in bytes and signedness.
extern int Sizeof_wchar_t;
extern int Wchar_t_unsigned;

// The next identity of a constraint variable (1 and 2 are the shared constants).
extern int Omb_Absyn_cvar_index;
// Numbers fresh existential and constraint variables from the start again.
void Omb_Absyn_reset_counters();
// The position in tud's fields of the first field called name, or -1.
int Omb_Absyn_datatype_field_position(datatypedecl_t tud, qvar_t name);
// Forgets the positions Omb_Absyn_datatype_field_position and the fields
// Omb_Absyn_lookup_field have kept.
void Omb_Absyn_reset_field_positions();

// ---------------------------------------------------------------------------
// Names and qualifiers

// Orders of name lists, names and type variables.
int Omb_Absyn_strlist_cmp(list_t<var_t> l1, list_t<var_t> l2);
int Omb_Absyn_varlist_cmp(list_t<var_t> l1, list_t<var_t> l2);
int Omb_Absyn_qvar_cmp(qvar_t q1, qvar_t q2);
int Omb_Absyn_hash_qvar(qvar_t q);
// A hash of a name's characters up to its first NUL that mixes every
// character into every bit, so that names Omb_strptrcmp calls equal hash
// alike whatever their bounds: for the tables of a program's names.
// Omb_Absyn_hash_qvar XORs the bytes into four lanes, so that names that
// differ in their digits share few values (g0 to g99999 26,000), and a
// bucket holds several of them however many buckets the table has. The
// qualified form hashes the name alone, as Omb_Absyn_hash_qvar does.
int Omb_Absyn_mixed_hash_var(var_t name);
int Omb_Absyn_mixed_hash_qvar(qvar_t q);
int Omb_Absyn_tvar_cmp(tvar_t a, tvar_t b);
int Omb_Absyn_tvar_id(tvar_t tv);

// Namespace parts.
nmspace_t Omb_Absyn_Abs_n(list_t<var_t> path, bool C);
nmspace_t Omb_Absyn_Rel_n(list_t<var_t> path);
bool Omb_Absyn_is_qvar_qualified(qvar_t q);

// Qualifiers.
tqual_t Omb_Absyn_empty_tqual(seg_t loc);
tqual_t Omb_Absyn_const_tqual(seg_t loc);
tqual_t Omb_Absyn_combine_tqual(tqual_t a, tqual_t b);
bool Omb_Absyn_equal_tqual(tqual_t a, tqual_t b);

// Shared qualified names, built on first call.
qvar_t Omb_Absyn_datatype_print_arg_qvar();
qvar_t Omb_Absyn_datatype_scanf_arg_qvar();
qvar_t Omb_Absyn_uniqueaqual_qvar();

// ---------------------------------------------------------------------------
// Types

// Inline infos by value.
datatype_info_t Omb_Absyn_UnknownDatatype(qvar_t name, bool is_extensible);
datatype_info_t Omb_Absyn_KnownDatatype(opt_t<datatypedecl_t> cell);
datatype_field_info_t Omb_Absyn_UnknownDatatypefield(qvar_t datatype_name, qvar_t field_name, bool is_extensible);
datatype_field_info_t Omb_Absyn_KnownDatatypefield(datatypedecl_t tud, datatypefield_t tuf);
aggr_info_t Omb_Absyn_UnknownAggr(aggr_kind_t kind, qvar_t name, opt_t<bool> tagged);
aggr_info_t Omb_Absyn_KnownAggr(opt_t<aggrdecl_t> cell);

// Applications and variables.
type_t Omb_Absyn_app_type(tycon_t con, Omb_bounded<type_t> args);
type_t Omb_Absyn_app_type(tycon_t con, std::initializer_list<type_t> args);
type_t Omb_Absyn_new_evar(opt_t<kind_t> k, opt_t<list_t<tvar_t>> tvs);
// A cell of the type variables in scope of an inference variable. Such cells
// are replaced, never changed, so every empty scope shares one cell.
opt_t<list_t<tvar_t>> Omb_Absyn_tvars_cell(list_t<tvar_t> tvs);
type_t Omb_Absyn_wildtyp(opt_t<list_t<tvar_t>> tvs);
type_t Omb_Absyn_var_type(tvar_t tv);
type_t Omb_Absyn_valueof_type(exp_t e);
type_t Omb_Absyn_typeof_type(exp_t e);
type_t Omb_Absyn_cvar_type(opt_t<kind_t> k);
type_t Omb_Absyn_cvar_type_name(opt_t<kind_t> k, const char *name);
type_t Omb_Absyn_fatconst();
type_t Omb_Absyn_thinconst();

// Regions, effects, alias qualifiers and bounds.
type_t Omb_Absyn_aqual_constant(int q);
type_t Omb_Absyn_rgn_handle_type(type_t r);
type_t Omb_Absyn_aqual_handle_type(type_t q);
type_t Omb_Absyn_tag_type(type_t t);
type_t Omb_Absyn_regionsof_eff(type_t t);
type_t Omb_Absyn_thin_bounds_type(type_t t);
type_t Omb_Absyn_aqualsof_type(type_t t);
type_t Omb_Absyn_aqual_var_type(type_t v, type_t bound);
type_t Omb_Absyn_join_eff(list_t<type_t> effs);
type_t Omb_Absyn_thin_bounds_exp(exp_t e);
type_t Omb_Absyn_thin_bounds_int(unsigned n);
type_t Omb_Absyn_bounds_one();

// Named and numeric types.
type_t Omb_Absyn_enum_type(qvar_t name, enumdecl_t ed);
type_t Omb_Absyn_anon_enum_type(list_t<enumfield_t> fields);
type_t Omb_Absyn_builtin_type(string_t name, kind_t k);
type_t Omb_Absyn_datatype_type(datatype_info_t info, types_t args);
type_t Omb_Absyn_datatype_field_type(datatype_field_info_t info, types_t args);
type_t Omb_Absyn_aggr_type(aggr_info_t info, types_t args);
type_t Omb_Absyn_int_type(sign_t sn, size_of_t sz);
type_t Omb_Absyn_gen_float_type(int kind);
type_t Omb_Absyn_complex_type(type_t t);
type_t Omb_Absyn_wchar_type();

// Pointers and arrays.
type_t Omb_Absyn_pointer_type(type_t elt, tqual_t tq, type_t rgn, booltype_t nullable, ptrbound_t bounds,
                              booltype_t zero_term, void *ptrloc, booltype_t autoreleased, aqualtype_t aqual);
type_t Omb_Absyn_starb_type(type_t elt, type_t rgn, aqualtype_t aqual, tqual_t tq, ptrbound_t bounds,
                            booltype_t zero_term, booltype_t autoreleased);
type_t Omb_Absyn_atb_type(type_t elt, type_t rgn, aqualtype_t aqual, tqual_t tq, ptrbound_t bounds,
                          booltype_t zero_term, booltype_t autoreleased);
type_t Omb_Absyn_star_type(type_t elt, type_t rgn, aqualtype_t aqual, tqual_t tq, booltype_t zero_term,
                           booltype_t autoreleased);
type_t Omb_Absyn_at_type(type_t elt, type_t rgn, aqualtype_t aqual, tqual_t tq, booltype_t zero_term,
                         booltype_t autoreleased);
type_t Omb_Absyn_fatptr_type(type_t elt, type_t rgn, aqualtype_t aqual, tqual_t tq, booltype_t zero_term,
                             booltype_t autoreleased);
type_t Omb_Absyn_cstar_type(type_t elt, tqual_t tq);
type_t Omb_Absyn_string_type(type_t rgn, aqualtype_t aqual);
type_t Omb_Absyn_const_string_type(type_t rgn, aqualtype_t aqual);
type_t Omb_Absyn_array_type(type_t elt, tqual_t tq, exp_opt_t num_elts, booltype_t zero_term, seg_t zt_loc);

// Typedefs, aggregates and tuples.
type_t Omb_Absyn_typedef_type(qvar_t name, types_t args, typedefdecl_t td, type_opt_t expansion);
type_t Omb_Absyn_aggregate_type(aggr_kind_t k, var_t name);
type_t Omb_Absyn_strct(var_t name);
type_t Omb_Absyn_union_typ(var_t name);
type_t Omb_Absyn_strctq(qvar_t name);
type_t Omb_Absyn_unionq_type(qvar_t name);
type_t Omb_Absyn_tuple_type(list_t<Omb_Absyn_tqtype_t> ts);

// Exceptions.
datatypedecl_t Omb_Absyn_exn_tud();
type_t Omb_Absyn_exn_type();

// Functions.
type_t Omb_Absyn_function_type(list_t<tvar_t> tvs, type_opt_t eff, tqual_t ret_tq, type_t ret,
                               list_t<Omb_Absyn_funarg_t> args, bool c_varargs, vararg_info_t vai,
                               list_t<effconstr_t> effc, list_t<Omb_Absyn_qualbnd_t> qb, attributes_t atts,
                               exp_opt_t checks, exp_opt_t requires_c, exp_opt_t ensures_c, exp_opt_t throws_c);
type_t Omb_Absyn_pointer_expand(type_t t, bool fresh_rgn);

// Representatives and booleans. The forms that are their own representative
// (the commonest) are answered inline; Omb_Absyn_compress_slow does the rest.
type_t Omb_Absyn_compress_slow(type_t t);
inline type_t Omb_Absyn_compress(type_t t) {
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: {
      int c = static_cast<Omb_Absyn_AppType *>(t)->con->tag;
      if (c != Omb_Absyn_AqualsCon::tag_value && c != Omb_Absyn_AqualVarCon::tag_value) return t;
      break;
    }
    case Omb_Absyn_Evar::tag_value:
      if (static_cast<Omb_Absyn_Evar *>(t)->ref == nullptr) return t;
      break;
    case Omb_Absyn_VarType::tag_value:
    case Omb_Absyn_PointerType::tag_value:
    case Omb_Absyn_ArrayType::tag_value:
    case Omb_Absyn_FnType::tag_value:
    case Omb_Absyn_AnonAggrType::tag_value: return t;
    default: break;
  }
  return Omb_Absyn_compress_slow(t);
}
bool Omb_Absyn_type2bool(bool def, type_t t);

// ---------------------------------------------------------------------------
// Expressions

exp_t Omb_Absyn_new_exp(raw_exp_t r, seg_t loc);
exp_t Omb_Absyn_copy_exp(exp_t e);

// Constants by value.
cnst_t Omb_Absyn_Char_c(sign_t sn, char c);
cnst_t Omb_Absyn_Wchar_c(string_t s);
cnst_t Omb_Absyn_Short_c(sign_t sn, short s);
cnst_t Omb_Absyn_Int_c(sign_t sn, int i);
cnst_t Omb_Absyn_LongLong_c(sign_t sn, long long ll);
cnst_t Omb_Absyn_Float_c(string_t s, int kind);
cnst_t Omb_Absyn_String_c(string_t s);
cnst_t Omb_Absyn_Wstring_c(string_t s);

// Constant expressions.
exp_t Omb_Absyn_const_exp(cnst_t c, seg_t loc);
exp_t Omb_Absyn_null_exp(seg_t loc);
exp_t Omb_Absyn_int_exp(sign_t sn, int i, seg_t loc);
exp_t Omb_Absyn_signed_int_exp(int i, seg_t loc);
exp_t Omb_Absyn_uint_exp(unsigned i, seg_t loc);
exp_t Omb_Absyn_bool_exp(bool b, seg_t loc);
exp_t Omb_Absyn_true_exp(seg_t loc);
exp_t Omb_Absyn_false_exp(seg_t loc);
exp_t Omb_Absyn_char_exp(char c, seg_t loc);
exp_t Omb_Absyn_float_exp(string_t s, int kind, seg_t loc);
exp_t Omb_Absyn_str2exp(cnst_t (*f)(string_t), string_t s, seg_t loc);
exp_t Omb_Absyn_wchar_exp(string_t s, seg_t loc);
exp_t Omb_Absyn_string_exp(string_t s, seg_t loc);
exp_t Omb_Absyn_wstring_exp(string_t s, seg_t loc);

// Variables and pragmas.
exp_t Omb_Absyn_var_exp(qvar_t q, seg_t loc);
exp_t Omb_Absyn_unknownid_exp(qvar_t q, seg_t loc);
exp_t Omb_Absyn_varb_exp(binding_t b, seg_t loc);
exp_t Omb_Absyn_pragma_exp(string_t s, seg_t loc);

// Operators.
exp_t Omb_Absyn_primop_exp(primop_t p, list_t<exp_t> es, seg_t loc);
exp_t Omb_Absyn_prim1_exp(primop_t p, exp_t e, seg_t loc);
exp_t Omb_Absyn_prim2_exp(primop_t p, exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_tagof_exp(exp_t e, seg_t loc);
exp_t Omb_Absyn_add_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_times_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_divide_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_udivide_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_eq_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_neq_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_gt_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_lt_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_gte_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_lte_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_ugt_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_ult_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_ugte_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_ulte_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_swap_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_assignop_exp(exp_t e1, opt_t<primop_t> op, exp_t e2, seg_t loc);
exp_t Omb_Absyn_assign_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_increment_exp(exp_t e, incrementor_t i, seg_t loc);
exp_t Omb_Absyn_conditional_exp(exp_t e1, exp_t e2, exp_t e3, seg_t loc);
exp_t Omb_Absyn_and_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_or_exp(exp_t e1, exp_t e2, seg_t loc);
exp_t Omb_Absyn_seq_exp(exp_t e1, exp_t e2, seg_t loc);

// Calls, instantiation, casts and throws.
exp_t Omb_Absyn_unknowncall_exp(exp_t f, list_t<exp_t> args, seg_t loc);
exp_t Omb_Absyn_fncall_exp(exp_t f, list_t<exp_t> args, seg_t loc);
exp_t Omb_Absyn_noinstantiate_exp(exp_t e, seg_t loc);
exp_t Omb_Absyn_instantiate_exp(exp_t e, types_t ts, seg_t loc);
exp_t Omb_Absyn_cast_exp(type_t t, exp_t e, bool user_cast, coercion_kind_t c, seg_t loc);
exp_t Omb_Absyn_throw_exp(exp_t e, seg_t loc);
exp_t Omb_Absyn_rethrow_exp(exp_t e, seg_t loc);

// Allocation, addresses, sizes and members.
exp_t Omb_Absyn_New_exp(exp_opt_t rgn, exp_t init, exp_opt_t aqual, seg_t loc);
exp_t Omb_Absyn_address_exp(exp_t e, seg_t loc);
exp_t Omb_Absyn_deref_exp(exp_t e, seg_t loc);
exp_t Omb_Absyn_sizeofexp_exp(exp_t e, seg_t loc);
exp_t Omb_Absyn_extension_exp(exp_t e, seg_t loc);
exp_t Omb_Absyn_assert_false_exp(exp_t e, seg_t loc);
exp_t Omb_Absyn_sizeoftype_exp(type_t t, seg_t loc);
exp_t Omb_Absyn_valueof_exp(type_t t, seg_t loc);
exp_t Omb_Absyn_offsetof_exp(type_t t, list_t<offsetof_field_t> fields, seg_t loc);
exp_t Omb_Absyn_aggrmember_exp(exp_t e, var_t field, seg_t loc);
exp_t Omb_Absyn_aggrarrow_exp(exp_t e, var_t field, seg_t loc);
exp_t Omb_Absyn_subscript_exp(exp_t e1, exp_t e2, seg_t loc);

// Initializers, statement expressions, asm and assertions.
exp_t Omb_Absyn_tuple_exp(list_t<exp_t> es, seg_t loc);
exp_t Omb_Absyn_array_exp(list_t<exp_t> es, seg_t loc);
exp_t Omb_Absyn_unresolvedmem_exp(opt_t<qvar_t> tdname, Omb_Absyn_dexps_t dles, seg_t loc);
exp_t Omb_Absyn_stmt_exp(stmt_t s, seg_t loc);
exp_t Omb_Absyn_asm_exp(bool is_volatile, string_t tmpl, list_t<Omb_Absyn_asmarg_t> outputs,
                        list_t<Omb_Absyn_asmarg_t> inputs, list_t<string_t *> clobbers, seg_t loc);
exp_t Omb_Absyn_assert_exp(exp_t e, bool at_form, seg_t loc);
exp_t Omb_Absyn_uniqueaqual_exp();

// ---------------------------------------------------------------------------
// Statements

stmt_t Omb_Absyn_new_stmt(raw_stmt_t r, seg_t loc);
stmt_t Omb_Absyn_skip_stmt(seg_t loc);
stmt_t Omb_Absyn_break_stmt(seg_t loc);
stmt_t Omb_Absyn_continue_stmt(seg_t loc);
stmt_t Omb_Absyn_exp_stmt(exp_t e, seg_t loc);
stmt_t Omb_Absyn_return_stmt(exp_opt_t e, seg_t loc);
stmt_t Omb_Absyn_seq_stmt(stmt_t s1, stmt_t s2, seg_t loc);
stmt_t Omb_Absyn_seq_stmts(list_t<stmt_t> ss, seg_t loc);
stmt_t Omb_Absyn_ifthenelse_stmt(exp_t e, stmt_t s1, stmt_t s2, seg_t loc);
stmt_t Omb_Absyn_while_stmt(exp_t e, stmt_t s, seg_t loc);
stmt_t Omb_Absyn_for_stmt(exp_t e1, exp_t e2, exp_t e3, stmt_t s, seg_t loc);
stmt_t Omb_Absyn_do_stmt(stmt_t s, exp_t e, seg_t loc);
stmt_t Omb_Absyn_switch_stmt(exp_t e, list_t<switch_clause_t> scs, seg_t loc);
stmt_t Omb_Absyn_trycatch_stmt(stmt_t s, list_t<switch_clause_t> scs, seg_t loc);
stmt_t Omb_Absyn_fallthru_stmt(list_t<exp_t> es, seg_t loc);
stmt_t Omb_Absyn_goto_stmt(var_t label, seg_t loc);
stmt_t Omb_Absyn_label_stmt(var_t label, stmt_t s, seg_t loc);
stmt_t Omb_Absyn_decl_stmt(decl_t d, stmt_t s, seg_t loc);
stmt_t Omb_Absyn_declare_stmt(qvar_t x, type_t t, exp_opt_t init, stmt_t s, seg_t loc);
stmt_t Omb_Absyn_assign_stmt(exp_t e1, exp_t e2, seg_t loc);

// ---------------------------------------------------------------------------
// Patterns and declarations

pat_t Omb_Absyn_new_pat(raw_pat_t r, seg_t loc);
pat_t Omb_Absyn_exp_pat(exp_t e);

decl_t Omb_Absyn_new_decl(raw_decl_t r, seg_t loc);
decl_t Omb_Absyn_let_decl(pat_t p, exp_t e, seg_t loc);
decl_t Omb_Absyn_letv_decl(list_t<vardecl_t> vds, seg_t loc);
decl_t Omb_Absyn_region_decl(tvar_t tv, vardecl_t vd, exp_opt_t open_exp, seg_t loc);
decl_t Omb_Absyn_alias_decl(tvar_t tv, vardecl_t vd, exp_t e, seg_t loc);
vardecl_t Omb_Absyn_new_vardecl(seg_t varloc, qvar_t x, type_t t, exp_opt_t init, exp_opt_t rename);
vardecl_t Omb_Absyn_static_vardecl(qvar_t x, type_t t, exp_opt_t init);
aggrdecl_impl_t Omb_Absyn_aggrdecl_impl(list_t<tvar_t> exists, list_t<effconstr_t> ec, list_t<Omb_Absyn_qualbnd_t> qb,
                                        list_t<aggrfield_t> fs, bool tagged);
decl_t Omb_Absyn_aggr_decl(aggr_kind_t k, scope_t s, qvar_t n, list_t<tvar_t> ts, aggrdecl_impl_t i, attributes_t atts,
                           seg_t loc);
decl_t Omb_Absyn_struct_decl(scope_t s, qvar_t n, list_t<tvar_t> ts, aggrdecl_impl_t i, attributes_t atts, seg_t loc);
decl_t Omb_Absyn_union_decl(scope_t s, qvar_t n, list_t<tvar_t> ts, aggrdecl_impl_t i, attributes_t atts, seg_t loc);
type_decl_t Omb_Absyn_aggr_tdecl(aggr_kind_t k, scope_t s, qvar_t n, list_t<tvar_t> ts, aggrdecl_impl_t i,
                                 attributes_t atts, seg_t loc);
decl_t Omb_Absyn_datatype_decl(scope_t s, qvar_t n, list_t<tvar_t> ts, opt_t<list_t<datatypefield_t>> fs,
                               bool is_extensible, seg_t loc);
type_decl_t Omb_Absyn_datatype_tdecl(scope_t s, qvar_t n, list_t<tvar_t> ts, opt_t<list_t<datatypefield_t>> fs,
                                     bool is_extensible, seg_t loc);

// ---------------------------------------------------------------------------
// Queries

bool Omb_Absyn_is_lvalue(exp_t e);
// The first field called v, or NULL; Omb_Absyn_field_position gives its
// position in fields, or -1.
aggrfield_t Omb_Absyn_lookup_field(list_t<aggrfield_t> fields, var_t v);
int Omb_Absyn_field_position(list_t<aggrfield_t> fields, var_t v);
aggrfield_t Omb_Absyn_lookup_decl_field(aggrdecl_t ad, var_t v);
// The element at 0-based position i of l, or a null element when l is shorter.
template <class T>
T Omb_Absyn_lookup_tuple_field(list_t<T> l, int i) {
  for (; i != 0; --i) {
    if (l == nullptr) return T{};
    l = l->tl;
  }
  return l == nullptr ? T{} : l->hd;
}
var_t Omb_Absyn_decl_name(decl_t d);
decl_t Omb_Absyn_lookup_decl(list_t<decl_t> decls, var_t name);
qvar_t Omb_Absyn_binding2qvar(binding_t b);
// The declaration of the local variable, parameter or pattern variable that b
// binds; NULL for a global, a function name or an unresolved name.
vardecl_t Omb_Absyn_binding2local_vardecl(binding_t b);
Omb_Core_pair<aggr_kind_t, qvar_t> Omb_Absyn_aggr_kinded_name(aggr_info_t info);
aggrdecl_t Omb_Absyn_get_known_aggrdecl(aggr_info_t info);
var_t Omb_Absyn_designatorlist_to_fieldname(list_t<designator_t> ds);
bool Omb_Absyn_is_nontagged_nonrequire_union_type(type_t t);
bool Omb_Absyn_is_require_union_type(type_t t);

// Tuple field names "f0", "f1", ..., shared by every caller.
var_t Omb_Absyn_fieldname(int i);
designator_t Omb_Absyn_tuple_field_designator(int i);

// ---------------------------------------------------------------------------
// Walkers

// Callbacks answer whether to walk the node's parts.
using Omb_Absyn_exp_visitor_t = bool (*)(void *env, exp_t e);
using Omb_Absyn_stmt_visitor_t = bool (*)(void *env, stmt_t s);
using Omb_Absyn_type_visitor_t = bool (*)(void *env, type_t t);

void Omb_Absyn_visit_exp(Omb_Absyn_exp_visitor_t f1, Omb_Absyn_stmt_visitor_t f2, void *env, exp_t e);
void Omb_Absyn_visit_stmt(Omb_Absyn_exp_visitor_t f1, Omb_Absyn_stmt_visitor_t f2, void *env, stmt_t s);
void Omb_Absyn_visit_scs(Omb_Absyn_exp_visitor_t f1, Omb_Absyn_stmt_visitor_t f2, void *env,
                         list_t<switch_clause_t> scs);
// Visits every type node reachable from t once, declarations included.
void Omb_Absyn_visit_type(Omb_Absyn_type_visitor_t f, void *env, type_t t);
// Identity order and hash of nodes, for tables keyed by node.
int Omb_Absyn_cmp_ptr(const void *a, const void *b);
int Omb_Absyn_hash_ptr(const void *p);

// Ready-made walks.
bool Omb_Absyn_no_side_effects_exp(exp_t e);
bool Omb_Absyn_var_may_appear_exp(qvar_t v, exp_t e);
void Omb_Absyn_do_nested_statement(exp_t e, void *env, void (*f)(void *env, stmt_t s), bool enter_sizeof);
