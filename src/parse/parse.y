/* Grammar: the LALR(1) grammar of Ombrane programs and constraint files; Bison builds its tables. */

/* Rules are numbered in the order of this file, from 1; the comment after each
   alternative is its number, and the action that belongs to it goes there.
   The values follow the YYSTYPE variants of parse_tab.h: actions read $k through
   the checked getters (Omb_yyget_...), build $$ with the constructors (Omb_...),
   and a rule without an action keeps the value of its first symbol.
   Bison only computes the tables: the driver is parse.cpp, and the build
   checks the automaton (states, conflicts, message kernels) and the rule
   numbers of these comments with tools/grammarcheck before any table reaches
   the program. The token codes of the %token lines are the lexer's too
   (grammarcheck writes them into parse_tokens.h). */

%{
#include "parse_actions.h"
%}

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
      { $$ = Omb_YY74(0); }
  | all_constraints                                                 /* 2 */
      { Omb_Parse_constraint_graph = Omb_yyget_YY71($1); $$ = Omb_YY74(1); }
  ;

prog:
    translation_unit                                                /* 3 */
      { /* Recovery from a stray '}' at file level reduces a program, then starts
           another: each adds its declarations, so none before the brace are lost. */
        Omb_Parse_parse_result = Omb_List_imp_append(Omb_Parse_parse_result, Omb_yyget_YY16($1));
        $$ = $1; }
  ;

translation_unit:
    external_declaration translation_unit                           /* 4 */
      { $$ = Omb_YY16(Omb_List_imp_append(Omb_yyget_YY16($1), Omb_yyget_YY16($2))); }
  | using_action ';' translation_unit                               /* 5 */
      { raw_decl_t r = Omb_Absyn_mk<Omb_Absyn_Using_d>(Omb_yyget_QualId_tok($1), Omb_yyget_YY16($3));
        $$ = Omb_YY16(Omb_Parse_decl_before(r, Omb_Parse_seg(@1), nullptr));
        Omb_Lex_leave_using(); }
  | using_action '{' translation_unit unusing_action translation_unit /* 6 */
      { raw_decl_t r = Omb_Absyn_mk<Omb_Absyn_Using_d>(Omb_yyget_QualId_tok($1), Omb_yyget_YY16($3));
        $$ = Omb_YY16(Omb_Parse_decl_before(r, Omb_Parse_seg(@1), Omb_yyget_YY16($5))); }
  | namespace_action ';' translation_unit                           /* 7 */
      { raw_decl_t r = Omb_Absyn_mk<Omb_Absyn_Namespace_d>(Omb_Parse_name(Omb_yyget_String_tok($1)), Omb_yyget_YY16($3));
        $$ = Omb_YY16(Omb_Parse_decl_before(r, Omb_Parse_seg(@1), nullptr));
        Omb_Lex_leave_namespace(); }
  | namespace_action '{' translation_unit unnamespace_action translation_unit /* 8 */
      { raw_decl_t r = Omb_Absyn_mk<Omb_Absyn_Namespace_d>(Omb_Parse_name(Omb_yyget_String_tok($1)), Omb_yyget_YY16($3));
        $$ = Omb_YY16(Omb_Parse_decl_before(r, Omb_Parse_seg(@1), Omb_yyget_YY16($5))); }
  | noinference_action '{' translation_unit unnoinference_action translation_unit /* 9 */
      { $$ = Omb_YY16(Omb_List_append(Omb_yyget_YY16($3), Omb_yyget_YY16($5))); }
  | extern_c_action '{' translation_unit end_extern_c override_opt export_list_opt hide_list_opt translation_unit /* 10 */
      { $$ = Omb_YY16(Omb_Parse_extern_c_block(Omb_yyget_YY32($1), Omb_yyget_YY16($3), Omb_yyget_YY16($5),
                                                      Omb_yyget_YY56($6), Omb_yyget_YY57($7), Omb_yyget_YY16($8),
                                                      Omb_Parse_seg(@1), Omb_Parse_seg(@7))); }
  | PORTON ';' translation_unit                                     /* 11 */
      { $$ = Omb_YY16(Omb_Parse_decl_before(&Omb_Absyn_Porton_d_val, Omb_Parse_seg(@1), Omb_yyget_YY16($3))); }
  | PORTOFF ';' translation_unit                                    /* 12 */
      { $$ = Omb_YY16(Omb_Parse_decl_before(&Omb_Absyn_Portoff_d_val, Omb_Parse_seg(@1), Omb_yyget_YY16($3))); }
  | sarquel_on_action ';' translation_unit                          /* 13 */
      { $$ = Omb_YY16(Omb_Parse_decl_before(&Omb_Absyn_Sarquelon_d_val, Omb_Parse_seg(@1), Omb_yyget_YY16($3))); }
  | sarquel_off_action ';' translation_unit                         /* 14 */
      { $$ = Omb_YY16(Omb_Parse_decl_before(&Omb_Absyn_Sarqueloff_d_val, Omb_Parse_seg(@1), Omb_yyget_YY16($3))); }
  | %empty                                                          /* 15 */
      { $$ = Omb_YY16(nullptr); }
  ;

sarquel_on_action:
    SARQUELON                                                       /* 16 */
      { Omb_Parse_parsing_sarquel = 1; }
  ;

sarquel_off_action:
    SARQUELOFF                                                      /* 17 */
      { Omb_Parse_parsing_sarquel = 0; }
  ;

extern_c_action:
    EXTERN STRING                                                   /* 18 */
      { Omb_Lex_enter_extern_c();
        $$ = Omb_YY32(Omb_Parse_extern_c_kind(Omb_yyget_String_tok($2), Omb_Parse_seg(@1))); }
  ;

end_extern_c:
    '}'                                                             /* 19 */
      { Omb_Parse_end_extern_c(); }
  ;

hide_list_opt:
    %empty                                                          /* 20 */
      { $$ = Omb_YY57(nullptr); }
  | HIDE '{' hide_list_values '}'                                   /* 21 */
      { $$ = $3; }
  ;

hide_list_values:
    struct_union_name                                               /* 22 */
      { $$ = Omb_YY57(Omb_List_list(Omb_yyget_QualId_tok($1))); }
  | struct_union_name ';'                                           /* 23 */
      { $$ = Omb_YY57(Omb_List_list(Omb_yyget_QualId_tok($1))); }
  | struct_union_name ',' hide_list_values                          /* 24 */
      { $$ = Omb_YY57(Omb_List_cons(Omb_yyget_QualId_tok($1), Omb_yyget_YY57($3))); }
  ;

export_list_opt:
    %empty                                                          /* 25 */
      { $$ = Omb_YY56(Omb_new<Omb_Core_pair<list_t<Omb_Absyn_export_t>, seg_t>>(static_cast<list_t<Omb_Absyn_export_t>>(nullptr), 0)); }
  | export_list                                                     /* 26 */
  ;

export_list:
    EXPORT '{' export_list_values '}'                               /* 27 */
      { $$ = Omb_YY56(Omb_new<Omb_Core_pair<list_t<Omb_Absyn_export_t>, seg_t>>(Omb_yyget_YY55($3), 0)); }
  | EXPORT '{' '}'                                                  /* 28 */
      { $$ = Omb_YY56(Omb_new<Omb_Core_pair<list_t<Omb_Absyn_export_t>, seg_t>>(static_cast<list_t<Omb_Absyn_export_t>>(nullptr), 0)); }
  | EXPORT '{' '*' '}'                                              /* 29 */
      { $$ = Omb_YY56(Omb_new<Omb_Core_pair<list_t<Omb_Absyn_export_t>, seg_t>>(static_cast<list_t<Omb_Absyn_export_t>>(nullptr), Omb_Parse_seg(@1))); }
  ;

export_list_values:
    struct_union_name optional_semi                                 /* 30 */
      { $$ = Omb_YY55(Omb_List_list<Omb_Absyn_export_t>(Omb_new<Omb_Core_triple<seg_t, qvar_t, bool>>(Omb_Parse_seg(@1), Omb_yyget_QualId_tok($1), false))); }
  | struct_union_name ',' export_list_values                        /* 31 */
      { $$ = Omb_YY55(Omb_List_cons<Omb_Absyn_export_t>(Omb_new<Omb_Core_triple<seg_t, qvar_t, bool>>(Omb_Parse_seg(@1), Omb_yyget_QualId_tok($1), false), Omb_yyget_YY55($3))); }
  ;

override_opt:
    %empty                                                          /* 32 */
      { $$ = Omb_YY16(nullptr); }
  | OVERRIDE '{' translation_unit '}'                               /* 33 */
      { $$ = $3; }
  ;

external_declaration:
    function_definition                                             /* 34 */
      { $$ = Omb_YY16(Omb_Parse_decl_before(Omb_Absyn_mk<Omb_Absyn_Fn_d>(Omb_yyget_YY15($1)), Omb_Parse_seg(@1), nullptr)); }
  | declaration                                                     /* 35 */
  | error                                                           /* 36 */
      { $$ = Omb_YY16(nullptr); }
  ;

optional_semi:
    ';'                                                             /* 37 */
  | %empty                                                          /* 38 */
  ;

function_definition:
    declarator fndef_compound_statement optional_semi               /* 39 */
      { $$ = Omb_YY15(Omb_Parse_make_function(yyr, nullptr, Omb_yyget_YY28($1), nullptr, Omb_yyget_Stmt_tok($2), Omb_Parse_seg(@1))); }
  | declaration_specifiers declarator fndef_compound_statement optional_semi /* 40 */
      { decl_spec_t ds = Omb_yyget_YY17($1);
        $$ = Omb_YY15(Omb_Parse_make_function(yyr, &ds, Omb_yyget_YY28($2), nullptr, Omb_yyget_Stmt_tok($3), Omb_Parse_seg(@1))); }
  | declarator declaration_list fndef_compound_statement optional_semi /* 41 */
      { $$ = Omb_YY15(Omb_Parse_make_function(yyr, nullptr, Omb_yyget_YY28($1), Omb_yyget_YY16($2),
                                             Omb_yyget_Stmt_tok($3), Omb_Parse_seg(@1))); }
  | declaration_specifiers declarator declaration_list fndef_compound_statement optional_semi /* 42 */
      { decl_spec_t ds = Omb_yyget_YY17($1);
        $$ = Omb_YY15(Omb_Parse_make_function(yyr, &ds, Omb_yyget_YY28($2), Omb_yyget_YY16($3),
                                             Omb_yyget_Stmt_tok($4), Omb_Parse_seg(@1))); }
  ;

function_definition2:
    declaration_specifiers declarator compound_statement            /* 43 */
      { decl_spec_t ds = Omb_yyget_YY17($1);
        $$ = Omb_YY15(Omb_Parse_make_function(yyr, &ds, Omb_yyget_YY28($2), nullptr, Omb_yyget_Stmt_tok($3), Omb_Parse_seg(@1))); }
  | declaration_specifiers declarator declaration_list compound_statement /* 44 */
      { decl_spec_t ds = Omb_yyget_YY17($1);
        $$ = Omb_YY15(Omb_Parse_make_function(yyr, &ds, Omb_yyget_YY28($2), Omb_yyget_YY16($3),
                                             Omb_yyget_Stmt_tok($4), Omb_Parse_seg(@1))); }
  ;

using_action:
    USING qual_opt_identifier                                       /* 45 */
      { qvar_t q = Omb_yyget_QualId_tok($2);
        Omb_Lex_enter_using(q);
        $$ = Omb_QualId_tok(q); }
  ;

unusing_action:
    '}'                                                             /* 46 */
      { Omb_Lex_leave_using(); }
  ;

namespace_action:
    NAMESPACE IDENTIFIER                                            /* 47 */
      { string_t name = Omb_yyget_String_tok($2);
        Omb_Lex_enter_namespace(Omb_new<string_t>(name));
        $$ = Omb_String_tok(name); }
  ;

unnamespace_action:
    '}'                                                             /* 48 */
      { Omb_Lex_leave_namespace(); }
  ;

noinference_action:
    NOINFERENCE                                                     /* 49 */
      { ++Omb_Parse_inside_noinference_block; }
  ;

unnoinference_action:
    '}'                                                             /* 50 */
      { --Omb_Parse_inside_noinference_block; }
  ;

/* ---- Declarations ------------------------------------------------------ */

declaration:
    declaration_specifiers ';'                                      /* 51 */
      { $$ = Omb_YY16(Omb_Parse_make_declarations(Omb_yyget_YY17($1), nullptr, Omb_Parse_seg(@1), Omb_Parse_seg(@1))); }
  | declaration_specifiers init_declarator_list_rev ';'             /* 52 */
      { $$ = Omb_YY16(Omb_Parse_make_declarations(Omb_yyget_YY17($1), Omb_Parse_flat_imp_rev(Omb_yyget_YY19($2)),
                                                   Omb_Parse_seg(@1), Omb_Parse_seg(@1))); }
  | LET pattern '=' expression ';'                                  /* 53 */
      { $$ = Omb_YY16(Omb_List_list(Omb_Absyn_let_decl(Omb_yyget_YY9($2), Omb_yyget_Exp_tok($4), Omb_Parse_seg(@1)))); }
  | LET identifier_list ';'                                         /* 54 */
      { $$ = Omb_YY16(Omb_List_list(Omb_Parse_letv_decl(Omb_yyget_YY37($2), Omb_Parse_seg(@1)))); }
  | REGION '<' TYPE_VAR '>' IDENTIFIER ';'                          /* 55 */
      { decl_t d = Omb_Parse_region_decl(Omb_yyget_String_tok($3), Omb_Parse_seg(@3), Omb_yyget_String_tok($5), Omb_Parse_seg(@5),
                                                 nullptr, Omb_Parse_seg(@1));
        $$ = Omb_YY16(Omb_List_list(d)); }
  | REGION IDENTIFIER open_opt ';'                                  /* 56 */
      { string_t name = Omb_yyget_String_tok($2);
        string_t tvname = Omb_strconcat(Omb_lit("`"), name);
        decl_t d = Omb_Parse_region_decl(tvname, Omb_Parse_seg(@2), name, Omb_Parse_seg(@2), Omb_yyget_YY61($3), Omb_Parse_seg(@1));
        $$ = Omb_YY16(Omb_List_list(d)); }
  ;

open_opt:
    %empty                                                          /* 57 */
      { $$ = Omb_YY61(nullptr); }
  | '=' IDENTIFIER '(' expression ')'                               /* 58 */
      { if (Omb_zstrcmp(Omb_yyget_String_tok($2), Omb_lit("open")) != 0)
          Omb_Warn_err(Omb_Parse_seg(@4), Omb_lit("expecting `open'"));
        $$ = Omb_YY61(Omb_yyget_Exp_tok($4)); }
  ;

declaration_list:
    declaration                                                     /* 59 */
  | declaration_list declaration                                    /* 60 */
      { $$ = Omb_YY16(Omb_List_imp_append(Omb_yyget_YY16($1), Omb_yyget_YY16($2))); }
  ;

declaration_specifiers:
    storage_class_specifier                                         /* 61 */
      { $$ = Omb_YY17(decl_spec_t{Omb_yyget_YY20($1), Omb_Absyn_empty_tqual(Omb_Parse_seg(@1)), Omb_Parse_empty_spec(0), false, nullptr}); }
  | storage_class_specifier declaration_specifiers                  /* 62 */
      { decl_spec_t ds = Omb_yyget_YY17($2);
        if (ds.sc != Omb_Parse_None_sc)
          Omb_Warn_warn(Omb_Parse_seg(@1), Omb_lit("Only one storage class is allowed in a declaration (missing ';' or ','?)"));
        ds.sc = Omb_yyget_YY20($1);
        $$ = Omb_YY17(ds); }
  | EXTENSION declaration_specifiers                                /* 63 */
      { Omb_Warn_warn(Omb_Parse_seg(@1), Omb_lit("__extension__ keyword ignored in declaration"));
        $$ = $2; }
  | type_specifier                                                  /* 64 */
      { $$ = Omb_YY17(decl_spec_t{Omb_Parse_None_sc, Omb_Absyn_empty_tqual(Omb_Parse_seg(@1)), Omb_yyget_YY21($1), false, nullptr}); }
  | type_specifier declaration_specifiers                           /* 65 */
      { decl_spec_t ds = Omb_yyget_YY17($2);
        ds.type_specs = Omb_Parse_combine_specifiers(Omb_Parse_seg(@1), ds.type_specs, Omb_yyget_YY21($1));
        $$ = Omb_YY17(ds); }
  | type_qualifier                                                  /* 66 */
      { $$ = Omb_YY17(decl_spec_t{Omb_Parse_None_sc, Omb_yyget_YY24($1), Omb_Parse_empty_spec(0), false, nullptr}); }
  | type_qualifier declaration_specifiers                           /* 67 */
      { decl_spec_t ds = Omb_yyget_YY17($2);
        ds.tq = Omb_Absyn_combine_tqual(Omb_yyget_YY24($1), ds.tq);
        $$ = Omb_YY17(ds); }
  | INLINE                                                          /* 68 */
      { $$ = Omb_YY17(decl_spec_t{Omb_Parse_None_sc, Omb_Absyn_empty_tqual(Omb_Parse_seg(@1)), Omb_Parse_empty_spec(0), true, nullptr}); }
  | INLINE declaration_specifiers                                   /* 69 */
      { decl_spec_t ds = Omb_yyget_YY17($2);
        ds.is_inline = true;
        $$ = Omb_YY17(ds); }
  | attributes                                                      /* 70 */
      { $$ = Omb_YY17(decl_spec_t{Omb_Parse_None_sc, Omb_Absyn_empty_tqual(Omb_Parse_seg(@1)), Omb_Parse_empty_spec(0), false, Omb_yyget_YY46($1)}); }
  | attributes declaration_specifiers                               /* 71 */
      { decl_spec_t ds = Omb_yyget_YY17($2);
        ds.attributes = Omb_List_imp_append(Omb_yyget_YY46($1), ds.attributes);
        $$ = Omb_YY17(ds); }
  ;

storage_class_specifier:
    AUTO                                                            /* 72 */
      { $$ = Omb_YY20(Omb_Parse_Auto_sc); }
  | REGISTER                                                        /* 73 */
      { $$ = Omb_YY20(Omb_Parse_Register_sc); }
  | STATIC                                                          /* 74 */
      { $$ = Omb_YY20(Omb_Parse_Static_sc); }
  | EXTERN                                                          /* 75 */
      { $$ = Omb_YY20(Omb_Parse_Extern_sc); }
  | EXTERN STRING                                                   /* 76 */
      { if (Omb_strcmp(Omb_yyget_String_tok($2), Omb_lit("C")) != 0)
          Omb_Warn_err(Omb_Parse_seg(@1), Omb_lit("only extern or extern \"C\" is allowed"));
        $$ = Omb_YY20(Omb_Parse_ExternC_sc); }
  | TYPEDEF                                                         /* 77 */
      { $$ = Omb_YY20(Omb_Parse_Typedef_sc); }
  | ABSTRACT                                                        /* 78 */
      { $$ = Omb_YY20(Omb_Parse_Abstract_sc); }
  ;

attributes_opt:
    %empty                                                          /* 79 */
      { $$ = Omb_YY46(nullptr); }
  | attributes                                                      /* 80 */
  ;

attributes:
    ATTRIBUTE '(' '(' attribute_list ')' ')'                        /* 81 */
      { $$ = $4; }
  ;

attribute_list:
    attribute                                                       /* 82 */
      { $$ = Omb_YY46(Omb_List_list(Omb_yyget_YY47($1))); }
  | attribute ',' attribute_list                                    /* 83 */
      { $$ = Omb_YY46(Omb_List_cons(Omb_yyget_YY47($1), Omb_yyget_YY46($3))); }
  ;

attribute:
    IDENTIFIER                                                      /* 84 */
      { $$ = Omb_YY47(Omb_Atts_parse_nullary_att(Omb_Parse_seg(@1), Omb_yyget_String_tok($1))); }
  | CONST                                                           /* 85 */
      { $$ = Omb_YY47(&Omb_Atts_Const_att_val); }
  | IDENTIFIER '(' assignment_expression ')'                        /* 86 */
      { $$ = Omb_YY47(Omb_Atts_parse_unary_att(Omb_Parse_seg(@1), Omb_yyget_String_tok($1), Omb_Parse_seg(@3), Omb_yyget_Exp_tok($3))); }
  | IDENTIFIER '(' IDENTIFIER ',' INTEGER_CONSTANT ',' INTEGER_CONSTANT ')' /* 87 */
      { unsigned n = Omb_Parse_cnst2uint(Omb_Parse_seg(@5), Omb_yyget_Int_tok($5));
        unsigned m = Omb_Parse_cnst2uint(Omb_Parse_seg(@7), Omb_yyget_Int_tok($7));
        $$ = Omb_YY47(Omb_Atts_parse_format_att(Omb_Parse_seg(@1), Omb_Parse_seg(@3), Omb_yyget_String_tok($1), Omb_yyget_String_tok($3),
                                                static_cast<int>(n), static_cast<int>(m))); }
  ;

type_specifier:
    type_specifier_notypedef                                        /* 88 */
  | qual_opt_typedef type_params_opt                                /* 89 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_typedef_type(Omb_yyget_QualId_tok($1), Omb_yyget_YY41($2), nullptr, nullptr), Omb_Parse_seg(@1))); }
  ;

type_specifier_notypedef:
    VOID                                                            /* 90 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_void_type, Omb_Parse_seg(@1))); }
  | CHAR                                                            /* 91 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_char_type, Omb_Parse_seg(@1))); }
  | SHORT                                                           /* 92 */
      { $$ = Omb_YY21(Omb_Parse_short_spec(Omb_Parse_seg(@1))); }
  | INT                                                             /* 93 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_sint_type, Omb_Parse_seg(@1))); }
  | LONG                                                            /* 94 */
      { $$ = Omb_YY21(Omb_Parse_long_spec(Omb_Parse_seg(@1))); }
  | FLOAT                                                           /* 95 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_float_type, Omb_Parse_seg(@1))); }
  | DOUBLE                                                          /* 96 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_double_type, Omb_Parse_seg(@1))); }
  | SIGNED                                                          /* 97 */
      { $$ = Omb_YY21(Omb_Parse_signed_spec(Omb_Parse_seg(@1))); }
  | UNSIGNED                                                        /* 98 */
      { $$ = Omb_YY21(Omb_Parse_unsigned_spec(Omb_Parse_seg(@1))); }
  | COMPLEX                                                         /* 99 */
      { $$ = Omb_YY21(Omb_Parse_complex_spec(Omb_Parse_seg(@1))); }
  | enum_specifier                                                  /* 100 */
  | struct_or_union_specifier                                       /* 101 */
  | TYPEOF '(' expression ')'                                       /* 102 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_typeof_type(Omb_yyget_Exp_tok($3)), Omb_Parse_seg(@1))); }
  | BUILTIN_VA_LIST                                                 /* 103 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_builtin_type(Omb_strdup(Omb_lit("__builtin_va_list")), Omb_Kinds_bk), Omb_Parse_seg(@1))); }
  | datatype_specifier                                              /* 104 */
  | type_var                                                        /* 105 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_yyget_YY45($1), Omb_Parse_seg(@1))); }
  | '_'                                                             /* 106 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_new_evar(nullptr, nullptr), Omb_Parse_seg(@1))); }
  | '_' COLON_COLON kind                                            /* 107 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_new_evar(Omb_Kinds_kind_to_opt(Omb_yyget_YY44($3)), nullptr), Omb_Parse_seg(@1))); }
  | '$' '(' parameter_list ')'                                      /* 108 */
      { list_t<Omb_Absyn_tqtype_t> ts =
            Omb_List_map_c(Omb_Parse_get_tqual_typ, Omb_Parse_seg(@3), Omb_List_imp_rev(Omb_yyget_YY39($3)));
        $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_tuple_type(ts), Omb_Parse_seg(@1))); }
  | REGION_T '<' any_type_name right_angle                          /* 109 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_rgn_handle_type(Omb_yyget_YY45($3)), Omb_Parse_seg(@1))); }
  | REGION_T                                                        /* 110 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_rgn_handle_type(Omb_Absyn_new_evar(Omb_Kinds_eko, nullptr)), Omb_Parse_seg(@1))); }
  | AQUAL_T '<' aqual_specifier right_angle                         /* 111 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_aqual_handle_type(Omb_yyget_YY58($3)), Omb_Parse_seg(@1))); }
  | TAG_T '<' any_type_name right_angle                             /* 112 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_tag_type(Omb_yyget_YY45($3)), Omb_Parse_seg(@1))); }
  | TAG_T                                                           /* 113 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_tag_type(Omb_Absyn_new_evar(Omb_Kinds_iko, nullptr)), Omb_Parse_seg(@1))); }
  | VALUEOF_T '(' expression ')'                                    /* 114 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_valueof_type(Omb_yyget_Exp_tok($3)), Omb_Parse_seg(@1))); }
  ;

kind:
    field_name                                                      /* 115 */
      { $$ = Omb_YY44(Omb_Kinds_id_to_kind(Omb_yyget_String_tok($1), Omb_Parse_seg(@1))); }
  ;

type_qualifier:
    CONST                                                           /* 116 */
      { $$ = Omb_YY24(tqual_t{true, false, false, true, Omb_Flags_porting_c_code ? Omb_Parse_seg(@1) : 0}); }
  | VOLATILE                                                        /* 117 */
      { $$ = Omb_YY24(tqual_t{false, true, false, false, 0}); }
  | RESTRICT                                                        /* 118 */
      { $$ = Omb_YY24(tqual_t{false, false, true, false, 0}); }
  ;

enum_specifier:
    ENUM qual_opt_identifier '{' enum_declaration_list '}'          /* 119 */
      { enumdecl_t ed = Omb_new<Omb_Absyn_Enumdecl>(Omb_Absyn_Public, Omb_yyget_QualId_tok($2),
                                                   Omb_new<Omb_Core_Opt<list_t<enumfield_t>>>(Omb_yyget_YY49($4)));
        $$ = Omb_YY21(Omb_Parse_typedecl_spec(Omb_Absyn_mk<Omb_Absyn_Enum_td>(ed), Omb_Parse_seg(@1))); }
  | ENUM qual_opt_identifier                                        /* 120 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_enum_type(Omb_yyget_QualId_tok($2), nullptr), Omb_Parse_seg(@1))); }
  | ENUM '{' enum_declaration_list '}'                              /* 121 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_anon_enum_type(Omb_yyget_YY49($3)), Omb_Parse_seg(@1))); }
  ;

enum_field:
    qual_opt_identifier                                             /* 122 */
      { $$ = Omb_YY48(Omb_new<Omb_Absyn_Enumfield>(Omb_yyget_QualId_tok($1), static_cast<exp_opt_t>(nullptr), Omb_Parse_seg(@1))); }
  | qual_opt_identifier '=' constant_expression                     /* 123 */
      { $$ = Omb_YY48(Omb_new<Omb_Absyn_Enumfield>(Omb_yyget_QualId_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))); }
  ;

enum_declaration_list:
    enum_field                                                      /* 124 */
      { $$ = Omb_YY49(Omb_List_list(Omb_yyget_YY48($1))); }
  | enum_field ','                                                  /* 125 */
      { $$ = Omb_YY49(Omb_List_list(Omb_yyget_YY48($1))); }
  | enum_field ',' enum_declaration_list                            /* 126 */
      { $$ = Omb_YY49(Omb_List_cons(Omb_yyget_YY48($1), Omb_yyget_YY49($3))); }
  ;

struct_or_union_specifier:
    struct_or_union '{' struct_declaration_list '}'                 /* 127 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(Omb_yyget_YY22($1), false, Omb_yyget_YY25($3)), Omb_Parse_seg(@1))); }
  | maybe_tagged_struct_union struct_union_name type_params_opt '{' type_params_opt optional_effconstr_qualbnd struct_declaration_list '}' /* 128 */
      { Omb_Core_pair<bool, aggr_kind_t> k = Omb_yyget_YY23($1);
        list_t<tvar_t> tvs = Omb_List_map_c(Omb_Parse_typ2tvar, Omb_Parse_seg(@3), Omb_yyget_YY41($3));
        list_t<tvar_t> exist = Omb_List_map_c(Omb_Parse_typ2tvar, Omb_Parse_seg(@5), Omb_yyget_YY41($5));
        auto *ecqb = Omb_yyget_YY51($6);
        aggrdecl_impl_t impl = Omb_Absyn_aggrdecl_impl(exist, ecqb ? ecqb->f0 : nullptr, ecqb ? ecqb->f1 : nullptr,
                                                       Omb_yyget_YY25($7), k.f0);
        type_decl_t td = Omb_Absyn_aggr_tdecl(k.f1, Omb_Absyn_Public, Omb_yyget_QualId_tok($2), tvs, impl, nullptr, Omb_Parse_seg(@1));
        $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_mk<Omb_Absyn_TypeDeclType>(td, static_cast<opt_t<type_t>>(nullptr)), Omb_Parse_seg(@1))); }
  | maybe_tagged_struct_union struct_union_name type_params_opt     /* 129 */
      { Omb_Core_pair<bool, aggr_kind_t> k = Omb_yyget_YY23($1);
        opt_t<bool> tagged = k.f0 ? Omb_new<Omb_Core_Opt<bool>>(true) : nullptr;
        $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(k.f1, Omb_yyget_QualId_tok($2), tagged), Omb_yyget_YY41($3)), Omb_Parse_seg(@1))); }
  ;

maybe_tagged_struct_union:
    TAGGED_QUAL struct_or_union                                     /* 130 */
      { $$ = Omb_YY23(Omb_Core_pair<bool, aggr_kind_t>{true, Omb_yyget_YY22($2)}); }
  | struct_or_union                                                 /* 131 */
      { $$ = Omb_YY23(Omb_Core_pair<bool, aggr_kind_t>{false, Omb_yyget_YY22($1)}); }
  ;

struct_or_union:
    STRUCT                                                          /* 132 */
      { $$ = Omb_YY22(Omb_Absyn_StructA); }
  | UNION                                                           /* 133 */
      { $$ = Omb_YY22(Omb_Absyn_UnionA); }
  ;

type_params_opt:
    %empty                                                          /* 134 */
      { $$ = Omb_YY41(nullptr); }
  | '<' type_name_list right_angle                                  /* 135 */
      { $$ = Omb_YY41(Omb_List_imp_rev(Omb_yyget_YY41($2))); }
  ;

struct_declaration_list:
    %empty                                                          /* 136 */
      { $$ = Omb_YY25(nullptr); }
  | struct_declaration_list0                                        /* 137 */
      { $$ = Omb_YY25(Omb_Parse_struct_fields(Omb_yyget_YY26($1))); }
  ;

struct_declaration_list0:
    struct_declaration                                              /* 138 */
      { $$ = Omb_YY26(Omb_List_list(Omb_yyget_YY25($1))); }
  | struct_declaration_list0 struct_declaration                     /* 139 */
      { $$ = Omb_YY26(Omb_List_cons(Omb_yyget_YY25($2), Omb_yyget_YY26($1))); }
  ;

init_declarator_list_rev:
    init_declarator                                                 /* 140 */
      { $$ = Omb_YY19(Omb_rnew<Omb_Parse_FlatList<Omb_Parse_init_declarator_t>>(yyr, static_cast<declarator_list_t>(nullptr), Omb_yyget_YY18($1))); }
  | init_declarator_list_rev ',' init_declarator                    /* 141 */
      { $$ = Omb_YY19(Omb_rnew<Omb_Parse_FlatList<Omb_Parse_init_declarator_t>>(yyr, Omb_yyget_YY19($1), Omb_yyget_YY18($3))); }
  ;

init_declarator:
    declarator                                                      /* 142 */
      { $$ = Omb_YY18(Omb_Parse_init_declarator_t{Omb_yyget_YY28($1), nullptr, nullptr}); }
  | declarator ASM_TOK asm_expr                                     /* 143 */
      { $$ = Omb_YY18(Omb_Parse_init_declarator_t{Omb_yyget_YY28($1), nullptr, Omb_Absyn_new_exp(Omb_yyget_YY63($3), Omb_Parse_seg(@2))}); }
  | declarator '=' initializer                                      /* 144 */
      { $$ = Omb_YY18(Omb_Parse_init_declarator_t{Omb_yyget_YY28($1), Omb_yyget_Exp_tok($3), nullptr}); }
  | declarator ASM_TOK asm_expr '=' initializer                     /* 145 */
      { $$ = Omb_YY18(Omb_Parse_init_declarator_t{Omb_yyget_YY28($1), Omb_yyget_Exp_tok($5),
                                                   Omb_Absyn_new_exp(Omb_yyget_YY63($3), Omb_Parse_seg(@2))}); }
  ;

struct_declaration:
    specifier_qualifier_list struct_declarator_list_rev ';'         /* 146 */
      { $$ = Omb_YY25(Omb_Parse_struct_declaration(Omb_yyget_YY36($1), Omb_yyget_YY30($2), Omb_Parse_seg(@1))); }
  ;

specifier_qualifier_list:
    type_specifier                                                  /* 147 */
      { $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{Omb_Absyn_empty_tqual(Omb_Parse_seg(@1)), Omb_yyget_YY21($1), nullptr}); }
  | type_specifier notypedef_specifier_qualifier_list               /* 148 */
      { Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> rest = Omb_yyget_YY36($2);
        $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{rest.f0, Omb_Parse_combine_specifiers(Omb_Parse_seg(@1), Omb_yyget_YY21($1), rest.f1), rest.f2}); }
  | type_qualifier                                                  /* 149 */
      { $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{Omb_yyget_YY24($1), Omb_Parse_empty_spec(0), nullptr}); }
  | type_qualifier specifier_qualifier_list                         /* 150 */
      { Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> rest = Omb_yyget_YY36($2);
        $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{Omb_Absyn_combine_tqual(Omb_yyget_YY24($1), rest.f0), rest.f1, rest.f2}); }
  | attributes                                                      /* 151 */
      { $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{Omb_Absyn_empty_tqual(Omb_Parse_seg(@1)), Omb_Parse_empty_spec(0), Omb_yyget_YY46($1)}); }
  | attributes specifier_qualifier_list                             /* 152 */
      { Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> rest = Omb_yyget_YY36($2);
        $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{rest.f0, rest.f1, Omb_List_append(Omb_yyget_YY46($1), rest.f2)}); }
  ;

notypedef_specifier_qualifier_list:
    type_specifier_notypedef                                        /* 153 */
      { $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{Omb_Absyn_empty_tqual(Omb_Parse_seg(@1)), Omb_yyget_YY21($1), nullptr}); }
  | type_specifier_notypedef notypedef_specifier_qualifier_list     /* 154 */
      { Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> rest = Omb_yyget_YY36($2);
        $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{rest.f0, Omb_Parse_combine_specifiers(Omb_Parse_seg(@1), Omb_yyget_YY21($1), rest.f1), rest.f2}); }
  | type_qualifier                                                  /* 155 */
      { $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{Omb_yyget_YY24($1), Omb_Parse_empty_spec(0), nullptr}); }
  | type_qualifier notypedef_specifier_qualifier_list               /* 156 */
      { Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> rest = Omb_yyget_YY36($2);
        $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{Omb_Absyn_combine_tqual(Omb_yyget_YY24($1), rest.f0), rest.f1, rest.f2}); }
  | attributes                                                      /* 157 */
      { $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{Omb_Absyn_empty_tqual(Omb_Parse_seg(@1)), Omb_Parse_empty_spec(0), Omb_yyget_YY46($1)}); }
  | attributes notypedef_specifier_qualifier_list                   /* 158 */
      { Omb_Core_triple<tqual_t, type_specifier_t, attributes_t> rest = Omb_yyget_YY36($2);
        $$ = Omb_YY36(Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>{rest.f0, rest.f1, Omb_List_append(Omb_yyget_YY46($1), rest.f2)}); }
  ;

struct_declarator_list_rev:
    struct_declarator                                               /* 159 */
      { $$ = Omb_YY30(Omb_List_rcons(yyr, Omb_yyget_YY29($1), static_cast<list_t<Omb_Parse_init_declarator_t *>>(nullptr))); }
  | struct_declarator_list_rev ',' struct_declarator                /* 160 */
      { $$ = Omb_YY30(Omb_List_rcons(yyr, Omb_yyget_YY29($3), Omb_yyget_YY30($1))); }
  ;

struct_declarator:
    declarator_withtypedef requires_clause_opt                      /* 161 */
      { $$ = Omb_YY29(Omb_rnew<Omb_Parse_init_declarator_t>(yyr, Omb_yyget_YY28($1), static_cast<exp_opt_t>(nullptr), Omb_yyget_YY61($2))); }
  | ':' constant_expression                                         /* 162 */
      { $$ = Omb_YY29(Omb_rnew<Omb_Parse_init_declarator_t>(yyr, Omb_Parse_unnamed_declarator(), Omb_yyget_Exp_tok($2), static_cast<exp_opt_t>(nullptr))); }
  | %empty                                                          /* 163 */
      { $$ = Omb_YY29(Omb_rnew<Omb_Parse_init_declarator_t>(yyr, Omb_Parse_unnamed_declarator(), static_cast<exp_opt_t>(nullptr), static_cast<exp_opt_t>(nullptr))); }
  | declarator_withtypedef ':' constant_expression                  /* 164 */
      { $$ = Omb_YY29(Omb_rnew<Omb_Parse_init_declarator_t>(yyr, Omb_yyget_YY28($1), Omb_yyget_Exp_tok($3), static_cast<exp_opt_t>(nullptr))); }
  ;

requires_clause_opt:
    REQUIRES_QUAL '(' constant_expression ')'                       /* 165 */
      { $$ = Omb_YY61(Omb_yyget_Exp_tok($3)); }
  | %empty                                                          /* 166 */
      { $$ = Omb_YY61(nullptr); }
  ;

datatype_specifier:
    qual_datatype qual_opt_identifier type_params_opt '{' datatypefield_list '}' /* 167 */
      { list_t<tvar_t> tvs = Omb_List_map_c(Omb_Parse_typ2tvar, Omb_Parse_seg(@3), Omb_yyget_YY41($3));
        type_decl_t td = Omb_Absyn_datatype_tdecl(Omb_Absyn_Public, Omb_yyget_QualId_tok($2), tvs,
                                                  Omb_new<Omb_Core_Opt<list_t<datatypefield_t>>>(Omb_yyget_YY35($5)),
                                                  Omb_yyget_YY32($1), Omb_Parse_seg(@1));
        $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_mk<Omb_Absyn_TypeDeclType>(td, static_cast<opt_t<type_t>>(nullptr)), Omb_Parse_seg(@1))); }
  | qual_datatype qual_opt_identifier type_params_opt               /* 168 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_datatype_type(Omb_Absyn_UnknownDatatype(Omb_yyget_QualId_tok($2), Omb_yyget_YY32($1)),
                                                                Omb_yyget_YY41($3)), Omb_Parse_seg(@1))); }
  | qual_datatype qual_opt_identifier '.' qual_opt_identifier type_params_opt /* 169 */
      { $$ = Omb_YY21(Omb_Parse_type_spec(Omb_Absyn_datatype_field_type(
            Omb_Absyn_UnknownDatatypefield(Omb_yyget_QualId_tok($2), Omb_yyget_QualId_tok($4), Omb_yyget_YY32($1)),
            Omb_yyget_YY41($5)), Omb_Parse_seg(@1))); }
  ;

qual_datatype:
    DATATYPE                                                        /* 170 */
      { $$ = Omb_YY32(false); }
  | EXTENSIBLE_QUAL DATATYPE                                        /* 171 */
      { $$ = Omb_YY32(true); }
  ;

datatypefield_list:
    datatypefield                                                   /* 172 */
      { $$ = Omb_YY35(Omb_List_list(Omb_yyget_YY34($1))); }
  | datatypefield ';'                                               /* 173 */
      { $$ = Omb_YY35(Omb_List_list(Omb_yyget_YY34($1))); }
  | datatypefield ',' datatypefield_list                            /* 174 */
      { $$ = Omb_YY35(Omb_List_cons(Omb_yyget_YY34($1), Omb_yyget_YY35($3))); }
  | datatypefield ';' datatypefield_list                            /* 175 */
      { $$ = Omb_YY35(Omb_List_cons(Omb_yyget_YY34($1), Omb_yyget_YY35($3))); }
  ;

datatypefield_scope:
    %empty                                                          /* 176 */
      { $$ = Omb_YY33(Omb_Absyn_Public); }
  | EXTERN                                                          /* 177 */
      { $$ = Omb_YY33(Omb_Absyn_Extern); }
  | STATIC                                                          /* 178 */
      { $$ = Omb_YY33(Omb_Absyn_Static); }
  ;

datatypefield:
    datatypefield_scope qual_opt_identifier                         /* 179 */
      { $$ = Omb_YY34(Omb_new<Omb_Absyn_Datatypefield>(Omb_yyget_QualId_tok($2), static_cast<list_t<Omb_Absyn_tqtype_t>>(nullptr),
                                                       Omb_Parse_seg(@1), Omb_yyget_YY33($1))); }
  | datatypefield_scope qual_opt_identifier '(' parameter_list ')'  /* 180 */
      { list_t<Omb_Absyn_tqtype_t> ts =
            Omb_List_map_c(Omb_Parse_get_tqual_typ, Omb_Parse_seg(@4), Omb_List_imp_rev(Omb_yyget_YY39($4)));
        $$ = Omb_YY34(Omb_new<Omb_Absyn_Datatypefield>(Omb_yyget_QualId_tok($2), ts, Omb_Parse_seg(@1), Omb_yyget_YY33($1))); }
  ;

/* ---- Declarators and pointers ------------------------------------------ */

declarator:
    direct_declarator                                               /* 181 */
  | pointer direct_declarator                                       /* 182 */
      { declarator_t d = Omb_yyget_YY28($2);
        d.tms = Omb_List_imp_append(Omb_yyget_YY27($1), d.tms);
        $$ = Omb_YY28(d); }
  ;

declarator_withtypedef:
    direct_declarator_withtypedef                                   /* 183 */
  | pointer direct_declarator_withtypedef                           /* 184 */
      { declarator_t d = Omb_yyget_YY28($2);
        d.tms = Omb_List_imp_append(Omb_yyget_YY27($1), d.tms);
        $$ = Omb_YY28(d); }
  ;

direct_declarator:
    qual_opt_identifier                                             /* 185 */
      { $$ = Omb_YY28(declarator_t{Omb_yyget_QualId_tok($1), Omb_Parse_seg(@1), nullptr}); }
  | '(' declarator ')'                                              /* 186 */
      { $$ = $2; }
  | '(' attributes declarator ')'                                   /* 187 */
      { $$ = Omb_YY28(Omb_Parse_push(yyr, Omb_yyget_YY28($3), Omb_Parse_rmk<Omb_Absynpp_Attributes_mod>(yyr, Omb_Parse_seg(@2), Omb_yyget_YY46($2)))); }
  | direct_declarator '[' ']' zeroterm_qual_opt                     /* 188 */
      { $$ = Omb_YY28(Omb_Parse_push(yyr, Omb_yyget_YY28($1), Omb_Parse_rmk<Omb_Absynpp_Carray_mod>(yyr, Omb_yyget_YY54($4), Omb_Parse_seg(@4)))); }
  | direct_declarator '[' assignment_expression ']' zeroterm_qual_opt /* 189 */
      { $$ = Omb_YY28(Omb_Parse_push(yyr, Omb_yyget_YY28($1), Omb_Parse_rmk<Omb_Absynpp_ConstArray_mod>(yyr, Omb_yyget_Exp_tok($3), Omb_yyget_YY54($5), Omb_Parse_seg(@5)))); }
  | direct_declarator '(' parameter_type_list ')' chk_req_ens_thr_opt /* 190 */
      { $$ = Omb_YY28(Omb_Parse_typed_fn(yyr, Omb_yyget_YY28($1), Omb_yyget_YY40($3), Omb_yyget_YY62($5))); }
  | direct_declarator '(' identifier_list ')'                       /* 191 */
      { fn_params_t p = Omb_Parse_rmk<Omb_Absynpp_Untyped_params>(yyr, Omb_yyget_YY37($3), Omb_Parse_seg(@1));
        $$ = Omb_YY28(Omb_Parse_push(yyr, Omb_yyget_YY28($1), Omb_Parse_rmk<Omb_Absynpp_Function_mod>(yyr, p))); }
  | direct_declarator '<' type_name_list right_angle                /* 192 */
      { $$ = Omb_YY28(Omb_Parse_type_params(yyr, Omb_yyget_YY28($1), Omb_yyget_YY41($3), Omb_Parse_seg(@2), Omb_Parse_seg(@1))); }
  | direct_declarator attributes                                    /* 193 */
      { $$ = Omb_YY28(Omb_Parse_push(yyr, Omb_yyget_YY28($1), Omb_Parse_rmk<Omb_Absynpp_Attributes_mod>(yyr, Omb_Parse_seg(@2), Omb_yyget_YY46($2)))); }
  ;

direct_declarator_withtypedef:
    qual_opt_identifier                                             /* 194 */
      { $$ = Omb_YY28(declarator_t{Omb_yyget_QualId_tok($1), Omb_Parse_seg(@1), nullptr}); }
  | qual_opt_typedef                                                /* 195 */
      { $$ = Omb_YY28(declarator_t{Omb_yyget_QualId_tok($1), Omb_Parse_seg(@1), nullptr}); }
  | '(' declarator_withtypedef ')'                                  /* 196 */
      { $$ = $2; }
  | '(' attributes declarator_withtypedef ')'                       /* 197 */
      { $$ = Omb_YY28(Omb_Parse_push(yyr, Omb_yyget_YY28($3), Omb_Parse_rmk<Omb_Absynpp_Attributes_mod>(yyr, Omb_Parse_seg(@2), Omb_yyget_YY46($2)))); }
  | direct_declarator_withtypedef '[' ']' zeroterm_qual_opt         /* 198 */
      { $$ = Omb_YY28(Omb_Parse_push(yyr, Omb_yyget_YY28($1), Omb_Parse_rmk<Omb_Absynpp_Carray_mod>(yyr, Omb_yyget_YY54($4), Omb_Parse_seg(@4)))); }
  | direct_declarator_withtypedef '[' assignment_expression ']' zeroterm_qual_opt /* 199 */
      { $$ = Omb_YY28(Omb_Parse_push(yyr, Omb_yyget_YY28($1), Omb_Parse_rmk<Omb_Absynpp_ConstArray_mod>(yyr, Omb_yyget_Exp_tok($3), Omb_yyget_YY54($5), Omb_Parse_seg(@5)))); }
  | direct_declarator_withtypedef '(' parameter_type_list ')' chk_req_ens_thr_opt /* 200 */
      { $$ = Omb_YY28(Omb_Parse_typed_fn(yyr, Omb_yyget_YY28($1), Omb_yyget_YY40($3), Omb_yyget_YY62($5))); }
  | direct_declarator_withtypedef '(' identifier_list ')'           /* 201 */
      { fn_params_t p = Omb_Parse_rmk<Omb_Absynpp_Untyped_params>(yyr, Omb_yyget_YY37($3), Omb_Parse_seg(@1));
        $$ = Omb_YY28(Omb_Parse_push(yyr, Omb_yyget_YY28($1), Omb_Parse_rmk<Omb_Absynpp_Function_mod>(yyr, p))); }
  | direct_declarator_withtypedef '<' type_name_list right_angle    /* 202 */
      { $$ = Omb_YY28(Omb_Parse_type_params(yyr, Omb_yyget_YY28($1), Omb_yyget_YY41($3), Omb_Parse_seg(@2), Omb_Parse_seg(@1))); }
  | direct_declarator_withtypedef attributes                        /* 203 */
      { $$ = Omb_YY28(Omb_Parse_push(yyr, Omb_yyget_YY28($1), Omb_Parse_rmk<Omb_Absynpp_Attributes_mod>(yyr, Omb_Parse_seg(@2), Omb_yyget_YY46($2)))); }
  ;

pointer:
    one_pointer                                                     /* 204 */
  | one_pointer pointer                                             /* 205 */
      { $$ = Omb_YY27(Omb_List_imp_append(Omb_yyget_YY27($1), Omb_yyget_YY27($2))); }
  ;

one_pointer:
    pointer_null_and_bound pointer_quals eff_opt attributes_opt tqual_list /* 206 */
      { $$ = Omb_YY27(Omb_Parse_one_pointer(yyr, Omb_yyget_YY1($1), Omb_yyget_YY60($2), Omb_Parse_seg(@2), Omb_yyget_YY45($3), Omb_Parse_seg(@3),
                                                Omb_yyget_YY46($4), Omb_Parse_seg(@4), Omb_yyget_YY24($5))); }
  ;

pointer_quals:
    %empty                                                          /* 207 */
      { $$ = Omb_YY60(nullptr); }
  | pointer_qual pointer_quals                                      /* 208 */
      { $$ = Omb_YY60(Omb_List_rcons(yyr, Omb_yyget_YY59($1), Omb_yyget_YY60($2))); }
  ;

pointer_qual:
    NUMELTS_QUAL '(' assignment_expression ')'                      /* 209 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Numelts_pq>(yyr, Omb_yyget_Exp_tok($3))); }
  | REGION_QUAL '(' any_type_name ')'                               /* 210 */
      { Omb_Warn_warn(Omb_Parse_seg(@1), Omb_lit("@region qualifiers are deprecated; use @effect instead"));
        $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Effect_pq>(yyr, Omb_List_list(Omb_yyget_YY45($3)))); }
  | EFFECT_QUAL '(' eff_set ')'                                     /* 211 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Effect_pq>(yyr, Omb_yyget_YY41($3))); }
  | THIN_QUAL                                                       /* 212 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Thin_pq>(yyr)); }
  | FAT_QUAL                                                        /* 213 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Fat_pq>(yyr)); }
  | AUTORELEASED_QUAL                                               /* 214 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Autoreleased_pq>(yyr)); }
  | ZEROTERM_QUAL                                                   /* 215 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Zeroterm_pq>(yyr)); }
  | NOZEROTERM_QUAL                                                 /* 216 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Nozeroterm_pq>(yyr)); }
  | NOTNULL_QUAL                                                    /* 217 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Notnull_pq>(yyr)); }
  | NULLABLE_QUAL                                                   /* 218 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Nullable_pq>(yyr)); }
  | ALIAS_QUAL '(' aqual_specifier ')'                              /* 219 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Aqual_pq>(yyr, Omb_yyget_YY58($3))); }
  | AQUAL_SHORT_CONST                                               /* 220 */
      { $$ = Omb_YY59(Omb_Parse_rmk<Omb_Parse_Aqual_pq>(yyr, Omb_Parse_id2aqual(Omb_Parse_seg(@1), Omb_yyget_String_tok($1)))); }
  ;

aqual_specifier:
    aqual_const                                                     /* 221 */
  | type_var                                                        /* 222 */
      { $$ = Omb_YY58(Omb_Parse_aqual_of_var(Omb_yyget_YY45($1), Omb_Parse_seg(@1))); }
  | AQUALS '(' any_type_name ')'                                    /* 223 */
      { $$ = Omb_YY58(Omb_Absyn_aqual_var_type(Omb_Absyn_aqualsof_type(Omb_yyget_YY45($3)), Omb_Absyn_al_qual_type)); }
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
      { $$ = Omb_YY1(Omb_Parse_star(Omb_Parse_seg(@1), Omb_yyget_YY2($2))); }
  | '@' pointer_bound                                               /* 227 */
      { $$ = Omb_YY1(Omb_Parse_at(Omb_Parse_seg(@1), Omb_yyget_YY2($2))); }
  | '?'                                                             /* 228 */
      { $$ = Omb_YY1(Omb_Parse_question(Omb_Parse_seg(@1))); }
  ;

pointer_bound:
    %empty                                                          /* 229 */
      { $$ = Omb_YY2(Omb_Parse_default_bound()); }
  | '{' assignment_expression '}'                                   /* 230 */
      { $$ = Omb_YY2(Omb_Absyn_thin_bounds_exp(Omb_yyget_Exp_tok($2))); }
  | '{' TYPE_VAR '}'                                                /* 231 */
      { if (!Omb_Flags_resolve) Omb_Parse_parse_abort(0, Omb_lit("Type variable not permitted in pointer bound"));
        $$ = Omb_YY2(Omb_Parse_typevar2cvar(Omb_yyget_String_tok($2))); }
  ;

zeroterm_qual_opt:
    %empty                                                          /* 232 */
      { $$ = Omb_YY54(Omb_Tcutil_any_bool(nullptr)); }
  | ZEROTERM_QUAL                                                   /* 233 */
      { $$ = Omb_YY54(Omb_Absyn_true_type); }
  | NOZEROTERM_QUAL                                                 /* 234 */
      { $$ = Omb_YY54(Omb_Absyn_false_type); }
  ;

eff_set:
    type_var                                                        /* 235 */
      { $$ = Omb_YY41(Omb_List_list(Omb_yyget_YY45($1))); }
  | type_var '+' eff_set                                            /* 236 */
      { $$ = Omb_YY41(Omb_List_cons(Omb_yyget_YY45($1), Omb_yyget_YY41($3))); }
  ;

eff_opt:
    %empty                                                          /* 237 */
      { $$ = Omb_YY45(Omb_Absyn_new_evar(Omb_Kinds_eko, nullptr)); }
  | eff_set                                                         /* 238 */
      { types_t effs = Omb_yyget_YY41($1);
        $$ = Omb_YY45(effs != nullptr && effs->tl == nullptr ? effs->hd : Omb_Absyn_join_eff(effs)); }
  | '_'                                                             /* 239 */
      { $$ = Omb_YY45(Omb_Absyn_new_evar(Omb_Kinds_eko, nullptr)); }
  ;

tqual_list:
    %empty                                                          /* 240 */
      { /* The slot above the top still holds what an earlier entry left there. */
        $$ = Omb_YY24(Omb_Absyn_empty_tqual(Omb_Parse_seg(yylsp[1]))); }
  | type_qualifier tqual_list                                       /* 241 */
      { $$ = Omb_YY24(Omb_Absyn_combine_tqual(Omb_yyget_YY24($1), Omb_yyget_YY24($2))); }
  ;

/* ---- Parameters, effects and type variables ---------------------------- */

parameter_type_list:
    optional_effect optional_effconstr_qualbnd                      /* 242 */
      { $$ = Omb_YY40(Omb_Parse_params(nullptr, false, nullptr, Omb_yyget_YY50($1), Omb_yyget_YY51($2))); }
  | parameter_list optional_effect optional_effconstr_qualbnd       /* 243 */
      { $$ = Omb_YY40(Omb_Parse_params(Omb_yyget_YY39($1), false, nullptr, Omb_yyget_YY50($2), Omb_yyget_YY51($3))); }
  | parameter_list ',' ELLIPSIS optional_effect optional_effconstr_qualbnd /* 244 */
      { $$ = Omb_YY40(Omb_Parse_params(Omb_yyget_YY39($1), true, nullptr, Omb_yyget_YY50($4), Omb_yyget_YY51($5))); }
  | ELLIPSIS optional_inject parameter_declaration optional_effect optional_effconstr_qualbnd /* 245 */
      { $$ = Omb_YY40(Omb_Parse_params(nullptr, false, Omb_Parse_vararg(Omb_yyget_YY32($2), Omb_yyget_YY38($3)), Omb_yyget_YY50($4), Omb_yyget_YY51($5))); }
  | parameter_list ',' ELLIPSIS optional_inject parameter_declaration optional_effect optional_effconstr_qualbnd /* 246 */
      { $$ = Omb_YY40(Omb_Parse_params(Omb_yyget_YY39($1), false, Omb_Parse_vararg(Omb_yyget_YY32($4), Omb_yyget_YY38($5)), Omb_yyget_YY50($6), Omb_yyget_YY51($7))); }
  ;

opt_aqual_bnd:
    %empty                                                          /* 247 */
      { $$ = Omb_YY50(nullptr); }
  | AQUAL_SHORT_CONST                                               /* 248 */
      { $$ = Omb_YY50(Omb_Parse_id2aqual(Omb_Parse_seg(@1), Omb_yyget_String_tok($1))); }
  ;

type_var:
    TYPE_VAR opt_aqual_bnd                                          /* 249 */
      { kindbound_t kb = Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(static_cast<opt_t<kindbound_t>>(nullptr));
        $$ = Omb_YY45(Omb_Parse_id2type(Omb_yyget_String_tok($1), kb, Omb_yyget_YY50($2), Omb_Parse_seg(@1))); }
  | TYPE_VAR COLON_COLON kind opt_aqual_bnd                         /* 250 */
      { $$ = Omb_YY45(Omb_Parse_id2type(Omb_yyget_String_tok($1), Omb_Kinds_kind_to_bound(Omb_yyget_YY44($3)),
                                         Omb_yyget_YY50($4), Omb_Parse_seg(@1))); }
  ;

optional_effect:
    %empty                                                          /* 251 */
      { $$ = Omb_YY50(nullptr); }
  | ';' effect_set                                                  /* 252 */
      { $$ = Omb_YY50(Omb_Absyn_join_eff(Omb_yyget_YY41($2))); }
  ;

optional_effconstr_qualbnd:
    %empty                                                          /* 253 */
      { $$ = Omb_YY51(nullptr); }
  | ':' effconstr_qualbnd                                           /* 254 */
      { $$ = $2; }
  ;

effconstr_qualbnd:
    effconstr_elt                                                   /* 255 */
      { $$ = Omb_YY51(Omb_new<Omb_Core_pair<list_t<effconstr_t>, list_t<Omb_Absyn_qualbnd_t>>>(Omb_List_list(Omb_yyget_YY52($1)),
                                      static_cast<list_t<Omb_Absyn_qualbnd_t>>(nullptr))); }
  | qual_bnd_elt                                                    /* 256 */
      { $$ = Omb_YY51(Omb_new<Omb_Core_pair<list_t<effconstr_t>, list_t<Omb_Absyn_qualbnd_t>>>(static_cast<list_t<effconstr_t>>(nullptr),
                                      Omb_List_list(Omb_yyget_YY53($1)))); }
  | effconstr_elt ',' effconstr_qualbnd                             /* 257 */
      { auto *p = Omb_yyget_YY51($3);
        p->f0 = Omb_List_cons(Omb_yyget_YY52($1), p->f0);
        $$ = Omb_YY51(p); }
  | qual_bnd_elt ',' effconstr_qualbnd                              /* 258 */
      { auto *p = Omb_yyget_YY51($3);
        p->f1 = Omb_List_cons(Omb_yyget_YY53($1), p->f1);
        $$ = Omb_YY51(p); }
  ;

effconstr_elt:
    atomic_effect LE_OP TYPE_VAR                                    /* 259 */
      { kindbound_t kb = Omb_Absyn_mk<Omb_Absyn_Less_kb>(static_cast<opt_t<kindbound_t>>(nullptr), Omb_Kinds_ek);
        type_t tv = Omb_Parse_id2type(Omb_yyget_String_tok($3), kb, nullptr, Omb_Parse_seg(@3));
        $$ = Omb_YY52(Omb_Absyn_mk<Omb_Absyn_Subset_ec>(Omb_Parse_effect_from_atomic(Omb_yyget_YY41($1)), tv)); }
  | atomic_effect '|' atomic_effect                                 /* 260 */
      { $$ = Omb_YY52(Omb_Absyn_mk<Omb_Absyn_Disjoint_ec>(Omb_Parse_effect_from_atomic(Omb_yyget_YY41($1)),
                                                         Omb_Parse_effect_from_atomic(Omb_yyget_YY41($3)))); }
  | IDENTIFIER '(' atomic_effect ')'                                /* 261 */
      { Omb_Parse_check_single_constraint(Omb_Parse_seg(@1), Omb_yyget_String_tok($1));
        $$ = Omb_YY52(Omb_Absyn_mk<Omb_Absyn_Single_ec>(Omb_Parse_effect_from_atomic(Omb_yyget_YY41($3)))); }
  ;

qual_bnd_elt:
    qual_bnd_const GE_OP qual_bnd_term                              /* 262 */
      { $$ = Omb_YY53(Omb_new<Omb_Core_pair<type_t, type_t>>(Omb_yyget_YY45($3), Omb_yyget_YY45($1))); }
  ;

aqual_const:
    AQ_ALIASABLE                                                    /* 263 */
      { $$ = Omb_YY58(Omb_Absyn_al_qual_type); }
  | AQ_UNIQUE                                                       /* 264 */
      { $$ = Omb_YY58(Omb_Absyn_un_qual_type); }
  | AQ_REFCNT                                                       /* 265 */
      { $$ = Omb_YY58(Omb_Absyn_rc_qual_type); }
  | AQ_RESTRICTED                                                   /* 266 */
      { $$ = Omb_YY58(Omb_Absyn_rtd_qual_type); }
  | AQUAL_SHORT_CONST                                               /* 267 */
      { $$ = Omb_YY58(Omb_Parse_id2aqual(Omb_Parse_seg(@1), Omb_yyget_String_tok($1))); }
  ;

qual_bnd_const:
    aqual_const                                                     /* 268 */
      { $$ = Omb_YY45(Omb_yyget_YY58($1)); }
  | AQUALS '(' any_type_name ')'                                    /* 269 */
      { $$ = Omb_YY45(Omb_Absyn_aqual_var_type(Omb_Absyn_aqualsof_type(Omb_yyget_YY45($3)), Omb_Absyn_al_qual_type)); }
  ;

qual_bnd_term:
    TYPE_VAR                                                        /* 270 */
      { $$ = Omb_YY45(Omb_Parse_id2type(Omb_yyget_String_tok($1), Omb_Kinds_kind_to_bound(Omb_Kinds_aqk), nullptr, Omb_Parse_seg(@1))); }
  | AQUALS '(' any_type_name ')'                                    /* 271 */
      { $$ = Omb_YY45(Omb_Absyn_aqualsof_type(Omb_yyget_YY45($3))); }
  ;

optional_inject:
    %empty                                                          /* 272 */
      { $$ = Omb_YY32(false); }
  | IDENTIFIER                                                      /* 273 */
      { $$ = Omb_YY32(Omb_Parse_inject(Omb_yyget_String_tok($1), Omb_Parse_seg(@1))); }
  ;

effect_set:
    atomic_effect                                                   /* 274 */
  | atomic_effect '+' effect_set                                    /* 275 */
      { $$ = Omb_YY41(Omb_List_imp_append(Omb_yyget_YY41($1), Omb_yyget_YY41($3))); }
  ;

atomic_effect:
    '{' '}'                                                         /* 276 */
      { $$ = Omb_YY41(nullptr); }
  | '{' region_set '}'                                              /* 277 */
      { $$ = $2; }
  | REGIONS '(' any_type_name ')'                                   /* 278 */
      { $$ = Omb_YY41(Omb_List_list(Omb_Absyn_regionsof_eff(Omb_yyget_YY45($3)))); }
  | type_var                                                        /* 279 */
      { type_t t = Omb_yyget_YY45($1);
        Omb_Parse_set_vartyp_kind(t, Omb_Kinds_ek, false);
        $$ = Omb_YY41(Omb_List_list(t)); }
  ;

region_set:
    type_name                                                       /* 280 */
      { $$ = Omb_YY41(Omb_List_list(Omb_Parse_type_name_to_type(Omb_yyget_YY38($1), Omb_Parse_seg(@1)))); }
  | type_name ',' region_set                                        /* 281 */
      { $$ = Omb_YY41(Omb_List_cons(Omb_Parse_type_name_to_type(Omb_yyget_YY38($1), Omb_Parse_seg(@1)), Omb_yyget_YY41($3))); }
  ;

parameter_list:
    parameter_declaration                                           /* 282 */
      { $$ = Omb_YY39(Omb_List_list(Omb_yyget_YY38($1))); }
  | parameter_list ',' parameter_declaration                        /* 283 */
      { $$ = Omb_YY39(Omb_List_cons(Omb_yyget_YY38($3), Omb_yyget_YY39($1))); }
  ;

parameter_declaration:
    specifier_qualifier_list declarator_withtypedef                 /* 284 */
      { $$ = Omb_YY38(Omb_Parse_param(Omb_yyget_YY36($1), Omb_Parse_seg(@1), Omb_yyget_YY28($2), Omb_Parse_seg(@2))); }
  | specifier_qualifier_list                                        /* 285 */
      { $$ = Omb_YY38(Omb_Parse_param_bare(Omb_yyget_YY36($1), Omb_Parse_seg(@1))); }
  | specifier_qualifier_list abstract_declarator                    /* 286 */
      { $$ = Omb_YY38(Omb_Parse_param_abstract(Omb_yyget_YY36($1), Omb_Parse_seg(@1), Omb_yyget_YY31($2))); }
  ;

identifier_list:
    identifier_list0                                                /* 287 */
      { $$ = Omb_YY37(Omb_List_imp_rev(Omb_yyget_YY37($1))); }
  ;

identifier_list0:
    IDENTIFIER                                                      /* 288 */
      { $$ = Omb_YY37(Omb_List_list(Omb_Parse_name(Omb_yyget_String_tok($1)))); }
  | identifier_list0 ',' IDENTIFIER                                 /* 289 */
      { $$ = Omb_YY37(Omb_List_cons(Omb_Parse_name(Omb_yyget_String_tok($3)), Omb_yyget_YY37($1))); }
  ;

/* ---- Initializers, type names and clauses ------------------------------ */

initializer:
    assignment_expression                                           /* 290 */
  | array_initializer                                               /* 291 */
  ;

array_initializer:
    '{' '}'                                                         /* 292 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_UnresolvedMem_e>(static_cast<opt_t<qvar_t>>(nullptr), static_cast<Omb_Absyn_dexps_t>(nullptr)), Omb_Parse_seg(@1))); }
  | '{' initializer_list '}'                                        /* 293 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_UnresolvedMem_e>(static_cast<opt_t<qvar_t>>(nullptr), Omb_List_imp_rev(Omb_yyget_YY5($2))), Omb_Parse_seg(@1))); }
  | '{' initializer_list ',' '}'                                    /* 294 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_UnresolvedMem_e>(static_cast<opt_t<qvar_t>>(nullptr), Omb_List_imp_rev(Omb_yyget_YY5($2))), Omb_Parse_seg(@1))); }
  | '{' FOR IDENTIFIER '<' expression ':' expression '}'            /* 295 */
    {
    vardecl_t vd = Omb_Absyn_new_vardecl(Omb_Parse_seg(@3), Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, Omb_Parse_name(Omb_yyget_String_tok($3))), Omb_Absyn_uint_type, Omb_Absyn_uint_exp(0, Omb_Parse_seg(@3)), nullptr);
    vd->tq.real_const = true;  /* read-only, yet not printed as const */
    $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Comprehension_e>(vd, Omb_yyget_Exp_tok($5), Omb_yyget_Exp_tok($7), false), Omb_Parse_seg(@1)));
    }
  | '{' FOR IDENTIFIER '<' expression ':' type_name '}'             /* 296 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_ComprehensionNoinit_e>(Omb_yyget_Exp_tok($5), Omb_Parse_type_name_to_type(Omb_yyget_YY38($7), Omb_Parse_seg(@7)), false), Omb_Parse_seg(@1))); }
  ;

initializer_list:
    initializer                                                     /* 297 */
    { $$ = Omb_YY5(Omb_List_list(Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(static_cast<list_t<designator_t>>(nullptr), Omb_yyget_Exp_tok($1)))); }
  | designation initializer                                         /* 298 */
    { $$ = Omb_YY5(Omb_List_list(Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(Omb_yyget_YY42($1), Omb_yyget_Exp_tok($2)))); }
  | initializer_list ',' initializer                                /* 299 */
    { $$ = Omb_YY5(Omb_List_cons(Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(static_cast<list_t<designator_t>>(nullptr), Omb_yyget_Exp_tok($3)), Omb_yyget_YY5($1))); }
  | initializer_list ',' designation initializer                    /* 300 */
    { $$ = Omb_YY5(Omb_List_cons(Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(Omb_yyget_YY42($3), Omb_yyget_Exp_tok($4)), Omb_yyget_YY5($1))); }
  ;

designation:
    designator_list '='                                             /* 301 */
    { $$ = Omb_YY42(Omb_List_imp_rev(Omb_yyget_YY42($1))); }
  | field_name ':'                                                  /* 302 */
    { $$ = Omb_YY42(Omb_List_list(Omb_Parse_field_designator(Omb_yyget_String_tok($1)))); }
  ;

designator_list:
    designator                                                      /* 303 */
    { $$ = Omb_YY42(Omb_List_list(Omb_yyget_YY43($1))); }
  | designator_list designator                                      /* 304 */
    { $$ = Omb_YY42(Omb_List_cons(Omb_yyget_YY43($2), Omb_yyget_YY42($1))); }
  ;

designator:
    '[' constant_expression ']'                                     /* 305 */
    { $$ = Omb_YY43(Omb_Absyn_mk<Omb_Absyn_ArrayElement>(Omb_yyget_Exp_tok($2))); }
  | '.' field_name                                                  /* 306 */
    { $$ = Omb_YY43(Omb_Parse_field_designator(Omb_yyget_String_tok($2))); }
  ;

type_name:
    specifier_qualifier_list                                        /* 307 */
    {
    auto sql = Omb_yyget_YY36($1);
    type_t t = Omb_Parse_speclist2typ(sql.f1, Omb_Parse_seg(@1));
    if (sql.f2 != nullptr) Omb_Warn_warn(Omb_Parse_seg(@1), Omb_lit("ignoring attributes in type"));
    $$ = Omb_YY38(Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(static_cast<var_opt_t>(nullptr), sql.f0, t));
    }
  | specifier_qualifier_list abstract_declarator                    /* 308 */
    {
    auto sql = Omb_yyget_YY36($1);
    type_t t = Omb_Parse_speclist2typ(sql.f1, Omb_Parse_seg(@1));
    Omb_Parse_Applied a = Omb_Parse_apply_tms(sql.f0, t, sql.f2, Omb_yyget_YY31($2).tms);
    if (a.tvs != nullptr) Omb_Warn_warn(Omb_Parse_seg(@2), Omb_lit("bad type params, ignoring"));
    if (a.atts != nullptr) Omb_Warn_warn(Omb_Parse_seg(@2), Omb_lit("bad specifiers, ignoring"));
    $$ = Omb_YY38(Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(static_cast<var_opt_t>(nullptr), a.tq, a.type));
    }
  ;

any_type_name:
    type_name                                                       /* 309 */
    { $$ = Omb_YY45(Omb_Parse_type_name_to_type(Omb_yyget_YY38($1), Omb_Parse_seg(@1))); }
  | '{' '}'                                                         /* 310 */
    { $$ = Omb_YY45(Omb_Absyn_join_eff(nullptr)); }
  | '{' region_set '}'                                              /* 311 */
    { $$ = Omb_YY45(Omb_Absyn_join_eff(Omb_yyget_YY41($2))); }
  | REGIONS '(' any_type_name ')'                                   /* 312 */
    { $$ = Omb_YY45(Omb_Absyn_regionsof_eff(Omb_yyget_YY45($3))); }
  | any_type_name '+' atomic_effect                                 /* 313 */
    { $$ = Omb_YY45(Omb_Absyn_join_eff(Omb_List_cons(Omb_yyget_YY45($1), Omb_yyget_YY41($3)))); }
  | qual_bnd_const                                                  /* 314 */
  ;

type_name_list:
    any_type_name                                                   /* 315 */
    { $$ = Omb_YY41(Omb_List_list(Omb_yyget_YY45($1))); }
  | type_name_list ',' any_type_name                                /* 316 */
    { $$ = Omb_YY41(Omb_List_cons(Omb_yyget_YY45($3), Omb_yyget_YY41($1))); }
  ;

abstract_declarator:
    pointer                                                         /* 317 */
    { $$ = Omb_YY31(abstractdeclarator_t{Omb_yyget_YY27($1)}); }
  | direct_abstract_declarator                                      /* 318 */
  | pointer direct_abstract_declarator                              /* 319 */
    { $$ = Omb_YY31(abstractdeclarator_t{Omb_List_imp_append(Omb_yyget_YY27($1), Omb_yyget_YY31($2).tms)}); }
  ;

direct_abstract_declarator:
    '(' abstract_declarator ')'                                     /* 320 */
    { $$ = Omb_YY31(Omb_yyget_YY31($2)); }
  | '[' ']' zeroterm_qual_opt                                       /* 321 */
    { $$ = Omb_YY31(abstractdeclarator_t{Omb_List_rlist<type_modifier_t>(yyr, Omb_Parse_rmk<Omb_Absynpp_Carray_mod>(yyr, Omb_yyget_YY54($3), Omb_Parse_seg(@3)))}); }
  | direct_abstract_declarator '[' ']' zeroterm_qual_opt            /* 322 */
    { $$ = Omb_YY31(abstractdeclarator_t{Omb_List_rcons<type_modifier_t>(yyr, Omb_Parse_rmk<Omb_Absynpp_Carray_mod>(yyr, Omb_yyget_YY54($4), Omb_Parse_seg(@4)), Omb_yyget_YY31($1).tms)}); }
  | '[' assignment_expression ']' zeroterm_qual_opt                 /* 323 */
    { $$ = Omb_YY31(abstractdeclarator_t{Omb_List_rlist<type_modifier_t>(yyr, Omb_Parse_rmk<Omb_Absynpp_ConstArray_mod>(yyr, Omb_yyget_Exp_tok($2), Omb_yyget_YY54($4), Omb_Parse_seg(@4)))}); }
  | direct_abstract_declarator '[' assignment_expression ']' zeroterm_qual_opt /* 324 */
    { $$ = Omb_YY31(abstractdeclarator_t{Omb_List_rcons<type_modifier_t>(yyr, Omb_Parse_rmk<Omb_Absynpp_ConstArray_mod>(yyr, Omb_yyget_Exp_tok($3), Omb_yyget_YY54($5), Omb_Parse_seg(@5)), Omb_yyget_YY31($1).tms)}); }
  | '(' parameter_type_list ')' chk_req_ens_thr_opt                 /* 325 */
    { $$ = Omb_YY31(abstractdeclarator_t{Omb_List_rlist<type_modifier_t>(yyr, Omb_Parse_function_mod(yyr, Omb_yyget_YY40($2), Omb_yyget_YY62($4)))}); }
  | direct_abstract_declarator '(' parameter_type_list ')' chk_req_ens_thr_opt /* 326 */
    { $$ = Omb_YY31(abstractdeclarator_t{Omb_List_rcons<type_modifier_t>(yyr, Omb_Parse_function_mod(yyr, Omb_yyget_YY40($3), Omb_yyget_YY62($5)), Omb_yyget_YY31($1).tms)}); }
  | direct_abstract_declarator '<' type_name_list right_angle       /* 327 */
    { $$ = Omb_YY31(abstractdeclarator_t{Omb_List_rcons<type_modifier_t>(yyr, Omb_Parse_rmk<Omb_Absynpp_TypeParams_mod>(yyr, Omb_Parse_typs2tvars(Omb_Parse_seg(@2), Omb_List_imp_rev(Omb_yyget_YY41($3))), Omb_Parse_seg(@2), false), Omb_yyget_YY31($1).tms)}); }
  | direct_abstract_declarator attributes                           /* 328 */
    { $$ = Omb_YY31(abstractdeclarator_t{Omb_List_rcons<type_modifier_t>(yyr, Omb_Parse_rmk<Omb_Absynpp_Attributes_mod>(yyr, Omb_Parse_seg(@2), Omb_yyget_YY46($2)), Omb_yyget_YY31($1).tms)}); }
  ;

chk_req_ens_thr:
    CHECKS_QUAL '(' constant_expression ')'                         /* 329 */
    { $$ = Omb_YY62(Omb_Parse_Clauses{Omb_yyget_Exp_tok($3), nullptr, nullptr, nullptr}); }
  | REQUIRES_QUAL '(' constant_expression ')'                       /* 330 */
    { $$ = Omb_YY62(Omb_Parse_Clauses{nullptr, Omb_yyget_Exp_tok($3), nullptr, nullptr}); }
  | ENSURES_QUAL '(' constant_expression ')'                        /* 331 */
    { $$ = Omb_YY62(Omb_Parse_Clauses{nullptr, nullptr, Omb_yyget_Exp_tok($3), nullptr}); }
  | THROWS_QUAL '(' constant_expression ')'                         /* 332 */
    { $$ = Omb_YY62(Omb_Parse_Clauses{nullptr, nullptr, nullptr, Omb_yyget_Exp_tok($3)}); }
  | CHECKS_QUAL '(' constant_expression ')' chk_req_ens_thr         /* 333 */
    { $$ = Omb_YY62(Omb_Parse_join_assns(Omb_Parse_Clauses{Omb_yyget_Exp_tok($3), nullptr, nullptr, nullptr}, Omb_yyget_YY62($5))); }
  | REQUIRES_QUAL '(' constant_expression ')' chk_req_ens_thr       /* 334 */
    { $$ = Omb_YY62(Omb_Parse_join_assns(Omb_Parse_Clauses{nullptr, Omb_yyget_Exp_tok($3), nullptr, nullptr}, Omb_yyget_YY62($5))); }
  | ENSURES_QUAL '(' constant_expression ')' chk_req_ens_thr        /* 335 */
    { $$ = Omb_YY62(Omb_Parse_join_assns(Omb_Parse_Clauses{nullptr, nullptr, Omb_yyget_Exp_tok($3), nullptr}, Omb_yyget_YY62($5))); }
  | THROWS_QUAL '(' constant_expression ')' chk_req_ens_thr         /* 336 */
    { $$ = Omb_YY62(Omb_Parse_join_assns(Omb_Parse_Clauses{nullptr, nullptr, nullptr, Omb_yyget_Exp_tok($3)}, Omb_yyget_YY62($5))); }
  ;

chk_req_ens_thr_opt:
    %empty                                                          /* 337 */
    { $$ = Omb_YY62(Omb_Parse_Clauses{nullptr, nullptr, nullptr, nullptr}); }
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
    { $$ = Omb_Stmt_tok(Omb_Absyn_new_stmt(Omb_Absyn_mk<Omb_Absyn_Label_s>(Omb_Parse_name(Omb_yyget_String_tok($1)), Omb_yyget_Stmt_tok($3)), Omb_Parse_seg(@1))); }
  ;

expression_statement:
    ';'                                                             /* 346 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_skip_stmt(Omb_Parse_seg(@1))); }
  | expression ';'                                                  /* 347 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_exp_stmt(Omb_yyget_Exp_tok($1), Omb_Parse_seg(@1))); }
  ;

start_fndef_block:
    '{'                                                             /* 348 */
  ;

end_fndef_block:
    '}'                                                             /* 349 */
  ;

fndef_compound_statement:
    start_fndef_block end_fndef_block                               /* 350 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_skip_stmt(Omb_Parse_seg(@1))); }
  | start_fndef_block block_item_list end_fndef_block               /* 351 */
    { $$ = Omb_Stmt_tok(Omb_yyget_Stmt_tok($2)); }
  ;

compound_statement:
    '{' '}'                                                         /* 352 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_skip_stmt(Omb_Parse_seg(@1))); }
  | '{' block_item_list '}'                                         /* 353 */
    { $$ = Omb_Stmt_tok(Omb_yyget_Stmt_tok($2)); }
  ;

block_item_list:
    declaration                                                     /* 354 */
    { $$ = Omb_Stmt_tok(Omb_Parse_flatten_declarations(Omb_yyget_YY16($1), Omb_Absyn_skip_stmt(Omb_Parse_seg(@1)))); }
  | declaration block_item_list                                     /* 355 */
    { $$ = Omb_Stmt_tok(Omb_Parse_flatten_declarations(Omb_yyget_YY16($1), Omb_yyget_Stmt_tok($2))); }
  | IDENTIFIER ':' declaration                                      /* 356 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_new_stmt(Omb_Absyn_mk<Omb_Absyn_Label_s>(Omb_Parse_name(Omb_yyget_String_tok($1)), Omb_Parse_flatten_declarations(Omb_yyget_YY16($3), Omb_Absyn_skip_stmt(0))), Omb_Parse_seg(@1))); }
  | IDENTIFIER ':' declaration block_item_list                      /* 357 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_new_stmt(Omb_Absyn_mk<Omb_Absyn_Label_s>(Omb_Parse_name(Omb_yyget_String_tok($1)), Omb_Parse_flatten_declarations(Omb_yyget_YY16($3), Omb_yyget_Stmt_tok($4))), Omb_Parse_seg(@1))); }
  | statement                                                       /* 358 */
  | statement block_item_list                                       /* 359 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_seq_stmt(Omb_yyget_Stmt_tok($1), Omb_yyget_Stmt_tok($2), Omb_Parse_seg(@1))); }
  | function_definition2                                            /* 360 */
    { $$ = Omb_Stmt_tok(Omb_Parse_flatten_decl(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Fn_d>(Omb_yyget_YY15($1)), Omb_Parse_seg(@1)), Omb_Absyn_skip_stmt(0))); }
  | function_definition2 block_item_list                            /* 361 */
    { $$ = Omb_Stmt_tok(Omb_Parse_flatten_decl(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Fn_d>(Omb_yyget_YY15($1)), Omb_Parse_seg(@1)), Omb_yyget_Stmt_tok($2))); }
  ;

selection_statement:
    IF '(' expression ')' statement                                 /* 362 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_ifthenelse_stmt(Omb_yyget_Exp_tok($3), Omb_yyget_Stmt_tok($5), Omb_Absyn_skip_stmt(0), Omb_Parse_seg(@1))); }
  | IF '(' expression ')' statement ELSE statement                  /* 363 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_ifthenelse_stmt(Omb_yyget_Exp_tok($3), Omb_yyget_Stmt_tok($5), Omb_yyget_Stmt_tok($7), Omb_Parse_seg(@1))); }
  | SWITCH '(' expression ')' '{' switch_clauses '}'                /* 364 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_switch_stmt(Omb_yyget_Exp_tok($3), Omb_yyget_YY8($6), Omb_Parse_seg(@1))); }
  | SWITCH qual_opt_identifier '{' switch_clauses '}'               /* 365 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_switch_stmt(Omb_Absyn_unknownid_exp(Omb_yyget_QualId_tok($2), Omb_Parse_seg(@2)), Omb_yyget_YY8($4), Omb_Parse_seg(@1))); }
  | SWITCH '$' '(' argument_expression_list ')' '{' switch_clauses '}' /* 366 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_switch_stmt(Omb_Absyn_tuple_exp(Omb_yyget_YY4($4), Omb_Parse_seg(@2)), Omb_yyget_YY8($7), Omb_Parse_seg(@1))); }
  | TRY statement CATCH '{' switch_clauses '}'                      /* 367 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_trycatch_stmt(Omb_yyget_Stmt_tok($2), Omb_yyget_YY8($5), Omb_Parse_seg(@1))); }
  ;

switch_clauses:
    %empty                                                          /* 368 */
    { $$ = Omb_YY8(nullptr); }
  | DEFAULT ':' block_item_list switch_clauses                      /* 369 */
    { $$ = Omb_YY8(Omb_Parse_clause(Omb_Absyn_new_pat(&Omb_Absyn_Wild_p_val, Omb_Parse_seg(@1)), nullptr, Omb_yyget_Stmt_tok($3), Omb_Parse_seg(@1), Omb_yyget_YY8($4))); }
  | CASE exp_pattern ':' switch_clauses                             /* 370 */
    { $$ = Omb_YY8(Omb_Parse_clause(Omb_yyget_YY9($2), nullptr, Omb_Absyn_fallthru_stmt(nullptr, Omb_Parse_seg(@3)), Omb_Parse_seg(@1), Omb_yyget_YY8($4))); }
  | CASE exp_pattern ':' block_item_list switch_clauses             /* 371 */
    { $$ = Omb_YY8(Omb_Parse_clause(Omb_yyget_YY9($2), nullptr, Omb_yyget_Stmt_tok($4), Omb_Parse_seg(@1), Omb_yyget_YY8($5))); }
  | CASE pattern AND_OP expression ':' switch_clauses               /* 372 */
    { $$ = Omb_YY8(Omb_Parse_clause(Omb_yyget_YY9($2), Omb_yyget_Exp_tok($4), Omb_Absyn_fallthru_stmt(nullptr, Omb_Parse_seg(@5)), Omb_Parse_seg(@1), Omb_yyget_YY8($6))); }
  | CASE pattern AND_OP expression ':' block_item_list switch_clauses /* 373 */
    { $$ = Omb_YY8(Omb_Parse_clause(Omb_yyget_YY9($2), Omb_yyget_Exp_tok($4), Omb_yyget_Stmt_tok($6), Omb_Parse_seg(@1), Omb_yyget_YY8($7))); }
  ;

iteration_statement:
    WHILE '(' expression ')' statement                              /* 374 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_while_stmt(Omb_yyget_Exp_tok($3), Omb_yyget_Stmt_tok($5), Omb_Parse_seg(@1))); }
  | DO statement WHILE '(' expression ')' ';'                       /* 375 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_do_stmt(Omb_yyget_Stmt_tok($2), Omb_yyget_Exp_tok($5), Omb_Parse_seg(@1))); }
  | FOR '(' for_exp_opt ';' for_exp_opt ';' for_exp_opt ')' statement /* 376 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_for_stmt(Omb_yyget_Exp_tok($3), Omb_yyget_Exp_tok($5), Omb_yyget_Exp_tok($7), Omb_yyget_Stmt_tok($9), Omb_Parse_seg(@1))); }
  | FOR '(' declaration for_exp_opt ';' for_exp_opt ')' statement   /* 377 */
    {
    stmt_t s = Omb_Absyn_for_stmt(Omb_Absyn_false_exp(0), Omb_yyget_Exp_tok($4), Omb_yyget_Exp_tok($6), Omb_yyget_Stmt_tok($8), Omb_Parse_seg(@1));
    $$ = Omb_Stmt_tok(Omb_Parse_flatten_declarations(Omb_yyget_YY16($3), s));
    }
  ;

for_exp_opt:
    %empty                                                          /* 378 */
    { $$ = Omb_Exp_tok(Omb_Absyn_true_exp(0)); }
  | expression                                                      /* 379 */
  ;

jump_statement:
    GOTO IDENTIFIER ';'                                             /* 380 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_goto_stmt(Omb_Parse_name(Omb_yyget_String_tok($2)), Omb_Parse_seg(@1))); }
  | CONTINUE ';'                                                    /* 381 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_continue_stmt(Omb_Parse_seg(@1))); }
  | BREAK ';'                                                       /* 382 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_break_stmt(Omb_Parse_seg(@1))); }
  | RETURN ';'                                                      /* 383 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_return_stmt(nullptr, Omb_Parse_seg(@1))); }
  | RETURN expression ';'                                           /* 384 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_return_stmt(Omb_yyget_Exp_tok($2), Omb_Parse_seg(@1))); }
  | FALLTHRU ';'                                                    /* 385 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_fallthru_stmt(nullptr, Omb_Parse_seg(@1))); }
  | FALLTHRU '(' ')' ';'                                            /* 386 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_fallthru_stmt(nullptr, Omb_Parse_seg(@1))); }
  | FALLTHRU '(' argument_expression_list ')' ';'                   /* 387 */
    { $$ = Omb_Stmt_tok(Omb_Absyn_fallthru_stmt(Omb_yyget_YY4($3), Omb_Parse_seg(@1))); }
  ;

/* ---- Patterns ---------------------------------------------------------- */

exp_pattern:
    conditional_pattern                                             /* 388 */
  ;

conditional_pattern:
    logical_or_pattern                                              /* 389 */
  | logical_or_pattern '?' expression ':' conditional_expression    /* 390 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Absyn_conditional_exp(Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_yyget_Exp_tok($5), Omb_Parse_seg(@1)))); }
  ;

logical_or_pattern:
    logical_and_pattern                                             /* 391 */
  | logical_or_pattern OR_OP logical_and_expression                 /* 392 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Parse_chain(Omb_Absyn_or_exp(Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))))); }
  ;

logical_and_pattern:
    inclusive_or_pattern                                            /* 393 */
  | inclusive_or_pattern AND_OP inclusive_or_expression             /* 394 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Parse_chain(Omb_Absyn_and_exp(Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))))); }
  ;

inclusive_or_pattern:
    exclusive_or_pattern                                            /* 395 */
  | exclusive_or_pattern '|' exclusive_or_expression                /* 396 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitor, Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))))); }
  ;

exclusive_or_pattern:
    and_pattern                                                     /* 397 */
  | and_pattern '^' exclusive_or_expression                         /* 398 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitxor, Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))))); }
  ;

and_pattern:
    equality_pattern                                                /* 399 */
  | and_pattern '&' equality_expression                             /* 400 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitand, Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))))); }
  ;

equality_pattern:
    relational_pattern                                              /* 401 */
  | equality_pattern equality_op relational_expression              /* 402 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_yyget_YY69($2)(Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

relational_pattern:
    shift_pattern                                                   /* 403 */
  | relational_pattern relational_op shift_expression               /* 404 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_yyget_YY69($2)(Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

shift_pattern:
    additive_pattern                                                /* 405 */
  | shift_pattern LEFT_OP additive_expression                       /* 406 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitlshift, Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))))); }
  | shift_pattern RIGHT_OP additive_expression                      /* 407 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitlrshift, Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))))); }
  ;

additive_pattern:
    multiplicative_pattern                                          /* 408 */
  | additive_pattern additive_op multiplicative_expression          /* 409 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_yyget_YY6($2), Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))))); }
  ;

multiplicative_pattern:
    cast_pattern                                                    /* 410 */
  | multiplicative_pattern multiplicative_op cast_expression        /* 411 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_yyget_YY6($2), Omb_Parse_pat2exp(Omb_yyget_YY9($1)), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))))); }
  ;

cast_pattern:
    unary_pattern                                                   /* 412 */
  | '(' type_name ')' cast_expression                               /* 413 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Absyn_cast_exp(Omb_Parse_type_name_to_type(Omb_yyget_YY38($2), Omb_Parse_seg(@2)), Omb_yyget_Exp_tok($4), true, Omb_Absyn_Coerce_unknown, Omb_Parse_seg(@1)))); }
  ;

unary_pattern:
    postfix_pattern                                                 /* 414 */
  | unary_operator cast_expression                                  /* 415 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Absyn_prim1_exp(Omb_yyget_YY6($1), Omb_yyget_Exp_tok($2), Omb_Parse_seg(@1)))); }
  | SIZEOF '(' type_name ')'                                        /* 416 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Absyn_sizeoftype_exp(Omb_Parse_type_name_to_type(Omb_yyget_YY38($3), Omb_Parse_seg(@3)), Omb_Parse_seg(@1)))); }
  | SIZEOF unary_expression                                         /* 417 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Absyn_sizeofexp_exp(Omb_yyget_Exp_tok($2), Omb_Parse_seg(@1)))); }
  | OFFSETOF '(' type_name ',' field_expression ')'                 /* 418 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_Absyn_offsetof_exp(Omb_yyget_YY38($3)->f2, Omb_List_imp_rev(Omb_yyget_YY3($5)), Omb_Parse_seg(@1)))); }
  ;

postfix_pattern:
    primary_pattern                                                 /* 419 */
  ;

primary_pattern:
    pattern                                                         /* 420 */
  ;

pattern:
    '_'                                                             /* 421 */
    { $$ = Omb_YY9(Omb_Absyn_new_pat(&Omb_Absyn_Wild_p_val, Omb_Parse_seg(@1))); }
  | '(' expression ')'                                              /* 422 */
    { $$ = Omb_YY9(Omb_Absyn_exp_pat(Omb_yyget_Exp_tok($2))); }
  | qual_opt_identifier                                             /* 423 */
    { $$ = Omb_YY9(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_UnknownId_p>(Omb_yyget_QualId_tok($1)), Omb_Parse_seg(@1))); }
  | '&' pattern                                                     /* 424 */
    { $$ = Omb_YY9(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(Omb_yyget_YY9($2)), Omb_Parse_seg(@1))); }
  | constant                                                        /* 425 */
    { $$ = Omb_YY9(Omb_Parse_constant_pat(Omb_yyget_Exp_tok($1), Omb_Parse_seg(@1))); }
  | IDENTIFIER IDENTIFIER pattern                                   /* 426 */
    {
    Omb_Parse_expect_word(Omb_yyget_String_tok($2), "as", Omb_Parse_seg(@2), "expecting `as'");
    $$ = Omb_YY9(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Var_p>(Omb_Parse_local_vardecl(Omb_Parse_seg(@1), Omb_yyget_String_tok($1), Omb_Absyn_void_type), Omb_yyget_YY9($3)), Omb_Parse_seg(@1)));
    }
  | IDENTIFIER '<' TYPE_VAR '>' type_name IDENTIFIER                /* 427 */
    {
    Omb_Parse_expect_word(Omb_yyget_String_tok($1), "alias", Omb_Parse_seg(@2), "expecting `alias'");
    $$ = Omb_YY9(Omb_Parse_alias_pat(Omb_yyget_String_tok($3), Omb_Parse_type_name_to_type(Omb_yyget_YY38($5), Omb_Parse_seg(@5)), Omb_yyget_String_tok($6), Omb_Parse_seg(@1)));
    }
  | TYPEDEF_NAME '<' TYPE_VAR '>' type_name IDENTIFIER              /* 428 */
    {
    Omb_Parse_expect_word(Omb_yyget_String_tok($1), "alias", Omb_Parse_seg(@2), "expecting `alias'");
    $$ = Omb_YY9(Omb_Parse_alias_pat(Omb_yyget_String_tok($3), Omb_Parse_type_name_to_type(Omb_yyget_YY38($5), Omb_Parse_seg(@5)), Omb_yyget_String_tok($6), Omb_Parse_seg(@1)));
    }
  | '$' '(' field_pattern_list ')'                                  /* 429 */
    { $$ = Omb_YY9(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Aggr_p>(static_cast<type_opt_t>(nullptr), true, static_cast<list_t<tvar_t>>(nullptr), Omb_yyget_YY14($3)->f0, Omb_yyget_YY14($3)->f1), Omb_Parse_seg(@1))); }
  | qual_opt_identifier '(' tuple_pattern_list ')'                  /* 430 */
    {
    auto tpl = Omb_yyget_YY10($3);
    $$ = Omb_YY9(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_UnknownCall_p>(Omb_yyget_QualId_tok($1), tpl->f0, tpl->f1), Omb_Parse_seg(@1)));
    }
  | qual_opt_identifier '{' type_params_opt field_pattern_list '}'  /* 431 */
    {
    auto fpl = Omb_yyget_YY14($4);
    type_t at = Omb_Absyn_aggr_type(Omb_Absyn_UnknownAggr(Omb_Absyn_StructA, Omb_yyget_QualId_tok($1), nullptr), nullptr);
    list_t<tvar_t> exists = Omb_Parse_typs2tvars(Omb_Parse_seg(@3), Omb_yyget_YY41($3));
    $$ = Omb_YY9(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Aggr_p>(at, false, exists, fpl->f0, fpl->f1), Omb_Parse_seg(@1)));
    }
  | '{' type_params_opt field_pattern_list '}'                      /* 432 */
    {
    auto fpl = Omb_yyget_YY14($3);
    list_t<tvar_t> exists = Omb_Parse_typs2tvars(Omb_Parse_seg(@2), Omb_yyget_YY41($2));
    $$ = Omb_YY9(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Aggr_p>(static_cast<type_opt_t>(nullptr), false, exists, fpl->f0, fpl->f1), Omb_Parse_seg(@1)));
    }
  | AND_OP pattern                                                  /* 433 */
    { $$ = Omb_YY9(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Pointer_p>(Omb_yyget_YY9($2)), Omb_Parse_seg(@1))), Omb_Parse_seg(@1))); }
  | '*' IDENTIFIER                                                  /* 434 */
    { $$ = Omb_YY9(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Reference_p>(Omb_Parse_local_vardecl(Omb_Parse_seg(@1), Omb_yyget_String_tok($2), Omb_Absyn_void_type), Omb_Absyn_new_pat(&Omb_Absyn_Wild_p_val, Omb_Parse_seg(@2))), Omb_Parse_seg(@1))); }
  | '*' IDENTIFIER IDENTIFIER pattern                               /* 435 */
    {
    Omb_Parse_expect_word(Omb_yyget_String_tok($3), "as", Omb_Parse_seg(@3), "expecting `as'");
    $$ = Omb_YY9(Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Reference_p>(Omb_Parse_local_vardecl(Omb_Parse_seg(@1), Omb_yyget_String_tok($2), Omb_Absyn_void_type), Omb_yyget_YY9($4)), Omb_Parse_seg(@1)));
    }
  | IDENTIFIER '<' TYPE_VAR '>'                                     /* 436 */
    { $$ = Omb_YY9(Omb_Parse_tagint_pat(Omb_yyget_String_tok($1), Omb_yyget_String_tok($3), Omb_Parse_seg(@1), Omb_Parse_seg(@3))); }
  | IDENTIFIER '<' '_' '>'                                          /* 437 */
    { $$ = Omb_YY9(Omb_Parse_tagint_pat(Omb_yyget_String_tok($1), string_t(), Omb_Parse_seg(@1), Omb_Parse_seg(@3))); }
  ;

tuple_pattern_list:
    tuple_pattern_list0                                             /* 438 */
    { $$ = Omb_YY10(Omb_new<Omb_Core_pair<list_t<pat_t>, bool>>(Omb_List_rev(Omb_yyget_YY11($1)), false)); }
  | tuple_pattern_list0 ',' ELLIPSIS                                /* 439 */
    { $$ = Omb_YY10(Omb_new<Omb_Core_pair<list_t<pat_t>, bool>>(Omb_List_rev(Omb_yyget_YY11($1)), true)); }
  | ELLIPSIS                                                        /* 440 */
    { $$ = Omb_YY10(Omb_new<Omb_Core_pair<list_t<pat_t>, bool>>(static_cast<list_t<pat_t>>(nullptr), true)); }
  ;

tuple_pattern_list0:
    pattern                                                         /* 441 */
    { $$ = Omb_YY11(Omb_List_list(Omb_yyget_YY9($1))); }
  | tuple_pattern_list0 ',' pattern                                 /* 442 */
    { $$ = Omb_YY11(Omb_List_cons(Omb_yyget_YY9($3), Omb_yyget_YY11($1))); }
  ;

field_pattern:
    pattern                                                         /* 443 */
    { $$ = Omb_YY12(Omb_new<Omb_Core_pair<list_t<designator_t>, pat_t>>(static_cast<list_t<designator_t>>(nullptr), Omb_yyget_YY9($1))); }
  | designation pattern                                             /* 444 */
    { $$ = Omb_YY12(Omb_new<Omb_Core_pair<list_t<designator_t>, pat_t>>(Omb_yyget_YY42($1), Omb_yyget_YY9($2))); }
  ;

field_pattern_list:
    field_pattern_list0                                             /* 445 */
    { $$ = Omb_YY14(Omb_new<Omb_Core_pair<list_t<Omb_Core_pair<list_t<designator_t>, pat_t> *>, bool>>(Omb_List_rev(Omb_yyget_YY13($1)), false)); }
  | field_pattern_list0 ',' ELLIPSIS                                /* 446 */
    { $$ = Omb_YY14(Omb_new<Omb_Core_pair<list_t<Omb_Core_pair<list_t<designator_t>, pat_t> *>, bool>>(Omb_List_rev(Omb_yyget_YY13($1)), true)); }
  | ELLIPSIS                                                        /* 447 */
    { $$ = Omb_YY14(Omb_new<Omb_Core_pair<list_t<Omb_Core_pair<list_t<designator_t>, pat_t> *>, bool>>(static_cast<list_t<Omb_Core_pair<list_t<designator_t>, pat_t> *>>(nullptr), true)); }
  ;

field_pattern_list0:
    field_pattern                                                   /* 448 */
    { $$ = Omb_YY13(Omb_List_list(Omb_yyget_YY12($1))); }
  | field_pattern_list0 ',' field_pattern                           /* 449 */
    { $$ = Omb_YY13(Omb_List_cons(Omb_yyget_YY12($3), Omb_yyget_YY13($1))); }
  ;

/* ---- Expressions ------------------------------------------------------- */

expression:
    assignment_expression                                           /* 450 */
  | expression ',' assignment_expression                            /* 451 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_seq_exp(Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

assignment_expression:
    conditional_expression                                          /* 452 */
  | unary_expression assignment_operator assignment_expression      /* 453 */
    { $$ = Omb_Exp_tok(Omb_Absyn_assignop_exp(Omb_yyget_Exp_tok($1), Omb_yyget_YY7($2), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))); }
  | unary_expression SWAP assignment_expression                     /* 454 */
    { $$ = Omb_Exp_tok(Omb_Absyn_swap_exp(Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))); }
  ;

assignment_operator:
    '='                                                             /* 455 */
    { $$ = Omb_YY7(nullptr); }
  | MUL_ASSIGN                                                      /* 456 */
    { $$ = Omb_YY7(Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Times)); }
  | DIV_ASSIGN                                                      /* 457 */
    { $$ = Omb_YY7(Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Div)); }
  | MOD_ASSIGN                                                      /* 458 */
    { $$ = Omb_YY7(Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Mod)); }
  | ADD_ASSIGN                                                      /* 459 */
    { $$ = Omb_YY7(Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Plus)); }
  | SUB_ASSIGN                                                      /* 460 */
    { $$ = Omb_YY7(Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Minus)); }
  | LEFT_ASSIGN                                                     /* 461 */
    { $$ = Omb_YY7(Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Bitlshift)); }
  | RIGHT_ASSIGN                                                    /* 462 */
    { $$ = Omb_YY7(Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Bitlrshift)); }
  | AND_ASSIGN                                                      /* 463 */
    { $$ = Omb_YY7(Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Bitand)); }
  | XOR_ASSIGN                                                      /* 464 */
    { $$ = Omb_YY7(Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Bitxor)); }
  | OR_ASSIGN                                                       /* 465 */
    { $$ = Omb_YY7(Omb_new<Omb_Core_Opt<primop_t>>(Omb_Absyn_Bitor)); }
  ;

conditional_expression:
    logical_or_expression                                           /* 466 */
  | logical_or_expression '?' expression ':' conditional_expression /* 467 */
    { $$ = Omb_Exp_tok(Omb_Absyn_conditional_exp(Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_yyget_Exp_tok($5), Omb_Parse_seg(@1))); }
  | THROW conditional_expression                                    /* 468 */
    { $$ = Omb_Exp_tok(Omb_Absyn_throw_exp(Omb_yyget_Exp_tok($2), Omb_Parse_seg(@1))); }
  | NEW array_initializer                                           /* 469 */
    { $$ = Omb_Exp_tok(Omb_Absyn_New_exp(nullptr, Omb_yyget_Exp_tok($2), nullptr, Omb_Parse_seg(@1))); }
  | NEW logical_or_expression                                       /* 470 */
    { $$ = Omb_Exp_tok(Omb_Absyn_New_exp(nullptr, Omb_yyget_Exp_tok($2), nullptr, Omb_Parse_seg(@1))); }
  | QNEW '(' expression ')' array_initializer                       /* 471 */
    { $$ = Omb_Exp_tok(Omb_Absyn_New_exp(nullptr, Omb_yyget_Exp_tok($5), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))); }
  | QNEW '(' expression ')' logical_or_expression                   /* 472 */
    { $$ = Omb_Exp_tok(Omb_Absyn_New_exp(nullptr, Omb_yyget_Exp_tok($5), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))); }
  | RNEW '(' expression ')' array_initializer                       /* 473 */
    {
    Omb_Core_pair<exp_t, exp_opt_t> rq = Omb_Parse_split_seq(Omb_yyget_Exp_tok($3));
    $$ = Omb_Exp_tok(Omb_Absyn_New_exp(rq.f0, Omb_yyget_Exp_tok($5), rq.f1, Omb_Parse_seg(@1)));
    }
  | RNEW '(' expression ')' logical_or_expression                   /* 474 */
    {
    Omb_Core_pair<exp_t, exp_opt_t> rq = Omb_Parse_split_seq(Omb_yyget_Exp_tok($3));
    $$ = Omb_Exp_tok(Omb_Absyn_New_exp(rq.f0, Omb_yyget_Exp_tok($5), rq.f1, Omb_Parse_seg(@1)));
    }
  ;

constant_expression:
    conditional_expression                                          /* 475 */
  ;

logical_or_expression:
    logical_and_expression                                          /* 476 */
  | logical_or_expression OR_OP logical_and_expression              /* 477 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_or_exp(Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

logical_and_expression:
    inclusive_or_expression                                         /* 478 */
  | logical_and_expression AND_OP inclusive_or_expression           /* 479 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_and_exp(Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

inclusive_or_expression:
    exclusive_or_expression                                         /* 480 */
  | inclusive_or_expression '|' exclusive_or_expression             /* 481 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitor, Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

exclusive_or_expression:
    and_expression                                                  /* 482 */
  | exclusive_or_expression '^' and_expression                      /* 483 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitxor, Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

and_expression:
    equality_expression                                             /* 484 */
  | and_expression '&' equality_expression                          /* 485 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitand, Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

equality_expression:
    relational_expression                                           /* 486 */
  | equality_expression equality_op relational_expression           /* 487 */
    { $$ = Omb_Exp_tok(Omb_yyget_YY69($2)(Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))); }
  ;

relational_expression:
    shift_expression                                                /* 488 */
  | relational_expression relational_op shift_expression            /* 489 */
    { $$ = Omb_Exp_tok(Omb_yyget_YY69($2)(Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))); }
  ;

shift_expression:
    additive_expression                                             /* 490 */
  | shift_expression LEFT_OP additive_expression                    /* 491 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitlshift, Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  | shift_expression RIGHT_OP additive_expression                   /* 492 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_Absyn_Bitlrshift, Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

additive_expression:
    multiplicative_expression                                       /* 493 */
  | additive_expression additive_op multiplicative_expression       /* 494 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_yyget_YY6($2), Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

multiplicative_expression:
    cast_expression                                                 /* 495 */
  | multiplicative_expression multiplicative_op cast_expression     /* 496 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_prim2_exp(Omb_yyget_YY6($2), Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  ;

equality_op:
    EQ_OP                                                           /* 497 */
    { $$ = Omb_YY69(Omb_Absyn_eq_exp); }
  | NE_OP                                                           /* 498 */
    { $$ = Omb_YY69(Omb_Absyn_neq_exp); }
  ;

relational_op:
    '<'                                                             /* 499 */
    { $$ = Omb_YY69(Omb_Absyn_lt_exp); }
  | '>'                                                             /* 500 */
    { $$ = Omb_YY69(Omb_Absyn_gt_exp); }
  | LE_OP                                                           /* 501 */
    { $$ = Omb_YY69(Omb_Absyn_lte_exp); }
  | GE_OP                                                           /* 502 */
    { $$ = Omb_YY69(Omb_Absyn_gte_exp); }
  ;

additive_op:
    '+'                                                             /* 503 */
    { $$ = Omb_YY6(Omb_Absyn_Plus); }
  | '-'                                                             /* 504 */
    { $$ = Omb_YY6(Omb_Absyn_Minus); }
  ;

multiplicative_op:
    '*'                                                             /* 505 */
    { $$ = Omb_YY6(Omb_Absyn_Times); }
  | '/'                                                             /* 506 */
    { $$ = Omb_YY6(Omb_Absyn_Div); }
  | '%'                                                             /* 507 */
    { $$ = Omb_YY6(Omb_Absyn_Mod); }
  ;

cast_expression:
    unary_expression                                                /* 508 */
  | '(' type_name ')' cast_expression                               /* 509 */
    { $$ = Omb_Exp_tok(Omb_Absyn_cast_exp(Omb_Parse_type_name_to_type(Omb_yyget_YY38($2), Omb_Parse_seg(@2)), Omb_yyget_Exp_tok($4), true, Omb_Absyn_Coerce_unknown, Omb_Parse_seg(@1))); }
  ;

unary_expression:
    postfix_expression                                              /* 510 */
  | INC_OP unary_expression                                         /* 511 */
    { $$ = Omb_Exp_tok(Omb_Absyn_increment_exp(Omb_yyget_Exp_tok($2), Omb_Absyn_PreInc, Omb_Parse_seg(@1))); }
  | DEC_OP unary_expression                                         /* 512 */
    { $$ = Omb_Exp_tok(Omb_Absyn_increment_exp(Omb_yyget_Exp_tok($2), Omb_Absyn_PreDec, Omb_Parse_seg(@1))); }
  | '&' cast_expression                                             /* 513 */
    { $$ = Omb_Exp_tok(Omb_Absyn_address_exp(Omb_yyget_Exp_tok($2), Omb_Parse_seg(@1))); }
  | '*' cast_expression                                             /* 514 */
    { $$ = Omb_Exp_tok(Omb_Absyn_deref_exp(Omb_yyget_Exp_tok($2), Omb_Parse_seg(@1))); }
  | unary_operator cast_expression                                  /* 515 */
    { $$ = Omb_Exp_tok(Omb_Absyn_prim1_exp(Omb_yyget_YY6($1), Omb_yyget_Exp_tok($2), Omb_Parse_seg(@1))); }
  | SIZEOF '(' type_name ')'                                        /* 516 */
    { $$ = Omb_Exp_tok(Omb_Absyn_sizeoftype_exp(Omb_Parse_type_name_to_type(Omb_yyget_YY38($3), Omb_Parse_seg(@3)), Omb_Parse_seg(@1))); }
  | SIZEOF unary_expression                                         /* 517 */
    { $$ = Omb_Exp_tok(Omb_Absyn_sizeofexp_exp(Omb_yyget_Exp_tok($2), Omb_Parse_seg(@1))); }
  | OFFSETOF '(' type_name ',' field_expression ')'                 /* 518 */
    { $$ = Omb_Exp_tok(Omb_Absyn_offsetof_exp(Omb_Parse_type_name_to_type(Omb_yyget_YY38($3), Omb_Parse_seg(@3)), Omb_List_imp_rev(Omb_yyget_YY3($5)), Omb_Parse_seg(@1))); }
  | MALLOC '(' assignment_expression ')'                            /* 519 */
    { $$ = Omb_Exp_tok(Omb_Parse_malloc_exp(Omb_Absyn_Malloc, nullptr, nullptr, nullptr, Omb_yyget_Exp_tok($3), false, Omb_Parse_seg(@1))); }
  | QMALLOC '(' assignment_expression ',' assignment_expression ',' assignment_expression ')' /* 520 */
    { $$ = Omb_Exp_tok(Omb_Parse_malloc_exp(Omb_Absyn_Malloc, Omb_yyget_Exp_tok($3), Omb_yyget_Exp_tok($5), nullptr, Omb_yyget_Exp_tok($7), false, Omb_Parse_seg(@1))); }
  | RMALLOC '(' expression ',' assignment_expression ')'            /* 521 */
    { $$ = Omb_Exp_tok(Omb_Parse_malloc_exp(Omb_Absyn_Malloc, Omb_yyget_Exp_tok($3), nullptr, nullptr, Omb_yyget_Exp_tok($5), false, Omb_Parse_seg(@1))); }
  | RVMALLOC '(' expression ',' assignment_expression ')'           /* 522 */
    {
    Omb_Core_pair<exp_t, exp_opt_t> rq = Omb_Parse_split_seq(Omb_yyget_Exp_tok($3));
    $$ = Omb_Exp_tok(Omb_Parse_malloc_exp(Omb_Absyn_Vmalloc, rq.f0, rq.f1, nullptr, Omb_yyget_Exp_tok($5), false, Omb_Parse_seg(@1)));
    }
  | RMALLOC_INLINE '(' expression ',' assignment_expression ')'     /* 523 */
    {
    Omb_Core_pair<exp_t, exp_opt_t> rq = Omb_Parse_split_seq(Omb_yyget_Exp_tok($3));
    $$ = Omb_Exp_tok(Omb_Parse_malloc_exp(Omb_Absyn_Malloc, rq.f0, rq.f1, nullptr, Omb_yyget_Exp_tok($5), true, Omb_Parse_seg(@1)));
    }
  | CALLOC '(' assignment_expression ',' SIZEOF '(' type_name ')' ')' /* 524 */
    { $$ = Omb_Exp_tok(Omb_Parse_malloc_exp(Omb_Absyn_Calloc, nullptr, nullptr, Omb_Parse_type_name_to_type(Omb_yyget_YY38($7), Omb_Parse_seg(@7)), Omb_yyget_Exp_tok($3), false, Omb_Parse_seg(@1))); }
  | QCALLOC '(' assignment_expression ',' assignment_expression ',' assignment_expression ',' SIZEOF '(' type_name ')' ')' /* 525 */
    { $$ = Omb_Exp_tok(Omb_Parse_malloc_exp(Omb_Absyn_Calloc, Omb_yyget_Exp_tok($3), Omb_yyget_Exp_tok($5), Omb_Parse_type_name_to_type(Omb_yyget_YY38($11), Omb_Parse_seg(@11)), Omb_yyget_Exp_tok($7), false, Omb_Parse_seg(@1))); }
  | RCALLOC '(' assignment_expression ',' assignment_expression ',' SIZEOF '(' type_name ')' ')' /* 526 */
    { $$ = Omb_Exp_tok(Omb_Parse_malloc_exp(Omb_Absyn_Calloc, Omb_yyget_Exp_tok($3), nullptr, Omb_Parse_type_name_to_type(Omb_yyget_YY38($9), Omb_Parse_seg(@9)), Omb_yyget_Exp_tok($5), false, Omb_Parse_seg(@1))); }
  | NUMELTS '(' assignment_expression ')'                           /* 527 */
    { $$ = Omb_Exp_tok(Omb_Absyn_primop_exp(Omb_Absyn_Numelts, Omb_List_list(Omb_yyget_Exp_tok($3)), Omb_Parse_seg(@1))); }
  | TAGOF '(' assignment_expression ')'                             /* 528 */
    { $$ = Omb_Exp_tok(Omb_Absyn_tagof_exp(Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))); }
  | TAGCHECK '(' postfix_expression '.' field_name ')'              /* 529 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_TagCheck_e>(Omb_yyget_Exp_tok($3), Omb_Parse_name(Omb_yyget_String_tok($5))), Omb_Parse_seg(@1))); }
  | TAGCHECK '(' postfix_expression PTR_OP field_name ')'           /* 530 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_TagCheck_e>(Omb_Absyn_deref_exp(Omb_yyget_Exp_tok($3), Omb_Parse_seg(@3)), Omb_Parse_name(Omb_yyget_String_tok($5))), Omb_Parse_seg(@1))); }
  | VALUEOF '(' type_name ')'                                       /* 531 */
    { $$ = Omb_Exp_tok(Omb_Absyn_valueof_exp(Omb_Parse_type_name_to_type(Omb_yyget_YY38($3), Omb_Parse_seg(@3)), Omb_Parse_seg(@1))); }
  | ASM_TOK asm_expr                                                /* 532 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_yyget_YY63($2), Omb_Parse_seg(@1))); }
  | EXTENSION unary_expression                                      /* 533 */
    { $$ = Omb_Exp_tok(Omb_Absyn_extension_exp(Omb_yyget_Exp_tok($2), Omb_Parse_seg(@1))); }
  | ASSERT '(' assignment_expression ')'                            /* 534 */
    { $$ = Omb_Exp_tok(Omb_Absyn_assert_exp(Omb_yyget_Exp_tok($3), false, Omb_Parse_seg(@1))); }
  | ASSERT_QUAL '(' assignment_expression ')'                       /* 535 */
    { $$ = Omb_Exp_tok(Omb_Absyn_assert_exp(Omb_yyget_Exp_tok($3), true, Omb_Parse_seg(@1))); }
  | ASSERT_FALSE_QUAL '(' assignment_expression ')'                 /* 536 */
    { $$ = Omb_Exp_tok(Omb_Absyn_assert_false_exp(Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1))); }
  ;

unary_operator:
    '~'                                                             /* 537 */
    { $$ = Omb_YY6(Omb_Absyn_Bitnot); }
  | '!'                                                             /* 538 */
    { $$ = Omb_YY6(Omb_Absyn_Not); }
  | '-'                                                             /* 539 */
    { $$ = Omb_YY6(Omb_Absyn_Minus); }
  | '+'                                                             /* 540 */
    { $$ = Omb_YY6(Omb_Absyn_Plus); }
  ;

asm_expr:
    volatile_opt '(' STRING asm_out_opt ')'                         /* 541 */
    {
    auto io = Omb_yyget_YY64($4);
    $$ = Omb_YY63(Omb_Absyn_mk<Omb_Absyn_Asm_e>(Omb_yyget_YY32($1), Omb_yyget_String_tok($3), io->f0, io->f1, io->f2));
    }
  ;

volatile_opt:
    %empty                                                          /* 542 */
    { $$ = Omb_YY32(false); }
  | VOLATILE                                                        /* 543 */
    { $$ = Omb_YY32(true); }
  ;

asm_out_opt:
    %empty                                                          /* 544 */
    { $$ = Omb_YY64(Omb_new<Omb_Core_triple<list_t<Omb_Absyn_asmarg_t>, list_t<Omb_Absyn_asmarg_t>, list_t<string_t *>>>(static_cast<list_t<Omb_Absyn_asmarg_t>>(nullptr), static_cast<list_t<Omb_Absyn_asmarg_t>>(nullptr), static_cast<list_t<string_t *>>(nullptr))); }
  | ':' asm_in_opt                                                  /* 545 */
    {
    auto in = Omb_yyget_YY65($2);
    $$ = Omb_YY64(Omb_new<Omb_Core_triple<list_t<Omb_Absyn_asmarg_t>, list_t<Omb_Absyn_asmarg_t>, list_t<string_t *>>>(static_cast<list_t<Omb_Absyn_asmarg_t>>(nullptr), in->f0, in->f1));
    }
  | ':' asm_outlist asm_in_opt                                      /* 546 */
    {
    auto in = Omb_yyget_YY65($3);
    $$ = Omb_YY64(Omb_new<Omb_Core_triple<list_t<Omb_Absyn_asmarg_t>, list_t<Omb_Absyn_asmarg_t>, list_t<string_t *>>>(Omb_List_imp_rev(Omb_yyget_YY67($2)), in->f0, in->f1));
    }
  ;

asm_outlist:
    asm_io_elt                                                      /* 547 */
    { $$ = Omb_YY67(Omb_List_list(Omb_yyget_YY68($1))); }
  | asm_outlist ',' asm_io_elt                                      /* 548 */
    { $$ = Omb_YY67(Omb_List_cons(Omb_yyget_YY68($3), Omb_yyget_YY67($1))); }
  ;

asm_in_opt:
    %empty                                                          /* 549 */
    { $$ = Omb_YY65(Omb_new<Omb_Core_pair<list_t<Omb_Absyn_asmarg_t>, list_t<string_t *>>>(static_cast<list_t<Omb_Absyn_asmarg_t>>(nullptr), static_cast<list_t<string_t *>>(nullptr))); }
  | ':' asm_clobber_opt                                             /* 550 */
    { $$ = Omb_YY65(Omb_new<Omb_Core_pair<list_t<Omb_Absyn_asmarg_t>, list_t<string_t *>>>(static_cast<list_t<Omb_Absyn_asmarg_t>>(nullptr), Omb_yyget_YY66($2))); }
  | ':' asm_inlist asm_clobber_opt                                  /* 551 */
    { $$ = Omb_YY65(Omb_new<Omb_Core_pair<list_t<Omb_Absyn_asmarg_t>, list_t<string_t *>>>(Omb_List_imp_rev(Omb_yyget_YY67($2)), Omb_yyget_YY66($3))); }
  ;

asm_inlist:
    asm_io_elt                                                      /* 552 */
    { $$ = Omb_YY67(Omb_List_list(Omb_yyget_YY68($1))); }
  | asm_inlist ',' asm_io_elt                                       /* 553 */
    { $$ = Omb_YY67(Omb_List_cons(Omb_yyget_YY68($3), Omb_yyget_YY67($1))); }
  ;

asm_io_elt:
    STRING '(' expression ')'                                       /* 554 */
    { $$ = Omb_YY68(Omb_new<Omb_Core_pair<string_t, exp_t>>(Omb_yyget_String_tok($1), Omb_yyget_Exp_tok($3))); }
  ;

asm_clobber_opt:
    %empty                                                          /* 555 */
    { $$ = Omb_YY66(nullptr); }
  | ':'                                                             /* 556 */
    { $$ = Omb_YY66(nullptr); }
  | ':' asm_clobber_list                                            /* 557 */
    { $$ = Omb_YY66(Omb_List_imp_rev(Omb_yyget_YY66($2))); }
  ;

asm_clobber_list:
    STRING                                                          /* 558 */
    { $$ = Omb_YY66(Omb_List_list(Omb_new<string_t>(Omb_yyget_String_tok($1)))); }
  | asm_clobber_list ',' STRING                                     /* 559 */
    { $$ = Omb_YY66(Omb_List_cons(Omb_new<string_t>(Omb_yyget_String_tok($3)), Omb_yyget_YY66($1))); }
  ;

postfix_expression:
    primary_expression                                              /* 560 */
  | postfix_expression '[' expression ']'                           /* 561 */
    { $$ = Omb_Exp_tok(Omb_Parse_chain(Omb_Absyn_subscript_exp(Omb_yyget_Exp_tok($1), Omb_yyget_Exp_tok($3), Omb_Parse_seg(@1)))); }
  | postfix_expression '(' ')'                                      /* 562 */
    { $$ = Omb_Exp_tok(Omb_Absyn_unknowncall_exp(Omb_yyget_Exp_tok($1), nullptr, Omb_Parse_seg(@1))); }
  | postfix_expression '(' argument_expression_list ')'             /* 563 */
    { $$ = Omb_Exp_tok(Omb_Absyn_unknowncall_exp(Omb_yyget_Exp_tok($1), Omb_yyget_YY4($3), Omb_Parse_seg(@1))); }
  | postfix_expression '.' field_name                               /* 564 */
    { $$ = Omb_Exp_tok(Omb_Absyn_aggrmember_exp(Omb_yyget_Exp_tok($1), Omb_Parse_name(Omb_yyget_String_tok($3)), Omb_Parse_seg(@1))); }
  | postfix_expression PTR_OP field_name                            /* 565 */
    { $$ = Omb_Exp_tok(Omb_Absyn_aggrarrow_exp(Omb_yyget_Exp_tok($1), Omb_Parse_name(Omb_yyget_String_tok($3)), Omb_Parse_seg(@1))); }
  | postfix_expression INC_OP                                       /* 566 */
    { $$ = Omb_Exp_tok(Omb_Absyn_increment_exp(Omb_yyget_Exp_tok($1), Omb_Absyn_PostInc, Omb_Parse_seg(@1))); }
  | postfix_expression DEC_OP                                       /* 567 */
    { $$ = Omb_Exp_tok(Omb_Absyn_increment_exp(Omb_yyget_Exp_tok($1), Omb_Absyn_PostDec, Omb_Parse_seg(@1))); }
  | '(' type_name ')' '{' '}'                                       /* 568 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_CompoundLit_e>(Omb_yyget_YY38($2), static_cast<Omb_Absyn_dexps_t>(nullptr)), Omb_Parse_seg(@1))); }
  | '(' type_name ')' '{' initializer_list '}'                      /* 569 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_CompoundLit_e>(Omb_yyget_YY38($2), Omb_List_imp_rev(Omb_yyget_YY5($5))), Omb_Parse_seg(@1))); }
  | '(' type_name ')' '{' initializer_list ',' '}'                  /* 570 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_CompoundLit_e>(Omb_yyget_YY38($2), Omb_List_imp_rev(Omb_yyget_YY5($5))), Omb_Parse_seg(@1))); }
  ;

field_expression:
    field_name                                                      /* 571 */
    { $$ = Omb_YY3(Omb_List_list(Omb_Parse_field_designator(Omb_yyget_String_tok($1)))); }
  | INTEGER_CONSTANT                                                /* 572 */
    { $$ = Omb_YY3(Omb_List_list<designator_t>(Omb_Parse_tuple_field(Omb_Parse_cnst2uint(Omb_Parse_seg(@1), Omb_yyget_Int_tok($1))))); }
  | field_expression '.' field_name                                 /* 573 */
    { $$ = Omb_YY3(Omb_List_cons(Omb_Parse_field_designator(Omb_yyget_String_tok($3)), Omb_yyget_YY3($1))); }
  | field_expression '.' INTEGER_CONSTANT                           /* 574 */
    { $$ = Omb_YY3(Omb_List_cons<designator_t>(Omb_Parse_tuple_field(Omb_Parse_cnst2uint(Omb_Parse_seg(@3), Omb_yyget_Int_tok($3))), Omb_yyget_YY3($1))); }
  ;

primary_expression:
    qual_opt_identifier                                             /* 575 */
    { $$ = Omb_Exp_tok(Omb_Absyn_unknownid_exp(Omb_yyget_QualId_tok($1), Omb_Parse_seg(@1))); }
  | PRAGMA '(' IDENTIFIER ')'                                       /* 576 */
    { $$ = Omb_Exp_tok(Omb_Absyn_pragma_exp(Omb_yyget_String_tok($3), Omb_Parse_seg(@1))); }
  | constant                                                        /* 577 */
  | STRING                                                          /* 578 */
    { $$ = Omb_Exp_tok(Omb_Absyn_string_exp(Omb_yyget_String_tok($1), Omb_Parse_seg(@1))); }
  | WSTRING                                                         /* 579 */
    { $$ = Omb_Exp_tok(Omb_Absyn_wstring_exp(Omb_yyget_String_tok($1), Omb_Parse_seg(@1))); }
  | '(' expression ')'                                              /* 580 */
    { $$ = Omb_Exp_tok(Omb_yyget_Exp_tok($2)); }
  | primary_expression LEFT_RIGHT                                   /* 581 */
    { $$ = Omb_Exp_tok(Omb_Absyn_noinstantiate_exp(Omb_yyget_Exp_tok($1), Omb_Parse_seg(@1))); }
  | primary_expression '@' '<' type_name_list right_angle           /* 582 */
    { $$ = Omb_Exp_tok(Omb_Absyn_instantiate_exp(Omb_yyget_Exp_tok($1), Omb_List_imp_rev(Omb_yyget_YY41($4)), Omb_Parse_seg(@1))); }
  | qual_opt_identifier '{' type_params_opt initializer_list '}'    /* 583 */
    { $$ = Omb_Exp_tok(Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(Omb_yyget_QualId_tok($1), Omb_yyget_YY41($3), Omb_List_imp_rev(Omb_yyget_YY5($4)), static_cast<aggrdecl_t>(nullptr)), Omb_Parse_seg(@1))); }
  | '$' '(' argument_expression_list ')'                            /* 584 */
    { $$ = Omb_Exp_tok(Omb_Absyn_tuple_exp(Omb_yyget_YY4($3), Omb_Parse_seg(@1))); }
  | '(' '{' block_item_list '}' ')'                                 /* 585 */
    { $$ = Omb_Exp_tok(Omb_Absyn_stmt_exp(Omb_yyget_Stmt_tok($3), Omb_Parse_seg(@1))); }
  ;

argument_expression_list:
    argument_expression_list0                                       /* 586 */
    { $$ = Omb_YY4(Omb_List_imp_rev(Omb_yyget_YY4($1))); }
  ;

argument_expression_list0:
    assignment_expression                                           /* 587 */
    { $$ = Omb_YY4(Omb_List_list(Omb_yyget_Exp_tok($1))); }
  | argument_expression_list0 ',' assignment_expression             /* 588 */
    { $$ = Omb_YY4(Omb_List_cons(Omb_yyget_Exp_tok($3), Omb_yyget_YY4($1))); }
  ;

constant:
    INTEGER_CONSTANT                                                /* 589 */
    { $$ = Omb_Exp_tok(Omb_Absyn_const_exp(Omb_yyget_Int_tok($1), Omb_Parse_seg(@1))); }
  | CHARACTER_CONSTANT                                              /* 590 */
    { $$ = Omb_Exp_tok(Omb_Absyn_char_exp(Omb_yyget_Char_tok($1), Omb_Parse_seg(@1))); }
  | WCHARACTER_CONSTANT                                             /* 591 */
    { $$ = Omb_Exp_tok(Omb_Absyn_wchar_exp(Omb_yyget_String_tok($1), Omb_Parse_seg(@1))); }
  | NULL_kw                                                         /* 592 */
    { $$ = Omb_Exp_tok(Omb_Absyn_null_exp(Omb_Parse_seg(@1))); }
  | FLOATING_CONSTANT                                               /* 593 */
    { $$ = Omb_Exp_tok(Omb_Absyn_float_exp(Omb_yyget_String_tok($1), Omb_Parse_float_kind(Omb_yyget_String_tok($1)), Omb_Parse_seg(@1))); }
  ;

qual_opt_identifier:
    IDENTIFIER                                                      /* 594 */
    { $$ = Omb_QualId_tok(Omb_Parse_rel_qvar(Omb_Parse_name(Omb_yyget_String_tok($1)))); }
  | QUAL_IDENTIFIER                                                 /* 595 */
  ;

qual_opt_typedef:
    TYPEDEF_NAME                                                    /* 596 */
    { $$ = Omb_QualId_tok(Omb_Parse_rel_qvar(Omb_Parse_name(Omb_yyget_String_tok($1)))); }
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
    {
    /* ">>" closes two type-argument lists: the second '>' is scanned again.
       No lookahead has been read past it, as this is a default reduction. */
    if (yylexbuf != nullptr) yylexbuf->lex_curr_pos -= 1;
    }
  ;

/* ---- Constraint files -------------------------------------------------- */

all_constraints:
    %empty                                                          /* 604 */
    { $$ = Omb_YY71(nullptr); }
  | TYPE_VAR STRING ',' STRING '(' constraint_list_opt ')' all_constraints /* 605 */
    {
    type_t cv = Omb_Parse_typevar2cvar(Omb_yyget_String_tok($1));
    bool fat = Omb_strcmp(Omb_yyget_String_tok($4), Omb_lit("true")) == 0;
    Omb_Parse_assign_cvar_pos(Omb_yyget_String_tok($2), fat, cv);
    $$ = Omb_YY71(Omb_List_cons(Omb_new<Omb_Core_pair<type_t, list_t<constraint_t>>>(cv, Omb_yyget_YY72($6)), Omb_yyget_YY71($8)));
    }
  ;

constraint_list_opt:
    %empty                                                          /* 606 */
    { $$ = Omb_YY72(nullptr); }
  | constraint_list                                                 /* 607 */
  ;

constraint_list:
    constraint                                                      /* 608 */
    { $$ = Omb_YY72(Omb_List_list(Omb_yyget_YY73($1))); }
  | constraint ';' constraint_list                                  /* 609 */
    { $$ = Omb_YY72(Omb_List_cons(Omb_yyget_YY73($1), Omb_yyget_YY72($3))); }
  ;

tvar_or_string:
    TYPE_VAR                                                        /* 610 */
    { $$ = Omb_YY45(Omb_Parse_typevar2cvar(Omb_yyget_String_tok($1))); }
  | STRING                                                          /* 611 */
    { $$ = Omb_YY45(Omb_Parse_str2type(Omb_Parse_seg(@1), Omb_yyget_String_tok($1))); }
  ;

constraint:
    STRING '!' '(' constraint ')'                                   /* 612 */
    { $$ = Omb_YY73(Omb_SolverIf_add_location(Omb_yyget_String_tok($1), Omb_SolverIf_check_constraint(Omb_yyget_YY73($4)))); }
  | STRING '^' '(' c_op ',' tvar_or_string ',' tvar_or_string ')'   /* 613 */
    { $$ = Omb_YY73(Omb_SolverIf_add_location(Omb_yyget_String_tok($1), Omb_Parse_comparison_constraint(Omb_yyget_YY70($4), Omb_yyget_YY45($6), Omb_yyget_YY45($8)))); }
  | STRING '?' '(' tvar_or_string ',' tvar_or_string ')'            /* 614 */
    { $$ = Omb_YY73(Omb_SolverIf_add_location(Omb_yyget_String_tok($1), Omb_SolverIf_cond_equality_constraint(Omb_List_list(Omb_yyget_YY45($4)), Omb_List_list(Omb_yyget_YY45($6))))); }
  | STRING '=' '(' tvar_or_string ',' tvar_or_string ')'            /* 615 */
    { $$ = Omb_YY73(Omb_SolverIf_add_location(Omb_yyget_String_tok($1), Omb_SolverIf_equality_constraint(Omb_yyget_YY45($4), Omb_yyget_YY45($6)))); }
  | STRING '<' '(' tvar_or_string ',' tvar_or_string ')'            /* 616 */
    { $$ = Omb_YY73(Omb_SolverIf_add_location(Omb_yyget_String_tok($1), Omb_SolverIf_inclusion_constraint(Omb_yyget_YY45($4), Omb_yyget_YY45($6)))); }
  | STRING '>' '(' constraint ',' constraint ')'                    /* 617 */
    { $$ = Omb_YY73(Omb_SolverIf_add_location(Omb_yyget_String_tok($1), Omb_SolverIf_implication_constraint(Omb_yyget_YY73($4), Omb_yyget_YY73($6)))); }
  | STRING '+' '(' c_op ',' constraint ',' constraint ')'           /* 618 */
    { $$ = Omb_YY73(Omb_SolverIf_add_location(Omb_yyget_String_tok($1), Omb_Parse_composite_constraint(Omb_yyget_YY70($4), Omb_yyget_YY73($6), Omb_yyget_YY73($8)))); }
  ;

c_op:
    'A'                                                             /* 619 */
    { $$ = Omb_YY70(Omb_Parse_A_op); }
  | 'V'                                                             /* 620 */
    { $$ = Omb_YY70(Omb_Parse_V_op); }
  | '!'                                                             /* 621 */
    { $$ = Omb_YY70(Omb_Parse_Ex_op); }
  | '='                                                             /* 622 */
    { $$ = Omb_YY70(Omb_Parse_Eq_op); }
  | '<'                                                             /* 623 */
    { $$ = Omb_YY70(Omb_Parse_Lt_op); }
  ;

%%
