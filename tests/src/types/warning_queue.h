// Type checking tests: reading and emptying the queue of warnings that coercions and casts leave.
#pragma once

#include <string>

#include "string.h"
#include "warn.h"

// The text of the newest queued warning, removed from the queue; "" when none.
inline std::string take_warning() {
  if (Omb_Warn_warning_msgs == nullptr) return "";
  string_t w = *Omb_Warn_warning_msgs->hd;
  Omb_Warn_warning_msgs = Omb_Warn_warning_msgs->tl;
  Omb_Warn_warning_segs = Omb_Warn_warning_segs->tl;
  return w == nullptr ? std::string() : std::string(w.curr, Omb_strlen(w));
}

// Drops every queued warning.
inline void clear_warnings() {
  Omb_Warn_warning_msgs = nullptr;
  Omb_Warn_warning_segs = nullptr;
}
