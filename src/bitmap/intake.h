// Picture intake, the way the run driver uses it for each record: open the
// named file, read its header, judge whether the record can be converted,
// then prepare the picture view that conversion reads. Each step returns a
// Reason; nothing here prints.
#pragma once

#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/picture.h"
#include "bitmap/png_reader.h"
#include "tileconv/reason.h"
#include "tileconv/shared_types.h"

namespace tileconv {

// A picture file opened for one record: a PNG file when it starts with the
// PNG signature, whatever its name, else a BMP file.
struct OpenPicture {
    PictureFile file;
    BmpHeader bmp;
    bool is_png = false;
    PngHeader png;
    Reason png_header = Reason::kNone;  // what reading the PNG header gave
};

// Opens the named regular file (kNotFound when it cannot be opened; a named
// pipe or a folder is not waited on).
Reason open_picture(const std::string& path, OpenPicture& picture);

// Reads the header the verdict needs (kNotFound when the file cannot be read;
// anything else wrong with a PNG header is the verdict's).
Reason read_picture_header(OpenPicture& picture, PictureBuffers& buffers);

// kNone when the record can be converted, else why not: for a PNG file what
// its header gave (kBroken, kCutShort, kNot256Colours, kOutOfMemory), then
// the rectangle; image data is decoded only by prepare_picture.
Reason judge_picture(const OpenPicture& picture, const JobRecord& record);

// The view of the record's rectangle for conversion. A PNG file's image data
// is decoded here, whole, keeping the rectangle's cells (kBroken, kCutShort,
// kOutOfMemory, kNotFound when it cannot be read).
Reason prepare_picture(const OpenPicture& picture, const JobRecord& record, PictureBuffers& buffers,
                       PictureView& view);

void close_picture(OpenPicture& picture);

}  // namespace tileconv
