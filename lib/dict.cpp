// Dictionaries: persistent red-black trees ordered by a caller's compare; updates share untouched subtrees.
#include "dict.h"

const Omb_Dict_Absent Omb_Dict_Absent_val;
const Omb_Dict_Present Omb_Dict_Present_val;
