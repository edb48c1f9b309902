// Inputs that look fine but would not work: bitmaps whose pixels are not
// right behind the colour table, resources whose data does not match what
// refers to it, stubs that are not programs, and JSON text for raw bytes.
#include "tool_fixtures.h"
#include "tools/art/bitmap_file.h"
#include "tools/launcher_file.h"
#include "tools/launcher_report.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"
#include "tools/wrap.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;

// The .bmp file with `gap` bytes between the colour table and the pixels,
// or its pixel offset set to `offset`.
Bytes BitmapWithPixelOffset(const Bytes &bmp, size_t gap, std::optional<uint32_t> offset = std::nullopt) {
    // Works on a copy and takes the old pixel offset from the original, since the insertion moves
    // everything behind it.
    Bytes out = bmp;
    uint32_t pixels = ByteView(bmp).U32(10, "offset");
    // A gap of 0 inserts nothing, which leaves the offset as the only thing changed in the
    // bad-offset cases.
    out.insert(out.begin() + pixels, gap, uint8_t(0xEE));
    // Bytes 2 and 10 of a .bmp file header hold the file size and the pixel offset. The size is
    // brought up to date so that a refusal can't come from a stale length; an explicit offset is
    // written as given, without moving the pixels.
    Put32(out, 2, uint32_t(out.size()));
    Put32(out, 10, offset ? *offset : uint32_t(pixels + gap));
    return out;
}

TEST(InputRefusal, BitmapPixelsAreReadWhereTheFileHeaderSays) {
    Bytes plain = fixtures::Bitmap(4, 4);
    // The resource carries no file header, so nothing in it could point past a gap. The filler has
    // to be dropped, or it would be drawn as the first pixels.
    EXPECT_EQ(BitmapResourceFromFile(BitmapWithPixelOffset(plain, 32)), BitmapResourceFromFile(plain))
        << "a gap before the pixels is left out, the picture stays in place";

    // 5000 is beyond this small file, and 30 is just behind the 14-byte file header, where the
    // bitmap's own header still runs.
    struct Case {
        const char *what;
        Bytes file;
        const char *message;
    } cases[] = {
        {"offset past the end", BitmapWithPixelOffset(plain, 0, 5000), "lies at or past the end of the file"},
        {"offset inside the header", BitmapWithPixelOffset(plain, 0, 30), "points into the header or colour table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            BitmapResourceFromFile(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(InputRefusal, BitmapsWindowsCannotLoadAreRefused) {
    // The compression codes are those of the Windows bitmap header. Run-length coding 1 needs 8
    // bits and 2 needs 4, so 24 with 1 and 8 with 2 are mismatches. Colour masks (3) go with 32
    // bits but not with 24. Codes 4 and 5 are embedded JPEG and PNG. The last case has a matching
    // depth but a negative height, meaning rows stored top down, which compressed bitmaps can't
    // have.
    struct Case {
        uint16_t bits;
        uint32_t compression;
        int32_t height;
        bool loads;
    } cases[] = {
        {24, 0, 4, true},   {24, 1, 4, false}, {8, 2, 4, false}, {24, 3, 4, false},
        {32, 3, 4, true},   {24, 4, 4, false}, {24, 5, 4, false}, {32, 6, 4, false},
        {8, 1, -4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, compression " + std::to_string(c.compression));
        // Room for the 40-byte header, 256 colours of 4 bytes, 4 by 4 pixels of up to 4 bytes and
        // three 4-byte masks: 1140 bytes. With space enough for every case, a refusal can't be due
        // to missing data.
        Bytes dib(40 + 1024 + 4 * 4 * 4 + 12, 0);
        Put32(dib, 0, 40);
        Put32(dib, 4, 4);
        // The cast keeps the bit pattern, so -4 is stored as 0xFFFFFFFC and reads back as a signed
        // -4.
        Put32(dib, 8, uint32_t(c.height));
        Put16(dib, 12, 1);
        Put16(dib, 14, c.bits);
        Put32(dib, 16, c.compression);
        if (c.loads) EXPECT_NO_THROW(ReadDib(dib));
        else EXPECT_THROW(ReadDib(dib), FormatError);
    }
}

TEST(InputRefusal, ResourceEntriesAreCheckedAgainstTheirData) {
    Bytes stub = fixtures::Stub();
    PeImage pe = ReadPeImage(stub);
    // The images read from this file point into its bytes, so it has to stay alive and unchanged
    // while they are used.
    Bytes icon = fixtures::Icon();
    std::vector<IconImage> images = ReadIconFile(icon);
    // The group is built from the intact image and reused in both cases, so its entry keeps saying
    // 2216 bytes whatever the icon resource holds.
    Bytes group = BuildIconGroup(images, 1);
    Bytes image(images[0].data.data, images[0].data.data + images[0].data.size);
    Bytes shortImage(image.begin(), image.begin() + 100);
    // Has the right length but no image header, so it passes the size comparison and reaches the
    // check of the content.
    Bytes notAnImage(image.size(), 'x');
    struct Case {
        const char *what;
        Bytes iconData;
        const char *problem;
    } cases[] = {
        {"an icon shorter than its group entry says", shortImage, "icon group 1 gives icon 1 2216 bytes, the resource holds 100"},
        {"an icon that is no image", notAnImage, "neither a PNG nor a bitmap image"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ResourceEntry> entries = {
            {RT_RCDATA_ID, 2, 1024, Bytes{'1', '.', '4', 0}},
            {RT_ICON_ID, 1, 1024, c.iconData},
            {RT_GROUP_ICON_ID, 1, 1024, group},
        };
        // Put together from the lower-level pieces so that the group and the icon can disagree.
        // The section is built for the address it will have in this stub, because resource data
        // entries hold image-relative addresses.
        Bytes file = ImageWithResources(stub, pe, BuildResourceSection(entries, ResourceSectionRva(pe)), nullptr);
        Bytes jar = fixtures::Jar();
        // The archive is whatever follows the image, so appending the jar makes the file a
        // complete launcher apart from the planted mistake.
        file.insert(file.end(), jar.begin(), jar.end());
        std::vector<Finding> findings = CheckLauncherFile(ReadLauncherFile(file));
        bool found = std::any_of(findings.begin(), findings.end(), [&](const Finding &f) {
            return !f.warning && f.text.find(c.problem) != std::string::npos;
        });
        EXPECT_TRUE(found) << c.problem;
    }
}

TEST(InputRefusal, ADllIsNoStubAndCheckSaysSo) {
    Bytes stub = fixtures::Stub();
    PeImage pe = ReadPeImage(stub);
    // The 20-byte COFF header ends where the optional header starts, and its Characteristics field
    // is at byte 18. Setting 0x2000, the DLL bit, with an OR keeps the other flags.
    Put16(stub, pe.optionalHeaderOffset - 20 + 18, uint16_t(pe.characteristics | 0x2000));
    try {
        BuildLauncherImage(stub, LauncherContent{}, nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const FormatError &e) {
        EXPECT_EQ(std::string(e.what()), "stub: a DLL, not a program: Windows cannot start it");
    }
    // The bare stub has no jar behind it, so other findings may appear too; the test asks only
    // that one problem names the DLL.
    std::vector<Finding> findings = CheckLauncherFile(ReadLauncherFile(stub));
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                            [](const Finding &f) { return !f.warning && f.text.find("a DLL") != std::string::npos; }));
}

// Replacing the resource section discards what the stub had in it, so the caller is told through
// notes. One note is expected, naming the lost resource by type, id and language.
TEST(InputRefusal, TheStubsOwnResourcesAreNamedWhenReplaced) {
    fixtures::StubOptions options;
    options.sections = {".text", ".rsrc"};
    std::vector<std::string> notes;
    BuildLauncherImage(fixtures::Stub(options), LauncherContent{}, &notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "the stub's own resources are not kept: RCDATA 99 (language 1033)");
}

// The version window is judged as the launcher reads it: texts byte by
// byte, or numbers when the wider runtime search (14) is on.
TEST(InputRefusal, AnEmptyVersionWindowIsAProblem) {
    // The same pair can differ between the two readings. From 1.10 to 1.9 is open as text, since
    // '9' sorts after '1' at the third character, though as numbers 10 is above 9. Property 14
    // switches to numbers, where 1.8.0_392 to 1.7 is empty because 8 is above 7.
    struct Case {
        std::map<uint16_t, std::string> properties;
        bool empty;
    } cases[] = {
        {{{2, "1.8"}, {3, "1.7"}}, true},
        {{{2, "9"}, {3, "17"}}, true},           // "17" sorts before "9"
        {{{2, "1.10"}, {3, "1.9"}}, false},      // "1.9" sorts after "1.10"
        {{{2, "9"}, {3, "17"}, {14, "true"}}, false},
        {{{2, "17.0.2"}, {3, "17"}, {14, "true"}}, false},  // a ceiling "17" admits every 17.x
        {{{2, "1.8.0_392"}, {3, "1.7"}, {14, "true"}}, true},
        {{{2, "21"}, {3, "17"}, {14, "true"}}, true},
        {{{2, "x"}, {3, "17"}, {14, "true"}}, false},       // no number: refused as such (below), not as empty
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.properties.at(2) + " to " + c.properties.at(3));
        LaunchSettings settings;
        settings.properties = c.properties;
        std::vector<Finding> findings = CheckLaunchSettings(settings);
        // Looks only for the inverted-window problem, so the case with \"x\" may have other
        // findings and still count as not empty.
        bool empty = std::any_of(findings.begin(), findings.end(), [](const Finding &f) {
            return !f.warning && f.text.find("is below min_version") != std::string::npos;
        });
        EXPECT_EQ(empty, c.empty);
    }
}

// With the wider search on, a bound the launcher cannot read as a version
// lets no runtime in; the legacy search compares any text and takes it.
TEST(InputRefusal, AVersionBoundTheWiderSearchCannotReadIsAProblem) {
    // The cases stand on both sides of each limit: six numbers pass and seven fail, nine digits
    // pass and ten fail. A change to the version reader has to move these pairs with it.
    struct Case {
        std::map<uint16_t, std::string> properties;
        std::string refused;   // the finding's start; "" : none about the bounds' form
    } cases[] = {
        {{{2, "seventeen"}, {14, "true"}}, "min_version (2): \"seventeen\" is no version"},
        {{{2, "1.2.3.4.5.6.7"}, {14, "true"}}, "min_version (2): \"1.2.3.4.5.6.7\" is no version"},
        {{{2, "1700000000"}, {14, "true"}}, "min_version (2): \"1700000000\" is no version"},
        {{{2, "11"}, {3, "abc"}, {14, "true"}}, "max_version (3): \"abc\" is no version"},
        {{{2, "11"}, {3, "1.2.3.4.5.6.7"}, {14, "true"}}, "max_version (3): \"1.2.3.4.5.6.7\" is no version"},
        {{{2, "seventeen"}}, ""},                                   // the legacy search reads any text
        {{{2, "11"}, {3, ""}, {14, "true"}}, ""},                   // an empty ceiling: no bound
        {{{2, "1.8.0_392"}, {3, "21.0.1+12"}, {14, "true"}}, ""},
        {{{2, "123456789"}, {14, "true"}}, ""},                     // nine digits still read
        {{{2, "1.2.3.4.5.6"}, {14, "true"}}, ""},                   // six numbers still read
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.properties.at(2));
        LaunchSettings settings;
        settings.properties = c.properties;
        std::vector<std::string> problems;
        for (const Finding &f : CheckLaunchSettings(settings))
            if (!f.warning && f.text.find("is no version") != std::string::npos) problems.push_back(f.text);
        if (c.refused.empty()) {
            // The message is built only when the check fails, and then the list has an element, so
            // front() is not called on an empty one.
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            // ASSERT ends the test at any other count, which keeps problems[0] in the next lines
            // from reading an empty list.
            ASSERT_EQ(problems.size(), 1u);
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(problems[0].rfind(c.refused, 0), 0u) << problems[0];
            EXPECT_NE(problems[0].find("such as 17 or 11.0.2"), std::string::npos) << "the fix is named";
        }
    }
}

// An inverted window is caught whichever way the launcher reads it.
TEST(InputRefusal, AnInvertedWindowIsCaughtByEitherSearch) {
    for (bool wider : {false, true}) {
        SCOPED_TRACE(wider ? "wider search" : "legacy search");
        LaunchSettings settings;
        // Both readings agree on this pair: as text '1' sorts before '7' at the second character,
        // and as numbers 11 is below 17.
        settings.properties = {{2, "17.0.1"}, {3, "11"}};
        // Leaving 14 out of the map, not setting it to another text, is what selects the legacy
        // search here.
        if (wider) settings.properties[14] = "true";
        std::vector<Finding> findings = CheckLaunchSettings(settings);
        EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [](const Finding &f) {
            return !f.warning && f.text.rfind("max_version (3) \"11\" is below min_version (2) \"17.0.1\"", 0) == 0;
        }));
    }
}

TEST(InputRefusal, JsonTextIsValidUtf8ForEveryByte) {
    // The literal is split because a hex escape takes every hex digit that follows, and b is one.
    // Byte FF becomes U+00FF, which is C3 BF in UTF-8.
    EXPECT_EQ(Quoted("a\xff" "b"), "\"a\xc3\xbf" "b\"") << "a stray byte shows as its Latin-1 character";
    EXPECT_EQ(Quoted("\xc3\xa9"), "\"\xc3\xa9\"") << "valid UTF-8 stays";
    EXPECT_EQ(Quoted("\xc3"), "\"\xc3\x83\"") << "a cut-short sequence";
    // A refused sequence is converted byte by byte, not replaced as a whole: ED, A0 and 80 become
    // C3 AD, C2 A0 and C2 80.
    EXPECT_EQ(Quoted("\xed\xa0\x80"), "\"\xc3\xad\xc2\xa0\xc2\x80\"") << "an encoded surrogate is not UTF-8";
    EXPECT_EQ(Quoted("\xc0\xaf"), "\"\xc3\x80\xc2\xaf\"") << "an overlong form is not UTF-8";
    EXPECT_EQ(Quoted(std::string("\"\\\x01", 3)), "\"\\\"\\\\\\u0001\"");
    // File names on disk may hold any bytes, so the name in an error report needs the same
    // conversion to keep the output valid JSON.
    EXPECT_EQ(ErrorJson("f\xff", "gone", 3), "{\n  \"file\": \"f\xc3\xbf\",\n  \"error\": \"gone\",\n  \"exit_code\": 3\n}\n");
}

}  // namespace
