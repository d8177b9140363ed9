// Ctrl-C (and, on Windows, the console window's close): a request to stop
// that a long-running loop asks about, in place of being cut off mid-work.
#pragma once

namespace tileconv {

// From here on Ctrl-C, SIGTERM and SIGHUP (a console's close, a log-off on
// Windows) only mark a stop request. A write to a connection the other end
// has closed fails as an error in place of ending the process.
void catch_stop_requests();

bool stop_requested();

// Tells a waiting console-close handler that the program has finished its
// clean-up (Windows ends the process once the handler returns).
void stop_done();

}  // namespace tileconv
