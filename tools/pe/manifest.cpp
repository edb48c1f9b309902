#include "tools/pe/manifest.h"

#include <algorithm>
#include <cstring>

namespace tovemira {

namespace {

const char *const EXECUTION_LEVELS[] = {"asInvoker", "highestAvailable", "requireAdministrator"};

// The text of the first element `name` (with or without a namespace
// prefix and attributes), blanks around it dropped; empty when there is none.
std::string ElementText(const std::string &text, const std::string &name) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        size_t after = at + name.size();
        if (at == 0 || (text[at - 1] != '<' && text[at - 1] != ':') || after >= text.size() ||
            std::string(" \t\r\n>").find(text[after]) == std::string::npos)
            continue;
        size_t open = text.find('>', after);
        if (open == std::string::npos || text[open - 1] == '/') return "";
        size_t end = text.find('<', open + 1);
        if (end == std::string::npos) return "";
        size_t first = text.find_first_not_of(" \t\r\n", open + 1);
        size_t last = text.find_last_not_of(" \t\r\n", end - 1);
        return first >= end ? "" : text.substr(first, last + 1 - first);
    }
    return "";
}

}  // namespace

const std::string &DefaultManifest() {
    static const std::string manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
        "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
        "    <security>\r\n"
        "      <requestedPrivileges>\r\n"
        "        <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\r\n"
        "      </requestedPrivileges>\r\n"
        "    </security>\r\n"
        "  </trustInfo>\r\n"
        // Visual styles for the dialogs of an application run in-process,
        // as the runtime's own javaw.exe asks for them.
        "  <dependency>\r\n"
        "    <dependentAssembly>\r\n"
        "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"\r\n"
        "        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\r\n"
        "    </dependentAssembly>\r\n"
        "  </dependency>\r\n"
        "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\r\n"
        "    <application>\r\n"
        "      <!-- Windows Vista -->\r\n"
        "      <supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>\r\n"
        "      <!-- Windows 7 -->\r\n"
        "      <supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\r\n"
        "      <!-- Windows 8 -->\r\n"
        "      <supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>\r\n"
        "      <!-- Windows 8.1 -->\r\n"
        "      <supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\r\n"
        "      <!-- Windows 10 and 11 -->\r\n"
        "      <supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\r\n"
        "    </application>\r\n"
        "  </compatibility>\r\n"
        "</assembly>\r\n";
    return manifest;
}

std::string ApplicationManifest(const ManifestFeatures &features) {
    std::string settings;
    if (features.utf8CodePage)
        settings += "      <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8"
                    "</activeCodePage>\r\n";
    std::string manifest = DefaultManifest();
    if (settings.empty()) return manifest;
    const std::string end = "</assembly>\r\n";
    manifest.insert(manifest.size() - end.size(),
                    "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
                    "    <windowsSettings>\r\n" +
                        settings +
                        "    </windowsSettings>\r\n"
                        "  </application>\r\n");
    return manifest;
}

ManifestSummary SummariseManifest(ByteView data) {
    ManifestSummary summary;
    summary.size = uint32_t(data.size);
    std::string text(reinterpret_cast<const char *>(data.data), data.size);
    summary.activeCodePage = ElementText(text, "activeCodePage");
    ManifestFeatures declared;
    declared.utf8CodePage = summary.activeCodePage == "UTF-8";
    summary.packagerDefault = text == ApplicationManifest(declared);
    summary.commonControls6 = text.find("Microsoft.Windows.Common-Controls") != std::string::npos;
    summary.dpiAware = ElementText(text, "dpiAware");
    summary.dpiAwareness = ElementText(text, "dpiAwareness");
    size_t element = text.find("requestedExecutionLevel");
    size_t level = element == std::string::npos ? element : text.find("level=", element + 23);
    if (level == std::string::npos || level + 7 > text.size()) return summary;
    std::string value = text.substr(level + 7, text.find_first_of("\"'", level + 7) - (level + 7));
    if (std::find(std::begin(EXECUTION_LEVELS), std::end(EXECUTION_LEVELS), value) != std::end(EXECUTION_LEVELS))
        summary.executionLevel = value;
    return summary;
}

}  // namespace tovemira
