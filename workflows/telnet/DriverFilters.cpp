#include "DriverFilters.h"

#include <array>

namespace driver_filters {
namespace {

struct KernelRow {
    const char* moduleFolder;
    std::array<const char*, 3> otherKernels;
};

constexpr std::array<KernelRow, 4> kKernelRows{{
    {"/lib/modules/2.6.18-7.3/extra/", {"3.1.1", "3.3.6", "3.3.8"}},
    {"/lib/modules/3.1.1/extra/", {"2.6.18-7.3", "3.3.6", "3.3.8"}},
    {"/lib/modules/3.3.6-1.2/extra/", {"2.6.18-7.3", "3.1.1", "3.3.8"}},
    {"/lib/modules/3.3.8-2.0/extra/", {"2.6.18-7.3", "3.1.1", "3.3.6"}},
}};

} // namespace

const QStringList& modelItems() {
    static const QStringList items{QStringLiteral("Select the Vu+ receiver you'd like to update"),
                                   QStringLiteral("Vu+ Duo"),
                                   QStringLiteral("Vu+ Solo"),
                                   QStringLiteral("Vu+ Uno"),
                                   QStringLiteral("Vu+ Ultimo"),
                                   QStringLiteral("Vu+ Solo2"),
                                   QStringLiteral("Vu+ Duo2")};
    return items;
}

QString modelCode(int index) {
    static const std::array<const char*, 7> codes{"",       "bm750", "lo-", "uno",
                                                  "ultimo", "lo2",   "duo2"};
    if (index < 0 || index >= static_cast<int>(codes.size()))
        return {};
    return QLatin1String(codes[static_cast<std::size_t>(index)]);
}

QStringList driverEntries(const QStringList& pageLines, const QString& modelCode,
                          const QString& moduleFolder) {
    QStringList entries;
    for (auto line = pageLines.crbegin(); line != pageLines.crend(); ++line)
        if (!modelCode.isEmpty() && line->contains(modelCode, Qt::CaseSensitive))
            entries.append(*line);
    for (const KernelRow& row : kKernelRows) {
        if (moduleFolder != QLatin1String(row.moduleFolder))
            continue;
        for (const char* other : row.otherKernels)
            entries.removeIf(
                [&](const QString& entry) { return entry.contains(QLatin1String(other)); });
    }
    return entries;
}

} // namespace driver_filters
