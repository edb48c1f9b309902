// The program that signs a file: osslsigncode with the common options, or
// any other signer given as a command line with {in} and {out}.
#ifndef TOVEMIRA_TOOLS_SIGNER_H
#define TOVEMIRA_TOOLS_SIGNER_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovemira {

// A signer that is badly chosen, cannot run, fails or writes nothing. The
// message names the file or program at fault and the cause.
class SignError : public std::runtime_error {
public:
    explicit SignError(const std::string &message) : std::runtime_error(message) {}
};

// A signer chosen wrongly: options missing, contradicting or malformed.
class SignerChoiceError : public SignError {
public:
    explicit SignerChoiceError(const std::string &message) : SignError(message) {}
};

// How long a signer may run, in seconds, before it is stopped: a signer
// asking for a PIN on a console nobody watches, or waiting on a time-stamp
// server that never answers, would otherwise hold a release forever.
const int SIGNER_TIMEOUT_DEFAULT = 300;
const int SIGNER_TIMEOUT_MIN = 1;
const int SIGNER_TIMEOUT_MAX = 86400;

// Reads whole seconds ("300") into `seconds`; false for any other text.
bool ParseTimeoutSeconds(const std::string &text, int64_t *seconds);

struct SignerChoice {
    // osslsigncode: a PKCS#12 file, or a certificate and a key file.
    std::string pkcs12, cert, key;
    // Where the private key's password comes from (never the command line):
    // the name of an environment variable, or a file (its first line).
    std::string passwordEnv, passwordFile;
    std::string timestamp;     // an RFC 3161 time-stamp server URL
    std::string name, url;     // the description and URL shown by Windows
    std::string program = "osslsigncode";
    // Any other signer: a command line with {in} and {out}, or with {in}
    // alone for a signer that signs in place. Set: the fields above are not
    // used.
    std::string command;
    int timeoutSeconds = SIGNER_TIMEOUT_DEFAULT;
    // The password once read from its source (CheckSigner reads it).
    mutable std::optional<std::string> passwordRead;

    bool Given() const { return !command.empty() || !pkcs12.empty() || !cert.empty() || !key.empty(); }
};

// Splits a command line into words the way a POSIX shell does, without
// running one: blanks separate words; '...' keeps everything literally;
// "..." keeps everything but a backslash before $ ` " \ or a newline;
// elsewhere a backslash keeps the next character. Nothing is expanded:
// $VAR, *, ~, | and > are ordinary characters. Throws SignerChoiceError for
// an unterminated quote or a trailing backslash.
std::vector<std::string> SplitCommandWords(const std::string &line);

// Checks the choice before anything is signed: one kind of signer, the
// files it names readable, a password source that exists, a command with
// {in}. Throws SignerChoiceError for the options, FileError for a file
// that is missing, SignError for a password source that is not there.
void CheckSigner(const SignerChoice &choice);

// Throws FileError when `output` is the same file (by identity, whatever
// its name) as one that the signer reads: the PKCS#12 file, the
// certificate, the private key or the password file.
void RefuseOverwritingSignerInputs(const SignerChoice &choice, const std::filesystem::path &output);

// Signs `in` into `out`. A command without {out} signs in place: it gets a
// copy of `in` at `out` as its {in}. Throws SignError when the signer cannot be
// started, exits with a status other than 0 (its output, with any password
// blotted out, is in the message) or leaves `out` missing or empty.
void RunSigner(const SignerChoice &choice, const std::filesystem::path &in, const std::filesystem::path &out);

}  // namespace tovemira

#endif
