// The message catalogue (core/messages.cpp), byte for byte, and the one
// report sink; the UTF-16 texts of the launcher file that replace catalogue
// entries, shown through the wide message box, and the narrow box unchanged
// when there is none.
#include "core/messages.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/variant.h"
#include "tests/unit/fake_platform.h"
#include "tests/unit/launch_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The texts below are written as UTF-8; the launcher stores them in
// Windows-1252, where every letter they use (ã á ç í) has the byte of its
// Latin-1 code point.
std::string ToWindows1252(const std::string &utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); i++) {
        unsigned char c = (unsigned char)utf8[i];
        if (c < 0x80) {
            out += (char)c;
        } else {
            // Only lead bytes of the form 110xxxxx are handled; a three-byte character in an
            // expected text is reported here rather than silently mangled.
            EXPECT_EQ(c & 0xE0, 0xC0) << "not a two-byte letter";
            // Joins five bits of the lead byte with six of the next, which ++i also consumes: C3
            // A7 gives 3 << 6 | 0x27 = 0xE7.
            out += (char)(((c & 0x1F) << 6) | ((unsigned char)utf8[++i] & 0x3F));
        }
    }
    return out;
}

TEST(Messages, TheCatalogueHoldsTheExactTexts)
{
    struct Case {
        const char *stored;
        const char *utf8;
        // Bytes as stored, so an accented letter counts once. Trailing characters matter: the 38
        // of MSG_EXE_NOT_FOUND include the space before the appended path, and the 40 of
        // MSG_SPAWN_FAILED the line break before the system's text.
        size_t length;
    } cases[] = {
        {MSG_NO_EXE_PATH, "Não foi possível determinar aquivo exe.", 39},
        {MSG_EXE_NOT_FOUND, "Não foi possível encontrar o arquivo: ", 38},
        {MSG_NO_RUNTIME, "Não foi possível encontrar uma JRE ou javaw.exe está faltando.", 62},
        {MSG_JAVAW_MISSING, "Java encontrado, mas javaw.exe está faltando.", 45},
        {MSG_VERSION_NOT_FOUND, "Não foi possível encontrar Java versão ", 39},
        {MSG_SPLASH_TIMEOUT_MISSING, "Cannot load splash timeout property.", 36},
        {MSG_SPLASH_TIMEOUT_INVALID, "Invalid splash timeout property.", 32},
        {MSG_SPLASH_IMAGE, "Cannot load splash screen.", 26},
        {MSG_START_TIMEOUT, "Não foi possível iniciar a aplicação: tempo esgotado de operação.", 65},
        {MSG_SPAWN_FAILED, "Um erro ocorreu ao abrir a aplicação...\n", 40},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(std::string(c.stored), ToWindows1252(c.utf8));
        EXPECT_EQ(std::string(c.stored).size(), c.length) << c.utf8;
    }
}

TEST(Messages, ReportsGoToOneModalBoxUnderTheErrorTitle)
{
    FakeReset();
    EXPECT_STREQ(errorTitle, "Erro");
    ReportError("one");
    std::string title = ToWindows1252("Aplicação");
    // errorTitle is a shared buffer whose content at the time of the report becomes the caption:
    // the first box keeps "Erro", the second takes the new title.
    TextCopy(errorTitle, sizeof errorTitle, title.c_str());
    ReportTooLong(MSG_ITEM_APP_ARGS);

    ASSERT_EQ(fake.messageBoxes.size(), 2u);
    EXPECT_EQ(fake.messageBoxes[0].text, "one");
    EXPECT_EQ(fake.messageBoxes[0].caption, "Erro");
    EXPECT_EQ(fake.messageBoxes[1].text, ToWindows1252("Valor longo demais: argumentos da aplicação."));
    EXPECT_EQ(fake.messageBoxes[1].caption, title);
    EXPECT_TRUE(fake.shellOpens.empty());
}

TEST(Messages, TheGuiLauncherStartsJavawAndReportsInBoxesNotOnStandardError)
{
    FakeReset();
    EXPECT_EQ(CONSOLE_LAUNCHER, 0);
    // The suffix follows a runtime home directly, so it begins with its own separator.
    EXPECT_STREQ(RUNTIME_EXE_SUFFIX, "\\bin\\javaw.exe");
    ReportError(MSG_NO_RUNTIME);
    OpenJavaDownloadPage();
    EXPECT_EQ(fake.messageBoxes.size(), 1u);
    EXPECT_EQ(fake.shellOpens.size(), 1u);
    EXPECT_TRUE(fake.errorWrites.empty());
}

TEST(Messages, TheDownloadPageIsAWebAddress)
{
    FakeReset();
    OpenJavaDownloadPage();
    ASSERT_EQ(fake.shellOpens.size(), 1u);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(fake.shellOpens[0].rfind("http", 0), 0u) << fake.shellOpens[0];
}

const std::string kJre = "C:\\Apps\\Tool/jre";

// The narrow text as the fake's code page (Latin-1) widens it.
std::u16string Widen(const std::string &text)
{
    std::u16string wide;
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
    for (const MessageDef &c : MESSAGE_DEFS) {
        SCOPED_TRACE(c.key);
        FakeReset();
        ReportError(c.text);
        ASSERT_EQ(fake.messageBoxes.size(), 1u);
        EXPECT_FALSE(fake.messageBoxes[0].wide);
        EXPECT_EQ(fake.messageBoxes[0].text, c.text);

        FakeReset();
        // Cyrillic, Japanese and a character outside the basic plane.
        std::u16string text = u"Ошибка エラー \U0001F600 " + Widen(std::to_string(c.id));
        FakeSetWideProperty(c.id, text);
        ReportError(c.text);
        ExpectOnlyWideBox(text, u"Erro");
        // Read through the running image: usable before the launcher file is opened.
        ASSERT_FALSE(fake.propertyReads.empty());
        EXPECT_EQ(fake.propertyReads.back().first, nullptr);
    }
}

TEST(MessageCatalogueOverrides, AnOverrideReplacesOnlyItsOwnEntry)
{
    FakeReset();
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
    TextCopy(errorTitle, sizeof errorTitle, "Minha Aplica\xE7\xE3o");
    FakeSetWideProperty(22, u"Keine Java-Laufzeit gefunden.");
    ReportError(MSG_NO_RUNTIME);
    ExpectOnlyWideBox(u"Keine Java-Laufzeit gefunden.", u"Minha Aplicação");
}

TEST(MessageCatalogueOverrides, AnUnusableOverrideLeavesTheCatalogueText)
{
    struct Case {
        const char *what;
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
        EXPECT_TRUE(fake.spawns.empty());
    }
}

} // namespace
