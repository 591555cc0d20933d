// Digit arrays: unsigned naturals as base-256 digits of a caller-fixed length, with carry-propagating arithmetic.
#pragma once

#include "core.h"

// A number: digits in base 256, least significant first. Its digit count is
// passed beside it; leading zero digits are allowed. Every access is checked
// against the array's bound.
using xp_t = Omb_bounded<unsigned char>;

// The digit characters of output, and the value of each character from '0'
// to 'z' (36 for the characters that are no digit in any base).
extern const char Omb_digits[37];
extern const unsigned char Omb_map[75];

// Conversions between ints and digit arrays.
unsigned Omb_XP_fromint(int n, xp_t z, unsigned u);
unsigned Omb_XP_toint(int n, xp_t x);
int Omb_XP_length(int n, xp_t x);

// Addition and subtraction over n digits; z may be x itself.
int Omb_XP_add(int n, xp_t z, xp_t x, xp_t y, int carry);
int Omb_XP_sub(int n, xp_t z, xp_t x, xp_t y, int borrow);
int Omb_XP_sum(int n, xp_t z, xp_t x, int y);
int Omb_XP_diff(int n, xp_t z, xp_t x, int y);
int Omb_XP_neg(int n, xp_t z, xp_t x, int carry);

// Multiplication and division; mul and div need results apart from their operands.
int Omb_XP_mul(xp_t z, int n, xp_t x, int m, xp_t y);
int Omb_XP_product(int n, xp_t z, xp_t x, int y);
int Omb_XP_quotient(int n, xp_t z, xp_t x, int y);
int Omb_XP_div(int n, xp_t q, xp_t x, int m, xp_t y, xp_t r, xp_t tmp);
int Omb_XP_cmp(int n, xp_t x, xp_t y);

// Shifts by s bits, the vacated bits set to fill (0 or 1).
void Omb_XP_lshift(int n, xp_t z, int m, xp_t x, int s, int fill);
void Omb_XP_rshift(int n, xp_t z, int m, xp_t x, int s, int fill);

// Digit-wise logic.
void Omb_XP_and(int n, xp_t z, xp_t x, xp_t y);
void Omb_XP_or(int n, xp_t z, xp_t x, xp_t y);
void Omb_XP_xor(int n, xp_t z, xp_t x, xp_t y);
void Omb_XP_not(int n, xp_t z, xp_t x);

// Text: z := z * base + digit for each digit of str (0, or the carry that
// overflowed); the digits of x written into str, x destroyed.
int Omb_XP_fromstr(int n, xp_t z, string_t str, int base);
string_t Omb_XP_tostr(string_t str, int size, int base, int n, xp_t x);
