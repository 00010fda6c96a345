// SPDX-License-Identifier: GPL-2.0-or-later
// The main window on the offscreen platform: its controls as laid out, the start state,
// the folder drop and the wiring of the step buttons.

#include "app/PhotoGridModel.h"
#include "app/frmMain.h"
#include "imaging/modExif.h"
#include "platform/MessageBox.h"
#include "platform/SettingsNames.h"
#include "platform/SettingsStore.h"
#include "platform/ShellOpen.h"
#include "support/Files.h"
#include "support/Metadata.h"
#include "support/Modal.h"
#include "support/ModernPhotos.h"
#include "support/Photos.h"
#include "support/TestHome.h"

#include <QApplication>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>

namespace {
// Depth-first search that returns the first match. An action's own text is compared before its
// submenu is entered, so an entry that opens a submenu can be found too. The text must match
// exactly, with the "&" of the mnemonic and any trailing dots.
QAction* FindAction(QMenu* menu, const QString& text)
{
    // menu is dereferenced at once, so it must not be null. The recursive call below checks for a
    // submenu first.
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (QAction* inside = action->menu() ? FindAction(action->menu(), text) : nullptr)
            return inside;
    }
    // Null means "not in this branch": the caller one level up goes on with its next action.
    return nullptr;
}

// A command of the menu bar, in a submenu too.
QAction* MenuAction(frmMain& window, const QString& text)
{
    // The entries of the bar itself are not compared, just what lies below them. Each must carry a
    // menu, as FindAction uses it unchecked.
    for (QAction* menu : window.menuBar()->actions())
        if (QAction* action = FindAction(menu->menu(), text))
            return action;
    // qFatal ends the whole test program, so this never returns null and callers can chain
    // ->trigger() or ->isChecked() without a check.
    qFatal("no menu command %s", qPrintable(text));
}

// Finds a control by its object name at any depth. The result is null when the name is unknown or
// the widget is not a T, and most callers dereference it directly, so both must match the window.
template <typename T> T* Control(frmMain& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

// Presses a step button and waits until the step has ended and the window shows it all.
void RunStep(frmMain& window, const char* button)
{
    // The spy has to be connected before the click. wait() counts emissions that come after it
    // starts, so this also relies on the step ending through the event loop and not inside the
    // click.
    QSignalSpy ended(&window, &frmMain::StepEnded);
    QTest::mouseClick(Control<QPushButton>(window, button), Qt::LeftButton);
    // A timeout records a failure but returns from this helper alone; the calling test carries on
    // with its next line.
    QVERIFY(ended.wait(60000));
}

// A site of count photos, count / 20 of them large enough to keep a worker busy.
void MakePhotos(const QTemporaryDir& dir, int count)
{
    // Both pictures are encoded once and written many times, which keeps 1000 photos affordable.
    // The number is padded to four digits so that name order is number order: p0002.jpg comes
    // before p0010.jpg. With a count of 40, photos 0 and 20 are the large ones.
    const QByteArray small = Fixtures::Photo(48, 36), large = Fixtures::Photo(1600, 1200);
    for (int i = 0; i < count; ++i)
        WriteBytes(dir.filePath(QStringLiteral("p%1.jpg").arg(i, 4, 10, QChar('0'))), i % 20 == 0 ? large : small);
}

// The controls that must be disabled during a step and enabled again after it. cmdStop is left out
// because it works the other way round: it shows while a step runs.
const char* const StepControls[] = {"cmdDlg",    "cmdScan",   "cmdGenThumbs", "cmdOrient", "cmdFiles",
                                    "cmdRunAll", "txtFolder", "txtW",         "txtH"};

// A photo of one colour, big enough that the grid scales it down.
QByteArray PlainPhoto(Fixtures::Rgba colour)
{
    return Fixtures::Jpeg(240, 160, Fixtures::Plain(colour), 0); // 0: TurboJPEG's 4:4:4
}

// The colour at the middle of a picture, each channel rounded to the nearest of 0 and 255.
QColor MiddleColour(const QPixmap& picture)
{
    // Rounding lets tests compare colours exactly in spite of JPEG and scaling losses: (250, 4, 1)
    // becomes (255, 0, 0). The border lies between 127, which goes to 0, and 128, which goes to
    // 255. Use it just for pictures made of full or empty channels, and once the picture has
    // loaded.
    const QColor middle = picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2);
    const auto round = [](int channel) { return channel < 128 ? 0 : 255; };
    return QColor(round(middle.red()), round(middle.green()), round(middle.blue()));
}

// Asks the settings store and not a window, so a test sees what was really saved while the window
// that saved it is still open.
QString SavedMainSetting(const QString& key)
{
    return SettingsStore::GetSetting(SettingsNames::MainApplication, SettingsNames::MainSection, key);
}

// Sends a drag enter and, when accepted, a drop of urls on the widget; returns whether it was accepted.
bool Drop(QWidget* target, QMimeData& data)
{
    // The point lies inside the widget. sendEvent delivers at once, so whatever the drop sets off,
    // a message box included, has happened when this function returns.
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // As in a real drag, a widget that refuses the enter never gets the drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // True speaks for the drag enter alone. A drop that the window then answers with a warning
    // still gives true, as dropFileWarns shows.
    return true;
}
// A window running Run All over 400 photos, caught once its first thumbnails are logged.
struct LongRun {
    // The order of the members matters. Members are destroyed in reverse, so the window goes
    // before the folder its step works in is deleted, and Ended needs Window to exist already.
    // Tests also unpack the struct by position as dir, window, log, ended.
    QTemporaryDir Dir;
    frmMain Window;
    QPlainTextEdit* Log = nullptr;
    // Connected while the struct is built, so it is listening before Start presses the button.
    QSignalSpy Ended{&Window, &frmMain::StepEnded};

    // Returns false when the log line does not come within 30 seconds; callers check it before
    // they go on. On true the step has logged p0002, the third photo of 400, which leaves plenty
    // of work for a Stop or a close to interrupt.
    bool Start()
    {
        MakePhotos(Dir, 400);
        Window.show();
        Control<QLineEdit>(Window, "txtFolder")->setText(Dir.path());
        Log = Control<QPlainTextEdit>(Window, "txtLog");
        QTest::mouseClick(Control<QPushButton>(Window, "cmdRunAll"), Qt::LeftButton);
        // qWaitFor turns the event loop between its looks at the log; without that the step's
        // lines could not reach the window.
        return QTest::qWaitFor([&] { return Log->toPlainText().contains("Making thumb for: p0002"); }, 30000);
    }
};

// The stop's log line: the thumbnail step stopped after the photos it logged, or, when on a
// busy machine the workers finished every thumbnail before the stop landed, the next step.
void CheckStopLine(const QStringList& lines, int photos)
{
    // How many photos are done when the stop lands depends on the machine, so the expected number
    // is counted from the log itself: with 37 "Making thumb for: " lines the last line must be
    // "Stopped after 37 of 400 photos." If the log already holds "400 thumbnail(s) generated.", a
    // later step was stopped and just the start of its line is checked. lines must not be empty.
    if (lines.contains(QStringLiteral("%1 thumbnail(s) generated.").arg(photos)))
        QVERIFY2(lines.last().startsWith(QStringLiteral("Stopped ")), qPrintable(lines.last()));
    else
        QCOMPARE(lines.last(), QStringLiteral("Stopped after %1 of %2 photos.")
                                   .arg(lines.filter(QStringLiteral("Making thumb for: ")).size())
                                   .arg(photos));
}
} // namespace

// Each test builds its own frmMain as a local, after init has set up a fresh TestHome and before
// cleanup removes it. So a window never outlives the settings folder it writes to, and no test
// starts with what another one saved. Tests of saved settings therefore open two windows within
// one function.
class TestFrmMain : public QObject {
    Q_OBJECT

private slots:
    // The settings (written as they change) go to a settings folder of each test's own.
    void init() { m_home = std::make_unique<TestHome>(); }
    // Runs after every test function and every data row, when the test's local windows are already
    // gone.
    void cleanup() { m_home.reset(); }

    // One row for each control: object name, text and place. QtTest calls this before
    // controlsAsDesigned and runs that once for each row.
    void controlsAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Twips, at 15 to the pixel. All the values below divide by 15 without a remainder, so the
        // integer division in the test loses nothing; a new row should keep to that.
        QTest::addColumn<QRect>("twips");
        // The "&" is part of the text and is compared with it, so a changed access key fails the
        // row as well.
        QTest::newRow("lblFolder") << "lblFolder"
                                   << "Site &folder:" << QRect(120, 435, 1425, 240);
        QTest::newRow("txtFolder") << "txtFolder"
                                   << "" << QRect(1650, 390, 5745, 315);
        QTest::newRow("cmdDlg") << "cmdDlg"
                                << "..." << QRect(7560, 360, 420, 330);
        QTest::newRow("lblW") << "lblW"
                              << "Thumb &W:" << QRect(840, 915, 885, 240);
        QTest::newRow("txtW") << "txtW"
                              << "200" << QRect(1770, 870, 600, 315);
        QTest::newRow("lblH") << "lblH"
                              << "H:" << QRect(2370, 915, 240, 240); // starts where the width box ends
        QTest::newRow("txtH") << "txtH"
                              << "200" << QRect(2610, 870, 600, 315);
        QTest::newRow("lblMsg") << "lblMsg"
                                << "" << QRect(3480, 915, 2535, 240);
        QTest::newRow("lblPercent") << "lblPercent"
                                    << "" << QRect(6120, 915, 735, 240);
        QTest::newRow("cmdRunAll") << "cmdRunAll"
                                   << "&Run All" << QRect(7080, 900, 1440, 420);
        QTest::newRow("cmdScan") << "cmdScan"
                                 << "S&can" << QRect(120, 1440, 1290, 375); // gives up 150 twips to the next caption
        QTest::newRow("cmdGenThumbs") << "cmdGenThumbs"
                                      << "&Generate Missing Thumbs" << QRect(1500, 1440, 2370, 375);
        QTest::newRow("cmdOrient") << "cmdOrient"
                                   << "Update &orientations.js" << QRect(3990, 1440, 2220, 375);
        QTest::newRow("cmdFiles") << "cmdFiles"
                                  << "Update FILES &Arrays" << QRect(6300, 1440, 2220, 375);
        QTest::newRow("lstFiles") << "lstFiles"
                                  << "" << QRect(120, 2280, 8400, 1425);
        QTest::newRow("txtLog") << "txtLog"
                                << "" << QRect(120, 3780, 8400, 2415);
    }
    void controlsAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, twips);
        frmMain window;
        // Looked up as a plain QWidget because the rows name controls of several classes; the
        // casts below sort them out. The window is not shown, so the designed geometry has to be
        // in place once the constructor has run.
        auto* control = window.findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        // For lblFolder, (120, 435, 1425, 240) twips give (8, 29, 95, 16) pixels.
        QCOMPARE(control->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
        // A list widget and a plain text edit match none of these casts, so the rows for lstFiles
        // and txtLog check the place alone and their empty text is not compared.
        if (auto* label = qobject_cast<QLabel*>(control))
            QCOMPARE(label->text(), text);
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            QCOMPARE(edit->text(), text);
        else if (auto* button = qobject_cast<QPushButton*>(control))
            QCOMPARE(button->text(), text);
    }

    void windowAsDesigned()
    {
        frmMain window;
        // The sizes below depend on the menu bar's height and on the layout having run, which
        // showing the window brings about.
        window.show();
        QCOMPARE(window.windowTitle(), QString("Quillfen"));
        // The designed client area lies below the Site menu, which adds to the window's height.
        QCOMPARE(window.centralWidget()->size(), QSize(580, 420));
        QCOMPARE(window.size(), QSize(580, 420 + window.menuBar()->height()));
        QCOMPARE(Control<QLineEdit>(window, "txtFolder")->toolTip(),
                 QString("Drop the site folder here (same folder that holds index.html / slideshow.html)"));
        QVERIFY(Control<QPlainTextEdit>(window, "txtLog")->isReadOnly());
    }

    // Wider, the folder box and the step buttons widen and what stood at the right edge stays
    // there; the list and the log grow.
    void listAndLogGrowWithTheWindow()
    {
        frmMain window;
        window.show();
        // Growing both ways by the same 200 pixels tells the two directions apart: the list is
        // checked for width, the log for both.
        window.resize(window.size() + QSize(200, 200));
        // Lets pending layout work finish before the sizes are read.
        QCoreApplication::processEvents();
        // The numbers before each "+ 200" are the designed sizes from controlsAsDesigned_data in
        // pixels: 8400 / 15 = 560, 2415 / 15 = 161 and 5745 / 15 = 383.
        QCOMPARE(Control<QListWidget>(window, "lstFiles")->width(), 560 + 200);
        QCOMPARE(Control<QPlainTextEdit>(window, "txtLog")->size(), QSize(560 + 200, 161 + 200));
        QCOMPARE(Control<QLineEdit>(window, "txtFolder")->width(), 383 + 200);
        // The list and log end at (120 + 8400) / 15 = 568 of 580 pixels, which leaves a margin of
        // 12. At the new width of 780 the edge is at 768.
        const int rightEdge = window.centralWidget()->width() - 12;
        // The slack of 36 comes from cmdDlg, which by design ends at (7560 + 420) / 15 = 532, 36
        // short of 568. The 1 is added because QRect::right() is x + width - 1.
        for (const char* name : {"cmdDlg", "cmdRunAll", "cmdFiles", "cmdStop"})
            QVERIFY2(Control<QWidget>(window, name)->geometry().right() + 1 >= rightEdge - 36, name);
        QCOMPARE(Control<QWidget>(window, "cmdRunAll")->geometry().right() + 1, rightEdge);
        QCOMPARE(Control<QWidget>(window, "cmdFiles")->geometry().right() + 1, rightEdge);
        QCOMPARE(Control<QWidget>(window, "cmdScan")->x(), 8);
        // The extra 200 pixels are shared by the four step buttons, 50 each; 86 is the designed
        // 1290 / 15. As the leftmost, cmdScan keeps its x of 8.
        QCOMPARE(Control<QWidget>(window, "cmdScan")->width(), 86 + 50);
    }

    void dropFolderTakesFirstAsIs()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("one");
        QDir(dir.path()).mkdir("two");
        frmMain window;
        QMimeData data;
        // Two folders are dropped, and the first has a trailing slash. The slash must survive the
        // drop: tidying the path is left to the scan, as scanAndFilesButtons shows.
        data.setUrls({QUrl::fromLocalFile(dir.filePath("one") + "/"), QUrl::fromLocalFile(dir.filePath("two"))});
        QVERIFY(Drop(Control<QLineEdit>(window, "txtFolder"), data));
        QCOMPARE(Control<QLineEdit>(window, "txtFolder")->text(), dir.filePath("one") + "/");
        // An empty result shows that no message box was asked for: the second folder is passed
        // over in silence.
        QVERIFY(!MessageBox::TakeLastRequest());
    }

    void dropFileWarns()
    {
        // The file comes first and a folder second, so this also shows that the first item decides
        // and a later folder does not save the drop.
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("folder");
        QFile file(dir.filePath("photo.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        frmMain window;
        auto* box = Control<QLineEdit>(window, "txtFolder");
        box->setText("kept");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.filePath("photo.jpg")), QUrl::fromLocalFile(dir.filePath("folder"))});
        // Has to be set before the drop, since the box is asked for while the drop is still being
        // handled.
        MessageBox::SetNextAnswer(MessageBox::Answer::Ok);
        // The drag enter is accepted for any local item here; the file is turned down at the drop,
        // with a message.
        QVERIFY(Drop(box, data));
        QCOMPARE(box->text(), QString("kept"));
        const auto request = MessageBox::TakeLastRequest();
        QVERIFY(request);
        QCOMPARE(request->Text, QString("Drop the site folder itself, not a file."));
        QCOMPARE(request->Caption, QString("Quillfen"));
        QCOMPARE(request->IconKind, MessageBox::Icon::Exclamation);
        QCOMPARE(request->ButtonSet, MessageBox::Buttons::Ok);
    }

    void dropOfTextIsRefused()
    {
        frmMain window;
        auto* box = Control<QLineEdit>(window, "txtFolder");
        QMimeData data;
        data.setText("/some/where");
        // Text without URLs is refused at the enter already, so no drop is sent and the box stays
        // empty, even though the text looks like a path.
        QVERIFY(!Drop(box, data));
        QCOMPARE(box->text(), QString());
    }

    // The log follows new lines while it is at its end, and stays where the user scrolled it otherwise.
    void appendLogShowsNewestLine()
    {
        frmMain window;
        window.show();
        // 200 lines are far more than the log can show, which gives the scroll bar a range.
        // Without one the comparison of value and maximum would hold trivially as 0 and 0; the
        // check that maximum is above 0 guards against that.
        for (int i = 0; i < 200; ++i)
            window.AppendLog(QStringLiteral("line %1").arg(i));
        auto* log = Control<QPlainTextEdit>(window, "txtLog");
        QScrollBar* bar = log->verticalScrollBar();
        QVERIFY(log->toPlainText().startsWith("line 0\nline 1\n"));
        QVERIFY(log->toPlainText().endsWith("line 199\n"));
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() > 0);
        // Stands for the user scrolling up. Two more lines must leave the position alone, though
        // they are still added at the end.
        bar->setValue(10);
        window.AppendLog("line 200");
        window.AppendLog("line 201");
        QCOMPARE(bar->value(), 10);
        QVERIFY(log->toPlainText().endsWith("line 201\n"));
        // Back at the end by hand, the log must start following new lines again.
        bar->setValue(bar->maximum());
        window.AppendLog("line 202");
        QCOMPARE(bar->value(), bar->maximum());
    }

    // The grid shows each photo's thumbnail, the photo itself where the thumbnail is missing or
    // is a link, the list's marks as its text, and a failed photo marked.
    void gridShowsThumbnailsPhotosAndMarks()
    {
        QTemporaryDir dir;
        // The colours tell which file a picture was read from. Row 0 has a green photo and a red
        // thumbnail, so red means the thumbnail was used. Row 1 is blue and has none. Row 2 is
        // green with a link to the red thumbnail, so green means the link was not followed.
        const Fixtures::Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
        WriteBytes(dir.filePath("a.jpg"), PlainPhoto(green));
        WriteBytes(dir.filePath("b.jpg"), PlainPhoto(blue));
        WriteBytes(dir.filePath("c.jpg"), PlainPhoto(green));
        QDir(dir.path()).mkdir("thumbs");
        WriteBytes(dir.filePath("thumbs/_thumb_a.jpg"), PlainPhoto(red));
        QVERIFY(QFile::link(dir.filePath("thumbs/_thumb_a.jpg"), dir.filePath("thumbs/_thumb_c.jpg")));
        frmMain window;
        window.show();
        // Chosen before the scan, so the scan fills the grid while it is the visible view.
        window.ShowListAs(frmMain::ListView::Thumbnails);
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
        RunStep(window, "cmdScan");
        PhotoGridModel& grid = window.GridModel();
        QCOMPARE(grid.rowCount(), 3);
        const auto picture = [&](int row) {
            return grid.index(row).data(PhotoGridModel::PictureRole).value<QPixmap>();
        };
        // The pictures are not there yet when the scan ends, so each row is polled, with the event
        // loop turning, until its pixmap is no longer null. Reading a colour sooner would look at
        // an empty picture.
        for (int row = 0; row < 3; ++row)
            QTRY_VERIFY(!picture(row).isNull());
        QCOMPARE(MiddleColour(picture(0)), QColor(255, 0, 0));
        QCOMPARE(MiddleColour(picture(1)), QColor(0, 0, 255));
        QCOMPARE(MiddleColour(picture(2)), QColor(0, 255, 0));
        QCOMPARE(grid.index(1).data().toString(), QString("b.jpg   [NO THUMB]"));
        QVERIFY(Control<QListView>(window, "lvwThumbs")->isVisible());
        QVERIFY(!Control<QListWidget>(window, "lstFiles")->isVisible());
        // Takes a row number, here that of b.jpg. Row 0 is checked as well to show that the mark
        // stays with one photo.
        window.SetPhotoFailed(1);
        QVERIFY(grid.index(1).data(PhotoGridModel::FailedRole).toBool());
        QVERIFY(!grid.index(0).data(PhotoGridModel::FailedRole).toBool());
        // The mark is drawn into the decoration picture, not into the text. The middle must still
        // be blue, and since the photo itself has next to no red, a strong red at (3, 3) can come
        // from the frame alone.
        const QPixmap marked = grid.index(1).data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(MiddleColour(marked), QColor(0, 0, 255));
        QCOMPARE(marked.toImage().pixelColor(3, 3).red() > 150, true); // the red frame
        RunStep(window, "cmdScan");                                    // a new step forgets the last one's failures
        QVERIFY(!grid.index(1).data(PhotoGridModel::FailedRole).toBool());
        window.ShowListAs(frmMain::ListView::Lines);
        QVERIFY(Control<QListWidget>(window, "lstFiles")->isVisible());
        QCOMPARE(SavedMainSetting(SettingsNames::ListViewKey), QString("lines"));
    }

    // A photo of a further format the site reads shows in the grid before it has a thumbnail.
    void gridShowsAPhotoOfAFurtherFormat()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("c.heic"), Fixtures::Heic(64, 64, Fixtures::Plain({0, 0, 255})));
        frmMain window;
        window.show();
        window.ShowListAs(frmMain::ListView::Thumbnails);
        // Further formats are read when their menu option is on, so it has to be set before the
        // scan; otherwise the list would have no row for c.heic.
        MenuAction(window, "&HEIC/HEIF Photos")->setChecked(true);
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
        RunStep(window, "cmdScan");
        PhotoGridModel& grid = window.GridModel();
        QCOMPARE(grid.rowCount(), 1);
        QTRY_VERIFY(!grid.index(0).data(PhotoGridModel::PictureRole).value<QPixmap>().isNull());
        const QColor middle = MiddleColour(grid.index(0).data(PhotoGridModel::PictureRole).value<QPixmap>());
        // MiddleColour gives 0 or 255 for each channel, so these bounds amount to exactly (0, 0,
        // 255).
        QVERIFY(middle.blue() > 200 && middle.red() < 50 && middle.green() < 50);
        // remove() fails on a file that does not exist, so this also shows that the settings were
        // written.
        QVERIFY(QFile::remove(SettingsStore::SettingsFilePath(SettingsNames::MainApplication)));
    }

    // The Site menu opens the index page and the folder once the page exists.
    void pagesOpenFromTheSiteMenu()
    {
        QTemporaryDir dir;
        frmMain window;
        QAction* index = MenuAction(window, "Open &Index Page");
        QAction* folder = MenuAction(window, "Open Site &Folder");
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
        // The folder exists but has no index.html yet, and that keeps both commands disabled, the
        // one for the folder too.
        QVERIFY(!index->isEnabled() && !folder->isEnabled());
        WriteBytes(dir.filePath("index.html"), "// ===== FILES:BEGIN\n// ===== FILES:END =====\n");
        // The added slash matters: QLineEdit does not signal a change when it is given the text it
        // already has, so the window would not look for the new page.
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path() + "/");
        QVERIFY(index->isEnabled() && folder->isEnabled());
        // The answer is set before each trigger and takes the place of opening a real browser; the
        // request can then be compared.
        ShellOpen::SetNextAnswer(true);
        index->trigger();
        QCOMPARE(ShellOpen::TakeLastRequest(), QUrl::fromLocalFile(dir.filePath("index.html")));
        ShellOpen::SetNextAnswer(true);
        folder->trigger();
        // The URL is that of the folder without the slash that the box holds.
        QCOMPARE(ShellOpen::TakeLastRequest(), QUrl::fromLocalFile(dir.path()));
    }

    void captionGoesBackWithTheFolder()
    {
        frmMain window;
        auto* box = Control<QLineEdit>(window, "txtFolder");
        // Puts a step's result in the title without running a step. The new folder need not exist:
        // the change of text alone brings the plain title back.
        window.SetCaption("Made: 3 Fails: 1 Total: 57");
        box->setText("/another/site");
        QCOMPARE(window.windowTitle(), QString("Quillfen"));
    }

    // Each setting reaches the file when it changes, merged with what another window wrote.
    void settingsAreWrittenAsTheyChange()
    {
        // Both windows are open before anything is changed, so second still holds the old width
        // when first saves 320. If second saved its whole state instead of its own changes, it
        // would put 200 back.
        frmMain first, second;
        Control<QLineEdit>(first, "txtW")->setText("320");
        QCOMPARE(SavedMainSetting(SettingsNames::ThumbWidthKey), QString("320"));
        Control<QLineEdit>(second, "txtH")->setText("240");
        MenuAction(second, "&Sharp Thumbnails for Dense Screens (2x)")->setChecked(true);
        // Closing must not undo the other window's values either, so all three settings are read
        // once more after both windows are closed.
        first.close();
        second.close();
        QCOMPARE(SavedMainSetting(SettingsNames::ThumbWidthKey), QString("320"));
        QCOMPARE(SavedMainSetting(SettingsNames::ThumbHeightKey), QString("240"));
        QCOMPARE(SavedMainSetting(SettingsNames::SharpThumbsKey), QString("1"));
    }

    void helpAboutAndQuit()
    {
        frmMain window;
        window.show();
        MessageBox::SetNextAnswer(MessageBox::Answer::Ok);
        MenuAction(window, "&About Quillfen")->trigger();
        const auto about = MessageBox::TakeLastRequest();
        QVERIFY(about && about->Text.startsWith(QStringLiteral("Quillfen %1\n").arg(QUILLFEN_VERSION)));
        QString manual;
        // Has to be arranged before the trigger, which does not return until the dialog is closed.
        // The handler copies the text out first, as the dialog may be gone afterwards.
        WhenModalOpens([&](QDialog& shown) {
            manual = shown.findChild<QPlainTextEdit*>()->toPlainText();
            shown.reject();
        });
        MenuAction(window, "Quillfen &Manual")->trigger();
        QVERIFY2(manual.contains("quillfen - "), qPrintable(manual.left(200)));
        // Ctrl+Q is a shortcut, and Qt delivers shortcuts to the active window, so the test waits
        // for that before it presses the key.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
    }

    void scanAndFilesButtons()
    {
        QTemporaryDir dir;
        // Creates an empty b.jpg; the temporary QFile closes it at the end of the statement. An
        // empty file will do because the scan does not decode it to list it.
        QFile(dir.filePath("b.jpg")).open(QIODevice::WriteOnly);
        QFile page(dir.filePath("index.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        // The two marker lines are where the files step writes its array.
        page.write("// ===== FILES:BEGIN\n// ===== FILES:END =====\n");
        // Flushes the page to disk before the step reads it.
        page.close();
        frmMain window;
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path() + "/");
        RunStep(window, "cmdScan");
        // The scan writes the tidied folder back into the box, without the trailing slash.
        QCOMPARE(Control<QLineEdit>(window, "txtFolder")->text(), dir.path());
        QCOMPARE(Control<QListWidget>(window, "lstFiles")->item(0)->text(), QString("b.jpg   [NO THUMB]"));
        RunStep(window, "cmdFiles");
        const QString log = Control<QPlainTextEdit>(window, "txtLog")->toPlainText();
        // The first line must be the scan's, which shows that the files step adds to the log and
        // does not clear it. The "\n" before index.html ties the second match to the start of a
        // line.
        QVERIFY2(log.startsWith("1 image(s) found, 1 missing thumb(s).\n") &&
                     log.contains("\nindex.html FILES array updated.\n"),
                 qPrintable(log));
        QVERIFY(Control<QPushButton>(window, "cmdScan")->isEnabled());
    }

    // While a step runs, nothing that starts a step or that it reads can be used, and the
    // progress bar and Stop show; afterwards the window is as before, with the step's caption.
    void controlsLockedWhileAStepRuns()
    {
        QTemporaryDir dir;
        MakePhotos(dir, 40);
        frmMain window;
        window.show();
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
        QSignalSpy ended(&window, &frmMain::StepEnded);
        // The locks are checked right after the click and before ended.wait() turns the event
        // loop, so they must be set by the click itself and the step cannot end in between.
        QTest::mouseClick(Control<QPushButton>(window, "cmdRunAll"), Qt::LeftButton);
        QVERIFY(window.StepRunning());
        for (const char* name : StepControls)
            QVERIFY2(!Control<QWidget>(window, name)->isEnabled(), name);
        // The Site menu's commands wait too, but for Quit; View and Help stay at hand.
        QVERIFY(!MenuAction(window, "Remove &Thumbnails Without a Photo...")->isEnabled());
        QVERIFY(!MenuAction(window, "&Remake Outdated Thumbnails")->isEnabled());
        QVERIFY(MenuAction(window, "&Quit")->isEnabled());
        QVERIFY(MenuAction(window, "&Thumbnails")->isEnabled());
        QVERIFY(Control<QWidget>(window, "prgStep")->isVisible());
        QVERIFY(Control<QPushButton>(window, "cmdStop")->isVisible());
        QTest::mouseClick(Control<QPushButton>(window, "cmdScan"), Qt::LeftButton); // ignored
        QVERIFY(ended.wait(60000));
        // One signal in all: the click on the disabled Scan button neither started a second step
        // nor left one waiting.
        QCOMPARE(ended.count(), 1);
        for (const char* name : StepControls)
            QVERIFY2(Control<QWidget>(window, name)->isEnabled(), name);
        QVERIFY(MenuAction(window, "Remove &Thumbnails Without a Photo...")->isEnabled());
        QVERIFY(!Control<QWidget>(window, "prgStep")->isVisible());
        QVERIFY(!Control<QWidget>(window, "cmdStop")->isVisible());
        QCOMPARE(window.windowTitle(), QString("Made: 40 Fails: 0 Total: 40"));
        QVERIFY(Control<QPlainTextEdit>(window, "txtLog")->toPlainText().endsWith("----- Run All complete -----\n"));
        QCOMPARE(Control<QListWidget>(window, "lstFiles")->count(), 40);
    }

    // The event loop keeps turning while a step runs over many photos, counted in turns of
    // the loop and photos done rather than in milliseconds, so a busy machine cannot fail it:
    // between any two batches of log lines the loop serves a timer (the step's lines reach
    // the window as events, never written from a step on the window's thread), and no
    // stretch without a turn spans half the photos (the window never waits for the step).
    void eventLoopTurnsThroughoutAStep()
    {
        constexpr int Photos = 1000;
        QTemporaryDir dir;
        MakePhotos(dir, Photos);
        frmMain window;
        window.show();
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
        // turns counts timer calls since the last batch of log text and starts again at 0 with
        // each batch. backToBack counts batches that came with no call since the one before. done
        // is how many thumbnails exist without a gap from p0000 on, and mostBetweenTurns is its
        // largest jump within a single timer call.
        int turns = 0, batches = 0, backToBack = 0, done = 0, mostBetweenTurns = 0;
        QTimer turn; // fires each time the loop gets round to its timers
        QObject::connect(&turn, &QTimer::timeout, [&] {
            ++turns;
            const int before = done; // thumbnails are written in list order, give or take the workers
            // Goes on from where the last call stopped and ends at the first missing file: with
            // thumbnails 0 to 4 and 6 on disk, done becomes 5 and number 6 is counted once 5
            // exists. Each call so looks at few files.
            while (done < Photos &&
                   QFile::exists(dir.filePath(QStringLiteral("thumbs/_thumb_p%1.jpg").arg(done, 4, 10, QChar('0')))))
                ++done;
            mostBetweenTurns = std::max(mostBetweenTurns, done - before);
        });
        QObject::connect(Control<QPlainTextEdit>(window, "txtLog")->document(), &QTextDocument::contentsChange,
                         [&](int, int, int added) {
                             // A change that adds nothing, such as a removal, is not a batch of
                             // log lines.
                             if (added == 0)
                                 return;
                             // The first batch has none before it to compare with and is left out.
                             // If two batches arrive without a timer call in between, the second
                             // finds turns at 0 and is counted.
                             backToBack += batches > 0 && turns == 0 ? 1 : 0;
                             ++batches;
                             turns = 0;
                         });
        QSignalSpy ended(&window, &frmMain::StepEnded);
        // An interval of 0 makes the timer due on every turn of the loop. It starts before the
        // click so that it already runs when the first lines arrive.
        turn.start(0);
        QTest::mouseClick(Control<QPushButton>(window, "cmdRunAll"), Qt::LeftButton);
        QVERIFY(ended.wait(120000));
        turn.stop();
        qInfo("%d log batches, %d without a turn of the loop before them; at most %d photos between turns", batches,
              backToBack, mostBetweenTurns);
        QVERIFY(Control<QPlainTextEdit>(window, "txtLog")->toPlainText().contains("1000 thumbnail(s) generated."));
        // done moves on in the timer alone, so it reaches 1000 only if the loop turned once more
        // after the last thumbnail was written.
        QCOMPARE(done, Photos);
        QCOMPARE(backToBack, 0);
        // A window that waited for the step would see almost all photos done in one jump; fewer
        // than 500 in any jump rules that out.
        QVERIFY2(mostBetweenTurns < Photos / 2, qPrintable(QString::number(mostBetweenTurns)));
    }

    void stopEndsTheStepAfterThePhotosInFlight()
    {
        LongRun run;
        QVERIFY(run.Start());
        // Names the members of LongRun by their position, so the four names have to follow the
        // order of its declaration.
        auto& [dir, window, log, ended] = run;
        QTest::mouseClick(Control<QPushButton>(window, "cmdStop"), Qt::LeftButton);
        // Stop is disabled at once, while the photos in flight are still being finished; the end
        // of the step comes later through the event loop.
        QVERIFY(!Control<QPushButton>(window, "cmdStop")->isEnabled());
        QVERIFY(ended.wait(60000));
        // Each log entry ends in a newline, so without SkipEmptyParts the last element would be an
        // empty string and not the stop's line.
        const QStringList lines = log->toPlainText().split('\n', Qt::SkipEmptyParts);
        // Every thumbnail on disk was logged, and nothing half-written is left.
        QCOMPARE(QDir(dir.filePath("thumbs")).entryList(QDir::Files | QDir::Hidden).size(),
                 lines.filter("Making thumb for: ").size());
        CheckStopLine(lines, 400);
        QVERIFY(Control<QPushButton>(window, "cmdRunAll")->isEnabled());
    }

    void closeDuringAStepAsksThenStops()
    {
        LongRun run;
        QVERIFY(run.Start());
        auto& [dir, window, log, ended] = run;
        MessageBox::SetNextAnswer(MessageBox::Answer::No);
        // After No the close is refused and the step goes on.
        QVERIFY(!window.close());
        QCOMPARE(MessageBox::TakeLastRequest()->Text, QString("A step is still running. Stop it and close Quillfen?"));
        QVERIFY(window.isVisible() && window.StepRunning());
        MessageBox::SetNextAnswer(MessageBox::Answer::Yes);
        // Even after Yes this call returns false, because the step has to wind down first. The
        // window then closes by itself when the step ends, which is why the test waits before it
        // checks that the window is hidden.
        QVERIFY(!window.close());
        QVERIFY(ended.wait(60000));
        QVERIFY(!window.isVisible());
        CheckStopLine(log->toPlainText().split('\n', Qt::SkipEmptyParts), 400);
    }

    // A step that ends while the question is open leaves Yes to close the window at once.
    void closeQuestionOutlivingTheStepStillCloses()
    {
        QTemporaryDir dir;
        MakePhotos(dir, 40);
        frmMain window;
        window.show();
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
        QTest::mouseClick(Control<QPushButton>(window, "cmdRunAll"), Qt::LeftButton);
        // No answer is set for the message box here, so the question opens as a real dialog that
        // can be held open. The handler runs while close() is still waiting for the answer.
        WhenModalOpens(
            [&](QDialog& question) {
                // Waits inside the open question and keeps the event loop turning, so the step can
                // run to its end behind it. Yes is given after that.
                QTRY_VERIFY_WITH_TIMEOUT(!window.StepRunning(), 30000);
                question.done(QMessageBox::Yes);
            },
            40000);
        // True this time, in contrast to closeDuringAStepAsksThenStops: no step is left to wait
        // for when the answer comes.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }

    void enterInFolderBoxScans()
    {
        QDir().mkpath(m_home->Path("enter-site"));
        WriteBytes(m_home->Path("enter-site/a.jpg"), "x");
        frmMain window;
        auto* box = Control<QLineEdit>(window, "txtFolder");
        // The spaces, the "~" and the trailing slash must all be dealt with by the scan. "~"
        // stands for the test's own home, so the box ends up with the full path of enter-site
        // there.
        box->setText(" ~/enter-site/ ");
        window.show();
        // Without an active window the box cannot take the keyboard focus, and the last check of
        // this test would fail.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QSignalSpy ended(&window, &frmMain::StepEnded);
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(ended.wait(60000));
        QCOMPARE(box->text(), m_home->Path("enter-site"));
        QCOMPARE(Control<QListWidget>(window, "lstFiles")->count(), 1);
        QCOMPARE(QApplication::focusWidget(), box); // the focus stays for the next folder
    }

    // The site folder, the box sizes and the refresh option come back at the next start.
    void settingsKeepFolderBoxAndRefresh()
    {
        {
            // The inner block destroys the first window before the second is built, which stands
            // for quitting and starting again.
            frmMain window;
            // This folder does not exist; the box's text is saved and restored all the same.
            Control<QLineEdit>(window, "txtFolder")->setText("/some/site");
            Control<QLineEdit>(window, "txtW")->setText("320");
            Control<QLineEdit>(window, "txtH")->setText("240");
            MenuAction(window, "&Remake Outdated Thumbnails")->setChecked(true);
            window.close();
        }
        frmMain window;
        QCOMPARE(Control<QLineEdit>(window, "txtFolder")->text(), QString("/some/site"));
        QCOMPARE(Control<QLineEdit>(window, "txtW")->text(), QString("320"));
        QCOMPARE(Control<QLineEdit>(window, "txtH")->text(), QString("240"));
        QVERIFY(MenuAction(window, "&Remake Outdated Thumbnails")->isChecked());
        QVERIFY(QFile::remove(SettingsStore::SettingsFilePath(SettingsNames::MainApplication)));
    }

    // The refresh option reaches the thumbnail step: a new box size remakes the thumbnail.
    void refreshOptionRemakes()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), Fixtures::Photo(300, 200));
        frmMain window;
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
        // The photo of 300 by 200 is fitted into the default box of 200 by 200, which makes a
        // thumbnail 200 wide.
        RunStep(window, "cmdGenThumbs");
        Control<QLineEdit>(window, "txtW")->setText("100");
        RunStep(window, "cmdGenThumbs");
        // The box is now 100 wide, but a thumbnail that exists is left alone while the option is
        // off, so the old width stands.
        QCOMPARE(QImage(dir.filePath("thumbs/_thumb_a.jpg")).width(), 200);
        MenuAction(window, "&Remake Outdated Thumbnails")->setChecked(true);
        RunStep(window, "cmdGenThumbs");
        // With the option on, the same box and photo give a thumbnail 100 wide.
        QCOMPARE(QImage(dir.filePath("thumbs/_thumb_a.jpg")).width(), 100);
    }

    // The 2x thumbnail, web copy and further format options reach the thumbnail step and come
    // back at the next start.
    void sharpWebAndFormatOptionsReachTheStepAndAreKept()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), Fixtures::Photo(3000, 1500));
        {
            frmMain window;
            Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
            MenuAction(window, "&Sharp Thumbnails for Dense Screens (2x)")->setChecked(true);
            MenuAction(window, "1024 px")->setChecked(true);
            MenuAction(window, "&AVIF")->setChecked(true);
            RunStep(window, "cmdGenThumbs");
            // The photo is twice as wide as high, so the plain thumbnail is 200 by 100 in the
            // default box and the 2x one doubles both sides. The web copy's longer side is 1024,
            // which makes 512 for the other.
            QCOMPARE(QImage(dir.filePath("thumbs/2x/_thumb_a.jpg")).size(), QSize(400, 200));
            QCOMPARE(QImage(dir.filePath("web/a.jpg.jpg")).size(), QSize(1024, 512));
            // The AVIF files come in addition to the JPEG ones, one beside each. A web copy keeps
            // the photo's full name and adds its own extension, hence a.jpg.avif.
            for (const char* file : {"thumbs/_thumb_a.avif", "thumbs/2x/_thumb_a.avif", "web/a.jpg.avif"})
                QVERIFY2(QFile::exists(dir.filePath(file)), file);
            QVERIFY(!QFile::exists(dir.filePath("web/a.jpg.webp")));
            window.close();
        }
        frmMain window;
        QVERIFY(MenuAction(window, "&Sharp Thumbnails for Dense Screens (2x)")->isChecked());
        QVERIFY(MenuAction(window, "1024 px")->isChecked());
        // The web sizes exclude each other, so a restored "1024 px" must leave "None" unchecked.
        QVERIFY(!MenuAction(window, "&None")->isChecked());
        QVERIFY(MenuAction(window, "&AVIF")->isChecked() && !MenuAction(window, "&WebP")->isChecked());
        QVERIFY(QFile::remove(SettingsStore::SettingsFilePath(SettingsNames::MainApplication)));
    }

    // The further photo formats reach the scan and the thumbnail step and come back at the next
    // start: a HEIC photo gets its thumbnail and web copy, a WebP photo stays unlisted.
    void photoFormatOptionsReachTheStepAndAreKept()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("c.heic"), Fixtures::Heic(40, 30, Fixtures::Plain({200, 10, 10})));
        WriteBytes(dir.filePath("d.webp"), Fixtures::Webp(40, 30, Fixtures::Plain({200, 10, 10})));
        {
            frmMain window;
            Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
            MenuAction(window, "&HEIC/HEIF Photos")->setChecked(true);
            RunStep(window, "cmdGenThumbs");
            // 40 by 30 is smaller than the thumbnail box and stays as it is: small photos are not
            // enlarged.
            QCOMPARE(QImage(dir.filePath("thumbs/_thumb_c.jpg")).size(), QSize(40, 30));
            // No web size is chosen in this test. The HEIC photo gets a JPEG web copy all the
            // same, at its own size.
            QCOMPARE(QImage(dir.filePath("web/c.heic.jpg")).size(), QSize(40, 30));
            // The WebP option is off, so d.webp is not treated as a photo and gets no thumbnail.
            QVERIFY(!QFile::exists(dir.filePath("thumbs/_thumb_d.jpg")));
            window.close();
        }
        frmMain window;
        QVERIFY(MenuAction(window, "&HEIC/HEIF Photos")->isChecked());
        QVERIFY(!MenuAction(window, "&WebP Photos")->isChecked() && !MenuAction(window, "&AVIF Photos")->isChecked());
        QVERIFY(QFile::remove(SettingsStore::SettingsFilePath(SettingsNames::MainApplication)));
    }

    // The scan's word on the photos that carry a GPS position is in the window's log.
    void scanTellsOfGpsPositionsInTheLog()
    {
        QTemporaryDir dir;
        modExif::InitGdiPlus();
        // EXIF stores a coordinate as three fractions for degrees, minutes and seconds, so the
        // latitude here is 47 degrees 22 minutes.
        WriteBytes(dir.filePath("a.jpg"), Fixtures::WithMetadata(Fixtures::Photo(40, 20), [](Exiv2::Image& image) {
                       Fixtures::SetGps(image, "47/1 22/1 0/1", "8/1 32/1 0/1");
                   }));
        frmMain window;
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
        RunStep(window, "cmdScan");
        QVERIFY(Control<QPlainTextEdit>(window, "txtLog")
                    ->toPlainText()
                    .contains("1 photo(s) carry a GPS position and are published with it: a.jpg"));
    }

    // The captions, taken-date order and web-copies-only options reach the steps and come back
    // at the next start.
    void pageOptionsReachTheStepsAndAreKept()
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("a.jpg"), Fixtures::Photo(300, 150));
        // The caption comes from a text file with the photo's base name, here a.txt beside a.jpg.
        WriteBytes(dir.filePath("a.txt"), "A caption");
        {
            frmMain window;
            Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
            MenuAction(window, "&Captions")->setChecked(true);
            MenuAction(window, "Order by Taken &Date")->setChecked(true);
            MenuAction(window, "Link Web Copies &Only")->setChecked(true);
            MenuAction(window, "1024 px")->setChecked(true);
            // This one step is enough to write both captions.js and extras.js; no other button is
            // pressed.
            RunStep(window, "cmdGenThumbs");
            QVERIFY(ReadBytes(dir.filePath("captions.js")).contains("\"a.jpg\": \"A caption\""));
            QVERIFY(ReadBytes(dir.filePath("extras.js")).contains("webOnly: true"));
            window.close();
        }
        frmMain window;
        for (const char* option : {"&Captions", "Order by Taken &Date", "Link Web Copies &Only"})
            QVERIFY2(MenuAction(window, option)->isChecked(), option);
        // The order is saved as a word, not as the 1 that the 2x thumbnail option uses.
        QCOMPARE(SavedMainSetting(SettingsNames::OrderKey), QString("taken"));
        QVERIFY(QFile::remove(SettingsStore::SettingsFilePath(SettingsNames::MainApplication)));
    }

    // Prune shows what it found and removes it only after Yes.
    void pruneAsksBeforeRemoving()
    {
        QTemporaryDir dir;
        // Pruning goes by names, so a single byte will do as a photo. a.jpg is there so that the
        // folder still holds one.
        WriteBytes(dir.filePath("a.jpg"), "x");
        QDir(dir.path()).mkpath("thumbs");
        WriteBytes(dir.filePath("thumbs/_thumb_gone.jpg"), "x");
        frmMain window;
        Control<QLineEdit>(window, "txtFolder")->setText(dir.path());
        QAction* prune = MenuAction(window, "Remove &Thumbnails Without a Photo...");
        // One spy serves all three runs, because each wait() looks for a new signal. When it
        // arrives, the question has been asked and answered.
        QSignalSpy ended(&window, &frmMain::StepEnded);
        MessageBox::SetNextAnswer(MessageBox::Answer::No);
        prune->trigger();
        QVERIFY(ended.wait(60000));
        const auto request = MessageBox::TakeLastRequest();
        QVERIFY(request);
        QCOMPARE(request->Text, QString("Remove 1 thumbnail(s) whose photo is gone from the thumbs folder?\n\n"
                                        "_thumb_gone.jpg"));
        // Web copies are counted apart.
        QDir(dir.path()).mkpath("web");
        // Taking the last extension off a web copy gives the photo it belongs to: lost.png.jpg
        // needs lost.png, which is not there.
        WriteBytes(dir.filePath("web/gone.jpg.jpg"), "x");
        WriteBytes(dir.filePath("web/lost.png.jpg"), "x");
        MessageBox::SetNextAnswer(MessageBox::Answer::No);
        prune->trigger();
        QVERIFY(ended.wait(60000));
        QCOMPARE(MessageBox::TakeLastRequest()->Text,
                 QString("Remove 1 thumbnail(s) and 2 web copies whose photo is gone from the thumbs and web folders?"
                         "\n\n_thumb_gone.jpg\nweb/gone.jpg.jpg\nweb/lost.png.jpg"));
        QCOMPARE(request->ButtonSet, MessageBox::Buttons::YesNo);
        // Two runs have been answered with No by now, and the file must have outlived both.
        QVERIFY(QFile::exists(dir.filePath("thumbs/_thumb_gone.jpg")));
        MessageBox::SetNextAnswer(MessageBox::Answer::Yes);
        prune->trigger();
        QVERIFY(ended.wait(60000));
        QVERIFY(!QFile::exists(dir.filePath("thumbs/_thumb_gone.jpg")));
        const QString log = Control<QPlainTextEdit>(window, "txtLog")->toPlainText();
        QVERIFY2(log.contains("Removed thumbs/_thumb_gone.jpg\n") && log.contains("Removed web/lost.png.jpg\n"),
                 qPrintable(log));
    }

    void browseSelectsThenCancelKeepsTheBox()
    {
        const QString chosen = m_home->Path("www/photos");
        QDir().mkpath(chosen);
        frmMain window;
        window.show();
        auto* box = Control<QLineEdit>(window, "txtFolder");
        // Arranged before the click, as the click does not return until the dialog has closed.
        // Command1 accepts the folder typed into Text1; Command2, used further down, cancels.
        WhenModalOpens([chosen](QDialog& browser) {
            browser.findChild<QLineEdit*>("Text1")->setText(chosen);
            QTest::mouseClick(browser.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        });
        QTest::mouseClick(Control<QPushButton>(window, "cmdDlg"), Qt::LeftButton);
        QCOMPARE(box->text(), chosen);

        QString startedAt;
        // Catching startedAt by reference is fine here: the handler runs during the click below,
        // while the variable is still alive.
        WhenModalOpens([&startedAt](QDialog& browser) {
            startedAt = browser.findChild<QLineEdit*>("Text1")->text();
            QTest::mouseClick(browser.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        });
        QTest::mouseClick(Control<QPushButton>(window, "cmdDlg"), Qt::LeftButton);
        // The dialog opens at the folder chosen before, and cancelling leaves the box unchanged.
        QCOMPARE(startedAt, chosen);
        QCOMPARE(box->text(), chosen);

        // It starts at the folder box's folder when that names one.
        const QString other = m_home->Path("www/other");
        QDir().mkpath(other);
        // Written with "~" and a trailing slash to show that the box's text is resolved before the
        // dialog starts there: Text1 must hold the full path without the slash.
        box->setText("~/www/other/");
        WhenModalOpens([&startedAt](QDialog& browser) {
            startedAt = browser.findChild<QLineEdit*>("Text1")->text();
            QTest::mouseClick(browser.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        });
        QTest::mouseClick(Control<QPushButton>(window, "cmdDlg"), Qt::LeftButton);
        QCOMPARE(startedAt, other);
    }

private:
    // Set by init and emptied by cleanup, so it is null between tests; use it inside test
    // functions only.
    std::unique_ptr<TestHome> m_home;
};

// Supplies main() with a QApplication, which the widgets need. The include after it is required
// because a Q_OBJECT class defined in a .cpp file gets its moc code from there.
QTEST_MAIN(TestFrmMain)
#include "test_frm_main.moc"
