// tovemira: builds a finished launcher from a stub, a config, an icon, a
// splash bitmap and a JAR, and inspects or checks a finished launcher.
//
//   tovemira wrap [CONFIG] [-o OUT] [--stub STUB] [--jar JAR] [--set KEY=VALUE]...
//   tovemira init JAR [-o CONFIG]
//   tovemira inspect FILE [--json] [--check]
//   tovemira check FILE [--json]
//   tovemira sign LAUNCHER [-o OUT] (--pkcs12 P12 | --cert C --key K | --command "...")
//   tovemira --version
//
// Exit codes: exit_codes.h.
#include "tools/base/file_io.h"
#include "tools/base/text_encoding.h"
#include "tools/commands.h"
#include "tools/config/config_keys.h"
#include "tools/config/wrap_config.h"
#include "tools/exit_codes.h"
#include "tools/init_command.h"
#include "tools/launcher_file.h"
#include "tools/launcher_report.h"
#include "tools/progress_line.h"
#include "tools/sign_command.h"
#include "tools/sign_options.h"
#include "tools/version_text.h"
#include "tools/wrap.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <optional>

#if defined(_WIN32)
#ifndef NOMINMAX   // CLI11 may have set it
#define NOMINMAX
#endif
#include <windows.h>
#endif

// Set by the build: the version, the build tree, and the distribution
// directory a tool run inside the build tree takes its stubs from.
#ifndef TOVEMIRA_VERSION
#define TOVEMIRA_VERSION "unknown"
#endif
#ifndef TOVEMIRA_BUILD_DIST
#define TOVEMIRA_BUILD_DIST ""
#define TOVEMIRA_BUILD_TREE ""
#endif

namespace fs = std::filesystem;
using namespace tovemira;

namespace {

std::optional<std::string> Given(const std::string &value) {
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

// "tovemira: error: FILE: CAUSE. FIX." on stderr; returns `code`.
int Fail(int code, std::string message) {
    if (!message.empty() && message.back() != '.') message += '.';
    std::cerr << "tovemira: error: " << ShownUtf8(message) << "\n";
    return code;
}

// Fail() for the exception in flight: FormatError means the input is not
// sound, FileError that a file could not be read or written.
int FailWith(const std::exception &e, const std::string &prefix = "") {
    bool format = dynamic_cast<const FormatError *>(&e) != nullptr;
    return Fail(format ? EXIT_PROBLEMS : EXIT_FILE, prefix + e.what());
}

// Fail() for a failed signing: a signer chosen wrongly is a usage error, a
// signer that failed or a result that does not hold means no sound output.
int FailSigning(const std::exception &e, const fs::path &file) {
    if (dynamic_cast<const SignerChoiceError *>(&e)) return Fail(EXIT_USAGE, e.what());
    if (dynamic_cast<const SignError *>(&e)) return Fail(EXIT_PROBLEMS, PathText(file) + ": " + e.what());
    return FailWith(e);
}

struct SignArgs {
    std::string launcher, output;
    SignerChoice signer;
};

int RunSign(const SignArgs &args) {
    fs::path input = fs::u8path(args.launcher);
    fs::path output = args.output.empty() ? input : fs::u8path(args.output);
    try {
        SignAndReport(input, output, args.signer, std::cout);
    } catch (const std::runtime_error &e) {
        return FailSigning(e, input);
    }
    return EXIT_DONE;
}

// The build's distribution directory counts only for a tool run from its
// build tree; a copy elsewhere or an installed tool uses its own.
std::vector<fs::path> DefaultStubDirectories(const char *argv0) {
    fs::path tool = ToolDirectory(argv0);
    fs::path inBuild = tool.lexically_relative(fs::u8path(TOVEMIRA_BUILD_TREE));
    bool fromBuild = *TOVEMIRA_BUILD_TREE && !inBuild.empty() && *inBuild.begin() != "..";
    return StubDirectories(tool, fromBuild ? fs::u8path(TOVEMIRA_BUILD_DIST) : fs::path());
}

struct WrapArgs {
    std::string config, output, stub, jar;
    std::vector<std::string> settings;
};

int RunWrap(const WrapArgs &args, const char *argv0) {
    fs::path configPath = fs::u8path(args.config);
    WrapConfig config;
    std::optional<fs::path> jar;
    if (!args.jar.empty()) jar = fs::u8path(args.jar);
    try {
        Bytes text = args.config.empty() ? Bytes() : ReadWholeFile(configPath, TEXT_INPUT_LIMIT, "config");
        config = ParseWrapConfig(std::string_view(reinterpret_cast<const char *>(text.data()), text.size()),
                                 configPath, args.settings, jar);
    } catch (const SettingSyntaxError &e) {
        return Fail(EXIT_USAGE, std::string(e.what()) + ". Run tovemira wrap --help for the keys and the syntax");
    } catch (const FormatError &e) {
        std::string what = e.what();
        const char *fix = what.rfind("--set", 0) == 0 ? ". Mend the setting (tovemira wrap --help lists the keys)"
                                                      : ". Mend the config (tovemira wrap --help lists the keys)";
        return Fail(EXIT_PROBLEMS, (args.config.empty() ? "" : PathText(configPath) + ": ") + what + fix);
    } catch (const FileError &e) {
        return FailWith(e);
    }
    std::vector<fs::path> stubDirectories = DefaultStubDirectories(argv0);
    fs::path stub = ResolveStub(config, Given(args.stub), stubDirectories);
    std::error_code ec;
    if (args.stub.empty() && !config.stub && !fs::exists(stub, ec)) {
        std::string places;
        for (const fs::path &d : stubDirectories) places += (places.empty() ? "" : ", ") + PathText(d);
        return Fail(EXIT_FILE, PathText(stub.filename()) + ": the stub does not exist in " + places +
                                   ". Give one with --stub FILE or stub = in the config");
    }
    fs::path output = ResolveOutput(config, Given(args.output));
    try {
        if (config.sign) {
            WrapAndSign(config, stub, output, std::cout, std::cerr);
            return EXIT_DONE;
        }
        ProgressLine progress(output);
        WrapResult result = WrapLauncher(config, stub, output, progress.Sink());
        progress.Finish();
        for (const std::string &w : result.warnings) std::cerr << "tovemira: warning: " << ShownUtf8(w) << "\n";
        std::cout << "tovemira: wrote " << PathText(result.output) << " (image " << result.imageSize
                  << " bytes, archive " << result.archiveSize << " bytes)\n";
    } catch (const std::runtime_error &e) {
        return FailSigning(e, output);
    }
    return EXIT_DONE;
}

struct InspectArgs {
    std::string file;
    bool json = false;
    bool check = false;
};

// A file that cannot be read at all: the error on stderr and, for --json,
// as JSON on stdout too.
int FailReading(const InspectArgs &args, const std::exception &e, const std::string &prefix) {
    int code = FailWith(e, prefix);
    if (args.json) std::cout << ErrorJson(args.file, prefix + e.what(), code);
    return code;
}

// inspect prints the listing (and with `check` the findings); check prints
// only the findings. Either way problems make the exit code 1.
int RunInspect(const InspectArgs &args, bool listing) {
    fs::path path = fs::u8path(args.file);
    LauncherFile launcher;
    try {
        FileContent content(path);
        launcher = ReadLauncherFile(content.View());
    } catch (const FormatError &e) {
        return FailReading(args, e, PathText(path) + ": ");
    } catch (const FileError &e) {
        return FailReading(args, e, "");
    }
    std::vector<Finding> findings;
    bool checking = args.check || !listing;
    if (checking) findings = CheckLauncherFile(launcher);
    if (args.json) {
        std::cout << LauncherJson(launcher, PathText(path), checking ? &findings : nullptr);
    } else {
        if (listing) std::cout << LauncherText(launcher, PathText(path));
        if (checking) std::cout << FindingsText(findings, PathText(path));
    }
    for (const Finding &f : findings)
        if (!f.warning) return EXIT_PROBLEMS;
    return EXIT_DONE;
}

// A usage error in the tool's own words, with the way to the help: that of
// `command` when one was named.
int UsageError(const std::string &message, const std::string &command = "") {
    if (command.empty()) return Fail(EXIT_USAGE, message + ". Run tovemira --help for the usage");
    return Fail(EXIT_USAGE, message + ". Run tovemira --help for the commands and tovemira " + command + " --help for " +
                                command + "'s options");
}

struct InitArgs {
    std::string jar, output = "tovemira.toml";
};

// Writes a starter config for a JAR; never over an existing file.
int RunInit(const InitArgs &args) {
    try {
        InitAndReport(fs::u8path(args.jar), fs::u8path(args.output), std::cout);
    } catch (const std::runtime_error &e) {
        return FailWith(e);
    }
    return EXIT_DONE;
}

// True for a word that names an option (known or not), which a message
// may show: "--pasword", "-x". Any other word may be a value, and a value
// may be a password ("/p S3cret", "-pS3cret", "--passwd:S3cret").
bool OptionName(const std::string &word) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (word.size() == 2) return word[0] == '-' && letter(word[1]);
    if (word.size() > 40 || word.compare(0, 2, "--") != 0 || !letter(word[2])) return false;
    for (char c : word.substr(2))
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-') return false;
    return true;
}

// The words CLI11 did not expect, each named when it is an option's name and
// by its position otherwise (counted after "tovemira").
std::string UnexpectedWords(int argc, char **argv, const std::vector<std::string> &extras) {
    std::vector<bool> named(size_t(argc), false);
    std::string list;
    for (const std::string &word : extras) {
        int at = 0;
        for (int i = 1; i < argc && at == 0; ++i)
            if (!named[size_t(i)] && word == argv[i]) at = i;
        if (at > 0) named[size_t(at)] = true;
        list += list.empty() ? "" : ", ";
        list += OptionName(word) ? word : at > 0 ? "word " + std::to_string(at) : std::string("a word");
    }
    return "not expected on the command line: " + list +
           " (a word that is not an option's name is shown only by its place, as it may be a password)";
}

// The usage error CLI11 found, in words that show no value of the command
// line: the unexpected words by name or place; CLI11's own texts (names of
// options and of what they take) only when they hold no word given.
std::string ParseErrorText(const CLI::ParseError &e, int argc, char **argv, const CLI::App &app) {
    if (dynamic_cast<const CLI::ExtrasError *>(&e)) return UnexpectedWords(argc, argv, app.remaining(true));
    std::string text = e.what();
    // "Could not convert: --json = VALUE": the only options that convert
    // are flags (--timeout is checked as text first).
    const std::string conversion = "Could not convert: ";
    if (dynamic_cast<const CLI::ConversionError *>(&e) && text.rfind(conversion, 0) == 0) {
        std::string name = text.substr(conversion.size(), text.find(" = ") - conversion.size());
        return OptionName(name) ? name + " is a flag: it takes no value" : "a flag was given a value";
    }
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        if (OptionName(word) || IsCommand(word)) continue;
        // The word, and what follows its '=' or ':' or a short option's letter.
        for (size_t from : {size_t(0), word.find('=') + 1, word.find(':') + 1, size_t(word[0] == '-' ? 2 : 0)}) {
            std::string part = from <= word.size() ? word.substr(from) : std::string();
            if (part.size() >= 3 && text.find(part) != std::string::npos)
                return "the command line does not fit the command";
        }
    }
    return text;
}

// Command `name` on the command line, with its summary from the one list.
CLI::App *AddCommand(CLI::App &app, const std::string &name) {
    return app.add_subcommand(name, CommandSummary(name));
}

// The listing that ends `wrap --help`.
std::string WrapHelpFooter() {
    return ConfigKeysHelp() +
           "A text is stored exactly as given: an empty text stays present.\n"
           "--set KEY=VALUE: true and false are flags, \"...\", [...] and {...} are read as TOML,\n"
           "anything else is a text; paths given so are relative to the current directory.\n"
           "A key in a table is set with a dot: --set splash.timeout=30 --set sign.timeout=600.";
}

}  // namespace

int Main(int argc, char **argv);

#if defined(_WIN32)
// The command line as Windows holds it, in UTF-16, made UTF-8 for the rest
// of the tool: every argument arrives as typed, whatever the console's code
// page (the C runtime's char argv holds the ANSI code page's "?" for what
// it cannot hold).
int wmain(int argc, wchar_t **wargv) {
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string word(size_t(n > 0 ? n - 1 : 0), '\0');
        if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, word.data(), n, nullptr, nullptr);
        words.push_back(word);
    }
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return Main(argc, argv.data());
}
#else
int main(int argc, char **argv) { return Main(argc, argv); }
#endif

int Main(int argc, char **argv) {
    CLI::App app{"tovemira: builds, inspects and checks Tovemira launchers"};
    app.require_subcommand(0, 1);
    app.footer(EXIT_CODE_HELP);
    bool version = false;
    app.add_flag("--version", version, "print the version and the default stub, then stop");

    WrapArgs wrap;
    CLI::App *wrapCommand = AddCommand(app, "wrap");
    wrapCommand->add_option("CONFIG", wrap.config, "the config file (optional: --jar and --set may say it all)")
        ->check(NAMES_SOMETHING);
    wrapCommand->add_option("-o,--output", wrap.output, "the launcher to write (default: the config's output)")
        ->check(NAMES_SOMETHING);
    wrapCommand->add_option("--stub", wrap.stub, "the stub to use (default: the config's stub)")->check(NAMES_SOMETHING);
    wrapCommand->add_option("--jar", wrap.jar, "the JAR to append (default: the config's jar)")->check(NAMES_SOMETHING);
    wrapCommand->add_option("--set", wrap.settings,
                            "set a config key, over the config file: --set min_version=11 --set splash.timeout=30")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false);
    wrapCommand->footer(WrapHelpFooter());

    InitArgs init;
    CLI::App *initCommand = AddCommand(app, "init");
    initCommand->add_option("JAR", init.jar, "the application's JAR")->required()->check(NAMES_SOMETHING);
    initCommand->add_option("-o,--output", init.output, "the config to write (default: tovemira.toml)")
        ->check(NAMES_SOMETHING);

    InspectArgs inspect;
    CLI::App *inspectCommand = AddCommand(app, "inspect");
    inspectCommand->add_option("FILE", inspect.file, "the launcher file")->required()->check(NAMES_SOMETHING);
    inspectCommand->add_flag("--json", inspect.json, "print JSON");
    inspectCommand->add_flag("--check", inspect.check, "also check it, as `check` does");

    InspectArgs check;
    CLI::App *checkCommand = AddCommand(app, "check");
    checkCommand->add_option("FILE", check.file, "the launcher file")->required()->check(NAMES_SOMETHING);
    checkCommand->add_flag("--json", check.json, "print the whole inspection as JSON, with the findings");

    SignArgs sign;
    CLI::App *signCommand = AddCommand(app, "sign");
    signCommand->add_option("LAUNCHER", sign.launcher, "the launcher file")->required()->check(NAMES_SOMETHING);
    signCommand->add_option("-o,--output", sign.output, "the signed launcher (default: sign LAUNCHER in place)")
        ->check(NAMES_SOMETHING);
    AddSignerOptions(signCommand, sign.signer);

    if (argc > 1 && argv[1][0] != '-' && !IsCommand(argv[1])) {
        std::string word = argv[1];
        // Shown only when it looks like a command's name, not like a value.
        bool name = word.size() <= 16 && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") ==
                                             std::string::npos;
        return UsageError((name ? "unknown command \"" + word + "\"" : std::string("the first word is no command")) +
                          "; " + CommandListText());
    }
    std::string commandName = argc > 1 && IsCommand(argv[1]) ? argv[1] : "";
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::string what = ParseErrorText(e, argc, argv, app);
        if (argc < 2) what = std::string("no command given; ") + CommandListText();
        return UsageError(what, commandName);
    }
    if (version) {
        std::cout << VersionText(TOVEMIRA_VERSION,
                                 ResolveStub(WrapConfig(), std::nullopt, DefaultStubDirectories(argv[0])));
        return 0;
    }
    if (app.get_subcommands().empty()) return UsageError("no command given; " + CommandListText());
    if (*wrapCommand) return RunWrap(wrap, argv[0]);
    if (*initCommand) return RunInit(init);
    if (*inspectCommand) return RunInspect(inspect, true);
    if (*signCommand) return RunSign(sign);
    return RunInspect(check, false);
}
