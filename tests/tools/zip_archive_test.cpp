// Checking an archive whose local headers are read through a reader, as
// `wrap` does for a JAR on disk: the same report as from the bytes in
// memory, with fewer reads than entries where headers lie close together.
#include "tool_fixtures.h"
#include "tools/archive/zip_archive.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace tovemira;

// A reader over `bytes` that counts its reads.
struct CountingReader {
    // Only a reference is kept, so the archive must outlive the reader.
    const Bytes &bytes;
    int reads = 0;

    // The returned function holds `this`, so the CountingReader must stay alive and in place for
    // as long as the function is used.
    ArchiveReadAt Function() {
        return [this](uint64_t offset, uint8_t *into, size_t count) {
            ++reads;
            // Testing the offset first keeps the subtraction from wrapping, and no sum is formed
            // that could overflow. With 100 bytes, a read of 20 at offset 90 is refused because
            // only 10 are left.
            if (offset > bytes.size() || count > bytes.size() - offset) return false;
            memcpy(into, bytes.data() + offset, count);
            return true;
        };
    }
};

std::string Entries(int count, size_t size) {
    return std::to_string(count) + " entries of " + std::to_string(size) + " bytes";
}

std::vector<std::pair<std::string, std::string>> Files(int count, size_t size) {
    std::vector<std::pair<std::string, std::string>> files;
    // The number in the name keeps the entries distinct, and the fill letter repeats after 26
    // files.
    for (int i = 0; i < count; ++i) files.push_back({"data/" + std::to_string(i), std::string(size, char('a' + i % 26))});
    return files;
}

TEST(ArchiveReader, HeadersReadThroughAReaderGiveTheSameReport) {
    struct Case {
        std::string what;
        Bytes archive;
    } cases[] = {
        {"a small JAR", fixtures::Jar()},
        {"no Main-Class", fixtures::Jar("Manifest-Version: 1.0\r\n\r\n")},
        {"offsets moved by 100", fixtures::JarWithShiftedOffsets(100)},
        {"dense: " + Entries(300, 900), fixtures::JarWith(Files(300, 900))},
        {"sparse: " + Entries(4, 200 << 10), fixtures::JarWith(Files(4, 200 << 10))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveReport inMemory = InspectArchive(c.archive);
        // A new reader for each case starts its count at zero.
        CountingReader reader{c.archive};
        ArchiveReport read = InspectArchive(c.archive, 0, reader.Function());
        EXPECT_EQ(read.sound, inMemory.sound);
        EXPECT_EQ(read.problems, inMemory.problems);
        EXPECT_EQ(read.entries, inMemory.entries);
        EXPECT_EQ(read.mainClass, inMemory.mainClass);
        // For an archive found unsound no read is demanded; only the equal reports count there.
        if (inMemory.sound) EXPECT_GT(reader.reads, 0) << "the headers come from the reader";
    }
}

TEST(ArchiveReader, HeadersCloseTogetherShareAReadAndFarOnesGetOneEach) {
    Bytes dense = fixtures::JarWith(Files(300, 900));   // about 290 KB of headers and data
    CountingReader denseReader{dense};
    EXPECT_TRUE(InspectArchive(dense, 0, denseReader.Function()).sound);
    // The data alone is 270,000 bytes, so fewer than 20 reads means that one read serves many
    // headers.
    EXPECT_LT(denseReader.reads, 20) << "302 headers";

    // Each file holds 204,800 bytes, which puts the headers of neighbouring files far apart.
    Bytes sparse = fixtures::JarWith(Files(4, 200 << 10));
    CountingReader sparseReader{sparse};
    EXPECT_TRUE(InspectArchive(sparse, 0, sparseReader.Function()).sound);
    EXPECT_LE(sparseReader.reads, 6) << "six headers, three of them far from the one before";
}

TEST(ArchiveReader, AReaderThatFailsMakesTheArchiveUnsound) {
    Bytes jar = fixtures::Jar();
    // The bytes in memory are intact, so the failure can come only from the reader.
    ArchiveReport r = InspectArchive(jar, 0, [](uint64_t, uint8_t *, size_t) { return false; });
    EXPECT_FALSE(r.sound);
    // This stops the test when the list is empty, as back() on an empty vector is undefined.
    ASSERT_FALSE(r.problems.empty());
    EXPECT_EQ(r.problems.back(), "the archive cannot be read");
}

}  // namespace
