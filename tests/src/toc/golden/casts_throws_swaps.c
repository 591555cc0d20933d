/* Most functions hold one emitted expression, and Omb_main picks a case by its first argument,
   how, and hands it the second, k. The cases cover casts that drop or add bounds, a checked
   assertion, a throw and a swap. k is also the element count claimed for the fat pointer p, so it
   decides whether the bound checks pass. */
static int *narrow(struct _fat_ptr p) { return (int *)_untag_fat_ptr_check_bound(p,sizeof(int),4U); }
static int *narrow_null(struct _fat_ptr p) { return (int *)_check_null(_untag_fat_ptr_check_bound(p,sizeof(int),4U)); }
static struct _fat_ptr widen(char *s) { return ({char * _tmp0 = s;
  _tag_fat((void *)_tmp0,sizeof(char),_get_zero_arr_size_char((void *)_tmp0,
							      1U));}); }
static int chk(int x) { return x ? 1 : (int)_throw_assert(); }
static int thr(void *e) { return (int)_throw(e); }
static char mine[] = "Mine";
static struct _omb_exn_head mine_exn = {mine};
int Omb_main(int argc, struct _fat_ptr argv) {
  static int arr[4] = {10, 11, 12, 13};
  int how = atoi((char *)((struct _fat_ptr *)argv.curr)[1].curr), k = atoi((char *)((struct _fat_ptr *)argv.curr)[2].curr);
  struct _fat_ptr p = _tag_fat(arr, sizeof(int), k);
  if (how == 0) printf("%d\n", narrow(p)[3]);
  if (how == 1) printf("%d\n", narrow_null(k ? p : _tag_fat(0, 0, 0))[0]);
  if (how == 2) printf("%u\n", _get_fat_size(widen("abc" + k), sizeof(char)));
  if (how == 3) printf("%d\n", chk(k));
  if (how == 4) printf("%d\n", thr(&mine_exn));
  if (how == 5) {
    int x = 1, y = 2, z = 3;
    int *cells[3] = {&x, &y, &z};
    struct _fat_ptr a = _tag_fat(cells, sizeof(int *), 3);
    int *b = &z;
    /* i++ is read once, into a pointer to the cell, so k 0 swaps cells[0] with b and leaves i at
       1. */
    unsigned i = k;
    ({int * * _tmp1 = (int * *)_check_fat_subscript(a,sizeof(int *),i++);
  int * * _tmp2 = &b;
  int * _tmp3 = *_tmp1;
  *_tmp1 = *_tmp2;
  *_tmp2 = _tmp3;});
    printf("%u %d %d %d %d\n", i, *cells[0], *cells[1], *cells[2], *b);
  }
  return 0;
}
