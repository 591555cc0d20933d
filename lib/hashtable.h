// Hash tables: mutable chained maps with caller-given hash and compare; newest entry first, growth to 2n+1 buckets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core.h"
#include "file.h"

// ---------------------------------------------------------------------------
// Types

// An entry: one per insertion, never shared between tables.
template <class K, class V>
struct Omb_Hashtable_Cell {
  K key;
  V value;
  Omb_Hashtable_Cell *next;
};

// A bucket: its chain's length and its newest cell.
template <class K, class V>
struct Omb_Hashtable_Bucket {
  unsigned length;
  Omb_Hashtable_Cell<K, V> *cells;
};

template <class K, class V>
struct Omb_Hashtable_Table {
  region_t region;       // where the table, its buckets and its cells live
  int (*compare)(K, K);  // 0 means the same key
  int (*hash)(K);        // read as unsigned when a bucket is chosen
  unsigned max_len;      // a bucket longer than this makes the table grow
  Omb_bounded<Omb_Hashtable_Bucket<K, V>> buckets;
  // A table made by Omb_Hashtable_create_large counts its entries and grows
  // with the count as well; the others have counted false and grow only by
  // the length of a bucket.
  bool counted = false;
  std::size_t count = 0;  // of the entries, when counted
};
template <class K, class V>
using hashtable_t = Omb_Hashtable_Table<K, V> *;

template <class T>
using Omb_Hashtable_nd = std::type_identity_t<T>;

namespace Omb_Hashtable_detail {

template <class K, class V>
Omb_bounded<Omb_Hashtable_Bucket<K, V>> new_buckets(region_t r, std::size_t n) {
  auto *p = static_cast<Omb_Hashtable_Bucket<K, V> *>(Omb_Region_malloc(r, n * sizeof(Omb_Hashtable_Bucket<K, V>)));
  return Omb_bounded<Omb_Hashtable_Bucket<K, V>>::of(p, n);
}

// The bucket of a hash value: its unsigned 32-bit remainder.
inline std::size_t bucket_of(int h, std::size_t n) {
  return static_cast<std::size_t>(static_cast<unsigned>(h) % static_cast<unsigned>(n));
}

// The first cell of bucket i, newest first, that matches.
template <class K, class V, class M>
Omb_Hashtable_Cell<K, V> *find(hashtable_t<K, V> t, std::size_t i, M matches) {
  for (auto *c = t->buckets[i].cells; c; c = c->next)
    if (matches(c)) return c;
  return nullptr;
}

template <class K, class V>
Omb_Hashtable_Cell<K, V> *find_key(hashtable_t<K, V> t, K key) {
  std::size_t i = bucket_of(t->hash(key), t->buckets.size());
  return find(t, i, [&](Omb_Hashtable_Cell<K, V> *c) { return t->compare(c->key, key) == 0; });
}

// Writes the NUL-terminated text to the file.
void put_text(file_t f, const char *s);

// Prints bucket lengths and their shares on standard error.
void print_hist(Omb_bounded<int> lengths);

}  // namespace Omb_Hashtable_detail

// ---------------------------------------------------------------------------
// Creation

// A table of n empty buckets in r; n must be at least 1.
template <class K, class V>
hashtable_t<K, V> Omb_Hashtable_rcreate(region_t r, int n, int (*compare)(K, K), Omb_Hashtable_nd<int (*)(K)> hash) {
  if (n < 1) throw Omb_Core_Invalid_argument(Omb_lit("Hashtable::create: size must be positive"));
  auto b = Omb_Hashtable_detail::new_buckets<K, V>(r, static_cast<std::size_t>(n));
  return Omb_rnew<Omb_Hashtable_Table<K, V>>(r, r, compare, hash, 3u, b);
}
template <class K, class V>
hashtable_t<K, V> Omb_Hashtable_create(int n, int (*compare)(K, K), Omb_Hashtable_nd<int (*)(K)> hash) {
  return Omb_Hashtable_rcreate<K, V>(Omb_Core_heap_region, n, compare, hash);
}

// A table for as many entries as the program has names, declarations or
// statements. By the length of a bucket alone a table grows when one bucket
// passes twice the longest bucket of its last growth, a limit each growth
// doubles: 200,000 names entered one after another end in 15,871 buckets, a
// dozen names to a bucket, and every lookup walks that many cells. This one
// also grows, in the same way, when an insertion leaves more than two
// entries per bucket.
template <class K, class V>
hashtable_t<K, V> Omb_Hashtable_rcreate_large(region_t r, int n, int (*compare)(K, K),
                                              Omb_Hashtable_nd<int (*)(K)> hash) {
  hashtable_t<K, V> t = Omb_Hashtable_rcreate<K, V>(r, n, compare, hash);
  t->counted = true;
  return t;
}
template <class K, class V>
hashtable_t<K, V> Omb_Hashtable_create_large(int n, int (*compare)(K, K), Omb_Hashtable_nd<int (*)(K)> hash) {
  return Omb_Hashtable_rcreate_large<K, V>(Omb_Core_heap_region, n, compare, hash);
}

template <class K, class V>
int Omb_Hashtable_num_buckets(hashtable_t<K, V> t) {
  return static_cast<int>(t->buckets.size());
}

// ---------------------------------------------------------------------------
// Growth

// Reverses a chain in place; answers its new first cell.
template <class K, class V>
Omb_Hashtable_Cell<K, V> *Omb_Hashtable_rev_cells(Omb_Hashtable_Cell<K, V> *c) {
  Omb_Hashtable_Cell<K, V> *prev = nullptr;
  while (c) {
    Omb_Hashtable_Cell<K, V> *next = c->next;
    c->next = prev;
    prev = c;
    c = next;
  }
  return prev;
}

// Re-enters the cells of a chain, in chain order, as new cells at the front of
// their buckets in tab.
template <class K, class V>
void Omb_Hashtable_insert_bucket(region_t r, Omb_bounded<Omb_Hashtable_Bucket<K, V>> tab, int (*hash)(K),
                                 Omb_Hashtable_Cell<K, V> *c) {
  for (; c; c = c->next) {
    std::size_t i = Omb_Hashtable_detail::bucket_of(hash(c->key), tab.size());
    auto &b = tab[i];
    b.cells = Omb_rnew<Omb_Hashtable_Cell<K, V>>(r, c->key, c->value, b.cells);
    b.length++;
  }
}

// Rebuilds into 2n + 1 buckets, moving the cells themselves; the old chains
// are reversed first so that entries that stay together keep their
// newest-first order. The length limit becomes twice the longest new bucket.
template <class K, class V>
void Omb_Hashtable_resize(hashtable_t<K, V> t) {
  std::size_t n = t->buckets.size();
  auto tab = Omb_Hashtable_detail::new_buckets<K, V>(t->region, 2 * n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    auto *c = Omb_Hashtable_rev_cells(t->buckets[i].cells);
    t->buckets[i].cells = nullptr;
    while (c) {
      auto *next = c->next;
      auto &b = tab[Omb_Hashtable_detail::bucket_of(t->hash(c->key), tab.size())];
      c->next = b.cells;
      b.cells = c;
      b.length++;
      c = next;
    }
  }
  unsigned longest = 0;
  for (std::size_t i = 0; i < tab.size(); ++i)
    if (tab[i].length > longest) longest = tab[i].length;
  t->buckets = tab;
  t->max_len = 2 * longest;
}

// ---------------------------------------------------------------------------
// Insertion, lookup and removal

// Prepends an entry, for a caller that knows the key's hash already: h must
// be the table's hash of key. An earlier entry for the same key stays behind it.
template <class K, class V>
void Omb_Hashtable_insert_hashed(hashtable_t<K, V> t, Omb_Hashtable_nd<K> key, Omb_Hashtable_nd<V> value, int h) {
  std::size_t i = Omb_Hashtable_detail::bucket_of(h, t->buckets.size());
  auto &b = t->buckets[i];
  b.cells = Omb_rnew<Omb_Hashtable_Cell<K, V>>(t->region, key, value, b.cells);
  b.length++;
  if (t->counted) t->count++;
  if (b.length > t->max_len || (t->counted && t->count > 2 * t->buckets.size())) Omb_Hashtable_resize(t);
}

// Prepends an entry; an earlier entry for the same key stays behind it.
template <class K, class V>
void Omb_Hashtable_insert(hashtable_t<K, V> t, Omb_Hashtable_nd<K> key, Omb_Hashtable_nd<V> value) {
  Omb_Hashtable_insert_hashed(t, key, value, t->hash(key));
}

template <class K, class V>
V Omb_Hashtable_lookup(hashtable_t<K, V> t, Omb_Hashtable_nd<K> key) {
  auto *c = Omb_Hashtable_detail::find_key(t, key);
  if (c == nullptr) throw Omb_Core_Not_found();
  return c->value;
}

// The value slot of the newest matching entry, or null.
template <class K, class V>
V *Omb_Hashtable_lookup_opt(hashtable_t<K, V> t, Omb_Hashtable_nd<K> key) {
  auto *c = Omb_Hashtable_detail::find_key(t, key);
  return c ? &c->value : nullptr;
}

// The value slot of the newest entry in the bucket of hash h whose stored key
// satisfies matches, or null: for callers whose test is cheaper than compare.
template <class K, class V, class M>
V *Omb_Hashtable_lookup_matching_opt(hashtable_t<K, V> t, int h, M matches) {
  std::size_t i = Omb_Hashtable_detail::bucket_of(h, t->buckets.size());
  auto *c = Omb_Hashtable_detail::find(t, i, [&](Omb_Hashtable_Cell<K, V> *c) { return matches(c->key); });
  return c ? &c->value : nullptr;
}

// As lookup_matching_opt, the test seeing each stored key with its value: for
// tables whose values keep what the test reads first, such as the key's hash.
template <class K, class V, class M>
V *Omb_Hashtable_lookup_entry_matching_opt(hashtable_t<K, V> t, int h, M matches) {
  std::size_t i = Omb_Hashtable_detail::bucket_of(h, t->buckets.size());
  auto *c = Omb_Hashtable_detail::find(t, i, [&](Omb_Hashtable_Cell<K, V> *c) { return matches(c->key, c->value); });
  return c ? &c->value : nullptr;
}

// As lookup_opt, for a caller that knows the key's hash already: h must be
// the table's hash of key.
template <class K, class V>
V *Omb_Hashtable_lookup_hashed_opt(hashtable_t<K, V> t, Omb_Hashtable_nd<K> key, int h) {
  return Omb_Hashtable_lookup_matching_opt(t, h, [&](K stored) { return t->compare(stored, key) == 0; });
}

// As lookup_opt, matching the very same key word; compare is not called.
template <class K, class V>
V *Omb_Hashtable_lookup_ptr_opt(hashtable_t<K, V> t, Omb_Hashtable_nd<K> key) {
  return Omb_Hashtable_lookup_matching_opt(t, t->hash(key),
                                           [&](const K &stored) { return std::memcmp(&stored, &key, sizeof(K)) == 0; });
}

// As lookup_opt with the caller's functions: the bucket of hash(key) and a
// match when compare(key, stored key) is 0. They must agree with the table's.
template <class K, class V>
V *Omb_Hashtable_lookup_other_opt(hashtable_t<K, V> t, Omb_Hashtable_nd<K> key, Omb_Hashtable_nd<int (*)(K, K)> compare,
                                  Omb_Hashtable_nd<int (*)(K)> hash) {
  return Omb_Hashtable_lookup_matching_opt(t, hash(key), [&](K stored) { return compare(key, stored) == 0; });
}

template <class K, class V>
bool Omb_Hashtable_try_lookup(hashtable_t<K, V> t, Omb_Hashtable_nd<K> key, V *data) {
  auto *c = Omb_Hashtable_detail::find_key(t, key);
  if (c == nullptr) return false;
  *data = c->value;
  return true;
}

// Unlinks the newest matching entry, so an older one for the key shows again.
template <class K, class V>
void Omb_Hashtable_remove(hashtable_t<K, V> t, Omb_Hashtable_nd<K> key) {
  std::size_t i = Omb_Hashtable_detail::bucket_of(t->hash(key), t->buckets.size());
  auto &b = t->buckets[i];
  for (Omb_Hashtable_Cell<K, V> **at = &b.cells; *at; at = &(*at)->next) {
    if (t->compare(key, (*at)->key) == 0) {
      *at = (*at)->next;
      b.length--;
      if (t->counted) t->count--;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Hash functions for name-keyed tables

// Every byte up to the bound, sign-extended, XORed in at shifts 0, 8, 16, 24, 0, ...
int Omb_Hashtable_hash_string(string_t s);
int Omb_Hashtable_hash_stringptr(string_t *s);

// ---------------------------------------------------------------------------
// Byte hashing for the caches that key texts by their content

namespace Omb_Hashtable_detail {
inline std::uint64_t load64(const char *p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline std::uint32_t load32(const char *p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// The two halves of the 128-bit product, folded: every input bit reaches
// every output bit.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}
}  // namespace Omb_Hashtable_detail

// A hash of n bytes at p that reads only those bytes, a word at a time, and
// mixes every byte into every bit of the result.
inline std::uint32_t Omb_Hashtable_hash_bytes(const char *p, std::size_t n) {
  using namespace Omb_Hashtable_detail;
  constexpr std::uint64_t k0 = 0x9E3779B97F4A7C15ull, k1 = 0xC2B2AE3D27D4EB4Full;
  std::uint64_t h = static_cast<std::uint64_t>(n);
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) h = mix(h ^ load64(p + i), k0);
    h = mix(h ^ load64(p + n - 8), k1);
  } else if (n >= 4) {
    h = mix(h ^ ((static_cast<std::uint64_t>(load32(p)) << 32) | load32(p + n - 4)), k0);
  } else if (n > 0) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
    h = mix(h ^ (b(0) << 16 | b(n >> 1) << 8 | b(n - 1)), k0);
  }
  return static_cast<std::uint32_t>(h);
}

// Whether n bytes at a and b agree, compared a word at a time.
inline bool Omb_Hashtable_same_bytes(const char *a, const char *b, std::size_t n) {
  using namespace Omb_Hashtable_detail;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (load64(a + i) != load64(b + i)) return false;
    return load64(a + n - 8) == load64(b + n - 8);
  }
  if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Walks: buckets in index order, each newest first. f must not change the table.

template <class K, class V, class F>
void Omb_Hashtable_iter(F f, hashtable_t<K, V> t) {
  for (std::size_t i = 0; i < t->buckets.size(); ++i)
    for (auto *c = t->buckets[i].cells; c; c = c->next) f(c->key, c->value);
}
template <class K, class V, class F, class E>
void Omb_Hashtable_iter_c(F f, hashtable_t<K, V> t, E env) {
  for (std::size_t i = 0; i < t->buckets.size(); ++i)
    for (auto *c = t->buckets[i].cells; c; c = c->next) f(c->key, c->value, env);
}

// ---------------------------------------------------------------------------
// Debug output

// Each bucket on its own line of standard output: "i: (key,value) ...".
template <class K, class V, class PK, class PV>
void Omb_Hashtable_print_table_map(hashtable_t<K, V> t, PK prn_key, PV prn_val) {
  char num[32];
  for (std::size_t i = 0; i < t->buckets.size(); ++i) {
    std::snprintf(num, sizeof num, "%d: ", static_cast<int>(i));
    Omb_Hashtable_detail::put_text(Omb_stdout, num);
    for (auto *c = t->buckets[i].cells; c; c = c->next) {
      Omb_Hashtable_detail::put_text(Omb_stdout, "(");
      prn_key(c->key);
      Omb_Hashtable_detail::put_text(Omb_stdout, ",");
      prn_val(c->value);
      Omb_Hashtable_detail::put_text(Omb_stdout, ") ");
    }
    Omb_Hashtable_detail::put_text(Omb_stdout, "\n");
  }
}

// The length of every bucket and its share of all entries, on standard error.
template <class K, class V>
void Omb_Hashtable_print_hist(hashtable_t<K, V> t) {
  std::size_t n = t->buckets.size();
  auto *lens = static_cast<int *>(Omb_Runtime_gc_malloc_atomic(n * sizeof(int)));
  for (std::size_t i = 0; i < n; ++i) lens[i] = static_cast<int>(t->buckets[i].length);
  Omb_Hashtable_detail::print_hist(Omb_bounded<int>::of(lens, n));
}
