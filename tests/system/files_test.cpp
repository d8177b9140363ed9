#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "system/files.h"
#include "testkit/scratch.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace tileconv {
namespace {

using testkit::read_with_stdio;
using testkit::ScratchDir;
using testkit::write_with_stdio;

// Every byte a text-mode stream would touch: LF, CR LF, a lone CR, 0x1A and
// a NUL, and bytes above 0x7F.
const std::string kAwkwardBytes = std::string(
                                      "a\nb\r\nc\rd\x1a"
                                      "e") +
                                  '\0' + "\x82\xa0\xff\n";

std::string read_all_in_order(SystemFile file) {
    std::string bytes;
    char chunk[7];  // small, so that the reads are many and short
    std::int64_t got = 0;
    while ((got = read_file(file, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(got, 0);
    return bytes;
}

TEST(SystemFiles, WritingOverEmptiesTheFileAndKeepsEveryByte) {
    ScratchDir scratch;
    std::string path = scratch.file("output.txt");
    ASSERT_TRUE(write_with_stdio(path, std::string(5000, 'x')));

    SystemFile file;
    ASSERT_TRUE(open_file_to_write_over(path.c_str(), file));
    FileFacts facts;
    ASSERT_TRUE(file_facts(file, facts));
    EXPECT_TRUE(facts.regular);
    EXPECT_EQ(facts.size, 0) << "an earlier run's bytes must be gone as soon as the file is open";
    ASSERT_TRUE(write_file(file, kAwkwardBytes.data(), kAwkwardBytes.size()));
    ASSERT_TRUE(write_file(file, kAwkwardBytes.data(), kAwkwardBytes.size()));
    ASSERT_TRUE(close_file(file));
    EXPECT_FALSE(file_is_open(file));
    EXPECT_TRUE(close_file(file)) << "closing a closed file is harmless";

    EXPECT_EQ(read_with_stdio(path), kAwkwardBytes + kAwkwardBytes);
    ASSERT_TRUE(open_file_to_read(path.c_str(), file));
    EXPECT_EQ(read_all_in_order(file), kAwkwardBytes + kAwkwardBytes);
    ASSERT_TRUE(file_facts(file, facts));
    EXPECT_EQ(facts.size, static_cast<std::int64_t>(2 * kAwkwardBytes.size()));
    close_file(file);
}

TEST(SystemFiles, ReadsAtAnOffsetWhatIsThere) {
    FileFacts opened_facts;
    ScratchDir scratch;
    std::string path = scratch.file("picture.bmp");
    std::string bytes;
    for (int i = 0; i < 300000; ++i) {
        bytes += static_cast<char>(i * 7 + (i >> 8));
    }
    ASSERT_TRUE(write_with_stdio(path, bytes));
    SystemFile file;
    ASSERT_TRUE(open_regular_file_to_read(path.c_str(), file, opened_facts));

    struct Case {
        std::int64_t offset;
        std::size_t size;
        std::int64_t expected;
    };
    const std::int64_t end = static_cast<std::int64_t>(bytes.size());
    const Case cases[] = {
        {0, 14, 14},                     // a header
        {end - 1000, 1000, 1000},        // the last bytes, read backwards
        {70000, 200000, 200000},         // a band
        {end - 10, 64, 10},              // across the end: what is there
        {end, 16, 0},                    // at the end
        {end + 100000, 16, 0},           // past the end
        {std::int64_t{5} << 32, 16, 0},  // past 4 GiB: the offset is not cut to 32 bits
        {-1, 16, -1},                    // before the start
    };
    std::string buffer(200000, '\0');
    for (const Case& c : cases) {
        std::int64_t got = read_file_at(file, c.offset, buffer.data(), c.size);
        EXPECT_EQ(got, c.expected) << "at " << c.offset;
        if (got > 0) {
            EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(got)),
                      bytes.substr(static_cast<std::size_t>(c.offset), static_cast<std::size_t>(got)))
                << "at " << c.offset;
        }
    }
    close_file(file);
}

TEST(SystemFiles, OpensOnlyWhatIsThere) {
    FileFacts opened_facts;
    ScratchDir scratch;
    std::string missing = scratch.file("missing.bmp");
    std::string in_missing_folder = scratch.file("no_folder/output.txt");
    std::string folder = scratch.file("");
    SystemFile file;
    EXPECT_FALSE(open_file_to_read(missing.c_str(), file));
    EXPECT_FALSE(open_regular_file_to_read(missing.c_str(), file, opened_facts));
    EXPECT_FALSE(open_file_to_write_over(in_missing_folder.c_str(), file));
    EXPECT_FALSE(open_regular_file_to_read(folder.c_str(), file, opened_facts)) << "a folder is no picture";
    EXPECT_FALSE(file_is_open(file));
}

#if defined(_WIN32)
const char* const kNullDevice = "NUL";
#else
const char* const kNullDevice = "/dev/null";
#endif

TEST(SystemFiles, ADeviceOpensToReadButIsNoRegularFile) {
    FileFacts opened_facts;
    const char* device = kNullDevice;
    SystemFile file;
    EXPECT_FALSE(open_regular_file_to_read(device, file, opened_facts));
    ASSERT_TRUE(open_file_to_read(device, file));
    FileFacts facts;
    ASSERT_TRUE(file_facts(file, facts));
    EXPECT_FALSE(facts.regular);
    char byte = 0;
    EXPECT_EQ(read_file(file, &byte, 1), 0);
    close_file(file);
}

// A device has nothing to empty: written over, it takes the bytes.
TEST(SystemFiles, ADeviceOpensToWriteOverAndTakesTheBytes) {
    SystemFile file;
    ASSERT_TRUE(open_file_to_write_over(kNullDevice, file));
    EXPECT_TRUE(write_file(file, kAwkwardBytes.data(), kAwkwardBytes.size()));
    EXPECT_TRUE(close_file(file));
}

#if !defined(_WIN32)
TEST(SystemFiles, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    FileFacts opened_facts;
    ScratchDir scratch;
    std::string pipe = scratch.file("pipe.bmp");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    SystemFile file;
    EXPECT_FALSE(open_regular_file_to_read(pipe.c_str(), file, opened_facts));  // returning at all is the point
}
#endif

// A record may read the binary file the run is writing, and a file just read
// may be written over next; Windows allows either only when each opening
// lets the other in.
TEST(SystemFiles, AFileOpenForWritingCanBeReadAndTheOtherWayRound) {
    FileFacts opened_facts;
    ScratchDir scratch;
    std::string path = scratch.file("maps.bin");
    SystemFile writer;
    ASSERT_TRUE(open_file_to_write_over(path.c_str(), writer));
    ASSERT_TRUE(write_file(writer, "0123456789", 10));
    SystemFile reader;
    ASSERT_TRUE(open_regular_file_to_read(path.c_str(), reader, opened_facts));
    char bytes[16] = {};
    EXPECT_EQ(read_file_at(reader, 2, bytes, sizeof bytes), 8);
    EXPECT_EQ(std::string(bytes, 8), "23456789");

    SystemFile second_writer;
    ASSERT_TRUE(open_file_to_write_over(path.c_str(), second_writer)) << "written over while open twice";
    FileFacts facts;
    ASSERT_TRUE(file_facts(reader, facts));
    EXPECT_EQ(facts.size, 0);
    EXPECT_TRUE(close_file(second_writer));
    EXPECT_TRUE(close_file(reader));
    EXPECT_TRUE(close_file(writer));
}

// Names are the job list's bytes: whatever file std::fopen opens by a name,
// the system's functions open by the same bytes, and the other way round.
TEST(SystemFiles, NamesAreTheBytesFopenTakes) {
    FileFacts opened_facts;
    ScratchDir scratch;
    const std::string names[] = {
        "tiles.bmp", "two words.bmp",
        "\x83\x5e\x83\x43\x83\x8b.bmp",  // Shift_JIS bytes, as a job list written in Japan holds them
    };
    for (const std::string& name : names) {
        std::string path = scratch.file(name);
        SystemFile file;
        ASSERT_TRUE(open_file_to_write_over(path.c_str(), file)) << name;
        ASSERT_TRUE(write_file(file, name.data(), name.size()));
        ASSERT_TRUE(close_file(file));
        EXPECT_EQ(read_with_stdio(path), name);

        ASSERT_TRUE(write_with_stdio(path, "from stdio"));
        ASSERT_TRUE(open_regular_file_to_read(path.c_str(), file, opened_facts)) << name;
        char bytes[16] = {};
        EXPECT_EQ(read_file_at(file, 0, bytes, sizeof bytes), 10);
        EXPECT_EQ(std::string(bytes, 10), "from stdio");
        close_file(file);
    }
}

}  // namespace
}  // namespace tileconv
