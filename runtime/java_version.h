// Java version texts read as numbers: "1.8.0_392", "11.0.2", "17.0.9+9",
// "21.0.1.12", "zulu-17". The wider runtime search orders candidates and
// tests the version window with these.
#ifndef TOVEMIRA_JAVA_VERSION_H
#define TOVEMIRA_JAVA_VERSION_H

#include <stdint.h>

// Most numbers a version keeps; a text with more is passed over.
const int JAVA_VERSION_PARTS = 6;

struct JavaVersion {
    uint32_t part[JAVA_VERSION_PARTS];   // the numbers, zero past `count`
    int32_t count;                       // 0: the text holds no usable version
};

// Reads `text`: skips what stands before its first digit ("zulu-17" is
// 17), then takes numbers separated by '.', '_', '+' or '-' up to the first
// other character. The legacy form "1.x" with x below 9 drops its leading 1
// ("1.8.0_392" is 8.0.392, "1.8" is 8). Returns 1 with `version` filled;
// 0 with count 0 when the text holds no number, a number of more than nine
// digits, or more than JAVA_VERSION_PARTS numbers.
int ParseJavaVersion(const char *text, JavaVersion *version);

// Compares the first `parts` numbers of a and b (missing numbers count as
// 0): negative, 0 or positive as a orders before, with or after b.
int CompareJavaVersions(const JavaVersion *a, const JavaVersion *b, int parts);

// 1 when `version` lies inside the window: at least `floor`, and at most
// `ceiling` compared on as many numbers as the ceiling has (a ceiling "17"
// admits every 17.x). A floor or ceiling with count 0 sets no bound.
int JavaVersionInWindow(const JavaVersion *version, const JavaVersion *floor, const JavaVersion *ceiling);

// 1 when a runtime of `version` decodes main's arguments, -D values and the
// class path in the process's ANSI code page (GetACP): Java 19 and later,
// 17.0.5 and later 17 updates, 11.0.17 and later 11 updates. Older ones read
// the system locale's code page whatever the process's is. 0 for count 0.
int JavaVersionReadsAnsiCodePage(const JavaVersion *version);

#endif
