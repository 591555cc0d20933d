// Position: source locations as offsets in the current source file, rendered as file and line on demand; error records.
#pragma once

#include "core.h"
#include "lineno.h"

// ---------------------------------------------------------------------------
// Types

// A location: the character offset in the current source file (0 also means none).
using seg_t = int;

// A location record: the source it was made in and its offset.
struct Omb_Position_Loc {
  string_t source;
  int offset;
};

// An error record of the diagnostics.
struct Omb_Position_Error {
  string_t source;  // the current source when the error was made
  seg_t seg;
  string_t desc;
};
using err_t = Omb_Position_Error *;

// The file whose offsets locations are; initially "".
extern string_t Omb_Position_source;
// Not 0: locations render as "file:line"; 0: as "file:(line:column)".
extern int Omb_Position_use_gcc_style_location;

// ---------------------------------------------------------------------------
// Locations as numbers

seg_t Omb_Position_loc_to_seg(int offset);
Omb_Position_Loc *Omb_Position_seg_to_loc(seg_t s);
// s1 when it is a location, else s2.
seg_t Omb_Position_segment_join(seg_t s1, seg_t s2);
bool Omb_Position_segment_equals(seg_t s1, seg_t s2);

// ---------------------------------------------------------------------------
// The current source

void Omb_Position_reset_position(string_t filename);
void Omb_Position_set_position_file(string_t filename);
string_t Omb_Position_get_position_file();

// ---------------------------------------------------------------------------
// Rendering (each rendering reads the current source again through its markers)

string_t Omb_Position_string_of_loc(Omb_Position_Loc *loc);
string_t Omb_Position_string_of_segment(seg_t s);
// The renderings, in the reverse order of segs.
list_t<string_t *> Omb_Position_strings_of_segments(list_t<seg_t> segs);
string_t Omb_Position_string_of_pos_pr(lineno_pos_t pos);
lineno_pos_t Omb_Position_new_pos();
// "\n#line N \"file\"\n" for the location; null when there is no current source.
string_t Omb_Position_get_line_directive(seg_t s);

// ---------------------------------------------------------------------------
// Error records

err_t Omb_Position_mk_err(seg_t s, string_t desc);
seg_t Omb_Position_get_seg(err_t e);
string_t Omb_Position_get_desc(err_t e);
