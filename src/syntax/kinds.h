// Kinds: the shared kind records and options, conversions and display, the kind order and the union-find on kind bounds.
#pragma once

#include "absyn.h"

// ---------------------------------------------------------------------------
// Shared kind records (compared by identity) and their shared options

extern kind_t Omb_Kinds_ak, Omb_Kinds_mk, Omb_Kinds_bk, Omb_Kinds_ek, Omb_Kinds_ik, Omb_Kinds_boolk, Omb_Kinds_ptrbk,
    Omb_Kinds_aqk;
extern kind_t Omb_Kinds_ak_uhint, Omb_Kinds_ak_rchint, Omb_Kinds_ak_rhint;
extern kind_t Omb_Kinds_mk_uhint, Omb_Kinds_mk_rchint, Omb_Kinds_mk_rhint;
extern kind_t Omb_Kinds_bk_uhint, Omb_Kinds_bk_rchint, Omb_Kinds_bk_rhint;

extern opt_t<kind_t> Omb_Kinds_ako, Omb_Kinds_mko, Omb_Kinds_bko, Omb_Kinds_eko, Omb_Kinds_iko, Omb_Kinds_boolko,
    Omb_Kinds_ptrbko, Omb_Kinds_aqko;
extern opt_t<kind_t> Omb_Kinds_ak_uhinto, Omb_Kinds_ak_rchinto, Omb_Kinds_ak_rhinto;
extern opt_t<kind_t> Omb_Kinds_mk_uhinto, Omb_Kinds_mk_rchinto, Omb_Kinds_mk_rhinto;
extern opt_t<kind_t> Omb_Kinds_bk_uhinto, Omb_Kinds_bk_rchinto, Omb_Kinds_bk_rhinto;

// ---------------------------------------------------------------------------
// Conversions and display

opt_t<kind_t> Omb_Kinds_kind_to_opt(kind_t k);
kindbound_t Omb_Kinds_kind_to_bound(kind_t k);
opt_t<kindbound_t> Omb_Kinds_kind_to_bound_opt(kind_t k);
// The kind that letters written in source denote; deprecated forms warn, bad ones are errors.
kind_t Omb_Kinds_id_to_kind(string_t s, seg_t loc);
string_t Omb_Kinds_kind2string(kind_t k);

// ---------------------------------------------------------------------------
// Kind bounds

kindbound_t Omb_Kinds_compress_kb(kindbound_t kb);
kind_t Omb_Kinds_force_kb(kindbound_t kb);
kindbound_t Omb_Kinds_copy_kindbound(kindbound_t kb);
bool Omb_Kinds_constrain_kinds(kindbound_t b1, kindbound_t b2);

// ---------------------------------------------------------------------------
// Order and type variables

bool Omb_Kinds_kind_leq(kind_t a, kind_t b);
bool Omb_Kinds_kind_eq(kind_t a, kind_t b);
kind_t Omb_Kinds_tvar_kind(tvar_t tv, kind_t def);
kind_t Omb_Kinds_tvar_kind_opt(tvar_t tv);
Omb_Core_pair<tvar_t, kindbound_t> Omb_Kinds_swap_kind(type_t t, kindbound_t kb);
aqualtype_t Omb_Kinds_consistent_aliashint(seg_t loc, kindbound_t kb, aqualtype_t q);
