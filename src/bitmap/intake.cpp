/*
 * Opens a record's picture file by descriptor, tells PNG from BMP by the signature rather than the
 * name, and passes header reading, judging and preparing to the matching reader. The driver calls
 * open_picture, read_picture_header, judge_picture, prepare_picture, then close_picture.
 * OpenPicture carries the descriptor and which format was found between these calls. It also holds
 * the PNG header's outcome, which judge_picture reports later.
 */
#include "bitmap/intake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tileconv {

Reason open_picture(const std::string& path, OpenPicture& picture) {
    picture = OpenPicture{};
    // Only a regular file can be a picture; opening a named pipe would wait
    // for a writer that may never come.
    struct stat before_open {};
    if (stat(path.c_str(), &before_open) != 0 || !S_ISREG(before_open.st_mode)) {
        return Reason::kNotFound;
    }
    // O_CLOEXEC keeps the descriptor out of any child process.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Reason::kNotFound;
    }
    struct stat info {};
    // Checked again on the opened descriptor, since the path may name a different file than the
    // one stat saw.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return Reason::kNotFound;
    }
    picture.file.fd = fd;
    picture.file.size = info.st_size;
    return Reason::kNone;
}

Reason read_picture_header(OpenPicture& picture, PictureBuffers& buffers) {
    // A file shorter than the signature is read as a BMP.
    if (picture.file.size >= static_cast<std::int64_t>(kPngSignatureSize)) {
        const std::uint8_t* start = picture_bytes(picture.file, 0, kPngSignatureSize, buffers.header);
        if (start == nullptr) {
            return Reason::kNotFound;
        }
        if (has_png_signature(start, kPngSignatureSize)) {
            picture.is_png = true;
            picture.png_header = read_png_header(picture.file, picture.png);
            // Only a read failure stops here; any other PNG header fault waits in png_header for
            // judge_picture.
            return picture.png_header == Reason::kNotFound ? Reason::kNotFound : Reason::kNone;
        }
    }
    return read_bmp_header(picture.file, picture.bmp, buffers.header);
}

Reason judge_picture(const OpenPicture& picture, const JobRecord& record) {
    if (picture.is_png) {
        return picture.png_header != Reason::kNone ? picture.png_header : judge_png(picture.png, record);
    }
    return judge_bmp(picture.bmp, record);
}

Reason prepare_picture(const OpenPicture& picture, const JobRecord& record, PictureBuffers& buffers,
                       PictureView& view) {
    if (picture.is_png) {
        return prepare_png(picture.file, picture.png, record, buffers, view);
    }
    return prepare_bmp(picture.file, picture.bmp, record, buffers, view);
}

void close_picture(OpenPicture& picture) {
    if (picture.file.fd >= 0) {
        close(picture.file.fd);
    }
    // Reset after closing, so a stale descriptor is not closed twice.
    picture = OpenPicture{};
}

}  // namespace tileconv
