// output.txt compiled unchanged by the system's compilers: as C89 and C11
// with -pedantic -Werror -Wall, and as C++17. The program built from it
// (compile/check_arrays.c) compares every array with the binary stream of the
// same job; this test then checks the shapes and palettes it prints.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "real_world_kit.h"
#include "testkit/run_tool.h"

namespace {

struct Record {
    const char* file;
    int x, y, width, height;
    const char* name;  // a C identifier, used by check_arrays.c
};

// Real encoders' files; hero_sprite holds indices above 15 and mirrored cells.
const Record kRecords[] = {
    {"im_rle_c40w37.bmp", 5, 3, 32, 16, "hero_sprite"},
    {"pillow_p8_c16w20.bmp", 4, 0, 16, 16, "Stage1"},
    {"netpbm_bpp8_c4w10.bmp", 2, 0, 8, 24, "font4"},
};

struct Language {
    const char* label;
    const char* compiler;
    const char* flags;
};

class CompiledOutput : public ::testing::TestWithParam<Language> {};

// The words of a command's flags, split at blanks.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

#if defined(_WIN32)
constexpr const char* kCheckProgram = "check_arrays.exe";
#else
constexpr const char* kCheckProgram = "check_arrays";
#endif

TEST_P(CompiledOutput, ArraysEqualTheBinaryStreamAndDefinesMatchTheMaps) {
#if defined(TILECONV_COMPILERS_OUT_OF_REACH)
    GTEST_SKIP() << "the compilers are the building machine's, which a Windows program under Wine cannot wait "
                    "for: Wine starts a Linux program detached, without a process handle or an exit code";
#endif
    const Language& language = GetParam();
    testkit::ScratchDir dir;
    std::string job;
    std::string expected;
    std::string expected_output;
    for (const Record& record : kRecords) {
        std::string bytes;
        {
            std::FILE* in = std::fopen(testkit::encoder_file_path(record.file).c_str(), "rb");
            ASSERT_NE(in, nullptr) << record.file;
            char chunk[4096];
            std::size_t got = 0;
            while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
                bytes.append(chunk, got);
            }
            std::fclose(in);
        }
        dir.write(record.file, bytes);
        job += std::string(record.file) + " " + std::to_string(record.x) + " " + std::to_string(record.y) + " " +
               std::to_string(record.width) + " " + std::to_string(record.height) + " " + record.name + "\n";
        testkit::DecodedPicture picture;
        ASSERT_TRUE(testkit::read_decoded_picture(record.file, picture)) << record.file;
        expected += std::string(record.name) + " " + std::to_string(record.width / 8) + "x" +
                    std::to_string(record.height / 8) + " " + testkit::expected_palette_text(picture) + "\n";
        expected_output += testkit::index_above_15_line(picture, record.file, record.x, record.y, record.width / 8,
                                                        record.height / 8);
    }

    // A name holding ".bin" is no C identifier, so the binary stream comes
    // from a second run of the same job behind one record that converts no
    // cell and only switches the stream on.
    dir.write("tilejob.txt", std::string(kRecords[0].file) + " 0 0 0 0 stream.bin\n" + job);
    ASSERT_EQ(testkit::run_tileconv(dir).status, 0);
    dir.write("tilejob.txt", job);
    testkit::ToolRun run = testkit::run_tileconv(dir);
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.output, expected_output);
    long pattern_count = testkit::define_value(dir.read("output.txt"), "MAX_PCG");
    ASSERT_GT(pattern_count, 1);

    std::vector<std::string> arguments = words_of(language.flags);
    for (const char* word : {"-I.", CHECK_ARRAYS_SOURCE, "-o", kCheckProgram}) {
        arguments.push_back(word);
    }
    testkit::ToolRun compiled =
        testkit::run_program(dir.path, language.compiler, arguments, dir.path / "compiler.txt");
    ASSERT_EQ(compiled.status, 0) << compiled.output << dir.read("compiler.txt");
    testkit::ToolRun check = testkit::run_program(dir.path, (dir.path / kCheckProgram).string(), {"stream.bin"},
                                                  dir.path / "errors.txt");
    EXPECT_EQ(check.status, 0) << check.output << dir.read("errors.txt");
    EXPECT_EQ(check.output + dir.read("errors.txt"), "MAX_PCG " + std::to_string(pattern_count) + "\n" + expected);
}

const Language kLanguages[] = {
    {"C89", TILECONV_CC, "-std=c89 -pedantic -Werror -Wall"},
    {"C11", TILECONV_CC, "-std=c11 -pedantic -Werror -Wall"},
    {"Cxx17", TILECONV_CXX, "-x c++ -std=c++17 -pedantic -Werror -Wall"},
};

INSTANTIATE_TEST_SUITE_P(Standards, CompiledOutput, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
