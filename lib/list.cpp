// Lists: the shared values of the module's exceptions; the operations are templates in list.h.
#include "list.h"

const Omb_List_List_mismatch Omb_List_List_mismatch_val;
const Omb_List_Nth Omb_List_Nth_val;
