/* Classes and case mapping of wide characters. */
#ifndef __omb_wctype_h
#define __omb_wctype_h
#define __omb_need_wint_t
#include <ombrane/types.h>
#define WEOF __omb_v_WEOF
extern "C" {
typedef __omb_t_wctype_t wctype_t;
/* The struct is only named here, never defined, so callers treat the pointer as an opaque handle
   that they get from wctrans() and hand to towctrans(). */
typedef const struct __omb_wctrans *wctrans_t;
int iswalnum(wint_t);
int iswalpha(wint_t);
int iswblank(wint_t);
int iswcntrl(wint_t);
int iswdigit(wint_t);
int iswgraph(wint_t);
int iswlower(wint_t);
int iswprint(wint_t);
int iswpunct(wint_t);
int iswspace(wint_t);
int iswupper(wint_t);
int iswxdigit(wint_t);
/* The class comes from wctype(), which gives 0 for an unknown name. */
int iswctype(wint_t, wctype_t);
wctype_t wctype(const char @);
wint_t towlower(wint_t);
wint_t towupper(wint_t);
wctrans_t wctrans(const char @);
wint_t towctrans(wint_t, wctrans_t);
}
#endif
