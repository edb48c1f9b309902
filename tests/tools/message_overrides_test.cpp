// Message overrides in the packager: the [messages] section, the presets,
// the UTF-16 storage, and what inspect and check say about stored ones.
#include "tool_fixtures.h"
#include "tools/config/message_overrides.h"
#include "tools/config/wrap_config.h"
#include "tools/launcher_file.h"
#include "tools/launcher_report.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/resource_tree.h"
#include "tools/wrap.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace tovemira;

// The parser gets its text as a string in these tests; the error texts expected below give a line
// and a key but never this path.
const std::filesystem::path CONFIG = "/projects/app/tovemira.toml";

// Builds the expected bytes without EncodeOverride, so the encoder is not checked against itself:
// low byte first, then a zero unit. u"é" becomes E9 00 00 00.
std::string Utf16(const std::u16string &text) {
    std::string out;
    for (char16_t unit : text + u'\0') {
        out += char(unit & 0xFF);
        out += char(unit >> 8);
    }
    return out;
}

TEST(MessageOverrides, TheTableCoversIdsTwentyToFortyTwoWithAPresetTextInEveryLanguage) {
    const std::vector<MessageInfo> &table = MessageTable();
    // Fatal, since the loop below ties each position to an id and a wrong count would make those
    // checks meaningless.
    ASSERT_EQ(table.size(), MESSAGE_DEF_COUNT);
    EXPECT_EQ(MSG_OVERRIDE_FIRST, 20) << "the first id is fixed in every launcher file made so far";
    std::set<std::string> keys;
    for (size_t i = 0; i < table.size(); ++i) {
        // Ids run without gaps in table order, so entry 2 has id 22.
        EXPECT_EQ(table[i].id, MSG_OVERRIDE_FIRST + i);
        EXPECT_TRUE(keys.insert(table[i].key).second) << table[i].key;
        std::set<std::string> texts;
        for (const std::string &language : MessageLanguages()) {
            std::string text = PresetText(table[i], language);
            EXPECT_FALSE(text.empty()) << table[i].key << " " << language;
            // Encoding throws on a text over 511 units or with a NUL, so each preset is proved
            // storable here.
            EXPECT_NO_THROW(EncodeOverride(text)) << table[i].key << " " << language;
            texts.insert(text);
        }
        // The set folds equal texts together, so a preset left untranslated in one language makes
        // it smaller than the number of languages.
        EXPECT_EQ(texts.size(), MessageLanguages().size()) << table[i].key << ": a preset repeats another";
    }
}

TEST(MessageOverrides, AFixedTextKeepsTheSeparatorItsAdditionNeeds) {
    // The version window, the path and the system's text follow these.
    for (const char *key : {"exe_not_found", "version_not_found", "too_long"})
        for (const std::string &language : MessageLanguages()) {
            // The lookup result is dereferenced at once, so the keys listed above must exist in
            // the table.
            std::string text = PresetText(*FindMessageByKey(key), language);
            EXPECT_EQ(text.back(), ' ') << key << " " << language;
        }
    // This addition starts on a line of its own, so the text has to end in a newline, not a space.
    for (const std::string &language : MessageLanguages())
        EXPECT_EQ(PresetText(*FindMessageByKey("spawn_failed"), language).back(), '\n') << language;
}

TEST(MessageOverrides, StoredAsUtf16LittleEndianWithAZeroUnit) {
    // The four characters take 1, 2, 3 and 4 bytes in UTF-8; the last needs a surrogate pair, so
    // they make 5 units.
    EXPECT_EQ(EncodeOverride("Aé€😀"), Utf16(u"Aé€😀"));
    EXPECT_EQ(EncodeOverride(""), std::string(2, '\0'));
    // The limit counts units without the zero: 511 and the zero make 512 units, or 1024 bytes. One
    // more character is refused.
    EXPECT_EQ(EncodeOverride(std::string(511, 'x')).size(), 1024u);
    EXPECT_THROW(EncodeOverride(std::string(512, 'x')), FormatError);
    // The length is passed because the literal alone would end at its NUL and become a plain "a".
    EXPECT_THROW(EncodeOverride(std::string("a\0b", 3)), FormatError);
    // C3 opens a two-byte sequence that never gets its second byte.
    EXPECT_THROW(EncodeOverride("\xC3"), FormatError);
    EXPECT_THROW(EncodeOverride("\xED\xA0\x80"), FormatError) << "a surrogate in UTF-8";

    // The 12 bytes are 5 units and the zero unit. The viewed string is a temporary that lives only
    // until this statement ends.
    StoredOverride back = DecodeOverride(ByteView(reinterpret_cast<const uint8_t *>(Utf16(u"Aé€😀").data()), 12));
    EXPECT_EQ(back.text, "Aé€😀");
    EXPECT_EQ(back.units, 5u);
    EXPECT_TRUE(back.terminated);
    EXPECT_TRUE(back.valid);
}

TEST(MessageOverrides, APresetStoresEveryMessageAndKeysOverrideIt) {
    // The key stands before the language on purpose: a message's own text wins over the preset
    // wherever it is written in the section.
    WrapConfig c = ParseWrapConfig(R"(
jar = "app.jar"
[messages]
no_runtime = "Bitte installieren Sie Java 8."
language = "de"
)", CONFIG);
    ASSERT_EQ(c.messages.size(), MESSAGE_DEF_COUNT);
    EXPECT_EQ(c.messages.at(22), Utf16(u"Bitte installieren Sie Java 8."));
    EXPECT_EQ(c.messages.at(23), Utf16(u"Java wurde gefunden, aber javaw.exe fehlt."));
    for (const auto &[id, text] : c.properties) EXPECT_LT(id, 20) << "a message among the properties";

    // Without a language only the named message is stored. The whole map is compared, so a preset
    // slipping in would fail.
    WrapConfig one = ParseWrapConfig("jar = \"app.jar\"\n[messages]\nstart_timeout = \"起動できません\"\n", CONFIG);
    EXPECT_EQ(one.messages, (std::map<uint16_t, std::string>{{30, Utf16(u"起動できません")}}));

    EXPECT_TRUE(ParseWrapConfig("jar = \"app.jar\"\n", CONFIG).messages.empty());
}

TEST(MessageOverrides, MistakesInTheSectionAreReportedWithLineAndKey) {
    struct Case {
        std::string text;
        const char *message;
    } cases[] = {
        {"[messages]\nlanguage = \"it\"\n",
         "line 3: messages.language: unknown language \"it\"; the presets are en, de, fr, es, pt"},
        {"[messages]\nlanguage = 1\n", "line 3: messages.language: must be a string"},
        {"[messages]\nno_such = \"x\"\n", "line 3: messages.no_such: unknown message"},
        {"[messages]\nno_runtime = 2\n", "line 3: messages.no_runtime: must be a string"},
        {"[messages]\nno_runtime = \"a\\u0000b\"\n", "line 3: messages.no_runtime: must not contain a NUL character"},
        {"[messages]\nno_runtime = \"" + std::string(512, 'x') + "\"\n",
         "line 3: messages.no_runtime: too long: 512 UTF-16 units, the launcher holds at most 511"},
        {"messages = \"de\"\n", "line 2: messages: must be a table"},
    };
    for (const Case &c : cases) {
        try {
            ParseWrapConfig("jar = \"a.jar\"\n" + c.text, CONFIG);
            // Not fatal, so the remaining cases still run after one is wrongly accepted.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const FormatError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The packager's table names the same ids; its Portuguese preset is the
// catalogue's own text wherever the catalogue is Portuguese, and a
// translation of the five English splash texts.
TEST(MessageCatalogueOverrides, ThePackagersPortuguesePresetIsTheCatalogue) {
    for (int n = 0; n < (int)MESSAGE_DEF_COUNT; n++) {
        const tovemira::MessageInfo *info = tovemira::FindMessageById((uint16_t)(MSG_OVERRIDE_FIRST + n));
        // Fatal, because info is dereferenced below.
        ASSERT_NE(info, nullptr) << n;
        std::string utf8;
        for (char c : std::string(MESSAGE_DEFS[n].text)) {   // Latin-1 letters only
            // Where char is signed, a letter such as 0xE9 would be negative, pass the test for
            // ASCII and be copied unconverted.
            unsigned char b = (unsigned char)c;
            if (b < 0x80) {
                utf8 += c;
            } else {
                // The top two bits go into the lead byte and the low six into the next: 0xE9 gives
                // C3 A9.
                utf8 += (char)(0xC0 | b >> 6);
                utf8 += (char)(0x80 | (b & 0x3F));
            }
        }
        // Positions 5 to 9 are ids 25 to 29. There the preset must differ from the catalogue,
        // everywhere else it must equal it.
        bool english = n >= 5 && n <= 9;
        EXPECT_EQ(tovemira::PresetText(*info, "pt") == utf8, !english) << info->key;
    }
}

// A launcher built with the messages, read back: inspect shows them, check
// finds nothing to say about them.
TEST(MessageOverrides, InspectShowsTheStoredMessages) {
    LauncherContent content;
    content.properties = {{1, "jre"}};
    content.messages = {{22, Utf16(u"Java не найдена.")}, {30, Utf16(u"Zeitüberschreitung\n")}};
    // The jar is appended after the finished image, and the reader is given both as one file.
    Bytes file = BuildLauncherImage(fixtures::Stub(), content, nullptr);
    Bytes jar = fixtures::Jar();
    file.insert(file.end(), jar.begin(), jar.end());

    LauncherFile l = ReadLauncherFile(file);
    ASSERT_EQ(l.messages.size(), 2u);
    EXPECT_EQ(l.messages.at(22).text, "Java не найдена.");
    std::string text = LauncherText(l, "app.exe");
    EXPECT_NE(text.find("  22 no_runtime                  \"Java не найдена.\"\n"), std::string::npos) << text;
    // The stored newline is printed as a backslash and an n, which keeps each message on one line
    // of the report.
    EXPECT_NE(text.find("  30 start_timeout               \"Zeitüberschreitung\\n\"\n"), std::string::npos) << text;
    std::string json = LauncherJson(l, "app.exe", nullptr);
    EXPECT_NE(json.find("\"messages\": {\n    \"no_runtime\": \"Java не найдена.\",\n    \"start_timeout\": "
                        "\"Zeitüberschreitung\\n\"\n  },"),
              std::string::npos)
        << json;
    // Warnings count too: any finding at all fails the test.
    for (const Finding &f : CheckLauncherFile(l)) ADD_FAILURE() << f.text;

    LauncherFile none = ReadLauncherFile(BuildLauncherImage(fixtures::Stub(), LauncherContent{}, nullptr));
    EXPECT_NE(LauncherText(none, "x.exe").find("messages:     the launcher's own\n"), std::string::npos);
}

TEST(MessageOverrides, CheckFlagsOverridesTheLauncherPassesOverOrCannotShow) {
    Bytes stub = fixtures::Stub();
    PeImage pe = ReadPeImage(stub);
    // Properly terminated but one unit over the limit, so only its length can be reported.
    std::string overlong = Utf16(std::u16string(512, u'x'));
    std::vector<ResourceEntry> entries = {
        {RT_RCDATA_ID, 1, 1024, Bytes{'j', 'r', 'e', 0}},
        {RT_RCDATA_ID, 20, 1024, Bytes{'A', 0, 'B', 0}},
        {RT_RCDATA_ID, 21, 1024, Bytes(overlong.begin(), overlong.end())},
        {RT_RCDATA_ID, 22, 1024, Bytes{0x00, 0xD8, 'x', 0, 0, 0}},
        {RT_RCDATA_ID, 23, 1024, Bytes{'A', 0, 0, 0, 'B', 0}},
        {RT_RCDATA_ID, 98, 1024, Bytes{0, 0}},
    };
    // The entries go straight into a resource section, because EncodeOverride always adds the zero
    // unit and refuses overlong text.
    Bytes file = ImageWithResources(stub, pe, BuildResourceSection(entries, ResourceSectionRva(pe)), nullptr);
    Bytes jar = fixtures::Jar();
    file.insert(file.end(), jar.begin(), jar.end());

    std::vector<Finding> findings = CheckLauncherFile(ReadLauncherFile(file));
    std::vector<std::pair<bool, std::string>> got;
    // The flag is kept beside the text, so an error reported as a warning, or the reverse, fails
    // as well.
    for (const Finding &f : findings) got.push_back({f.warning, f.text});
    std::vector<std::pair<bool, std::string>> expected = {
        {false, "messages.no_exe_path (20): no terminating zero unit; the launcher shows its own text instead"},
        {false, "messages.exe_not_found (21): 512 UTF-16 units, the launcher holds at most 511; it shows its own "
                "text instead"},
        {false, "messages.no_runtime (22): not valid UTF-16 text (an unpaired surrogate)"},
        {true, "messages.javaw_missing (23): bytes after the zero unit are ignored"},
        {true, "resource RCDATA 98 (language 1024) is not one the launcher uses"},
    };
    for (const auto &e : expected)
        EXPECT_NE(std::find(got.begin(), got.end(), e), got.end()) << e.second;
    // The search above ignores order and extras; equal counts rule out a further finding, such as
    // one about the valid property 1.
    EXPECT_EQ(got.size(), expected.size());
}

}  // namespace
