// A faulty picture's record followed by a sound one, run through the tool:
// the faulty record is refused with its message, or converted where it has
// no message, and the run goes on to the sound record either way.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testkit/run_tool.h"
#include "testkit/scratch.h"

namespace testkit {

struct FaultyRecord {
    const char* what;
    std::string file;
    std::string rectangle;  // x y width height
    std::string message;    // the whole line without its line end; empty when none
};

// `faulty` is written as "p" + extension, `sound` as "good" + extension;
// `sound_rectangle` must give a record of one cell column.
inline void expect_refused_then_fine(const FaultyRecord& c, const std::string& extension, const std::string& sound,
                                     const std::string& sound_rectangle) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("p" + extension, c.file);
    dir.write("good" + extension, sound);
    dir.write("tilejob.txt", "p" + extension + " " + c.rectangle + " faulty\ngood" + extension + " " +
                                 sound_rectangle + " fine\n");
    ToolRun run = run_tileconv(dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, c.message.empty() ? "" : c.message + "\n");
    std::string output = dir.read("output.txt");
    EXPECT_EQ(output.find("pal_faulty") != std::string::npos, c.message.empty());
    EXPECT_NE(output.find("#define W_fine 1"), std::string::npos);
}

}  // namespace testkit
