// Signing's layout work without a signer: the old signature removed, the
// padding, the comment aimed at the certificate table, the checks of what a
// signer wrote; and how `check` sees a launcher signed without room.
#include "tool_fixtures.h"
#include "tools/archive/zip_archive.h"
#include "tools/launcher_file.h"
#include "tools/sign/signature_layout.h"
#include "tools/sign/signer.h"
#include "tools/sign/signing.h"
#include "tools/wrap.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;

// The JAR's end record has an empty comment and closes the file, so it starts ZIP_END_SIZE bytes
// before the end; the ZIP64 case below relies on that.
Bytes Launcher() {
    LauncherContent content;
    content.properties[2] = "1.4.2";
    Bytes image = BuildLauncherImage(fixtures::Stub(), content, nullptr);
    Bytes jar = fixtures::Jar();
    image.insert(image.end(), jar.begin(), jar.end());
    return image;
}

// What a signer does: a certificate table of `size` bytes appended at the
// 8-aligned end, the security entry naming it, the whole-file checksum.
Bytes FakeSigned(Bytes file, uint32_t size) {
    // The header positions are read before the file grows. They stay valid because bytes are only
    // added at the end.
    PeImage pe = ReadPeImage(file);
    file.resize(AlignUp(file.size(), CERTIFICATE_ALIGNMENT), 0);
    uint32_t offset = uint32_t(file.size());
    Bytes table(size, 0xA5);
    // The table opens with its own length, a revision and a type that marks PKCS#7 signed data;
    // the 0xA5 filler after it is no real signature.
    Put32(table, 0, size);
    Put16(table, 4, 0x0200);
    Put16(table, 6, 2);
    file.insert(file.end(), table.begin(), table.end());
    // Unlike the other data directories, the security entry holds a file offset, not a memory
    // address. The checksum comes last, since it covers this entry and the table.
    Put32(file, SecurityEntryOffset(pe), offset);
    Put32(file, SecurityEntryOffset(pe) + 4, size);
    Put32(file, PeChecksumOffset(pe), WholeFileChecksum(file, pe));
    return file;
}

LauncherFile Read(const Bytes &file) { return ReadLauncherFile(file); }

// The order matters: prepare, aim the comment at the expected table size, and only then sign,
// because a signature covers the archive's end record and changing the comment length afterwards
// would break it. Whole() is therefore taken again after aiming. As its size is already a multiple
// of 8, FakeSigned adds no padding and the appended size is exactly 1200.
TEST(SignLayout, AimedCommentCoversTheTableAndTheArchiveStaysSound) {
    Bytes launcher = Launcher();
    UnsignedLauncher u = PrepareForSigning(launcher, nullptr);
    EXPECT_EQ(u.Whole().size() % 8, 0u);
    AimCommentAt(u, 1200);
    Bytes signedFile = FakeSigned(u.Whole(), 1200);
    EXPECT_EQ(AppendedTableSize(u.Whole(), signedFile), 1200u);
    std::vector<std::string> notes;
    FinishSignedLauncher(signedFile, &notes);
    // The fake signer stored a correct checksum, so finishing has nothing to tell.
    EXPECT_TRUE(notes.empty());

    LauncherFile l = Read(signedFile);
    EXPECT_TRUE(l.archive.sound) << (l.archive.problems.empty() ? "" : l.archive.problems.front());
    EXPECT_TRUE(l.signature.archiveReachesEnd);
    EXPECT_TRUE(l.signature.table.last);
    EXPECT_TRUE(l.signature.problems.empty());
    EXPECT_TRUE(l.checksumWholeFile);
    EXPECT_EQ(SignatureText(l.signature).rfind("Authenticode (PKCS#7), certificate table 1200 bytes", 0), 0u);
}

// Here the table is appended while the archive's comment length is still zero, so the archive ends
// before the file does. Signing again has to strip that table first; otherwise the new one would
// follow the old.
TEST(SignLayout, ANaiveSignatureIsReportedAndRemovedWhenSigningAgain) {
    Bytes naive = FakeSigned(Launcher(), 1000);
    LauncherFile l = Read(naive);
    ASSERT_EQ(l.signature.problems.size(), 1u);
    EXPECT_NE(l.signature.problems[0].find("signed without room for the signature"), std::string::npos);
    EXPECT_FALSE(l.signature.archiveReachesEnd);
    bool reported = false;
    for (const Finding &f : CheckLauncherFile(l))
        reported |= !f.warning && f.text.find("tovemira sign") != std::string::npos;
    EXPECT_TRUE(reported);

    std::vector<std::string> notes;
    UnsignedLauncher u = PrepareForSigning(naive, &notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("removed the existing signature (1,000 bytes)"), std::string::npos);
    EXPECT_FALSE(ReadSignatureInfo(u.Whole(), ReadPeImage(u.Whole())).present);
    AimCommentAt(u, 1000);
    Bytes again = FakeSigned(u.Whole(), 1000);
    // A null notes pointer is accepted: the caller just gets no notes.
    FinishSignedLauncher(again, nullptr);
    EXPECT_TRUE(Read(again).archive.sound);
}

TEST(SignLayout, AStaleChecksumIsSetAndSaidSo) {
    UnsignedLauncher u = PrepareForSigning(Launcher(), nullptr);
    AimCommentAt(u, 64);
    Bytes signedFile = FakeSigned(u.Whole(), 64);
    PeImage pe = ReadPeImage(signedFile);
    // The checksum is spoiled after the fake signing, which had set it correctly.
    // FinishSignedLauncher then corrects the bytes in place and adds one note.
    Put32(signedFile, PeChecksumOffset(pe), 1);
    EXPECT_FALSE(Read(signedFile).checksumWholeFile);
    std::vector<std::string> notes;
    FinishSignedLauncher(signedFile, &notes);
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_TRUE(Read(signedFile).checksumWholeFile);
}

TEST(SignLayout, ASignerThatChangesMoreThanItsTableIsRefused) {
    UnsignedLauncher u = PrepareForSigning(Launcher(), nullptr);
    Bytes signedFile = FakeSigned(u.Whole(), 64);
    // One flipped bit outside the table, the security entry and the checksum is enough for a
    // refusal. The second call passes the unsigned file as the signed one, so no table was
    // appended at all.
    signedFile[0x300] ^= 1;
    EXPECT_THROW(AppendedTableSize(u.Whole(), signedFile), SignError);
    EXPECT_THROW(AppendedTableSize(u.Whole(), u.Whole()), SignError);
}

TEST(SignLayout, ATableTooLargeForTheCommentIsRefused) {
    UnsignedLauncher u = PrepareForSigning(Launcher(), nullptr);
    // The ZIP end record keeps its comment length in 16 bits, which limits how large a certificate
    // table the comment can cover.
    EXPECT_THROW(AimCommentAt(u, ZIP_COMMENT_MAX), FormatError);
}

TEST(SignLayout, WhatIsNoLauncherIsRefused) {
    Bytes zip64 = Launcher();
    size_t end = zip64.size() - ZIP_END_SIZE;
    // Offset 10 of the end record is the total entry count, where 0xFFFF tells readers to look for
    // ZIP64 records. The 20-byte locator goes directly before the end record, which moves but
    // stays last. The locator's other fields are zero, so PrepareForSigning must manage with the
    // plain end record.
    Put16(zip64, end + 10, 0xFFFF);
    Bytes locator(20, 0);
    Put32(locator, 0, 0x07064B50);
    zip64.insert(zip64.begin() + long(end), locator.begin(), locator.end());
    Bytes trailing = Launcher();
    trailing.push_back('x');
    const std::pair<const char *, Bytes> cases[] = {
        {"not a launcher: not a Windows executable", fixtures::Jar()},
        {"not a launcher: no archive is appended", fixtures::Stub()},
        {"1 bytes that are not part of the archive follow", trailing},
    };
    // A ZIP64 archive keeps its plain end record last: its comment is
    // extended as any other.
    EXPECT_EQ(PrepareForSigning(zip64, nullptr).endRecord, zip64.size() - ZIP_END_SIZE);
    for (const auto &[message, file] : cases) {
        SCOPED_TRACE(message);
        try {
            PrepareForSigning(file, nullptr);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
