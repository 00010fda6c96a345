// quillfen: the main window.

#include "app/frmMain.h"

#include <QApplication>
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
    frmMain window;
    window.show();
    return QApplication::exec();
}
