// Writes the benchmark jobs: for each job a folder with its BMP pictures and
// tilejob.txt, ready to run the tool in.
//
//   a  one 1024x1016 picture, 16256 cells all distinct and none a mirror of
//      another: the pool ends at 16257 patterns, near the ceiling
//   b  one 4096x4096 picture of 2000 base patterns, each placed as itself or a
//      mirrored form, and blank cells
//   c  256 records over eight 512x512 pictures that share their patterns; the
//      first record's name holds ".bin", so the binary stream is on
//   d  one 64x64 picture
//   e  one 8192x8192 picture of few patterns: reading and writing dominate
//   f  like a, but every cell is blank except the right half of its bottom
//      row, so every comparison of a scan over the pool runs deep
//   g  job a's picture and record, the picture an 8-bit indexed PNG
//   h  job b's picture and record, the picture an 8-bit indexed PNG
//   i  a 1024x1024 sprite sheet: 64 records of 128x128 (16x16 cells each)
//      over the one picture, drawn from 1000 patterns and their mirrors
//   j  job i's picture and records, the picture an 8-bit indexed PNG
//   k  job b's picture and record, the picture an RGB PNG (true colour)
//   l  job b's picture and record, the picture a 24-bit BMP (true colour)
//   z  an empty job list: what a run costs before it has any work
//
// Usage: make_jobs <folder> [job letters, default abcdefghijklz]
#include <spng.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Cell = std::array<std::array<std::uint8_t, 8>, 8>;  // [row][column], colours 0-15

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // top row first
};

Picture blank_picture(int width, int height) {
    return Picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
}

void put_cell(Picture& picture, int column, int row, const Cell& cell) {
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 8; ++x) {
            picture.pixels[static_cast<std::size_t>(8 * row + r) * picture.width + 8 * column + x] = cell[r][x];
        }
    }
}

Cell turned(const Cell& cell, int turn) {  // 0 none, 1 left-right, 2 top-bottom, 3 both
    Cell t{};
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 8; ++x) {
            t[r][x] = cell[(turn & 2) != 0 ? 7 - r : r][(turn & 1) != 0 ? 7 - x : x];
        }
    }
    return t;
}

// Distinct cells none of which is a mirror of another: colour 15 sits in the
// top-left corner and in no other corner, and row 3 carries the number.
Cell numbered_cell(std::uint32_t n, std::mt19937& random) {
    Cell cell{};
    for (auto& row : cell) {
        for (auto& pixel : row) {
            pixel = static_cast<std::uint8_t>(random() % 16);
        }
    }
    cell[0][0] = 15;
    cell[0][7] = static_cast<std::uint8_t>(random() % 15);
    cell[7][0] = static_cast<std::uint8_t>(random() % 15);
    cell[7][7] = static_cast<std::uint8_t>(random() % 15);
    for (int i = 0; i < 4; ++i) {
        cell[3][2 + i] = static_cast<std::uint8_t>((n >> (4 * i)) & 0xF);
    }
    return cell;
}

void put_u16(std::string& b, std::uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}

void put_u32(std::string& b, std::uint32_t v) {
    put_u16(b, static_cast<std::uint16_t>(v & 0xFFFF));
    put_u16(b, static_cast<std::uint16_t>(v >> 16));
}

struct Rgb {
    std::uint8_t red, green, blue;
};

// The 256 colours of every job's pictures, BMP or PNG.
Rgb table_colour(std::uint32_t i) {
    return {static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(255 - i * 9),
            static_cast<std::uint8_t>(i * 17)};
}

// 8 bits per pixel, bottom-up, 40-byte information header, 256 colours.
// Written field by field from the format itself, not from the tool's own
// description of it, so a misreading shared by the tool's reader and writer
// still shows in the benchmark's outputs.
bool write_bmp(const std::string& path, const Picture& picture) {
    std::uint32_t stride = (static_cast<std::uint32_t>(picture.width) + 3) / 4 * 4;
    std::uint32_t offset = 14 + 40 + 256 * 4;
    std::uint32_t data_size = stride * static_cast<std::uint32_t>(picture.height);
    std::string b;
    b.reserve(offset);
    b += "BM";
    put_u32(b, offset + data_size);
    put_u32(b, 0);
    put_u32(b, offset);
    put_u32(b, 40);
    put_u32(b, static_cast<std::uint32_t>(picture.width));
    put_u32(b, static_cast<std::uint32_t>(picture.height));
    put_u16(b, 1);
    put_u16(b, 8);
    put_u32(b, 0);
    put_u32(b, data_size);
    put_u32(b, 2835);
    put_u32(b, 2835);
    put_u32(b, 256);
    put_u32(b, 0);
    for (std::uint32_t i = 0; i < 256; ++i) {
        Rgb colour = table_colour(i);
        b += static_cast<char>(colour.blue);
        b += static_cast<char>(colour.green);
        b += static_cast<char>(colour.red);
        b += '\0';
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(b.data(), 1, b.size(), file) == b.size();
    std::vector<std::uint8_t> row(stride);
    for (int y = picture.height - 1; y >= 0 && ok; --y) {
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width, picture.width,
                    row.begin());
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    return std::fclose(file) == 0 && ok;
}

// 24 bits per pixel, bottom-up, 40-byte information header: each pixel the
// colour of its index in the same 256 colours.
bool write_bmp24(const std::string& path, const Picture& picture) {
    std::uint32_t stride = (static_cast<std::uint32_t>(picture.width) * 3 + 3) / 4 * 4;
    std::uint32_t offset = 14 + 40;
    std::uint32_t data_size = stride * static_cast<std::uint32_t>(picture.height);
    std::string b;
    b += "BM";
    put_u32(b, offset + data_size);
    put_u32(b, 0);
    put_u32(b, offset);
    put_u32(b, 40);
    put_u32(b, static_cast<std::uint32_t>(picture.width));
    put_u32(b, static_cast<std::uint32_t>(picture.height));
    put_u16(b, 1);
    put_u16(b, 24);
    put_u32(b, 0);
    put_u32(b, data_size);
    put_u32(b, 2835);
    put_u32(b, 2835);
    put_u32(b, 0);
    put_u32(b, 0);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(b.data(), 1, b.size(), file) == b.size();
    std::vector<std::uint8_t> row(stride);
    for (int y = picture.height - 1; y >= 0 && ok; --y) {
        for (int x = 0; x < picture.width; ++x) {
            Rgb colour = table_colour(picture.pixels[static_cast<std::size_t>(y) * picture.width + x]);
            row[3 * static_cast<std::size_t>(x)] = colour.blue;
            row[3 * static_cast<std::size_t>(x) + 1] = colour.green;
            row[3 * static_cast<std::size_t>(x) + 2] = colour.red;
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    return std::fclose(file) == 0 && ok;
}

// Indexed, 8 bits per pixel, not interlaced, the same 256 colours; zlib's
// default level and the library's default filters, as a PNG encoder left
// to its defaults writes. With `rgb`, each pixel the colour of its index
// instead (colour type 2).
bool write_png(const std::string& path, const Picture& picture, bool rgb = false) {
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    if (context == nullptr) {
        return false;
    }
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(picture.width);
    header.height = static_cast<std::uint32_t>(picture.height);
    header.bit_depth = 8;
    header.color_type = rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_INDEXED;
    spng_plte palette{};
    palette.n_entries = 256;
    for (std::uint32_t i = 0; i < 256; ++i) {
        Rgb colour = table_colour(i);
        palette.entries[i] = {colour.red, colour.green, colour.blue, 0};
    }
    std::size_t size = 0;
    int error = spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    if (error == 0) {
        error = spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, -1);  // Z_DEFAULT_COMPRESSION
    }
    if (error == 0) {
        error = spng_set_ihdr(context, &header);
    }
    if (error == 0 && !rgb) {
        error = spng_set_plte(context, &palette);
    }
    std::vector<std::uint8_t> colours;
    if (rgb) {
        colours.reserve(picture.pixels.size() * 3);
        for (std::uint8_t index : picture.pixels) {
            Rgb colour = table_colour(index);
            colours.insert(colours.end(), {colour.red, colour.green, colour.blue});
        }
    }
    const std::vector<std::uint8_t>& image = rgb ? colours : picture.pixels;
    if (error == 0) {
        error = spng_encode_image(context, image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    void* png = error == 0 ? spng_get_png_buffer(context, &size, &error) : nullptr;
    spng_ctx_free(context);
    if (png == nullptr) {
        std::fprintf(stderr, "make_jobs: %s: %s\n", path.c_str(), spng_strerror(error));
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(png, 1, size, file) == size;
    std::free(png);
    return file != nullptr && std::fclose(file) == 0 && ok;
}

struct Job {
    std::string folder;
    std::string list;  // tilejob.txt
};

bool add_picture(const Job& job, const std::string& name, const Picture& picture) {
    return write_bmp(job.folder + "/" + name, picture);
}

std::string record_line(const std::string& bitmap, int x, int y, int width, int height, const std::string& name) {
    return bitmap + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height) + " " + name + "\n";
}

// A picture of `columns` x `rows` cells, each blank with the given chance,
// else one of `bases` in a random orientation.
Picture scattered_picture(int columns, int rows, const std::vector<Cell>& bases, double blank,
                          std::mt19937& random) {
    Picture picture = blank_picture(8 * columns, 8 * rows);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (chance(random) < blank) {
                continue;
            }
            const Cell& base = bases[random() % bases.size()];
            put_cell(picture, column, row, turned(base, static_cast<int>(random() % 4)));
        }
    }
    return picture;
}

std::vector<Cell> numbered_cells(int count, std::mt19937& random) {
    std::vector<Cell> cells;
    for (int n = 1; n <= count; ++n) {
        cells.push_back(numbered_cell(static_cast<std::uint32_t>(n), random));
    }
    return cells;
}

// Built up by appending: gcc 12 warns falsely on "c" + std::to_string(p).
std::string numbered_name(const char* prefix, int n, const char* suffix) {
    std::string name = prefix;
    name += std::to_string(n);
    name += suffix;
    return name;
}

// Jobs a and g share this picture, b and h the next; each is drawn from a
// generator seeded with the BMP job's letter.
Picture distinct_cells_picture() {
    std::mt19937 random(static_cast<std::uint32_t>('a'));
    Picture picture = blank_picture(1024, 1016);
    std::vector<Cell> cells = numbered_cells(128 * 127, random);
    for (int i = 0; i < 128 * 127; ++i) {
        put_cell(picture, i % 128, i / 128, cells[static_cast<std::size_t>(i)]);
    }
    return picture;
}

Picture scattered_bases_picture() {
    std::mt19937 random(static_cast<std::uint32_t>('b'));
    std::vector<Cell> bases = numbered_cells(2000, random);
    return scattered_picture(512, 512, bases, 0.25, random);
}

// Jobs i and j share this picture.
Picture sheet_picture() {
    std::mt19937 random(static_cast<std::uint32_t>('i'));
    std::vector<Cell> bases = numbered_cells(1000, random);
    return scattered_picture(128, 128, bases, 0.25, random);
}

// The 64 records of a sheet, row by row, each 128 x 128 pixels.
std::string sheet_records(const std::string& picture) {
    std::string list;
    for (int k = 0; k < 64; ++k) {
        list += record_line(picture, 128 * (k % 8), 128 * (k / 8), 128, 128, numbered_name("sprite", k, ""));
    }
    return list;
}

bool make_job(char letter, Job& job) {
    std::mt19937 random(static_cast<std::uint32_t>(letter));
    switch (letter) {
        case 'a':
            job.list = record_line("a.bmp", 0, 0, 1024, 1016, "distinct");
            return add_picture(job, "a.bmp", distinct_cells_picture());
        case 'b':
            job.list = record_line("b.bmp", 0, 0, 4096, 4096, "scattered");
            return add_picture(job, "b.bmp", scattered_bases_picture());
        case 'c': {
            std::vector<Cell> bases = numbered_cells(3000, random);
            for (int p = 0; p < 8; ++p) {
                if (!add_picture(job, numbered_name("c", p, ".bmp"),
                                 scattered_picture(64, 64, bases, 0.2, random))) {
                    return false;
                }
            }
            // Records alternate between the pictures; the 32 records of one
            // picture tile it in 128 x 64 rectangles.
            for (int k = 0; k < 256; ++k) {
                int part = k / 8;
                std::string name = k == 0 ? "maps.bin" : numbered_name("part", k, "");
                job.list += record_line(numbered_name("c", k % 8, ".bmp"), 128 * (part % 4), 64 * (part / 4), 128,
                                        64, name);
            }
            return true;
        }
        case 'd': {
            std::vector<Cell> bases = numbered_cells(20, random);
            job.list = record_line("d.bmp", 0, 0, 64, 64, "small");
            return add_picture(job, "d.bmp", scattered_picture(8, 8, bases, 0.2, random));
        }
        case 'e': {
            std::vector<Cell> bases = numbered_cells(12, random);
            job.list = record_line("e.bmp", 0, 0, 8192, 8192, "large");
            return add_picture(job, "e.bmp", scattered_picture(1024, 1024, bases, 0.3, random));
        }
        case 'f': {
            Picture picture = blank_picture(1024, 1016);
            for (int i = 0; i < 128 * 127; ++i) {
                Cell cell{};
                for (int x = 0; x < 4; ++x) {
                    cell[7][4 + x] = static_cast<std::uint8_t>(((i + 1) >> (4 * x)) & 0xF);
                }
                put_cell(picture, i % 128, i / 128, cell);
            }
            job.list = record_line("f.bmp", 0, 0, 1024, 1016, "deep");
            return add_picture(job, "f.bmp", picture);
        }
        case 'g':
            job.list = record_line("a.png", 0, 0, 1024, 1016, "distinct");
            return write_png(job.folder + "/a.png", distinct_cells_picture());
        case 'h':
            job.list = record_line("b.png", 0, 0, 4096, 4096, "scattered");
            return write_png(job.folder + "/b.png", scattered_bases_picture());
        case 'i':
            job.list = sheet_records("sheet.bmp");
            return add_picture(job, "sheet.bmp", sheet_picture());
        case 'j':
            job.list = sheet_records("sheet.png");
            return write_png(job.folder + "/sheet.png", sheet_picture());
        case 'k':
            job.list = record_line("b.png", 0, 0, 4096, 4096, "scattered");
            return write_png(job.folder + "/b.png", scattered_bases_picture(), true);
        case 'l':
            job.list = record_line("b.bmp", 0, 0, 4096, 4096, "scattered");
            return write_bmp24(job.folder + "/b.bmp", scattered_bases_picture());
        case 'z':
            return true;
        default:
            return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_jobs <folder> [job letters, default abcdefghijklz]\n");
        return 2;
    }
    std::string root = argv[1];
    std::string letters = argc > 2 ? argv[2] : "abcdefghijklz";
    mkdir(root.c_str(), 0777);
    for (char letter : letters) {
        Job job{root + "/" + letter, ""};
        mkdir(job.folder.c_str(), 0777);
        if (!make_job(letter, job)) {
            std::fprintf(stderr, "make_jobs: cannot make job %c in %s\n", letter, job.folder.c_str());
            return 1;
        }
        std::FILE* list = std::fopen((job.folder + "/tilejob.txt").c_str(), "wb");
        if (list == nullptr || std::fwrite(job.list.data(), 1, job.list.size(), list) != job.list.size() ||
            std::fclose(list) != 0) {
            std::fprintf(stderr, "make_jobs: cannot write %s/tilejob.txt\n", job.folder.c_str());
            return 1;
        }
    }
    return 0;
}
