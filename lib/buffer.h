// Text buffers: growable text that owns its storage, doubling it when it runs out.
#pragma once

#include "core.h"

// A buffer. The storage holds length + 1 zero-filled bytes, one more than the
// capacity, so that a NUL always fits after the text; it is null for a buffer
// created with capacity 0 before anything is added, and after an extract.
struct Omb_Buffer_t {
  string_t storage;          // the current storage, owned by the buffer
  int position;              // bytes used, from the start of the storage
  int length;                // the capacity
  string_t initial_storage;  // the creation storage, set aside at the first growth; null until then
};
using buffer_t = Omb_Buffer_t *;

// Creation and taking the text out.
// A new buffer of capacity n (no storage when n is 0).
buffer_t Omb_Buffer_create(unsigned n);
// A new heap string of bound position + 1 holding the used bytes and a NUL;
// null when b has no storage. b is unchanged.
string_t Omb_Buffer_contents(buffer_t b);
// Hands the storage, NUL-terminated after the used bytes, to the caller and
// leaves b with no storage, position 0 and length 0. Needs storage (Omb_Array_bounds).
string_t Omb_Buffer_extract(buffer_t b);
// Installs the unique string s as the storage of a buffer that has none
// (position 0, length its content length) and answers true; otherwise frees s
// and answers false.
bool Omb_Buffer_restore(buffer_t b, string_t s);

// Size and reuse.
// The bytes used.
int Omb_Buffer_length(buffer_t b);
// Forgets the text; storage and capacity stay.
void Omb_Buffer_clear(buffer_t b);
// Forgets the text and returns to the creation storage when it was set aside.
void Omb_Buffer_reset(buffer_t b);
// Grows the storage, doubling the capacity, until position + more bytes fit.
void Omb_Buffer_resize(buffer_t b, int more);

// Appending.
void Omb_Buffer_add_char(buffer_t b, char c);
// Appends the count bytes of s from offset, NULs included. Invalid_argument
// ("Buffer::add_substring"), with b unchanged, when s has fewer.
void Omb_Buffer_add_substring(buffer_t b, string_t s, int offset, int count);
// Appends s's content.
void Omb_Buffer_add_string(buffer_t b, string_t s);
// Appends the used bytes of b2.
void Omb_Buffer_add_buffer(buffer_t b, buffer_t b2);
