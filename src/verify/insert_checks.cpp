// Check insertion: the check annotations written into every pointer use for translation to C.
#include "insert_checks.h"

#include <new>

const Omb_InsertChecks_NoCheck Omb_InsertChecks_NoCheck_val;
const Omb_InsertChecks_NullOnly Omb_InsertChecks_NullOnly_val;
const Omb_InsertChecks_FatBound Omb_InsertChecks_FatBound_val;
const Omb_InsertChecks_NullAndFatBound Omb_InsertChecks_NullAndFatBound_val;

// The records live in the collected heap and hold a tree node, so they are
// placed there rather than in plain memory; they are never destroyed.
const Omb_Exn *Omb_InsertChecks_thin_bound(exp_t bound) {
  return new (Omb_Runtime_gc_malloc(sizeof(Omb_InsertChecks_ThinBound))) Omb_InsertChecks_ThinBound(bound);
}
const Omb_Exn *Omb_InsertChecks_null_and_thin_bound(exp_t bound) {
  return new (Omb_Runtime_gc_malloc(sizeof(Omb_InsertChecks_NullAndThinBound)))
      Omb_InsertChecks_NullAndThinBound(bound);
}
