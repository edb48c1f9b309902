// The launcher's variant, fixed when its objects are compiled. The GUI
// launcher (the default) starts the runtime's javaw.exe, reports failures in
// message boxes and opens the Java download page. The console launcher
// (compiled with TOVEMIRA_CONSOLE_LAUNCHER=1 and linked for the console
// subsystem) starts java.exe in its own console with its standard handles,
// always waits and returns the application's exit code, and reports
// failures as one line on standard error.
//
// Code tests the constant in plain `if`s: both variants always compile, and
// each image keeps only its own variant's code.
#ifndef TOVEMIRA_VARIANT_H
#define TOVEMIRA_VARIANT_H

#include "platform/platform.h"   // TOVEMIRA_CONSOLE_LAUNCHER's default

// 1 in the console launcher, 0 in the GUI launcher. A runtime started in
// the launcher's own process takes its "javaw" flag as the negation: the
// console launcher's runtime reports on standard error, the GUI one in boxes.
const int CONSOLE_LAUNCHER = TOVEMIRA_CONSOLE_LAUNCHER;

#endif
