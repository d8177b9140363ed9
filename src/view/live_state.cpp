#include "live_state.h"

#include <cstdio>

#include "file_names.h"
#include "html_page.h"
#include "live_page.h"
#include "png_write.h"
#include "record_stems.h"

namespace tileview {

namespace {

std::string picture_path(const std::string& stem) {
    std::string path = "/";
    path.append(stem).append(".png");
    return path;
}

}  // namespace

std::string utc_time_now() {
    using namespace std::chrono;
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

LiveState::LiveState(std::string title, bool converting) : title_(std::move(title)), converting_(converting) {
    publish();
}

Failure LiveState::show_document(const ViewDocument& document) {
    RecordStems chosen = choose_stems(document, ".png");
    std::map<std::string, std::shared_ptr<const ServedFile>> pictures;
    for (std::size_t i = 0; i < document.records.size(); ++i) {
        if (chosen.stems[i].empty()) {
            continue;
        }
        auto file = std::make_shared<ServedFile>();
        file->type = "image/png";
        if (Failure drawn = record_png_bytes(document.records[i], document.patterns, file->bytes);
            drawn.failed()) {
            return drawn;
        }
        pictures[picture_path(chosen.stems[i])] = std::move(file);
    }
    auto sheet = std::make_shared<ServedFile>();
    sheet->type = "image/png";
    if (Failure drawn = sheet_png_bytes(document.patterns, sheet_colours(document), sheet->bytes);
        drawn.failed()) {
        return drawn;
    }
    pictures[picture_path(std::string(kSheetStem))] = std::move(sheet);

    document_ = document;
    stems_ = std::move(chosen.stems);
    pictures_ = std::move(pictures);
    have_document_ = true;
    ++pictures_version_;
    file_problem_.clear();
    file_problem_when_.clear();
    publish();
    return {};
}

void LiveState::show_file_problem(const std::string& message) {
    if (message == file_problem_) {
        return;
    }
    file_problem_ = message;
    file_problem_when_ = message.empty() ? std::string() : utc_time_now();
    publish();
}

void LiveState::show_conversion(const ConverterReport& report) {
    conversion_ = report;
    publish();
}

void LiveState::publish() {
    std::uint64_t version = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        version = version_ + 1;
    }
    LivePage live;
    live.version = std::to_string(version);
    live.picture_query = "?v=" + std::to_string(pictures_version_);
    live.head = live_page_head();
    live.top = live_page_status(title_, file_problem_, file_problem_when_, converting_ ? &conversion_ : nullptr,
                                have_document_);
    auto page = std::make_shared<ServedFile>();
    page->type = "text/html; charset=utf-8";
    page->bytes = have_document_ ? html_page(document_, stems_, std::string(kSheetStem), title_, &live)
                                 : live_page_without_document(title_, live);

    auto snapshot = std::make_shared<PageSnapshot>();
    snapshot->version = version;
    snapshot->files = pictures_;
    snapshot->files["/"] = std::move(page);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        version_ = version;
        snapshot_ = std::move(snapshot);
    }
    changed_.notify_all();
}

std::shared_ptr<const PageSnapshot> LiveState::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return snapshot_;
}

std::uint64_t LiveState::wait_for_change(std::uint64_t seen, std::chrono::milliseconds most) const {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, most, [&] { return version_ != seen || stopping_; });
    return version_;
}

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
