/*
 * Turns SIGINT, SIGTERM and SIGHUP into a flag that stop_requested polls. SIGPIPE is ignored, so a
 * write to a closed pipe fails with an error instead of ending the process.
 */
#include "system/stop_request.h"

#include <signal.h>

#include <atomic>

namespace tileconv {

namespace {

std::atomic<bool> stop_asked{false};

void mark_stop(int) { stop_asked.store(true); }

}  // namespace

void catch_stop_requests() {
    struct sigaction action {};
    action.sa_handler = mark_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

bool stop_requested() { return stop_asked.load(); }

void stop_done() {}

}  // namespace tileconv
