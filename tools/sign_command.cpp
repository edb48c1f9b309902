#include "tools/sign_command.h"

#include "tools/base/file_io.h"
#include "tools/sign/signing.h"
#include "tools/wrap.h"

#include <cstring>
#include <sstream>

namespace tovemira {

namespace fs = std::filesystem;

void SignAndReport(const fs::path &input, const fs::path &output, const SignerChoice &signer, std::ostream &out) {
    // The launcher is judged as the input it is first: signed in place, it
    // is also the output, and a FIFO there is no output's fault.
    { FileContent launcher(input); }
    SignResult result = SignLauncher(input, output, signer);
    for (const std::string &n : result.notes) out << "tovemira: " << n << "\n";
    out << "tovemira: signed " << PathText(result.output) << " (" << result.size << " bytes, signature "
        << result.tableSize << " bytes, " << result.signerRuns << " signer runs)\n";
}

namespace {

// A message about the signer's options in the words of the config: the
// option names become the [sign] keys.
std::string InConfigWords(std::string text) {
    const std::pair<const char *, const char *> names[] = {
        {"--password-env", "password_env"}, {"--password-file", "password_file"}, {"--pkcs12", "pkcs12"},
        {"--cert", "cert"}, {"--key", "key"}, {"--timestamp", "timestamp"}, {"--name", "name"}, {"--url", "url"},
        {"--command", "command"}};
    for (const auto &[option, key] : names)
        for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at))
            text.replace(at, strlen(option), key);
    return text;
}

// CheckSigner() for the [sign] section: a choice that contradicts itself is
// a fault of the config, named with its file and line.
void CheckSignSection(const WrapConfig &config) {
    try {
        CheckSigner(*config.sign);
    } catch (const SignerChoiceError &e) {
        std::string place = config.signLine == 0 ? std::string("--set sign")
                                                 : (config.path.empty() ? std::string("config") : PathText(config.path)) +
                                                       ": line " + std::to_string(config.signLine) + ": [sign]";
        throw FormatError(place + ": " + InConfigWords(e.what()) + ". Mend the [sign] section");
    }
}

}  // namespace

void WrapAndSign(const WrapConfig &config, const fs::path &stub, const fs::path &output, std::ostream &out,
                 std::ostream &err) {
    CheckSignSection(config);
    RefuseOverwritingInputs(config, stub, output);
    RefuseOverwritingSignerInputs(*config.sign, output);
    ScratchDirectory scratch;
    WrapResult wrapped = WrapLauncher(config, stub, scratch.File(output.filename()));
    for (const std::string &w : wrapped.warnings) err << "tovemira: warning: " << w << "\n";
    // Said only once the signed launcher is there: a failed signing leaves
    // no launcher, built or not.
    std::ostringstream report;
    report << "tovemira: built the launcher (image " << wrapped.imageSize << " bytes, archive " << wrapped.archiveSize
           << " bytes)\n";
    SignAndReport(wrapped.output, output, *config.sign, report);
    out << report.str();
}

}  // namespace tovemira
