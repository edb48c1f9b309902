// The message catalogue's overrides (core/messages.cpp): the UTF-16 texts of
// the launcher file that replace catalogue entries, shown through the wide
// message box, and the narrow box unchanged when there is none.
#include "core/text.h"
#include "tests/unit/launch_fixture.h"
#include "tools/config/message_overrides.h"

#include <functional>
#include <string>

namespace {

// The home that a runtime directory property of "jre" resolves to for a launcher in C:\Apps\Tool.
// The property is joined with a forward slash, so the path mixes both separators.
const std::string kJre = "C:\\Apps\\Tool/jre";

// The override id of every entry, as the README lists them.
const struct {
    const char *entry;
    // The ids run from 20 to 42 without a gap; the packager test counts them up from
    // MSG_OVERRIDE_FIRST alongside the catalogue index.
    uint16_t id;
} kOverrideIds[] = {
    {MSG_NO_EXE_PATH, 20}, {MSG_EXE_NOT_FOUND, 21}, {MSG_NO_RUNTIME, 22},
    {MSG_JAVAW_MISSING, 23}, {MSG_VERSION_NOT_FOUND, 24}, {MSG_SPLASH_TIMEOUT_MISSING, 25},
    {MSG_SPLASH_TIMEOUT_INVALID, 26}, {MSG_SPLASH_IMAGE, 27}, {MSG_SPLASH_WINDOW, 28},
    {MSG_SPLASH_CLOSE_TITLE_TOO_LONG, 29}, {MSG_START_TIMEOUT, 30}, {MSG_SPAWN_FAILED, 31},
    {MSG_TOO_LONG, 32}, {MSG_ITEM_EXE_PATH, 33}, {MSG_ITEM_WORK_DIR, 34},
    {MSG_ITEM_RUNTIME_DIR, 35}, {MSG_ITEM_VERSION_FLOOR, 36}, {MSG_ITEM_VERSION_CEILING, 37},
    {MSG_ITEM_RUNTIME_OPTIONS, 38}, {MSG_ITEM_APP_ARGS, 39}, {MSG_ITEM_ARGUMENT_LINE, 40},
    {MSG_ITEM_COMMAND_TAIL, 41}, {MSG_PATH_NOT_ANSI, 42},
};

// The narrow text as the fake's code page (Latin-1) widens it.
std::u16string Widen(const std::string &text)
{
    std::u16string wide;
    // Going through unsigned char keeps a byte above 0x7F positive: where char is signed, 0xE7
    // cast straight to char16_t would become 0xFFE7 instead of U+00E7.
    for (char c : text)
        wide += (char16_t)(unsigned char)c;
    return wide;
}

void ExpectOnlyWideBox(const std::u16string &text, const std::u16string &caption)
{
    ASSERT_EQ(fake.messageBoxes.size(), 1u);
    EXPECT_TRUE(fake.messageBoxes[0].wide);
    EXPECT_EQ(fake.messageBoxes[0].wideText, text);
    EXPECT_EQ(fake.messageBoxes[0].wideCaption, caption);
    EXPECT_TRUE(fake.messageBoxes[0].text.empty());
}

TEST(MessageCatalogueOverrides, EveryEntryHasItsIdAndIsShownWideWhenOverridden)
{
    // A catalogue entry added without a row here fails at once, rather than going unchecked by the
    // loop.
    ASSERT_EQ(std::size(kOverrideIds), (size_t)MSG_CATALOGUE_SIZE);
    for (const auto &c : kOverrideIds) {
        SCOPED_TRACE(c.id);
        FakeReset();
        ReportError(c.entry);
        ASSERT_EQ(fake.messageBoxes.size(), 1u);
        EXPECT_FALSE(fake.messageBoxes[0].wide);
        EXPECT_EQ(fake.messageBoxes[0].text, c.entry);

        // The second reset drops the narrow box of the first report, so the count of one covers
        // the overridden report alone.
        FakeReset();
        // Cyrillic, Japanese and a character outside the basic plane.
        std::u16string text = u"Ошибка エラー \U0001F600 " + Widen(std::to_string(c.id));
        FakeSetWideProperty(c.id, text);
        ReportError(c.entry);
        ExpectOnlyWideBox(text, u"Erro");
        // Read through the running image: usable before the launcher file is opened.
        ASSERT_FALSE(fake.propertyReads.empty());
        EXPECT_EQ(fake.propertyReads.back().first, nullptr);
    }
}

TEST(MessageCatalogueOverrides, AnOverrideReplacesOnlyItsOwnEntry)
{
    FakeReset();
    // Id 23 belongs to MSG_JAVAW_MISSING, the neighbour of the reported id 22, so a lookup off by
    // one would show here. The second text reported is no catalogue entry and so has no id to
    // override.
    FakeSetWideProperty(23, u"Java gefunden, aber javaw.exe fehlt.");
    ReportError(MSG_NO_RUNTIME);
    ReportError("any other text");
    ASSERT_EQ(fake.messageBoxes.size(), 2u);
    EXPECT_FALSE(fake.messageBoxes[0].wide);
    EXPECT_EQ(fake.messageBoxes[0].text, MSG_NO_RUNTIME);
    EXPECT_FALSE(fake.messageBoxes[1].wide);
}

TEST(MessageCatalogueOverrides, TheCaptionIsTheErrorTitleConvertedFromTheAnsiCodePage)
{
    FakeReset();
    // 0xE7 and 0xE3 are ç and ã in the code page and must arrive as U+00E7 and U+00E3. The second
    // escape ends before the o because that is no hexadecimal digit.
    TextCopy(errorTitle, sizeof errorTitle, "Minha Aplica\xE7\xE3o");
    FakeSetWideProperty(22, u"Keine Java-Laufzeit gefunden.");
    ReportError(MSG_NO_RUNTIME);
    ExpectOnlyWideBox(u"Keine Java-Laufzeit gefunden.", u"Minha Aplicação");
}

TEST(MessageCatalogueOverrides, AnUnusableOverrideLeavesTheCatalogueText)
{
    // A text counts only if a zero unit, two zero bytes at an even offset, ends it. "J\0a\0" is
    // the units J and a with nothing after them; a fifth byte adds half a unit. The last row has a
    // proper end, but its 512 units are one more than the 511 that MSG_OVERRIDE_MAX allows.
    struct Case {
        const char *what;
        // The raw property value, built with an explicit length where the literal holds zero
        // bytes, since the plain constructor would stop at the first one.
        std::string bytes;
    } cases[] = {
        {"no zero unit", std::string("J\0a\0", 4)},
        {"odd size, no whole zero unit", std::string("J\0a\0\0", 5)},
        {"one zero byte only", std::string("\0", 1)},
        {"empty", std::string()},
        {"512 units before the zero", std::string(1024, 'a') + std::string(2, '\0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        FakeSetRawProperty(22, c.bytes);
        ReportError(MSG_NO_RUNTIME);
        ASSERT_EQ(fake.messageBoxes.size(), 1u);
        EXPECT_FALSE(fake.messageBoxes[0].wide);
        EXPECT_EQ(fake.messageBoxes[0].text, MSG_NO_RUNTIME);
    }
}

TEST(MessageCatalogueOverrides, TheLongestOverridesFitTheComposedText)
{
    FakeReset();
    std::u16string fixed(MSG_OVERRIDE_MAX, u'ä'), item(MSG_OVERRIDE_MAX, u'ö');
    FakeSetWideProperty(32, fixed);
    FakeSetWideProperty(39, item);
    ReportTooLong(MSG_ITEM_APP_ARGS);
    ExpectOnlyWideBox(fixed + item + u".", u"Erro");
    // Both parts at their limit of 511 units plus the closing full stop make 2 * 511 + 1 = 1023,
    // so neither override is cut in the composed message.
    EXPECT_EQ(fake.messageBoxes[0].wideText.size(), 1023u);
}

// Composed messages keep their composition around an overridden part; a
// part without an override comes from the catalogue, converted.
TEST_F(LaunchTest, ComposedMessagesKeepTheirPartsAroundAnOverride)
{
    struct Case {
        const char *what;
        std::function<void()> setUp;
        std::u16string text;
    } cases[] = {
        {"launcher file not found, + the path",
         [] {
             // The launcher file cannot be loaded here, yet its override still shows, because the
             // text is read through the running image.
             fake.loadModuleFails = true;
             FakeSetWideProperty(21, u"Datei nicht gefunden: ");
         },
         u"Datei nicht gefunden: C:\\Apps\\Tool\\tool.exe"},
        {"version not found, + floor - ceiling",
         [] {
             FakeSetProperty(PROP_VERSION_FLOOR, "1.6");
             FakeSetProperty(PROP_VERSION_CEILING, "1.8");
             FakeSetWideProperty(24, u"Java-Version nicht gefunden: ");
         },
         u"Java-Version nicht gefunden: 1.6 - 1.8"},
        {"version not found, + floor alone",
         [] {
             FakeSetProperty(PROP_VERSION_FLOOR, "1.6");
             FakeSetWideProperty(24, u"Java-Version nicht gefunden: ");
         },
         u"Java-Version nicht gefunden: 1.6"},
        {"start failed, + the system's text",
         [] {
             // The runtime has to be found first; otherwise the launch would end with a different
             // message before it tries to start anything.
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJavaw(kJre);
             fake.spawnFails = true;
             fake.spawnErrorText = "Exec format error";
             FakeSetWideProperty(31, u"Die Anwendung konnte nicht gestartet werden.\n");
         },
         u"Die Anwendung konnte nicht gestartet werden.\nExec format error"},
        {"value too long, the item alone overridden",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJavaw(kJre);
             FakeSetProperty(PROP_APP_ARGS, std::string(1100, 'a'));
             FakeSetWideProperty(39, u"argumentos do aplicativo");
         },
         Widen(MSG_TOO_LONG) + u"argumentos do aplicativo."},
        {"value too long, both overridden",
         [] {
             FakeSetProperty(PROP_RUNTIME_DIR, "jre");
             PlaceJavaw(kJre);
             FakeSetProperty(PROP_APP_ARGS, std::string(1100, 'a'));
             FakeSetWideProperty(32, u"Wert zu lang: ");
             FakeSetWideProperty(39, u"Anwendungsargumente");
         },
         u"Wert zu lang: Anwendungsargumente."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeReset();
        PlaceLauncher();
        c.setUp();
        EXPECT_EQ(Launch(), 1);
        ExpectOnlyWideBox(c.text, u"Erro");
        // Holds for the failed start too: the fake does not record a spawn that fails.
        EXPECT_TRUE(fake.spawns.empty());
    }
}

// The packager's table names the same ids; its Portuguese preset is the
// catalogue's own text wherever the catalogue is Portuguese, and a
// translation of the five English splash texts.
TEST(MessageCatalogueOverrides, ThePackagersPortuguesePresetIsTheCatalogue)
{
    for (int n = 0; n < MSG_CATALOGUE_SIZE; n++) {
        const tovemira::MessageInfo *info = tovemira::FindMessageById((uint16_t)(MSG_OVERRIDE_FIRST + n));
        ASSERT_NE(info, nullptr) << n;
        std::string utf8;
        for (char c : std::string(MESSAGE_CATALOGUE[n])) {   // Latin-1 letters only
            unsigned char b = (unsigned char)c;
            if (b < 0x80) {
                utf8 += c;
            } else {
                // The two-byte UTF-8 form: 0xE7 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x27 = 0xA7. It
                // covers bytes up to 0xFF, since b >> 6 is at most 3.
                utf8 += (char)(0xC0 | b >> 6);
                utf8 += (char)(0x80 | (b & 0x3F));
            }
        }
        // Indexes 5 to 9 are ids 25 to 29, the splash messages.
        bool english = n >= 5 && n <= 9;
        // Checks both directions: a Portuguese entry must equal the preset and an English one must
        // differ from it, so a splash text left untranslated fails as well.
        EXPECT_EQ(tovemira::PresetText(*info, "pt") == utf8, !english) << info->key;
    }
}

} // namespace
