// The command-line options of `tovemira sign` that choose the signer.
#ifndef TOVEMIRA_TOOLS_SIGN_OPTIONS_H
#define TOVEMIRA_TOOLS_SIGN_OPTIONS_H

#include "tools/sign/signer.h"

#include <CLI/CLI.hpp>

namespace tovemira {

// Binds the signer options to the fields of `s`: the parser writes through these references when
// it runs, so `s` must outlive the parse, and an option not given leaves its field's default.
// Which options go together is not checked here but by CheckSigner().
inline void AddSignerOptions(CLI::App *command, SignerChoice &s) {
    command->add_option("--pkcs12", s.pkcs12, "osslsigncode: the PKCS#12 file with the certificate and the key");
    command->add_option("--cert", s.cert, "osslsigncode: the certificate file (PEM or DER), with --key");
    command->add_option("--key", s.key, "osslsigncode: the private key file, with --cert");
    // Stores the variable's name, not its value. InConfigWords() turns these option spellings into
    // config keys, so a renamed option must be changed there too.
    command->add_option("--password-env", s.passwordEnv, "the environment variable holding the key's password");
    command->add_option("--password-file", s.passwordFile, "the file whose first line is the key's password");
    command->add_option("--timestamp", s.timestamp, "osslsigncode: the RFC 3161 time-stamp server URL");
    command->add_option("--name", s.name, "osslsigncode: the description Windows shows for the program");
    command->add_option("--url", s.url, "osslsigncode: the URL Windows shows for the program");
    // A value outside 1 to 86400 is refused during parsing; without the option the field keeps its
    // 300.
    command->add_option("--timeout", s.timeoutSeconds,
                        "seconds the signer may take before it is stopped with all it started (default " +
                            std::to_string(SIGNER_TIMEOUT_DEFAULT) + ")")
        ->type_name("SECONDS")
        ->check(CLI::Range(SIGNER_TIMEOUT_MIN, SIGNER_TIMEOUT_MAX));
    command->add_option("--command", s.command,
                        "any other signer: its command line with {in} and {out} (or {in} alone to sign in place)");
    // This help repeats the rules of SplitCommandWords(), so a change to the splitting must be
    // made here as well.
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
