// The commented starter config `tovemira init` writes for a JAR.
#ifndef TOVEMIRA_TOOLS_STARTER_CONFIG_H
#define TOVEMIRA_TOOLS_STARTER_CONFIG_H

#include <optional>
#include <string>

namespace tovemira {

// The application's name as a user would read it, from the JAR's Main-Class
// ("com.acme.editor.Main" -> "Editor", "com.acme.PhotoViewer" ->
// "PhotoViewer"), else from the JAR's file name without a version
// ("photo-viewer-2.1" -> "Photo-viewer"). Never empty; always a text that
// a launcher can store as a title and a file name can hold on Windows (at
// most 64 characters, never a device's name such as CON).
std::string SuggestedName(const std::optional<std::string> &mainClass, const std::string &jarStem);

// The config text: `jar` as given (relative to the config's directory), the
// output and the message title named after `name`, the launch properties a
// first launcher needs, and every other key commented out with what it does.
std::string StarterConfig(const std::string &jar, const std::optional<std::string> &mainClass,
                          const std::string &name);

}  // namespace tovemira

#endif
