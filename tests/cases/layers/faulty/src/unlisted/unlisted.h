// A stage folder the list forgot.
#pragma once
