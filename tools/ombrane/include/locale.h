/* Locales: the categories and the numeric and monetary conventions. */
#ifndef __omb_locale_h
#define __omb_locale_h
#include <ombrane/platform.h>
#define LC_CTYPE __omb_v_LC_CTYPE
#define LC_NUMERIC __omb_v_LC_NUMERIC
#define LC_TIME __omb_v_LC_TIME
#define LC_COLLATE __omb_v_LC_COLLATE
#define LC_MONETARY __omb_v_LC_MONETARY
#define LC_MESSAGES __omb_v_LC_MESSAGES
/* Stands for all the categories at once in setlocale; it isn't a mask to combine with the others. */
#define LC_ALL __omb_v_LC_ALL
extern "C" {
/* The C library fills this struct and localeconv only hands out a pointer to it, so the order,
   types and padding of the fields must match the library's own. The strings are never null; an
   empty one means the locale gives no such value, and a char field holding CHAR_MAX says the same. */
struct lconv {
  char @decimal_point; __omb_pad(struct_lconv, decimal_point)
  char @thousands_sep; __omb_pad(struct_lconv, thousands_sep)
  char @grouping; __omb_pad(struct_lconv, grouping)
  char @int_curr_symbol; __omb_pad(struct_lconv, int_curr_symbol)
  char @currency_symbol; __omb_pad(struct_lconv, currency_symbol)
  char @mon_decimal_point; __omb_pad(struct_lconv, mon_decimal_point)
  char @mon_thousands_sep; __omb_pad(struct_lconv, mon_thousands_sep)
  char @mon_grouping; __omb_pad(struct_lconv, mon_grouping)
  char @positive_sign; __omb_pad(struct_lconv, positive_sign)
  char @negative_sign; __omb_pad(struct_lconv, negative_sign)
  char int_frac_digits; __omb_pad(struct_lconv, int_frac_digits)
  char frac_digits; __omb_pad(struct_lconv, frac_digits)
  char p_cs_precedes; __omb_pad(struct_lconv, p_cs_precedes)
  char p_sep_by_space; __omb_pad(struct_lconv, p_sep_by_space)
  char n_cs_precedes; __omb_pad(struct_lconv, n_cs_precedes)
  char n_sep_by_space; __omb_pad(struct_lconv, n_sep_by_space)
  char p_sign_posn; __omb_pad(struct_lconv, p_sign_posn)
  char n_sign_posn; __omb_pad(struct_lconv, n_sign_posn)
  char int_p_cs_precedes; __omb_pad(struct_lconv, int_p_cs_precedes)
  char int_p_sep_by_space; __omb_pad(struct_lconv, int_p_sep_by_space)
  char int_n_cs_precedes; __omb_pad(struct_lconv, int_n_cs_precedes)
  char int_n_sep_by_space; __omb_pad(struct_lconv, int_n_sep_by_space)
  char int_p_sign_posn; __omb_pad(struct_lconv, int_p_sign_posn)
  char int_n_sign_posn; __omb_pad(struct_lconv, int_n_sign_posn)
};
/* Both pointers may be null: a null locale only asks for the current name, and a null result means
   the request failed and the locale is unchanged. */
char *setlocale(int, const char *);
/* The result belongs to the library and may be overwritten by a later localeconv or setlocale, so
   copy what must last. */
struct lconv @localeconv(void);
}
#endif
