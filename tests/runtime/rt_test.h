/* Checks of the run-time tests: each failure names its line; the program's status counts them. */
#ifndef RT_TEST_H
#define RT_TEST_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ombrt.h"

static int rt_failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      rt_failures++;                                                           \
    }                                                                          \
  } while (0)

/* The line of the last run-time call a case made, written on that line. */
static int rt_line;

/* Runs f(arg) under a handler frame. Answers the tag of the exception that
   arrived, or NULL when f returned normally (its handler is then popped). */
__attribute__((unused)) static char *rt_catch(void (*f)(void *), void *arg) {
  struct _handler_cons h;
  _push_handler(&h);
  if (setjmp(h.handler)) return ((struct _omb_exn_head *)Omb_Core_get_exn_thrown())->tag;
  f(arg);
  _pop_handler();
  return NULL;
}

/* f(arg) raises the exception tag, recorded at the line rt_line of this file. */
#define CHECK_RAISES(tag, f, arg)                                                                               \
  do {                                                                                                          \
    char *got_ = rt_catch((f), (arg));                                                                          \
    if (got_ != (tag)) {                                                                                        \
      fprintf(stderr, "%s:%d: expected %s, got %s\n", __FILE__, __LINE__, (tag), got_ ? got_ : "no exception"); \
      rt_failures++;                                                                                            \
    } else {                                                                                                    \
      CHECK(_exn_thrown_line() == rt_line);                                                                     \
      CHECK(strcmp(_exn_thrown_file(), __FILE__) == 0);                                                         \
    }                                                                                                           \
  } while (0)

#define CHECK_RETURNS(f, arg)                                                        \
  do {                                                                               \
    char *got_ = rt_catch((f), (arg));                                               \
    if (got_ != NULL) {                                                              \
      fprintf(stderr, "%s:%d: unexpected exception %s\n", __FILE__, __LINE__, got_); \
      rt_failures++;                                                                 \
    }                                                                                \
  } while (0)

/* Runs f(arg) in a child process; its standard error and exit status. */
__attribute__((unused)) static int rt_in_child(void (*f)(void *), void *arg, char *err, size_t cap) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 2);
    f(arg);
    exit(0);
  }
  close(fds[1]);
  size_t n = 0;
  ssize_t k;
  while (n + 1 < cap && (k = read(fds[0], err + n, cap - 1 - n)) > 0) n += (size_t)k;
  err[n] = 0;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#define RT_DONE()                                                          \
  do {                                                                     \
    if (rt_failures) fprintf(stderr, "%d check(s) failed\n", rt_failures); \
    return rt_failures ? 1 : 0;                                            \
  } while (0)

#endif
