/* Grammar: the LALR(1) grammar of Ombrane programs and constraint files; Bison builds its tables. */

/* Rules are numbered in the order of this file, from 1; the comment after each
   alternative is its number, and the action that belongs to it goes there.
   The values follow the YYSTYPE variants of parse.h: actions read $k through
   the checked getters (Omb_yyget_...), build $$ with the constructors (Omb_...),
   and a rule without an action keeps the value of its first symbol.
   Bison only computes the tables: the driver is parse.cpp, and the build
   checks the automaton (states, conflicts, message kernels) against
   tools/grammarcheck before any table reaches the program. */

/* Code 257 names no token: it is the parser's symbol of every unknown code. */
%token YYUNDEF 257
%token AUTO 258 REGISTER 259 STATIC 260 EXTERN 261 TYPEDEF 262 VOID 263
%token CHAR 264 SHORT 265 INT 266 LONG 267 FLOAT 268 DOUBLE 269 SIGNED 270
%token UNSIGNED 271 CONST 272 VOLATILE 273 RESTRICT 274 STRUCT 275 UNION 276
%token CASE 277 DEFAULT 278 INLINE 279 SIZEOF 280 OFFSETOF 281 IF 282
%token ELSE 283 SWITCH 284 WHILE 285 DO 286 FOR 287 GOTO 288 CONTINUE 289
%token BREAK 290 RETURN 291 ENUM 292 TYPEOF 293 BUILTIN_VA_LIST 294
%token EXTENSION 295 COMPLEX 296 NULL_kw 297 LET 298 THROW 299 TRY 300
%token CATCH 301 EXPORT 302 OVERRIDE 303 HIDE 304 NEW 305 QNEW 306
%token ABSTRACT 307 FALLTHRU 308 USING 309 NAMESPACE 310 NOINFERENCE 311
%token DATATYPE 312 MALLOC 313 RMALLOC 314 RVMALLOC 315 RMALLOC_INLINE 316
%token QMALLOC 317 CALLOC 318 QCALLOC 319 RCALLOC 320 SWAP 321 ASSERT 322
%token REGION_T 323 TAG_T 324 REGION 325 RNEW 326 REGIONS 327 PORTON 328
%token PORTOFF 329 PRAGMA 330 SARQUELON 331 SARQUELOFF 332 AQ_ALIASABLE 333
%token AQ_REFCNT 334 AQ_RESTRICTED 335 AQ_UNIQUE 336 AQUAL_T 337
%token NUMELTS 338 TAGOF 339 VALUEOF 340 VALUEOF_T 341 TAGCHECK 342
%token NUMELTS_QUAL 343 THIN_QUAL 344 FAT_QUAL 345 NOTNULL_QUAL 346
%token NULLABLE_QUAL 347 REQUIRES_QUAL 348 ENSURES_QUAL 349 EFFECT_QUAL 350
%token THROWS_QUAL 351 REGION_QUAL 352 NOZEROTERM_QUAL 353 ZEROTERM_QUAL 354
%token TAGGED_QUAL 355 ASSERT_QUAL 356 ASSERT_FALSE_QUAL 357 ALIAS_QUAL 358
%token AQUALS 359 CHECKS_QUAL 360 EXTENSIBLE_QUAL 361 AUTORELEASED_QUAL 362
%token PTR_OP 363 INC_OP 364 DEC_OP 365 LEFT_OP 366 RIGHT_OP 367 LE_OP 368
%token GE_OP 369 EQ_OP 370 NE_OP 371 AND_OP 372 OR_OP 373 MUL_ASSIGN 374
%token DIV_ASSIGN 375 MOD_ASSIGN 376 ADD_ASSIGN 377 SUB_ASSIGN 378
%token LEFT_ASSIGN 379 RIGHT_ASSIGN 380 AND_ASSIGN 381 XOR_ASSIGN 382
%token OR_ASSIGN 383 ELLIPSIS 384 LEFT_RIGHT 385 COLON_COLON 386
%token IDENTIFIER 387 INTEGER_CONSTANT 388 STRING 389 WSTRING 390
%token CHARACTER_CONSTANT 391 WCHARACTER_CONSTANT 392 FLOATING_CONSTANT 393
%token TYPE_VAR 394 TYPEDEF_NAME 395 QUAL_IDENTIFIER 396 QUAL_TYPEDEF_NAME 397
%token AQUAL_SHORT_CONST 398 ATTRIBUTE 399 ASM_TOK 400
/* The single-character tokens, in the order of their terminal numbers. 'A'
   and 'V' are never scanned (a letter begins an identifier). */
%token ';' '{' '}' ',' '*' '=' '<' '>' '(' ')' '_' '$' ':' '.' '[' ']' '@' '?'
%token '+' '|' '^' '&' '-' '/' '%' '~' '!' 'A' 'V'

%start prog_or_constraints

%%

/* ---- Translation units ------------------------------------------------- */

prog_or_constraints:
    prog                                                            /* 1 */
  | all_constraints                                                 /* 2 */
  ;

prog:
    translation_unit                                                /* 3 */
  ;

translation_unit:
    external_declaration translation_unit                           /* 4 */
  | using_action ';' translation_unit                               /* 5 */
  | using_action '{' translation_unit unusing_action translation_unit /* 6 */
  | namespace_action ';' translation_unit                           /* 7 */
  | namespace_action '{' translation_unit unnamespace_action translation_unit /* 8 */
  | noinference_action '{' translation_unit unnoinference_action translation_unit /* 9 */
  | extern_c_action '{' translation_unit end_extern_c override_opt export_list_opt hide_list_opt translation_unit /* 10 */
  | PORTON ';' translation_unit                                     /* 11 */
  | PORTOFF ';' translation_unit                                    /* 12 */
  | sarquel_on_action ';' translation_unit                          /* 13 */
  | sarquel_off_action ';' translation_unit                         /* 14 */
  | %empty                                                          /* 15 */
  ;

sarquel_on_action:
    SARQUELON                                                       /* 16 */
  ;

sarquel_off_action:
    SARQUELOFF                                                      /* 17 */
  ;

extern_c_action:
    EXTERN STRING                                                   /* 18 */
  ;

end_extern_c:
    '}'                                                             /* 19 */
  ;

hide_list_opt:
    %empty                                                          /* 20 */
  | HIDE '{' hide_list_values '}'                                   /* 21 */
  ;

hide_list_values:
    struct_union_name                                               /* 22 */
  | struct_union_name ';'                                           /* 23 */
  | struct_union_name ',' hide_list_values                          /* 24 */
  ;

export_list_opt:
    %empty                                                          /* 25 */
  | export_list                                                     /* 26 */
  ;

export_list:
    EXPORT '{' export_list_values '}'                               /* 27 */
  | EXPORT '{' '}'                                                  /* 28 */
  | EXPORT '{' '*' '}'                                              /* 29 */
  ;

export_list_values:
    struct_union_name optional_semi                                 /* 30 */
  | struct_union_name ',' export_list_values                        /* 31 */
  ;

override_opt:
    %empty                                                          /* 32 */
  | OVERRIDE '{' translation_unit '}'                               /* 33 */
  ;

external_declaration:
    function_definition                                             /* 34 */
  | declaration                                                     /* 35 */
  | error                                                           /* 36 */
  ;

optional_semi:
    ';'                                                             /* 37 */
  | %empty                                                          /* 38 */
  ;

function_definition:
    declarator fndef_compound_statement optional_semi               /* 39 */
  | declaration_specifiers declarator fndef_compound_statement optional_semi /* 40 */
  | declarator declaration_list fndef_compound_statement optional_semi /* 41 */
  | declaration_specifiers declarator declaration_list fndef_compound_statement optional_semi /* 42 */
  ;

function_definition2:
    declaration_specifiers declarator compound_statement            /* 43 */
  | declaration_specifiers declarator declaration_list compound_statement /* 44 */
  ;

using_action:
    USING qual_opt_identifier                                       /* 45 */
  ;

unusing_action:
    '}'                                                             /* 46 */
  ;

namespace_action:
    NAMESPACE IDENTIFIER                                            /* 47 */
  ;

unnamespace_action:
    '}'                                                             /* 48 */
  ;

noinference_action:
    NOINFERENCE                                                     /* 49 */
  ;

unnoinference_action:
    '}'                                                             /* 50 */
  ;

/* ---- Declarations ------------------------------------------------------ */

declaration:
    declaration_specifiers ';'                                      /* 51 */
  | declaration_specifiers init_declarator_list_rev ';'             /* 52 */
  | LET pattern '=' expression ';'                                  /* 53 */
  | LET identifier_list ';'                                         /* 54 */
  | REGION '<' TYPE_VAR '>' IDENTIFIER ';'                          /* 55 */
  | REGION IDENTIFIER open_opt ';'                                  /* 56 */
  ;

open_opt:
    %empty                                                          /* 57 */
  | '=' IDENTIFIER '(' expression ')'                               /* 58 */
  ;

declaration_list:
    declaration                                                     /* 59 */
  | declaration_list declaration                                    /* 60 */
  ;

declaration_specifiers:
    storage_class_specifier                                         /* 61 */
  | storage_class_specifier declaration_specifiers                  /* 62 */
  | EXTENSION declaration_specifiers                                /* 63 */
  | type_specifier                                                  /* 64 */
  | type_specifier declaration_specifiers                           /* 65 */
  | type_qualifier                                                  /* 66 */
  | type_qualifier declaration_specifiers                           /* 67 */
  | INLINE                                                          /* 68 */
  | INLINE declaration_specifiers                                   /* 69 */
  | attributes                                                      /* 70 */
  | attributes declaration_specifiers                               /* 71 */
  ;

storage_class_specifier:
    AUTO                                                            /* 72 */
  | REGISTER                                                        /* 73 */
  | STATIC                                                          /* 74 */
  | EXTERN                                                          /* 75 */
  | EXTERN STRING                                                   /* 76 */
  | TYPEDEF                                                         /* 77 */
  | ABSTRACT                                                        /* 78 */
  ;

attributes_opt:
    %empty                                                          /* 79 */
  | attributes                                                      /* 80 */
  ;

attributes:
    ATTRIBUTE '(' '(' attribute_list ')' ')'                        /* 81 */
  ;

attribute_list:
    attribute                                                       /* 82 */
  | attribute ',' attribute_list                                    /* 83 */
  ;

attribute:
    IDENTIFIER                                                      /* 84 */
  | CONST                                                           /* 85 */
  | IDENTIFIER '(' assignment_expression ')'                        /* 86 */
  | IDENTIFIER '(' IDENTIFIER ',' INTEGER_CONSTANT ',' INTEGER_CONSTANT ')' /* 87 */
  ;

type_specifier:
    type_specifier_notypedef                                        /* 88 */
  | qual_opt_typedef type_params_opt                                /* 89 */
  ;

type_specifier_notypedef:
    VOID                                                            /* 90 */
  | CHAR                                                            /* 91 */
  | SHORT                                                           /* 92 */
  | INT                                                             /* 93 */
  | LONG                                                            /* 94 */
  | FLOAT                                                           /* 95 */
  | DOUBLE                                                          /* 96 */
  | SIGNED                                                          /* 97 */
  | UNSIGNED                                                        /* 98 */
  | COMPLEX                                                         /* 99 */
  | enum_specifier                                                  /* 100 */
  | struct_or_union_specifier                                       /* 101 */
  | TYPEOF '(' expression ')'                                       /* 102 */
  | BUILTIN_VA_LIST                                                 /* 103 */
  | datatype_specifier                                              /* 104 */
  | type_var                                                        /* 105 */
  | '_'                                                             /* 106 */
  | '_' COLON_COLON kind                                            /* 107 */
  | '$' '(' parameter_list ')'                                      /* 108 */
  | REGION_T '<' any_type_name right_angle                          /* 109 */
  | REGION_T                                                        /* 110 */
  | AQUAL_T '<' aqual_specifier right_angle                         /* 111 */
  | TAG_T '<' any_type_name right_angle                             /* 112 */
  | TAG_T                                                           /* 113 */
  | VALUEOF_T '(' expression ')'                                    /* 114 */
  ;

kind:
    field_name                                                      /* 115 */
  ;

type_qualifier:
    CONST                                                           /* 116 */
  | VOLATILE                                                        /* 117 */
  | RESTRICT                                                        /* 118 */
  ;

enum_specifier:
    ENUM qual_opt_identifier '{' enum_declaration_list '}'          /* 119 */
  | ENUM qual_opt_identifier                                        /* 120 */
  | ENUM '{' enum_declaration_list '}'                              /* 121 */
  ;

enum_field:
    qual_opt_identifier                                             /* 122 */
  | qual_opt_identifier '=' constant_expression                     /* 123 */
  ;

enum_declaration_list:
    enum_field                                                      /* 124 */
  | enum_field ','                                                  /* 125 */
  | enum_field ',' enum_declaration_list                            /* 126 */
  ;

struct_or_union_specifier:
    struct_or_union '{' struct_declaration_list '}'                 /* 127 */
  | maybe_tagged_struct_union struct_union_name type_params_opt '{' type_params_opt optional_effconstr_qualbnd struct_declaration_list '}' /* 128 */
  | maybe_tagged_struct_union struct_union_name type_params_opt     /* 129 */
  ;

maybe_tagged_struct_union:
    TAGGED_QUAL struct_or_union                                     /* 130 */
  | struct_or_union                                                 /* 131 */
  ;

struct_or_union:
    STRUCT                                                          /* 132 */
  | UNION                                                           /* 133 */
  ;

type_params_opt:
    %empty                                                          /* 134 */
  | '<' type_name_list right_angle                                  /* 135 */
  ;

struct_declaration_list:
    %empty                                                          /* 136 */
  | struct_declaration_list0                                        /* 137 */
  ;

struct_declaration_list0:
    struct_declaration                                              /* 138 */
  | struct_declaration_list0 struct_declaration                     /* 139 */
  ;

init_declarator_list_rev:
    init_declarator                                                 /* 140 */
  | init_declarator_list_rev ',' init_declarator                    /* 141 */
  ;

init_declarator:
    declarator                                                      /* 142 */
  | declarator ASM_TOK asm_expr                                     /* 143 */
  | declarator '=' initializer                                      /* 144 */
  | declarator ASM_TOK asm_expr '=' initializer                     /* 145 */
  ;

struct_declaration:
    specifier_qualifier_list struct_declarator_list_rev ';'         /* 146 */
  ;

specifier_qualifier_list:
    type_specifier                                                  /* 147 */
  | type_specifier notypedef_specifier_qualifier_list               /* 148 */
  | type_qualifier                                                  /* 149 */
  | type_qualifier specifier_qualifier_list                         /* 150 */
  | attributes                                                      /* 151 */
  | attributes specifier_qualifier_list                             /* 152 */
  ;

notypedef_specifier_qualifier_list:
    type_specifier_notypedef                                        /* 153 */
  | type_specifier_notypedef notypedef_specifier_qualifier_list     /* 154 */
  | type_qualifier                                                  /* 155 */
  | type_qualifier notypedef_specifier_qualifier_list               /* 156 */
  | attributes                                                      /* 157 */
  | attributes notypedef_specifier_qualifier_list                   /* 158 */
  ;

struct_declarator_list_rev:
    struct_declarator                                               /* 159 */
  | struct_declarator_list_rev ',' struct_declarator                /* 160 */
  ;

struct_declarator:
    declarator_withtypedef requires_clause_opt                      /* 161 */
  | ':' constant_expression                                         /* 162 */
  | %empty                                                          /* 163 */
  | declarator_withtypedef ':' constant_expression                  /* 164 */
  ;

requires_clause_opt:
    REQUIRES_QUAL '(' constant_expression ')'                       /* 165 */
  | %empty                                                          /* 166 */
  ;

datatype_specifier:
    qual_datatype qual_opt_identifier type_params_opt '{' datatypefield_list '}' /* 167 */
  | qual_datatype qual_opt_identifier type_params_opt               /* 168 */
  | qual_datatype qual_opt_identifier '.' qual_opt_identifier type_params_opt /* 169 */
  ;

qual_datatype:
    DATATYPE                                                        /* 170 */
  | EXTENSIBLE_QUAL DATATYPE                                        /* 171 */
  ;

datatypefield_list:
    datatypefield                                                   /* 172 */
  | datatypefield ';'                                               /* 173 */
  | datatypefield ',' datatypefield_list                            /* 174 */
  | datatypefield ';' datatypefield_list                            /* 175 */
  ;

datatypefield_scope:
    %empty                                                          /* 176 */
  | EXTERN                                                          /* 177 */
  | STATIC                                                          /* 178 */
  ;

datatypefield:
    datatypefield_scope qual_opt_identifier                         /* 179 */
  | datatypefield_scope qual_opt_identifier '(' parameter_list ')'  /* 180 */
  ;

/* ---- Declarators and pointers ------------------------------------------ */

declarator:
    direct_declarator                                               /* 181 */
  | pointer direct_declarator                                       /* 182 */
  ;

declarator_withtypedef:
    direct_declarator_withtypedef                                   /* 183 */
  | pointer direct_declarator_withtypedef                           /* 184 */
  ;

direct_declarator:
    qual_opt_identifier                                             /* 185 */
  | '(' declarator ')'                                              /* 186 */
  | '(' attributes declarator ')'                                   /* 187 */
  | direct_declarator '[' ']' zeroterm_qual_opt                     /* 188 */
  | direct_declarator '[' assignment_expression ']' zeroterm_qual_opt /* 189 */
  | direct_declarator '(' parameter_type_list ')' chk_req_ens_thr_opt /* 190 */
  | direct_declarator '(' identifier_list ')'                       /* 191 */
  | direct_declarator '<' type_name_list right_angle                /* 192 */
  | direct_declarator attributes                                    /* 193 */
  ;

direct_declarator_withtypedef:
    qual_opt_identifier                                             /* 194 */
  | qual_opt_typedef                                                /* 195 */
  | '(' declarator_withtypedef ')'                                  /* 196 */
  | '(' attributes declarator_withtypedef ')'                       /* 197 */
  | direct_declarator_withtypedef '[' ']' zeroterm_qual_opt         /* 198 */
  | direct_declarator_withtypedef '[' assignment_expression ']' zeroterm_qual_opt /* 199 */
  | direct_declarator_withtypedef '(' parameter_type_list ')' chk_req_ens_thr_opt /* 200 */
  | direct_declarator_withtypedef '(' identifier_list ')'           /* 201 */
  | direct_declarator_withtypedef '<' type_name_list right_angle    /* 202 */
  | direct_declarator_withtypedef attributes                        /* 203 */
  ;

pointer:
    one_pointer                                                     /* 204 */
  | one_pointer pointer                                             /* 205 */
  ;

one_pointer:
    pointer_null_and_bound pointer_quals eff_opt attributes_opt tqual_list /* 206 */
  ;

pointer_quals:
    %empty                                                          /* 207 */
  | pointer_qual pointer_quals                                      /* 208 */
  ;

pointer_qual:
    NUMELTS_QUAL '(' assignment_expression ')'                      /* 209 */
  | REGION_QUAL '(' any_type_name ')'                               /* 210 */
  | EFFECT_QUAL '(' eff_set ')'                                     /* 211 */
  | THIN_QUAL                                                       /* 212 */
  | FAT_QUAL                                                        /* 213 */
  | AUTORELEASED_QUAL                                               /* 214 */
  | ZEROTERM_QUAL                                                   /* 215 */
  | NOZEROTERM_QUAL                                                 /* 216 */
  | NOTNULL_QUAL                                                    /* 217 */
  | NULLABLE_QUAL                                                   /* 218 */
  | ALIAS_QUAL '(' aqual_specifier ')'                              /* 219 */
  | AQUAL_SHORT_CONST                                               /* 220 */
  ;

aqual_specifier:
    aqual_const                                                     /* 221 */
  | type_var                                                        /* 222 */
  | AQUALS '(' any_type_name ')'                                    /* 223 */
  ;

/* Rules 224 and 225 are retired: nothing reaches them, so Bison drops them,
   and the table generator puts them back as rules without a left-hand side,
   which keeps every later rule at its number. */
retired_rule:
    retired_rule '*'                                                /* 224 */
  | retired_rule '@'                                                /* 225 */
  ;

pointer_null_and_bound:
    '*' pointer_bound                                               /* 226 */
  | '@' pointer_bound                                               /* 227 */
  | '?'                                                             /* 228 */
  ;

pointer_bound:
    %empty                                                          /* 229 */
  | '{' assignment_expression '}'                                   /* 230 */
  | '{' TYPE_VAR '}'                                                /* 231 */
  ;

zeroterm_qual_opt:
    %empty                                                          /* 232 */
  | ZEROTERM_QUAL                                                   /* 233 */
  | NOZEROTERM_QUAL                                                 /* 234 */
  ;

eff_set:
    type_var                                                        /* 235 */
  | type_var '+' eff_set                                            /* 236 */
  ;

eff_opt:
    %empty                                                          /* 237 */
  | eff_set                                                         /* 238 */
  | '_'                                                             /* 239 */
  ;

tqual_list:
    %empty                                                          /* 240 */
  | type_qualifier tqual_list                                       /* 241 */
  ;

/* ---- Parameters, effects and type variables ---------------------------- */

parameter_type_list:
    optional_effect optional_effconstr_qualbnd                      /* 242 */
  | parameter_list optional_effect optional_effconstr_qualbnd       /* 243 */
  | parameter_list ',' ELLIPSIS optional_effect optional_effconstr_qualbnd /* 244 */
  | ELLIPSIS optional_inject parameter_declaration optional_effect optional_effconstr_qualbnd /* 245 */
  | parameter_list ',' ELLIPSIS optional_inject parameter_declaration optional_effect optional_effconstr_qualbnd /* 246 */
  ;

opt_aqual_bnd:
    %empty                                                          /* 247 */
  | AQUAL_SHORT_CONST                                               /* 248 */
  ;

type_var:
    TYPE_VAR opt_aqual_bnd                                          /* 249 */
  | TYPE_VAR COLON_COLON kind opt_aqual_bnd                         /* 250 */
  ;

optional_effect:
    %empty                                                          /* 251 */
  | ';' effect_set                                                  /* 252 */
  ;

optional_effconstr_qualbnd:
    %empty                                                          /* 253 */
  | ':' effconstr_qualbnd                                           /* 254 */
  ;

effconstr_qualbnd:
    effconstr_elt                                                   /* 255 */
  | qual_bnd_elt                                                    /* 256 */
  | effconstr_elt ',' effconstr_qualbnd                             /* 257 */
  | qual_bnd_elt ',' effconstr_qualbnd                              /* 258 */
  ;

effconstr_elt:
    atomic_effect LE_OP TYPE_VAR                                    /* 259 */
  | atomic_effect '|' atomic_effect                                 /* 260 */
  | IDENTIFIER '(' atomic_effect ')'                                /* 261 */
  ;

qual_bnd_elt:
    qual_bnd_const GE_OP qual_bnd_term                              /* 262 */
  ;

aqual_const:
    AQ_ALIASABLE                                                    /* 263 */
  | AQ_UNIQUE                                                       /* 264 */
  | AQ_REFCNT                                                       /* 265 */
  | AQ_RESTRICTED                                                   /* 266 */
  | AQUAL_SHORT_CONST                                               /* 267 */
  ;

qual_bnd_const:
    aqual_const                                                     /* 268 */
  | AQUALS '(' any_type_name ')'                                    /* 269 */
  ;

qual_bnd_term:
    TYPE_VAR                                                        /* 270 */
  | AQUALS '(' any_type_name ')'                                    /* 271 */
  ;

optional_inject:
    %empty                                                          /* 272 */
  | IDENTIFIER                                                      /* 273 */
  ;

effect_set:
    atomic_effect                                                   /* 274 */
  | atomic_effect '+' effect_set                                    /* 275 */
  ;

atomic_effect:
    '{' '}'                                                         /* 276 */
  | '{' region_set '}'                                              /* 277 */
  | REGIONS '(' any_type_name ')'                                   /* 278 */
  | type_var                                                        /* 279 */
  ;

region_set:
    type_name                                                       /* 280 */
  | type_name ',' region_set                                        /* 281 */
  ;

parameter_list:
    parameter_declaration                                           /* 282 */
  | parameter_list ',' parameter_declaration                        /* 283 */
  ;

parameter_declaration:
    specifier_qualifier_list declarator_withtypedef                 /* 284 */
  | specifier_qualifier_list                                        /* 285 */
  | specifier_qualifier_list abstract_declarator                    /* 286 */
  ;

identifier_list:
    identifier_list0                                                /* 287 */
  ;

identifier_list0:
    IDENTIFIER                                                      /* 288 */
  | identifier_list0 ',' IDENTIFIER                                 /* 289 */
  ;

/* ---- Initializers, type names and clauses ------------------------------ */

initializer:
    assignment_expression                                           /* 290 */
  | array_initializer                                               /* 291 */
  ;

array_initializer:
    '{' '}'                                                         /* 292 */
  | '{' initializer_list '}'                                        /* 293 */
  | '{' initializer_list ',' '}'                                    /* 294 */
  | '{' FOR IDENTIFIER '<' expression ':' expression '}'            /* 295 */
  | '{' FOR IDENTIFIER '<' expression ':' type_name '}'             /* 296 */
  ;

initializer_list:
    initializer                                                     /* 297 */
  | designation initializer                                         /* 298 */
  | initializer_list ',' initializer                                /* 299 */
  | initializer_list ',' designation initializer                    /* 300 */
  ;

designation:
    designator_list '='                                             /* 301 */
  | field_name ':'                                                  /* 302 */
  ;

designator_list:
    designator                                                      /* 303 */
  | designator_list designator                                      /* 304 */
  ;

designator:
    '[' constant_expression ']'                                     /* 305 */
  | '.' field_name                                                  /* 306 */
  ;

type_name:
    specifier_qualifier_list                                        /* 307 */
  | specifier_qualifier_list abstract_declarator                    /* 308 */
  ;

any_type_name:
    type_name                                                       /* 309 */
  | '{' '}'                                                         /* 310 */
  | '{' region_set '}'                                              /* 311 */
  | REGIONS '(' any_type_name ')'                                   /* 312 */
  | any_type_name '+' atomic_effect                                 /* 313 */
  | qual_bnd_const                                                  /* 314 */
  ;

type_name_list:
    any_type_name                                                   /* 315 */
  | type_name_list ',' any_type_name                                /* 316 */
  ;

abstract_declarator:
    pointer                                                         /* 317 */
  | direct_abstract_declarator                                      /* 318 */
  | pointer direct_abstract_declarator                              /* 319 */
  ;

direct_abstract_declarator:
    '(' abstract_declarator ')'                                     /* 320 */
  | '[' ']' zeroterm_qual_opt                                       /* 321 */
  | direct_abstract_declarator '[' ']' zeroterm_qual_opt            /* 322 */
  | '[' assignment_expression ']' zeroterm_qual_opt                 /* 323 */
  | direct_abstract_declarator '[' assignment_expression ']' zeroterm_qual_opt /* 324 */
  | '(' parameter_type_list ')' chk_req_ens_thr_opt                 /* 325 */
  | direct_abstract_declarator '(' parameter_type_list ')' chk_req_ens_thr_opt /* 326 */
  | direct_abstract_declarator '<' type_name_list right_angle       /* 327 */
  | direct_abstract_declarator attributes                           /* 328 */
  ;

chk_req_ens_thr:
    CHECKS_QUAL '(' constant_expression ')'                         /* 329 */
  | REQUIRES_QUAL '(' constant_expression ')'                       /* 330 */
  | ENSURES_QUAL '(' constant_expression ')'                        /* 331 */
  | THROWS_QUAL '(' constant_expression ')'                         /* 332 */
  | CHECKS_QUAL '(' constant_expression ')' chk_req_ens_thr         /* 333 */
  | REQUIRES_QUAL '(' constant_expression ')' chk_req_ens_thr       /* 334 */
  | ENSURES_QUAL '(' constant_expression ')' chk_req_ens_thr        /* 335 */
  | THROWS_QUAL '(' constant_expression ')' chk_req_ens_thr         /* 336 */
  ;

chk_req_ens_thr_opt:
    %empty                                                          /* 337 */
  | chk_req_ens_thr                                                 /* 338 */
  ;

/* ---- Statements -------------------------------------------------------- */

statement:
    labeled_statement                                               /* 339 */
  | expression_statement                                            /* 340 */
  | compound_statement                                              /* 341 */
  | selection_statement                                             /* 342 */
  | iteration_statement                                             /* 343 */
  | jump_statement                                                  /* 344 */
  ;

labeled_statement:
    IDENTIFIER ':' statement                                        /* 345 */
  ;

expression_statement:
    ';'                                                             /* 346 */
  | expression ';'                                                  /* 347 */
  ;

start_fndef_block:
    '{'                                                             /* 348 */
  ;

end_fndef_block:
    '}'                                                             /* 349 */
  ;

fndef_compound_statement:
    start_fndef_block end_fndef_block                               /* 350 */
  | start_fndef_block block_item_list end_fndef_block               /* 351 */
  ;

compound_statement:
    '{' '}'                                                         /* 352 */
  | '{' block_item_list '}'                                         /* 353 */
  ;

block_item_list:
    declaration                                                     /* 354 */
  | declaration block_item_list                                     /* 355 */
  | IDENTIFIER ':' declaration                                      /* 356 */
  | IDENTIFIER ':' declaration block_item_list                      /* 357 */
  | statement                                                       /* 358 */
  | statement block_item_list                                       /* 359 */
  | function_definition2                                            /* 360 */
  | function_definition2 block_item_list                            /* 361 */
  ;

selection_statement:
    IF '(' expression ')' statement                                 /* 362 */
  | IF '(' expression ')' statement ELSE statement                  /* 363 */
  | SWITCH '(' expression ')' '{' switch_clauses '}'                /* 364 */
  | SWITCH qual_opt_identifier '{' switch_clauses '}'               /* 365 */
  | SWITCH '$' '(' argument_expression_list ')' '{' switch_clauses '}' /* 366 */
  | TRY statement CATCH '{' switch_clauses '}'                      /* 367 */
  ;

switch_clauses:
    %empty                                                          /* 368 */
  | DEFAULT ':' block_item_list switch_clauses                      /* 369 */
  | CASE exp_pattern ':' switch_clauses                             /* 370 */
  | CASE exp_pattern ':' block_item_list switch_clauses             /* 371 */
  | CASE pattern AND_OP expression ':' switch_clauses               /* 372 */
  | CASE pattern AND_OP expression ':' block_item_list switch_clauses /* 373 */
  ;

iteration_statement:
    WHILE '(' expression ')' statement                              /* 374 */
  | DO statement WHILE '(' expression ')' ';'                       /* 375 */
  | FOR '(' for_exp_opt ';' for_exp_opt ';' for_exp_opt ')' statement /* 376 */
  | FOR '(' declaration for_exp_opt ';' for_exp_opt ')' statement   /* 377 */
  ;

for_exp_opt:
    %empty                                                          /* 378 */
  | expression                                                      /* 379 */
  ;

jump_statement:
    GOTO IDENTIFIER ';'                                             /* 380 */
  | CONTINUE ';'                                                    /* 381 */
  | BREAK ';'                                                       /* 382 */
  | RETURN ';'                                                      /* 383 */
  | RETURN expression ';'                                           /* 384 */
  | FALLTHRU ';'                                                    /* 385 */
  | FALLTHRU '(' ')' ';'                                            /* 386 */
  | FALLTHRU '(' argument_expression_list ')' ';'                   /* 387 */
  ;

/* ---- Patterns ---------------------------------------------------------- */

exp_pattern:
    conditional_pattern                                             /* 388 */
  ;

conditional_pattern:
    logical_or_pattern                                              /* 389 */
  | logical_or_pattern '?' expression ':' conditional_expression    /* 390 */
  ;

logical_or_pattern:
    logical_and_pattern                                             /* 391 */
  | logical_or_pattern OR_OP logical_and_expression                 /* 392 */
  ;

logical_and_pattern:
    inclusive_or_pattern                                            /* 393 */
  | inclusive_or_pattern AND_OP inclusive_or_expression             /* 394 */
  ;

inclusive_or_pattern:
    exclusive_or_pattern                                            /* 395 */
  | exclusive_or_pattern '|' exclusive_or_expression                /* 396 */
  ;

exclusive_or_pattern:
    and_pattern                                                     /* 397 */
  | and_pattern '^' exclusive_or_expression                         /* 398 */
  ;

and_pattern:
    equality_pattern                                                /* 399 */
  | and_pattern '&' equality_expression                             /* 400 */
  ;

equality_pattern:
    relational_pattern                                              /* 401 */
  | equality_pattern equality_op relational_expression              /* 402 */
  ;

relational_pattern:
    shift_pattern                                                   /* 403 */
  | relational_pattern relational_op shift_expression               /* 404 */
  ;

shift_pattern:
    additive_pattern                                                /* 405 */
  | shift_pattern LEFT_OP additive_expression                       /* 406 */
  | shift_pattern RIGHT_OP additive_expression                      /* 407 */
  ;

additive_pattern:
    multiplicative_pattern                                          /* 408 */
  | additive_pattern additive_op multiplicative_expression          /* 409 */
  ;

multiplicative_pattern:
    cast_pattern                                                    /* 410 */
  | multiplicative_pattern multiplicative_op cast_expression        /* 411 */
  ;

cast_pattern:
    unary_pattern                                                   /* 412 */
  | '(' type_name ')' cast_expression                               /* 413 */
  ;

unary_pattern:
    postfix_pattern                                                 /* 414 */
  | unary_operator cast_expression                                  /* 415 */
  | SIZEOF '(' type_name ')'                                        /* 416 */
  | SIZEOF unary_expression                                         /* 417 */
  | OFFSETOF '(' type_name ',' field_expression ')'                 /* 418 */
  ;

postfix_pattern:
    primary_pattern                                                 /* 419 */
  ;

primary_pattern:
    pattern                                                         /* 420 */
  ;

pattern:
    '_'                                                             /* 421 */
  | '(' expression ')'                                              /* 422 */
  | qual_opt_identifier                                             /* 423 */
  | '&' pattern                                                     /* 424 */
  | constant                                                        /* 425 */
  | IDENTIFIER IDENTIFIER pattern                                   /* 426 */
  | IDENTIFIER '<' TYPE_VAR '>' type_name IDENTIFIER                /* 427 */
  | TYPEDEF_NAME '<' TYPE_VAR '>' type_name IDENTIFIER              /* 428 */
  | '$' '(' field_pattern_list ')'                                  /* 429 */
  | qual_opt_identifier '(' tuple_pattern_list ')'                  /* 430 */
  | qual_opt_identifier '{' type_params_opt field_pattern_list '}'  /* 431 */
  | '{' type_params_opt field_pattern_list '}'                      /* 432 */
  | AND_OP pattern                                                  /* 433 */
  | '*' IDENTIFIER                                                  /* 434 */
  | '*' IDENTIFIER IDENTIFIER pattern                               /* 435 */
  | IDENTIFIER '<' TYPE_VAR '>'                                     /* 436 */
  | IDENTIFIER '<' '_' '>'                                          /* 437 */
  ;

tuple_pattern_list:
    tuple_pattern_list0                                             /* 438 */
  | tuple_pattern_list0 ',' ELLIPSIS                                /* 439 */
  | ELLIPSIS                                                        /* 440 */
  ;

tuple_pattern_list0:
    pattern                                                         /* 441 */
  | tuple_pattern_list0 ',' pattern                                 /* 442 */
  ;

field_pattern:
    pattern                                                         /* 443 */
  | designation pattern                                             /* 444 */
  ;

field_pattern_list:
    field_pattern_list0                                             /* 445 */
  | field_pattern_list0 ',' ELLIPSIS                                /* 446 */
  | ELLIPSIS                                                        /* 447 */
  ;

field_pattern_list0:
    field_pattern                                                   /* 448 */
  | field_pattern_list0 ',' field_pattern                           /* 449 */
  ;

/* ---- Expressions ------------------------------------------------------- */

expression:
    assignment_expression                                           /* 450 */
  | expression ',' assignment_expression                            /* 451 */
  ;

assignment_expression:
    conditional_expression                                          /* 452 */
  | unary_expression assignment_operator assignment_expression      /* 453 */
  | unary_expression SWAP assignment_expression                     /* 454 */
  ;

assignment_operator:
    '='                                                             /* 455 */
  | MUL_ASSIGN                                                      /* 456 */
  | DIV_ASSIGN                                                      /* 457 */
  | MOD_ASSIGN                                                      /* 458 */
  | ADD_ASSIGN                                                      /* 459 */
  | SUB_ASSIGN                                                      /* 460 */
  | LEFT_ASSIGN                                                     /* 461 */
  | RIGHT_ASSIGN                                                    /* 462 */
  | AND_ASSIGN                                                      /* 463 */
  | XOR_ASSIGN                                                      /* 464 */
  | OR_ASSIGN                                                       /* 465 */
  ;

conditional_expression:
    logical_or_expression                                           /* 466 */
  | logical_or_expression '?' expression ':' conditional_expression /* 467 */
  | THROW conditional_expression                                    /* 468 */
  | NEW array_initializer                                           /* 469 */
  | NEW logical_or_expression                                       /* 470 */
  | QNEW '(' expression ')' array_initializer                       /* 471 */
  | QNEW '(' expression ')' logical_or_expression                   /* 472 */
  | RNEW '(' expression ')' array_initializer                       /* 473 */
  | RNEW '(' expression ')' logical_or_expression                   /* 474 */
  ;

constant_expression:
    conditional_expression                                          /* 475 */
  ;

logical_or_expression:
    logical_and_expression                                          /* 476 */
  | logical_or_expression OR_OP logical_and_expression              /* 477 */
  ;

logical_and_expression:
    inclusive_or_expression                                         /* 478 */
  | logical_and_expression AND_OP inclusive_or_expression           /* 479 */
  ;

inclusive_or_expression:
    exclusive_or_expression                                         /* 480 */
  | inclusive_or_expression '|' exclusive_or_expression             /* 481 */
  ;

exclusive_or_expression:
    and_expression                                                  /* 482 */
  | exclusive_or_expression '^' and_expression                      /* 483 */
  ;

and_expression:
    equality_expression                                             /* 484 */
  | and_expression '&' equality_expression                          /* 485 */
  ;

equality_expression:
    relational_expression                                           /* 486 */
  | equality_expression equality_op relational_expression           /* 487 */
  ;

relational_expression:
    shift_expression                                                /* 488 */
  | relational_expression relational_op shift_expression            /* 489 */
  ;

shift_expression:
    additive_expression                                             /* 490 */
  | shift_expression LEFT_OP additive_expression                    /* 491 */
  | shift_expression RIGHT_OP additive_expression                   /* 492 */
  ;

additive_expression:
    multiplicative_expression                                       /* 493 */
  | additive_expression additive_op multiplicative_expression       /* 494 */
  ;

multiplicative_expression:
    cast_expression                                                 /* 495 */
  | multiplicative_expression multiplicative_op cast_expression     /* 496 */
  ;

equality_op:
    EQ_OP                                                           /* 497 */
  | NE_OP                                                           /* 498 */
  ;

relational_op:
    '<'                                                             /* 499 */
  | '>'                                                             /* 500 */
  | LE_OP                                                           /* 501 */
  | GE_OP                                                           /* 502 */
  ;

additive_op:
    '+'                                                             /* 503 */
  | '-'                                                             /* 504 */
  ;

multiplicative_op:
    '*'                                                             /* 505 */
  | '/'                                                             /* 506 */
  | '%'                                                             /* 507 */
  ;

cast_expression:
    unary_expression                                                /* 508 */
  | '(' type_name ')' cast_expression                               /* 509 */
  ;

unary_expression:
    postfix_expression                                              /* 510 */
  | INC_OP unary_expression                                         /* 511 */
  | DEC_OP unary_expression                                         /* 512 */
  | '&' cast_expression                                             /* 513 */
  | '*' cast_expression                                             /* 514 */
  | unary_operator cast_expression                                  /* 515 */
  | SIZEOF '(' type_name ')'                                        /* 516 */
  | SIZEOF unary_expression                                         /* 517 */
  | OFFSETOF '(' type_name ',' field_expression ')'                 /* 518 */
  | MALLOC '(' assignment_expression ')'                            /* 519 */
  | QMALLOC '(' assignment_expression ',' assignment_expression ',' assignment_expression ')' /* 520 */
  | RMALLOC '(' expression ',' assignment_expression ')'            /* 521 */
  | RVMALLOC '(' expression ',' assignment_expression ')'           /* 522 */
  | RMALLOC_INLINE '(' expression ',' assignment_expression ')'     /* 523 */
  | CALLOC '(' assignment_expression ',' SIZEOF '(' type_name ')' ')' /* 524 */
  | QCALLOC '(' assignment_expression ',' assignment_expression ',' assignment_expression ',' SIZEOF '(' type_name ')' ')' /* 525 */
  | RCALLOC '(' assignment_expression ',' assignment_expression ',' SIZEOF '(' type_name ')' ')' /* 526 */
  | NUMELTS '(' assignment_expression ')'                           /* 527 */
  | TAGOF '(' assignment_expression ')'                             /* 528 */
  | TAGCHECK '(' postfix_expression '.' field_name ')'              /* 529 */
  | TAGCHECK '(' postfix_expression PTR_OP field_name ')'           /* 530 */
  | VALUEOF '(' type_name ')'                                       /* 531 */
  | ASM_TOK asm_expr                                                /* 532 */
  | EXTENSION unary_expression                                      /* 533 */
  | ASSERT '(' assignment_expression ')'                            /* 534 */
  | ASSERT_QUAL '(' assignment_expression ')'                       /* 535 */
  | ASSERT_FALSE_QUAL '(' assignment_expression ')'                 /* 536 */
  ;

unary_operator:
    '~'                                                             /* 537 */
  | '!'                                                             /* 538 */
  | '-'                                                             /* 539 */
  | '+'                                                             /* 540 */
  ;

asm_expr:
    volatile_opt '(' STRING asm_out_opt ')'                         /* 541 */
  ;

volatile_opt:
    %empty                                                          /* 542 */
  | VOLATILE                                                        /* 543 */
  ;

asm_out_opt:
    %empty                                                          /* 544 */
  | ':' asm_in_opt                                                  /* 545 */
  | ':' asm_outlist asm_in_opt                                      /* 546 */
  ;

asm_outlist:
    asm_io_elt                                                      /* 547 */
  | asm_outlist ',' asm_io_elt                                      /* 548 */
  ;

asm_in_opt:
    %empty                                                          /* 549 */
  | ':' asm_clobber_opt                                             /* 550 */
  | ':' asm_inlist asm_clobber_opt                                  /* 551 */
  ;

asm_inlist:
    asm_io_elt                                                      /* 552 */
  | asm_inlist ',' asm_io_elt                                       /* 553 */
  ;

asm_io_elt:
    STRING '(' expression ')'                                       /* 554 */
  ;

asm_clobber_opt:
    %empty                                                          /* 555 */
  | ':'                                                             /* 556 */
  | ':' asm_clobber_list                                            /* 557 */
  ;

asm_clobber_list:
    STRING                                                          /* 558 */
  | asm_clobber_list ',' STRING                                     /* 559 */
  ;

postfix_expression:
    primary_expression                                              /* 560 */
  | postfix_expression '[' expression ']'                           /* 561 */
  | postfix_expression '(' ')'                                      /* 562 */
  | postfix_expression '(' argument_expression_list ')'             /* 563 */
  | postfix_expression '.' field_name                               /* 564 */
  | postfix_expression PTR_OP field_name                            /* 565 */
  | postfix_expression INC_OP                                       /* 566 */
  | postfix_expression DEC_OP                                       /* 567 */
  | '(' type_name ')' '{' '}'                                       /* 568 */
  | '(' type_name ')' '{' initializer_list '}'                      /* 569 */
  | '(' type_name ')' '{' initializer_list ',' '}'                  /* 570 */
  ;

field_expression:
    field_name                                                      /* 571 */
  | INTEGER_CONSTANT                                                /* 572 */
  | field_expression '.' field_name                                 /* 573 */
  | field_expression '.' INTEGER_CONSTANT                           /* 574 */
  ;

primary_expression:
    qual_opt_identifier                                             /* 575 */
  | PRAGMA '(' IDENTIFIER ')'                                       /* 576 */
  | constant                                                        /* 577 */
  | STRING                                                          /* 578 */
  | WSTRING                                                         /* 579 */
  | '(' expression ')'                                              /* 580 */
  | primary_expression LEFT_RIGHT                                   /* 581 */
  | primary_expression '@' '<' type_name_list right_angle           /* 582 */
  | qual_opt_identifier '{' type_params_opt initializer_list '}'    /* 583 */
  | '$' '(' argument_expression_list ')'                            /* 584 */
  | '(' '{' block_item_list '}' ')'                                 /* 585 */
  ;

argument_expression_list:
    argument_expression_list0                                       /* 586 */
  ;

argument_expression_list0:
    assignment_expression                                           /* 587 */
  | argument_expression_list0 ',' assignment_expression             /* 588 */
  ;

constant:
    INTEGER_CONSTANT                                                /* 589 */
  | CHARACTER_CONSTANT                                              /* 590 */
  | WCHARACTER_CONSTANT                                             /* 591 */
  | NULL_kw                                                         /* 592 */
  | FLOATING_CONSTANT                                               /* 593 */
  ;

qual_opt_identifier:
    IDENTIFIER                                                      /* 594 */
  | QUAL_IDENTIFIER                                                 /* 595 */
  ;

qual_opt_typedef:
    TYPEDEF_NAME                                                    /* 596 */
  | QUAL_TYPEDEF_NAME                                               /* 597 */
  ;

struct_union_name:
    qual_opt_identifier                                             /* 598 */
  | qual_opt_typedef                                                /* 599 */
  ;

field_name:
    IDENTIFIER                                                      /* 600 */
  | TYPEDEF_NAME                                                    /* 601 */
  ;

right_angle:
    '>'                                                             /* 602 */
  | RIGHT_OP                                                        /* 603 */
  ;

/* ---- Constraint files -------------------------------------------------- */

all_constraints:
    %empty                                                          /* 604 */
  | TYPE_VAR STRING ',' STRING '(' constraint_list_opt ')' all_constraints /* 605 */
  ;

constraint_list_opt:
    %empty                                                          /* 606 */
  | constraint_list                                                 /* 607 */
  ;

constraint_list:
    constraint                                                      /* 608 */
  | constraint ';' constraint_list                                  /* 609 */
  ;

tvar_or_string:
    TYPE_VAR                                                        /* 610 */
  | STRING                                                          /* 611 */
  ;

constraint:
    STRING '!' '(' constraint ')'                                   /* 612 */
  | STRING '^' '(' c_op ',' tvar_or_string ',' tvar_or_string ')'   /* 613 */
  | STRING '?' '(' tvar_or_string ',' tvar_or_string ')'            /* 614 */
  | STRING '=' '(' tvar_or_string ',' tvar_or_string ')'            /* 615 */
  | STRING '<' '(' tvar_or_string ',' tvar_or_string ')'            /* 616 */
  | STRING '>' '(' constraint ',' constraint ')'                    /* 617 */
  | STRING '+' '(' c_op ',' constraint ',' constraint ')'           /* 618 */
  ;

c_op:
    'A'                                                             /* 619 */
  | 'V'                                                             /* 620 */
  | '!'                                                             /* 621 */
  | '='                                                             /* 622 */
  | '<'                                                             /* 623 */
  ;

%%
