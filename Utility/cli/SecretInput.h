#pragma once

#include <istream>
#include <ostream>

#include "CliOptions.h"

namespace ambrel {

// A network name or device password given as "-" (an operand, --name, or
// the password of --remote MAC=-) is read from standard input instead, one
// line each in the order they stand, so that it never shows in the process
// list or the shell history. False, with the reason on `err`, when the
// input ends first.
bool ReadSecretsFromInput(CliOptions& options, std::istream& in, std::ostream& err);

}  // namespace ambrel
