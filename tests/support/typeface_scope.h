// Texts set without any font file for as long as the scope lives: the
// measures' and canvases' fallbacks. The typeface found on the machine comes
// back after.
#pragma once

#include "platform/typeface.h"

namespace qzntest {

class NoTypefaceScope {
 public:
  NoTypefaceScope() { qzn::CTypeface::Shared().Reset({}); }
  ~NoTypefaceScope() { qzn::CTypeface::Shared().Reset(qzn::FindTypefaceFiles()); }
  NoTypefaceScope(const NoTypefaceScope&) = delete;
  NoTypefaceScope& operator=(const NoTypefaceScope&) = delete;
};

}  // namespace qzntest
