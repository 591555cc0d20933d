/* The POSIX system types. */
#ifndef __omb_sys_types_h
#define __omb_sys_types_h
#define __omb_need_posix_types
#include <ombrane/types.h>
#endif
