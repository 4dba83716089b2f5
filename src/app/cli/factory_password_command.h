// lasmira-cli factory-password [--stdin] [--json]: sets the password that
// guards the factory parameters (the per-user settings store keeps only its
// salted digest). The new password is read twice from the terminal without
// echo, or once, as one line, from standard input with --stdin.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lasmira::cli {

// `args` starts with "factory-password". Exit 0 when the new password is
// stored, 1 when it is empty, the two entries differ or the store cannot be
// written, 2 usage.
int runFactoryPassword(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                       std::ostream& err);

}  // namespace lasmira::cli
