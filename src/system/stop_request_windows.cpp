#include "system/stop_request.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>

namespace tileconv {

namespace {

std::atomic<bool> stop_asked{false};
std::atomic<bool> finished{false};

// Runs on a thread of its own. For a close or a log-off Windows ends the
// process as soon as this returns, so it waits (a few seconds at most, the
// time Windows allows) for the program to finish its clean-up.
BOOL WINAPI mark_stop(DWORD event) {
    stop_asked.store(true);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        for (int waited = 0; waited < 40 && !finished.load(); ++waited) {
            Sleep(100);
        }
    }
    return TRUE;
}

}  // namespace

void catch_stop_requests() { SetConsoleCtrlHandler(mark_stop, TRUE); }

bool stop_requested() { return stop_asked.load(); }

void stop_done() { finished.store(true); }

}  // namespace tileconv
