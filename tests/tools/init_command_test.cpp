// `tovemira init` on disk: where the config goes, how it names the JAR, and
// what it never writes over.
#include "tool_fixtures.h"
#include "tools/base/file_io.h"
#include "tools/init_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;

// Runs InitAndReport against scratch directories and checks the written config, the report line
// and what stays untouched after a refusal. TextOf reads a result back whole; a file that can't be
// opened gives an empty text, so a missing config fails the content checks instead of throwing.
// Each refusal is checked twice, by its exception and by the state of the disk afterwards.
std::string TextOf(const fs::path &file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(InitCommand, TheConfigNamesTheJarFromItsOwnDirectory) {
    fixtures::ScratchDirectory dir;
    // The jar and the config sit in sibling branches, so the relative path has to climb out of
    // packaging before it goes down: ../build/libs/app-2.1.jar.
    fs::create_directories(dir.Path() / "build" / "libs");
    fs::create_directories(dir.Path() / "packaging");
    fs::path jar = dir.Write("build/libs/app-2.1.jar",
                             fixtures::Jar("Manifest-Version: 1.0\r\nMain-Class: com.acme.editor.Main\r\n\r\n"));
    std::ostringstream out;
    InitAndReport(jar, dir.Path() / "packaging" / "app.toml", out);
    std::string text = TextOf(dir.Path() / "packaging" / "app.toml");
    // The leading newline pins the key to the start of a line, so a commented-out key would not
    // match.
    EXPECT_NE(text.find("\njar = \"../build/libs/app-2.1.jar\""), std::string::npos) << text;
    // The class is called Main, so the name comes from the package part before it: editor becomes
    // Editor.
    EXPECT_NE(text.find("\noutput = \"Editor.exe\""), std::string::npos) << text;
    EXPECT_EQ(out.str(), "tovemira: wrote " + PathText(dir.Path() / "packaging" / "app.toml") +
                             " for Editor (Main-Class com.acme.editor.Main); edit it, then: tovemira wrap " +
                             PathText(dir.Path() / "packaging" / "app.toml") + "\n");
}

TEST(InitCommand, NeverWritesOverAFileOrALinkNorFromANonJar) {
    fixtures::ScratchDirectory dir;
    fs::path jar = dir.Write("app.jar", fixtures::Jar());
    fs::path existing = dir.WriteText("taken.toml", "mine");
    fs::path dangling = dir.Path() / "dangling.toml";
    // fs::exists follows links and reports false for this one, so a check with it alone would let
    // the write go through the link and create its target.
    fs::create_symlink(dir.Path() / "nowhere", dangling);
    for (const fs::path &output : {existing, dangling}) {
        SCOPED_TRACE(output);
        std::ostringstream out;
        try {
            InitAndReport(jar, output, out);
            ADD_FAILURE() << "written";
        } catch (const FileError &e) {
            EXPECT_EQ(std::string(e.what()), PathText(output) + ": already exists; remove it or choose another file with -o");
        }
        // The success line must not appear when nothing was written.
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_EQ(TextOf(existing), "mine");
    // The link's target must still be missing, which proves that nothing was written through it.
    EXPECT_FALSE(fs::exists(dir.Path() / "nowhere"));

    fs::path notes = dir.WriteText("notes.txt", "not a jar");
    std::ostringstream out;
    try {
        InitAndReport(notes, dir.Path() / "new.toml", out);
        ADD_FAILURE() << "written";
    } catch (const FormatError &e) {
        EXPECT_EQ(std::string(e.what()), PathText(notes) + ": not a JAR (no ZIP archive found). Give the application's JAR");
    }
    // The jar has to be judged before the output is created, or a refused input would leave a
    // config behind.
    EXPECT_FALSE(fs::exists(dir.Path() / "new.toml"));
}

}  // namespace
