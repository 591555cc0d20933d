/* Error numbers: errno is the calling thread's own error number, reached
   through the C library's never-null pointer to it. */
#ifndef __omb_errno_h
#define __omb_errno_h
#include <ombrane/errno-values.h>
extern "C" {
int @__errno_location(void);
}
#define errno (*__errno_location())
#endif
