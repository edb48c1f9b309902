/* Asks Windows whether a file's Authenticode signature holds.
 *
 *     verify_trust.exe FILE RESULTFILE
 *
 * Calls WinVerifyTrust with the generic Authenticode policy, no user
 * interface and no revocation check, and writes one line to RESULTFILE:
 *     status=0x<the HRESULT, eight hex digits>
 * 0 is a trusted signature; TRUST_E_NOSIGNATURE (0x800b0100) no signature;
 * TRUST_E_BAD_DIGEST (0x80096010) a file changed after signing;
 * CERT_E_UNTRUSTEDROOT (0x800b0109) a sound signature by a certificate whose
 * root is not trusted (a self-made test certificate). Exit code 0 when the
 * result was written.
 */
#include <windows.h>
#include <softpub.h>
#include <stdio.h>
#include <wintrust.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: verify_trust FILE RESULTFILE\n");
        return 2;
    }
    WCHAR path[MAX_PATH + 1];
    if (!MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH + 1))
        return 2;
    WINTRUST_FILE_INFO file;
    ZeroMemory(&file, sizeof file);
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path;
    WINTRUST_DATA data;
    ZeroMemory(&data, sizeof data);
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG status = WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);

    FILE *out = fopen(argv[2], "wb");
    if (!out)
        return 2;
    fprintf(out, "status=0x%08lx\r\n", (unsigned long)status);
    return fclose(out) == 0 ? 0 : 2;
}
