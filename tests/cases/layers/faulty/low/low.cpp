// A low module.
#include "low.h"
#include "nowhere.h"
