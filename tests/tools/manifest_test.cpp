// The manifest the packager stores, and what inspect reads from one.
#include "tools/pe/manifest.h"

#include <gtest/gtest.h>

namespace {

using namespace tovemira;

// Checks the built-in manifest by searching for exact substrings, so attribute order, quoting and
// spacing count as well as the values. It then passes the same text, a foreign manifest and an
// empty view through SummariseManifest, which has to tell the packager's own from the foreign one.
TEST(Manifest, AsksForNoElevationAndNamesVistaTo11) {
    const std::string &m = DefaultManifest();
    EXPECT_NE(m.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
    for (const char *id : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                           "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                           "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        EXPECT_NE(m.find(std::string("<supportedOS Id=\"{") + id + "}\"/>"), std::string::npos) << id;
    ManifestSummary own = SummariseManifest(ByteView(reinterpret_cast<const uint8_t *>(m.data()), m.size()));
    EXPECT_TRUE(own.packagerDefault);
    EXPECT_EQ(own.executionLevel, "asInvoker");
    // Single quotes here, double quotes in the default: the level has to be read from both.
    std::string other = "<assembly><requestedExecutionLevel level='requireAdministrator'/></assembly>";
    ManifestSummary theirs = SummariseManifest(ByteView(reinterpret_cast<const uint8_t *>(other.data()), other.size()));
    EXPECT_FALSE(theirs.packagerDefault);
    EXPECT_EQ(theirs.executionLevel, "requireAdministrator");
    // Empty input gives an empty level, not an exception.
    EXPECT_EQ(SummariseManifest(ByteView()).executionLevel, "");
}

// unicode = true adds the UTF-8 code page in the manifest's one
// windowsSettings element; inspect reads it back and still knows the
// manifest as the packager's own.
TEST(Manifest, TheUtf8CodePageIsOneWindowsSettingsElement) {
    EXPECT_EQ(ApplicationManifest({}), DefaultManifest());
    ManifestFeatures features;
    features.utf8CodePage = true;
    std::string m = ApplicationManifest(features);
    const std::string element = "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
                                "UTF-8</activeCodePage>";
    EXPECT_NE(m.find(element), std::string::npos);
    size_t settings = m.find("<windowsSettings>");
    ASSERT_NE(settings, std::string::npos);
    EXPECT_EQ(m.find("<windowsSettings>", settings + 1), std::string::npos) << "one element only";
    EXPECT_LT(m.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">"), settings);
    EXPECT_EQ(m.substr(m.size() - 13), "</assembly>\r\n");
    EXPECT_EQ(m.substr(0, m.find("  <application xmlns=\"urn")), DefaultManifest().substr(0, DefaultManifest().size() - 13))
        << "the default manifest's elements come first, unchanged";

    ManifestSummary own = SummariseManifest(ByteView(reinterpret_cast<const uint8_t *>(m.data()), m.size()));
    EXPECT_TRUE(own.packagerDefault);
    EXPECT_EQ(own.activeCodePage, "UTF-8");
    EXPECT_EQ(own.executionLevel, "asInvoker");
    EXPECT_EQ(SummariseManifest(ByteView(reinterpret_cast<const uint8_t *>(DefaultManifest().data()),
                                         DefaultManifest().size())).activeCodePage, "");

    std::string other = "<assembly><activeCodePage> Legacy </activeCodePage></assembly>";
    ManifestSummary theirs = SummariseManifest(ByteView(reinterpret_cast<const uint8_t *>(other.data()), other.size()));
    EXPECT_EQ(theirs.activeCodePage, "Legacy");
    EXPECT_FALSE(theirs.packagerDefault);
}

// In-process the launcher's manifest is the application's: it asks for
// visual styles as the runtime's javaw.exe does, and leaves the DPI
// awareness to the launcher (Java 8 must stay unaware). inspect reads both.
TEST(Manifest, DependsOnCommonControls6AndDeclaresNoDpiAwareness) {
    const std::string &m = DefaultManifest();
    EXPECT_NE(m.find("<assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" "
                     "version=\"6.0.0.0\"\r\n        processorArchitecture=\"*\" "
                     "publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>"),
              std::string::npos);
    EXPECT_EQ(m.find("dpiAware"), std::string::npos);
    ManifestSummary own = SummariseManifest(ByteView(reinterpret_cast<const uint8_t *>(m.data()), m.size()));
    EXPECT_TRUE(own.commonControls6);
    EXPECT_EQ(own.dpiAware, "");
    std::string java = "<assembly><asmv3:application><asmv3:windowsSettings>"
                       "<dpiAware xmlns=\"x\">true/PM</dpiAware>"
                       "<ws2:dpiAwareness> PerMonitorV2 </ws2:dpiAwareness>"
                       "</asmv3:windowsSettings></asmv3:application></assembly>";
    ManifestSummary theirs = SummariseManifest(ByteView(reinterpret_cast<const uint8_t *>(java.data()), java.size()));
    EXPECT_FALSE(theirs.commonControls6);
    EXPECT_EQ(theirs.dpiAware, "true/PM");
    EXPECT_EQ(theirs.dpiAwareness, "PerMonitorV2");
    std::string plain = "<assembly><dpiAware>true</dpiAware></assembly>";
    EXPECT_EQ(SummariseManifest(ByteView(reinterpret_cast<const uint8_t *>(plain.data()), plain.size())).dpiAware,
              "true");
}

}  // namespace
