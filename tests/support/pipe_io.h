#pragma once

#include <string>

#include "framework/file_descriptor.h"

namespace testing_support {

// Makes a pipe whose ends are closed on exec, so that a child keeps only the ends it is given.
// Raises std::system_error when it cannot.
void MakePipe(fw::FileDescriptor& readEnd, fw::FileDescriptor& writeEnd);

// Makes reads from and writes to `fd` give up at once instead of waiting.
void SetNonBlocking(int fd);

// Appends to `into` what the non-blocking pipe `fd` holds now. Answers false at the pipe's end (or
// when it is broken), true while more may come. The caller closes the pipe when it likes: a timed
// caller, after its clock has stopped.
bool ReadAvailable(int fd, std::string& into);

}  // namespace testing_support
