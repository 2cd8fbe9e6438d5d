/*
 * Runs ReadFileBytes over real files in a temporary folder and checks both the returned flag and
 * the output string, which a failed read must leave as it was.
 */
#include "Core/FileBytes.h"

#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(FileBytes, ReadsWholeFilesAndRefusesWhatIsNoFile)
{
    TempDirectory folder;
    // The length 6 is passed because the literal holds a NUL, where a plain C string would end.
    const std::string binary("a\0b\r\nc", 6);
    folder.WriteFile("data/bytes.bin", binary);
    folder.WriteFile("data/empty.txt", "");
    folder.MakeFolder("data/folder.txt");
    struct Case
    {
        const char* file;
        bool read;
        std::string bytes;
    };
    const Case cases[] = {
        {"data\\bytes.bin", true, binary},
        {"data\\empty.txt", true, ""},
        {"data\\missing.txt", false, "kept"},
        // A folder opens as a stream of the largest length there is.
        {"data\\folder.txt", false, "kept"},
    };
    for (const Case& c : cases)
    {
        std::string bytes = "kept";
        EXPECT_EQ(ReadFileBytes(folder.EnginePath() + "\\" + c.file, bytes), c.read) << c.file;
        EXPECT_EQ(bytes, c.bytes) << c.file;
    }
}
