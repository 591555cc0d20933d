// Parse-error messages: the hand-written messages chosen by parser state and token (the table is generated at build time from parse_errors.def).
#pragma once

// One entry: a state of the automaton, a token code (-1 for any token) and the message.
struct Omb_ParseErrors_entry {
  int state;
  int token;
  const char *msg;
};

// The entries in the order they are searched.
extern const int Omb_ParseErrors_msg_count;
extern const Omb_ParseErrors_entry Omb_ParseErrors_msg_table[];
