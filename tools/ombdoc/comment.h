// Documentation-comment scanner: the "/** " and "/*** " comments of a source file with their offsets.
#pragma once

#include "core.h"
#include "lexing.h"

// A documentation comment: kind 0 documents a declaration, kind 1 stands free;
// text is the comment without its opening and its closing "*/".
struct Omb_Comment {
  int kind;
  string_t text;
};
using comment_t = Omb_Comment *;

// One result: the offset of the comment's first character in the file, and the comment.
using comment_at_t = Omb_Core_pair<int, comment_t> *;

// The next documentation comment of lb, or null at end of input.
comment_at_t Omb_token(lexbuf_t lb);
// Runs the scanner from a start state and performs the action of its match.
comment_at_t Omb_token_rec(lexbuf_t lb, int state);
