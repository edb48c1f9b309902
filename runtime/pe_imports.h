// The names of the DLLs a program imports, read from its PE import table
// (PE32 and PE32+) through bounded reads of the file.
#ifndef TOVEMIRA_PE_IMPORTS_H
#define TOVEMIRA_PE_IMPORTS_H

// Called once for each DLL name the import table lists, in its order (a
// NUL-terminated name as stored, at most IMPORT_NAME_MAX - 1 characters).
// Returns 1 to go on, 0 to stop the walk as a failure.
typedef int (*ImportVisitor)(const char *dllName, void *context);

const unsigned IMPORT_NAME_MAX = 64;

// Walks the import table of the program at `path`. Returns 1 when the
// table was read to its end (a program without one imports nothing) and
// every visit returned 1; 0 when the file cannot be read as a PE image
// (not one, truncated, an address outside its sections, a name without its
// end within IMPORT_NAME_MAX bytes, more than IMPORT_DLL_MAX entries or
// IMPORT_SECTION_MAX sections) or a visit returned 0.
int VisitImportedDlls(const char *path, ImportVisitor visit, void *context);

const unsigned IMPORT_DLL_MAX = 64;
// The Windows loader's own limit of sections.
const unsigned IMPORT_SECTION_MAX = 96;

#endif
