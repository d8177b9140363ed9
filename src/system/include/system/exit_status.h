// Exit statuses whose numbers differ between systems.
#pragma once

namespace tileconv {

// The status of a run that ended early is -1: a Windows shell shows it as
// %ERRORLEVEL% -1, while POSIX keeps the low eight bits of a status, so a
// POSIX shell sees 255 for the same return from main.
#if defined(_WIN32)
inline constexpr int kExitStatusEarlyEnd = -1;
#else
inline constexpr int kExitStatusEarlyEnd = 255;
#endif

}  // namespace tileconv
