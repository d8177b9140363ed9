/*
 * Holds what the live server hands out: one immutable PageSnapshot per version, mapping paths to
 * served files. show_document draws each record as one PNG or as squares of kTileCells cells. It
 * reuses a previous file wherever a digest of what it shows is unchanged, and keeps stale drawings
 * of records the converter left out. It also builds the page content and data. show_file_problem
 * and show_conversion update the status. Each of these calls publish, which builds a new snapshot
 * under a higher version and wakes wait_for_change. The mutex guards version_, snapshot_ and
 * stopping_; the other members are used outside it by the show_ methods and publish.
 */
#include "live_state.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>

#include "file_names.h"
#include "html_page.h"
#include "live_page.h"
#include "png_write.h"
#include "record_stems.h"
#include "tileconv/pattern.h"

namespace tileview {

namespace {

// A map wider or higher than this many cells is served in squares of this
// many cells a side: the page fetches the squares it shows, and a save that
// changes part of the map encodes and sends only the squares that changed.
constexpr std::int64_t kTileCells = 64;
// Path roots no picture stem can begin (a stem holds letters, digits, '_',
// '-' and '.').
constexpr const char* kTilesRoot = "/~tiles/";
constexpr const char* kKeptRoot = "/~kept";

// Mixes all 64 bits so that inputs differing in one bit give unrelated outputs; the added constant
// keeps an input of 0 from mapping to 0.
std::uint64_t spread(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// 128 bits over what a picture shows, in two lanes that mix each value
// differently.
struct Digest {
    // The lanes start apart and take each value differently, one by xor and one by a multiplied
    // sum, so a collision needs both to collide at once.
    std::uint64_t lanes[2] = {1, 2};
    void add(std::uint64_t value) {
        lanes[0] = spread(lanes[0] ^ value);
        lanes[1] = spread(lanes[1] + value * 0xD6E8FEB86659FD93u);
    }
    bool same_as(const std::uint64_t (&other)[2]) const { return lanes[0] == other[0] && lanes[1] == other[1]; }
};

// One digest per pattern from its words, so cells are compared by the pattern they draw rather
// than by its number. A map whose patterns were only renumbered digests the same.
std::vector<std::uint64_t> pattern_digests(const std::vector<Pattern>& patterns) {
    std::vector<std::uint64_t> digests;
    digests.reserve(patterns.size());
    for (const Pattern& pattern : patterns) {
        std::uint64_t digest = 0;
        for (auto word : pattern) {
            digest = spread(digest ^ word);
        }
        digests.push_back(digest);
    }
    return digests;
}

void add_colours(Digest& digest, const std::array<ColourWord, 16>& colours) {
    for (ColourWord colour : colours) {
        digest.add(colour);
    }
}

// The cells `columns` x `rows` from (column, row) of the record's map: the
// pictures they draw into are the same exactly when these digests are.
Digest cells_digest(const ViewRecord& record, const std::vector<std::uint64_t>& patterns, std::int64_t column,
                    std::int64_t row, std::int64_t columns, std::int64_t rows) {
    namespace pattern = tileconv::pattern;
    Digest digest;
    // The square's size goes in first, so the same cells cut to a different shape digest
    // differently.
    digest.add(static_cast<std::uint64_t>(columns));
    digest.add(static_cast<std::uint64_t>(rows));
    add_colours(digest, record.colours);
    for (std::int64_t y = row; y < row + rows; ++y) {
        for (std::int64_t x = column; x < column + columns; ++x) {
            MapWord word = record.map[static_cast<std::size_t>(y * record.columns + x)];
            auto index = static_cast<std::size_t>(pattern::index_of(word));
            // An index beyond the patterns digests as the index itself, so such cells still count
            // in the digest.
            std::uint64_t drawn = index < patterns.size() ? patterns[index] : index;
            // << binds before ^, so the orientation is shifted to the top bits and then xored into
            // the pattern's digest.
            digest.add(drawn ^ static_cast<std::uint64_t>(pattern::orientation_of(word)) << 62);
        }
    }
    return digest;
}

// The part of a record's map that one square shows, as a record of its own.
ViewRecord cut(const ViewRecord& record, std::int64_t column, std::int64_t row, std::int64_t columns,
               std::int64_t rows) {
    // The square keeps the record's name, line and colours, so it encodes with the same palette as
    // the whole map.
    ViewRecord part;
    part.name = record.name;
    part.line = record.line;
    part.colours = record.colours;
    part.columns = columns;
    part.rows = rows;
    part.map.reserve(static_cast<std::size_t>(columns * rows));
    for (std::int64_t y = row; y < row + rows; ++y) {
        // Row y of the square starts at map index y * record.columns + column; columns cells are
        // copied from there.
        auto start = record.map.begin() + static_cast<std::ptrdiff_t>(y * record.columns + column);
        part.map.insert(part.map.end(), start, start + static_cast<std::ptrdiff_t>(columns));
    }
    return part;
}

// Only the first lane is written, as 16 hex digits; the buffer holds those and the terminating
// NUL.
std::string version_text(const std::uint64_t (&digest)[2]) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest[0]));
    return text;
}

std::shared_ptr<const ServedFile> served(const char* type, std::string bytes) {
    auto file = std::make_shared<ServedFile>();
    file->type = type;
    file->bytes = std::move(bytes);
    return file;
}

// The lines of the converter's messages that name `picture`: the name, then
// a blank or the message's own (non-ASCII) text.
std::string messages_naming(const std::string& messages, const std::string& picture) {
    // An empty picture name matches nothing, so no line is returned.
    std::string said;
    if (picture.empty()) {
        return said;
    }
    std::size_t start = 0;
    while (start < messages.size()) {
        std::size_t end = messages.find('\n', start);
        std::size_t next = end == std::string::npos ? messages.size() : end + 1;
        std::string_view line(messages.data() + start, next - start);
        // A line counts when it starts with the name and the next byte is a blank, CR, LF, a
        // non-ASCII byte, or nothing. With picture "a.bmp", "a.bmp failed" counts but "a.bmpx" and
        // "a.bmp:" do not, so one name is not taken for the start of a longer one.
        if (line.substr(0, picture.size()) == picture) {
            // A last line that is exactly the name, with no line end, is treated as if an LF
            // followed.
            auto after = line.size() > picture.size() ? static_cast<unsigned char>(line[picture.size()]) : '\n';
            if (after == ' ' || after == '\r' || after == '\n' || after >= 0x80) {
                said.append(line);
            }
        }
        start = next;
    }
    return said;
}

}  // namespace

std::string utc_time_now() {
    using namespace std::chrono;
    // Floored to whole seconds and split into date and time of day, written as
    // YYYY-MM-DDThh:mm:ssZ in UTC.
    auto now = floor<seconds>(system_clock::now());
    auto day = floor<days>(now);
    year_month_day date{day};
    hh_mm_ss<seconds> time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// Both scripts are made once and shared by every snapshot. publish here makes a first snapshot,
// the page without a document, so snapshot() has something to return from the start.
LiveState::LiveState(std::string title, bool converting)
    : title_(std::move(title)),
      converting_(converting),
      page_script_(served("text/javascript; charset=utf-8", page_script())),
      live_script_(served("text/javascript; charset=utf-8", live_page_script())) {
    publish();
}

Failure LiveState::draw_record(const ViewDocument& document, const std::vector<std::uint64_t>& patterns,
                               std::size_t index, const std::string& stem, std::map<std::string, Drawn>& drawn,
                               Shown& shown) const {
    // The record is copied even without a picture; with an empty stem, picture and paths stay
    // empty.
    const ViewRecord& record = document.records[index];
    shown.record = record;
    if (stem.empty()) {
        return {};
    }
    // A map is tiled when either side exceeds kTileCells. Otherwise step is the longer side, so
    // one square covers the whole map at "/stem.png". For example, a 100 by 40 map gives squares
    // 0-0 and 1-0, the second 36 columns wide.
    bool tiled = record.columns > kTileCells || record.rows > kTileCells;
    std::int64_t step = tiled ? kTileCells : std::max(record.columns, record.rows);
    shown.picture = tiled ? kTilesRoot + stem + "/" : "/" + stem + ".png";
    // The square's side in pixels, for the page's tile field.
    shown.tile = tiled ? kTileCells * tileconv::pattern::kSide : 0;
    for (std::int64_t row = 0; row < record.rows; row += step) {
        for (std::int64_t column = 0; column < record.columns; column += step) {
            std::int64_t columns = std::min(step, record.columns - column);
            std::int64_t rows = std::min(step, record.rows - row);
            std::string path =
                tiled ? shown.picture + std::to_string(column / step) + "-" + std::to_string(row / step) + ".png"
                      : shown.picture;
            Digest digest = cells_digest(record, patterns, column, row, columns, rows);
            // old is looked up in the previous call's files; entry goes into this call's map, so
            // files no longer shown drop out when drawn_ is replaced.
            auto old = drawn_.find(path);
            Drawn& entry = drawn[path];
            if (old != drawn_.end() && digest.same_as(old->second.digest)) {
                entry = old->second;
            } else {
                std::string bytes;
                Failure encoded =
                    tiled ? record_png_bytes(cut(record, column, row, columns, rows), document.patterns, bytes)
                          : record_png_bytes(record, document.patterns, bytes);
                // A failed encoding ends show_document before any member is assigned, so the
                // previous state stays published.
                if (encoded.failed()) {
                    return encoded;
                }
                entry.digest[0] = digest.lanes[0];
                entry.digest[1] = digest.lanes[1];
                entry.file = served("image/png", std::move(bytes));
            }
            shown.paths.push_back(path);
        }
    }
    return {};
}

Failure LiveState::show_document(const ViewDocument& document) {
    // Stems and counts are per document record, in document order, indexed like fresh.
    RecordStems chosen = choose_stems(document, ".png");
    std::vector<RecordCounts> counts = count_records(document);
    std::map<std::string, Drawn> drawn;
    const std::vector<std::uint64_t> patterns = pattern_digests(document.patterns);
    std::vector<Shown> fresh(document.records.size());
    for (std::size_t i = 0; i < document.records.size(); ++i) {
        fresh[i].id = "record-" + std::to_string(i + 1);
        fresh[i].counts = counts[i];
        if (Failure drawn_now = draw_record(document, patterns, i, chosen.stems[i], drawn, fresh[i]);
            drawn_now.failed()) {
            return drawn_now;
        }
    }
    // The sheet is redrawn only when its colours or any pattern's digest changes.
    const std::string sheet_path = "/" + std::string(kSheetStem) + ".png";
    {
        Digest digest;
        std::array<ColourWord, 16> colours = sheet_colours(document);
        add_colours(digest, colours);
        for (std::uint64_t pattern : patterns) {
            digest.add(pattern);
        }
        auto old = drawn_.find(sheet_path);
        Drawn& entry = drawn[sheet_path];
        if (old != drawn_.end() && digest.same_as(old->second.digest)) {
            entry = old->second;
        } else {
            std::string bytes;
            if (Failure encoded = sheet_png_bytes(document.patterns, colours, bytes); encoded.failed()) {
                return encoded;
            }
            entry.digest[0] = digest.lanes[0];
            entry.digest[1] = digest.lanes[1];
            entry.file = served("image/png", std::move(bytes));
        }
    }

    // A record the converter's last run said something of and left out keeps
    // its last good drawing, in its place in the job, marked stale with what
    // was said: a half-saved picture does not make it vanish from the page.
    std::vector<Shown> shown;
    std::size_t next = 0;
    std::size_t kept = 0;
    const std::vector<tileconv::JobRecord> no_job;
    // The job is walked only when a converter runs; otherwise no record is kept stale and fresh is
    // appended as it is.
    const std::vector<tileconv::JobRecord>& job = converting_ ? conversion_.job : no_job;
    for (const tileconv::JobRecord& wanted : job) {
        // Fresh records are matched only against the next one in order, so they must come in the
        // job's order. A job entry that is not next and is named in the converter's messages is
        // looked up among the records shown last time.
        if (next < fresh.size() && fresh[next].record.name == wanted.name) {
            shown.push_back(std::move(fresh[next++]));
            continue;
        }
        std::string said = messages_naming(conversion_.messages, wanted.bitmap_name);
        if (said.empty()) {
            continue;
        }
        auto old = std::find_if(shown_.begin(), shown_.end(),
                                [&](const Shown& before) { return before.record.name == wanted.name; });
        if (old == shown_.end()) {
            continue;
        }
        Shown stale = *old;
        // Kept records get their own ids, numbered from 1 on each call, so they never clash with
        // "record-N".
        stale.id = "kept-" + std::to_string(++kept);
        stale.stale = std::move(said);
        // A drawing already under kKeptRoot, kept on an earlier call, is not prefixed again, so
        // its paths stay the same across repeated stale runs.
        bool moved = stale.picture.rfind(kKeptRoot, 0) == 0;
        if (!moved && !stale.picture.empty()) {
            stale.picture = kKeptRoot + stale.picture;
        }
        for (std::string& path : stale.paths) {
            std::string from = path;
            if (!moved) {
                path = kKeptRoot + path;
            }
            // The old file is carried into this call's map under the kept path; when it was
            // already kept, from and path are the same.
            if (auto file = drawn_.find(from); file != drawn_.end()) {
                drawn[path] = file->second;
            }
        }
        shown.push_back(std::move(stale));
    }
    // Fresh records left unmatched by the job follow in document order.
    while (next < fresh.size()) {
        shown.push_back(std::move(fresh[next++]));
    }

    std::vector<PageRecord> records(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // records points into shown, so it is used only for page_data and page_content, before
        // shown moves into shown_.
        records[i].record = &shown[i].record;
        records[i].id = shown[i].id;
        records[i].picture = shown[i].picture;
        records[i].tile = shown[i].tile;
        records[i].counts = shown[i].counts;
        records[i].stale = shown[i].stale;
        for (const std::string& path : shown[i].paths) {
            // Every path was put into drawn above, so this lookup finds each square's digest;
            // there is one version per picture file.
            records[i].versions.push_back(version_text(drawn[path].digest));
        }
    }
    std::string data = page_data(records);
    // The data's digest is std::hash spread once, with the second lane 0; only the first lane is
    // written into the address.
    const std::uint64_t data_digest[2] = {spread(std::hash<std::string>{}(data)), 0};
    // The sheet and data addresses carry their digests as "?v=", so the browser fetches them again
    // only when they change.
    content_ = page_content(document, records, sheet_path, "?v=" + version_text(drawn[sheet_path].digest), title_,
                            kPageScriptPath, std::string(kPageDataPath) + "?v=" + version_text(data_digest));
    data_ = served("application/json", std::move(data));
    shown_ = std::move(shown);
    drawn_ = std::move(drawn);
    // A document that reads whole clears any file problem, together with the time it was seen.
    have_document_ = true;
    file_problem_.clear();
    file_problem_when_.clear();
    publish();
    return {};
}

void LiveState::show_file_problem(const std::string& message) {
    // A repeated message does not publish again, so the time it was first seen stays. An empty
    // message clears the problem and its time.
    if (message == file_problem_) {
        return;
    }
    file_problem_ = message;
    file_problem_when_ = message.empty() ? std::string() : utc_time_now();
    publish();
}

void LiveState::show_conversion(const ConverterReport& report) {
    // The report is kept whether or not converting_ is set; publish shows it and show_document
    // uses its job only when converting_ is set.
    conversion_ = report;
    publish();
}

void LiveState::publish() {
    // The next version is read under the lock, but the snapshot is built outside it. version_
    // changes only together with the finished snapshot, so a waiter woken on a version finds its
    // snapshot.
    std::uint64_t version = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        version = version_ + 1;
    }
    LivePage live;
    live.version = std::to_string(version);
    live.head = live_page_head();
    live.top = live_page_status(title_, file_problem_, file_problem_when_, converting_ ? &conversion_ : nullptr,
                                have_document_);
    auto page = std::make_shared<ServedFile>();
    page->type = "text/html; charset=utf-8";
    page->bytes = have_document_ ? page_around(title_, content_, &live) : live_page_without_document(title_, live);

    auto snapshot = std::make_shared<PageSnapshot>();
    snapshot->version = version;
    // drawn_ is iterated in key order, so hinting at the end inserts each file in constant time.
    for (const auto& [path, entry] : drawn_) {
        snapshot->files.emplace_hint(snapshot->files.end(), path, entry.file);
    }
    snapshot->files["/"] = std::move(page);
    snapshot->files[kPageScriptPath] = page_script_;
    snapshot->files[kLiveScriptPath] = live_script_;
    // Before any document there is no data to serve, and data.json is left out.
    if (data_ != nullptr) {
        snapshot->files[kPageDataPath] = data_;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        version_ = version;
        snapshot_ = std::move(snapshot);
    }
    // Waiters are woken after the lock is released, with the new version already set.
    changed_.notify_all();
}

std::shared_ptr<const PageSnapshot> LiveState::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return snapshot_;
}

// Waits up to `most` for a version other than `seen`, or for stop. On a timeout the returned
// version equals `seen`.
std::uint64_t LiveState::wait_for_change(std::uint64_t seen, std::chrono::milliseconds most) const {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, most, [&] { return version_ != seen || stopping_; });
    return version_;
}

// Setting the flag under the lock and waking everyone makes every current and later wait return at
// once.
void LiveState::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

bool LiveState::stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

}  // namespace tileview
