/* Each small function holds one emitted pointer expression, and Omb_main runs the case named by
   its first argument, how, with the second, k, as offset or index. The fat pointers range over the
   four ints of arr, the zero-terminated ones over buf. */
static int diff(struct _fat_ptr p, struct _fat_ptr q) { return (p.curr - q.curr) / (int)sizeof(int); }
static int at(struct _fat_ptr p, unsigned i) { return *((int *)_check_fat_subscript(p,sizeof(int),i)); }
static struct _fat_ptr plus(struct _fat_ptr p, int n) { return _fat_ptr_plus(p,sizeof(int),n); }
static int next(struct _fat_ptr p) { _fat_ptr_inplace_plus_post(&p,sizeof(int),1); return *(int *)p.curr; }
static char *adv(char *s, int n) { _zero_arr_inplace_plus_char(&s,n); return s; }
static char *pre(char *s) { ({char * * _tmp0 = &s;
  if (*(*_tmp0) != 0) {++(*_tmp0);
  }
  
  else {_throw_arraybounds();
  }
  
  *_tmp0;}); return s; }
static unsigned size(char *s) { return _get_zero_arr_size_char(s,1U); }
int Omb_main(int argc, struct _fat_ptr argv) {
  static int arr[4] = {10, 11, 12, 13};
  static char buf[5] = "abcd";
  struct _fat_ptr p = _tag_fat(arr, sizeof(int), 4);
  struct _fat_ptr q = _fat_ptr_plus(p, sizeof(int), 3);
  int how = atoi((char *)((struct _fat_ptr *)argv.curr)[1].curr), k = atoi((char *)((struct _fat_ptr *)argv.curr)[2].curr);
  /* q lies 12 bytes past p, so the first two differences are -3 and 3; the cast of sizeof to int
     keeps the division signed. */
  if (how == 0) printf("%d %d %d\n", diff(p, q), diff(q, p), diff(plus(p, k), p));
  if (how == 1) printf("%d %d\n", at(p, k), at(plus(q, -k), 0));
  if (how == 2) printf("%d\n", next(plus(p, k)));
  if (how == 3) printf("%s %u\n", adv(buf, k), size(adv(buf, k)));
  if (how == 4) printf("%s\n", pre(buf + k));
  return 0;
}
