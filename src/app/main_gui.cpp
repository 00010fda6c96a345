// SPDX-License-Identifier: GPL-2.0-or-later
// quillfen: the main window.

#include "app/frmMain.h"

#include <QApplication>
#include <QIcon>
#include <csignal>

int main(int argc, char** argv)
{
    // Over a file-size limit a write fails with EFBIG and is logged, instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillfen"));
    // The caption is the window's own text ("Made: 3 Fails: 1 Total: 57"), with no program
    // name appended by the platform.
    QApplication::setApplicationDisplayName(QStringLiteral(""));
    // The icon theme's icon, or the one installed with us at <exe folder>/../share; the desktop
    // file name lets Wayland match the window to its launcher.
    const QString appId = QStringLiteral("org.quillfen.Quillfen");
    const QString ourIcon =
        QApplication::applicationDirPath() + "/../share/icons/hicolor/scalable/apps/" + appId + ".svg";
    QApplication::setDesktopFileName(appId);
    QApplication::setWindowIcon(QIcon::fromTheme(appId, QIcon(ourIcon)));
    frmMain window;
    window.show();
    return QApplication::exec();
}
