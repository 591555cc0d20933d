// A low module that reaches up.
#pragma once

#include "high.h"
