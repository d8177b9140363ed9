// Expected bytes of output.txt pieces, written out independently of the
// converter's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

using Words = std::vector<std::uint16_t>;

// "0xABCD, " for each word.
std::string values(const Words& words);

// One converted record: palette, map (one line per row), size defines; CR LF.
std::string record_text(const std::string& name, const Words& palette, const std::vector<Words>& map_rows,
                        long long w, long long h);

// The palette words of testkit::default_colours(): 0x0i(15-i)i.
Words default_palette();

// Words as the binary stream holds them, low byte first.
std::string le_bytes(const Words& words);

}  // namespace testkit
