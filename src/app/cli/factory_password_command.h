// lasmira-cli factory-password [--stdin] [--force] [--json]: sets the
// password that guards the factory parameters (the per-user settings store
// keeps only its salted digest). The current password is asked first (not
// with --force, the owner's reset); then the new one is read twice from the
// terminal without echo, or with --stdin the current and the new password
// are the first two lines of standard input.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lasmira::cli {

// `args` starts with "factory-password". Exit 0 when the new password is
// stored, 1 when the current password is wrong, the new one is empty, the
// two entries differ or the store cannot be written, 2 usage.
int runFactoryPassword(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                       std::ostream& err);

}  // namespace lasmira::cli
