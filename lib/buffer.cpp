// Text buffers: appends that grow the owned storage by doubling, and hand-over of the finished text.
#include "buffer.h"

#include <gc/gc.h>

#include <climits>
#include <cstring>

#include "string.h"

namespace {

// Fresh storage for a capacity of n bytes: n + 1 zero bytes, unique.
string_t new_storage(long long n) {
  if (n < 0 || n >= INT_MAX) throw Omb_Bad_alloc();
  return Omb_Core_rqnew_string(Omb_Core_heap_region, Omb_Core_unique_qual, static_cast<unsigned>(n + 1));
}

// Frees a unique string. Only the start of a collected object is given back;
// anything else (a literal, a region's memory) is left alone.
void free_unique(string_t s) {
  if (s.base != nullptr && GC_base(s.base) == s.base) GC_FREE(s.base);
}

// Grows b so that position + more bytes fit, and returns the storage that the
// growth replaced and that must now be freed (null when there is none). The
// caller frees it only after copying, since the bytes it appends may come from
// that very storage (a buffer appended to itself).
string_t grow(buffer_t b, long long more) {
  long long want = static_cast<long long>(b->position) + more;
  long long c = b->length <= 0 ? 1 : b->length;
  while (c < want) c *= 2;
  string_t fresh = new_storage(c);
  // The used bytes are copied as strncpy copies them: bytes after a NUL become NULs.
  if (b->length != 0) Omb_strncpy(fresh, b->storage, static_cast<std::size_t>(b->position));
  string_t old = b->storage, to_free{};
  if (b->initial_storage.is_null())
    b->initial_storage = old;
  else
    to_free = old;
  b->storage = fresh;
  b->length = static_cast<int>(c);
  return to_free;
}

}  // namespace

buffer_t Omb_Buffer_create(unsigned n) {
  string_t storage = n == 0 ? string_t{} : new_storage(n);
  return Omb_new<Omb_Buffer_t>(storage, 0, static_cast<int>(n), string_t{});
}

string_t Omb_Buffer_contents(buffer_t b) {
  Omb_check_null(b);
  if (b->storage.is_null()) return {};
  return Omb_substring(b->storage, 0, static_cast<std::size_t>(b->position));
}

string_t Omb_Buffer_extract(buffer_t b) {
  Omb_check_null(b);
  if (b->storage.is_null()) throw Omb_Array_bounds();
  b->storage[b->position] = 0;
  string_t s = b->storage;
  b->storage = {};
  b->position = 0;
  b->length = 0;
  return s;
}

bool Omb_Buffer_restore(buffer_t b, string_t s) {
  Omb_check_null(b);
  if (!b->storage.is_null()) {
    // The buffer's own storage offered back is kept, not freed under it.
    if (s.base != b->storage.base && s.base != b->initial_storage.base) free_unique(s);
    return false;
  }
  std::size_t len = Omb_strlen(s), size = s.size();
  // An unterminated string keeps its last byte for the NUL that extract writes.
  if (len == size && size > 0) len = size - 1;
  if (len > static_cast<std::size_t>(INT_MAX)) throw Omb_Bad_alloc();
  b->storage = s;
  b->position = 0;
  b->length = static_cast<int>(len);
  return true;
}

int Omb_Buffer_length(buffer_t b) { return Omb_check_null(b)->position; }

void Omb_Buffer_clear(buffer_t b) { Omb_check_null(b)->position = 0; }

void Omb_Buffer_reset(buffer_t b) {
  Omb_check_null(b);
  b->position = 0;
  if (!b->initial_storage.is_null()) {
    free_unique(b->storage);
    b->storage = b->initial_storage;
    // A set-aside storage of bound 0 (a restored empty string) has capacity 0, never less.
    int bound = static_cast<int>(b->storage.size());
    b->length = bound > 0 ? bound - 1 : 0;
    b->initial_storage = {};
  }
}

void Omb_Buffer_resize(buffer_t b, int more) { free_unique(grow(Omb_check_null(b), more)); }

void Omb_Buffer_add_char(buffer_t b, char c) {
  Omb_check_null(b);
  string_t to_free{};
  if (b->position >= b->length) to_free = grow(b, 1);
  b->storage[b->position] = c;
  b->position++;
  free_unique(to_free);
}

void Omb_Buffer_add_substring(buffer_t b, string_t s, int offset, int count) {
  Omb_check_null(b);
  if (offset < 0 || count < 0 || s.size() < static_cast<std::size_t>(offset) + static_cast<std::size_t>(count))
    throw Omb_Core_Invalid_argument(Omb_lit("Buffer::add_substring"));
  string_t to_free{};
  if (static_cast<long long>(b->length) < static_cast<long long>(b->position) + count) to_free = grow(b, count);
  if (count > 0) {
    char *dest = b->storage.check(static_cast<std::size_t>(b->position) + count) + b->position;
    std::memmove(dest, s.curr + offset, static_cast<std::size_t>(count));
  }
  b->position += count;
  free_unique(to_free);
}

void Omb_Buffer_add_string(buffer_t b, string_t s) {
  Omb_check_null(b);
  std::size_t len = Omb_strlen(s);
  if (len > static_cast<std::size_t>(INT_MAX)) throw Omb_Bad_alloc();
  int count = static_cast<int>(len);
  string_t to_free{};
  if (static_cast<long long>(b->length) < static_cast<long long>(b->position) + count) to_free = grow(b, count);
  if (count > 0) {
    char *dest = b->storage.check(static_cast<std::size_t>(b->position) + count) + b->position;
    std::memmove(dest, s.curr, len);
  }
  b->position += count;
  free_unique(to_free);
}

void Omb_Buffer_add_buffer(buffer_t b, buffer_t b2) {
  Omb_check_null(b2);
  Omb_Buffer_add_substring(b, b2->storage, 0, b2->position);
}
