// The command-line options of `tovemira sign` that choose the signer.
#ifndef TOVEMIRA_TOOLS_SIGN_OPTIONS_H
#define TOVEMIRA_TOOLS_SIGN_OPTIONS_H

#include "tools/sign/signer.h"

#include <CLI/CLI.hpp>

namespace tovemira {

// An empty value names nothing: it is refused, not taken as left out (an
// empty -o would otherwise sign in place).
inline const CLI::Validator NAMES_SOMETHING(
    [](std::string &value) {
        return value.empty() ? std::string("an empty value names nothing; give one, or leave the option out")
                             : std::string();
    },
    "", "");

// Whole seconds within the signer's bounds; the message never repeats the
// value, which a mistyped command line may have taken from elsewhere.
inline const CLI::Validator WHOLE_SECONDS(
    [](std::string &value) {
        int64_t seconds = 0;
        bool whole = ParseTimeoutSeconds(value, &seconds);
        return whole && seconds >= SIGNER_TIMEOUT_MIN && seconds <= SIGNER_TIMEOUT_MAX
                   ? std::string()
                   : "takes whole seconds from " + std::to_string(SIGNER_TIMEOUT_MIN) + " to " +
                         std::to_string(SIGNER_TIMEOUT_MAX) + ", written in digits (600 for ten minutes)";
    },
    "", "");

inline void AddSignerOptions(CLI::App *command, SignerChoice &s) {
    command->add_option("--pkcs12", s.pkcs12, "osslsigncode: the PKCS#12 file with the certificate and the key")
        ->check(NAMES_SOMETHING);
    command->add_option("--cert", s.cert, "osslsigncode: the certificate file (PEM or DER), with --key")
        ->check(NAMES_SOMETHING);
    command->add_option("--key", s.key, "osslsigncode: the private key file, with --cert")
        ->check(NAMES_SOMETHING);
    command->add_option("--password-env", s.passwordEnv, "the environment variable holding the key's password")
        ->check(NAMES_SOMETHING);
    command->add_option("--password-file", s.passwordFile, "the file whose first line is the key's password")
        ->check(NAMES_SOMETHING);
    command->add_option("--timestamp", s.timestamp, "osslsigncode: the RFC 3161 time-stamp server URL");
    command->add_option("--name", s.name, "osslsigncode: the description Windows shows for the program");
    command->add_option("--url", s.url, "osslsigncode: the URL Windows shows for the program");
    command->add_option("--timeout", s.timeoutSeconds,
                        "seconds the signer may take before it is stopped with all it started (default " +
                            std::to_string(SIGNER_TIMEOUT_DEFAULT) + ")")
        ->type_name("SECONDS")
        ->check(WHOLE_SECONDS);
    command->add_option("--command", s.command,
                        "any other signer: its command line with {in} and {out} (or {in} alone to sign in place)")
        ->check(NAMES_SOMETHING);
    command->footer(
        "The password is never taken from the command line: name an environment variable or a file.\n"
        "--command is run without a shell. It is split into words as a POSIX shell would split it: blanks\n"
        "separate words; '...' keeps its text literally; \"...\" keeps its text but for \\ before $ ` \" \\;\n"
        "a backslash elsewhere keeps the next character. Nothing is expanded ($VAR, *, ~ and | are plain\n"
        "characters). {in} and {out} are replaced inside the words by the files' paths.\n"
        "Example: --command \"signtool sign /fd sha256 /tr http://ts.example /td sha256 /a {in}\"");
}

}  // namespace tovemira

#endif
