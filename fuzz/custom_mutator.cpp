// libFuzzer's mutation hooks for the picture targets: the input is taken
// apart as the target's body takes it (rectangle, file behaviour, job list,
// pictures), one part is mutated with its structure in mind, and the input
// is put together again. Now and then libFuzzer's own byte changes go over
// the whole input, so nothing is out of reach. Linked only into the fuzzers.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "picture_mutator.h"
#include "testkit/byte_order.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace tileconv::fuzz {

// The test kit's byte order helpers.
using namespace testkit;

namespace {

constexpr std::string_view kTarget = TILECONV_FUZZ_TARGET;
constexpr std::size_t kRectangleSize = 16;
constexpr std::size_t kBehaviourSize = 3;  // picture_file: how the file behaves

// An input as its body reads it: a head (the rectangle, after the file
// behaviour for picture_file), the job list for whole_run, the pictures.
struct Input {
    std::string behaviour;
    std::string rectangle;
    std::string job_list;
    std::vector<std::string> pictures;
};

std::string padded(std::string_view bytes, std::size_t at, std::size_t size) {
    std::string part(at < bytes.size() ? bytes.substr(at, size) : std::string_view{});
    part.resize(size, '\0');
    return part;
}

Input split_input(std::string_view bytes) {
    Input input;
    if (kTarget == "whole_run") {
        std::string head = padded(bytes, 0, 4);
        std::string_view rest = bytes.substr(std::min<std::size_t>(4, bytes.size()));
        std::string_view job = rest.substr(0, get_le16(head, 0));
        rest.remove_prefix(job.size());
        std::string_view a = rest.substr(0, get_le16(head, 2));
        rest.remove_prefix(a.size());
        input.job_list = job;
        input.pictures = {std::string(a), std::string(rest)};
        return input;
    }
    std::size_t at = 0;
    if (kTarget == "picture_file") {
        input.behaviour = padded(bytes, 0, kBehaviourSize);
        at = kBehaviourSize;
    }
    input.rectangle = padded(bytes, at, kRectangleSize);
    at += kRectangleSize;
    input.pictures = {std::string(bytes.substr(std::min(at, bytes.size())))};
    return input;
}

std::string join_input(const Input& input) {
    if (kTarget == "whole_run") {
        std::string head(4, '\0');
        put_le16(head, 0, static_cast<std::uint16_t>(std::min<std::size_t>(input.job_list.size(), 0xFFFF)));
        put_le16(head, 2, static_cast<std::uint16_t>(std::min<std::size_t>(input.pictures[0].size(), 0xFFFF)));
        return head + input.job_list + input.pictures[0] + input.pictures[1];
    }
    return input.behaviour + input.rectangle + input.pictures[0];
}

// How picture_file's file misbehaves: mostly not at all, else an event at
// one of the first reads, reads in pieces, or a folder in its place.
std::string choose_behaviour(Chooser& choose) {
    std::uint8_t flags = choose.one_in(2) ? 0 : static_cast<std::uint8_t>(choose.below(4));
    if (choose.one_in(4)) {
        flags |= 4;
    }
    if (choose.one_in(32)) {
        flags |= 8;
    }
    return std::string{static_cast<char>(flags), static_cast<char>(choose.below(6)),
                       static_cast<char>(choose.any_byte())};
}

// A job list of one to three records over a.bmp, b.bmp and a file that is
// not there, with rectangles that fit the pictures.
std::string choose_job_list(const Input& input, Chooser& choose) {
    constexpr const char* kFiles[] = {"a.bmp", "b.bmp", "a.bmp", "b.bmp", "c.bmp"};
    constexpr const char* kNames[] = {"one", "two", "map.bin", "tiles.bin"};
    std::string list;
    std::size_t records = 1 + choose.below(3);
    for (std::size_t i = 0; i < records; ++i) {
        std::size_t file = choose.below(std::size(kFiles));
        PictureSize size = file < 4 ? picture_size(input.pictures[file % 2]) : PictureSize{};
        list += std::string(kFiles[file]) + " " + choose_record_fields(size, choose) + " " + choose.pick(kNames) +
                "\n";
    }
    return list;
}

void mutate_head(Input& input, std::size_t max_size, Chooser& choose) {
    if (kTarget == "whole_run") {
        if (choose.one_in(3)) {
            std::size_t size = input.job_list.size();
            input.job_list.resize(std::max<std::size_t>(size + 16, 1));
            input.job_list.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(input.job_list.data()), size,
                                                   std::min(max_size, input.job_list.size())));
        } else {
            input.job_list = choose_job_list(input, choose);
        }
        return;
    }
    if (kTarget == "picture_file" && choose.one_in(3)) {
        input.behaviour = choose_behaviour(choose);
        return;
    }
    input.rectangle = choose_rectangle(picture_size(input.pictures[0]), choose);
}

std::size_t put(const std::string& bytes, std::uint8_t* data, std::size_t max_size) {
    std::size_t size = std::min(bytes.size(), max_size);
    std::memcpy(data, bytes.data(), size);
    return size;
}

}  // namespace

}  // namespace tileconv::fuzz

using namespace tileconv::fuzz;

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    Chooser choose(seed);
    if (choose.one_in(8)) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    Input input = split_input({reinterpret_cast<const char*>(data), size});
    if (choose.one_in(4)) {
        mutate_head(input, max_size, choose);
    } else {
        std::string& picture = input.pictures[choose.below(input.pictures.size())];
        picture = mutate_picture(picture, max_size, choose, LLVMFuzzerMutate);
    }
    std::string out = join_input(input);
    if (out.size() > max_size) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    return put(out, data, max_size);
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* data1, std::size_t size1,
                                                 const std::uint8_t* data2, std::size_t size2, std::uint8_t* out,
                                                 std::size_t max_out_size, unsigned int seed) {
    Chooser choose(seed);
    Input first = split_input({reinterpret_cast<const char*>(data1), size1});
    Input second = split_input({reinterpret_cast<const char*>(data2), size2});
    if (choose.one_in(2)) {
        first.rectangle = second.rectangle;
        first.job_list = second.job_list;
    }
    std::size_t i = choose.below(first.pictures.size());
    std::size_t j = choose.below(second.pictures.size());
    if (choose.one_in(4)) {
        first.pictures[i] = second.pictures[j];
    } else {
        first.pictures[i] = cross_pictures(first.pictures[i], second.pictures[j], max_out_size, choose);
    }
    return put(join_input(first), out, max_out_size);
}
