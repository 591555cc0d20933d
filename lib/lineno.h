// Lineno: offsets in a file resolved, through its line markers, to logical file, line, line text and column.
#pragma once

#include "core.h"
#include "file.h"
#include "lexing.h"
#include "lineno_lex.h"

// ---------------------------------------------------------------------------
// Types

// A resolved position, filled in place.
struct Omb_Lineno_Pos {
  string_t logical_file;  // the name the last marker before the line gives, or the file read
  string_t line;          // the whole line holding the offset, its line end included
  int line_no;            // its logical line number
  int col;                // the offset's distance from the line's start, never negative
};
using lineno_pos_t = Omb_Lineno_Pos *;

// A place to resolve: an offset and the record that receives its position.
using Omb_Lineno_place_t = Omb_Core_pair<int, lineno_pos_t> *;

// A parsed line marker.
struct Omb_Lineno_Linedef {
  string_t fname;
  int line;
};

// The scanner's tokens: each covers one whole line, its line end included.
inline constexpr int Omb_Lineno_NEXTLINE = 0;  // an ordinary line
inline constexpr int Omb_Lineno_LINEDEF = 1;   // "#", blanks, a digit: a line marker
inline constexpr int Omb_Lineno_END = 2;       // end of input, with a last line that has no line end

// ---------------------------------------------------------------------------
// The line scanner (its engine and tables are generated from lineno.rules)

int Omb_Lineno_token(lexbuf_t lb);
int Omb_Lineno_token_rec(lexbuf_t lb, int state);

// ---------------------------------------------------------------------------
// Resolving offsets

// The marker's number and quoted name (its escapes undone as in a C string,
// so that \" and \\ stand for a quote and a backslash), or null when it has
// no digit run or no quoted name.
Omb_Lineno_Linedef *Omb_Lineno_parse_linedef(string_t line);
// Orders places by offset.
int Omb_Lineno_place_cmp(Omb_Lineno_place_t a, Omb_Lineno_place_t b);
// Fills every place's record in one pass over the file; the list is not reordered.
void Omb_Lineno_poss_of_abss(string_t filename, list_t<Omb_Lineno_place_t> places);
// The position of one offset, in a new record.
lineno_pos_t Omb_Lineno_pos_of_abs(string_t filename, int abs);

// The logical file and line of an offset, as Omb_Lineno_poss_of_abss gives
// them, without the line's text and column.
struct Omb_Lineno_Line {
  string_t logical_file;  // shared by all offsets after one marker: compared, never changed
  int line_no;
};
// The logical file and line of each of the n offsets, out[i] for offsets[i],
// in one pass over the file; out is collected memory (it holds the names).
// Nothing is copied per offset and the lines are split without the scanner,
// so that resolving every declaration of a large file costs little.
void Omb_Lineno_lines_of_abss(string_t filename, const int *offsets, std::size_t n, Omb_Lineno_Line *out);

// The logical file and line of offsets given one at a time, each as
// Omb_Lineno_lines_of_abss gives it: offsets in rising order cost one pass
// over the file, read from the first one on; a smaller offset than the one
// before reads it again from its start. The cursor holds collected
// pointers, so it lives where the collector looks (the stack, static data).
class Omb_Lineno_Line_cursor {
 public:
  explicit Omb_Lineno_Line_cursor(string_t filename) : filename_(filename) {}
  ~Omb_Lineno_Line_cursor() { close(false); }
  Omb_Lineno_Line_cursor(const Omb_Lineno_Line_cursor &) = delete;
  Omb_Lineno_Line_cursor &operator=(const Omb_Lineno_Line_cursor &) = delete;

  Omb_Lineno_Line line_of(int offset);
  // Closes the file, raising Omb_FileCloseError when that fails; the next
  // offset reads it again.
  void finish() { close(true); }

 private:
  class Reader;
  void open();
  void close(bool checked);

  string_t filename_;
  file_t file_ = nullptr;
  Reader *reader_ = nullptr;  // plain memory: it holds no collected pointers
  string_t source_;           // the numbering of the line after the one read
  int line_ = 1;
  long long end_ = 0;                     // the offset past the line read last
  bool read_ = false;                     // whether a line was read: at_ then numbers it
  bool last_ = false;                     // whether that line is the last of the file
  std::size_t at_len_ = 0;                // its length
  Omb_Lineno_Linedef *marker_ = nullptr;  // its marker, or null
  Omb_Lineno_Line at_{};                  // its numbering
};

// A file read under another name: while set, resolving offsets in the file
// `name` reads `path` instead, and the offsets before its first marker still
// belong to `name`. The documentation tool keeps preprocessed text in a
// private file while its messages name it as the input's own ".omp".
void Omb_Lineno_redirect(string_t name, string_t path);
// Ends the redirection.
void Omb_Lineno_redirect_end();
// How the redirected path is opened for reading: null for Omb_file_open; a
// driver whose file is still being written sets a stream that waits at its
// end for the rest. It fails as Omb_file_open does.
extern file_t (*Omb_Lineno_open_redirected)(string_t path);
