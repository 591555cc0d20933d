/* Common definitions: NULL and offsetof are part of the language. */
#ifndef __omb_stddef_h
#define __omb_stddef_h
#define __omb_need_size_t
#define __omb_need_ptrdiff_t
#define __omb_need_wchar_t
#include <ombrane/types.h>
#endif
