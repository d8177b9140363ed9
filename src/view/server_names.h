// The names the served page is reached by: the Host check accepts these
// with the server's port, and the refusal and the help name the same ones.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tileview {

inline constexpr std::array<std::string_view, 3> kServerNames = {"127.0.0.1", "localhost", "[::1]"};

// "127.0.0.1, localhost or [::1]", each name with `prefix` before it and
// `suffix` after it.
inline std::string server_names_text(std::string_view prefix = "", std::string_view suffix = "") {
    std::string text;
    for (std::size_t i = 0; i < kServerNames.size(); ++i) {
        if (i > 0) {
            text += i + 1 == kServerNames.size() ? " or " : ", ";
        }
        text.append(prefix).append(kServerNames[i]).append(suffix);
    }
    return text;
}

}  // namespace tileview
