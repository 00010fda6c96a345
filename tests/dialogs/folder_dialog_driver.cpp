// SPDX-License-Identifier: GPL-2.0-or-later
// A tiny window for trying the folder browser by hand: a folder box and a "..." button that
// asks CCmnDlg::FolderDialog2 as the main window does. The one CCmnDlg is made on the first
// press and kept until the window closes, so the next run starts at the folder chosen last.

#include "dialogs/CCmnDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillfen"));
    std::unique_ptr<CCmnDlg> dialogs;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Folder browser driver"));
    auto* folder = new QLineEdit(&window);
    folder->setObjectName(QStringLiteral("txtFolder"));
    folder->setMinimumWidth(380);
    auto* browse = new QPushButton(QStringLiteral("..."), &window);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(folder);
    layout->addWidget(browse);
    QObject::connect(browse, &QPushButton::clicked, [&] {
        if (!dialogs)
            dialogs = std::make_unique<CCmnDlg>();
        folder->setText(dialogs->FolderDialog2());
    });
    // Ctrl+Q closes the window the ordinary way, so the last directory is saved.
    QObject::connect(new QShortcut(QKeySequence::Quit, &window), &QShortcut::activated, &window, &QWidget::close);
    window.show();
    const int status = QApplication::exec();
    dialogs.reset();
    return status;
}
