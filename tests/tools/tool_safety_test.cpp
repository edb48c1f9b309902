// The packager never harms a file and never hangs: outputs that are inputs
// are refused, every name the file system takes can be written, inputs that
// are not regular files are refused without waiting, a signer is bounded in
// time and never outlives its run; and what it tells: every config key in
// `init` and `wrap --help`, [sign] faults named by line, messages that are
// valid UTF-8.
#include "tool_fixtures.h"
#include "tools/art/png_art.h"
#include "tools/base/file_io.h"
#include "tools/base/process_run.h"
#include "tools/base/text_encoding.h"
#include "tools/config/config_keys.h"
#include "tools/config/message_overrides.h"
#include "tools/config/property_table.h"
#include "tools/config/starter_config.h"
#include "tools/config/wrap_config.h"
#include "tools/pe/version_block.h"
#include "tools/sign/signer.h"
#include "tools/sign/signing.h"
#include "tools/sign_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;

// Runs the packager's functions on hostile or awkward input and mostly judges them by the exact
// text of their errors. ErrorOf turns a throwing call into its message, or into "(no error)" when
// nothing is thrown, so one comparison serves both outcomes; anything not derived from
// std::exception passes through. Tests that could block hold a Watchdog for their whole scope.
// Files live in a fresh ScratchDirectory per test, so the tests share no files.
std::string ErrorOf(const std::function<void()> &run) {
    try {
        run();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(no error)";
}

// A test that would hang ends the whole run instead of waiting forever.
struct Watchdog {
    // The default action of SIGALRM ends the process. A process has one alarm, so a second
    // Watchdog would replace the first one's time.
    explicit Watchdog(unsigned seconds) { alarm(seconds); }
    // Zero cancels the pending alarm, so that it cannot strike a later test.
    ~Watchdog() { alarm(0); }
};

TEST(ToolSafety, SigningInputsAreNeverTheOutputWhateverTheirName) {
    fixtures::ScratchDirectory dir;
    fs::path cert = dir.WriteText("cert.pem", "certificate"), key = dir.WriteText("key.pem", "key"),
             p12 = dir.WriteText("signer.p12", "p12"), password = dir.WriteText("password.txt", "secret\n");
    // The link is the same file as key.pem under an unrelated name, so comparing paths would miss
    // it.
    fs::create_hard_link(key, dir.Path() / "other-name.exe");
    SignerChoice withKey;
    withKey.cert = cert.u8string();
    withKey.key = key.u8string();
    withKey.passwordFile = password.u8string();
    SignerChoice withP12;
    withP12.pkcs12 = p12.u8string();
    struct Case {
        const SignerChoice &choice;
        fs::path output;
        const char *what;
    } cases[] = {
        {withKey, key, "private key"},
        {withKey, dir.Path() / "other-name.exe", "private key"},
        {withKey, cert, "certificate"},
        {withKey, password, "password file"},
        {withP12, p12, "PKCS#12 file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output.filename().string());
        std::string message = ErrorOf([&] { RefuseOverwritingSignerInputs(c.choice, c.output); });
        EXPECT_NE(message.find(std::string("the output would overwrite the ") + c.what), std::string::npos) << message;
        // The whole signing refuses before anything runs or is written.
        message = ErrorOf([&] { SignLauncher(dir.Path() / "app.exe", c.output, c.choice); });
        EXPECT_NE(message.find("would overwrite"), std::string::npos) << message;
    }
    EXPECT_EQ(ErrorOf([&] { RefuseOverwritingSignerInputs(withKey, dir.Path() / "new.exe"); }), "(no error)");
    // Reading the key back shows that none of the refused calls had already truncated it.
    std::ifstream in(key);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "key");
}

TEST(ToolSafety, TheLongestNameTheFileSystemTakesIsWritable) {
    fixtures::ScratchDirectory dir;
    std::string accented;
    for (int i = 0; i < 127; ++i) accented += "\xC3\xA9";   // 254 bytes of two-byte characters
    // The first three names are 255, 254 and 255 bytes long, at or next to the usual limit of 255.
    // A temporary file named by adding a suffix to them would be too long to create.
    const std::string names[] = {std::string(255, 'a') , std::string(250, 'b') + ".exe", accented + "x", "a",
                                 std::string(120, 'c')};
    Bytes content = {'M', 'Z', 1, 2, 3};
    for (const std::string &name : names) {
        SCOPED_TRACE(name.size());
        fs::path out = dir.Path() / fs::u8path(name);
        EXPECT_NO_THROW(WriteFileAtomically(out, {content}));
        std::ifstream in(out, std::ios::binary);
        EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), content);
    }
    // The names are all different, so the directory must hold exactly one entry for each; a
    // leftover temporary file would raise the count.
    EXPECT_EQ(dir.Names().size(), std::size(names)) << "no temporary file left";
}

TEST(ToolSafety, InputsThatAreNotRegularFilesAreRefusedWithoutWaiting) {
    // Opening a FIFO to read normally waits for a writer, and /dev/zero never ends, so a missing
    // check would show as a hang.
    Watchdog watchdog(20);
    fixtures::ScratchDirectory dir;
    fs::path fifo = dir.Path() / "pipe", socketPath = dir.Path() / "socket", directory = dir.Path() / "folder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(directory);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed, and copying at most one byte less than the field holds leaves a
    // terminating zero.
    strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the file system; nobody needs to listen on it.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    struct Case {
        fs::path path;
        const char *kind;
    } cases[] = {{fifo, "is a FIFO"}, {socketPath, "is a socket"}, {directory, "is a directory"}, {"/dev/zero", "is a device"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.string());
        // FileContent and ReadWholeFile both take a path, and both must refuse with the same
        // words.
        for (bool mapped : {false, true}) {
            std::string message = ErrorOf([&] {
                if (mapped) {
                    FileContent content(c.path);
                } else {
                    ReadWholeFile(c.path);
                }
            });
            // Finding the text at position 0 makes this a test of the message's beginning; what
            // follows it is left open.
            EXPECT_EQ(message.rfind(c.path.string() + ": " + c.kind + ", not a regular file", 0), 0u) << message;
        }
    }
    close(s);
}

TEST(ToolSafety, AnInputIsReadUpToTheLimitOfItsKind) {
    fixtures::ScratchDirectory dir;
    fs::path config = dir.WriteText("app.toml", "jar = \"a.jar\"\n");
    // The text is 14 bytes with its newline, so a limit of 14 accepts it and 13 does not: the
    // limit itself is allowed.
    EXPECT_EQ(ReadWholeFile(config, 14, "config").size(), 14u);
    std::string message = ErrorOf([&] { ReadWholeFile(config, 13, "config"); });
    EXPECT_EQ(message, config.string() + ": 14 bytes, more than a config can be (at most 13). Name the right file");
}

TEST(ToolSafety, ASignerThatOverrunsItsTimeIsStoppedWithAllItStarted) {
    Watchdog watchdog(60);
    fixtures::ScratchDirectory dir;
    fs::path pids = dir.Path() / "pids";
    // The signer and a child of its own, both waiting far longer than allowed.
    ProcessResult r = RunProcess({"sh", "-c", "sleep 30 & echo $! > " + pids.string() + "; echo started; wait"}, "", 1);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.output, "started\n");
    std::ifstream in(pids);
    pid_t child = 0;
    in >> child;
    ASSERT_GT(child, 0);
    // Signal 0 only asks whether the process exists. The end may come slightly late, so this polls
    // for about two seconds at most.
    for (int i = 0; i < 100 && kill(child, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A killed process keeps its id until its parent collects it, so kill can still succeed on a
    // dead child. The third field of its stat file tells the difference: Z means it has ended. Two
    // words are skipped to reach it.
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string state;
    if (stat) {
        std::string skip;
        stat >> skip >> skip >> state;
    }
    EXPECT_TRUE(!stat || state == "Z") << "the signer's child ended too (state " << state << ")";

    SignerChoice choice;
    // The words after the script become the shell's $0, $1 and $2. The command thus holds the {in}
    // it must have, while the script ignores it and just sleeps.
    choice.command = "sh -c 'sleep 30' sleep {in} {out}";
    choice.timeoutSeconds = 1;
    std::string message = ErrorOf([&] { RunSigner(choice, dir.Path() / "in.exe", dir.Path() / "out.exe"); });
    EXPECT_NE(message.find("the signer sh did not finish within 1 seconds"), std::string::npos) << message;
    EXPECT_NE(message.find("--timeout"), std::string::npos) << message;
}

TEST(ToolSafety, ASignerThatLeavesAChildHoldingItsOutputDoesNotKeepUsWaiting) {
    Watchdog watchdog(60);
    auto start = std::chrono::steady_clock::now();
    // The background sleep inherits the output pipe, so reading until the pipe closes would take
    // 30 seconds. The 20-second bound below tells that apart from returning when the shell exits.
    // The limit passed is 0, and the run must not be reported as timed out.
    ProcessResult r = RunProcess({"sh", "-c", "sleep 30 & echo signed; exit 0"}, "", 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "signed\n");
}

TEST(ToolSafety, ASplashPictureLargerThanAnyScreenIsRefusedFromItsHeader) {
    // One pixel beyond the limit in width alone is enough to be refused.
    RgbaImage wide{SPLASH_MAX_SIDE + 1, 2, Bytes(size_t(SPLASH_MAX_SIDE + 1) * 2 * 4, 0x80)};
    std::string message = ErrorOf([&] { BitmapFileFromPng(EncodePng(wide), Rgb{}); });
    EXPECT_NE(message.find("the picture is 4097x2 pixels, larger than any screen"), std::string::npos) << message;
    EXPECT_NE(message.find("would add 1 MB to the launcher"), std::string::npos) << message;
    // The header alone is judged: an 8000x8000 picture whose pixel data is
    // a single pixel is refused for its size, not for its data.
    Bytes huge = EncodePng(RgbaImage{1, 1, Bytes(4, 0)});
    // Width and height are big-endian 32-bit numbers at offsets 16 and 20. Their upper bytes are
    // already zero, and 0x1F40 is 8000. The chunk's CRC is not updated, so the size must be judged
    // ahead of any complaint about it.
    for (int at : {16, 20}) huge[at + 2] = 0x1F, huge[at + 3] = 0x40;   // 8000 wide and high
    message = ErrorOf([&] { BitmapFileFromPng(huge, Rgb{}); });
    // The figure matches three bytes a pixel, rounded up: 192,000,000 bytes are 183.1 MB, shown as
    // 184. In the same way the small picture above shows as 1 MB.
    EXPECT_NE(message.find("the picture is 8000x8000 pixels, larger than any screen: its splash bitmap would add 184 MB"),
              std::string::npos)
        << message;
    // The largest side itself is still accepted.
    RgbaImage edge{SPLASH_MAX_SIDE, 1, Bytes(size_t(SPLASH_MAX_SIDE) * 4, 0x80)};
    EXPECT_NO_THROW(BitmapFileFromPng(EncodePng(edge), Rgb{}));
}

TEST(ToolSafety, ATinyIconPictureIsCalledOnePixel) {
    std::vector<std::string> notes;
    IconFileFromPng(EncodePng(RgbaImage{1, 1, Bytes(4, 0xFF)}), &notes);
    // An assertion rather than an expectation, because the next line reads the first note.
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].rfind("the picture is 1 pixel on its longer side", 0), 0u) << notes[0];
}

// Every key of the tables the config reads from is in the one list, and
// everything in the list is written by init, listed by wrap --help and
// accepted by the config.
TEST(ToolSafety, InitAndWrapHelpHoldEveryKeyTheConfigTakes) {
    // These keys come from none of the four tables added below, so a new key of that sort has to
    // be added here by hand.
    std::vector<std::string> expected = {"jar", "output", "icon", "stub", "manifest", "splash.image",
                                         "splash.background", "messages.language", "sign.timeout"};
    for (const PropertyInfo &p : PropertyTable()) expected.push_back(p.key);
    for (const VersionField &f : VersionFields()) expected.push_back(std::string("version.") + f.key);
    for (const MessageInfo &m : MessageTable()) expected.push_back(std::string("messages.") + m.key);
    for (const SignKey &k : SignKeys()) expected.push_back(std::string("sign.") + k.key);
    // This proves that the tables are within the list; the loop over ConfigKeys then takes each
    // listed key to the starter text, the help and the parser.
    for (const std::string &key : expected) EXPECT_TRUE(IsConfigKey(key)) << key;

    std::string starter = StarterConfig("app.jar", std::string("com.acme.Editor"), "Editor");
    std::string help = ConfigKeysHelp();
    std::string table = "-";
    for (const ConfigKey &k : ConfigKeys()) {
        SCOPED_TRACE(k.key);
        std::string t = KeyTable(k.key), name = KeyName(k.key);
        // A heading is looked for only where the table changes from one key to the next. Keys
        // outside any table have no heading.
        if (t != table && !t.empty()) {
            EXPECT_NE(starter.find("# [" + t + "]\n"), std::string::npos);
            EXPECT_NE(help.find("  [" + t + "]\n"), std::string::npos);
        }
        table = t;
        // A key may be written as a live setting or as a commented one; either counts.
        bool written = starter.find("\n" + name + " = ") != std::string::npos ||
                       starter.find("\n# " + name + " = ") != std::string::npos;
        EXPECT_TRUE(written);
        // The help lists message keys by name alone, except language, so only the others must be
        // followed by an equals sign.
        EXPECT_NE(help.find(" " + name + (t == "messages" && name != "language" ? "" : " = ")), std::string::npos);
        // Given alone, its example is taken.
        std::vector<std::string> setting = {k.key + "=" + k.value};
        // The jar is passed separately, so the empty text is complete and the setting is the only
        // thing that can fail.
        EXPECT_NO_THROW(ParseWrapConfig("", fs::path(), setting, fs::path("app.jar")));
    }
    EXPECT_NE(starter.find("PNG"), std::string::npos) << "init says PNG art is taken";
    std::string message = ErrorOf([] { ParseWrapConfig("jar = \"a.jar\"\n[splash]\nimgae = \"x.png\"\n", "app.toml"); });
    EXPECT_EQ(message, "line 3: splash.imgae: unknown key");
}

TEST(ToolSafety, SetSyntaxErrorsAreTheirOwnKind) {
    // Each is malformed in itself: no equals sign, no key, an empty part of a key, or an unclosed
    // array.
    for (const char *setting : {"min_version", "=11", "splash.=3", "min_version=[1,", "min_version.x.=1"}) {
        SCOPED_TRACE(setting);
        EXPECT_THROW(ParseWrapConfig("", fs::path(), {setting}, fs::path("a.jar")), SettingSyntaxError);
    }
    try {
        // The array is well formed but the wrong kind of value, so it has to fail as a FormatError
        // instead.
        ParseWrapConfig("", fs::path(), {"splash.timeout=[1]"}, fs::path("a.jar"));
        ADD_FAILURE() << "accepted";
    } catch (const SettingSyntaxError &) {
        // Handlers are tried in order, so this one must precede FormatError to be reached if its
        // type derives from it.
        ADD_FAILURE() << "a wrong value is not a syntax error";
    } catch (const FormatError &) {
    }
}

TEST(ToolSafety, SignSectionConflictsNameTheConfigAndLine) {
    fixtures::ScratchDirectory dir;
    // The named files exist, which leaves the clash of options as the only thing wrong with each
    // section.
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
            // Neither the stub nor the jar is created, so the conflict has to be found before they
            // are read.
            WrapAndSign(config, dir.Path() / "stub.exe", dir.Path() / "out.exe", out, err);
            ADD_FAILURE() << "accepted";
        } catch (const SignerChoiceError &e) {
            ADD_FAILURE() << "a usage error: " << e.what();
        } catch (const FormatError &e) {
            // Each message starts with app.toml, so joining it to the directory gives the full
            // path the error must begin with.
            EXPECT_EQ(std::string(e.what()).rfind((dir.Path() / c.message).string(), 0), 0u) << e.what();
        }
    }
    // The same clash in a choice made without a config has no line to name and throws
    // SignerChoiceError.
    SignerChoice cli;
    cli.command = "signer {in}";
    cli.url = "https://example.com";
    EXPECT_THROW(CheckSigner(cli), SignerChoiceError) << "--url, like --timestamp, is osslsigncode's";
}

TEST(ToolSafety, AFailedSigningNeverSaysTheLauncherWasBuilt) {
    fixtures::ScratchDirectory dir;
    WrapConfig config;
    config.path = dir.WriteText("app.toml", "jar = \"app.jar\"\n");
    config.directory = dir.Path();
    // The stub and the jar are well formed, so that the run gets as far as signing.
    dir.Write("stub.exe", fixtures::Stub());
    config.jar = dir.Write("app.jar", fixtures::Jar());
    config.properties = {{2, "1.4.2"}};
    config.sign = SignerChoice();
    // The false program ignores its arguments and exits with status 1, a signer that starts
    // properly and then fails.
    config.sign->command = "false {in} {out}";
    std::ostringstream out, err;
    EXPECT_THROW(WrapAndSign(config, dir.Path() / "stub.exe", dir.Path() / "out.exe", out, err), SignError);
    // Any text here would have announced a launcher that the failed signing did not leave behind.
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(dir.Path() / "out.exe"));
}

TEST(ToolSafety, AnUnusableTemporaryDirectoryIsNamed) {
    const char *before = getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards before
    // only tells whether the variable was set.
    std::string saved = before ? before : "";
    setenv("TMPDIR", "/nonexistent-tovemira-tmp", 1);
    // Unqualified, this is the packager's own class, not the one in fixtures.
    std::string message = ErrorOf([] { ScratchDirectory scratch; });
    // The environment is restored before the checks, since later tests create their scratch
    // directories through it.
    if (before) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_NE(message.find("TMPDIR=/nonexistent-tovemira-tmp"), std::string::npos) << message;
    EXPECT_NE(message.find("Set TMPDIR"), std::string::npos) << message;
}

TEST(ToolSafety, MessagesAreValidUtf8WhateverTheBytesOfANameAre) {
    // A byte that is not part of valid UTF-8 is shown as the Latin-1 character of that value: E9
    // becomes C3 A9.
    EXPECT_EQ(ShownUtf8("caf\xE9.jar"), "caf\xC3\xA9.jar");
    EXPECT_EQ(ShownUtf8("\xE6\x97\xA5\xE6\x9C\xAC ok"), "\xE6\x97\xA5\xE6\x9C\xAC ok");
    // A sequence cut short is converted byte by byte, so E6 97 gives two characters, C3 A6 and C2
    // 97.
    EXPECT_EQ(ShownUtf8("\xE6\x97 cut"), "\xC3\xA6\xC2\x97 cut");
}

}  // namespace
