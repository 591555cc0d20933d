// A high module, which may include the low one.
#pragma once

#include "low.h"
