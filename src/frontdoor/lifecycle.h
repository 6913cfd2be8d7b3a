// Starting and stopping the library. Any thread may call; a caller that arrives during either waits for its end.
#pragma once

#include <string_view>

namespace ombrelin {

/// Does nothing while the library runs. Throws when the settings cannot be read or a step fails, and leaves the
/// library stopped.
void StartLibrary(std::string_view instance_name);

/// Waits for every LibraryUse to end, then undoes StartLibrary. The notification server keeps running.
void StopLibrary();

/// Starts the library if need be, and holds StopLibrary back for as long as it lives. A thread holds one at a time.
class LibraryUse {
 public:
  LibraryUse();
  LibraryUse(const LibraryUse&) = delete;
  LibraryUse& operator=(const LibraryUse&) = delete;
  ~LibraryUse();
};

}  // namespace ombrelin
