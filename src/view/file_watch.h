// Watching files by polling their size and time of change. A change is
// reported once the files have stayed the same for a while, so a file is
// read after its writer has finished, and a few saves close together (an
// editor writing twice) count as one.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "system/watch.h"

namespace tileview {

class FileWatch {
public:
    using Clock = std::chrono::steady_clock;

    // `quiet`: how long the files must stay unchanged after a change.
    explicit FileWatch(Clock::duration quiet);

    // The files to watch from now on; a file that was watched before keeps
    // its last stamp, a new one is taken as it is now.
    void watch(const std::vector<std::string>& paths);

    // Looks at every file; true once, when a change has settled.
    bool settled_change(Clock::time_point now);

    // Takes the files as they are now as seen, without reporting them (after
    // this program's own run has rewritten one).
    void take_as_seen();

private:
    struct Watched {
        std::string path;
        tileconv::FileStamp stamp;
    };
    Clock::duration quiet_;
    std::vector<Watched> files_;
    bool pending_ = false;
    Clock::time_point last_change_{};
};

}  // namespace tileview
