/*
 * Checks the choice of a signer, builds its command line and runs it as a process on one file.
 * CheckSigner has to come before RunSigner, which takes the first word of the command as the
 * signer's name and expects {in} to be there. Both get the password through Password, which keeps
 * it in the SignerChoice after the first read. The words come either from the osslsigncode options
 * or from SplitCommandWords with the placeholders filled in.
 */
#include "tools/sign/signer.h"

#include "tools/base/file_io.h"
#include "tools/base/process_run.h"

#include <cstdlib>

namespace tovemira {

namespace fs = std::filesystem;

namespace {

const char *IN_PLACEHOLDER = "{in}";
const char *OUT_PLACEHOLDER = "{out}";
const size_t OUTPUT_SHOWN = 2000;   // the tail of a failing signer's output we show

// The characters a backslash escapes inside double quotes.
bool EscapableInDoubleQuotes(char c) { return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n'; }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The search goes on behind the inserted text, so a replacement that holds `what` itself is not
// replaced again and the loop ends. An empty `what` would match at every position; ShownOutput
// passes one when there is no password.
void ReplaceAll(std::string &text, const std::string &what, const std::string &with) {
    if (what.empty()) return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// True for a text that can name an environment variable: a letter or '_',
// then letters, digits and '_'.
bool VariableName(const std::string &name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

// The password file read whole. Its path is named in a message only when
// something is there: a path that names nothing may be the password itself,
// given by mistake ("--password-file $PASSWORD").
Bytes ReadPasswordFile(const std::string &path) {
    fs::path file = fs::u8path(path);
    std::error_code ec;
    // symlink_status does not follow a link, so a link whose target is gone counts as something
    // there and goes on to ReadWholeFile.
    if (!fs::exists(fs::symlink_status(file, ec)))
        throw FileError("the password file given names no file (the path is not shown: it may be the password "
                        "itself, given by mistake). Give the path of the file whose first line is the password");
    return ReadWholeFile(file, TEXT_INPUT_LIMIT, "password file");
}

// The password from its source, without a line end; empty when none is named.
std::string ReadPassword(const SignerChoice &c) {
    if (!c.passwordEnv.empty()) {
        // Tested before the lookup, because the message for an unset variable below repeats the
        // name.
        if (!VariableName(c.passwordEnv))
            throw SignerChoiceError("--password-env takes the name of an environment variable, such as "
                                    "SIGN_PASSWORD, not a password (what was given is no such name, and is not shown)");
        const char *value = std::getenv(c.passwordEnv.c_str());
        if (!value) throw SignError("the password variable " + c.passwordEnv + " is not set");
        return value;
    }
    if (c.passwordFile.empty()) return std::string();
    Bytes bytes = ReadPasswordFile(c.passwordFile);
    std::string text(bytes.begin(), bytes.end());
    // Only the line end is cut off, of either kind: "secret\r\nnote" gives "secret", while blanks
    // around the password stay part of it.
    size_t eol = text.find_first_of("\r\n");
    return eol == std::string::npos ? text : text.substr(0, eol);
}

// The password, read once: later calls give the text the first one read
// (a signer runs two or more times, and a password file is not read again).
std::string Password(const SignerChoice &c) {
    // An optional rather than an empty string marks what was read, so an empty password is not
    // fetched again.
    if (!c.passwordRead) c.passwordRead = ReadPassword(c);
    return *c.passwordRead;
}

void NeedFile(const std::string &path, const char *what) {
    std::error_code ec;
    fs::path p = fs::u8path(path);
    // Links are followed here. The error code overload keeps a failing lookup from throwing a
    // filesystem exception, so the user gets the message below.
    if (!fs::is_regular_file(p, ec))
        throw FileError(path + ": " + (fs::exists(p, ec) ? "is not a file" : "no such file") + " (the " + what +
                        "). Give the " + what + " to sign with");
}

std::vector<std::string> OsslsigncodeWords(const SignerChoice &c, const fs::path &in, const fs::path &out,
                                           bool withPassword) {
    // An option left empty adds no words at all, so osslsigncode never sees a flag without its
    // value.
    std::vector<std::string> w = {c.program, "sign"};
    if (!c.pkcs12.empty()) w.insert(w.end(), {"-pkcs12", c.pkcs12});
    if (!c.cert.empty()) w.insert(w.end(), {"-certs", c.cert});
    if (!c.key.empty()) w.insert(w.end(), {"-key", c.key});
    if (withPassword) w.insert(w.end(), {"-readpass", "-"});  // read from our pipe, never argv
    if (!c.name.empty()) w.insert(w.end(), {"-n", c.name});
    if (!c.url.empty()) w.insert(w.end(), {"-i", c.url});
    if (!c.timestamp.empty()) w.insert(w.end(), {"-ts", c.timestamp});
    w.insert(w.end(), {"-in", PathText(in), "-out", PathText(out)});
    return w;
}

std::vector<std::string> CommandWords(const SignerChoice &c, const fs::path &in, const fs::path &out) {
    // Split first, filled in afterwards: a path with blanks or quotes stays one word. With {in}
    // standing for "/tmp/a b.exe", the command "sign {in}" still gives two words.
    std::vector<std::string> words = SplitCommandWords(c.command);
    for (std::string &w : words) {
        ReplaceAll(w, IN_PLACEHOLDER, PathText(in));
        ReplaceAll(w, OUT_PLACEHOLDER, PathText(out));
    }
    return words;
}

std::string ShownOutput(std::string output, const std::string &password) {
    // Blotted out before the text is shortened. The other way round, the cut could fall inside the
    // password and leave a remainder that no longer matches.
    ReplaceAll(output, password, "********");
    while (!output.empty() && Blank(output.back())) output.pop_back();
    // The end is kept, not the beginning: 5,000 bytes of output become "..." and the last 2,000.
    if (output.size() > OUTPUT_SHOWN) output = "..." + output.substr(output.size() - OUTPUT_SHOWN);
    return output.empty() ? std::string(" (it printed nothing)") : ":\n" + output;
}

}  // namespace

std::vector<std::string> SplitCommandWords(const std::string &line) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word: a '' b gives three words, while a run of blanks
    // adds none.
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (Blank(c)) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the quote is looked at, and not cleared at its end, so pieces that touch make
        // one word: a'b c'd becomes "ab cd".
        inWord = true;
        if (c == '\'') {
            size_t close = line.find('\'', i + 1);
            if (close == std::string::npos) throw SignerChoiceError("the command has an unterminated ' quote");
            word += line.substr(i + 1, close - i - 1);
            // Left on the closing quote; the loop's own step moves past it.
            i = close;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) throw SignerChoiceError("the command has an unterminated \" quote");
                if (line[i] == '"') break;
                // Before any other character the backslash stays: "C:\dir" keeps it, while "\$5"
                // becomes $5.
                if (line[i] == '\\' && i + 1 < line.size() && EscapableInDoubleQuotes(line[i + 1])) ++i;
                word += line[i];
            }
        } else if (c == '\\') {
            if (++i >= line.size()) throw SignerChoiceError("the command ends with a lone backslash");
            if (line[i] != '\n') word += line[i];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

bool ParseTimeoutSeconds(const std::string &text, int64_t *seconds) {
    // Nine digits at most keep std::stoll from overflowing, and a sign or blank is refused as a
    // non-digit. The value is not held against SIGNER_TIMEOUT_MIN and SIGNER_TIMEOUT_MAX: "0"
    // gives true. On false `seconds` is left as it was.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *seconds = std::stoll(text);
    return true;
}

void CheckSigner(const SignerChoice &c) {
    if (!c.command.empty()) {
        if (!c.pkcs12.empty() || !c.cert.empty() || !c.key.empty() || !c.timestamp.empty() || !c.name.empty() ||
            !c.url.empty() || !c.passwordEnv.empty() || !c.passwordFile.empty())
            throw SignerChoiceError("--command takes the signer's whole command line; give it no --pkcs12, --cert, --key, "
                            "--timestamp, --name, --url or password option");
        std::vector<std::string> words = SplitCommandWords(c.command);
        // A command of blanks alone is not an empty string and gets this far, but has no word that
        // RunSigner could start.
        if (words.empty()) throw SignerChoiceError("the signing command is empty");
        if (c.command.find(IN_PLACEHOLDER) == std::string::npos)
            throw SignerChoiceError("the signing command must name the file to sign as {in} (and the signed file as {out} "
                            "when the signer does not sign in place)");
        return;
    }
    // The two sides are equal in just two cases: nothing is given (true and true), or a PKCS#12
    // file comes together with a certificate or key (false and false). The message tells them
    // apart by pkcs12.
    if (c.pkcs12.empty() == (c.cert.empty() && c.key.empty()))
        throw SignerChoiceError(c.pkcs12.empty() ? "no signer: give --pkcs12 FILE, or --cert FILE and --key FILE, or --command"
                                         : "give either --pkcs12 or --cert and --key, not both");
    // At least one of cert and key is set by now, so exactly one is missing here.
    if (c.pkcs12.empty() && (c.cert.empty() || c.key.empty()))
        throw SignerChoiceError(c.cert.empty() ? "--key needs --cert (the certificate file)" : "--cert needs --key (the private key file)");
    if (!c.passwordEnv.empty() && !c.passwordFile.empty())
        throw SignerChoiceError("give the password either by --password-env or by --password-file, not both");
    if (!c.pkcs12.empty()) NeedFile(c.pkcs12, "PKCS#12 file");
    if (!c.cert.empty()) NeedFile(c.cert, "certificate");
    if (!c.key.empty()) NeedFile(c.key, "private key");
    // Read before any signing starts, so an unset variable or missing file stops the work early;
    // RunSigner then uses the text kept here.
    Password(c);  // the source exists
}

void RefuseOverwritingSignerInputs(const SignerChoice &c, const fs::path &output) {
    const std::pair<const char *, const std::string *> inputs[] = {
        {"PKCS#12 file", &c.pkcs12}, {"certificate", &c.cert}, {"private key", &c.key}, {"password file", &c.passwordFile}};
    // Options left empty are skipped. With --command they are all empty once CheckSigner has
    // passed, so nothing is compared then.
    for (const auto &[what, path] : inputs)
        if (!path->empty() && SameFile(fs::u8path(*path), output))
            throw FileError(PathText(output) + ": the output would overwrite the " + what +
                            ". Choose another output with -o");
}

void RunSigner(const SignerChoice &c, const fs::path &given, const fs::path &out) {
    // A command without {out} signs its {in} in place: hand it a copy at `out`.
    bool inPlace = !c.command.empty() && c.command.find(OUT_PLACEHOLDER) == std::string::npos;
    fs::path in = given;
    // The signer then writes over the copy, and `given` stays as it was for the caller to compare
    // with.
    if (inPlace) {
        std::error_code ec;
        fs::copy_file(given, out, fs::copy_options::overwrite_existing, ec);
        if (ec) throw SignError(PathText(out) + ": cannot be written: " + ec.message());
        in = out;
    }
    std::string password = c.command.empty() ? Password(c) : std::string();
    // Decided by the source and not by the text: an empty password from a named source is still
    // sent, as a bare newline. With no source the signer gets neither -readpass nor input.
    bool withPassword = !c.passwordEnv.empty() || !c.passwordFile.empty();
    std::vector<std::string> words =
        c.command.empty() ? OsslsigncodeWords(c, in, out, withPassword) : CommandWords(c, in, out);
    ProcessResult run = RunProcess(words, withPassword ? password + "\n" : std::string(), c.timeoutSeconds);
    std::string name = words[0];
    // The order matters: a signer that never started has no exit status of its own, and one that
    // was stopped for its time should be reported as such and not as killed.
    if (!run.started) throw SignError("the signer " + name + " " + run.startError);
    if (run.timedOut)
        throw SignError("the signer " + name + " did not finish within " + std::to_string(c.timeoutSeconds) +
                        " seconds and was stopped, with everything it started. Give it more time with --timeout "
                        "SECONDS (timeout = under [sign]), or see why it waits" + ShownOutput(run.output, password));
    if (run.exitCode != 0)
        throw SignError("the signer " + name +
                        (run.exitCode < 0 ? " was killed" : " failed (exit status " + std::to_string(run.exitCode) + ")") +
                        ShownOutput(run.output, password));
    std::error_code ec;
    // For signing in place this proves little, as the copy is there from the start. A signer that
    // did nothing to it is found out by AppendedTableSize, which misses the certificate table.
    if (!fs::exists(out, ec) || fs::file_size(out, ec) == 0)
        throw SignError("the signer " + name + " exited 0 but wrote no signed file");
}

}  // namespace tovemira
