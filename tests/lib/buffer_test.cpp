// Text buffers: growth by doubling, the set-aside creation storage, hand-over and appends with NULs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "buffer.h"
#include "string.h"

namespace {

// Reads the full bound with any NULs in it, so tests can see terminators and zero filling. The
// helper used() below stops at the buffer's position instead.
std::string all(string_t s) { return std::string(s.curr, s.size()); }
std::string used(buffer_t b) { return std::string(b->storage.curr, static_cast<std::size_t>(b->position)); }

// The bound is exactly the number of bytes given, with no terminator added. Tests use this for
// strings with inner NULs and for unterminated ones.
string_t bytes(const std::string &b) {
  string_t s = Omb_Core_new_string(static_cast<unsigned>(b.size()));
  // With no bytes to copy, memcpy is skipped, since the pointer of an empty string need not be
  // valid for it.
  if (!b.empty()) std::memcpy(s.curr, b.data(), b.size());
  return s;
}

// The length field is the capacity without the byte kept for the terminator: 4 usable bytes in a
// storage of 5. A capacity of 0 allocates nothing, so contents gives a null string there, not an
// empty one.
TEST(Buffer, CreateGivesCapacityPlusOneZeroBytes) {
  buffer_t b = Omb_Buffer_create(4);
  EXPECT_EQ(b->storage.size(), 5u);
  EXPECT_EQ(b->length, 4);
  EXPECT_EQ(Omb_Buffer_length(b), 0);
  EXPECT_TRUE(b->initial_storage.is_null());
  EXPECT_EQ(all(b->storage), std::string(5, '\0'));
  buffer_t z = Omb_Buffer_create(0);
  EXPECT_TRUE(z->storage.is_null());
  EXPECT_TRUE(Omb_Buffer_contents(z).is_null()) << "no storage, no contents";
}

TEST(Buffer, CharactersDoubleTheCapacityFromZero) {
  buffer_t b = Omb_Buffer_create(0);
  // The third character does not fit in 2, so the capacity goes to 4; the fourth fills it without
  // growth and the fifth takes it to 8.
  const int want_length[] = {1, 2, 4, 4, 8};
  const char *text = "abcde";
  for (int i = 0; i < 5; ++i) {
    Omb_Buffer_add_char(b, text[i]);
    EXPECT_EQ(b->length, want_length[i]) << "after " << i + 1 << " characters";
    EXPECT_EQ(b->storage.size(), static_cast<std::size_t>(want_length[i]) + 1);
  }
  EXPECT_EQ(used(b), "abcde");
  EXPECT_EQ(all(Omb_Buffer_contents(b)), std::string("abcde\0", 6));
}

TEST(Buffer, GrowthSetsTheCreationStorageAsideAndResetReturnsToIt) {
  buffer_t b = Omb_Buffer_create(10);
  // Kept to compare addresses later: reset must bring back this very storage, not an equal copy.
  string_t first = b->storage;
  Omb_Buffer_add_string(b, Omb_lit("12345678"));
  EXPECT_EQ(b->length, 10) << "8 bytes fit without growth";
  // 8 + 5 = 13 bytes exceed 10, so the capacity doubles to 20. The ten bytes added next make 23
  // and take it to 40.
  Omb_Buffer_add_string(b, Omb_lit("abcde"));
  EXPECT_EQ(b->length, 20);
  EXPECT_EQ(b->initial_storage.curr, first.curr) << "the first storage is set aside";
  EXPECT_EQ(used(b), "12345678abcde");
  Omb_Buffer_add_string(b, Omb_lit("0123456789"));
  EXPECT_EQ(b->length, 40);
  EXPECT_EQ(b->initial_storage.curr, first.curr) << "later growths keep the set-aside storage";
  EXPECT_EQ(Omb_Buffer_length(b), 23);
  Omb_Buffer_reset(b);
  EXPECT_EQ(b->storage.curr, first.curr);
  EXPECT_EQ(b->length, 10);
  EXPECT_EQ(Omb_Buffer_length(b), 0);
  EXPECT_TRUE(b->initial_storage.is_null());

  Omb_Buffer_add_string(b, Omb_lit("xy"));
  // Unlike reset, clear sets only the used length back and leaves the storage in place.
  Omb_Buffer_clear(b);
  EXPECT_EQ(Omb_Buffer_length(b), 0);
  EXPECT_EQ(b->length, 10) << "clear keeps the capacity";
  Omb_Buffer_reset(b);
  EXPECT_EQ(b->storage.curr, first.curr) << "reset without a set-aside storage keeps the current one";
}

TEST(Buffer, ResizeDoublesUntilTheRequestFits) {
  buffer_t b = Omb_Buffer_create(3);
  Omb_Buffer_add_string(b, Omb_lit("ab"));
  // The capacity goes 3, 6, 12, 24 and stops at the first value that holds the request.
  Omb_Buffer_resize(b, 20);
  EXPECT_EQ(b->length, 24);
  EXPECT_EQ(used(b), "ab");
}

// Contents copies the used bytes and leaves the buffer usable. Extract hands over the storage
// itself without copying, so the buffer must give it up and start again from capacity 0.
TEST(Buffer, ContentsAndExtract) {
  buffer_t b = Omb_Buffer_create(8);
  string_t empty = Omb_Buffer_contents(b);
  EXPECT_EQ(all(empty), std::string("\0", 1)) << "bound 1, only a NUL";
  Omb_Buffer_add_string(b, Omb_lit("hi"));
  string_t c = Omb_Buffer_contents(b);
  EXPECT_EQ(all(c), std::string("hi\0", 3));
  EXPECT_NE(c.curr, b->storage.curr) << "contents is a copy";
  EXPECT_EQ(Omb_Buffer_length(b), 2) << "the buffer is unchanged";

  string_t storage = b->storage;
  // The byte after "hi" is made non-zero first, so the length of 2 below shows that extract writes
  // the terminator itself.
  b->storage[2] = 'z';  // the extract's NUL goes right after the used bytes
  string_t out = Omb_Buffer_extract(b);
  EXPECT_EQ(out.curr, storage.curr);
  EXPECT_EQ(Omb_strlen(out), 2u);
  EXPECT_TRUE(b->storage.is_null());
  EXPECT_EQ(b->position, 0);
  EXPECT_EQ(b->length, 0);
  EXPECT_THROW(Omb_Buffer_extract(b), Omb_Array_bounds) << "no storage to terminate";

  Omb_Buffer_add_char(b, 'q');
  EXPECT_EQ(b->length, 1) << "the next append allocates anew";
  EXPECT_EQ(used(b), "q");
}

// Restore takes the string over as storage with nothing used yet. If the buffer already has
// storage it returns false and changes nothing, even when offered that same storage.
TEST(Buffer, RestoreOnlyIntoABufferWithoutStorage) {
  buffer_t b = Omb_Buffer_create(0);
  string_t s = bytes(std::string("abc\0\0", 5));
  EXPECT_TRUE(Omb_Buffer_restore(b, s));
  EXPECT_EQ(b->storage.curr, s.curr);
  EXPECT_EQ(b->position, 0);
  EXPECT_EQ(b->length, 3) << "the content length";
  EXPECT_FALSE(Omb_Buffer_restore(b, bytes("zz")));
  EXPECT_EQ(b->storage.curr, s.curr) << "unchanged";
  EXPECT_FALSE(Omb_Buffer_restore(b, s)) << "its own storage offered back";
  EXPECT_EQ(b->storage.curr, s.curr);

  // An unterminated string keeps room for the terminator.
  buffer_t u = Omb_Buffer_create(0);
  // All 4 bytes are content here, so the capacity is 3 and the last byte is held back for the
  // terminator that extract writes.
  EXPECT_TRUE(Omb_Buffer_restore(u, bytes("abcd")));
  EXPECT_EQ(u->length, 3);
  Omb_Buffer_add_string(u, Omb_lit("xyz"));
  EXPECT_EQ(Omb_strlen(Omb_Buffer_extract(u)), 3u);
}

TEST(Buffer, AddSubstringChecksBeforeChanging) {
  buffer_t b = Omb_Buffer_create(2);
  // Three bytes exceed the capacity of 2, so this append also grows the buffer.
  Omb_Buffer_add_substring(b, bytes(std::string("xa\0bz", 5)), 1, 3);
  EXPECT_EQ(used(b), std::string("a\0b", 3)) << "NULs included";
  struct Case {
    int offset, count;
  };
  // For a bound of 4, in order: a range ending at 5, a negative offset, a negative count, and an
  // offset past the end with nothing to copy. Offset 4 with count 0 is still allowed, as checked
  // at the end.
  const Case bad[] = {{2, 3}, {-1, 1}, {0, -1}, {5, 0}};
  for (auto &c : bad) {
    // Taken before the call, so that a growth ahead of the argument check would show as a changed
    // address.
    string_t before = b->storage;
    EXPECT_THROW(Omb_Buffer_add_substring(b, bytes("abcd"), c.offset, c.count), Omb_Core_Invalid_argument)
        << c.offset << "," << c.count;
    EXPECT_EQ(b->position, 3);
    EXPECT_EQ(b->storage.curr, before.curr);
  }
  try {
    Omb_Buffer_add_substring(b, bytes("abcd"), 2, 3);
  } catch (const Omb_Core_Invalid_argument &e) {
    EXPECT_STREQ(e.msg.curr, "Buffer::add_substring");
  }
  Omb_Buffer_add_substring(b, bytes("abcd"), 4, 0);
  EXPECT_EQ(b->position, 3) << "nothing from the very end";
}

// Growth copies the old content only up to its first NUL, and the new storage is zeroed. The
// position is kept, so "bc" turns into two NULs and 'd' still lands at index 4.
TEST(Buffer, GrowthTurnsBytesAfterANulIntoNuls) {
  buffer_t b = Omb_Buffer_create(4);
  Omb_Buffer_add_substring(b, bytes(std::string("a\0bc", 4)), 0, 4);
  EXPECT_EQ(used(b), std::string("a\0bc", 4)) << "kept until growth";
  Omb_Buffer_add_char(b, 'd');
  EXPECT_EQ(used(b), std::string("a\0\0\0d", 5));
}

TEST(Buffer, AddStringAndBuffer) {
  buffer_t b = Omb_Buffer_create(1);
  // Five bytes are offered but only the two before the NUL count; add_substring is the call that
  // takes NULs along.
  Omb_Buffer_add_string(b, bytes(std::string("ab\0cd", 5)));
  EXPECT_EQ(used(b), "ab") << "the content only";
  buffer_t other = Omb_Buffer_create(0);
  Omb_Buffer_add_buffer(b, other);
  EXPECT_EQ(used(b), "ab") << "an empty buffer without storage adds nothing";
  Omb_Buffer_add_string(other, Omb_lit("xyz"));
  Omb_Buffer_add_buffer(b, other);
  EXPECT_EQ(used(b), "abxyz");
}

// Appending a buffer to itself reads its storage while growing it; the text
// must come out whole through several growths.
TEST(Buffer, AppendingABufferToItself) {
  // The buffer starts full with 2 bytes in a capacity of 2 and is full again after each pass, so
  // each of the six self-appends forces a growth. The text ends at 128 bytes.
  buffer_t b = Omb_Buffer_create(2);
  Omb_Buffer_add_string(b, Omb_lit("ab"));
  std::string want = "ab";
  for (int i = 0; i < 6; ++i) {
    Omb_Buffer_add_buffer(b, b);
    want += want;
    ASSERT_EQ(used(b), want) << "after " << i + 1 << " self-appends";
  }
}

}  // namespace

namespace {

// A restored string of bound 0, set aside by the first growth and brought back
// by reset, leaves a buffer that still grows.
TEST(Buffer, ResetToAnEmptyRestoredStorageStillGrows) {
  // Restoring a string of bound 0 gives storage with capacity 0, and reset returns to it after the
  // first growth. Doubling 0 would stay at 0, so growth has to step to 1 first: 1, 2, 4 for the
  // three bytes of "xyz".
  buffer_t b = Omb_Buffer_create(0);
  ASSERT_TRUE(Omb_Buffer_restore(b, Omb_Core_new_string(0)));
  Omb_Buffer_add_char(b, 'a');
  Omb_Buffer_reset(b);
  EXPECT_EQ(b->length, 0);
  Omb_Buffer_add_string(b, Omb_lit("xyz"));
  EXPECT_EQ(used(b), "xyz");
  EXPECT_EQ(b->length, 4);
}

}  // namespace
