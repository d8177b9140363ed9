// Pictures read a band of cell rows at a time through one reused buffer:
// every pixel row lands where conversion expects it, bottom-up or top-down,
// and a file that shrinks part-way through a record is reported, not read
// past.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/convert.h"
#include "picture/intake.h"
#include "pool/pool_kit.h"
#include "reader.h"
#include "testkit/bmp_writer.h"
#include "testkit/png_writer.h"
#include "testkit/run_tool.h"

namespace tileconv {
namespace {

// A picture wide enough that a band holds four cell rows, so a record of
// twelve cell rows takes three bands; pixel (x, y) holds (x + 3 y) mod 16.
testkit::Picture banded_picture() {
    testkit::Picture picture = testkit::blank_picture(8192, 104);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            picture.at(x, y) = static_cast<std::uint8_t>((x + 3 * y) % 16);
        }
    }
    return picture;
}

struct OpenRecord {
    Pictures reader = make_picture_reader();
    PictureView view;
};

void open_record(const std::string& path, const JobRecord& record, OpenRecord& open) {
    ASSERT_EQ(open_picture(*open.reader, path), Reason::kNone);
    ASSERT_EQ(read_picture_header(*open.reader), Reason::kNone);
    ASSERT_EQ(judge_picture(*open.reader, record), Reason::kNone);
    ASSERT_EQ(prepare_picture(*open.reader, record, open.view), Reason::kNone);
}

TEST(PictureBands, EveryPixelRowOfEveryBandIsWhereConversionReadsIt) {
    testkit::Picture picture = banded_picture();
    testkit::ScratchDir dir;
    for (bool top_down : {false, true}) {
        testkit::BmpOptions options;
        options.top_down = top_down;
        dir.write("p.bmp", testkit::bmp_bytes(picture, options));
        JobRecord record;
        record.x = 5;
        record.y = 3;
        record.width = 8 * 1000;
        record.height = 8 * 11 + 1;  // twelve cell rows, the last reaching row 98
        OpenRecord open;
        open_record((dir.path / "p.bmp").string(), record, open);
        ASSERT_EQ(open.reader->bands.band_cell_rows, 4);
        for (std::int64_t cell_row = 0; cell_row < 12; ++cell_row) {
            const std::uint8_t* rows[8];
            ASSERT_EQ(picture_cell_rows(open.view, cell_row, rows), Reason::kNone);
            for (int r = 0; r < 8; ++r) {
                int y = record.y + 8 * static_cast<int>(cell_row) + r;
                for (int x : {0, 1, 7999}) {
                    ASSERT_EQ(rows[r][x], picture.at(record.x + x, y))
                        << (top_down ? "top-down" : "bottom-up") << " row " << y << " column " << x;
                }
            }
        }
        EXPECT_LE(open.reader->band.size(), std::size_t{300} << 10) << "one band at a time";
    }
}

TEST(PictureBands, AFileThatShrinksBetweenTwoBandsIsAFileThatCannotBeRead) {
    testkit::ScratchDir dir;
    dir.write("p.bmp", testkit::bmp_bytes(banded_picture()));
    std::string path = (dir.path / "p.bmp").string();
    JobRecord record;
    record.width = 8192;
    record.height = 104;
    OpenRecord open;
    open_record(path, record, open);
    const std::uint8_t* rows[8];
    ASSERT_EQ(picture_cell_rows(open.view, 0, rows), Reason::kNone);
    // Another program cuts the file while the first band is converted; the
    // bands of a bottom-up picture come from the end of the file.
    std::filesystem::resize_file(path, 8192 * 40);
    EXPECT_EQ(picture_cell_rows(open.view, 3, rows), Reason::kNone) << "still the first band";
    EXPECT_EQ(picture_cell_rows(open.view, 4, rows), Reason::kNotFound);

    // Through conversion: the record stops where the file gave out.
    OpenRecord again;
    std::filesystem::remove(path);
    dir.write("p.bmp", testkit::bmp_bytes(banded_picture()));
    open_record(path, record, again);
    std::filesystem::resize_file(path, 100);
    Outputs outputs;
    ASSERT_EQ(out_open(outputs.text, (dir.path / "output.txt").string(), StreamMode::kText), Reason::kNone);
    PatternPool pool = pool_init();
    IndexAbove15 above_15;
    EXPECT_EQ(convert_record(record, again.view, outputs, pool, above_15), Reason::kNotFound);
    EXPECT_EQ(out_close(outputs.text), Reason::kNone);
    std::string text = dir.read("output.txt");
    EXPECT_TRUE(text.ends_with("unsigned short []={\r\n\t")) << text.substr(text.size() - 40);
    EXPECT_EQ(pool_count(pool), 1);
}

// A picture that record after record names is read once: the records after
// the first read nothing of an unchanged file (a PNG's pixels are decoded
// once; a BMP file named by the record before is held whole), and a file
// written over between records, even to the same size, is read afresh.
int g_reads = 0;

std::int64_t counted_read(SystemFile file, std::int64_t offset, void* buffer, std::size_t size) {
    ++g_reads;
    return read_file_at(file, offset, buffer, size);
}

// A 16 x 16 picture whose pixel (x, y) is (x + y + shift) mod 16.
testkit::Picture shifted_picture(int shift) {
    testkit::Picture picture = testkit::blank_picture(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            picture.at(x, y) = static_cast<std::uint8_t>((x + y + shift) % 16);
        }
    }
    return picture;
}

// Takes in the record over the file, counting the reads, and gives the
// first pixel of its first row.
int first_pixel(Pictures& reader, const std::string& path, const JobRecord& record) {
    PictureView view;
    EXPECT_EQ(open_picture(*reader, path), Reason::kNone);
    reader->file.read_at = counted_read;
    EXPECT_EQ(read_picture_header(*reader), Reason::kNone);
    EXPECT_EQ(judge_picture(*reader, record), Reason::kNone);
    EXPECT_EQ(prepare_picture(*reader, record, view), Reason::kNone);
    const std::uint8_t* rows[8];
    EXPECT_EQ(picture_cell_rows(view, 0, rows), Reason::kNone);
    int pixel = rows[0][0];
    close_picture(*reader);
    return pixel;
}

TEST(KeptPicture, AnUnchangedFileIsReadOnceAndAChangedOneAfresh) {
    struct Format {
        const char* what;
        std::string (*bytes)(const testkit::Picture&);
        int reading_records;  // records that read the file before it is kept
    } formats[] = {
        {"PNG", [](const testkit::Picture& p) { return testkit::png_bytes(p); }, 1},
        {"BMP", [](const testkit::Picture& p) { return testkit::bmp_bytes(p); }, 2},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.what);
        testkit::ScratchDir dir;
        std::string path = (dir.path / "p").string();
        dir.write("p", format.bytes(shifted_picture(0)));
        JobRecord record;
        record.x = 3;
        record.y = 2;
        record.width = 8;
        record.height = 8;
        Pictures reader = make_picture_reader();
        for (int k = 0; k < 4; ++k) {
            g_reads = 0;
            EXPECT_EQ(first_pixel(reader, path, record), 5);
            EXPECT_EQ(g_reads > 0, k < format.reading_records) << "record " << k;
        }
        // Written over in place by another program: the same size, and a
        // time that differs as little as the file system allows.
        auto written = std::filesystem::last_write_time(path);
        dir.write("p", format.bytes(shifted_picture(7)));
        std::filesystem::last_write_time(path, written + std::chrono::nanoseconds(1));
        g_reads = 0;
        EXPECT_EQ(first_pixel(reader, path, record), 12);
        EXPECT_GT(g_reads, 0);
    }
}

// The kept pictures' own bookkeeping: small pictures share a huge page and
// give it back with the last of them; a large one has pages of its own; the
// pictures used longest ago make way within the bound; a picture found is
// the one used last; a file is seen before only when it is unchanged.
TEST(KeptPicture, OldestMakeWayAndSmallOnesShareTheirPages) {
    KeptPictures kept;
    auto facts_of = [](std::uint64_t number) {
        FileFacts facts;
        facts.regular = true;
        facts.size = 100;
        facts.file_number = number;
        return facts;
    };
    constexpr std::int64_t kMiB = std::int64_t{1} << 20;
    KeptPicture* a = add_kept(kept, KeptKind::kBmpBytes, "a", facts_of(1), 1000);
    KeptPicture* b = add_kept(kept, KeptKind::kBmpBytes, "b", facts_of(2), 1000);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    give_kept_memory(kept, *a);
    give_kept_memory(kept, *b);
    ASSERT_EQ(kept.chunks.size(), 1u);
    EXPECT_EQ(a->chunk, b->chunk);
    EXPECT_GE(b->memory - a->memory, 1000);
    KeptPicture* large = add_kept(kept, KeptKind::kPng, "large", facts_of(3), 40 * kMiB);
    ASSERT_NE(large, nullptr);
    give_kept_memory(kept, *large);
    EXPECT_EQ(large->chunk, nullptr);
    EXPECT_NE(large->memory, nullptr);
    EXPECT_EQ(kept.bytes, 40 * kMiB + 2000);

    EXPECT_EQ(find_kept_by_path(kept, "a"), a);  // a is now the one used last: b goes first
    KeptPicture* second_large = add_kept(kept, KeptKind::kPng, "second", facts_of(4), 30 * kMiB);
    ASSERT_NE(second_large, nullptr);
    EXPECT_EQ(find_kept(kept, facts_of(3)), nullptr) << "the large picture made way";
    EXPECT_EQ(find_kept(kept, facts_of(2)), nullptr) << "b, used before a, made way";
    EXPECT_EQ(find_kept(kept, facts_of(1)), a);
    EXPECT_EQ(kept.chunks.size(), 1u) << "a still holds the shared page";
    drop_kept(kept, a);
    EXPECT_TRUE(kept.chunks.empty()) << "the last picture on the page gave it back";
    EXPECT_EQ(kept.bytes, 30 * kMiB);

    EXPECT_EQ(add_kept(kept, KeptKind::kPng, "huge", facts_of(5), 65 * kMiB), nullptr);
    KeptPicture* again = add_kept(kept, KeptKind::kPng, "second", facts_of(6), 10);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(kept.pictures.size(), 1u) << "a new entry for the same name replaces the old";

    EXPECT_FALSE(seen_before(kept, facts_of(7)));
    EXPECT_TRUE(seen_before(kept, facts_of(7)));
    FileFacts changed = facts_of(7);
    changed.modified += 1;
    EXPECT_FALSE(seen_before(kept, changed));
}

}  // namespace
}  // namespace tileconv
