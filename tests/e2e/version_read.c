/* Reads a file's version block back the way Explorer does, with
 * GetFileVersionInfoW and VerQueryValueW.
 *
 *     version_read.exe FILE OUTFILE
 *
 * OUTFILE gets "key=value" lines:
 *     size=<GetFileVersionInfoSizeW, 0 when the file has no version block>
 *     file=<a.b.c.d> product=<a.b.c.d>      (the fixed part)
 *     os=<hex> type=<hex>
 *     translation=<language hex4><code page hex4>   (each one listed)
 *     string.<Name>=<the value as UTF-8, hex-encoded>  (the first translation's table)
 * Exits 0 when the lines were written, 1 when the file has no version block,
 * 2 on a usage or output error.
 */
#include <windows.h>
#include <stdio.h>

static const wchar_t *const NAMES[] = {
    L"CompanyName", L"FileDescription", L"FileVersion", L"LegalCopyright", L"ProductName", L"ProductVersion",
};

static void WriteHexUtf8(FILE *out, const wchar_t *text)
{
    char utf8[8192];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    for (int i = 0; i + 1 < n; i++)
        fprintf(out, "%02x", (unsigned char)utf8[i]);
}

static void WriteNumber(FILE *out, const char *key, DWORD ms, DWORD ls)
{
    fprintf(out, "%s=%u.%u.%u.%u\n", key, (unsigned)HIWORD(ms), (unsigned)LOWORD(ms), (unsigned)HIWORD(ls),
            (unsigned)LOWORD(ls));
}

int wmain(int argc, wchar_t **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: version_read FILE OUTFILE\n");
        return 2;
    }
    FILE *out = _wfopen(argv[2], L"wb");
    if (!out)
        return 2;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(argv[1], &handle);
    fprintf(out, "size=%lu\n", (unsigned long)size);
    if (size == 0) {
        fclose(out);
        return 1;
    }
    void *block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
    if (!block || !GetFileVersionInfoW(argv[1], 0, size, block)) {
        fclose(out);
        return 1;
    }
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT length = 0;
    if (VerQueryValueW(block, L"\\", (void **)&fixed, &length) && fixed && length >= sizeof *fixed) {
        WriteNumber(out, "file", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        WriteNumber(out, "product", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
        fprintf(out, "os=%lx\ntype=%lx\n", (unsigned long)fixed->dwFileOS, (unsigned long)fixed->dwFileType);
    }
    WORD *translations = NULL;
    if (VerQueryValueW(block, L"\\VarFileInfo\\Translation", (void **)&translations, &length) && translations) {
        for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2)
            fprintf(out, "translation=%04x%04x\n", translations[i], translations[i + 1]);
        for (size_t k = 0; length >= 4 && k < sizeof NAMES / sizeof NAMES[0]; k++) {
            wchar_t query[128];
            wchar_t *value = NULL;
            UINT chars = 0;
            swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0], translations[1], NAMES[k]);
            if (!VerQueryValueW(block, query, (void **)&value, &chars) || !value)
                continue;
            fprintf(out, "string.%ls=", NAMES[k]);
            WriteHexUtf8(out, value);
            fprintf(out, "\n");
        }
    }
    fclose(out);
    return 0;
}
