// Digit arrays: unsigned naturals as base-256 digits of a caller-fixed length, with carry-propagating arithmetic.
#include "xp.h"

#include <cctype>

// Arithmetic, shifts, logic and text conversion on naturals held as base-256 digits in arrays the
// caller owns and sizes. Carries travel from the lowest digit up, division remainders from the top
// digit down, and no function keeps state between calls. Text input is built from the one-digit
// multiply and add, text output from repeated one-digit division, and long division from the
// one-digit multiply and the subtraction.
const char Omb_digits[37] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Indexed by the character minus '0': 'A' sits at 17 and 'a' at 49, both giving 10. The filler 36
// is not below any base up to 36, so comparing with the base rejects it.
const unsigned char Omb_map[75] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,                                               // '0'..'9'
    36, 36, 36, 36, 36, 36, 36,                                                          // ':'..'@'
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,  // 'A'..'U'
    31, 32, 33, 34, 35,                                                                  // 'V'..'Z'
    36, 36, 36, 36, 36, 36,                                                              // '['..'`'
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,  // 'a'..'u'
    31, 32, 33, 34, 35,                                                                  // 'v'..'z'
};

namespace {

constexpr int base256 = 256;

// The location is taken where the macro expands, so a failure names the check's own file and line,
// not those of a helper function.
#define XP_ASSERT(cond, text)                                                                    \
  do {                                                                                           \
    if (!(cond))                                                                                 \
      Omb___assert_fail(Omb_lit(text), Omb_cstring(std::source_location::current().file_name()), \
                        std::source_location::current().line());                                 \
  } while (0)

// A character of a NUL-terminated text; the end of the bound reads as NUL.
char char_at(string_t s, std::size_t i) { return i < s.size() ? s.curr[i] : '\0'; }

// The digit value of c, 36 when it is none.
int digit_value(char c) {
  int i = static_cast<unsigned char>(c) - '0';
  if (i < 0 || i >= 75) return 36;
  return Omb_map[i];
}

bool is_digit_in(char c, int base) { return std::isalnum(static_cast<unsigned char>(c)) && digit_value(c) < base; }

}  // namespace

// Stores the low n digits of u and returns what did not fit: with n = 2, 70000 gives digits 112
// and 17 and returns 1. n must be at least 1.
unsigned Omb_XP_fromint(int n, xp_t z, unsigned u) {
  int i = 0;
  do {
    z[i++] = static_cast<unsigned char>(u % base256);
  } while ((u /= base256) > 0 && i < n);
  for (; i < n; i++) z[i] = 0;
  return u;
}

unsigned Omb_XP_toint(int n, xp_t x) {
  unsigned u = 0;
  int i = static_cast<int>(sizeof u);
  if (i > n) i = n;
  while (--i >= 0) u = base256 * u + x[i];
  return u;
}

// Stops at one digit, so zero has length 1; division relies on this to recognise a zero divisor.
int Omb_XP_length(int n, xp_t x) {
  while (n > 1 && x[n - 1] == 0) n--;
  return n;
}

int Omb_XP_add(int n, xp_t z, xp_t x, xp_t y, int carry) {
  for (int i = 0; i < n; i++) {
    carry += x[i] + y[i];
    z[i] = static_cast<unsigned char>(carry % base256);
    carry /= base256;
  }
  return carry;
}

int Omb_XP_sub(int n, xp_t z, xp_t x, xp_t y, int borrow) {
  for (int i = 0; i < n; i++) {
    // Adding 256 beforehand keeps d from going negative, and d / 256 is 1 exactly when no borrow
    // was needed. For 3 - 5, d is 254: digit 254, borrow 1.
    int d = (x[i] + base256) - borrow - y[i];
    z[i] = static_cast<unsigned char>(d % base256);
    borrow = 1 - d / base256;
  }
  return borrow;
}

int Omb_XP_sum(int n, xp_t z, xp_t x, int y) {
  for (int i = 0; i < n; i++) {
    y += x[i];
    z[i] = static_cast<unsigned char>(y % base256);
    y /= base256;
  }
  return y;
}

// y is the running borrow after the first digit; it must start between 0 and 256.
int Omb_XP_diff(int n, xp_t z, xp_t x, int y) {
  for (int i = 0; i < n; i++) {
    int d = (x[i] + base256) - y;
    z[i] = static_cast<unsigned char>(d % base256);
    y = 1 - d / base256;
  }
  return y;
}

// A carry of 1 gives the two's complement, 0 the plain complement.
int Omb_XP_neg(int n, xp_t z, xp_t x, int carry) {
  for (int i = 0; i < n; i++) {
    carry += static_cast<unsigned char>(~x[i]);
    z[i] = static_cast<unsigned char>(carry % base256);
    carry /= base256;
  }
  return carry;
}

// Adds x * y into z without clearing it, so z needs n + m digits, all zero for a plain product.
int Omb_XP_mul(xp_t z, int n, xp_t x, int m, xp_t y) {
  unsigned carryout = 0;
  for (int i = 0; i < n; i++) {
    unsigned carry = 0;
    int j;
    for (j = 0; j < m; j++) {
      // At most 255 * 255 + 255 + 255 = 65535, so the carry passed on fits one digit.
      carry += static_cast<unsigned>(x[i]) * y[j] + z[i + j];
      z[i + j] = static_cast<unsigned char>(carry % base256);
      carry /= base256;
    }
    for (; j < n + m - i; j++) {
      carry += z[i + j];
      z[i + j] = static_cast<unsigned char>(carry % base256);
      carry /= base256;
    }
    carryout |= carry;
  }
  return static_cast<int>(carryout);
}

// Each digit is read before it is overwritten, so z may be x; the shifts and text input depend on
// that.
int Omb_XP_product(int n, xp_t z, xp_t x, int y) {
  unsigned carry = 0;
  for (int i = 0; i < n; i++) {
    carry += static_cast<unsigned>(x[i]) * static_cast<unsigned>(y);
    z[i] = static_cast<unsigned char>(carry % base256);
    carry /= base256;
  }
  return static_cast<int>(carry);
}

// Returns the remainder. It stays below y at each step, so each partial quotient fits one digit; y
// must not be 0.
int Omb_XP_quotient(int n, xp_t z, xp_t x, int y) {
  unsigned carry = 0;
  auto d = static_cast<unsigned>(y);
  for (int i = n - 1; i >= 0; i--) {
    carry = carry * base256 + x[i];
    z[i] = static_cast<unsigned char>(carry / d);
    carry %= d;
  }
  return static_cast<int>(carry);
}

// Returns 0 for a zero divisor, leaving q and r untouched, otherwise 1. q is filled to the full
// length of x and r to that of y. tmp holds the remainder with one extra digit, then the trial
// product: n + m + 2 digits.
int Omb_XP_div(int n, xp_t q, xp_t x, int m, xp_t y, xp_t r, xp_t tmp) {
  int nx = n, my = m;
  n = Omb_XP_length(n, x);
  m = Omb_XP_length(m, y);
  if (m == 1) {
    if (y[0] == 0) return 0;
    r[0] = static_cast<unsigned char>(Omb_XP_quotient(nx, q, x, y[0]));
    for (int i = 1; i < my; i++) r[i] = 0;
    return 1;
  }
  if (m > n) {
    for (int i = 0; i < nx; i++) q[i] = 0;
    for (int i = 0; i < n; i++) r[i] = x[i];
    for (int i = n; i < my; i++) r[i] = 0;
    return 1;
  }
  // Schoolbook division, one quotient digit per step, each estimated from
  // the top three digits of the remainder and the top two of y.
  xp_t rem = tmp, dq = tmp + (n + 1);
  XP_ASSERT(2 <= m && m <= n, "2 <= m && m <= n");
  for (int i = 0; i < n; i++) rem[i] = x[i];
  rem[n] = 0;
  for (int k = n - m; k >= 0; k--) {
    XP_ASSERT(2 <= m && m <= k + m && k + m <= n, "2 <= m && m <= k+m && k+m <= n");
    int km = k + m;
    unsigned long y2 = static_cast<unsigned long>(y[m - 1]) * base256 + y[m - 2];
    unsigned long r3 = static_cast<unsigned long>(rem[km]) * (base256 * base256) +
                       static_cast<unsigned long>(rem[km - 1]) * base256 + rem[km - 2];
    // The estimate is at most one too large. For 131072 / 65791 the tops are 512 and 256, giving
    // 2, but 2 * 65791 exceeds the remainder, so the digit drops to 1.
    int qk = static_cast<int>(r3 / y2);
    if (qk >= base256) qk = base256 - 1;
    dq[m] = static_cast<unsigned char>(Omb_XP_product(m, dq, y, qk));
    int i;
    // Finds the highest differing digit, ending at 0 when all above agree; the trial product is
    // too large if its digit there is greater.
    for (i = m; i > 0; i--)
      if (rem[i + k] != dq[i]) break;
    if (rem[i + k] < dq[i]) dq[m] = static_cast<unsigned char>(Omb_XP_product(m, dq, y, --qk));
    q[k] = static_cast<unsigned char>(qk);
    XP_ASSERT(0 <= k && k <= k + m, "0 <= k && k <= k+m");
    int borrow = Omb_XP_sub(m + 1, rem + k, rem + k, dq, 0);
    XP_ASSERT(borrow == 0, "borrow == 0");
  }
  for (int i = 0; i < m; i++) r[i] = rem[i];
  for (int i = n - m + 1; i < nx; i++) q[i] = 0;
  for (int i = m; i < my; i++) r[i] = 0;
  return 1;
}

int Omb_XP_cmp(int n, xp_t x, xp_t y) {
  int i = n - 1;
  while (i > 0 && x[i] == y[i]) i--;
  return x[i] - y[i];
}

// Moves whole digits, then multiplies by the remaining power of two. A 1 shifted by 11 moves up
// one digit and is multiplied by 8, giving digits 0 and 8.
void Omb_XP_lshift(int n, xp_t z, int m, xp_t x, int s, int fill) {
  fill = fill ? 0xFF : 0;
  int whole = s / 8;
  // The top digit of x that still fits goes to its own place shifted by the
  // whole digits; above it the result is 0, below the copied digits the fill.
  int i = m - 1 < n - whole - 1 ? m - 1 : n - whole - 1;
  int j = n - 1;
  for (; j > i + whole; j--) z[j] = 0;
  for (; i >= 0; i--, j--) z[j] = x[i];
  for (; j >= 0; j--) z[j] = static_cast<unsigned char>(fill);
  int bits = s % 8;
  if (bits > 0) {
    Omb_XP_product(n, z, z, 1 << bits);
    z[0] = static_cast<unsigned char>(z[0] | (fill >> (8 - bits)));
  }
}

void Omb_XP_rshift(int n, xp_t z, int m, xp_t x, int s, int fill) {
  fill = fill ? 0xFF : 0;
  int i, j = 0;
  for (i = s / 8; i < m && j < n; i++, j++) z[j] = x[i];
  for (; j < n; j++) z[j] = static_cast<unsigned char>(fill);
  int bits = s % 8;
  if (bits > 0) {
    Omb_XP_quotient(n, z, z, 1 << bits);
    z[n - 1] = static_cast<unsigned char>(z[n - 1] | ((fill << (8 - bits)) & 0xFF));
  }
}

void Omb_XP_and(int n, xp_t z, xp_t x, xp_t y) {
  for (int i = 0; i < n; i++) z[i] = x[i] & y[i];
}

void Omb_XP_or(int n, xp_t z, xp_t x, xp_t y) {
  for (int i = 0; i < n; i++) z[i] = x[i] | y[i];
}

void Omb_XP_xor(int n, xp_t z, xp_t x, xp_t y) {
  for (int i = 0; i < n; i++) z[i] = x[i] ^ y[i];
}

void Omb_XP_not(int n, xp_t z, xp_t x) {
  for (int i = 0; i < n; i++) z[i] = static_cast<unsigned char>(~x[i]);
}

// z is not cleared, so it must hold 0 for a fresh number. Reading ends at the first non-digit; on
// overflow the carry is returned at once, with z already changed.
int Omb_XP_fromstr(int n, xp_t z, string_t str, int base) {
  XP_ASSERT(!str.is_null(), "str");
  XP_ASSERT(base >= 2 && base <= 36, "base >= 2 && base <= 36");
  std::size_t p = 0;
  while (char_at(str, p) && std::isspace(static_cast<unsigned char>(char_at(str, p)))) p++;
  for (; is_digit_in(char_at(str, p), base); p++) {
    int carry = Omb_XP_product(n, z, z, base);
    if (carry) return carry;
    carry = Omb_XP_sum(n, z, z, digit_value(char_at(str, p)));
    if (carry) return carry;
  }
  return 0;
}

// Digits come out lowest first and are reversed at the end: 258 yields 8, 5, 2. Zero still yields
// one digit, and size must also cover the terminator.
string_t Omb_XP_tostr(string_t str, int size, int base, int n, xp_t x) {
  XP_ASSERT(!str.is_null(), "str");
  XP_ASSERT(base >= 2 && base <= 36, "base >= 2 && base <= 36");
  int i = 0;
  do {
    int r = Omb_XP_quotient(n, x, x, base);
    XP_ASSERT(i < size, "i < size");
    str[i++] = Omb_digits[r];
    while (n > 1 && x[n - 1] == 0) n--;
  } while (n > 1 || x[0] != 0);
  XP_ASSERT(i < size, "i < size");
  str[i] = '\0';
  for (int j = 0, k = i - 1; j < k; j++, k--) {
    char c = str[j];
    str[j] = str[k];
    str[k] = c;
  }
  return str;
}
