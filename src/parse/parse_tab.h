// Parser tables: the LALR(1) automaton of the grammar (generated at build time from parse.y), the parser's value records and the semantic values and locations of its entries.
#pragma once

#include "absyn.h"
#include "absynpp.h"

// The lexing buffer the parser reads from (lexing.h).
struct Omb_Lexing_lexbuf;
using lexbuf_t = Omb_Lexing_lexbuf *;
// A constraint of the constraint-solver interface (solverif.h).
struct Omb_SolverIf_Constraint;
using constraint_t = Omb_SolverIf_Constraint *;

// ---------------------------------------------------------------------------
// The automaton
//
// Symbols are numbered terminals first (0 end of input, 1 error, 2 every
// unknown token code), then nonterminals from Omb_yyntokens. Rules are
// numbered from 1; the retired rules 224 and 225 have the left-hand side -1.
// The action of state s on terminal t is explicit when Omb_yypact[s] is not
// Omb_yyflag, i = Omb_yypact[s] + t lies in 0..Omb_yylast and
// Omb_yycheck[i] == t: then Omb_yytable[i] shifts (positive), reduces by the
// negated rule (negative) or is an error (0 or Omb_yyflag). Otherwise the
// default Omb_yydefact[s] is reduced (0: error). The goto of state s on
// nonterminal n is Omb_yytable[j] when j = Omb_yypgoto[n - Omb_yyntokens] + s
// lies in the table and Omb_yycheck[j] == s, else Omb_yydefgoto[n - Omb_yyntokens].

inline constexpr int Omb_yyflag = -32768;  // no explicit action / an error entry
extern const int Omb_yyntokens;            // terminals
extern const int Omb_yynnts;               // nonterminals
extern const int Omb_yynrules;             // the highest rule number
extern const int Omb_yynstates;            // states
extern const int Omb_yyfinal;              // the state reached by shifting end of input: accept
extern const int Omb_yylast;               // the highest index of Omb_yytable and Omb_yycheck
extern const int Omb_yymaxutok;            // the highest token code

extern const short Omb_yytranslate[];    // token code 0..Omb_yymaxutok -> terminal
extern const char *const Omb_yytname[];  // symbol -> name
extern const short Omb_yyr1[];           // rule -> left-hand side
extern const short Omb_yyr2[];           // rule -> right-hand-side length
extern const short Omb_yydefact[];       // state -> default rule
extern const short Omb_yypact[];         // state -> base of its actions
extern const short Omb_yydefgoto[];      // nonterminal -> default goto
extern const short Omb_yypgoto[];        // nonterminal -> base of its gotos
extern const short Omb_yytable[];
extern const short Omb_yycheck[];
// rule -> 0 without an action; 1 when its action may build the result in the
// entry of its first symbol (it reads no right-hand-side value after storing
// the result); 2 when the action needs the result apart.
extern const unsigned char Omb_yyaction_kind[];

// ---------------------------------------------------------------------------
// The parser's value records: declaration specifiers, declarators and
// pointer qualifiers, built by the grammar actions and turned into types and
// declarations once a declaration is complete. Records marked "region" live
// in the parser region of the parse and must not outlive it.

// The storage class written in a declaration.
enum Omb_Parse_StorageClass : int {
  Omb_Parse_Typedef_sc = 0,
  Omb_Parse_Extern_sc = 1,
  Omb_Parse_ExternC_sc = 2,
  Omb_Parse_Static_sc = 3,
  Omb_Parse_Auto_sc = 4,
  Omb_Parse_Register_sc = 5,
  Omb_Parse_Abstract_sc = 6,
  Omb_Parse_None_sc = 7,  // none written
};
using storage_class_t = Omb_Parse_StorageClass;

// One word or construct of a declaration's base type.
struct type_specifier_t {
  unsigned char flags;  // signed 0x01, unsigned 0x02, short 0x04, long 0x08, long long 0x10, complex 0x20, has type 0x40
  type_t type;          // meaningful with the has-type bit only
  seg_t loc;
};

// The value of declaration_specifiers.
struct decl_spec_t {
  storage_class_t sc;
  tqual_t tq;
  type_specifier_t type_specs;
  bool is_inline;
  attributes_t attributes;  // in source order
};

// A declarator: the declared name and its type modifiers (region), in the
// order in which they apply to the base type.
struct declarator_t {
  qvar_t id;
  seg_t varloc;
  list_t<type_modifier_t> tms;
};

// An abstract declarator: type modifiers (region) without a name.
struct abstractdeclarator_t {
  list_t<type_modifier_t> tms;
};

// A flat list: each cell (region) holds the next cell and its element inline.
template <class T>
struct Omb_Parse_FlatList {
  Omb_Parse_FlatList<T> *tl;
  T hd;
};
// (declarator, initializer or null, asm name or null).
using Omb_Parse_init_declarator_t = Omb_Core_triple<declarator_t, exp_opt_t, exp_opt_t>;
using declarator_list_t = Omb_Parse_FlatList<Omb_Parse_init_declarator_t> *;

// A qualifier written after a pointer star (region); the tag is the first word.
struct Omb_Parse_PointerQual {
  int tag;
};
using pointer_qual_t = Omb_Parse_PointerQual *;
using pointer_quals_t = list_t<pointer_qual_t>;  // in source order (region cells)
struct Omb_Parse_Numelts_pq : Omb_Parse_PointerQual {
  static constexpr int tag_value = 0;
  exp_t e;
};
struct Omb_Parse_Region_pq : Omb_Parse_PointerQual {  // never built by the grammar
  static constexpr int tag_value = 1;
  type_t t;
};
struct Omb_Parse_Effect_pq : Omb_Parse_PointerQual {
  static constexpr int tag_value = 2;
  list_t<type_t> effs;
};
struct Omb_Parse_Thin_pq : Omb_Parse_PointerQual {
  static constexpr int tag_value = 3;
};
struct Omb_Parse_Fat_pq : Omb_Parse_PointerQual {
  static constexpr int tag_value = 4;
};
struct Omb_Parse_Zeroterm_pq : Omb_Parse_PointerQual {
  static constexpr int tag_value = 5;
};
struct Omb_Parse_Nozeroterm_pq : Omb_Parse_PointerQual {
  static constexpr int tag_value = 6;
};
struct Omb_Parse_Autoreleased_pq : Omb_Parse_PointerQual {
  static constexpr int tag_value = 7;
};
struct Omb_Parse_Notnull_pq : Omb_Parse_PointerQual {
  static constexpr int tag_value = 8;
};
struct Omb_Parse_Nullable_pq : Omb_Parse_PointerQual {
  static constexpr int tag_value = 9;
};
struct Omb_Parse_Aqual_pq : Omb_Parse_PointerQual {
  static constexpr int tag_value = 10;
  aqualtype_t aq;
};

// The value of parameter_type_list: parameters in source order, the C
// varargs flag, the variadic parameter (null when none), the effect (null when
// none), the effect constraints and the qualifier bounds.
struct Omb_Parse_ParamList {
  list_t<Omb_Absyn_funarg_t> args;
  bool c_varargs;
  vararg_info_t cyc_varargs;
  type_opt_t effect;
  list_t<effconstr_t> effconstr;
  list_t<Omb_Absyn_qualbnd_t> qual_bnd;
};

// The @checks, @requires, @ensures and @throws clauses, each null when absent.
struct Omb_Parse_Clauses {
  exp_opt_t checks_clause;
  exp_opt_t requires_clause;
  exp_opt_t ensures_clause;
  exp_opt_t throws_clause;
};

// A function that builds a binary expression from two operands and a location.
using exp_maker_fun_t = exp_t (*)(exp_t, exp_t, seg_t);

// The operators of constraint files.
enum Omb_Parse_ConstraintOps : int {
  Omb_Parse_A_op = 0,   // 'A'
  Omb_Parse_V_op = 1,   // 'V'
  Omb_Parse_Ex_op = 2,  // '!'
  Omb_Parse_Eq_op = 3,  // '='
  Omb_Parse_Lt_op = 4,  // '<'
};

// ---------------------------------------------------------------------------
// Semantic values
//
// YYSTYPE is a tagged record held by value: the variant number (1..80) and its
// payload. Tag 81 is the initial value, with no payload; no getter accepts it.
// Every variant has a constructor Omb_<variant> and a checked getter
// Omb_yyget_<variant>, which raises Omb_Core_Failure with the variant's type
// text when the value holds another variant.

// X(tag, variant, (C++ payload type), failure text)
#define OMB_YYSTYPE_VARIANTS(X)                                                                                        \
  X(1, Int_tok, (cnst_t), "cnst_t")                                                                                    \
  X(2, Char_tok, (char), "char")                                                                                       \
  X(3, String_tok, (string_t), "string_t<`H>")                                                                         \
  X(4, QualId_tok, (qvar_t), "qvar_t")                                                                                 \
  X(5, Exp_tok, (exp_t), "exp_t")                                                                                      \
  X(6, Stmt_tok, (stmt_t), "stmt_t")                                                                                   \
  X(7, YY1, (Omb_Core_triple<seg_t, booltype_t, ptrbound_t> *), "$(seg_t,booltype_t, ptrbound_t)@`H")                  \
  X(8, YY2, (ptrbound_t), "ptrbound_t")                                                                                \
  X(9, YY3, (list_t<offsetof_field_t>), "list_t<offsetof_field_t,`H>")                                                 \
  X(10, YY4, (list_t<exp_t>), "list_t<exp_t,`H>")                                                                      \
  X(11, YY5, (list_t<Omb_Core_pair<list_t<designator_t>, exp_t> *>), "list_t<$(list_t<designator_t,`H>,exp_t)@`H,`H>") \
  X(12, YY6, (primop_t), "primop_t")                                                                                   \
  X(13, YY7, (opt_t<primop_t>), "opt_t<primop_t,`H>")                                                                  \
  X(14, YY8, (list_t<switch_clause_t>), "list_t<switch_clause_t,`H>")                                                  \
  X(15, YY9, (pat_t), "pat_t")                                                                                         \
  X(16, YY10, (Omb_Core_pair<list_t<pat_t>, bool> *), "$(list_t<pat_t,`H>,bool)@`H")                                   \
  X(17, YY11, (list_t<pat_t>), "list_t<pat_t,`H>")                                                                     \
  X(18, YY12, (Omb_Core_pair<list_t<designator_t>, pat_t> *), "$(list_t<designator_t,`H>,pat_t)@`H")                   \
  X(19, YY13, (list_t<Omb_Core_pair<list_t<designator_t>, pat_t> *>),                                                  \
    "list_t<$(list_t<designator_t,`H>,pat_t)@`H,`H>")                                                                  \
  X(20, YY14, (Omb_Core_pair<list_t<Omb_Core_pair<list_t<designator_t>, pat_t> *>, bool> *),                           \
    "$(list_t<$(list_t<designator_t,`H>,pat_t)@`H,`H>,bool)@`H")                                                       \
  X(21, YY15, (fndecl_t), "fndecl_t")                                                                                  \
  X(22, YY16, (list_t<decl_t>), "list_t<decl_t,`H>")                                                                   \
  X(23, YY17, (decl_spec_t), "decl_spec_t")                                                                            \
  X(24, YY18, (Omb_Parse_init_declarator_t), "$(declarator_t<`yy>,exp_opt_t,exp_opt_t)")                               \
  X(25, YY19, (declarator_list_t), "declarator_list_t<`yy>")                                                           \
  X(26, YY20, (storage_class_t), "storage_class_t")                                                                    \
  X(27, YY21, (type_specifier_t), "type_specifier_t")                                                                  \
  X(28, YY22, (aggr_kind_t), "aggr_kind_t")                                                                            \
  X(29, YY23, (Omb_Core_pair<bool, aggr_kind_t>), "$(bool,aggr_kind_t)")                                               \
  X(30, YY24, (tqual_t), "tqual_t")                                                                                    \
  X(31, YY25, (list_t<aggrfield_t>), "list_t<aggrfield_t,`H>")                                                         \
  X(32, YY26, (list_t<list_t<aggrfield_t>>), "list_t<list_t<aggrfield_t,`H>,`H>")                                      \
  X(33, YY27, (list_t<type_modifier_t>), "list_t<type_modifier_t<`yy>,`yy>")                                           \
  X(34, YY28, (declarator_t), "declarator_t<`yy>")                                                                     \
  X(35, YY29, (Omb_Parse_init_declarator_t *), "$(declarator_t<`yy>,exp_opt_t,exp_opt_t)@`yy")                         \
  X(36, YY30, (list_t<Omb_Parse_init_declarator_t *>), "list_t<$(declarator_t<`yy>,exp_opt_t,exp_opt_t)@`yy,`yy>")     \
  X(37, YY31, (abstractdeclarator_t), "abstractdeclarator_t<`yy>")                                                     \
  X(38, YY32, (bool), "bool")                                                                                          \
  X(39, YY33, (scope_t), "scope_t")                                                                                    \
  X(40, YY34, (datatypefield_t), "datatypefield_t")                                                                    \
  X(41, YY35, (list_t<datatypefield_t>), "list_t<datatypefield_t,`H>")                                                 \
  X(42, YY36, (Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>), "$(tqual_t,type_specifier_t,attributes_t)")  \
  X(43, YY37, (list_t<var_t>), "list_t<var_t,`H>")                                                                     \
  X(44, YY38, (Omb_Absyn_funarg_t), "$(var_opt_t,tqual_t,type_t)@`H")                                                  \
  X(45, YY39, (list_t<Omb_Absyn_funarg_t>), "list_t<$(var_opt_t,tqual_t,type_t)@`H,`H>")                               \
  X(46, YY40, (Omb_Parse_ParamList *),                                                                                 \
    "$(list_t<$(var_opt_t,tqual_t,type_t)@`H,`H>, bool,vararg_info_t *`H,type_opt_t, "                                 \
    "list_t<effconstr_t,`H>, list_t<$(type_t,type_t)@`H,`H>)@`H")                                                      \
  X(47, YY41, (types_t), "types_t")                                                                                    \
  X(48, YY42, (list_t<designator_t>), "list_t<designator_t,`H>")                                                       \
  X(49, YY43, (designator_t), "designator_t")                                                                          \
  X(50, YY44, (kind_t), "kind_t")                                                                                      \
  X(51, YY45, (type_t), "type_t")                                                                                      \
  X(52, YY46, (attributes_t), "list_t<attribute_t,`H>")                                                                \
  X(53, YY47, (attribute_t), "attribute_t")                                                                            \
  X(54, YY48, (enumfield_t), "enumfield_t")                                                                            \
  X(55, YY49, (list_t<enumfield_t>), "list_t<enumfield_t,`H>")                                                         \
  X(56, YY50, (type_opt_t), "type_opt_t")                                                                              \
  X(57, YY51, (Omb_Core_pair<list_t<effconstr_t>, list_t<Omb_Absyn_qualbnd_t>> *),                                     \
    "$(list_t<effconstr_t,`H>, list_t<$(type_t,type_t)@`H,`H>)*`H")                                                    \
  X(58, YY52, (effconstr_t), "effconstr_t")                                                                            \
  X(59, YY53, (Omb_Absyn_qualbnd_t), "$(type_t, type_t)@`H")                                                           \
  X(60, YY54, (booltype_t), "booltype_t")                                                                              \
  X(61, YY55, (list_t<Omb_Absyn_export_t>), "list_t<$(seg_t,qvar_t,bool)@`H,`H>")                                      \
  X(62, YY56, (Omb_Core_pair<list_t<Omb_Absyn_export_t>, seg_t> *), "$(list_t<$(seg_t,qvar_t,bool)@`H,`H>, seg_t)@`H") \
  X(63, YY57, (list_t<qvar_t>), "list_t<qvar_t,`H>")                                                                   \
  X(64, YY58, (aqualtype_t), "aqualtype_t")                                                                            \
  X(65, YY59, (pointer_qual_t), "pointer_qual_t<`yy>")                                                                 \
  X(66, YY60, (pointer_quals_t), "pointer_quals_t<`yy>")                                                               \
  X(67, YY61, (exp_opt_t), "exp_opt_t")                                                                                \
  X(68, YY62, (Omb_Parse_Clauses), "$(exp_opt_t,exp_opt_t,exp_opt_t,exp_opt_t)")                                       \
  X(69, YY63, (raw_exp_t), "raw_exp_t")                                                                                \
  X(70, YY64, ((Omb_Core_triple<list_t<Omb_Absyn_asmarg_t>, list_t<Omb_Absyn_asmarg_t>, list_t<string_t *>> *)),       \
    "$(list_t<$(string_t<`H>, exp_t)@`H, `H>, list_t<$(string_t<`H>, exp_t)@`H, `H>, "                                 \
    "list_t<string_t<`H>@`H, `H>)@`H")                                                                                 \
  X(71, YY65, (Omb_Core_pair<list_t<Omb_Absyn_asmarg_t>, list_t<string_t *>> *),                                       \
    "$(list_t<$(string_t<`H>, exp_t)@`H, `H>, list_t<string_t<`H>@`H, `H>)@`H")                                        \
  X(72, YY66, (list_t<string_t *>), "list_t<string_t<`H>@`H, `H>")                                                     \
  X(73, YY67, (list_t<Omb_Absyn_asmarg_t>), "list_t<$(string_t<`H>, exp_t)@`H, `H>")                                   \
  X(74, YY68, (Omb_Absyn_asmarg_t), "$(string_t<`H>, exp_t)@`H")                                                       \
  X(75, YY69, (exp_maker_fun_t), "exp_maker_fun_t")                                                                    \
  X(76, YY70, (Omb_Parse_ConstraintOps), "enum ConstraintOps")                                                         \
  X(77, YY71, (list_t<Omb_Core_pair<type_t, list_t<constraint_t>> *>),                                                 \
    "list_t<$(type_t, list_t<SolverIf::constraint_t,`H>)@`H,`H>")                                                      \
  X(78, YY72, (list_t<constraint_t>), "list_t<SolverIf::constraint_t,`H>")                                             \
  X(79, YY73, (constraint_t), "SolverIf::constraint_t")                                                                \
  X(80, YY74, (int), "int")

// A payload type, written in parentheses in the list (some hold commas), unwrapped.
template <class F>
struct Omb_yy_unparen;
template <class T>
struct Omb_yy_unparen<void(T)> {
  using type = T;
};
#define OMB_YY_TYPE(T) Omb_yy_unparen<void T>::type

inline constexpr int Omb_yyinitial_tag = 81;

struct YYSTYPE {
  int tag = Omb_yyinitial_tag;
  union Payload {
    long none;  // the initial value
#define OMB_YY_MEMBER(n, name, T, text) OMB_YY_TYPE(T) name;
    OMB_YYSTYPE_VARIANTS(OMB_YY_MEMBER)
#undef OMB_YY_MEMBER
    Payload() : none(0) {}
  } u;
};

// Raises Omb_Core_Failure carrying the text (the name of the expected value type).
[[noreturn]] void Omb_yythrowfail(string_t text);
// The same for the type text of a variant; kept out of line, off the path of
// every rule action.
[[noreturn, gnu::cold]] void Omb_yythrowfail_text(const char *text);

// Constructors and checked getters, one pair per variant. They are inline:
// every rule action calls them, and a value is built in place where it goes.
#define OMB_YY_DEFINE(n, name, T, text)                               \
  inline YYSTYPE Omb_##name(OMB_YY_TYPE(T) x) {                       \
    YYSTYPE v;                                                        \
    v.tag = n;                                                        \
    v.u.name = x;                                                     \
    return v;                                                         \
  }                                                                   \
  inline OMB_YY_TYPE(T) Omb_yyget_##name(const YYSTYPE &yy) {         \
    if (__builtin_expect(yy.tag != n, 0)) Omb_yythrowfail_text(text); \
    return yy.u.name;                                                 \
  }
OMB_YYSTYPE_VARIANTS(OMB_YY_DEFINE)
#undef OMB_YY_DEFINE

// A location: first_line is the start offset of the covered text in the
// preprocessed file, last_line the offset just past its end (the fields keep
// the parser's customary names); the other three fields are only copied along.
struct YYLTYPE {
  int timestamp;
  int first_line;
  int first_column;
  int last_line;
  int last_column;
};

// A location with all five fields 0.
YYLTYPE Omb_yynewloc();

// ---------------------------------------------------------------------------
// The rule actions (generated from parse.y)

// Runs the action of rule yyrule. yyval holds the result, already a copy of
// the first right-hand-side value; yyvsp and yylsp point at the top entry, so
// the k-th of n right-hand-side entries is yyvsp[k - n]; yyr is the parser
// region and yylexbuf the buffer the tokens come from.
void Omb_yyaction(int yyrule, YYSTYPE &yyval, YYSTYPE *yyvsp, YYLTYPE *yylsp, region_t yyr, lexbuf_t yylexbuf);
