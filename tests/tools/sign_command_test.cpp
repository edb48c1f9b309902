// Wrapping and signing in one run: [sign] faults named by the config and
// line, and a failed signing never reported as a launcher built.
#include "tool_fixtures.h"
#include "tools/config/wrap_config.h"
#include "tools/sign/signer.h"
#include "tools/sign/signing.h"
#include "tools/sign_command.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;

// Each section parses without complaint, as ParseWrapConfig runs outside the try; the conflict has
// to come out of WrapAndSign. Neither app.jar nor stub.exe exists in the scratch directory, so the
// [sign] check must also come before either is read.
TEST(SignCommand, SignSectionConflictsNameTheConfigAndLine) {
    fixtures::ScratchDirectory dir;
    dir.WriteText("cert.pem", "c");
    dir.WriteText("key.pem", "k");
    dir.WriteText("a.p12", "p");
    struct Case {
        const char *section;
        const char *message;
    } cases[] = {
        {"pkcs12 = \"a.p12\"\ncert = \"cert.pem\"\nkey = \"key.pem\"\n",
         "app.toml: line 3: [sign]: give either pkcs12 or cert and key, not both. Mend the [sign] section"},
        {"command = \"signer {in}\"\nname = \"App\"\n",
         "app.toml: line 3: [sign]: command takes the signer's whole command line; give it no pkcs12, cert, key, "
         "timestamp, name, url or password option"},
        {"cert = \"cert.pem\"\n", "app.toml: line 3: [sign]: cert needs key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        fs::path configPath = dir.Path() / "app.toml";
        std::string text = std::string("jar = \"app.jar\"\n\n[sign]\n") + c.section;
        WrapConfig config = ParseWrapConfig(text, configPath);
        std::ostringstream out, err;
        try {
            WrapAndSign(config, dir.Path() / "stub.exe", dir.Path() / "out.exe", out, err);
            ADD_FAILURE() << "accepted";
        } catch (const SignerChoiceError &e) {
            ADD_FAILURE() << "a usage error: " << e.what();
        } catch (const FormatError &e) {
            // rfind with position 0 tests for a prefix, so more text may follow the expected
            // message.
            EXPECT_EQ(std::string(e.what()).rfind((dir.Path() / c.message).string(), 0), 0u) << e.what();
        }
    }
    // This command is accepted on its own, so the url alone causes the refusal.
    SignerChoice cli;
    cli.command = "signer {in}";
    cli.url = "https://example.com";
    EXPECT_THROW(CheckSigner(cli), SignerChoiceError) << "--url, like --timestamp, is osslsigncode's";
}

TEST(SignCommand, AFailedSigningNeverSaysTheLauncherWasBuilt) {
    fixtures::ScratchDirectory dir;
    WrapConfig config;
    config.path = dir.WriteText("app.toml", "jar = \"app.jar\"\n");
    config.directory = dir.Path();
    dir.Write("stub.exe", fixtures::Stub());
    config.jar = dir.Write("app.jar", fixtures::Jar());
    config.properties = {{2, "1.4.2"}};
    config.sign = SignerChoice();
    // The false program exits with a failure status whatever its arguments, so signing fails
    // although stub and JAR are valid. Nothing may then be printed to out, and out.exe must not
    // remain.
    config.sign->command = "false {in} {out}";
    std::ostringstream out, err;
    EXPECT_THROW(WrapAndSign(config, dir.Path() / "stub.exe", dir.Path() / "out.exe", out, err), SignError);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(dir.Path() / "out.exe"));
}

}  // namespace
