// Check insertion: the check annotations written into every pointer use for translation to C.
#pragma once

#include "absyn.h"

// ---------------------------------------------------------------------------
// Check annotations: which run-time checks a pointer use keeps. They are
// annotation values of the syntax tree, told apart by their class.

OMB_EXN_NOPAYLOAD(Omb_InsertChecks_NoCheck, "NoCheck");
OMB_EXN_NOPAYLOAD(Omb_InsertChecks_NullOnly, "NullOnly");
OMB_EXN_NOPAYLOAD(Omb_InsertChecks_FatBound, "FatBound");
OMB_EXN_NOPAYLOAD(Omb_InsertChecks_NullAndFatBound, "NullAndFatBound");

// The two thin forms carry the thin pointer's bound; a new record per use.
struct Omb_InsertChecks_ThinBound : Omb_Exn {
  exp_t bound;
  explicit Omb_InsertChecks_ThinBound(exp_t bound, std::source_location w = std::source_location::current())
      : Omb_Exn("ThinBound", w), bound(bound) {}
};
struct Omb_InsertChecks_NullAndThinBound : Omb_Exn {
  exp_t bound;
  explicit Omb_InsertChecks_NullAndThinBound(exp_t bound,
                                             std::source_location w = std::source_location::current())
      : Omb_Exn("NullAndThinBound", w), bound(bound) {}
};

// New collected annotations of the thin forms.
const Omb_Exn *Omb_InsertChecks_thin_bound(exp_t bound);
const Omb_Exn *Omb_InsertChecks_null_and_thin_bound(exp_t bound);

// The annotation a as check annotation C, or null when it is another one.
template <class C>
const C *Omb_InsertChecks_annot_as(const Omb_Exn *a) {
  return dynamic_cast<const C *>(a);
}
