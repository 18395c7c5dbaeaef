// The program's subcommands. A new one is one more entry in this list; the command line does
// the rest (help, options, argument count, work folder).
#include "Subcommand.h"

#include <vector>

namespace corvane {

std::span<const Subcommand> programSubcommands() {
    static const std::vector<Subcommand> all{};
    return all;
}

} // namespace corvane
