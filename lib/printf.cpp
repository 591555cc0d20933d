// Formatted output: the printf family over tagged arguments, with its own integer and floating conversion.
#include "printf.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxFract = 39;  // fraction digits computed; more are padded as zeros
constexpr int kDefPrec = 6;
// The carry slot, the 309 integer digits of the largest double, the point and
// the computed fraction digits.
constexpr int kBufSize = 1 + 309 + 1 + kMaxFract;

parg_t arg_at(Omb_pargs args) { return Omb_check_null(args[0]); }

void put(string_t &t, char c) {
  t[0] = c;
  ++t;
}

char to_char(int digit) { return static_cast<char>('0' + digit); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Accumulates a decimal digit, saturating instead of overflowing.
int add_digit(int v, char c) {
  int d = c - '0';
  if (v > (0x7fffffff - d) / 10) return 0x7fffffff;
  return v * 10 + d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Arguments

parg_t Omb_String_pa(string_t s) { return Omb_new<String_parg>(Omb_Core_PrintArg{String_parg::tag_value}, s); }
parg_t Omb_String_pa(const char *s) { return Omb_String_pa(Omb_cstring(s)); }
parg_t Omb_Int_pa(const void *p) { return Omb_Int_pa(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p))); }
parg_t Omb_Double_pa(double d) { return Omb_new<Double_parg>(Omb_Core_PrintArg{Double_parg::tag_value}, d); }
parg_t Omb_LongDouble_pa(long double d) {
  return Omb_new<LongDouble_parg>(Omb_Core_PrintArg{LongDouble_parg::tag_value}, d);
}
parg_t Omb_ShortPtr_pa(short *p) { return Omb_new<ShortPtr_parg>(Omb_Core_PrintArg{ShortPtr_parg::tag_value}, p); }
parg_t Omb_IntPtr_pa(std::uint32_t *p) { return Omb_new<IntPtr_parg>(Omb_Core_PrintArg{IntPtr_parg::tag_value}, p); }
parg_t Omb_IntPtr_pa(int *p) { return Omb_IntPtr_pa(reinterpret_cast<std::uint32_t *>(p)); }

string_t Omb_parg2string(parg_t x) {
  if (x == nullptr) throw Omb_Null_Exception();
  switch (x->tag) {
    case String_parg::tag_value: return Omb_lit("string");
    case Int_parg::tag_value: return Omb_lit("int");
    case Double_parg::tag_value: return Omb_lit("double");
    case LongDouble_parg::tag_value: return Omb_lit("long double");
    case ShortPtr_parg::tag_value: return Omb_lit("short *");
    default: return Omb_lit("unsigned long *");
  }
}

void Omb_badarg(string_t s) { throw Omb_Core_Invalid_argument(s); }

int Omb_va_arg_int(Omb_pargs args) {
  parg_t a = arg_at(args);
  if (a->tag != Int_parg::tag_value) Omb_badarg(Omb_lit("printf expected int"));
  return static_cast<int>(static_cast<Int_parg *>(a)->i);
}
long Omb_va_arg_long(Omb_pargs args) { return Omb_va_arg_int(args); }
unsigned Omb_va_arg_uint(Omb_pargs args) { return static_cast<unsigned>(Omb_va_arg_int(args)); }
unsigned long Omb_va_arg_ulong(Omb_pargs args) { return static_cast<unsigned>(Omb_va_arg_int(args)); }

double Omb_va_arg_double(Omb_pargs args) {
  parg_t a = arg_at(args);
  if (a->tag == Double_parg::tag_value) return static_cast<Double_parg *>(a)->d;
  if (a->tag == LongDouble_parg::tag_value) return static_cast<double>(static_cast<LongDouble_parg *>(a)->ld);
  Omb_badarg(Omb_aprintf(Omb_lit("printf expected double but found %s"), {Omb_String_pa(Omb_parg2string(a))}));
}

short *Omb_va_arg_short_ptr(Omb_pargs args) {
  parg_t a = arg_at(args);
  if (a->tag != ShortPtr_parg::tag_value) Omb_badarg(Omb_lit("printf expected short pointer"));
  return static_cast<ShortPtr_parg *>(a)->p;
}

std::uint32_t *Omb_va_arg_int_ptr(Omb_pargs args) {
  parg_t a = arg_at(args);
  if (a->tag != IntPtr_parg::tag_value) Omb_badarg(Omb_lit("printf expected int pointer"));
  return static_cast<IntPtr_parg *>(a)->p;
}

string_t Omb_va_arg_string(Omb_pargs args) {
  parg_t a = arg_at(args);
  if (a->tag != String_parg::tag_value) Omb_badarg(Omb_lit("printf expected string"));
  return static_cast<String_parg *>(a)->s;
}

// ---------------------------------------------------------------------------
// Sinks and searching

int Omb_putc_string(int c, Omb_Printf_sstate *st) {
  if (*st->remaining == 0) return -1;
  (*st->dest)[0] = static_cast<char>(c);
  ++*st->dest;
  --*st->remaining;
  return 1;
}

int Omb_putc_void(int, void *) { return 1; }

string_t Omb_my_memchr(string_t s, char c, int n) {
  std::size_t lim = s.size();
  if (n < 0) n = 0;
  if (static_cast<std::size_t>(n) < lim) lim = static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < lim; ++i)
    if (s.curr[i] == c) return s + static_cast<std::ptrdiff_t>(i);
  return {};
}

string_t Omb_my_nzmemchr(string_t s, char c, int n) { return Omb_my_memchr(s, c, n); }

// ---------------------------------------------------------------------------
// Floating conversion

string_t Omb_sround(double fract, int *exp, string_t start, string_t end, char ch, int *signp) {
  double tmp;
  if (fract != 0)
    std::modf(fract * 10, &tmp);
  else
    tmp = ch - '0';
  if (tmp > 4) {
    for (;; --end) {
      if (end[0] == '.') --end;
      if (++end[0] <= '9') break;
      end[0] = '0';
      if (end == start) {
        if (exp != nullptr) {  // e-style: the leading digit becomes 1, one more in the exponent
          end[0] = '1';
          ++*exp;
        } else {  // f-style: a new leading digit in the slot in front
          --end;
          end[0] = '1';
          --start;
        }
        break;
      }
    }
  } else if (*signp == '-') {
    // A negative value whose printed digits are all 0 prints without its sign.
    for (;; --end) {
      if (end[0] == '.') --end;
      if (end[0] != '0') break;
      if (end == start) {
        *signp = 0;
        break;
      }
    }
  }
  return start;
}

string_t Omb_exponent(string_t p, int exp, int fmtch) {
  put(p, static_cast<char>(fmtch));
  if (exp < 0) {
    exp = -exp;
    put(p, '-');
  } else {
    put(p, '+');
  }
  if (exp > 9) {
    char digits[12];
    int n = 0;
    do {
      digits[n++] = to_char(exp % 10);
    } while ((exp /= 10) > 0);
    while (n > 0) put(p, digits[--n]);
  } else {
    put(p, '0');
    put(p, to_char(exp));
  }
  return p;
}

int Omb___cvt_double(double number, int prec, int flags, int *signp, int fmtch, string_t buf, int *first, int *exp_at) {
  const bool alt = (flags & Omb_Printf_ALT) != 0;
  int expcnt = 0;
  bool gformat = false;
  double integer, tmp;

  if (number < 0) {
    number = -number;
    *signp = '-';
  } else {
    *signp = 0;
  }
  double fract = std::modf(number, &integer);

  // Byte 0 stays free for a carry out of the first digit.
  buf[0] = 0;
  string_t startp = buf + 1;
  string_t t = startp;
  string_t endp = buf + static_cast<std::ptrdiff_t>(buf.size());

  // The integer digits, least significant first, at the end of the buffer; the
  // 0.01 guards against a quotient such as 356.0 / 10 splitting into .5999...
  string_t p = endp - 1;
  for (; integer != 0; ++expcnt) {
    tmp = std::modf(integer / 10, &integer);
    p[0] = to_char(static_cast<int>((tmp + .01) * 10));
    --p;
  }

  // The fraction digits, as many as prec allows, rounded by what is left (a
  // carry raises *exp when exp is given), then zeros for the rest of prec.
  auto fraction_digits = [&](int *exp) {
    if (fract != 0) {
      if (prec) do {
          fract = std::modf(fract * 10, &tmp);
          put(t, to_char(static_cast<int>(tmp)));
        } while (--prec && fract != 0);
      if (fract != 0) startp = Omb_sround(fract, exp, startp, t - 1, 0, signp);
    }
    for (; prec > 0; --prec) put(t, '0');
  };

  int at_exp = -1;
  switch (fmtch) {
    case 'f':
    case 'F':
      if (expcnt)
        for (++p; p.curr < endp.curr; ++p) put(t, p[0]);
      else
        put(t, '0');
      if (prec || alt) put(t, '.');
      fraction_digits(nullptr);
      break;

    case 'g':
    case 'G':
      if (!prec) ++prec;
      // E-style when the exponent would exceed the precision or fall below -4.
      if (expcnt > prec || (!expcnt && fract != 0 && fract < .0001)) {
        --prec;
        fmtch -= 2;  // g -> e, G -> E
        gformat = true;
      } else {
        bool dotrim;
        if (expcnt)
          for (++p; p.curr < endp.curr; ++p, --prec) put(t, p[0]);
        else
          put(t, '0');
        if (prec || alt) {
          dotrim = true;
          put(t, '.');
        } else {
          dotrim = false;
        }
        if (fract != 0) {
          if (prec) {
            // Without an integer part, leading zeros are not significant.
            do {
              fract = std::modf(fract * 10, &tmp);
              put(t, to_char(static_cast<int>(tmp)));
            } while (tmp == 0 && !expcnt);
            while (--prec && fract != 0) {
              fract = std::modf(fract * 10, &tmp);
              put(t, to_char(static_cast<int>(tmp)));
            }
          }
          if (fract != 0) startp = Omb_sround(fract, nullptr, startp, t - 1, 0, signp);
        }
        if (alt) {
          for (; prec > 0; --prec) put(t, '0');
        } else if (dotrim) {
          do --t;
          while (t.curr > startp.curr && t[0] == '0');
          if (t[0] != '.') ++t;
        }
        break;
      }
      [[fallthrough]];

    case 'e':
    case 'E':
      if (expcnt) {
        ++p;
        put(t, p[0]);
        if (prec || alt) put(t, '.');
        for (; prec && (++p).curr < endp.curr; --prec) put(t, p[0]);
        // Precision used up with integer digits left: the next one decides.
        if (!prec && (++p).curr < endp.curr) {
          fract = 0;
          startp = Omb_sround(0, &expcnt, startp, t - 1, p[0], signp);
        }
        --expcnt;  // the digit in front of the point
      } else if (fract != 0) {
        for (expcnt = -1;; --expcnt) {
          fract = std::modf(fract * 10, &tmp);
          if (tmp != 0) break;
        }
        put(t, to_char(static_cast<int>(tmp)));
        if (prec || alt) put(t, '.');
      } else {
        put(t, '0');
        if (prec || alt) put(t, '.');
      }
      fraction_digits(&expcnt);
      if (gformat && !alt) {
        do --t;
        while (t.curr > startp.curr && t[0] == '0');
        if (t[0] == '.') --t;
        ++t;
      }
      at_exp = static_cast<int>(t - startp);
      t = Omb_exponent(t, expcnt, fmtch);
      break;

    default: throw Omb_Core_Impossible(Omb_lit("cvt_double: not a floating conversion"));
  }
  int size = static_cast<int>(t - startp);
  *first = static_cast<int>(startp - buf);
  *exp_at = at_exp < 0 ? size : at_exp;
  return size;
}

// ---------------------------------------------------------------------------
// The engine

namespace {

// The engine. A sink may also take a run of characters at once (run, when
// not null), with the same effect as taking them one by one: -1 when it
// refused one of them.
int format_to(int (*sink)(int, void *), int (*run)(const char *, int, void *), void *state, string_t fmt,
              Omb_pargs args) {
  std::size_t fmt_len = fmt.size();
  const char *f = fmt.curr;
  const char *fend = fmt_len ? fmt.curr + fmt_len : fmt.curr;
  auto peek = [&]() -> char { return f < fend ? *f : 0; };
  auto next = [&]() -> char { return f < fend ? *f++ : 0; };
  auto send = [&](char c) { return sink(static_cast<unsigned char>(c), state) != -1; };
  auto send_n = [&](char c, int n) {
    for (int i = 0; i < n; ++i)
      if (!send(c)) return false;
    return true;
  };
  auto send_run = [&](const char *p, int n) {
    if (n <= 0) return true;
    if (run) return run(p, n, state) != -1;
    for (int i = 0; i < n; ++i)
      if (!send(p[i])) return false;
    return true;
  };

  static const char lower_digits[] = "0123456789abcdef";
  static const char upper_digits[] = "0123456789ABCDEF";
  char raw[kBufSize];
  string_t buf = string_t::of(raw, kBufSize);
  int count = 0;

  for (;;) {
    const char *literal = f;
    while (f < fend && *f != 0 && *f != '%') ++f;
    if (!send_run(literal, static_cast<int>(f - literal))) return -1;
    count += static_cast<int>(f - literal);
    if (peek() == 0) return count;
    ++f;  // the '%'

    int flags = 0, width = 0, prec = -1;
    char sign = 0;
    char ch;
    for (bool reading = true; reading;) {
      ch = next();
      switch (ch) {
        case ' ':
          if (!sign) sign = ' ';  // a '+' wins over a blank in either order
          break;
        case '#': flags |= Omb_Printf_ALT; break;
        case '*': {
          int w = Omb_va_arg_int(args);
          ++args;
          if (w >= 0) {
            width = w;
          } else {
            width = w == -0x7fffffff - 1 ? 0x7fffffff : -w;
            flags |= Omb_Printf_LADJUST;
            flags &= ~Omb_Printf_ZEROPAD;
          }
          break;
        }
        case '-':
          flags |= Omb_Printf_LADJUST;
          flags &= ~Omb_Printf_ZEROPAD;
          break;
        case '+': sign = '+'; break;
        case '.':
          if (peek() == '*') {
            ++f;
            int p = Omb_va_arg_int(args);
            ++args;
            prec = p < 0 ? -1 : p;
          } else {
            int v = 0;
            while (is_digit(peek())) v = add_digit(v, next());
            prec = v;
          }
          break;
        case '0':
          if (!(flags & Omb_Printf_LADJUST)) flags |= Omb_Printf_ZEROPAD;
          break;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
          int v = ch - '0';
          while (is_digit(peek())) v = add_digit(v, next());
          width = v;
          break;
        }
        case 'h': flags |= Omb_Printf_SHORT; break;
        case 'l': flags |= Omb_Printf_LONG; break;
        case 'L': flags |= Omb_Printf_LONGDBL; break;
        default: reading = false; break;
      }
    }

    // The produced characters: cp[0 .. size), with `extra` zeros inserted at
    // offset exp_at (floating conversions beyond the computed precision).
    const char *cp = raw;
    int size = 0, extra = 0, exp_at = 0, zeros = 0;
    char prefix_ch = 0;  // the letter of a "0x" / "0X" prefix
    bool integer = false;
    std::uint32_t value = 0;
    int base = 10;
    const char *digits = lower_digits;

    switch (ch) {
      case 0: return count;

      case 'c':
        raw[0] = static_cast<char>(Omb_va_arg_int(args));
        ++args;
        size = 1;
        sign = 0;
        break;

      case 'D': flags |= Omb_Printf_LONG; [[fallthrough]];
      case 'd':
      case 'i': {
        int v = Omb_va_arg_int(args);
        ++args;
        if (!(flags & Omb_Printf_LONG) && (flags & Omb_Printf_SHORT)) v = static_cast<short>(v);
        if (v < 0) {
          value = 0u - static_cast<std::uint32_t>(v);
          sign = '-';
        } else {
          value = static_cast<std::uint32_t>(v);
        }
        base = 10;
        integer = true;
        break;
      }

      case 'O':
      case 'U': flags |= Omb_Printf_LONG; [[fallthrough]];
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        value = Omb_va_arg_uint(args);
        ++args;
        if (!(flags & Omb_Printf_LONG) && (flags & Omb_Printf_SHORT)) value = static_cast<unsigned short>(value);
        base = (ch == 'o' || ch == 'O') ? 8 : (ch == 'u' || ch == 'U') ? 10 : 16;
        if (ch == 'X') digits = upper_digits;
        if (base == 16 && (flags & Omb_Printf_ALT) && value != 0) prefix_ch = ch;
        sign = 0;
        integer = true;
        break;

      case 'p':
        value = static_cast<std::uint32_t>(Omb_va_arg_ulong(args));
        ++args;
        base = 16;
        prefix_ch = 'x';
        sign = 0;
        integer = true;
        break;

      case 'n':
        if ((flags & Omb_Printf_SHORT) && !(flags & Omb_Printf_LONG)) {
          short *p = Omb_va_arg_short_ptr(args);
          if (p == nullptr) throw Omb_Null_Exception();
          *p = static_cast<short>(count);
        } else {
          std::uint32_t *p = Omb_va_arg_int_ptr(args);
          if (p == nullptr) throw Omb_Null_Exception();
          *p = static_cast<std::uint32_t>(count);
        }
        ++args;
        continue;

      case 's': {
        string_t s = Omb_va_arg_string(args);
        ++args;
        // The end of the bound ends the text as a NUL would.
        std::size_t lim = s.size();
        if (prec >= 0 && static_cast<std::size_t>(prec) < lim) lim = static_cast<std::size_t>(prec);
        const void *nul = lim ? std::memchr(s.curr, 0, lim) : nullptr;
        size = static_cast<int>(nul ? static_cast<const char *>(nul) - s.curr : static_cast<std::ptrdiff_t>(lim));
        cp = s.curr;
        sign = 0;
        break;
      }

      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G': {
        double v = Omb_va_arg_double(args);
        ++args;
        if (!std::isfinite(v)) {
          // Infinities and NaNs have no digits to compute: their names, blank padded.
          bool upper = ch == 'E' || ch == 'F' || ch == 'G';
          if (std::isinf(v) && v < 0) sign = '-';
          std::memcpy(raw, std::isnan(v) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf"), 3);
          size = exp_at = 3;
          flags &= ~Omb_Printf_ZEROPAD;
          break;
        }
        if (prec > kMaxFract) {
          if ((ch != 'g' && ch != 'G') || (flags & Omb_Printf_ALT)) extra = prec - kMaxFract;
          prec = kMaxFract;
        } else if (prec == -1) {
          prec = kDefPrec;
        }
        int softsign = 0, first = 1;
        size = Omb___cvt_double(v, prec, flags, &softsign, ch, buf, &first, &exp_at);
        if (softsign) sign = '-';
        cp = raw + first;
        break;
      }

      default:  // any other character prints itself
        raw[0] = ch;
        size = 1;
        sign = 0;
        break;
    }

    if (integer) {
      // Digits from the least significant end, at the end of the buffer.
      if (prec >= 0) flags &= ~Omb_Printf_ZEROPAD;
      int t = kBufSize;
      if (value != 0 || prec != 0) {
        do {
          raw[--t] = digits[value % static_cast<unsigned>(base)];
          value /= static_cast<unsigned>(base);
        } while (value);
        if (base == 8 && (flags & Omb_Printf_ALT) && raw[t] != '0') raw[--t] = '0';
      }
      cp = raw + t;
      size = kBufSize - t;
      exp_at = size;
      if (prec > size) zeros = prec - size;
    } else if (ch != 'e' && ch != 'E' && ch != 'f' && ch != 'F' && ch != 'g' && ch != 'G') {
      exp_at = size;
    }

    int fieldsz = size + extra + (sign ? 1 : prefix_ch ? 2 : 0);
    int realsz = fieldsz + zeros;
    bool ladjust = flags & Omb_Printf_LADJUST, zeropad = flags & Omb_Printf_ZEROPAD;

    if (!ladjust && !zeropad && !send_n(' ', width - realsz)) return -1;
    if (sign) {
      if (!send(sign)) return -1;
    } else if (prefix_ch) {
      if (!send('0') || !send(prefix_ch)) return -1;
    }
    if (zeropad && !ladjust && !send_n('0', width - realsz)) return -1;
    if (!send_n('0', zeros)) return -1;
    if (!send_run(cp, exp_at)) return -1;
    if (!send_n('0', extra)) return -1;
    if (!send_run(cp + exp_at, size - exp_at)) return -1;
    if (ladjust && !send_n(' ', width - realsz)) return -1;
    count += width > realsz ? width : realsz;
  }
}

int file_putc(int c, void *f) { return Omb_putc(c, static_cast<file_t>(f)); }

// A run written to the file at once; -1 when it did not all go.
int file_write(const char *p, int n, void *f) {
  file_t file = static_cast<file_t>(f);
  if (file == nullptr || file->stream == nullptr) return Omb_putc(*p, file);  // its null check and exception
  return std::fwrite(p, 1, static_cast<std::size_t>(n), file->stream) == static_cast<std::size_t>(n) ? n : -1;
}

int string_putc(int c, void *st) { return Omb_putc_string(c, static_cast<Omb_Printf_sstate *>(st)); }

// A run stored as Omb_putc_string would store it character by character:
// what fits is copied at once, and the characters past the room left go
// one by one, to be refused or to fail the bound check as they would.
int string_write(const char *p, int n, void *state) {
  auto *st = static_cast<Omb_Printf_sstate *>(state);
  std::size_t fit = static_cast<std::size_t>(n);
  if (*st->remaining < fit) fit = *st->remaining;
  if (st->dest->size() < fit) fit = st->dest->size();
  if (fit != 0) {
    std::memcpy(st->dest->curr, p, fit);
    *st->dest += static_cast<std::ptrdiff_t>(fit);
    *st->remaining -= static_cast<unsigned>(fit);
  }
  for (std::size_t i = fit; i < static_cast<std::size_t>(n); ++i)
    if (Omb_putc_string(static_cast<unsigned char>(p[i]), st) == -1) return -1;
  return n;
}

int void_write(const char *, int n, void *) { return n; }
int void_putc(int c, void *st) { return Omb_putc_void(c, st); }

}  // namespace

int Omb__IO_vfprintf(int (*sink)(int, void *), void *state, string_t fmt, Omb_pargs args) {
  return format_to(sink, nullptr, state, fmt, args);
}

// ---------------------------------------------------------------------------
// Entry points

// Files take the runs of a format (its literal text, a string argument) whole.
int Omb_vfprintf(file_t f, string_t fmt, Omb_pargs args) { return format_to(file_putc, file_write, f, fmt, args); }

int Omb_vprintf(string_t fmt, Omb_pargs args) { return format_to(file_putc, file_write, Omb_stdout, fmt, args); }

int Omb_vsnprintf(string_t s, unsigned n, string_t fmt, Omb_pargs args) {
  string_t dest = s;
  unsigned remaining = n;
  Omb_Printf_sstate st{&dest, &remaining};
  int count = format_to(string_putc, string_write, &st, fmt, args);
  if (count == -1) return -1;
  // A text that fills the buffer exactly ends at its bound, which reads as a
  // NUL; only a shorter one gets an explicit NUL.
  if (static_cast<std::size_t>(count) < s.size()) s[count] = 0;
  return count;
}

int Omb_vsprintf(string_t s, string_t fmt, Omb_pargs args) {
  return Omb_vsnprintf(s, static_cast<unsigned>(s.size()), fmt, args);
}

string_t Omb_vrprintf(region_t r, string_t fmt, Omb_pargs args) {
  int count = format_to(void_putc, void_write, nullptr, fmt, args);
  string_t result = Omb_Core_rnew_string(r, static_cast<unsigned>(count) + 2);
  string_t text{result.curr, result.base, result.last_plus_one - 1};
  Omb_vsprintf(text, fmt, args);
  return result;
}
