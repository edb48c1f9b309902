// The message catalogue, byte for byte, and the one report sink.
#include "core/messages.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/variant.h"
#include "tests/unit/fake_platform.h"

#include <gtest/gtest.h>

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

} // namespace
