/* Extra arguments arrive as one fat pointer: 1 with {2,3,4} folds to 1234, and with none stays 1. */
static int sum(int a, struct _fat_ptr xs) {
  unsigned n = _get_fat_size(xs, sizeof(int));
  for (unsigned i = 0; i < n; ++i) a = a * 10 + ((int *)xs.curr)[i];
  return a;
}
int Omb_main(int argc, struct _fat_ptr argv) {
  int a = 1;
  printf("%d %d\n", ({int _tmp0[3] = {2,3,4};
  sum(a,_tag_fat(_tmp0,sizeof(int),3));}), sum(a,_tag_fat(0U,sizeof(int),0)));
  return 0;
}
