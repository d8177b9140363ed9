/*
 * Polls the stamp of each watched file, and reports a change only after no stamp has moved for the
 * quiet span. The caller calls settled_change repeatedly with the current time, calls watch
 * whenever the file list changes, and calls take_as_seen after writing a watched file itself.
 */
#include "file_watch.h"

namespace tileview {

FileWatch::FileWatch(Clock::duration quiet) : quiet_(quiet) {}

void FileWatch::watch(const std::vector<std::string>& paths) {
    std::vector<Watched> next;
    for (const std::string& path : paths) {
        Watched entry{path, tileconv::FileStamp{}};
        bool known = false;
        // An old stamp is kept, so a change made before re-watching is still reported.
        for (const Watched& old : files_) {
            if (old.path == path) {
                entry.stamp = old.stamp;
                known = true;
            }
        }
        if (!known) {
            entry.stamp = tileconv::file_stamp(path.c_str());
        }
        next.push_back(std::move(entry));
    }
    files_ = std::move(next);
}

bool FileWatch::settled_change(Clock::time_point now) {
    for (Watched& file : files_) {
        tileconv::FileStamp stamp = tileconv::file_stamp(file.path.c_str());
        if (!(stamp == file.stamp)) {
            file.stamp = stamp;
            pending_ = true;
            // Each new change restarts the quiet span: with quiet 500 ms and changes at 0 and 300
            // ms, the report comes at the first call from 800 ms on.
            last_change_ = now;
        }
    }
    if (pending_ && now - last_change_ >= quiet_) {
        pending_ = false;
        return true;
    }
    return false;
}

void FileWatch::take_as_seen() {
    for (Watched& file : files_) {
        file.stamp = tileconv::file_stamp(file.path.c_str());
    }
    // Any change still waiting out its quiet span is dropped too.
    pending_ = false;
}

}  // namespace tileview
