#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fw {

// The words of a command line that is one simple command of literal words, as /bin/sh would split
// them: words of plain characters, single-quoted texts and backslash-escaped characters, separated
// by blanks. Nothing when the line uses anything else of the shell's language (expansions, double
// quotes, redirections, several commands, assignments, globbing, comments, a reserved word or a
// builtin as the command): only then does running the words directly mean exactly what the shell
// would do with the line.
std::optional<std::vector<std::string>> LiteralCommandWords(const std::string& commandLine);

// The file the shell would run for `command` with this PATH: `command` itself when it holds a
// slash, else the first regular, executable file of that name in the PATH's folders, and after
// them in `lastFolder` (when not empty), which is no entry of PATH and so may hold any character.
// An empty entry of PATH is the current folder, as the shell and execvp read it: a file found there
// is given as "./command". Nothing when there is none.
std::optional<std::string> FindExecutable(const std::string& command, const std::string& searchPath,
                                          const std::string& lastFolder = "");

// FindExecutable, remembered for the life of the process as a shell remembers where it found a
// command: a run starts one command per font file, and searching PATH again for each cost more
// than the rest of the program's own work on the file. A file found for the same command, PATH
// and last folder is taken again while it is still a regular, executable file; otherwise, and for
// any other PATH, the search is made again. So a tool put first on PATH (a changed PATH) wins, and
// a command not found is looked for again next time. Like the shell's, the memory does not notice
// a file of that name added to an earlier folder of an unchanged PATH. A PATH with an empty entry
// names the current folder, whose contents depend on where the process is: it is searched anew
// every time.
std::optional<std::string> FindExecutableRemembered(const std::string& command, const std::string& searchPath,
                                                    const std::string& lastFolder = "");

}  // namespace fw
