#include "tools/init_command.h"

#include "tools/archive/zip_archive.h"
#include "tools/base/file_io.h"
#include "tools/config/starter_config.h"

namespace tovemira {

namespace fs = std::filesystem;

namespace {

// The JAR as the config at `output` names it: relative to the config's
// directory, or absolute where no relative path leads there.
std::string JarAsSeenFrom(const fs::path &jar, const fs::path &output) {
    std::error_code ec;
    // Made absolute first, so that a bare file name yields the current directory and not an empty
    // parent.
    fs::path directory = fs::absolute(output, ec).parent_path();
    // Works on the path text alone: /work/build/app.jar seen from /work/conf/app.cfg gives
    // ../build/app.jar. With different root names, such as two drives, the result is empty.
    fs::path relative = fs::absolute(jar, ec).lexically_relative(directory);
    return (relative.empty() ? fs::absolute(jar, ec) : relative).generic_u8string();
}

// `text` as one word of a command the user can paste into a shell:
// unchanged when it holds nothing a shell reads specially, else quoted
// (double quotes for cmd.exe, single quotes for a POSIX shell).
std::string ShellWord(const std::string &text) {
    std::string plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-+/:,=@%";
#if defined(_WIN32)
    if (!text.empty() && text.find_first_not_of(plain + "\\") == std::string::npos) return text;
    return "\"" + text + "\"";
#else
    if (!text.empty() && text.find_first_not_of(plain) == std::string::npos) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

}  // namespace

void InitAndReport(const fs::path &jar, const fs::path &output, std::ostream &out) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(output, ec)))
        throw FileError(PathText(output) + ": already exists; remove it or choose another file with -o");
    ArchiveReport archive;
    {
        FileContent content(jar);
        archive = InspectArchive(content);
    }
    if (!archive.isZip)
        throw FormatError(PathText(jar) + ": not a JAR (no ZIP archive found). Give the application's JAR");
    std::string name = SuggestedName(archive.mainClass, jar.stem().u8string());
    std::string text = StarterConfig(JarAsSeenFrom(jar, output), archive.mainClass, name);
    WriteFileAtomically(output, {ByteView(reinterpret_cast<const uint8_t *>(text.data()), text.size())}, nullptr,
                        CONFIG_FILE_MODE);
    out << "tovemira: wrote " << PathText(output) << " for " << name
        << (archive.mainClass ? " (Main-Class " + *archive.mainClass + ")" : " (the JAR names no Main-Class)")
        << "; edit it, then: tovemira wrap " << ShellWord(PathText(output)) << "\n";
}

}  // namespace tovemira
