// The process alias with any runtime home and launcher name lengths, any
// content of the alias directory and any failing file operation, on a
// javaw.exe that imports nothing or today's DLLs (jli.dll of bin among
// them, there or not). The program chosen must be the runtime's javaw.exe
// or a copy of it of the source's size under the launcher's name, with
// bin's jli.dll beside it when javaw.exe imports it; only executables in the
// alias directory, never the launcher's own copy, are deleted; with the flag
// off nothing on disk is touched.
#include "fuzz_support.h"

#include "launcher/launcher.h"
#include "runtime/process_alias.h"
#include "tests/unit/fake_platform.h"
#include "tests/unit/pe_fixture.h"

#include <cctype>

namespace {

bool EndsInExe(const std::string &name)
{
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    for (char &c : ext)
        c = (char)std::tolower((unsigned char)c);
    return ext == ".exe";
}

// A path segment: letters, digits, dots, blanks and the odd separator, so
// that homes and names stay paths the fake can hold.
std::string ConsumeSegment(FuzzedDataProvider &input, size_t maxLength)
{
    static const char kChars[] = "abcXYZ019._- /\\~";
    size_t length = input.ConsumeIntegralInRange<size_t>(1, maxLength);
    std::string text;
    for (size_t i = 0; i < length; i++)
        text += kChars[input.ConsumeIntegralInRange<size_t>(0, sizeof kChars - 2)];
    return text;
}

std::string ConsumeName(FuzzedDataProvider &input, size_t maxLength)
{
    std::string name = ConsumeSegment(input, maxLength);
    std::replace(name.begin(), name.end(), '\\', '_');
    std::replace(name.begin(), name.end(), '/', '_');
    // "." and ".." name directories, never a launcher file.
    if (name.find_first_not_of('.') == std::string::npos)
        name.insert(0, "a");
    if (input.ConsumeBool())
        name += input.ConsumeBool() ? ".exe" : ".EXE";
    return name;
}

// Files of the alias directory that are not executables, by normalised key.
std::vector<std::string> KeptFiles(const std::string &aliasDir)
{
    std::vector<std::string> kept;
    for (const std::string &name : FakeList(aliasDir))
        if (!EndsInExe(name))
            kept.push_back(FakeKeyOf(aliasDir + "\\" + name));
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    FakeReset();
    int aliasOn = input.ConsumeBool();
    std::string home = "C:\\" + ConsumeSegment(input, RUNTIME_HOME_MAX - 3);
    std::string launcherDir = "D:\\" + ConsumeSegment(input, 200);
    std::string launcherName = ConsumeName(input, 280);
    std::string launcherPath = launcherDir + "\\" + launcherName;
    int dirLength = (int)launcherDir.size();
    int32_t javawSize = input.ConsumeIntegralInRange<int32_t>(1, 1 << 20);
    std::string javaw = home + "\\bin\\javaw.exe";
    std::string aliasDir = home + "\\" + ALIAS_DIR_NAME;
    // A javaw.exe that imports nothing from bin, as before Java 7 (the
    // alias is the copy alone), or today's: jli.dll, the C runtime and the
    // system's DLLs, jli.dll lying in bin or not.
    bool importsJli = input.ConsumeBool();
    std::vector<std::string> imports;
    if (importsJli)
        imports = {"KERNEL32.dll", "jli.dll", "VCRUNTIME140.dll"};
    FakeAddFile(javaw, javawSize).content = PeImage(input.ConsumeBool(), imports);
    std::string jli = home + "\\bin\\jli.dll";
    int32_t jliSize = input.ConsumeIntegralInRange<int32_t>(1, 1 << 16);
    bool jliInBin = importsJli && input.ConsumeBool();
    if (jliInBin)
        FakeAddFile(jli, jliSize);

    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        break;   // no alias directory yet
    case 1:
        FakeAddFile(aliasDir, 10);   // a plain file in its place
        break;
    default: {
        FakeAddDir(aliasDir);
        int count = input.ConsumeIntegralInRange(0, 5);
        for (int i = 0; i < count; i++) {
            int pick = input.ConsumeIntegralInRange(0, 2);
            std::string name = pick == 0 ? launcherName : pick == 1 ? std::string("jli.dll") : ConsumeName(input, 40);
            if (input.ConsumeIntegralInRange(0, 7) == 0) {
                FakeAddDir(aliasDir + "\\" + name);
                continue;
            }
            FakeFile &file = FakeAddFile(aliasDir + "\\" + name, input.ConsumeIntegralInRange<int32_t>(0, 1 << 20),
                                         input.ConsumeBool() ? "ALIAS~1.EXE" : "");
            file.inUse = input.ConsumeBool();
        }
        break;
    }
    }
    fake.mkdirFails = input.ConsumeIntegralInRange(0, 7) == 0;
    fake.copyFails = input.ConsumeIntegralInRange(0, 7) == 0;
    std::vector<std::string> kept = KeptFiles(aliasDir);
    size_t filesBefore = fake.files.size();

    StateGuard guard;
    std::strcpy(launchState.runtimePath, home.c_str());
    launchState.fileStatus.size = javawSize;   // RuntimePresent's query of javaw.exe
    launchState.fileStatus.isDirectory = 0;
    guard.Snapshot();
    guard.Allow(launchState.runtimePath, sizeof launchState.runtimePath);
    guard.Allow(&launchState.fileStatus, sizeof launchState.fileStatus);
    guard.Allow(launchState.aliasOf, sizeof launchState.aliasOf);

    MakeProcessAlias(aliasOn, launcherPath.c_str(), dirLength, launchState.runtimePath, sizeof launchState.runtimePath);
    guard.Verify("MakeProcessAlias");

    std::string program = launchState.runtimePath;
    std::string aliasFile = aliasDir + "\\" + launcherName;
    FuzzCheck(program.size() <= PROGRAM_PATH_MAX, "the program path fits its quoted form");
    FuzzCheck(program == javaw || program == aliasFile, "the program is javaw.exe or the alias file");
    if (!aliasOn) {
        FuzzCheck(program == javaw, "flag off: javaw.exe");
        FuzzCheck(fake.statQueries.empty() && fake.madeDirs.empty() && fake.listings.empty()
                  && fake.copies.empty() && fake.files.size() == filesBefore, "flag off: the disk is not touched");
        return 0;
    }
    if (program == aliasFile) {
        FakeFile *copy = FakeFind(aliasFile);
        FuzzCheck(copy != nullptr && !copy->isDirectory && copy->size == javawSize,
                  "the alias file is a file of javaw.exe's size");
        FuzzCheck(launchState.aliasOf == javaw, "the alias stands for javaw.exe");
        if (jliInBin) {
            FakeFile *dll = FakeFind(aliasDir + "\\jli.dll");
            FuzzCheck(dll != nullptr && !dll->isDirectory && dll->size == jliSize,
                      "bin's jli.dll lies beside the copy");
        }
    }
    for (const std::string &deleted : fake.deletedFiles) {
        FuzzCheck(FakeKeyOf(deleted).rfind(FakeKeyOf(aliasDir) + "\\", 0) == 0, "deletes only inside the alias directory");
        FuzzCheck(EndsInExe(deleted), "deletes only executables");
        FuzzCheck(FakeKeyOf(deleted) != FakeKeyOf(aliasFile), "never deletes the launcher's own copy");
    }
    for (const std::string &key : kept)
        FuzzCheck(fake.files.count(key) == 1, "files other than executables stay");
    // When nothing stands in the way, the alias is made.
    FakeFile *target = FakeFind(aliasFile);
    FakeFile *jliTarget = jliInBin ? FakeFind(aliasDir + "\\jli.dll") : nullptr;
    bool blocked = fake.copyFails || aliasFile.size() > PROGRAM_PATH_MAX
                   || (target != nullptr && (target->isDirectory || target->inUse))
                   || (jliTarget != nullptr && (jliTarget->isDirectory || jliTarget->inUse))
                   || (jliInBin && aliasDir.size() + sizeof "\\jli.dll" > PATH_SIZE)
                   // bin's path of every import must be had to ask for it:
                   // an import that cannot be asked for may be one the copy needs.
                   || (importsJli && home.size() + sizeof "\\bin\\VCRUNTIME140.dll" > PATH_SIZE)
                   || (!FakeExists(aliasDir) && fake.mkdirFails);
    if (!blocked && FakeFind(aliasDir) != nullptr && FakeFind(aliasDir)->isDirectory)
        FuzzCheck(program == aliasFile, "an alias that can be made is used");
    return 0;
}
