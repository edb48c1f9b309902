// tovemira: builds a finished launcher from a stub, a config, an icon, a
// splash bitmap and a JAR, and inspects or checks a finished launcher.
//
//   tovemira wrap CONFIG [-o OUT] [--stub STUB] [--jar JAR]
//   tovemira inspect FILE [--json] [--check]
//   tovemira check FILE [--json]
//   tovemira sign LAUNCHER [-o OUT] (--pkcs12 P12 | --cert C --key K | --command "...")
//
// Exit codes: exit_codes.h.
#include "exit_codes.h"
#include "file_io.h"
#include "launcher_file.h"
#include "launcher_report.h"
#include "sign_command.h"
#include "sign_options.h"
#include "wrap.h"
#include "wrap_config.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>

namespace fs = std::filesystem;
using namespace tovemira;

namespace {

const char *const COMMANDS[] = {"wrap", "inspect", "check", "sign"};

std::optional<std::string> Given(const std::string &value) {
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

// "tovemira: error: FILE: CAUSE. FIX." on stderr; returns `code`.
int Fail(int code, std::string message) {
    if (!message.empty() && message.back() != '.') message += '.';
    std::cerr << "tovemira: error: " << message << "\n";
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

struct WrapArgs {
    std::string config, output, stub, jar;
};

int RunWrap(const WrapArgs &args, const char *argv0) {
    fs::path configPath = fs::u8path(args.config);
    WrapConfig config;
    try {
        Bytes text = ReadWholeFile(configPath);
        config = ParseWrapConfig(std::string_view(reinterpret_cast<const char *>(text.data()), text.size()), configPath);
    } catch (const FormatError &e) {
        return Fail(EXIT_PROBLEMS, PathText(configPath) + ": " + e.what() +
                                       ". Mend the config (tovemira wrap --help lists the keys)");
    } catch (const FileError &e) {
        return FailWith(e);
    }
    if (!args.jar.empty()) config.jar = fs::u8path(args.jar);
    fs::path stub = ResolveStub(config, Given(args.stub), ToolDirectory(argv0));
    fs::path output = ResolveOutput(config, Given(args.output));
    try {
        if (config.sign) {
            WrapAndSign(config, stub, output, std::cout, std::cerr);
            return EXIT_DONE;
        }
        WrapResult result = WrapLauncher(config, stub, output);
        for (const std::string &w : result.warnings) std::cerr << "tovemira: warning: " << w << "\n";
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

// A usage error in the tool's own words, with the way to the help.
int UsageError(const std::string &message) {
    return Fail(EXIT_USAGE, message + ". Run tovemira --help for the usage");
}

bool IsCommand(const std::string &word) {
    for (const char *c : COMMANDS)
        if (word == c) return true;
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"tovemira: builds, inspects and checks Tovemira launchers"};
    app.require_subcommand(1);
    app.footer(EXIT_CODE_HELP);

    WrapArgs wrap;
    CLI::App *wrapCommand = app.add_subcommand("wrap", "Build a launcher from a TOML config");
    wrapCommand->add_option("CONFIG", wrap.config, "the config file")->required();
    wrapCommand->add_option("-o,--output", wrap.output, "the launcher to write (default: the config's output)");
    wrapCommand->add_option("--stub", wrap.stub, "the stub to use (default: the config's stub)");
    wrapCommand->add_option("--jar", wrap.jar, "the JAR to append (default: the config's jar)");
    wrapCommand->footer(
        "Config keys (paths relative to the config file):\n"
        "  jar (required), icon (.ico or .png), stub, output, manifest (default true)\n"
        "  runtime_dir, min_version, max_version, working_dir, error_title, jvm_options, app_args: texts\n"
        "  process_alias, wait: flags (true, false, or a text stored as given)\n"
        "  [splash] on, timeout_fails: flags; image (.bmp or .png), close_title, timeout (1 to 900),\n"
        "           background (#rrggbb behind a PNG's transparency, default #ffffff)\n"
        "  [sign] pkcs12 or cert and key, password_env or password_file, timestamp, name, url; or command:\n"
        "         sign the launcher in the same run (tovemira sign --help)\n"
        "  [runtime] search: \"all\" (default: every known installer's registry keys and JAVA_HOME,\n"
        "    versions compared as numbers) or \"legacy\" (the two JavaSoft keys, byte order)\n"
        "  [version] file_version, product_version, product_name, company, description, copyright\n"
        "A text is stored exactly as given: an empty text stays present.");

    InspectArgs inspect;
    CLI::App *inspectCommand = app.add_subcommand("inspect", "Show what a launcher file holds");
    inspectCommand->add_option("FILE", inspect.file, "the launcher file")->required();
    inspectCommand->add_flag("--json", inspect.json, "print JSON");
    inspectCommand->add_flag("--check", inspect.check, "also check it, as `check` does");

    InspectArgs check;
    CLI::App *checkCommand = app.add_subcommand("check", "List what would stop a launcher file from working");
    checkCommand->add_option("FILE", check.file, "the launcher file")->required();
    checkCommand->add_flag("--json", check.json, "print the whole inspection as JSON, with the findings");

    SignArgs sign;
    CLI::App *signCommand = app.add_subcommand(
        "sign", "Sign a launcher so that the signature verifies and its archive still opens");
    signCommand->add_option("LAUNCHER", sign.launcher, "the launcher file")->required();
    signCommand->add_option("-o,--output", sign.output, "the signed launcher (default: sign LAUNCHER in place)");
    AddSignerOptions(signCommand, sign.signer);

    if (argc > 1 && argv[1][0] != '-' && !IsCommand(argv[1]))
        return UsageError(std::string("unknown command \"") + argv[1] + "\"; the commands are wrap, inspect, check and sign");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::string what = e.what();
        if (argc < 2) what = "no command given; the commands are wrap, inspect, check and sign";
        return UsageError(what);
    }
    if (*wrapCommand) return RunWrap(wrap, argv[0]);
    if (*inspectCommand) return RunInspect(inspect, true);
    if (*signCommand) return RunSign(sign);
    return RunInspect(check, false);
}
