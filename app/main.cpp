// Program entry: the application object, the main window, the event loop.
#include "Desktop.h"
#include "Dialogs.h"
#include "GuardedApplication.h"
#include "ScrambledTexts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unscramble.h"
#include "WorkFolder.h"

#include <cstdio>
#include <cstring>

namespace {} // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            const QString version = Unscramble(QString::fromUtf16(scrambled::Version));
            std::printf("Corvane %s\n", qPrintable(version));
            return 0;
        }

    corvane::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));

    // The title of every information box: the product and its makers.
    corvane::QtDialogs dialogs(QStringLiteral("Corvane by the Corvane developers"));
    app.setErrorReporter([&dialogs](const QString& text) { dialogs.error(text); });
    corvane::QtDesktop desktop;

    const QString workFolder =
        corvane::resolveWorkFolder(QApplication::arguments(), QApplication::applicationDirPath());
    if (corvane::workFolderArgument(QApplication::arguments()).isEmpty())
        corvane::copyDefaultSettingsIfMissing(workFolder, QApplication::applicationDirPath());
    TForm1 form1(workFolder, dialogs, desktop);
    dialogs.setOwner(&form1);
    TForm2 form2; // created hidden; "ABOUT" opens a window of its own each time
    form1.show();
    return QApplication::exec();
}
