// The scan's progress as the plug-in manager's dialog shows it: the file, its place among the
// format's files and a bar over them, endless until the scanner has counted them.
#include <gtest/gtest.h>

#include "ui/plugins/PluginScanProgressComp.h"

TEST (PluginScanProgressComp, ShowsTheFilesPlaceAmongAllAndABarOverThem)
{
    PluginScanProgressComp progress ("VST", {});
    EXPECT_EQ (progress.getFileText(), "Starting the scanner...");
    EXPECT_LT (progress.getProgress(), 0.0) << "endless before the scanner has said anything";

    struct Case { const char* file; int number, total; const char* text; double bar; };
    const Case cases[] = {
        { "/usr/lib/vst/a.so", 1, 0, "Examining /usr/lib/vst/a.so", -1.0 },          // not counted yet
        { "/usr/lib/vst/a.so", 1, 4, "Examining 1 of 4: /usr/lib/vst/a.so", 0.0 },
        { "/usr/lib/vst/c.so", 3, 4, "Examining 3 of 4: /usr/lib/vst/c.so", 0.5 },
        { "", 4, 4, "Examining 3 of 4: /usr/lib/vst/c.so", 0.5 },                     // no file: kept
        { "/usr/lib/vst/x.so", 9, 4, "Examining 9 of 4: /usr/lib/vst/x.so", 1.0 },   // a late count: the bar stops full
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        progress.setProgress (c.file, c.number, c.total);
        EXPECT_EQ (progress.getFileText(), c.text);
        EXPECT_DOUBLE_EQ (progress.getProgress(), c.bar);
    }
}
