#include "sign_command.h"

#include "file_io.h"
#include "sign.h"
#include "wrap.h"

namespace tovemira {

namespace fs = std::filesystem;

void SignAndReport(const fs::path &input, const fs::path &output, const SignerChoice &signer, std::ostream &out) {
    SignResult result = SignLauncher(input, output, signer);
    for (const std::string &n : result.notes) out << "tovemira: " << n << "\n";
    out << "tovemira: signed " << PathText(result.output) << " (" << result.size << " bytes, signature "
        << result.tableSize << " bytes, " << result.signerRuns << " signer runs)\n";
}

void WrapAndSign(const WrapConfig &config, const fs::path &stub, const fs::path &output, std::ostream &out,
                 std::ostream &err) {
    CheckSigner(*config.sign);
    RefuseOverwritingInputs(config, stub, output);
    ScratchDirectory scratch;
    WrapResult wrapped = WrapLauncher(config, stub, scratch.File(output.filename()));
    for (const std::string &w : wrapped.warnings) err << "tovemira: warning: " << w << "\n";
    out << "tovemira: built the launcher (image " << wrapped.imageSize << " bytes, archive " << wrapped.archiveSize
        << " bytes)\n";
    SignAndReport(wrapped.output, output, *config.sign, out);
}

}  // namespace tovemira
