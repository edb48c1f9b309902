// The startup cache's runtime options as the launcher's own code builds
// them (BuildArgumentLine with property 102, on the fake platform), for the
// benchmark bench/startup_cache:
//
//     startup_cache_words RELEASE_FILE LAUNCHER_FILE ARCHIVE_THERE
//
// prints one option a line. The fake machine's runtime home holds the
// release file's text and a base archive; its LOCALAPPDATA is
// C:\Users\T\AppData\Local, so the archive lies in
// C:\Users\T\AppData\Local\app\cache\ (the caller maps that folder); with
// ARCHIVE_THERE 1 a sound archive is there at the launcher's name. The
// launcher file's size and time are the real file's.
#include "core/launch_state.h"
#include "launcher/argument_line.h"
#include "runtime/release_file.h"
#include "runtime/startup_cache.h"
#include "tests/unit/fake_platform.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: startup_cache_words RELEASE_FILE LAUNCHER_FILE ARCHIVE_THERE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream release;
    release << in.rdbuf();
    const char *launcher = "C:\\Apps\\App\\app.exe";
    FakeReset();
    FakeAddTextFile("C:\\jdk\\release", release.str());
    FakeAddFile("C:\\jdk\\bin\\server\\classes.jsa", 1000);
    FakeAddDir("C:\\Users\\T\\AppData\\Local");
    fake.environment["LOCALAPPDATA"] = "C:\\Users\\T\\AppData\\Local";
    FakeFile &file = FakeAddFile(launcher, (int32_t)std::filesystem::file_size(argv[2]));
    file.writeTime = (uint64_t)std::filesystem::last_write_time(argv[2]).time_since_epoch().count();
    FakeSetProperty(PROP_STARTUP_CACHE, "true");
    std::strcpy(launchState.runtimeHome, "C:\\jdk");
    std::strcpy(launchState.launcherPath, launcher);
    if (std::strcmp(argv[3], "1") == 0) {
        PlatformFileStamp stamp;
        PlatformFileStampOf(launcher, &stamp);
        char name[CACHE_NAME_SIZE];
        CacheArchiveName(name, launcher, "C:\\jdk", RuntimeRelease(), &stamp);
        FakeAddTextFile(std::string("C:\\Users\\T\\AppData\\Local\\app\\cache\\") + name, "\xa8\xab\x0b\xf0");
    }
    if (!BuildArgumentLine(FakeLauncherModule(), launcher, ""))
        return 1;
    SplitArgumentLine();
    for (int i = 1; i < launchState.launchArgc && std::strcmp(launchState.launchArgv[i], "-jar") != 0; i++)
        std::printf("%s\n", launchState.launchArgv[i]);
    return 0;
}
