#pragma once

#include <ostream>
#include <string>
#include <vector>

// What the font editor does when it test-installs fonts: every file outside its Temp folder is
// copied into it, and then every file is registered from there at the session scope (or the
// persistent one with `--scope persistent`). Each registered path goes to `out`; each failure,
// with its reason, to `err`. Answers the exit status: 0 when every file was registered, else 1.
int RunTestInstall(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
