// Hash tables: newest-first chains, growth into 2n+1 buckets, unsigned bucket choice, the string hash and debug output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "child.h"
#include "hashtable.h"

namespace {

using IntTable = hashtable_t<int, int>;

// Makes buckets predictable: a key sits in bucket key mod bucket count, which the tests below rely
// on when they index buckets directly.
int ident(int x) { return x; }
int always0(int) { return 0; }
int minus_one(int) { return -1; }

// Collects the pairs in iteration order, so comparing the result with a vector checks the order of
// buckets and chains as well as the contents.
std::vector<std::pair<int, int>> walk(IntTable t) {
  std::vector<std::pair<int, int>> out;
  Omb_Hashtable_iter([&](int k, int v) { out.push_back({k, v}); }, t);
  return out;
}

TEST(Hashtable, RepeatedKeysStackNewestFirst) {
  IntTable t = Omb_Hashtable_create<int, int>(7, Omb_Core_intcmp, ident);
  Omb_Hashtable_insert(t, 5, 1);
  Omb_Hashtable_insert(t, 5, 2);
  EXPECT_EQ(Omb_Hashtable_lookup(t, 5), 2);
  // Unlinks just the newest of the equal keys, so the value stored before it becomes visible
  // again.
  Omb_Hashtable_remove(t, 5);
  EXPECT_EQ(Omb_Hashtable_lookup(t, 5), 1) << "the older entry shows again";
  Omb_Hashtable_remove(t, 5);
  EXPECT_THROW(Omb_Hashtable_lookup(t, 5), Omb_Core_Not_found);
  Omb_Hashtable_remove(t, 5);  // absent: nothing happens
  // 5 mod 7 is 5, so this is the bucket used throughout. The length is unsigned, so counting down
  // for the absent key would show as a huge number.
  EXPECT_EQ(t->buckets[5].length, 0u);
}

TEST(Hashtable, OneBucketTableGrowsOnTheFourthInsertion) {
  IntTable t = Omb_Hashtable_create<int, int>(1, Omb_Core_intcmp, ident);
  for (int k = 0; k < 3; ++k) Omb_Hashtable_insert(t, k, 10 * k);
  // A chain of three is still within the limit; the fourth entry exceeds it and takes the table
  // from 1 to 2*1+1 = 3 buckets.
  EXPECT_EQ(Omb_Hashtable_num_buckets(t), 1);
  Omb_Hashtable_insert(t, 3, 30);
  ASSERT_EQ(Omb_Hashtable_num_buckets(t), 3);
  EXPECT_EQ(t->max_len, 4u) << "twice the longest new bucket (keys 0 and 3)";
  // Entries that share a new bucket keep their newest-first order.
  EXPECT_EQ(walk(t), (std::vector<std::pair<int, int>>{{3, 30}, {0, 0}, {1, 10}, {2, 20}}));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Omb_Hashtable_lookup(t, k), 10 * k);
}

TEST(Hashtable, HigherOldBucketsLandAheadAfterGrowth) {
  // 7 (bucket 1 of 3) and 14 (bucket 2 of 3) meet again in bucket 0 of 7.
  IntTable t = Omb_Hashtable_create<int, int>(3, Omb_Core_intcmp, ident);
  // Lifts the length limit so that neither insertion can grow the table, which leaves the explicit
  // resize as the only growth.
  t->max_len = 100;
  Omb_Hashtable_insert(t, 7, 1);
  Omb_Hashtable_insert(t, 14, 2);
  Omb_Hashtable_resize(t);
  ASSERT_EQ(Omb_Hashtable_num_buckets(t), 7);
  // Reads the chain itself, because lookups would find both keys whichever came first.
  auto *c = t->buckets[0].cells;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->key, 14) << "from the higher-numbered old bucket, so ahead";
  ASSERT_NE(c->next, nullptr);
  EXPECT_EQ(c->next->key, 7);
  // Resizing replaces the 100 set above: the longest new chain holds 2 entries, and twice that is
  // 4.
  EXPECT_EQ(t->max_len, 4u);
}

TEST(Hashtable, GrowthMovesTheEntriesSoTheirValueSlotsStayTheTables) {
  IntTable t = Omb_Hashtable_create<int, int>(1, Omb_Core_intcmp, ident);
  Omb_Hashtable_insert(t, 0, 0);
  // Keeps a pointer to the value inside the table, to be compared and written through after
  // growth.
  int *slot = Omb_Hashtable_lookup_opt(t, 0);
  ASSERT_NE(slot, nullptr);
  for (int k = 1; k < 100; ++k) Omb_Hashtable_insert(t, k, 10 * k);
  // Without growth the pointer comparison below would prove nothing.
  ASSERT_GT(Omb_Hashtable_num_buckets(t), 1);
  EXPECT_EQ(Omb_Hashtable_lookup_opt(t, 0), slot);
  *slot = 7;
  // The write through the old pointer must reach the live entry; had growth copied the entries,
  // the lookup would still give 0.
  EXPECT_EQ(Omb_Hashtable_lookup(t, 0), 7);
  for (int k = 1; k < 100; ++k) EXPECT_EQ(Omb_Hashtable_lookup(t, k), 10 * k);
}

TEST(Hashtable, KeysThatAllHashAlikeGrowOnlyWhenTheBucketDoubles) {
  IntTable t = Omb_Hashtable_create<int, int>(1, Omb_Core_intcmp, always0);
  struct Step {
    int inserted;
    int buckets;
  };
  // All entries share one chain, and each growth sets the limit to twice its length. The 4th entry
  // gives 3 buckets and limit 8, the 9th gives 7 buckets and limit 18, and the 19th gives 15
  // buckets. The pairs sit on both sides of each threshold.
  const Step steps[] = {{3, 1}, {4, 3}, {8, 3}, {9, 7}, {18, 7}, {19, 15}};
  int n = 0;
  for (auto &s : steps) {
    while (n < s.inserted) Omb_Hashtable_insert(t, n, n), ++n;
    EXPECT_EQ(Omb_Hashtable_num_buckets(t), s.buckets) << "after " << s.inserted;
  }
  // Key 0 is the oldest entry, at the far end of the 19-entry chain, and key 18 is at its head, so
  // both ends survived three growths.
  EXPECT_EQ(Omb_Hashtable_lookup(t, 0), 0);
  EXPECT_EQ(Omb_Hashtable_lookup(t, 18), 18);
}

// A hash that spreads consecutive keys as a name hash spreads names.
int scattered(int x) { return static_cast<int>((static_cast<unsigned long long>(x) * 0x9E3779B97F4A7C15ull) >> 32); }

// The caller supplies the entry count. Converting it to double first keeps the fraction, so 3
// entries in 2 buckets give 1.5 and not 1.
double entries_per_bucket(IntTable t, int entries) { return double(entries) / Omb_Hashtable_num_buckets(t); }

TEST(Hashtable, ALargeTableGrowsWithItsCountWhereAPlainOneLetsItsBucketsFill) {
  constexpr int n = 200000;
  IntTable plain = Omb_Hashtable_create<int, int>(61, Omb_Core_intcmp, scattered);
  IntTable large = Omb_Hashtable_create_large<int, int>(61, Omb_Core_intcmp, scattered);
  for (int k = 0; k < n; ++k) {
    Omb_Hashtable_insert(plain, k, k);
    Omb_Hashtable_insert(large, k, k);
    // Checked after each insertion and not just at the end, so a late growth cannot go unnoticed.
    // The keys are distinct, so the table holds k + 1 entries here.
    ASSERT_LE(entries_per_bucket(large, k + 1), 2.0) << "after " << k + 1;
  }
  // Each growth of the plain table doubles its length limit.
  EXPECT_GT(entries_per_bucket(plain, n), 8.0);
  for (int k = 0; k < n; k += 997) {
    EXPECT_EQ(Omb_Hashtable_lookup(plain, k), k);
    EXPECT_EQ(Omb_Hashtable_lookup(large, k), k);
  }
  // Removals count too: entries taken out and put back do not grow it.
  const int buckets = Omb_Hashtable_num_buckets(large);
  // Each removal takes the count to 199999 and the insertion brings it back to 200000, so 3000
  // such pairs never pass the count already reached.
  for (int round = 0; round < 3; ++round)
    for (int k = 0; k < 1000; ++k) {
      Omb_Hashtable_remove(large, k);
      // The negated value tells the new entry from the one removed, which the lookup of key 999
      // below depends on.
      Omb_Hashtable_insert(large, k, -k);
    }
  EXPECT_EQ(Omb_Hashtable_num_buckets(large), buckets);
  EXPECT_EQ(Omb_Hashtable_lookup(large, 999), -999);
  // Keys that all hash alike still grow it only as far as their count.
  IntTable alike = Omb_Hashtable_create_large<int, int>(1, Omb_Core_intcmp, always0);
  // One chain takes all 1000 entries, so a rule based on chain length would see a very long bucket
  // here.
  for (int k = 0; k < 1000; ++k) Omb_Hashtable_insert(alike, k, k);
  EXPECT_LE(Omb_Hashtable_num_buckets(alike), 1000);
  EXPECT_EQ(Omb_Hashtable_lookup(alike, 0), 0);
}

// A signed remainder of a negative hash would be zero or negative and could not serve as an index,
// so the hash has to be taken as unsigned before the division.
TEST(Hashtable, NegativeHashesChooseByTheirUnsignedValue) {
  IntTable t = Omb_Hashtable_create<int, int>(3, Omb_Core_intcmp, minus_one);
  Omb_Hashtable_insert(t, 1, 1);
  EXPECT_EQ(t->buckets[0].length, 1u) << "4294967295 mod 3 is 0";
  EXPECT_EQ(Omb_Hashtable_lookup(t, 1), 1);
  IntTable u = Omb_Hashtable_create<int, int>(10, Omb_Core_intcmp, ident);
  Omb_Hashtable_insert(u, -7, 1);
  // -7 becomes 4294967289, which is 9 mod 10; the signed remainder would be -7.
  EXPECT_EQ(u->buckets[(static_cast<unsigned>(-7)) % 10].length, 1u);
}

// Each char is shifted left by 0, 8, 16 or 24 bits in turn and XORed into the result. For "abc"
// that is 0x61, 0x6200 and 0x630000, together 0x636261 = 6513249.
TEST(Hashtable, StringHash) {
  char buf[8] = {'a', 'b', 'c', 0, 0, 0, 0, 0};
  // The 'x' has index 4, where the shift is back at 0, so it changes the low byte: 0x61 ^ 0x78 =
  // 0x19.
  char junk[8] = {'a', 'b', 'c', 0, 'x', 0, 0, 0};
  // As a signed char the middle byte is -128, and shifted by 8 bits it gives -32768.
  char high[3] = {0, static_cast<char>(128), 0};
  char five[5] = {1, 2, 3, 4, 5};
  struct Case {
    string_t s;
    int want;
    const char *what;
  };
  const Case cases[] = {
      {Omb_lit("abc"), 6513249, "abc and its NUL"},
      {Omb_lit(""), 0, "the empty literal"},
      {Omb_lit("abc") + 4, 0, "outside its bounds"},
      {Omb_bounded<char>::of(buf, 8), 6513249, "zero bytes past the NUL change nothing"},
      {Omb_bounded<char>::of(junk, 8), 6513249 ^ 'x', "bytes past the NUL count"},
      {Omb_bounded<char>::of(high, 3), -32768, "a high byte is sign-extended"},
      {Omb_bounded<char>::of(five, 5), 0x04030201 ^ 5, "the shift wraps after 24"},
  };
  for (auto &c : cases) EXPECT_EQ(Omb_Hashtable_hash_string(c.s), c.want) << c.what;
  string_t s = Omb_lit("abc");
  EXPECT_EQ(Omb_Hashtable_hash_stringptr(&s), 6513249);
}

// Used through pointers, so that two keys can be equal by value and still be different objects.
struct Key {
  int n;
};
int keycmp(Key *a, Key *b) { return a->n - b->n; }
int keyhash(Key *k) { return k->n; }

TEST(Hashtable, SlotsIdentityAndOtherFunctions) {
  hashtable_t<Key *, int> t = Omb_Hashtable_create<Key *, int>(5, keycmp, keyhash);
  // 3 and 8 both fall in bucket 3 of 5, so a search for key 3 first has to pass the newer key 8.
  static Key a{3}, twin{3}, b{8};
  Omb_Hashtable_insert(t, &a, 1);
  Omb_Hashtable_insert(t, &b, 2);
  int *slot = Omb_Hashtable_lookup_opt(t, &twin);
  ASSERT_NE(slot, nullptr);
  *slot = 42;
  EXPECT_EQ(Omb_Hashtable_lookup(t, &a), 42);
  EXPECT_EQ(Omb_Hashtable_lookup_ptr_opt(t, &twin), nullptr) << "equal but another object";
  ASSERT_NE(Omb_Hashtable_lookup_ptr_opt(t, &a), nullptr);
  EXPECT_EQ(*Omb_Hashtable_lookup_ptr_opt(t, &a), 42);
  int got = -1;
  EXPECT_TRUE(Omb_Hashtable_try_lookup(t, &b, &got));
  EXPECT_EQ(got, 2);
  // 13 mod 5 is 3 as well, so the search walks a filled chain and fails by comparison, not on an
  // empty bucket.
  static Key missing{13};
  // Reset so that the check below shows that a failed lookup leaves the output variable alone.
  got = -1;
  EXPECT_FALSE(Omb_Hashtable_try_lookup(t, &missing, &got));
  EXPECT_EQ(got, -1);

  // The searched key is the first argument of the other compare.
  static std::vector<std::pair<Key *, Key *>> calls;
  // The vector is static so that the lambda can use it without a capture, which its conversion to
  // a function pointer by the unary plus requires. Static contents outlast one run of the test,
  // hence the clearing.
  calls.clear();
  auto other = [](Key *x, Key *y) {
    calls.push_back({x, y});
    return x->n - y->n;
  };
  int *o = Omb_Hashtable_lookup_other_opt(t, &twin, +other, [](Key *k) { return k->n + 5; });
  ASSERT_NE(o, nullptr) << "8 mod 5 = 3, the bucket of key 3";
  EXPECT_EQ(*o, 42);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].first, &twin);
}

// The hashed forms agree with the plain ones, growth included: an entry put
// in with its hash is found by either lookup, and one put in plainly by the
// hashed lookup.
TEST(Hashtable, HashedFormsAgreeWithThePlainOnes) {
  IntTable t = Omb_Hashtable_create<int, int>(1, Omb_Core_intcmp, ident);
  for (int k = 0; k < 100; ++k) {
    // Odd keys go in with their hash and even keys plainly, so each lookup form meets entries made
    // by both insertions, before and after growth.
    if (k % 2)
      Omb_Hashtable_insert_hashed(t, k, k * 10, ident(k));
    else
      Omb_Hashtable_insert(t, k, k * 10);
  }
  EXPECT_GT(Omb_Hashtable_num_buckets(t), 1) << "the table grew";
  for (int k = 0; k < 100; ++k) {
    int *plain = Omb_Hashtable_lookup_opt(t, k), *hashed = Omb_Hashtable_lookup_hashed_opt(t, k, ident(k));
    ASSERT_NE(hashed, nullptr) << k;
    // Compares addresses, so both forms must find the same entry and not just equal values.
    EXPECT_EQ(hashed, plain) << k;
    EXPECT_EQ(*hashed, k * 10);
  }
  EXPECT_EQ(Omb_Hashtable_lookup_hashed_opt(t, 100, ident(100)), nullptr);
}

// A matching lookup searches only the bucket of the hash it is given, newest
// entry first, and leaves compare aside.
TEST(Hashtable, MatchingLookupSearchesOneBucketNewestFirst) {
  // The compare function throws, so the test fails if an insertion or a matching lookup calls it.
  IntTable t = Omb_Hashtable_create<int, int>(
      101, [](int, int) -> int { throw Omb_Core_Impossible(Omb_lit("compare")); }, ident);
  // 5, 106 and 207 are all 5 mod 101, so that chain reads 207, 106, 5, while 7 sits alone in
  // bucket 7.
  for (int key : {5, 106, 207, 7}) Omb_Hashtable_insert(t, key, key * 10);
  auto odd = [](int key) { return key % 2 != 0; };
  int *v = Omb_Hashtable_lookup_matching_opt(t, 5, odd);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, 2070) << "the newest odd key of bucket 5";
  EXPECT_EQ(Omb_Hashtable_lookup_matching_opt(t, 5, [](int key) { return key > 300; }), nullptr);
  EXPECT_EQ(Omb_Hashtable_lookup_matching_opt(t, 5, [](int key) { return key == 7; }), nullptr)
      << "a key of another bucket is not seen";
  v = Omb_Hashtable_lookup_matching_opt(t, 7, odd);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, 70);
  // The entry form sees each key with its value.
  v = Omb_Hashtable_lookup_entry_matching_opt(t, 5, [](int key, int value) { return key % 2 != 0 && value < 1000; });
  // 207 is odd but its value 2070 is too large, 106 is even, and so the search goes on to 5 with
  // value 50.
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, 50) << "the newest odd key of bucket 5 whose value is below 1000";
  EXPECT_EQ(Omb_Hashtable_lookup_entry_matching_opt(t, 5, [](int, int value) { return value == 70; }), nullptr);
}

// The byte hash and comparison read exactly n bytes, whatever n is against
// the word size: bytes past n change nothing, and every byte before it counts.
TEST(Hashtable, ByteHashAndComparisonReadExactlyTheirBytes) {
  // Lengths from 0 to 40 cover the empty input, whole words and every possible remainder of an
  // 8-byte word.
  for (std::size_t n = 0; n <= 40; ++n) {
    // The eight extra bytes differ between the two strings, so reading beyond n would make the
    // hashes or the comparison disagree.
    std::string a(n + 8, 'x'), b(n + 8, 'y');
    for (std::size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(Omb_Hashtable_hash_bytes(a.data(), n), Omb_Hashtable_hash_bytes(b.data(), n)) << n;
    EXPECT_TRUE(Omb_Hashtable_same_bytes(a.data(), b.data(), n)) << n;
    for (std::size_t i = 0; i < n; ++i) {
      std::string c = a;
      // Flips the lowest bit of one byte, the smallest change that both functions must notice at
      // each position.
      c[i] ^= 1;
      EXPECT_FALSE(Omb_Hashtable_same_bytes(a.data(), c.data(), n)) << n << " at " << i;
      EXPECT_NE(Omb_Hashtable_hash_bytes(a.data(), n), Omb_Hashtable_hash_bytes(c.data(), n)) << n << " at " << i;
    }
  }
  EXPECT_NE(Omb_Hashtable_hash_bytes("ab", 1), Omb_Hashtable_hash_bytes("ab", 2)) << "the length counts";
}

TEST(Hashtable, WalksGoBucketByBucketNewestFirst) {
  IntTable t = Omb_Hashtable_create<int, int>(4, Omb_Core_intcmp, ident);
  for (int k : {1, 5, 2, 9, 0}) Omb_Hashtable_insert(t, k, k * 10);
  // Keys 1, 5 and 9 are all 1 mod 4, so bucket 1 lists them in reverse order of insertion, between
  // bucket 0 and bucket 2.
  EXPECT_EQ(walk(t), (std::vector<std::pair<int, int>>{{0, 0}, {9, 90}, {5, 50}, {1, 10}, {2, 20}}));
  std::vector<int> seen;
  // The trailing 100 is handed to the callback as its third argument on each call, so every key is
  // seen with 100 added.
  Omb_Hashtable_iter_c([&](int k, int, int env) { seen.push_back(k + env); }, t, 100);
  EXPECT_EQ(seen, (std::vector<int>{100, 109, 105, 101, 102}));
}

TEST(Hashtable, CreationNeedsABucket) {
  // The extra parentheses in the check keep the macro from splitting its argument at the comma
  // between the template arguments.
  for (int n : {0, -3})
    EXPECT_THROW((Omb_Hashtable_create<int, int>(n, Omb_Core_intcmp, ident)), Omb_Core_Invalid_argument);
  // The table is created in this region and is used only while the scope is open.
  Omb_Region_scope r;
  IntTable t = Omb_Hashtable_rcreate<int, int>(r, 2, Omb_Core_intcmp, ident);
  Omb_Hashtable_insert(t, 1, 2);
  EXPECT_EQ(t->region, r.handle());
  EXPECT_EQ(Omb_Hashtable_lookup(t, 1), 2);
}

TEST(Hashtable, DebugOutput) {
  // Runs in a child process so that its standard output and error can be captured separately.
  auto res = run_in_child([] {
    IntTable t = Omb_Hashtable_create<int, int>(3, Omb_Core_intcmp, ident);
    Omb_Hashtable_insert(t, 0, 7);
    Omb_Hashtable_insert(t, 3, 8);
    Omb_Hashtable_insert(t, 2, 9);
    Omb_Hashtable_insert(t, 5, 1);
    auto prn = [](int x) {
      std::printf("%d", x);
      // Flushes each number at once, so that it keeps its place among the text the table printer
      // writes around it.
      std::fflush(stdout);
    };
    Omb_Hashtable_print_table_map(t, prn, prn);
    Omb_Hashtable_print_hist(t);
    // An empty table has a total of zero, and its percentages must still print as 0.
    Omb_Hashtable_print_hist(Omb_Hashtable_create<int, int>(2, Omb_Core_intcmp, ident));
    Omb_fflush(nullptr);
    return 0;
  });
  EXPECT_EQ(res.status, 0);
  // Of 3 buckets, 0 and 3 share the first, 2 and 5 share the last, and each chain prints newest
  // first.
  EXPECT_EQ(res.out, "0: (3,8) (0,7) \n1: \n2: (5,1) (2,9) \n");
  // The histograms go to standard error: two of four entries make 50 pct, followed by the two
  // lines of the empty table.
  EXPECT_EQ(res.err, "0: 2 (50 pct)\n1: 0 (0 pct)\n2: 2 (50 pct)\n0: 0 (0 pct)\n1: 0 (0 pct)\n");
}

}  // namespace
