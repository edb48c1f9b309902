// Checking an archive whose local headers are read through a reader, as
// `wrap` does for a JAR on disk: the same report as from the bytes in
// memory, with fewer reads than entries where headers lie close together.
#include "tool_fixtures.h"
#include "tools/archive/zip_archive.h"
#include "tools/base/digest.h"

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

namespace {

using namespace tovemira;

// Each row was held against JDK 17's java -jar: `fault` says whether it
// refuses the manifest, `mainClass` what it runs.
TEST(ArchiveManifest, IsReadAsJavaReadsIt) {
    const std::string pad(500, 'a');
    struct Case {
        std::string what, manifest;
        bool fault;
        const char *mainClass;   // nullptr: none
    } cases[] = {
        {"plain", "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\n", false, "a.B"},
        {"blanks around the value", "main-class:   a.B  \n", false, "a.B"},
        {"a continuation line", "Main-Class: a.\r\n B\r\n", false, "a.B"},
        {"lone CR line ends", "Manifest-Version: 1.0\rMain-Class: a.B\r\r", false, "a.B"},
        {"the last of two Main-Class lines", "Main-Class: a.First\r\nMain-Class: a.B\r\n", false, "a.B"},
        {"no line end on the last line", "Manifest-Version: 1.0\r\nMain-Class: a.B", false, nullptr},
        {"no line end after another line", "Main-Class: a.B\r\nX-Y: 1", false, "a.B"},
        {"a continuation without line end", "Main-Class: a.B\r\nX-Y: 1\r\n 2", true, "a.B"},
        {"Main-Class in a later section", "Manifest-Version: 1.0\r\n\r\nName: x\r\nMain-Class: a.B\r\n", false, nullptr},
        {"no blank after the colon", "Main-Class:a.B\r\n", true, nullptr},
        {"an empty value without blank", "Main-Class:\r\n", true, nullptr},
        {"an empty value", "Main-Class: \r\n", false, nullptr},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBFManifest-Version: 1.0\r\nMain-Class: a.B\r\n", true, nullptr},
        {"a blank in a name", "X Y: 1\r\nMain-Class: a.B\r\n", true, nullptr},
        {"a name of 70", std::string(70, 'X') + ": 1\r\nMain-Class: a.B\r\n", false, "a.B"},
        {"a name of 71", std::string(71, 'X') + ": 1\r\nMain-Class: a.B\r\n", true, nullptr},
        {"a line of 512 with CR LF", "X: " + std::string(507, 'a') + "\r\nMain-Class: a.B\r\n", false, "a.B"},
        // The LF beyond Java's buffer reads as an empty line, which ends
        // the section.
        {"a line of 513 with CR LF", "X: " + std::string(508, 'a') + "\r\nMain-Class: a.B\r\n", true, nullptr},
        {"a line of 513 with CR LF ending the main section", "Main-Class: a.B\r\nX: " + std::string(508, 'a') + "\r\n",
         false, "a.B"},
        {"a line of 513 with CR CR", "Main-Class: a.B\r\nX: " + std::string(509, 'a') + "\r\r\n", true, nullptr},
        {"a line of 513 with LF", "X: " + std::string(509, 'a') + "\nMain-Class: a.B\n", true, nullptr},
        {"a long line in a section", "Main-Class: a.B\r\n\r\nName: x\r\nX: " + pad + pad + "\r\n", true, "a.B"},
        {"a continuation first", " Main-Class: a.B\r\n", true, nullptr},
        {"a blank first line", "\r\nMain-Class: a.B\r\n", true, nullptr},
        {"a section without Name", "Main-Class: a.B\r\n\r\nFoo: x\r\n", true, "a.B"},
        {"sections named in lower case, blank lines between",
         "Main-Class: a.B\r\n\r\nname: x\r\n\r\n\r\nName: y\r\n", false, "a.B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ManifestReading r = ReadManifest(c.manifest);
        EXPECT_EQ(!r.fault.empty(), c.fault) << r.fault;
        if (c.fault) continue;
        if (c.mainClass) EXPECT_EQ(r.mainClass.value_or("<none>"), c.mainClass);
        else EXPECT_FALSE(r.mainClass) << *r.mainClass;
    }
    ManifestReading sections = ReadManifest("Main-Class: a.B\r\n\r\nName: a/B.cl\r\n ass\r\nSHA-256-Digest: x\r\n");
    ASSERT_EQ(sections.sections.size(), 1u);
    EXPECT_EQ(sections.sections[0].name, "a/B.class");
    EXPECT_EQ(sections.sections[0].attributes.at(0).second, "x");
}

std::string Base64(const Bytes &b) {
    static const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < b.size(); i += 3) {
        uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) |
                     (i + 2 < b.size() ? b[i + 2] : 0);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += i + 1 < b.size() ? alphabet[v >> 6 & 63] : '=';
        out += i + 2 < b.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

// A signed archive's manifest digests are checked against the entries;
// without a signature file and its block they are not.
TEST(ArchiveManifest, EntryDigestsOfASignedArchiveMustMatch) {
    const std::string main("\xCA\xFE\xBA\xBE\0\0\0\x34", 8);
    auto digest = [&](Sha::Kind kind, const std::string &data) {
        return Base64(ShaOf(kind, ByteView(reinterpret_cast<const uint8_t *>(data.data()), data.size())));
    };
    const std::string mainSection = "Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n\r\n";
    auto manifest = [&](const std::string &attribute, const std::string &value) {
        return mainSection + "Name: app/Main.class\r\n" + attribute + ": " + value + "\r\n\r\n";
    };
    auto jar = [&](const std::string &attribute, const std::string &value, const std::string &stored, bool signedJar,
                   const std::string &signatureFile = "Signature-Version: 1.0\r\n\r\n") {
        std::vector<std::pair<std::string, std::string>> files = {{"META-INF/MANIFEST.MF", manifest(attribute, value)},
                                                                  {"app/Main.class", stored}};
        if (signedJar)
            files.insert(files.end(), {{"META-INF/SIGNER.SF", signatureFile}, {"META-INF/SIGNER.RSA", "pkcs7"}});
        return fixtures::JarOf(files);
    };
    const std::string changed = main + "x";
    const std::string good = digest(Sha::SHA256, main);
    // The signature file's digests of the whole manifest, of its main
    // section and of the class's section.
    const std::string wholeRight = "SHA-256-Digest-Manifest: " + digest(Sha::SHA256, manifest("SHA-256-Digest", good));
    const std::string mainWrong = "SHA-256-Digest-Manifest-Main-Attributes: " + digest(Sha::SHA256, "other");
    const std::string sectionWrong = "Name: app/Main.class\r\nSHA-256-Digest: " + digest(Sha::SHA256, "other");
    struct Case {
        std::string what;
        Bytes archive;
        bool problem;
    } cases[] = {
        {"SHA-256 matches", jar("SHA-256-Digest", digest(Sha::SHA256, main), main, true), false},
        {"SHA1 matches", jar("SHA1-Digest", digest(Sha::SHA1, main), main, true), false},
        {"SHA-256 after a change", jar("SHA-256-Digest", digest(Sha::SHA256, main), changed, true), true},
        {"SHA1 after a change", jar("SHA1-Digest", digest(Sha::SHA1, main), changed, true), true},
        {"a digest that is no base64", jar("SHA-256-Digest", "not base64!", main, true), true},
        {"an algorithm not checked", jar("SHA-512-Digest", "AAAA", main, true), false},
        {"unsigned: the digests are not read", jar("SHA-256-Digest", digest(Sha::SHA256, main), changed, false), false},
        {"the whole manifest as signed", jar("SHA-256-Digest", good, main, true,
                                             wholeRight + "\r\n" + mainWrong + "\r\n\r\n" + sectionWrong + "\r\n\r\n"),
         false},
        {"the main section changed after signing", jar("SHA-256-Digest", good, main, true, mainWrong + "\r\n\r\n"), true},
        {"the class's section changed after signing",
         jar("SHA-256-Digest", good, main, true, "X: 1\r\n\r\n" + sectionWrong + "\r\n\r\n"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveReport r = InspectArchive(c.archive);
        EXPECT_EQ(!r.problems.empty(), c.problem) << (r.problems.empty() ? "" : r.problems[0]);
        if (c.problem) EXPECT_NE(r.problems.back().find(c.what.find("main section") != std::string::npos ? "main section"
                                                                                                      : "app/Main.class"),
                                 std::string::npos)
                           << r.problems.back();
    }
}

// Offsets are found as Java finds them: from where the central directory
// ends; the end record's count is only a warning; the last of two entries
// of a name is the one read.
TEST(ArchiveManifest, OffsetsCountsAndTwinEntriesAsJavaReadsThem) {
    Bytes jar = fixtures::Jar();
    Bytes prefixed(300, '#');
    prefixed.insert(prefixed.end(), jar.begin(), jar.end());
    ArchiveReport shifted = InspectArchive(prefixed);
    EXPECT_TRUE(shifted.problems.empty()) << shifted.problems[0];
    EXPECT_EQ(shifted.offsetBase, 300);
    EXPECT_EQ(shifted.mainClass.value_or(""), "app.Main");
    // Offsets that count from 100 bytes before the archive: Java opens it
    // behind an image, not as a file of its own.
    EXPECT_TRUE(InspectArchive(fixtures::JarWithShiftedOffsets(100), 4096).problems.empty());
    EXPECT_FALSE(InspectArchive(fixtures::JarWithShiftedOffsets(100), 0).problems.empty());

    Bytes miscounted = fixtures::Jar();
    Put16(miscounted, miscounted.size() - 12, 7);
    ArchiveReport counted = InspectArchive(miscounted);
    EXPECT_TRUE(counted.problems.empty());
    ASSERT_EQ(counted.warnings.size(), 1u);
    EXPECT_NE(counted.warnings[0].find("counts 7 entries, the central directory holds 2"), std::string::npos);

    ArchiveReport twoManifests = InspectArchive(fixtures::JarOf(
        {{"META-INF/MANIFEST.MF", "Main-Class: app.First\r\n"}, {"app/Main.class", "\xCA\xFE\xBA\xBE"},
         {"META-INF/MANIFEST.MF", "Main-Class: app.Main\r\n"}}));
    EXPECT_EQ(twoManifests.mainClass.value_or(""), "app.Main");
    ArchiveReport twoClasses = InspectArchive(fixtures::JarOf(
        {{"META-INF/MANIFEST.MF", "Main-Class: app.Main\r\n"}, {"app/Main.class", "\xCA\xFE\xBA\xBE"},
         {"app/Main.class", "broken"}}));
    EXPECT_FALSE(twoClasses.problems.empty()) << "the last one is read, and it is no class";
    ArchiveReport lowerCase = InspectArchive(fixtures::JarOf(
        {{"meta-inf/manifest.mf", "Main-Class: app.Main\r\n"}, {"app/Main.class", "\xCA\xFE\xBA\xBE"}}));
    ASSERT_FALSE(lowerCase.problems.empty());
    EXPECT_NE(lowerCase.problems[0].find("\"meta-inf/manifest.mf\" is there"), std::string::npos) << lowerCase.problems[0];
}

}  // namespace
