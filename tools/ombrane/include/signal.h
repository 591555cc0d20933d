/* Signals: their numbers, the handlers and raising them. */
#ifndef __omb_signal_h
#define __omb_signal_h
#include <ombrane/platform.h>
extern "C" {
/* Declare flags shared with a handler volatile as well, since the type alone doesn't make the
   compiler reread them. */
typedef __omb_t_sig_atomic_t sig_atomic_t;
/* Returns the handler that was set before, or SIG_ERR on failure; both function pointers are in
   the region `H. */
void (*`H signal(int, void (*`H)(int)))(int);
int raise(int);
}
/* These are numbers cast to handler pointers, to pass or compare but never to call. */
#define SIG_DFL ((void (*)(int))__omb_v_SIG_DFL)
#define SIG_IGN ((void (*)(int))__omb_v_SIG_IGN)
#define SIG_ERR ((void (*)(int))__omb_v_SIG_ERR)
#define SIGABRT __omb_v_SIGABRT
#define SIGFPE __omb_v_SIGFPE
#define SIGILL __omb_v_SIGILL
#define SIGINT __omb_v_SIGINT
#define SIGSEGV __omb_v_SIGSEGV
#define SIGTERM __omb_v_SIGTERM
#define SIGHUP __omb_v_SIGHUP
#define SIGQUIT __omb_v_SIGQUIT
#define SIGTRAP __omb_v_SIGTRAP
/* SIGKILL and SIGSTOP can be neither caught nor ignored. */
#define SIGKILL __omb_v_SIGKILL
#define SIGBUS __omb_v_SIGBUS
#define SIGUSR1 __omb_v_SIGUSR1
#define SIGUSR2 __omb_v_SIGUSR2
#define SIGPIPE __omb_v_SIGPIPE
#define SIGALRM __omb_v_SIGALRM
#define SIGCHLD __omb_v_SIGCHLD
#define SIGCONT __omb_v_SIGCONT
#define SIGSTOP __omb_v_SIGSTOP
#define SIGTSTP __omb_v_SIGTSTP
#define SIGTTIN __omb_v_SIGTTIN
#define SIGTTOU __omb_v_SIGTTOU
#endif
