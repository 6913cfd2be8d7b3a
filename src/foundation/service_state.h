// Whether the library is shutting down, for loops that would otherwise go on.
#pragma once

#include <atomic>

namespace ombrelin {

/// Set when shut-down begins, and cleared by the next start-up.
inline std::atomic<bool> bServiceTerminating{false};

}  // namespace ombrelin
