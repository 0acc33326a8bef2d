#pragma once
// The journal that the stand-in programs keep, one line per start:
//   image name TAB process id TAB working folder TAB command line TAB local time TAB
//   process creation time CR LF
// in UTF-8. The local time is when the line was written; the creation time is the process's
// own (GetProcessTimes, FILETIME ticks in decimal), which puts starts in the order they
// happened even when their lines were written in another. The journal is the file named on the first line of standin-journal.txt beside the
// program or, without that file, standin.journal beside it. No command-line arguments are
// needed, so the program can be started exactly the way the real tools are.

namespace standin {

// Appends this process's line to its journal. Failures are ignored: the tests notice a
// missing line.
void WriteJournalLine();

}  // namespace standin
