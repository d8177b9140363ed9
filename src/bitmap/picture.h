// What record conversion reads of a picture, whatever its file format: its
// sixteen colour words and, cell row by cell row, the eight pixel rows of the
// record's rectangle, one byte (a colour index) per pixel.
//
// The rows come from a PictureFile: the picture file itself, read in bands
// into one buffer that the run reuses, a file held in memory, or a picture
// already decoded into memory (run-length or PNG data).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// How an open file's bytes are read: pread, or a stand-in through which the
// fuzz target makes a file fail, shrink or come in pieces between reads.
using ReadAt = ssize_t (*)(int fd, void* buffer, std::size_t size, off_t offset);

// Where a picture's bytes are: an open file read with `read_at`, or memory.
struct PictureFile {
    int fd = -1;
    const std::uint8_t* memory = nullptr;
    std::int64_t size = 0;
    ReadAt read_at = pread;
};

// Bytes [offset, offset + size) of the file: a pointer into its memory, or
// the bytes read into `buffer`. nullptr when they cannot all be read (a file
// that shrank or a read error); the caller has checked them against the size.
const std::uint8_t* picture_bytes(const PictureFile& file, std::int64_t offset, std::size_t size,
                                  std::vector<std::uint8_t>& buffer);

struct PictureView {
    ColourWord colours[16] = {};
    const PictureFile* file = nullptr;
    // File offset of the record's top-left pixel, and what one pixel row
    // down the picture adds to an offset (negative for rows stored bottom-up).
    std::int64_t top_left = 0;
    std::int64_t row_step = 0;
    std::int64_t cell_rows = 0;
    std::int64_t cell_columns = 0;
    // Cell rows read at a time, and the buffer they are read into.
    std::int64_t band_cell_rows = 1;
    std::vector<std::uint8_t>* band = nullptr;
    // The band in hand: its first cell row and its lowest file offset's bytes.
    std::int64_t band_first = -1;
    std::int64_t band_count = 0;
    std::int64_t band_low = 0;
    const std::uint8_t* band_bytes = nullptr;
};

// The first pixel (at the rectangle's left edge) of each of the eight pixel
// rows of cell row `cell_row`, top row first, each with 8 x cell_columns
// readable bytes. Cell rows are asked for in order. kNotFound when the file
// can no longer be read.
Reason picture_cell_rows(PictureView& view, std::int64_t cell_row, const std::uint8_t* (&rows)[8]);

// The record's whole cells: none when its width or height is not positive
// (such a record reads nothing of the picture).
struct CellSpan {
    std::int64_t columns = 0;
    std::int64_t rows = 0;
};
CellSpan cell_span(const JobRecord& record);

// Whether the record's cells lie inside a picture of `width` x `height`.
bool cells_inside(std::int64_t width, std::int64_t height, const JobRecord& record, const CellSpan& span);

// Buffers a run reuses from record to record.
struct PictureBuffers {
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> band;
    std::vector<std::uint8_t> window;  // a decoded part of a picture
    PictureFile window_file;
};

// Makes `view` read the cells' part of a picture decoded into
// buffers.window: `rows` rows of `columns` bytes, top row first, or bottom row
// first as a bottom-up file stores them.
void view_decoded_window(PictureBuffers& buffers, std::int64_t rows, std::int64_t columns, bool bottom_row_first,
                         PictureView& view);

// Cell rows per band for a view whose rows are `row_step` bytes apart: as
// many as fit in a few hundred KiB, at least one.
std::int64_t band_cell_rows_for(std::int64_t row_step);

}  // namespace tileconv
