// Run-time base: bounded pointers, exceptions with their throw site, regions, the process entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gc/gc.h>

#include "child.h"
#include "core.h"

namespace {

TEST(Bounded, AccessIsCheckedAgainstBothEnds) {
  string_t s = Omb_Core_new_string(4);
  s[0] = 'a';
  s[3] = 'd';
  EXPECT_EQ(s.size(), 4u);
  EXPECT_THROW(s[4], Omb_Array_bounds);
  EXPECT_THROW(s[-1], Omb_Array_bounds);
  string_t t = s + 3;
  EXPECT_EQ(t[0], 'd');
  EXPECT_EQ(t[-3], 'a');
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ((s + 4).size(), 0u) << "at the end nothing is usable";
  EXPECT_EQ((s - 1).size(), 0u) << "below the base nothing is usable";
  EXPECT_THROW((s + 4)[0], Omb_Array_bounds);
}

TEST(Bounded, NullAccessRaisesNullException) {
  string_t n;
  EXPECT_TRUE(n.is_null());
  EXPECT_EQ(n.size(), 0u);
  EXPECT_THROW(n[0], Omb_Null_Exception);
}

TEST(Bounded, FailureRecordsTheCallersLine) {
  string_t s = Omb_Core_new_string(1);
  int line = 0;
  try {
    line = __LINE__ + 1;
    (void)s[5];
  } catch (const Omb_Array_bounds &e) {
    EXPECT_EQ(static_cast<int>(e.where.line()), line);
    EXPECT_NE(std::strstr(e.where.file_name(), "runtime_test.cpp"), nullptr);
    EXPECT_STREQ(e.name, "Array_bounds");
    return;
  }
  FAIL() << "no exception";
}

TEST(CheckNull, PassesAPointerAndRecordsTheCallersLineForNull) {
  int x = 7;
  EXPECT_EQ(Omb_check_null(&x), &x);
  int *none = nullptr;
  int line = 0;
  try {
    line = __LINE__ + 1;
    (void)Omb_check_null(none);
  } catch (const Omb_Null_Exception &e) {
    EXPECT_EQ(static_cast<int>(e.where.line()), line);
    EXPECT_NE(std::strstr(e.where.file_name(), "runtime_test.cpp"), nullptr);
    return;
  }
  FAIL() << "no exception";
}

TEST(Bounded, LiteralsCountTheirNul) {
  string_t s = Omb_lit("abc");
  EXPECT_EQ(s.size(), 4u);
  EXPECT_EQ(s[3], '\0');
  EXPECT_EQ(Omb_cstring("abc").size(), 4u);
  EXPECT_TRUE(Omb_cstring(nullptr).is_null());
}

// Two exceptions with the same name text are still different exceptions.
OMB_EXN_NOPAYLOAD(Twin_A, "Twin");
OMB_EXN_NOPAYLOAD(Twin_B, "Twin");

TEST(Exceptions, HandlersMatchByIdentityNotByName) {
  bool caught_b = false;
  try {
    try {
      throw Twin_A();
    } catch (const Twin_B &) {
      caught_b = true;
    }
  } catch (const Twin_A &e) {
    EXPECT_STREQ(e.name, "Twin");
  }
  EXPECT_FALSE(caught_b);
}

TEST(Exceptions, StringPayloadSurvivesCollection) {
  try {
    string_t msg = Omb_Core_new_string(32);
    std::strcpy(msg.curr, "kept alive");
    throw Omb_Core_Failure(msg);
  } catch (const Omb_Core_Failure &e) {
    for (int i = 0; i < 50; ++i) {
      Omb_Core_new_string(1 << 16);
      GC_gcollect();
    }
    EXPECT_STREQ(e.msg.curr, "kept alive");
  }
}

TEST(Collected, SmallObjectsComeZeroedAndStayTheirOwnersAcrossCollections) {
  // Objects of every small size (and a few larger), filled and kept through
  // a collectable array, then collections and more allocation of the same
  // sizes: the kept ones keep their bytes, the new ones come zeroed and
  // never overlap a kept one.
  constexpr int sizes = 600, rounds = 3;
  auto **kept = static_cast<unsigned char **>(Omb_Runtime_gc_malloc(sizes * rounds * sizeof(void *)));
  for (int r = 0; r < rounds; ++r) {
    for (int n = 0; n < sizes; ++n) {
      auto *p = static_cast<unsigned char *>(Omb_Runtime_gc_malloc(static_cast<std::size_t>(n)));
      ASSERT_NE(p, nullptr);
      for (int i = 0; i < n; ++i) ASSERT_EQ(p[i], 0) << "size " << n << " byte " << i << " round " << r;
      std::memset(p, (n + r) & 0xff, static_cast<std::size_t>(n));
      kept[r * sizes + n] = p;
      // Garbage of the same size between the kept ones.
      for (int k = 0; k < 3; ++k) Omb_Runtime_gc_malloc(static_cast<std::size_t>(n));
    }
    GC_gcollect();
  }
  for (int r = 0; r < rounds; ++r)
    for (int n = 0; n < sizes; ++n) {
      const unsigned char *p = kept[r * sizes + n];
      for (int i = 0; i < n; ++i) ASSERT_EQ(p[i], (n + r) & 0xff) << "size " << n << " round " << r << " was reused";
    }
}

// A record of W words whose link to the record made before it is its last word.
template <int W>
struct Linked {
  std::uintptr_t words[W - 1 > 0 ? W - 1 : 1];
  Linked *older;
};
template <>
struct Linked<1> {
  Linked *older;
};

// Chains of records of W words, reachable only through their last words,
// with garbage and collections between the records: every record is still
// there and intact, and takes only the granules its words fill.
template <int W>
void check_chain_through_last_words() {
  constexpr int length = 2000;
  auto **head = static_cast<Linked<W> **>(Omb_Runtime_gc_malloc(sizeof(void *)));
  for (int i = 0; i < length; ++i) {
    auto *r = Omb_new<Linked<W>>();
    if constexpr (W > 1) r->words[0] = static_cast<std::uintptr_t>(i) * 2 + 1;  // odd: no pointer
    r->older = *head;
    *head = r;
    for (int k = 0; k < 4; ++k) Omb_new<Linked<W>>();
    if (i % 500 == 0) GC_gcollect();
  }
  GC_gcollect();
  for (int k = 0; k < 4 * length; ++k) Omb_new<Linked<W>>()->older = reinterpret_cast<Linked<W> *>(k);
  int n = 0;
  for (Linked<W> *r = *head; r != nullptr; r = r->older, ++n) {
    ASSERT_LT(n, length) << W << " words: the chain runs into a reused record";
    if constexpr (W > 1) {
      ASSERT_EQ(r->words[0], static_cast<std::uintptr_t>(length - 1 - n) * 2 + 1) << W << " words";
    }
  }
  EXPECT_EQ(n, length) << W << " words: records after the " << n << "th were collected";
  EXPECT_EQ(GC_size(*head), (sizeof(Linked<W>) + 15) / 16 * 16) << W << " words";
}

TEST(Collected, RecordsAreScannedToTheirLastWordAndTakeOnlyTheirGranules) {
  check_chain_through_last_words<1>();
  check_chain_through_last_words<2>();
  check_chain_through_last_words<3>();
  check_chain_through_last_words<4>();
  check_chain_through_last_words<6>();
  check_chain_through_last_words<17>();
}

TEST(Regions, AllocateZeroedAndDieWithTheirScope) {
  region_t seen = nullptr;
  {
    Omb_Region_scope r;
    seen = r;
    EXPECT_EQ(Omb_Region_innermost(), seen);
    for (int i = 0; i < 1000; ++i) {
      auto *p = static_cast<unsigned char *>(Omb_Region_malloc(r, 200));
      for (int j = 0; j < 200; ++j) ASSERT_EQ(p[j], 0);
      std::memset(p, 0xff, 200);
    }
    void *big = Omb_Region_malloc(r, 1 << 20);  // larger than a page
    EXPECT_NE(big, nullptr);
    {
      Omb_Region_scope inner;
      EXPECT_EQ(Omb_Region_innermost(), inner.handle());
    }
    EXPECT_EQ(Omb_Region_innermost(), seen);
  }
  EXPECT_EQ(Omb_Region_innermost(), nullptr);
}

TEST(Regions, ALaterRegionGetsZeroedMemoryFromPagesOfEndedOnes) {
  for (int round = 0; round < 200; ++round) {
    Omb_Region_scope r;
    for (int i = 0; i < 40; ++i) {
      auto *p = static_cast<unsigned char *>(Omb_Region_malloc(r, 3000));
      for (int j = 0; j < 3000; ++j) ASSERT_EQ(p[j], 0) << "round " << round;
      std::memset(p, 0xab, 3000);
    }
  }
}

// The pages ended regions leave for later ones go back to the collector when
// dropped, and a region after the drop gets fresh zeroed pages.
TEST(Regions, DroppedKeptPagesGoBackToTheCollector) {
  {
    Omb_Region_scope r;
    for (int i = 0; i < 40; ++i) std::memset(Omb_Region_malloc(r, 3000), 0xab, 3000);
  }
  const std::size_t free_before = GC_get_free_bytes();
  Omb_Region_drop_kept_pages();
  EXPECT_GT(GC_get_free_bytes(), free_before + 60000) << "at least one page freed";
  Omb_Region_drop_kept_pages();
  Omb_Region_scope r;
  auto *p = static_cast<unsigned char *>(Omb_Region_malloc(r, 3000));
  for (int j = 0; j < 3000; ++j) ASSERT_EQ(p[j], 0);
}

TEST(Regions, EndWhenAnExceptionLeavesTheScope) {
  try {
    Omb_Region_scope r;
    Omb_Region_malloc(r, 10);
    throw Omb_Core_Not_found();
  } catch (const Omb_Core_Not_found &) {
  }
  EXPECT_EQ(Omb_Region_innermost(), nullptr);
}

// An open region outlives the scopes it was made in and is released whole,
// in any order with other open regions; meanwhile a scanned one keeps alive
// what it points to, and the pages of either kind come back zeroed to later
// regions.
TEST(Regions, AnOpenRegionLivesUntilReleasedAndKeepsWhatItPointsTo) {
  constexpr int objects = 2000, bytes = 48;
  region_t a = nullptr, b = nullptr;
  {
    Omb_Region_scope scoped;
    a = Omb_Region_open();
    b = Omb_Region_open();
    EXPECT_EQ(Omb_Region_innermost(), scoped.handle());
  }
  EXPECT_EQ(Omb_Region_innermost(), nullptr);
  // Heap objects whose only pointers lie in region a.
  auto **slots = static_cast<unsigned char **>(Omb_Region_malloc(a, objects * sizeof(void *)));
  for (int i = 0; i < objects; ++i) {
    auto *p = static_cast<unsigned char *>(Omb_Runtime_gc_malloc(bytes));
    std::memset(p, i & 0xff, bytes);
    slots[i] = p;
  }
  std::memset(Omb_Region_malloc(b, 100000), 0xcd, 100000);
  GC_gcollect();
  for (int i = 0; i < 3 * objects; ++i) std::memset(Omb_Runtime_gc_malloc(bytes), 0xee, bytes);
  for (int i = 0; i < objects; ++i)
    for (int j = 0; j < bytes; ++j) ASSERT_EQ(slots[i][j], i & 0xff) << "object " << i << " was collected";
  Omb_Region_release(b);
  std::memset(Omb_Region_malloc(a, 3000), 0xab, 3000);
  Omb_Region_release(a);
  Omb_Region_release(Omb_Core_heap_region);  // the heap: nothing to release
  // Scanned and unscanned ones alike, each page large or small.
  for (int round = 0; round < 50; ++round) {
    region_t r = round % 2 ? Omb_Region_open_unscanned() : Omb_Region_open();
    if (round % 5 == 0) {
      auto *big = static_cast<unsigned char *>(Omb_Region_malloc(r, 200000));
      for (int j = 0; j < 200000; j += 997) ASSERT_EQ(big[j], 0) << "round " << round;
      std::memset(big, 0xab, 200000);
    }
    for (int i = 0; i < 40; ++i) {
      auto *p = static_cast<unsigned char *>(Omb_Region_malloc(r, 3000));
      for (int j = 0; j < 3000; ++j) ASSERT_EQ(p[j], 0) << "round " << round;
      std::memset(p, 0xab, 3000);
    }
    Omb_Region_release(r);
  }
}

TEST(Regions, HeapHandleAllocatesInTheCollectedHeap) {
  void *p = Omb_Region_malloc(Omb_Core_heap_region, 16);
  EXPECT_NE(GC_base(p), nullptr);
}

// A list longer than the collector's first mark stack overflows it when
// marked, unless the stack was reserved for it; the list survives either way.
TEST(Collected, AMarkStackReservedForAListMarksItWithoutOverflowing) {
  auto overflowed = [](const std::string &err) {
    const std::size_t at = err.find("list built\n");
    EXPECT_NE(at, std::string::npos) << err.substr(0, 300);
    const std::string after = at == std::string::npos ? "" : err.substr(at);
    return after.find("overflow") != std::string::npos || after.find("No room to copy back") != std::string::npos;
  };
  for (bool reserve : {false, true}) {
    std::vector<std::string> argv{OMB_BINARY_DIR "/tests/uncaught_probe", "marks", "50000"};
    if (reserve) argv.push_back("reserve");
    ChildResult r = run_program(argv, "", "", {"GC_PRINT_STATS=1"});
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "50000\n");
    EXPECT_EQ(overflowed(r.err), !reserve) << (reserve ? "reserved" : "not reserved");
  }
}

TEST(Entry, UncaughtExceptionReportsNameAndThrowSite) {
  ChildResult r = run_program({OMB_BINARY_DIR "/tests/uncaught_probe"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Uncaught exception Impossible thrown from around ", 0), 0u) << r.err;
  // The throw site is named relative to the project, as it is on every machine.
  EXPECT_NE(r.err.find(" thrown from around tests/support/uncaught_probe.cpp:"), std::string::npos) << r.err;
}

TEST(Entry, ArgumentsArriveBoundedWithATrailingNull) {
  ChildResult r = run_program({OMB_BINARY_DIR "/tests/uncaught_probe", "echo", "x", "yz"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 [echo/5][x/2][yz/3] null\n");
}

// Frames larger than a page, as a sanitizer build's are, must not step over
// the gap below the stack into the mapping beneath it (the collected heap):
// the stack's end is reported in the last words, with status 1, never passed
// unseen into memory in use or ended by a signal.
TEST(Entry, StackExhaustedByLargeFramesEndsWithTheLastWords) {
  ChildResult r = run_program({OMB_BINARY_DIR "/tests/uncaught_probe", "deep"});
  EXPECT_EQ(r.status, 1) << r.err.substr(0, 300);
  // The message comes first (a sanitizer build's run time may add its own notice).
  EXPECT_EQ(r.err.rfind("ombdoc: input nested too deeply: out of stack\n", 0), 0u) << r.err.substr(0, 300);
  EXPECT_EQ(r.out, "");
}

}  // namespace
