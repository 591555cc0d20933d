// Sets: sorted lists without duplicates under a caller's compare; functional updates share the unchanged tail.
#include "set.h"

const Omb_Set_Absent Omb_Set_Absent_val;
