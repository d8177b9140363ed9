// What a served page shows, shared between the watcher, which changes it,
// and the connections, which read it: the last good document drawn in
// memory, and what the watcher has to say beside it (a file that does not
// read, the converter's last run). Every change makes a new version, which
// the open pages are told of.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "converter_report.h"
#include "failure.h"
#include "record_counts.h"
#include "view_document.h"

namespace tileview {

struct ServedFile {
    std::string type;  // its Content-Type
    std::string bytes;
};

// One state of the page: every path it may ask for, and its version.
struct PageSnapshot {
    std::uint64_t version = 0;
    std::map<std::string, std::shared_ptr<const ServedFile>> files;  // by path, "/" for the page
};

class LiveState {
public:
    // `title` names the watched file on the page; `converting` says that the
    // page reports the converter's runs.
    LiveState(std::string title, bool converting);

    // A document that parsed: its pictures are drawn and the file's message,
    // if any, goes. The failure when a picture cannot be drawn (the last
    // good state stays).
    Failure show_document(const ViewDocument& document);
    // The watched file does not read or parse: `message` stays on the page,
    // above the last good state, until a document parses (or this is called
    // with an empty message: the file reads as the last good state again).
    void show_file_problem(const std::string& message);
    void show_conversion(const ConverterReport& report);

    std::shared_ptr<const PageSnapshot> snapshot() const;

    // Waits at most `most` for a version other than `seen`, or for stop();
    // the version then.
    std::uint64_t wait_for_change(std::uint64_t seen, std::chrono::milliseconds most) const;
    void stop();
    bool stopped() const;

private:
    // A picture as served: its file and a digest of what it shows, so a
    // picture that did not change is not drawn or encoded again.
    struct Drawn {
        std::uint64_t digest[2] = {0, 0};
        std::shared_ptr<const ServedFile> file;
    };
    // A record on the page: its last good state, where its pictures are,
    // and, when the last run did not convert it, what the run said.
    struct Shown {
        std::string id;  // its element's id on the page
        ViewRecord record;
        RecordCounts counts;
        std::string picture;
        std::int64_t tile = 0;
        std::vector<std::string> paths;  // its served files
        std::string stale;
    };

    // Draws record `index`'s pictures into `drawn`, taking from the last
    // state those that show the same; `patterns`: each pattern's digest.
    Failure draw_record(const ViewDocument& document, const std::vector<std::uint64_t>& patterns,
                        std::size_t index, const std::string& stem, std::map<std::string, Drawn>& drawn,
                        Shown& shown) const;
    void publish();

    // The watcher's own, read and changed by its thread alone.
    std::string title_;
    bool converting_;
    bool have_document_ = false;
    std::vector<Shown> shown_;
    std::map<std::string, Drawn> drawn_;      // by path
    std::string content_;                     // the page below the live status
    std::shared_ptr<const ServedFile> data_;  // the records' data the page fetches
    std::string file_problem_;
    std::string file_problem_when_;
    ConverterReport conversion_;
    std::shared_ptr<const ServedFile> page_script_;
    std::shared_ptr<const ServedFile> live_script_;

    // Shared with the connections.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::shared_ptr<const PageSnapshot> snapshot_;
    std::uint64_t version_ = 0;
    bool stopping_ = false;
};

// The time now, UTC, as an HTML datetime ("2025-01-31T12:34:56Z").
std::string utc_time_now();

}  // namespace tileview
