// The starter config that `tovemira init` writes and the name it suggests.
#include "tools/config/starter_config.h"
#include "tools/config/wrap_config.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;

// Only the directory part matters here: relative names in the config are resolved against
// /projects/app, and nothing is read from there.
const fs::path CONFIG = "/projects/app/tovemira.toml";

// The last part of the class name is used with a trailing Main dropped. When nothing is left, the
// package part before it serves with a capital, so sample.Main gives Sample. A bare Main falls
// back to the JAR's name, where photo-viewer-2.1 loses its version.
TEST(StarterConfig, NamesComeFromTheMainClassElseTheJarsName) {
    struct Case {
        std::optional<std::string> mainClass;
        const char *stem, *name;
    } cases[] = {
        {"org.tovemira.sample.Main", "x", "Sample"},
        {"com.acme.PhotoViewer", "x", "PhotoViewer"},
        {"com.acme.EditorMain", "x", "Editor"},
        {"Main", "photo-viewer-2.1", "Photo-viewer"},
        {std::nullopt, "tool", "Tool"},
        {"com.acme.\xC3\xA9l\xC3\xA8ve.Main", "app", "App"},
        {std::nullopt, "my app", "App"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SuggestedName(c.mainClass, c.stem), c.name);
    }
}

TEST(StarterConfig, TheStarterConfigParsesAndStoresTheSuggestions) {
    // The quotes in the JAR's name must be escaped in the written config, or the text would not
    // parse back to the same path.
    std::string text = StarterConfig("../build/my \"app\".jar", std::string("org.acme.Editor"), "Editor");
    EXPECT_NE(text.find("# Main-Class: org.acme.Editor"), std::string::npos);
    WrapConfig c = ParseWrapConfig(text, CONFIG);
    EXPECT_EQ(c.jar, fs::path("/projects/app/../build/my \"app\".jar"));
    EXPECT_EQ(c.output.value(), fs::path("/projects/app/Editor.exe"));
    std::map<uint16_t, std::string> expected = {{2, "1.8"}, {10, "Editor"}, {14, "true"}};
    EXPECT_EQ(c.properties, expected);
    // Every commented key is a key the config takes.
    std::string uncommented;
    // The walk relies on the text ending in a newline, which lets the last step land exactly on
    // its size.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Only commented lines with " = " or a table header are turned into settings. Prose such
        // as the Main-Class line stays a comment.
        if (line.rfind("# ", 0) == 0 && line.find(" = ") != std::string::npos) line = line.substr(2);
        else if (line.rfind("# [", 0) == 0) line = line.substr(2);
        uncommented += line + "\n";
    }
    WrapConfig all = ParseWrapConfig(uncommented, CONFIG);
    EXPECT_TRUE(all.icon.has_value());
    EXPECT_TRUE(all.bitmap.has_value());
    EXPECT_EQ(all.properties.size(), 13u) << "every property but the seven flags shown as false";
}

}  // namespace
