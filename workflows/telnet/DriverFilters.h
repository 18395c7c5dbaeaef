#pragma once
// Which lines of a driver listing belong to the chosen receiver model and to the kernel that
// runs on the receiver.

#include <QString>
#include <QStringList>

namespace driver_filters {

// The model picks of the model list, first the prompt, then Duo, Solo, Uno, Ultimo, Solo2, Duo2.
const QStringList& modelItems();
// The substring that marks a model's archives; empty for the prompt (and any other index).
QString modelCode(int index);

// The page's lines as they enter the driver list: last line first, then without the lines
// that lack the model code (case-sensitive; an empty code keeps none) and without the lines
// of the other kernels when the module folder is one of the four known ones.
QStringList driverEntries(const QStringList& pageLines, const QString& modelCode,
                          const QString& moduleFolder);

} // namespace driver_filters
