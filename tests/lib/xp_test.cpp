// Digit arrays: conversions, carries and borrows, long division, shifts, logic and text.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "child.h"
#include "xp.h"

namespace {

// A collected digit array holding v over n digits.
xp_t num(int n, std::uint64_t v = 0) {
  // The loop below writes all n digits, so the result does not depend on what the new memory held.
  auto *p = static_cast<unsigned char *>(Omb_Runtime_gc_malloc_atomic(static_cast<std::size_t>(n)));
  // The lowest digit comes first, in base 256: 1000 over two digits is 0xE8, 0x03. Digits of v
  // beyond n are dropped, and once v runs out the rest are zero.
  for (int i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xFF);
  return xp_t::of(p, static_cast<std::size_t>(n));
}

std::uint64_t val(int n, xp_t x) {
  // Folds from the highest digit down. The result is exact for up to eight digits, after which the
  // high ones are shifted out of the 64 bits.
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v * 256 + x[i];
  return v;
}

std::vector<int> digits(int n, xp_t x) {
  std::vector<int> d;
  for (int i = 0; i < n; ++i) d.push_back(x[i]);
  return d;
}

TEST(XP, FromintToint) {
  xp_t one = num(1), two = num(2);
  // 256 is 1 * 256 + 0: the single digit takes 0 and the 1 comes back to the caller.
  EXPECT_EQ(Omb_XP_fromint(1, one, 256), 1u) << "the part that did not fit";
  EXPECT_EQ(digits(1, one), (std::vector<int>{0}));
  EXPECT_EQ(Omb_XP_fromint(2, two, 256), 0u);
  EXPECT_EQ(digits(2, two), (std::vector<int>{0, 1}));
  // The array starts with five digits of 0xFF, so a digit that fromint leaves alone would show.
  xp_t six = num(6, 0xFFFFFFFFFFull);
  EXPECT_EQ(Omb_XP_fromint(6, six, 0), 0u);
  EXPECT_EQ(digits(6, six), (std::vector<int>{0, 0, 0, 0, 0, 0})) << "the rest is zeroed";
  EXPECT_EQ(Omb_XP_toint(6, num(6, 0x1122334455ull)), 0x22334455u) << "the lowest four digits";
  EXPECT_EQ(Omb_XP_toint(2, num(6, 0x1122334455ull)), 0x4455u);
  // 0x0100 is stored as 0, 1, 0, 0. The highest digit that is not zero has index 1, so the length
  // is 2. Zero still counts as one digit.
  EXPECT_EQ(Omb_XP_length(4, num(4, 0x0100)), 2);
  EXPECT_EQ(Omb_XP_length(4, num(4, 0)), 1);
}

TEST(XP, CarriesAndBorrows) {
  struct Case {
    std::uint64_t x, y;
    int n;
  };
  const Case cases[] = {{255, 1, 1}, {0xFFFF, 1, 2}, {12345, 678, 3}, {0, 0, 1}, {0x1234, 0x5678, 2}, {7, 9, 2}};
  for (auto &c : cases) {
    // This is 256 to the power n, the first value that no longer fits. The shift needs n below 8,
    // as shifting a 64-bit value by 64 is undefined.
    std::uint64_t mod = 1ull << (8 * c.n);
    xp_t z = num(c.n);
    int carry = Omb_XP_add(c.n, z, num(c.n, c.x), num(c.n, c.y), 0);
    EXPECT_EQ(val(c.n, z), (c.x + c.y) % mod) << c.x << "+" << c.y;
    EXPECT_EQ(carry, static_cast<int>((c.x + c.y) / mod));
    int borrow = Omb_XP_sub(c.n, z, num(c.n, c.x), num(c.n, c.y), 0);
    // Adding mod before the remainder undoes the unsigned wrap when y is larger: 7 - 9 over two
    // digits gives 65534 with a borrow of 1.
    EXPECT_EQ(val(c.n, z), (c.x - c.y + mod) % mod) << c.x << "-" << c.y;
    EXPECT_EQ(borrow, c.x < c.y ? 1 : 0);
  }
  xp_t z = num(1);
  EXPECT_EQ(Omb_XP_add(1, z, num(1, 255), num(1, 1), 0), 1);
  EXPECT_EQ(z[0], 0);
  xp_t x = num(2, 0x01FF);
  EXPECT_EQ(Omb_XP_sum(2, x, x, 1), 0) << "z may be x itself";
  EXPECT_EQ(val(2, x), 0x0200u);
  EXPECT_EQ(Omb_XP_diff(2, x, x, 1), 0);
  EXPECT_EQ(val(2, x), 0x01FFu);
  // x holds 0x01FF, but the source is a separate zero, so this computes 0 - 1: the borrow runs
  // through both digits and out at the top.
  EXPECT_EQ(Omb_XP_diff(2, x, num(2, 0), 1), 1);
  EXPECT_EQ(val(2, x), 0xFFFFu);
  xp_t ng = num(2);
  // The last argument is the carry into the lowest digit: the complement of 5 is 0xFFFA, plus 1 is
  // 0xFFFB. For 0 the complement 0xFFFF plus 1 wraps to 0, which is why the call below returns a
  // carry.
  EXPECT_EQ(Omb_XP_neg(2, ng, num(2, 5), 1), 0);
  EXPECT_EQ(val(2, ng), 0x10000u - 5) << "two's complement";
  EXPECT_EQ(Omb_XP_neg(2, ng, num(2, 0), 1), 1);
}

TEST(XP, MultiplicationAndProducts) {
  // The fixed seed repeats the same numbers on each run. The masks keep a to three digits and b to
  // four, so a * b fits both seven digits and 64 bits, and no carry can be left.
  std::mt19937_64 rng(3);
  for (int t = 0; t < 200; ++t) {
    std::uint64_t a = rng() & 0xFFFFFF, b = rng() & 0xFFFFFFFF;
    // The product is added to what z holds, so z has to start at zero here.
    xp_t z = num(7);
    EXPECT_EQ(Omb_XP_mul(z, 3, num(3, a), 4, num(4, b)), 0);
    EXPECT_EQ(val(7, z), a * b) << a << "*" << b;
  }
  xp_t acc = num(3, 5);
  Omb_XP_mul(acc, 1, num(1, 3), 2, num(2, 4));
  EXPECT_EQ(val(3, acc), 17u) << "z := z + x * y";
  xp_t p = num(2);
  // The multiplier 0x100 is one above the largest digit. 0x1234 * 0x100 is 0x123400: the low two
  // digits stay in p and 0x12 is returned.
  EXPECT_EQ(Omb_XP_product(2, p, num(2, 0x1234), 0x100), 0x12);
  EXPECT_EQ(val(2, p), 0x3400u);
  xp_t q = num(2);
  // 1000 = 7 * 142 + 6: the quotient goes to q and the remainder is the return value.
  EXPECT_EQ(Omb_XP_quotient(2, q, num(2, 1000), 7), 6);
  EXPECT_EQ(val(2, q), 142u);
}

TEST(XP, LongDivision) {
  struct Case {
    std::uint64_t x, y;
    int n, m;
  };
  // The cases include a one-digit divisor, equal operands, a dividend below the divisor, a zero
  // dividend and, last, a dividend with fewer digits than the divisor, which must give quotient 0
  // and remainder 5.
  const Case cases[] = {
      {1000, 7, 2, 1},
      {1000, 1000, 2, 2},
      {999, 1000, 2, 2},
      {0, 5, 3, 1},
      {0xFFFFFFFF, 0x1FF, 4, 2},
      {123456789, 54321, 4, 3},
      {0xFFFFFFFFFFFFull, 0xFFFFFF, 6, 3},
      {0x10000, 0xFF01, 3, 2},
      {0x1000000000ull, 0x10001, 5, 3},
      {5, 0x1234, 1, 2},
  };
  for (auto &c : cases) {
    // q and r start with nonzero digits, so a result digit that div fails to write shows up in
    // val. The work space tmp needs n + m + 2 digits.
    xp_t q = num(c.n, 0xAB), r = num(c.m, 0xCD), tmp = num(c.n + c.m + 2);
    ASSERT_EQ(Omb_XP_div(c.n, q, num(c.n, c.x), c.m, num(c.m, c.y), r, tmp), 1);
    EXPECT_EQ(val(c.n, q), c.x / c.y) << c.x << "/" << c.y;
    EXPECT_EQ(val(c.m, r), c.x % c.y) << c.x << "%" << c.y;
  }
  std::mt19937_64 rng(11);
  for (int t = 0; t < 2000; ++t) {
    // n runs from 2 to 8 and m from 2 to n: for n = 2 the modulus is 1, so m can only be 2.
    int n = 2 + static_cast<int>(rng() % 7), m = 2 + static_cast<int>(rng() % (n - 1));
    // The shifts leave n or m random digits. As both lengths lie between 2 and 8, the shift lies
    // between 0 and 48 and never reaches 64. Setting the lowest bit keeps the divisor from being
    // zero.
    std::uint64_t x = rng() >> (64 - 8 * n), y = (rng() >> (64 - 8 * m)) | 1;
    if (t % 3 == 0) y |= 0xFFull << (8 * (m - 1));  // a full top digit
    xp_t q = num(n), r = num(m), tmp = num(n + m + 2);
    ASSERT_EQ(Omb_XP_div(n, q, num(n, x), m, num(m, y), r, tmp), 1);
    ASSERT_EQ(val(n, q), x / y) << x << "/" << y;
    ASSERT_EQ(val(m, r), x % y) << x << "%" << y;
  }
  xp_t q = num(2, 9), r = num(1, 9);
  EXPECT_EQ(Omb_XP_div(2, q, num(2, 1000), 1, num(1, 0), r, num(5)), 0) << "division by zero";
  EXPECT_EQ(val(2, q), 9u) << "q untouched";
  EXPECT_EQ(r[0], 9);
}

TEST(XP, Compare) {
  // The result is the difference of the highest digits that differ: here the top digits are equal
  // and 5 - 3 = 2, on the next line the top digits give 1 - 2 = -1.
  EXPECT_EQ(Omb_XP_cmp(2, num(2, 0x0105), num(2, 0x0103)), 2);
  EXPECT_EQ(Omb_XP_cmp(2, num(2, 0x0105), num(2, 0x0205)), -1);
  EXPECT_EQ(Omb_XP_cmp(2, num(2, 7), num(2, 7)), 0);
}

TEST(XP, Shifts) {
  struct Case {
    int n, m;
    std::uint64_t x;
    int s, fill;
    std::uint64_t left, right;
  };
  // A fill of 1 sets the vacated bits: right by 4, 0x1234 in four result digits becomes
  // 0xFFFFF123. On a left shift it sets only the low bits, so the digits above the moved value are
  // still zero. A shift past the width, as 40 over two digits, leaves nothing but fill.
  const Case cases[] = {
      {4, 2, 0x1234, 4, 0, 0x12340, 0x123},      {4, 2, 0x1234, 8, 0, 0x123400, 0x12},
      {4, 2, 0x1234, 12, 0, 0x1234000, 0x1},     {2, 2, 0x1234, 4, 0, 0x2340, 0x123},
      {4, 2, 0x1234, 4, 1, 0x1234F, 0xFFFFF123}, {4, 4, 0x12345678, 16, 0, 0x56780000, 0x1234},
      {3, 2, 0x1234, 16, 0, 0x340000, 0x0},  // fewer result digits than x's shifted digits
      {2, 2, 0x1234, 40, 1, 0xFFFF, 0xFFFF},
  };
  for (auto &c : cases) {
    // The old digits must not leak into the result. The right shift below then starts from what
    // the left shift left in z.
    xp_t z = num(c.n, 0xA5A5A5A5A5ull);
    Omb_XP_lshift(c.n, z, c.m, num(c.m, c.x), c.s, c.fill);
    EXPECT_EQ(val(c.n, z), c.left) << std::hex << c.x << " << " << std::dec << c.s << " fill " << c.fill;
    Omb_XP_rshift(c.n, z, c.m, num(c.m, c.x), c.s, c.fill);
    EXPECT_EQ(val(c.n, z), c.right) << std::hex << c.x << " >> " << std::dec << c.s << " fill " << c.fill;
  }
  xp_t x = num(3, 0x123456);
  Omb_XP_lshift(3, x, 3, x, 4, 0);
  EXPECT_EQ(val(3, x), 0x234560u) << "in place";
}

TEST(XP, Logic) {
  xp_t z = num(2);
  Omb_XP_and(2, z, num(2, 0xF0F0), num(2, 0xFF00));
  EXPECT_EQ(val(2, z), 0xF000u);
  Omb_XP_or(2, z, num(2, 0xF0F0), num(2, 0xFF00));
  EXPECT_EQ(val(2, z), 0xFFF0u);
  Omb_XP_xor(2, z, num(2, 0xF0F0), num(2, 0xFF00));
  EXPECT_EQ(val(2, z), 0x0FF0u);
  Omb_XP_not(2, z, z);
  EXPECT_EQ(val(2, z), 0xF00Fu);
}

TEST(XP, Text) {
  struct Case {
    string_t text;
    int base;
    std::uint64_t want;
    int ret;
  };
  // Leading blanks are skipped and letters count in either case. Reading stops at the first
  // character that is no digit of the base, without an error: "fz" in base 16 gives 15, while "-1"
  // and "9" in base 8 give 0.
  const Case cases[] = {
      {Omb_lit("  ff"), 16, 255, 0},    {Omb_lit("fz"), 16, 15, 0},  {Omb_lit("-1"), 10, 0, 0},
      {Omb_lit("FF"), 16, 255, 0},      {Omb_lit("1010"), 2, 10, 0}, {Omb_lit("zz"), 36, 36 * 36 - 1, 0},
      {Omb_lit("65535"), 10, 65535, 0}, {Omb_lit("9"), 8, 0, 0},     {Omb_lit(""), 10, 0, 0},
  };
  for (auto &c : cases) {
    xp_t z = num(2);
    EXPECT_EQ(Omb_XP_fromstr(2, z, c.text, c.base), c.ret) << c.text.curr;
    EXPECT_EQ(val(2, z), c.want) << c.text.curr;
  }
  xp_t z = num(1);
  EXPECT_NE(Omb_XP_fromstr(1, z, Omb_lit("256"), 10), 0) << "the product overflows";
  z = num(1);
  // 25 * 10 = 250 still fits the one digit, and adding 9 passes 255, so a carry of 1 comes back.
  EXPECT_EQ(Omb_XP_fromstr(1, z, Omb_lit("259"), 10), 1) << "the sum overflows";
  char unterminated[2] = {'1', '2'};
  z = num(1);
  EXPECT_EQ(Omb_XP_fromstr(1, z, Omb_bounded<char>::of(unterminated, 2), 10), 0);
  EXPECT_EQ(z[0], 12) << "the end of the bound ends the text";

  struct Out {
    std::uint64_t x;
    int n, base;
    const char *want;
  };
  // Letters are written in upper case and leading zero digits are left out, but zero itself still
  // gives one character.
  const Out outs[] = {{255, 1, 16, "FF"},
                      {0, 1, 10, "0"},
                      {0, 3, 10, "0"},
                      {1000, 2, 10, "1000"},
                      {35, 1, 36, "Z"},
                      {5, 1, 2, "101"},
                      {0xFFFFFFFFull, 4, 10, "4294967295"}};
  for (auto &o : outs) {
    string_t buf = Omb_Core_new_string(40);
    string_t got = Omb_XP_tostr(buf, 40, o.base, o.n, num(o.n, o.x));
    EXPECT_STREQ(got.curr, o.want);
  }
}

TEST(XP, PreconditionsEndTheProcess) {
  struct Case {
    std::function<void()> f;
    const char *text;
  };
  // The three calls break one condition each: a base above 36, a null text, and a buffer of two
  // characters for the text "1000".
  const Case cases[] = {
      {[] { Omb_XP_fromstr(1, num(1), Omb_lit("1"), 37); }, "Assertion `base >= 2 && base <= 36' failed."},
      {[] { Omb_XP_fromstr(1, num(1), string_t(), 10); }, "Assertion `str' failed."},
      {[] { Omb_XP_tostr(Omb_Core_new_string(2), 2, 10, 2, num(2, 1000)); }, "Assertion `i < size' failed."},
  };
  for (auto &c : cases) {
    // A failed assertion ends the process, so each call runs in a child. If it returned normally,
    // the child's status would be 0 and not the expected 255.
    auto res = run_in_child([&] {
      c.f();
      return 0;
    });
    EXPECT_EQ(res.status, 255);
    EXPECT_NE(res.err.find(c.text), std::string::npos) << res.err;
    EXPECT_NE(res.err.find("xp.cpp:"), std::string::npos) << res.err;
  }
}

}  // namespace
