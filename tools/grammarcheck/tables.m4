                                                            -*- Autoconf -*-
# Tables skeleton: writes the automaton's tables, the prologue code and the rule actions as plain text for grammarcheck.

# The file this skeleton writes is read by tools/grammarcheck, which renumbers
# the rules, checks the automaton and writes the C++ sources of the parser.
# Sections: "name: value..." lines for the sizes, "begin NAME" ... "end" for
# the tables (numbers or C string literals separated by commas), "begin code"
# for the prologue, and one "%%rule N" ... "%%end" block per action, N being
# Bison's own table number of the rule.

m4_include(b4_skeletonsdir/[c.m4])

# Locations are always kept (the driver's entries carry them); using @k in an
# action sets the variable, which counts as used here.
b4_percent_define_ifdef([[locations]], [])

# Inside an action, $$ and @$ are the result of the reduction, $k and @k the
# k-th entry of the right-hand side, counted from the entry below the top.
m4_define([b4_lhs_value], [(yyval)])
m4_define([b4_rhs_value], [(yyvsp@{b4_subtract([$2], [$1])@})])
m4_define([b4_lhs_location], [(yyloc)])
m4_define([b4_rhs_location], [(yylsp@{b4_subtract([$2], [$1])@})])

m4_define([b4_case],
[%%rule $1
$2
%%end
])

b4_output_begin([b4_parser_file_name])[
tokens: ]b4_tokens_number[
nterms: ]b4_nterms_number[
rules: ]b4_rules_number[
states: ]b4_states_number[
final: ]b4_final_state_number[
last: ]b4_last[
code_max: ]b4_code_max[
pact_ninf: ]b4_pact_ninf[
table_ninf: ]b4_table_ninf[
begin translate
]b4_translate[
end
begin tname
]b4_tname[
end
begin r1
]b4_r1[
end
begin r2
]b4_r2[
end
begin defact
]b4_defact[
end
begin pact
]b4_pact[
end
begin defgoto
]b4_defgoto[
end
begin pgoto
]b4_pgoto[
end
begin table
]b4_table[
end
begin check
]b4_check[
end
begin code
]b4_user_pre_prologue[
]b4_percent_code_get([[requires]])[
]b4_percent_code_get([[provides]])[
]b4_percent_code_get[
]b4_user_post_prologue[
end
begin actions
]b4_user_actions[
end
]b4_output_end
