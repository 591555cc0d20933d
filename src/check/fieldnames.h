// Field names seen: the sets the duplicate checks of members, fields and enumerators add each declared name to.
#pragma once

#include "absyn.h"
#include "hashtable.h"
#include "list.h"

// The names seen so far, compared by their text. A short declaration keeps
// them in a list; from the sixteenth name on they are kept in a hash table
// instead, so that a declaration of n names is checked in time linear in n.
struct Omb_Fieldnames_Set {
  region_t region;                // where the list and the table live
  list_t<var_t> names;            // the names added before the table, latest first
  int count;                      // the length of names
  hashtable_t<var_t, int> table;  // NULL until count reaches the threshold
};

// An empty set whose cells live in r.
Omb_Fieldnames_Set Omb_Fieldnames_empty(region_t r);
// Whether a name of the same text has been added.
bool Omb_Fieldnames_member(const Omb_Fieldnames_Set &s, var_t name);
// Adds name (again, if it is there already).
void Omb_Fieldnames_add(Omb_Fieldnames_Set &s, var_t name);
