// The debug, activity and W3C logs together, as start-up and shut-down see them.
#pragma once

namespace ombrelin {

/// Reads the logs' folders, points the debug log at its target, and opens the debug,
/// activity and W3C files of those logs that go to a file.
void OpenLogFiles();

/// Closes the activity, W3C and debug files, in that order.
void CloseLogFiles();

}  // namespace ombrelin
