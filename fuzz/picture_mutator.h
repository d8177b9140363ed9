// Structure-aware mutation of the pictures inside fuzz inputs. Random byte
// changes stop at the first chunk CRC or BMP size check; these mutations take
// a PNG apart into chunks (and its image data into filtered rows) or a BMP
// into its headers, colour table and pixels, change one part, and put the
// file together again with its CRCs right and its sizes consistent, unless
// breaking them is the mutation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace tileconv::fuzz {

// The choices one mutation makes, all from libFuzzer's seed.
class Chooser {
public:
    explicit Chooser(unsigned seed) : engine_(seed) {}
    // A number in [0, n); 0 when n is 0.
    std::size_t below(std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_);
    }
    bool one_in(std::size_t n) { return below(n) == 0; }
    std::uint32_t any_u32() { return static_cast<std::uint32_t>(engine_()); }
    std::uint8_t any_byte() { return static_cast<std::uint8_t>(below(256)); }
    template <class T, std::size_t N>
    const T& pick(const T (&options)[N]) {
        return options[below(N)];
    }

private:
    std::mt19937 engine_;
};

// Changes `size` bytes at `data` in place and returns their new number, at
// most `max_size`: LLVMFuzzerMutate in the fuzzers.
using ByteMutator = std::size_t (*)(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Whether a mutation kept the file's framing sound (every chunk's length and
// CRC, a BMP's size fields) or broke it on purpose.
enum class Framing { kSound, kBroken };

// One mutation of a PNG or BMP file (or of bytes that are neither), at most
// `max_size` bytes.
std::string mutate_picture(std::string_view picture, std::size_t max_size, Chooser& choose, ByteMutator bytes,
                           Framing* framing = nullptr);

// A file made of parts of `a` and `b`: chunks of two PNG files, headers and
// pixels of two BMP files, else the bytes of one followed by the other's.
std::string cross_pictures(std::string_view a, std::string_view b, std::size_t max_size, Chooser& choose);

// The width and height a PNG or BMP header claims; 0 x 0 for other bytes.
struct PictureSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
PictureSize picture_size(std::string_view picture);

// A record's x, y, width and height for a picture of `size`, as 16 bytes
// (little-endian signed 32-bit): mostly whole cells inside it, sometimes
// ragged, past an edge, without columns, negative or huge.
std::string choose_rectangle(const PictureSize& size, Chooser& choose);

// A job-list record's "x y width height" for a picture of `size`, chosen the
// same way.
std::string choose_record_fields(const PictureSize& size, Chooser& choose);

// For the tests: the PNG and BMP mutations alone.
std::string mutate_png(std::string_view png, std::size_t max_size, Chooser& choose, ByteMutator bytes,
                       Framing& framing);
std::string mutate_bmp(std::string_view bmp, std::size_t max_size, Chooser& choose, ByteMutator bytes,
                       Framing& framing);

}  // namespace tileconv::fuzz
