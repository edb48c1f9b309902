// `tovemira sign` and the signing step of `tovemira wrap`, with what they
// print. Failures are thrown as SignError, FormatError or FileError.
#ifndef TOVEMIRA_TOOLS_SIGN_COMMAND_H
#define TOVEMIRA_TOOLS_SIGN_COMMAND_H

#include "tools/config/wrap_config.h"
#include "tools/sign/signer.h"

#include <filesystem>
#include <ostream>

namespace tovemira {

// Signs `input` into `output` and prints what was done to `out`.
void SignAndReport(const std::filesystem::path &input, const std::filesystem::path &output,
                   const SignerChoice &signer, std::ostream &out);

// wrap with a [sign] section: the unsigned launcher only ever exists in a
// scratch directory, so `output` appears signed or not at all. Warnings go
// to `err`.
void WrapAndSign(const WrapConfig &config, const std::filesystem::path &stub, const std::filesystem::path &output,
                 std::ostream &out, std::ostream &err);

}  // namespace tovemira

#endif
