#pragma once
// The rule that tells whether a file moved whole: its local size against the size the
// receiver gave. Shared by the window's workflows and the backup without a window, so that
// both say the same thing about the same file.

#include <QString>
#include <cstdint>

namespace corvane::backup {

enum class SizeVerdict { Same, Differs, Unknown };

// receiverSize -1: the server would not tell it (SIZE refused, no size in the listing).
SizeVerdict compareSizes(std::int64_t localSize, std::int64_t receiverSize);

// "Verify failed: NAME (local N bytes, receiver M bytes)"
QString verifyFailedLine(const QString& name, std::int64_t localSize, std::int64_t receiverSize);

// Said once per run when a size could not be asked.
QString notVerifiedLine();

} // namespace corvane::backup
