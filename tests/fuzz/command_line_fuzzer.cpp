// The arguments tail and the argument line: any command line, any launcher
// path, any stored options and application arguments. The tail must follow
// the program-name rule; the line must be exactly its composition when it
// fits in argumentLine and be refused with one message when it does not.
#include "fuzz_support.h"

#include "core/messages.h"
#include "launcher/argument_line.h"
#include "launcher/launcher.h"
#include "properties/properties.h"
#include "tests/unit/fake_platform.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the tail begins, by index: blanks, the program name (quoted: to the
// closing quote, or to the end when there is none; else to the first
// blank), blanks.
size_t ExpectedTailStart(const std::string &line)
{
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        i++;
    if (i < line.size() && line[i] == '"') {
        size_t close = line.find('"', i + 1);
        i = close == std::string::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !IsBlank(line[i]))
            i++;
    }
    while (i < line.size() && IsBlank(line[i]))
        i++;
    return i;
}

// A stored property: missing, a text and its NUL, or raw bytes.
struct Stored {
    bool present = false;
    std::string bytes;
};

Stored ConsumeStored(FuzzedDataProvider &input, size_t maxLength)
{
    Stored stored;
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        break;
    case 1:   // raw: perhaps no NUL at all, perhaps one inside
        stored.present = true;
        stored.bytes = input.ConsumeRandomLengthString(maxLength);
        break;
    default:
        stored.present = true;
        stored.bytes = ConsumeSizedText(input, maxLength) + std::string(1, '\0');
        break;
    }
    return stored;
}

void Store(uint16_t id, const Stored &stored)
{
    if (stored.present)
        FakeSetRawProperty(id, stored.bytes);
}

// The stored text, or why it cannot be used: it holds no NUL, or it does not
// fit `capacity` bytes with its NUL.
bool Usable(const Stored &stored, size_t capacity, std::string *text)
{
    text->clear();
    if (!stored.present)
        return true;
    size_t nul = stored.bytes.find('\0');
    if (nul == std::string::npos || nul + 1 > capacity)
        return false;
    *text = stored.bytes.substr(0, nul);
    return true;
}

void CheckTail(const std::string &line)
{
    const char *tail = CommandLineTail(line.c_str());
    FuzzCheck(tail >= line.c_str() && tail <= line.c_str() + line.size(), "tail inside the command line");
    FuzzCheck(static_cast<size_t>(tail - line.c_str()) == ExpectedTailStart(line), "tail starts where the rule says");
}

void CheckArgumentLine(FuzzedDataProvider &input, const std::string &tail)
{
    FakeReset();
    std::string launcherPath = ConsumeSizedText(input, 300);
    Stored appArgs = ConsumeStored(input, 1100);
    Stored options = ConsumeStored(input, 2100);
    Store(PROP_APP_ARGS, appArgs);
    Store(PROP_RUNTIME_OPTIONS, options);

    StateGuard guard;
    launchState.optionsFiles = 0;      // the properties' own line: no options files, no variables
    launchState.expandVariables = 0;
    guard.Snapshot();
    guard.Allow(launchState.argumentLine, sizeof launchState.argumentLine);
    int built = BuildArgumentLine(FakeLauncherModule(), launcherPath.c_str(), tail.c_str());
    guard.Verify("BuildArgumentLine");
    FuzzCheck(Terminated(launchState.argumentLine, sizeof launchState.argumentLine), "argumentLine terminated");

    std::string args, opts;
    bool usable = Usable(appArgs, 1024, &args) && Usable(options, 2048, &opts);
    std::string expected;
    if (!opts.empty())
        expected = opts + " ";
    expected += "-jar \"" + launcherPath + "\"";
    if (!args.empty())
        expected += " " + args;
    if (!tail.empty())
        expected += " " + tail;

    if (usable && expected.size() < sizeof launchState.argumentLine) {
        FuzzCheck(built == 1, "a line that fits is built");
        FuzzCheck(expected == launchState.argumentLine, "the line is its exact composition");
        FuzzCheck(fake.messageBoxes.empty(), "no message for a line that fits");
    } else {
        FuzzCheck(built == 0, "a line that does not fit is refused");
        FuzzCheck(fake.messageBoxes.size() == 1, "one message for a line that does not fit");
        FuzzCheck(fake.messageBoxes[0].text.rfind(MSG_TOO_LONG, 0) == 0, "the message names a value too long");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string line = ConsumeText(input, 4096);
    CheckTail(line);
    CheckArgumentLine(input, CommandLineTail(line.c_str()));
    return 0;
}
