// Files in and out: every name the file system takes can be written, inputs
// that are not regular files are refused without waiting, and an input is
// read up to the limit of its kind.
#include "tool_fixtures.h"
#include "tools/base/file_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace tovemira;
namespace fs = std::filesystem;
using fixtures::ErrorOf;
using fixtures::Watchdog;

TEST(FileIo, TheLongestNameTheFileSystemTakesIsWritable) {
    fixtures::ScratchDirectory dir;
    std::string accented;
    for (int i = 0; i < 127; ++i) accented += "\xC3\xA9";   // 254 bytes of two-byte characters
    // Three of the names are 255 bytes long (254 + 1 for the accented one), the usual limit for
    // one name. A temporary name made by adding a suffix to the output's name would be too long
    // for them.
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
    // The five names differ, so an equal count means one file per name and nothing besides.
    EXPECT_EQ(dir.Names().size(), std::size(names)) << "no temporary file left";
}

// Windows opens a device for these names in any directory, with any
// extension; an output so named is refused on every system.
TEST(FileIo, WindowsDeviceNamesAreKnownWhateverTheirCaseAndExtension) {
    // Each pair is a path and the device expected, "" for none. The last component counts, up to
    // its first dot and without trailing blanks: "Aux.tar.gz" is AUX, while "a/NUL/b.exe" and
    // ".con" are free. COM0 and COM10 show that one digit from 1 is needed.
    const std::pair<const char *, const char *> names[] = {
        {"NUL", "NUL"},     {"dir/con.exe", "CON"}, {"Aux.tar.gz", "AUX"}, {"com1", "COM1"},   {"LPT9.txt", "LPT9"},
        {"CON .txt", "CON"}, {"conin$", "CONIN$"}, {"prn", "PRN"},          {"COM0", ""},       {"COM10", ""},
        {"console.exe", ""}, {"NULL", ""},          {"app.exe", ""},        {".con", ""},       {"a/NUL/b.exe", ""},
    };
    for (const auto &[name, device] : names) EXPECT_EQ(WindowsDeviceName(fs::u8path(name)), device) << name;
    std::string message = ErrorOf([] { CheckOutputTarget("out/CON.exe"); });
    EXPECT_EQ(message, "out/CON.exe: CON is the name of a Windows device, whatever its extension or directory: "
                       "Windows cannot hold a file so named. Choose another output with -o");
}

TEST(FileIo, InputsThatAreNotRegularFilesAreRefusedWithoutWaiting) {
    // Opening a FIFO to read blocks until a writer comes, and /dev/zero has no end, so a reader
    // that tried either would hang here; the watchdog is started before any of them exists.
    Watchdog watchdog(20);
    fixtures::ScratchDirectory dir;
    fs::path fifo = dir.Path() / "pipe", socketPath = dir.Path() / "socket", directory = dir.Path() / "folder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(directory);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied into a zeroed struct, which keeps the closing NUL. A
    // longer scratch path would be cut, and bind would create the socket under another name.
    strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    struct Case {
        fs::path path;
        const char *kind;
    } cases[] = {{fifo, "is a FIFO"}, {socketPath, "is a socket"}, {directory, "is a directory"}, {"/dev/zero", "is a device"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.string());
        // Both ways of taking in a file, mapped and read whole, must refuse with the same words.
        for (bool mapped : {false, true}) {
            std::string message = ErrorOf([&] {
                if (mapped) {
                    FileContent content(c.path);
                } else {
                    ReadWholeFile(c.path);
                }
            });
            // rfind with position 0 matches at the start or not at all, so this tests the
            // message's beginning.
            EXPECT_EQ(message.rfind(c.path.string() + ": " + c.kind + ", not a regular file", 0), 0u) << message;
        }
    }
    close(s);
}

TEST(FileIo, AnInputIsReadUpToTheLimitOfItsKind) {
    fixtures::ScratchDirectory dir;
    fs::path config = dir.WriteText("app.toml", "jar = \"a.jar\"\n");
    // The text is exactly 14 bytes with its newline. The limit itself is still accepted; one less
    // refuses the file and names both numbers.
    EXPECT_EQ(ReadWholeFile(config, 14, "config").size(), 14u);
    std::string message = ErrorOf([&] { ReadWholeFile(config, 13, "config"); });
    EXPECT_EQ(message, config.string() + ": 14 bytes, more than a config can be (at most 13). Name the right file");
}

}  // namespace
