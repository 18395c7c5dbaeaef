#pragma once
// An Enigma2 recording is a .ts file and the files of the same stem that the receiver writes
// beside it: the title and description (.ts.meta, .eit), the seek index (.ts.ap, .ts.sc) and
// the cut marks (.ts.cuts). Moving or deleting the .ts alone leaves the movie list without
// them, or junk behind.

#include <QStringList>

// The chosen names with, after each recording, its companions that are among `available`, in
// a fixed order; each name appears once. Names that are not recordings pass unchanged.
QStringList withRecordingCompanions(const QStringList& chosen, const QStringList& available);
