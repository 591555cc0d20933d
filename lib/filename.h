// File names: plain strings with "/" as the separator, scanned over their whole bound.
#pragma once

#include "core.h"

// The directory, "/" and the name joined, in a new heap string.
string_t Omb_Filename_concat(string_t dir, string_t name);
// The part before the last "." anywhere in the name (a dot of a directory
// counts); Omb_Core_Invalid_argument ("chop_extension") when there is none.
string_t Omb_Filename_chop_extension(string_t name);
// The part before the last "/"; a new string of bound 0 when there is none.
string_t Omb_Filename_dirname(string_t name);
// The part after the last "/" up to the end of the bound; the whole name when there is none.
string_t Omb_Filename_basename(string_t name);
// Whether the name ends with the suffix, the bounds compared from their last
// bytes (so the NULs of two literals are compared too).
bool Omb_Filename_check_suffix(string_t name, string_t suffix);
// Backslashes become "/"; a drive-letter name "C:..." becomes "//C...".
string_t Omb_Filename_gnuify(string_t name);
