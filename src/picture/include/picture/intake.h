// Picture intake, the way the run driver and conversion use it. For each
// record: open the named file, read its header, judge whether the record can
// be converted, then prepare the view of the record's rectangle; conversion
// then asks the view for the pixel rows of each cell row in turn. A file is
// read as PNG when it starts with the PNG signature, as BMP otherwise.
//
// Every step returns a Reason; nothing here prints. The reader (the open
// file, its header, the buffers reused from record to record and the band of
// rows in hand) is this library's own business: src/picture/ holds one file
// per format (bmp, rle8, png_picture with its chunk feed), the picture file
// read at an offset (file), the band reader (bands), and the dispatch by
// signature with the one judge (intake), which sets up the band reader from
// what each format hands back: its rows' layout in the file, or the pixels
// it decoded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

struct PictureReader;
struct PictureReaderRelease {
    void operator()(PictureReader* reader) const noexcept;
};
using Pictures = std::unique_ptr<PictureReader, PictureReaderRelease>;

// A reader for a run's pictures, one at a time. Throws std::bad_alloc when
// there is no memory for it.
Pictures make_picture_reader();

// Opens the named regular file (kNotFound when it cannot be opened; a named
// pipe or a folder is not waited on). A picture still open is closed first.
Reason open_picture(PictureReader& reader, const std::string& path);

// Reads the header the verdict needs. kNotFound when the file cannot be
// read; for a PNG file whose header chunks are unsound, why (kBroken,
// kCutShort, kNot256Colours); a BMP file's faults are the verdict's.
Reason read_picture_header(PictureReader& reader);

// kNone when the record can be converted, else why not, checking the
// format's header, then the record's rectangle against the picture, then that
// the file can hold what the cells need.
Reason judge_picture(const PictureReader& reader, const JobRecord& record);

// What conversion reads of an accepted record: the sixteen colour words and
// the record's grid of cells, whose rows the reader gives.
struct PictureView {
    ColourWord colours[16] = {};
    // A true-colour picture's entries (the transparent one included), also
    // when there are too many (kTooManyColours).
    std::int64_t colour_count = 0;
    CellGrid cells;
    PictureReader* reader = nullptr;
};

// Makes the view of the record's rectangle: a BMP's rows are read from the
// file a band at a time (pixels below 8 bits unpacked to one index a byte);
// the cells' part of a run-length or PNG picture is decoded into memory
// here; a true-colour picture is turned whole into indices of its own
// colours, kept for the records after where it may be (kTooManyColours when
// it has more than 16 entries). kBroken, kCutShort, kNotFound when the file
// cannot be read; an allocation that fails throws std::bad_alloc.
Reason prepare_picture(PictureReader& reader, const JobRecord& record, PictureView& view);

// The first pixel (at the rectangle's left edge) of each of the eight pixel
// rows of cell row `cell_row`, top row first, each with 8 x cells.columns
// readable bytes. Cell rows are asked for in order. kNotFound when the file
// can no longer be read.
Reason picture_cell_rows(PictureView& view, std::int64_t cell_row, const std::uint8_t* (&rows)[8]);

void close_picture(PictureReader& reader);

}  // namespace tileconv
