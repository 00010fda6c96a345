// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the common-dialog class: the requests it builds for the system dialogs, what it
// does with their answers, and the last directory it keeps in the settings store. The system
// dialogs are answered through their seams; the folder browser is the real one.

#include "support/Modal.h"
#include "support/TestHome.h"

#include "dialogs/CCmnDlg.h"
#include "platform/ColorDialog.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Ends each text of a filter list. It stands above AllFiles because objects at this level are
// built in the order written, and AllFiles reads it.
const QChar Nul(0);
const QString AllFiles = QStringLiteral("All Files (*.*)") + Nul + QStringLiteral("*.*") + Nul;

// One entry of a filter list. Both halves end in a NUL, so entries join with a plain +:
// Pair("Notes", "*.txt") + AllFiles holds four NUL-ended texts, two to an entry.
QString Pair(const QString& display, const QString& pattern)
{
    return display + Nul + pattern + Nul;
}

// An accepted answer. The filter index counts from 1, so the default stands for the first file
// type in the list.
FileDialog::Answer Chose(const QStringList& files, int filterIndex = 1)
{
    return FileDialog::Answer{true, files, filterIndex};
}

const FileDialog::Answer Cancelled{false, {}, 0};

// The request of the last file dialog; an empty one when none was asked.
FileDialog::Request LastRequest()
{
    // Falling back to an empty request lets a test fail on its comparison when no dialog was
    // asked, instead of reading an optional that holds nothing.
    return FileDialog::TakeLastRequest().value_or(FileDialog::Request{});
}

// Where the next open dialog of dialogs starts: the last directory.
QString LastDirectory(CCmnDlg& dialogs)
{
    // Asks with no folder of its own and cancels, so no chosen file can move the directory being
    // read. This uses up the last request: a test that wants to look at its own must do so before
    // calling here.
    FileDialog::SetNextAnswer(Cancelled);
    dialogs.OpenDialog();
    return LastRequest().InitialDir;
}

QString StoredLastDir()
{
    return TestHome::Stored(QStringLiteral("orvane"), QStringLiteral("lastDir"));
}

// Runs act on the real file dialog once the next call has opened it (see WhenModalOpens).
void WhenFileDialogOpens(const std::function<void(QFileDialog&)>& act)
{
    // act is copied into the lambda because it runs later, inside the next dialog call, when the
    // caller's temporary function object is gone.
    WhenModalOpens([act](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        // On failure this returns from the lambda only, so act never gets a null dialog; the test
        // function itself carries on.
        QVERIFY2(files, "the modal dialog is no file dialog");
        act(*files);
    });
}

// The file-type list of a file dialog, as the user sees and picks it.
QComboBox* FileTypes(QFileDialog& dialog)
{
    // The name is the one Qt gives the list in its own widget dialog. A native dialog has no such
    // child, and the result would be null.
    return dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

// Enters the folder in the browser and accepts it. The text must be set first, as the click ends
// the dialog with whatever the box holds.
void SelectIn(QDialog& window, const QString& folder)
{
    window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(folder);
    window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
}
} // namespace

// Most tests queue an answer, call one dialog method, then compare the request that was recorded
// and the directory left behind. Tests of the real dialogs register an action instead, before the
// call, because the call blocks until the dialog closes. Destroying a CCmnDlg is what saves its
// directory, so inner scopes mark the end of a run.
class TestCCmnDlg : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test and every data row, so a directory saved by one does
    // not become the start of another.
    void init() { m_home = std::make_unique<TestHome>(); }
    // Runs after the test function has returned, so its local CCmnDlg objects have already saved
    // their directory while the home still existed.
    void cleanup() { m_home.reset(); }

    void lastDirStartsAtTheDesktopAndIsSavedAtTheEnd()
    {
        {
            CCmnDlg dialogs;
            QCOMPARE(LastDirectory(dialogs), m_home->Desktop());
            // Using the directory does not write it: the store stays unset while the object lives.
            QCOMPARE(StoredLastDir(), QStringLiteral("<none>"));
        }
        QCOMPARE(StoredLastDir(), m_home->Desktop());
        // Stored before the next object is made, which must then start here and not at the
        // desktop.
        SettingsStore::SaveSetting(QStringLiteral("ORVANE"), QStringLiteral("FrmDlg"), QStringLiteral("LastDir"),
                                   QStringLiteral("/srv/photos"));
        {
            CCmnDlg dialogs;
            QCOMPARE(LastDirectory(dialogs), QStringLiteral("/srv/photos"));
            // A bare file name has no folder: the last directory becomes empty, and is saved so.
            FileDialog::SetNextAnswer(Chose({QStringLiteral("notes.txt")}));
            dialogs.OpenDialog();
        }
        QCOMPARE(StoredLastDir(), QString());
    }

    // Values 0 to 4 choose a built-in list; 5 is the custom one, and values outside 0 to 5 end up
    // there too.
    void filter_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("filterList");
        QTest::addColumn<QString>("defaultExt");
        QTest::newRow("text") << 0 << 0 << Pair("Text Files (*.txt)", "*.txt") + AllFiles << "txt";
        QTest::newRow("html") << 1 << 1 << Pair("Html Files (*.htm*)", "*.htm*") + AllFiles << "html";
        QTest::newRow("exe") << 2 << 2 << Pair("Exe Files (*.exe)", "*.exe") + AllFiles << "exe";
        QTest::newRow("zip") << 3 << 3 << Pair("Zip Files (*.zip)", "*.zip") + AllFiles << "zip";
        // The list already is the all-files entry, so it is not appended a second time as in the
        // rows above.
        QTest::newRow("all files") << 4 << 4 << AllFiles << "bin";
        // Choosing the custom filter without ever setting one gives an empty list and no default
        // extension.
        QTest::newRow("custom, not set yet") << 5 << 5 << QString() << QString();
        QTest::newRow("negative") << -1 << 5 << QString() << QString();
        QTest::newRow("above 5") << 9 << 5 << QString() << QString();
    }
    void filter()
    {
        QFETCH(int, value);
        QFETCH(int, selected);
        QFETCH(QString, filterList);
        QFETCH(QString, defaultExt);
        CCmnDlg dialogs;
        // A new object starts at 4, all files.
        QCOMPARE(dialogs.Filter(), 4);
        dialogs.Filter(value);
        QCOMPARE(dialogs.Filter(), selected);
        // The answer must be queued before the call; without one the real dialog opens and waits.
        FileDialog::SetNextAnswer(Cancelled);
        dialogs.SaveDialog();
        const FileDialog::Request request = LastRequest();
        QCOMPARE(request.Filter, filterList);
        QCOMPARE(request.DefaultExt, defaultExt);
    }

    void setCustomFilter_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("filterList");
        QTest::addColumn<QString>("defaultExt");
        // The default extension is the pattern without its star, so it keeps the dot: "*.txt"
        // gives ".txt", where the built-in text filter gives "txt".
        QTest::newRow("text files") << "Notes"
                                    << "*.txt" << Pair("Notes", "*.txt") + AllFiles << ".txt";
        // The pattern falls back to "*.*", and dropping both stars leaves "." as the extension.
        QTest::newRow("pattern omitted") << "Anything"
                                         << "" << Pair("Anything", "*.*") + AllFiles << ".";
        // The three underscores are replaced by the pattern, with the text around them kept:
        // "a___b" with "*.jpg" becomes "a*.jpgb".
        QTest::newRow("three underscores in the display text")
            << "a___b"
            << "*.jpg" << Pair("a*.jpgb", "*.jpg") + AllFiles << ".jpg";
    }
    void setCustomFilter()
    {
        QFETCH(QString, display);
        QFETCH(QString, pattern);
        QFETCH(QString, filterList);
        QFETCH(QString, defaultExt);
        CCmnDlg dialogs;
        // An empty column stands for leaving the argument out, so this row tests the default
        // argument.
        if (pattern.isEmpty())
            dialogs.SetCustomFilter(display);
        else
            dialogs.SetCustomFilter(display, pattern);
        // Setting a custom filter also selects it; no call to Filter(5) is needed.
        QCOMPARE(dialogs.Filter(), 5);
        FileDialog::SetNextAnswer(Cancelled);
        dialogs.SaveDialog();
        const FileDialog::Request request = LastRequest();
        QCOMPARE(request.Filter, filterList);
        QCOMPARE(request.DefaultExt, defaultExt);
    }

    void openDialog()
    {
        CCmnDlg dialogs;
        FileDialog::SetNextAnswer(Cancelled);
        QCOMPARE(dialogs.OpenDialog(QStringLiteral("/srv/in")), QString());
        FileDialog::Request expected;
        expected.DialogKind = FileDialog::Kind::Open;
        expected.Title = QStringLiteral("Open File");
        expected.InitialDir = QStringLiteral("/srv/in");
        expected.Filter = AllFiles;
        // Comparing the whole request also checks that the fields not set above keep their default
        // values.
        QCOMPARE(LastRequest(), expected);
        FileDialog::SetNextAnswer(Chose({QStringLiteral("/a/b.txt")}));
        QCOMPARE(dialogs.OpenDialog(QString(), QStringLiteral("Pick one")), QStringLiteral("/a/b.txt"));
        QCOMPARE(LastRequest().Title, QStringLiteral("Pick one"));
        QCOMPARE(LastDirectory(dialogs), QStringLiteral("/a"));
    }

    void filterIndexAndDefaultExtensionCarryOver()
    {
        CCmnDlg dialogs;
        FileDialog::SetNextAnswer(Cancelled);
        dialogs.OpenDialog();
        // No file type has been picked yet, so the index is 0, not the 1 of a first type.
        QCOMPARE(LastRequest().FilterIndex, 0);
        dialogs.Filter(0);
        FileDialog::SetNextAnswer(Chose({QStringLiteral("/a/new.txt")}, 2));
        dialogs.SaveDialog();
        QCOMPARE(LastRequest().DefaultExt, QStringLiteral("txt"));
        FileDialog::SetNextAnswer(Cancelled);
        dialogs.OpenDialog();
        const FileDialog::Request open = LastRequest();
        // The type picked in the save dialog is asked for again by the open dialog: both share one
        // remembered index.
        QCOMPARE(open.FilterIndex, 2);
        QCOMPARE(open.DefaultExt, QStringLiteral("txt"));
        FileDialog::SetNextAnswer(Cancelled);
        dialogs.OpenMulti();
        QCOMPARE(LastRequest().FilterIndex, 0);
    }

    // picked counts from 0, as the combo box does, while the request's FilterIndex counts from 1.
    void realDialogRemembersThePickedFileType_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("picked");
        QTest::newRow("save, second type") << true << 1;
        QTest::newRow("open, second type") << false << 1;
        QTest::newRow("open, first type") << false << 0;
    }
    void realDialogRemembersThePickedFileType()
    {
        QFETCH(bool, save);
        QFETCH(int, picked);
        const QString file = m_home->MakeFile(QStringLiteral("notes.txt"));
        CCmnDlg dialogs;
        dialogs.Filter(0);
        WhenFileDialogOpens([&](QFileDialog& dialog) {
            FileTypes(dialog)->setCurrentIndex(picked);
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(file);
            QTest::keyClick(name, Qt::Key_Return);
        });
        // The file already exists, so the save row is asked about overwriting; without Yes it
        // would return an empty name.
        MessageBox::SetNextAnswer(MessageBox::Answer::Yes);
        QCOMPARE(save ? dialogs.SaveDialog() : dialogs.OpenDialog(), file);
        // No row expects -1, so the test fails if the second dialog never opens.
        int shownType = -1;
        WhenFileDialogOpens([&](QFileDialog& dialog) { shownType = FileTypes(dialog)->currentIndex(); });
        dialogs.OpenDialog();
        QCOMPARE(LastRequest().FilterIndex, picked + 1);
        QCOMPARE(shownType, picked);
    }

    void openMulti()
    {
        CCmnDlg dialogs;
        FileDialog::SetNextAnswer(Cancelled);
        QCOMPARE(dialogs.OpenMulti(QStringLiteral("/pics")), QStringList());
        const FileDialog::Request request = LastRequest();
        QVERIFY(request.MultiSelect);
        QVERIFY(request.FileMustExist);
        QCOMPARE(request.InitialDir, QStringLiteral("/pics"));
        QCOMPARE(request.Title, QStringLiteral("Open File"));
        // The folder passed in becomes the last directory even though the dialog was cancelled.
        QCOMPARE(LastDirectory(dialogs), QStringLiteral("/pics"));

        FileDialog::SetNextAnswer(Chose({QStringLiteral("/pics/one.jpg")}));
        QCOMPARE(dialogs.OpenMulti(), QStringList({QStringLiteral("/pics/one.jpg")}));
        QCOMPARE(LastDirectory(dialogs), QStringLiteral("/pics"));

        // Deliberately out of alphabetical order, to show that the files come back in the order of
        // the answer.
        const QStringList three = {QStringLiteral("/pics/c.jpg"), QStringLiteral("/pics/a.jpg"),
                                   QStringLiteral("/pics/b.jpg")};
        FileDialog::SetNextAnswer(Chose(three));
        QCOMPARE(dialogs.OpenMulti(), three);
        // Several files leave the parent of their folder.
        QCOMPARE(LastDirectory(dialogs), QStringLiteral("/"));
    }

    void saveDialogStartsInTheDefaultNamesFolder()
    {
        CCmnDlg dialogs;
        FileDialog::SetNextAnswer(Cancelled);
        QCOMPARE(dialogs.SaveDialog(QStringLiteral("/srv/out/page.html")), QString());
        const FileDialog::Request request = LastRequest();
        QCOMPARE(request.DialogKind, FileDialog::Kind::Save);
        // With no folder given, the start is cut from the default name, while FileName below keeps
        // the full path.
        QCOMPARE(request.InitialDir, QStringLiteral("/srv/out"));
        QCOMPARE(request.FileName, QStringLiteral("/srv/out/page.html"));
        QCOMPARE(request.Title, QStringLiteral("Save File"));
        QCOMPARE(request.DefaultExt, QStringLiteral("bin"));
        FileDialog::SetNextAnswer(Chose({QStringLiteral("/x/p")}));
        QCOMPARE(dialogs.SaveDialog(QStringLiteral("/srv/out/page.html"), QStringLiteral("/srv/in")),
                 QStringLiteral("/x/p"));
        // A folder that is given wins over the one in the default name.
        QCOMPARE(LastRequest().InitialDir, QStringLiteral("/srv/in"));
        QCOMPARE(LastDirectory(dialogs), QStringLiteral("/x"));
    }

    void saveDialogAsksBeforeOverwriting()
    {
        const QString existing = m_home->MakeFile(QStringLiteral("old.txt"));
        CCmnDlg dialogs;
        FileDialog::SetNextAnswer(Chose({existing}));
        MessageBox::SetNextAnswer(MessageBox::Answer::No);
        QCOMPARE(dialogs.SaveDialog(QString(), QStringLiteral("/srv/in")), QString());
        const auto question = MessageBox::TakeLastRequest();
        QVERIFY(question);
        QCOMPARE(question->Text,
                 QStringLiteral("File Already Exists\n\nAre you sure you wish to overwrite existing file?"));
        QCOMPARE(question->Caption, QStringLiteral("Confirm Overwrite"));
        QCOMPARE(question->IconKind, MessageBox::Icon::Exclamation);
        QCOMPARE(question->ButtonSet, MessageBox::Buttons::YesNo);
        // After No the directory stays at the folder the dialog started in; the refused file's own
        // folder is not taken.
        QCOMPARE(LastDirectory(dialogs), QStringLiteral("/srv/in"));

        FileDialog::SetNextAnswer(Chose({existing}));
        MessageBox::SetNextAnswer(MessageBox::Answer::Yes);
        QCOMPARE(dialogs.SaveDialog(), existing);
        QVERIFY(MessageBox::TakeLastRequest());
        QCOMPARE(LastDirectory(dialogs), m_home->Root());

        FileDialog::SetNextAnswer(Chose({m_home->Path(QStringLiteral("new.txt"))}));
        QCOMPARE(dialogs.SaveDialog(), m_home->Path(QStringLiteral("new.txt")));
        // The earlier question was taken above, so an empty result here means that none was asked
        // for the new name.
        QVERIFY(!MessageBox::TakeLastRequest());
        // A folder of that name is not a file to overwrite.
        FileDialog::SetNextAnswer(Chose({m_home->Desktop()}));
        QCOMPARE(dialogs.SaveDialog(), m_home->Desktop());
        QVERIFY(!MessageBox::TakeLastRequest());
    }

    void colorDialog_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("result");
        // Cancelling gives -1 whatever colour the answer carries; red is there to show that it is
        // ignored.
        QTest::newRow("cancelled") << false << QColor(Qt::red) << -1;
        QTest::newRow("red") << true << QColor(255, 0, 0) << 255;
        QTest::newRow("blue") << true << QColor(0, 0, 255) << 16711680;
        // Red is the lowest byte and blue the highest: 0x12 + 0x34 * 256 + 0x56 * 65536 =
        // 0x563412. Pure blue above is 255 * 65536 = 16711680.
        QTest::newRow("mixed") << true << QColor(0x12, 0x34, 0x56) << 0x563412;
    }
    void colorDialog()
    {
        QFETCH(bool, accepted);
        QFETCH(QColor, color);
        QFETCH(int, result);
        CCmnDlg dialogs;
        ::ColorDialog::SetNextAnswer({accepted, color});
        QCOMPARE(dialogs.ColorDialog(), result);
        QVERIFY(::ColorDialog::TakeLastRequest());
    }

    void folderDialog()
    {
        CCmnDlg dialogs;
        const QString before = LastDirectory(dialogs);
        FileDialog::SetNextAnswer(Cancelled);
        QCOMPARE(dialogs.FolderDialog(), QString());
        const FileDialog::Request request = LastRequest();
        QCOMPARE(request.DialogKind, FileDialog::Kind::Folder);
        QCOMPARE(request.InitialDir, m_home->Desktop());
        QCOMPARE(LastDirectory(dialogs), before);
        FileDialog::SetNextAnswer(Chose({QStringLiteral("/srv/site")}));
        QCOMPARE(dialogs.FolderDialog(), QStringLiteral("/srv/site"));
        // A chosen folder is itself the last directory, whereas a chosen file leaves the folder it
        // is in.
        QCOMPARE(LastDirectory(dialogs), QStringLiteral("/srv/site"));
    }

    void folderDialog2CancelledOnTheFirstRun()
    {
        {
            CCmnDlg dialogs;
            WhenModalOpens([&](QDialog& window) {
                QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), m_home->Desktop());
            });
            QCOMPARE(dialogs.FolderDialog2(), QString());
        }
        // Though nothing was chosen, the desktop it started from is saved when the object ends.
        QCOMPARE(StoredLastDir(), m_home->Desktop());
    }

    void folderDialog2RemembersTheChoiceAcrossRuns()
    {
        const QString site = m_home->MakeFolder(QStringLiteral("site"));
        {
            CCmnDlg dialogs;
            WhenModalOpens([&](QDialog& window) { SelectIn(window, site); });
            QCOMPARE(dialogs.FolderDialog2(), site);
            QString shown;
            WhenModalOpens(
                [&](QDialog& window) { shown = window.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(); });
            QCOMPARE(dialogs.FolderDialog2(), QString());
            QCOMPARE(shown, site);
        }
        // Made only after the scope above has closed, since the first object saves its directory
        // on destruction.
        CCmnDlg nextRun;
        QString shown;
        WhenModalOpens([&](QDialog& window) { shown = window.findChild<QLineEdit*>("Text1")->text(); });
        nextRun.FolderDialog2();
        QCOMPARE(shown, site);
    }

    void folderDialog2TakesInitDirEvenWhenCancelled()
    {
        const QString start = m_home->MakeFolder(QStringLiteral("start"));
        CCmnDlg dialogs;
        // The action does nothing, and the browser ends as cancelled, so only the folder passed in
        // can have moved the directory.
        WhenModalOpens([](QDialog&) {});
        QCOMPARE(dialogs.FolderDialog2(start), QString());
        QCOMPARE(LastDirectory(dialogs), start);
    }

    void nameFiltersForTheFileDialog()
    {
        // The display text keeps its own brackets and the pattern is added in new ones. "*.*"
        // turns into "*", as Qt would match "*.*" only against names with a dot.
        QCOMPARE(FileDialog::NameFilters(Pair("Text Files (*.txt)", "*.txt") + AllFiles),
                 QStringList({QStringLiteral("Text Files (*.txt) (*.txt)"), QStringLiteral("All Files (*.*) (*)")}));
        // Semicolons between patterns become the spaces that Qt's name filters expect.
        QCOMPARE(FileDialog::NameFilters(Pair("Pictures", "*.jpg;*.png")), QStringList({"Pictures (*.jpg *.png)"}));
        QCOMPARE(FileDialog::NameFilters(QString()), QStringList());
        // An empty display text ends the list, as the double NUL after it would.
        QCOMPARE(FileDialog::NameFilters(Pair("", "*.x") + AllFiles), QStringList());
    }

private:
    std::unique_ptr<TestHome> m_home;
};

// The tests open real widgets, so they need the QApplication this macro makes; the guiless variant
// would not do.
QTEST_MAIN(TestCCmnDlg)
#include "test_ccmn_dlg.moc"
