// The Windows side of process_run.h: CreateProcessW with a command line
// quoted as the C runtime splits it, in a job object that ends with it.
#if defined(_WIN32)

#include "tools/base/process_run.h"

#include "tools/base/file_io.h"

#include <windows.h>

namespace tovemira {

namespace {

std::wstring Wide(const std::string &utf8) {
    if (utf8.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

// One argument quoted so that the C runtime's argument splitting gives it
// back unchanged: backslashes count only before a quote.
std::wstring QuotedArgument(const std::wstring &arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

std::string ErrorText(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "not found (is it installed and on the PATH?)";
    return "cannot be started (Windows error " + std::to_string(error) + ")";
}

// The output pipe, read to its end on a thread of its own while the
// program is waited for.
struct OutputReader {
    HANDLE pipe;
    std::string output;
};

DWORD WINAPI ReadToEnd(void *context) {
    OutputReader *reader = static_cast<OutputReader *>(context);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reader->pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        reader->output.append(buffer, got);
        if (reader->output.size() > OUTPUT_KEPT) reader->output.erase(0, reader->output.size() - OUTPUT_KEPT);
    }
    return 0;
}

// A job that ends every process in it when its last handle closes: on
// TerminateJobObject, and when tovemira itself ends, however it ends.
HANDLE KillingJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string> &words, const std::string &input, int timeoutSeconds) {
    ProcessResult result;
    std::wstring commandLine;
    for (const std::string &w : words) commandLine += (commandLine.empty() ? L"" : L" ") + QuotedArgument(Wide(w));

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, DWORD(input.size() + 4096))) {
        result.startError = ErrorText(GetLastError());
        return result;
    }
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
        result.startError = ErrorText(GetLastError());
        CloseHandle(inRead);
        CloseHandle(inWrite);
        return result;
    }
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = outWrite;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    DWORD startFailure = started ? 0 : GetLastError();
    CloseHandle(inRead);
    CloseHandle(outWrite);
    if (!started) {
        CloseHandle(inWrite);
        CloseHandle(outRead);
        result.startError = ErrorText(startFailure);
        return result;
    }
    result.started = true;
    HANDLE job = KillingJob();
    if (job) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    DWORD written = 0;
    if (!input.empty()) WriteFile(inWrite, input.data(), DWORD(input.size()), &written, nullptr);
    CloseHandle(inWrite);
    OutputReader reader{outRead, {}};
    HANDLE thread = CreateThread(nullptr, 0, ReadToEnd, &reader, 0, nullptr);
    if (!thread) ReadToEnd(&reader);
    DWORD limit = timeoutSeconds > 0 ? DWORD(timeoutSeconds) * 1000 : INFINITE;
    if (WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
        result.timedOut = true;
        if (!job) TerminateProcess(process.hProcess, 1);
    }
    // Whatever is left in the job (the program at the time limit, or what it
    // started and left running) ends now, and with it its hold on the pipe.
    if (job) TerminateJobObject(job, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    if (thread) {
        if (WaitForSingleObject(thread, 2000) == WAIT_TIMEOUT) {
            CancelSynchronousIo(thread);   // held by something outside the job
            WaitForSingleObject(thread, INFINITE);
        }
        CloseHandle(thread);
    }
    CloseHandle(outRead);
    result.output = std::move(reader.output);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exitCode = result.timedOut ? -1 : int(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (job) CloseHandle(job);
    return result;
}

}  // namespace tovemira

#endif
