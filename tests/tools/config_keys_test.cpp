// The one list of config keys: every key of the tables the config reads
// from is in it, and `init` and `wrap --help` hold all of it.
#include "tool_fixtures.h"
#include "tools/config/config_keys.h"
#include "tools/config/message_overrides.h"
#include "tools/config/property_table.h"
#include "tools/config/starter_config.h"
#include "tools/config/wrap_config.h"
#include "tools/pe/version_block.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;
using fixtures::ErrorOf;

// Every key of the tables the config reads from is in the one list, and
// everything in the list is written by init, listed by wrap --help and
// accepted by the config.
TEST(ConfigKeys, InitAndWrapHelpHoldEveryKeyTheConfigTakes) {
    std::vector<std::string> expected = {"jar", "output", "icon", "stub", "manifest", "splash.image",
                                         "splash.background", "messages.language", "sign.timeout"};
    for (const PropertyInfo &p : PropertyTable()) expected.push_back(p.key);
    for (const VersionField &f : VersionFields()) expected.push_back(std::string("version.") + f.key);
    for (const MessageInfo &m : MessageTable()) expected.push_back(std::string("messages.") + m.key);
    for (const SignKey &k : SignKeys()) expected.push_back(std::string("sign.") + k.key);
    for (const std::string &key : expected) EXPECT_TRUE(IsConfigKey(key)) << key;

    std::string starter = StarterConfig("app.jar", std::string("com.acme.Editor"), "Editor");
    std::string help = ConfigKeysHelp();
    std::string table = "-";
    for (const ConfigKey &k : ConfigKeys()) {
        SCOPED_TRACE(k.key);
        std::string t = KeyTable(k.key), name = KeyName(k.key);
        if (t != table && !t.empty()) {
            EXPECT_NE(starter.find("# [" + t + "]\n"), std::string::npos);
            EXPECT_NE(help.find("  [" + t + "]\n"), std::string::npos);
        }
        table = t;
        bool written = starter.find("\n" + name + " = ") != std::string::npos ||
                       starter.find("\n# " + name + " = ") != std::string::npos;
        EXPECT_TRUE(written);
        EXPECT_NE(help.find(" " + name + (t == "messages" && name != "language" ? "" : " = ")), std::string::npos);
        // Given alone, its example is taken.
        std::vector<std::string> setting = {k.key + "=" + k.value};
        EXPECT_NO_THROW(ParseWrapConfig("", fs::path(), setting, fs::path("app.jar")));
    }
    EXPECT_NE(starter.find("PNG"), std::string::npos) << "init says PNG art is taken";
    std::string message = ErrorOf([] { ParseWrapConfig("jar = \"a.jar\"\n[splash]\nimgae = \"x.png\"\n", "app.toml"); });
    EXPECT_EQ(message, "line 3: splash.imgae: unknown key");
}

}  // namespace
