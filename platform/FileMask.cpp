#include "FileMask.h"

namespace corvane {
namespace {

bool wildcardMatch(QStringView pattern, QStringView name) {
    // Iterative matcher with one backtrack point per '*': linear in practice, never recursive.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

FileMask::FileMask(const QString& mask) : text_(mask) {
    for (const QString& p : mask.split(u';', Qt::SkipEmptyParts))
        patterns_ << p.trimmed();
}

bool FileMask::matches(const QString& fileName) const {
    for (const QString& pattern : patterns_) {
        if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
            return true;
        } else if (pattern == QLatin1String("*.")) {
            if (!fileName.contains(u'.'))
                return true;
        } else if (wildcardMatch(pattern, fileName)) {
            return true;
        }
    }
    return false;
}

} // namespace corvane
