#pragma once
#include <QString>

// The program folder: where the executable lies, with ConfigServer.ini,
// account.mis, Data, Temp and Image beside it. QUENDO_PROGRAM_DIR overrides it
// (test programs run from their own folder).
QString programDir();
// A path under the program folder. Names written with backslashes or in another
// letter case than the file on disk ("Image\MainTop.Jpg") resolve to the file that
// exists; a missing file gives the path as written (with slashes).
QString programFile(const QString &relative);
// The same resolution under any folder.
QString resolvePath(const QString &dir, const QString &relative);

// Process set-up done first thing in main(): a fixed time-zone source (the C
// library otherwise re-reads the zone file for every local date it converts)
// and Simplified Chinese as the fonts' default language.
void prepareProcess();
