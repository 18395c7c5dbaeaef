#include "RecordingCompanions.h"

#include <QSet>

namespace {

QStringList companionsOf(const QString& recording) {
    const QString stem = recording.chopped(3); // without ".ts"
    return {recording + QStringLiteral(".meta"), recording + QStringLiteral(".ap"),
            recording + QStringLiteral(".sc"), recording + QStringLiteral(".cuts"),
            stem + QStringLiteral(".eit")};
}

} // namespace

QStringList withRecordingCompanions(const QStringList& chosen, const QStringList& available) {
    const QSet<QString> present(available.begin(), available.end());
    QStringList result;
    QSet<QString> taken;
    auto take = [&](const QString& name) {
        if (!taken.contains(name)) {
            taken.insert(name);
            result << name;
        }
    };
    for (const QString& name : chosen) {
        take(name);
        if (name.size() > 3 && name.endsWith(QStringLiteral(".ts")))
            for (const QString& companion : companionsOf(name))
                if (present.contains(companion))
                    take(companion);
    }
    return result;
}
