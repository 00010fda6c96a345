// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the folder browser window through its real widgets, on the offscreen platform:
// each BrowseForFolder runs modally and the test acts inside it.

#include "support/FakeShellWindows.h"
#include "support/Modal.h"
#include "support/TestHome.h"

#include "folder_browser/DirListBox.h"
#include "folder_browser/RecentFolders.h"
#include "folder_browser/frmDlg.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/Volumes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFileSystemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace {
using Act = std::function<void(QDialog&)>;

// A missing name, or a control of another type than T, ends the whole run with qFatal, so callers
// use the result without a null check. Controls are found by object name, which makes those names
// part of what the tests fix.
template <typename T> T* Child(QDialog& window, const char* name)
{
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no control %s", name);
    return child;
}

QLineEdit* PathBoxOf(QDialog& window)
{
    return Child<QLineEdit>(window, "Text1");
}

DirListBox* ListOf(QDialog& window)
{
    return Child<DirListBox>(window, "Dir1");
}

QString PathBox(QDialog& window)
{
    return PathBoxOf(window)->text();
}

QString ListPath(QDialog& window)
{
    return ListOf(window)->Path();
}

// setText replaces the text in one change and emits textChanged but not textEdited. Tests that
// need a person's typing, one character at a time, use QTest::keyClicks instead.
void SetPathBox(QDialog& window, const QString& text)
{
    PathBoxOf(window)->setText(text);
}

// QAbstractButton covers both the push buttons and the tool buttons. click() does nothing on a
// disabled button.
void Click(QDialog& window, const char* name)
{
    Child<QAbstractButton>(window, name)->click();
}

// Gives -1 when no entry has exactly this text. A row is valid only until the list is filled
// again, so tests ask anew after a move.
int RowOf(QDialog& window, const QString& text)
{
    const QList<QListWidgetItem*> items = ListOf(window)->findItems(text, Qt::MatchExactly);
    return items.isEmpty() ? -1 : ListOf(window)->row(items.first());
}

// Runs one BrowseForFolder; once the window is up, act runs inside its modal phase (a window
// that act leaves open is cancelled).
QString Browse(frmDlg& browser, const QString& initDir, const Act& act, int specialFolder = -1)
{
    // The act is arranged first because BrowseForFolder doesn't return until the window has
    // closed.
    WhenModalOpens(act);
    return browser.BrowseForFolder(initDir, specialFolder);
}

// Opens at folder and presses Select at once. The recents tests use it to store a folder the way a
// person would.
QString Select(frmDlg& browser, const QString& folder)
{
    return Browse(browser, folder, [](QDialog& window) { Click(window, "Command1"); });
}

// The History menu's captions of paths (long test folders are shortened like any other).
QStringList Captions(const QStringList& paths)
{
    QStringList captions;
    for (const QString& path : paths)
        captions << RecentFolders::AbbreviatedPathForDisplay(path);
    return captions;
}

// The recent folders as stored, slot by slot (the stored text is a JSON array of paths).
QStringList StoredRecents()
{
    QStringList paths;
    // Empty slots come back as empty strings in their places, so a gap in the list can be tested.
    // Text that is no JSON array gives an empty list.
    for (const QJsonValue path : QJsonDocument::fromJson(TestHome::Stored("orvane", "recents").toUtf8()).array())
        paths << path.toString();
    return paths;
}

// Ten slots' paths: the given ones first, the others empty.
QStringList TenSlots(QStringList paths)
{
    while (paths.size() < RecentFolders::SlotCount)
        paths << QString();
    return paths;
}

// Calls every public slot of browser; those that take an index get each of indices.
void CallEverySlot(frmDlg& browser, const QList<int>& indices)
{
    // The slots are taken from the meta-object, so one added to frmDlg later is tested without a
    // change here.
    const QMetaObject& meta = frmDlg::staticMetaObject;
    // methodOffset skips the inherited methods; otherwise QObject's public slot deleteLater would
    // be called on a browser the test still owns.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod slot = meta.method(i);
        if (slot.methodType() != QMetaMethod::Slot || slot.access() != QMetaMethod::Public)
            continue;
        if (slot.parameterCount() == 0)
            slot.invoke(&browser);
        // Slots with one int get every index. Those with more parameters are passed over, and
        // invoke refuses a single argument of another type.
        for (int index : indices)
            if (slot.parameterCount() == 1)
                slot.invoke(&browser, Q_ARG(int, index));
    }
}

// What a popup menu offered.
struct Popup {
    // Stays false when no popup was active at the moment the timer looked.
    bool Shown = false;
    QStringList Texts;
    // Entry i belongs to Texts entry i.
    QList<bool> Enabled;
};

// Runs open, which may pop up a menu; the menu's entries are read and entry pick is chosen
// (-1 closes the menu without a choice).
Popup AnswerPopup(const std::function<void()>& open, int pick)
{
    // Both results are shared with the timer's lambda, which could still run after this function
    // has given up waiting; references to locals would then dangle.
    auto seen = std::make_shared<Popup>();
    auto done = std::make_shared<bool>(false);
    // The timer must be started before open: a menu run with exec blocks inside open, and the
    // timer fires in the menu's own event loop. A menu shown without blocking is answered during
    // the wait below.
    QTimer::singleShot(0, [seen, done, pick] {
        *done = true;
        // No active popup is a valid outcome, used by the tests that expect History or Explorer to
        // open nothing.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen->Shown = true;
        for (QAction* action : menu->actions()) {
            seen->Texts << action->text();
            seen->Enabled << action->isEnabled();
        }
        // A pick outside the menu chooses nothing, and trigger() has no effect on a disabled
        // entry.
        if (pick >= 0 && pick < menu->actions().size())
            menu->actions().at(pick)->trigger();
        // trigger() runs the entry's action but doesn't close the menu. Without this line a
        // blocking menu would keep open from returning.
        menu->close();
    });
    open();
    // When open has blocked on the menu, done is already set and this returns at once.
    if (!QTest::qWaitFor([&done] { return *done; }, 2000))
        qWarning("the popup was never answered");
    return *seen;
}

// The events of a real double click: a click, then the second press as a double click, then
// its release.
void DoubleClick(QWidget* target, QPoint point)
{
    // The list may react to this first click and refill itself, so the second press below lands on
    // whatever then lies at point.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, point);
    const QPointF global = target->mapToGlobal(QPointF(point));
    QMouseEvent second(QEvent::MouseButtonDblClick, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &second);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Sends enter, move and drop straight to target, without a real drag. data stays with the caller
// and must outlive the call. *entered tells whether the enter event was accepted.
void Drag(QWidget* target, QMimeData* data, bool* entered)
{
    const QPoint point(5, 5);
    QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    *entered = enter.isAccepted();
    QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    // The drop is sent even after a refused enter, so the drop handler itself is tested with data
    // it must ignore.
    QDropEvent drop(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// The caller owns the returned data; sending the events doesn't take it over.
QMimeData* UrlDrop(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

} // namespace

// Each test gets a new home folder and a new browser, and acts from inside the modal window
// through Browse. A failing QCOMPARE or QVERIFY within an act returns from that act alone: the
// failure is recorded, but the lines after Browse still run.
class TestFrmDlg : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The home comes first, so that whatever the browser looks up while it is built is found
        // in the test's folders.
        m_home = std::make_unique<TestHome>();
        m_browser = std::make_unique<frmDlg>();
        m_a = m_home->MakeFolder(QStringLiteral("a"));
        m_b = m_home->MakeFolder(QStringLiteral("b"));
        m_c = m_home->MakeFolder(QStringLiteral("c"));
    }

    void cleanup()
    {
        // cleanup runs after failed tests too, so made-up volume roots can't reach the next one.
        // The browser then goes before the home it works in.
        Volumes::SetRootsForTests({});
        m_browser.reset();
        m_home.reset();
    }

    void windowHasItsControls()
    {
        Browse(*m_browser, m_a, [](QDialog& window) {
            QCOMPARE(window.windowTitle(), QStringLiteral("Browse For Folder"));
            QVERIFY(window.isModal());
            for (const char* name : {"Frame1", "Frame2", "Frame3", "Label1", "Label2", "Label3", "Drive1", "txtFind"})
                QVERIFY2(window.findChild<QWidget*>(QString::fromLatin1(name)), name);
            QCOMPARE(Child<QPushButton>(window, "Command1")->text(), QStringLiteral("&Select"));
            QCOMPARE(Child<QPushButton>(window, "Command2")->text(), QStringLiteral("&Cancel"));
            // The tool buttons carry icons, so the tool tip is what tells their purpose in words.
            const QList<std::pair<const char*, QString>> tools = {{"Command3", QStringLiteral("Back")},
                                                                  {"Command4", QStringLiteral("Up Directory")},
                                                                  {"cmdNewFolder", QStringLiteral("New Folder")},
                                                                  {"cmdHistory", QStringLiteral("History")}};
            for (const auto& [name, tip] : tools) {
                QCOMPARE(Child<QToolButton>(window, name)->toolTip(), tip);
                QVERIFY(!Child<QToolButton>(window, name)->icon().isNull());
            }
            const QList<std::pair<const char*, QString>> links = {{"lblDesktop", QStringLiteral("Desktop")},
                                                                  {"imgMyDocs", QStringLiteral("Documents")},
                                                                  {"lblExplorerWnds", QStringLiteral("Explorer")}};
            // The links are plain labels made to look like links, so underline and colour have to
            // be tested as well as the text.
            for (const auto& [name, text] : links) {
                QLabel* link = Child<QLabel>(window, name);
                QCOMPARE(link->text(), text);
                QVERIFY(link->font().underline());
                QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 128));
            }
        });
    }

    void opensAtTheDesignedLayout()
    {
        Browse(*m_browser, m_a, [](QDialog& window) {
            // These sizes are the base of the resize test: Frame1's top is 234 - 77 = 157, its
            // width is 440 - 2 = 438, and the list is 440 - 114 = 326 wide and 234 - 117 = 117
            // high.
            QCOMPARE(window.size(), QSize(440, 234));
            QCOMPARE(Child<QWidget>(window, "Frame1")->geometry(), QRect(12, 157, 438, 67));
            QCOMPARE(Child<QWidget>(window, "Dir1")->geometry(), QRect(99, 36, 326, 117));
            QCOMPARE(Child<QWidget>(window, "Text1")->width(), 326);
        });
    }

    void resizeFollowsTheWindowAndSkipsNegativeSizes()
    {
        Browse(*m_browser, m_a, [](QDialog& window) {
            window.resize(600, 400);
            // QTRY_COMPARE waits because the resize may reach the window later. The offsets from
            // the designed size hold: 400 - 77 = 323 and 600 - 2 = 598, while the list becomes 600
            // - 114 = 486 by 400 - 117 = 283.
            QTRY_COMPARE(Child<QWidget>(window, "Frame1")->geometry(), QRect(12, 323, 598, 67));
            QCOMPARE(Child<QWidget>(window, "Frame2")->x(), 413);
            QCOMPARE(Child<QWidget>(window, "Frame3")->x(), 470);
            QCOMPARE(Child<QWidget>(window, "Dir1")->size(), QSize(486, 283));
            QCOMPARE(Child<QWidget>(window, "Text1")->width(), 486);
            QCOMPARE(Child<QWidget>(window, "Drive1")->width(), 357);
            // Too small for the lists (below the window's minimum, lifted here): their sizes
            // stay, the frames still move.
            window.setMinimumSize(0, 0);
            window.resize(60, 40);
            // Frame1's top becomes 40 - 77 = -37 and Frame3's left edge 60 - 130 = -70. The list
            // would be 60 - 114 = -54 wide, so it keeps its last size.
            QTRY_COMPARE(Child<QWidget>(window, "Frame1")->geometry(), QRect(12, -37, 58, 67));
            QCOMPARE(Child<QWidget>(window, "Frame3")->x(), -70);
            QCOMPARE(Child<QWidget>(window, "Dir1")->size(), QSize(486, 283));
            QCOMPARE(Child<QWidget>(window, "Drive1")->width(), 357);
        });
    }

    void startFolder_data()
    {
        QTest::addColumn<QString>("initDir");
        QTest::addColumn<int>("specialFolder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("existing folder") << "a" << -1 << "a";
        // A file opens the folder that holds it.
        QTest::newRow("existing file") << "a/photo.jpg" << -1 << "a";
        QTest::newRow("deleted folder") << "a/gone" << -1 << "a";
        // Neither gone nor deeper exists, so the search goes up two levels to a.
        QTest::newRow("grandparent") << "a/gone/deeper" << -1 << "a";
        // None of x/y/z, x/y and x exists. The home above them does, yet the Desktop is expected:
        // the search ends at the grandparent and doesn't climb until something is found.
        QTest::newRow("nothing left: Desktop") << "x/y/z" << -1 << "Desktop";
        QTest::newRow("empty: Desktop") << "" << -1 << "Desktop";
        // A special folder takes precedence, although a exists here. The other rows pass -1, which
        // asks for none.
        QTest::newRow("Documents whatever initDir") << "a" << 5 << "Documents";
    }
    void startFolder()
    {
        QFETCH(QString, initDir);
        QFETCH(int, specialFolder);
        QFETCH(QString, expected);
        m_home->MakeFile(QStringLiteral("a/photo.jpg"));
        // An empty initDir is handed over as an empty string; passing it through Path would name a
        // place in the home instead.
        const QString start = initDir.isEmpty() ? QString() : m_home->Path(initDir);
        const QString result = Browse(
            *m_browser, start,
            [&](QDialog& window) {
                QCOMPARE(ListPath(window), m_home->Path(expected));
                Click(window, "Command1");
            },
            specialFolder);
        // The folder is compared twice, as shown in the list and as returned by Select, because
        // the result comes from the path box.
        QCOMPARE(result, m_home->Path(expected));
    }

    void specialFolderWithoutPathLeavesTheDesktop()
    {
        // A special folder number that yields no path doesn't bring initDir back: a is passed and
        // exists, but the path box stays empty and the list stays on the Desktop.
        Browse(
            *m_browser, m_a,
            [&](QDialog& window) {
                QCOMPARE(PathBox(window), QString());
                QCOMPARE(ListPath(window), m_home->Desktop());
            },
            42);
    }

    void missingDesktopAndDocumentsAreTheHomeFolder()
    {
        // rmdir removes only empty folders, so the check also fails if the test home starts
        // putting something in them. The browser already exists by now and must notice the loss
        // when it is used.
        QVERIFY(QDir().rmdir(m_home->Desktop()));
        QVERIFY(QDir().rmdir(m_home->Documents()));
        const QString result = Browse(*m_browser, QString(), [&](QDialog& window) {
            QCOMPARE(PathBox(window), m_home->Root());
            QCOMPARE(ListPath(window), m_home->Root());
            // Moves away first, so that the click on Documents has to bring the home folder back.
            SetPathBox(window, m_a);
            QTest::mouseClick(Child<QLabel>(window, "imgMyDocs"), Qt::LeftButton);
            QCOMPARE(PathBox(window), m_home->Root());
            QCOMPARE(ListPath(window), m_home->Root());
            Click(window, "Command1");
        });
        QCOMPARE(result, m_home->Root());
    }

    void slotsAreSafeWithoutTheWindow()
    {
        // Tests the slots before any window has existed; the second call below tests them after
        // one has come and gone. The indices are the first and last slot and one beyond each end.
        CallEverySlot(*m_browser, {-1, 0, 9, 10});
        Select(*m_browser, m_a);
        const QStringList history = m_browser->HistoryEntries();
        CallEverySlot(*m_browser, {-1, 0, 9, 10});
        // Slots such as Back change the history while a window is up. Without one they must leave
        // it as it was.
        QCOMPARE(m_browser->HistoryEntries(), history);
        // While the window is up, an index past the menus does nothing.
        Browse(*m_browser, m_b, [&](QDialog& window) {
            for (int index : {-1, 10, 99}) {
                m_browser->mnuRecent_Click(index);
                m_browser->mnuExplorerItem_Click(index);
            }
            QCOMPARE(PathBox(window), m_b);
        });
    }

    void selectCancelAndClose()
    {
        // Select returns the text of the path box as it stands, even when no such folder exists; a
        // caller can't take the result for an existing folder.
        const QString typed = m_home->Path(QStringLiteral("not/there"));
        QCOMPARE(Browse(*m_browser, m_a,
                        [&](QDialog& window) {
                            SetPathBox(window, typed);
                            Click(window, "Command1");
                        }),
                 typed);
        // Cancel, closing the window and Escape all give an empty string, which is how a caller
        // tells that nothing was chosen.
        QCOMPARE(Browse(*m_browser, m_a, [](QDialog& window) { Click(window, "Command2"); }), QString());
        QCOMPARE(Browse(*m_browser, m_a, [](QDialog& window) { window.close(); }), QString());
        QCOMPARE(Browse(*m_browser, m_a, [](QDialog& window) { QTest::keyClick(&window, Qt::Key_Escape); }), QString());
        // The window is gone after each run, so Window() is null between openings.
        QVERIFY(!m_browser->Window());
    }

    void completionOpensAboveThePathBoxAndClosesOnAFolder()
    {
        Browse(*m_browser, m_b, [&](QDialog& window) {
            QLineEdit* box = PathBoxOf(window);
            // The folder names load in the background; a person types slower than that.
            box->clear();
            QTest::keyClicks(box, m_home->Root() + QStringLiteral("/"));
            auto* folders = qobject_cast<QFileSystemModel*>(box->completer()->model());
            // QFileSystemModel reads folders in another thread. The home holds at least a, b, c,
            // Desktop and Documents, so five rows mean that the names to complete are there.
            QTRY_VERIFY(folders->rowCount(folders->index(m_home->Root())) >= 5);
            // "D" fits both Desktop and Documents and names no folder itself, so the popup has to
            // stay open.
            QTest::keyClicks(box, QStringLiteral("D"));
            QAbstractItemView* popup = box->completer()->popup();
            QTRY_VERIFY(popup->isVisible());
            const QRect shown = popup->geometry();
            // Both are compared in screen coordinates, as the popup is a window of its own.
            QVERIFY2(shown.bottom() < box->mapToGlobal(QPoint(0, 0)).y(), "the popup is not above the path box");
            for (const char* name : {"txtFind", "Command1", "Command2"}) {
                QWidget* control = Child<QWidget>(window, name);
                QVERIFY2(!shown.intersects(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())), name);
            }
            // With the last letter the text names an existing folder; the popup closes and the
            // list moves there.
            QTest::keyClicks(box, QStringLiteral("esktop"));
            QTRY_VERIFY(!popup->isVisible());
            QCOMPARE(ListPath(window), m_home->Desktop());
        });
    }

    void typingMovesTheListAtEveryExistingPrefix()
    {
        Browse(*m_browser, m_b, [&](QDialog& window) {
            PathBoxOf(window)->clear();
            // The text is tested after each key. The list moves through each folder named on the
            // way, which is why the home is in the history, and stays at a when "/sub" names
            // nothing.
            QTest::keyClicks(PathBoxOf(window), m_a + QStringLiteral("/sub"));
            QCOMPARE(ListPath(window), m_a);
            QCOMPARE(PathBox(window), m_a + QStringLiteral("/sub"));
            QVERIFY(m_browser->HistoryEntries().contains(m_home->Root()));
        });
    }

    void pathBoxTakesHomeAndPastedBlanks_data()
    {
        // "@" stands for the test's home folder.
        QTest::addColumn<QString>("text");
        // True types the text key by key, false inserts it in one change as a paste does.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("box");
        // A leading "~" before a slash becomes the home folder in the box too, not just in the
        // list.
        QTest::newRow("pasted ~/a") << "~/a" << false << "@/a"
                                    << "@/a";
        QTest::newRow("typed ~/a") << "~/a" << true << "@/a"
                                   << "@/a";
        QTest::newRow("pasted with blanks") << " \t@/b  " << false << "@/b"
                                            << "@/b";
        // The blank stays in the box because the next key may continue the name, as in the "b c"
        // row. Trimming it at once would make such a folder impossible to type.
        QTest::newRow("typed blank may begin a name") << "@/b " << true << "@/b"
                                                      << "@/b ";
        QTest::newRow("typed name with a blank") << "@/b c" << true << "@/b c"
                                                 << "@/b c";
        // Only the browser user's own home is expanded. This text names no folder, so the list
        // stays at c and the text stays as it is.
        QTest::newRow("another user's home") << "~user/a" << false << "@/c"
                                             << "~user/a";
    }
    void pathBoxTakesHomeAndPastedBlanks()
    {
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(QString, list);
        QFETCH(QString, box);
        m_home->MakeFolder(QStringLiteral("b c"));
        const QString result = Browse(*m_browser, m_c, [&](QDialog& window) {
            PathBoxOf(window)->clear();
            // replace changes the string in place. text, list and box are this row's own copies
            // and are captured by reference.
            const QString input = text.replace(u'@', m_home->Root());
            if (typed)
                QTest::keyClicks(PathBoxOf(window), input);
            else
                PathBoxOf(window)->insert(input);
            QCOMPARE(ListPath(window), list.replace(u'@', m_home->Root()));
            QCOMPARE(PathBox(window), box.replace(u'@', m_home->Root()));
            Click(window, "Command1");
        });
        // box had its "@" replaced inside the act, so by now it holds the full path that Select
        // must return.
        QCOMPARE(result, box);
    }

    void doubledSlashesCollapse()
    {
        Browse(*m_browser, m_b, [&](QDialog& window) {
            PathBoxOf(window)->clear();
            QTest::keyClicks(PathBoxOf(window), m_home->Path(QStringLiteral("/a")));
            QCOMPARE(PathBox(window), m_a);
            QCOMPARE(ListPath(window), m_a);
            // mid(1) takes off the leading slash, so the text starts with exactly three.
            SetPathBox(window, QStringLiteral("///") + m_b.mid(1));
            QCOMPARE(PathBox(window), m_b);
        });
        // In a typed path that names nothing they collapse too; the list stays at the last
        // folder the text named, and Select returns the collapsed text.
        const QString chosen = Browse(*m_browser, m_b, [&](QDialog& window) {
            PathBoxOf(window)->clear();
            // The list reaches a while the text is typed and stays there, since missing doesn't
            // exist.
            QTest::keyClicks(PathBoxOf(window), m_a + QStringLiteral("//missing//x"));
            QCOMPARE(PathBox(window), m_a + QStringLiteral("/missing/x"));
            QCOMPARE(ListPath(window), m_a);
            Click(window, "Command1");
        });
        QCOMPARE(chosen, m_a + QStringLiteral("/missing/x"));
    }

    void pastedPathTakesTheListsForm()
    {
        Browse(*m_browser, m_b, [&](QDialog& window) {
            PathBoxOf(window)->selectAll();
            // The selection is replaced in one change. The trailing slash goes, so that box and
            // list show the same text for the same folder.
            PathBoxOf(window)->insert(m_a + QStringLiteral("/"));
            QCOMPARE(ListPath(window), m_a);
            QCOMPARE(PathBox(window), m_a);
        });
    }

    void driveListFollowsAndLeads()
    {
        const QString volume = m_home->MakeFolder(QStringLiteral("volume"));
        const QString inside = m_home->MakeFolder(QStringLiteral("volume/inside"));
        const QString missing = m_home->Path(QStringLiteral("no-medium"));
        // missing is offered as a volume but never created, like a drive without a medium.
        Volumes::SetRootsForTests({QStringLiteral("/"), volume, missing});
        Browse(*m_browser, inside, [&](QDialog& window) {
            auto* drives = Child<QComboBox>(window, "Drive1");
            // Both "/" and volume contain this folder; the nearer root is the one shown.
            QCOMPARE(drives->currentText(), volume);
            QCOMPARE(ListPath(window), inside);
            SetPathBox(window, m_a);
            QCOMPARE(drives->currentText(), QStringLiteral("/"));
            // Choosing the volume that isn't there moves neither the list nor the path, but the
            // drive list keeps the choice.
            drives->setCurrentIndex(2);
            QCOMPARE(ListPath(window), m_a);
            QCOMPARE(PathBox(window), m_a);
            QCOMPARE(drives->currentText(), missing);
            // Choosing a volume opens its root, not the folder last shown on it.
            drives->setCurrentIndex(1);
            QCOMPARE(ListPath(window), volume);
            QCOMPARE(PathBox(window), volume);
        });
    }

    void drops()
    {
        const QString file = m_home->MakeFile(QStringLiteral("b/photo.jpg"));
        Browse(*m_browser, m_c, [&](QDialog& window) {
            bool entered = false;
            // The data is held here because Drag leaves it with its caller.
            std::unique_ptr<QMimeData> data(UrlDrop({file}));
            Drag(PathBoxOf(window), data.get(), &entered);
            QVERIFY(entered);
            // A dropped file opens its folder, as a file given as the start does.
            QCOMPARE(ListPath(window), m_b);
            // Of several dropped items the first one counts.
            data.reset(UrlDrop({m_a, m_c}));
            Drag(PathBoxOf(window), data.get(), &entered);
            QCOMPARE(ListPath(window), m_a);
            QCOMPARE(PathBox(window), m_a);
            // A dropped path that no longer exists leaves the list where it was.
            data.reset(UrlDrop({m_home->Path(QStringLiteral("gone"))}));
            Drag(PathBoxOf(window), data.get(), &entered);
            QCOMPARE(ListPath(window), m_a);
            data = std::make_unique<QMimeData>();
            // Plain text isn't taken as a path, even when it names an existing folder. The enter
            // is refused and the drop that follows changes nothing.
            data->setText(m_c);
            Drag(PathBoxOf(window), data.get(), &entered);
            QVERIFY(!entered);
            QCOMPARE(PathBox(window), m_a);
        });
    }

    void desktopAndDocumentsLinks()
    {
        Browse(*m_browser, m_a, [&](QDialog& window) {
            QTest::mouseClick(Child<QLabel>(window, "imgMyDocs"), Qt::LeftButton);
            QCOMPARE(ListPath(window), m_home->Documents());
            QCOMPARE(PathBox(window), m_home->Documents());
            QTest::mouseClick(Child<QLabel>(window, "lblDesktop"), Qt::LeftButton);
            QCOMPARE(ListPath(window), m_home->Desktop());
        });
    }

    // Tab visits every control in the order of the layout: the top row, the links, the list,
    // the path and find rows, then Cancel and Select.
    void tabFollowsTheLayout()
    {
        Browse(*m_browser, m_a, [](QDialog& window) {
            const QStringList expected = {"Drive1",     "Command3",  "Command4",        "cmdNewFolder", "cmdHistory",
                                          "lblDesktop", "imgMyDocs", "lblExplorerWnds", "Dir1",         "Text1",
                                          "txtFind",    "Command2",  "Command1"};
            QStringList visited;
            QWidget* control = Child<QWidget>(window, "Drive1");
            // The focus chain is a ring through all widgets of the window, so the walk ends when
            // it is back at Drive1. Those that Tab would pass over, being hidden, disabled or
            // without Tab focus, are left out.
            do {
                if (control->focusPolicy() & Qt::TabFocus && control->isVisibleTo(&window) && control->isEnabled())
                    visited << control->objectName();
                control = control->nextInFocusChain();
            } while (control != Child<QWidget>(window, "Drive1"));
            // Qt's inner widgets, such as the viewport of a scroll area, have no name or one that
            // starts with "qt_".
            visited.removeIf([](const QString& name) { return name.isEmpty() || name.startsWith("qt_"); });
            QCOMPARE(visited, expected);
            QVERIFY(Child<QPushButton>(window, "Command1")->isDefault());
        });
    }

    // The links open by Space, by Enter and by their Alt key; a focused link shows a frame.
    void linksWorkFromTheKeyboard()
    {
        Browse(*m_browser, m_a, [&](QDialog& window) {
            QLabel* documents = Child<QLabel>(window, "imgMyDocs");
            // The picture is taken before the focus moves, so any difference below comes from the
            // focus frame.
            const QImage unfocused = documents->grab().toImage();
            documents->setFocus();
            QTRY_VERIFY(documents->hasFocus());
            QVERIFY2(documents->grab().toImage() != unfocused, "the focused link looks as before");
            // The focused folder list is framed in the highlight colour, inside its border.
            auto* list = Child<QAbstractScrollArea>(window, "Dir1");
            // Reads one pixel just inside the left edge of the viewport, at half its height and so
            // away from the corners and the top row.
            auto frameColour = [list] {
                const QPoint corner =
                    list->viewport()->geometry().topLeft() + QPoint(1, list->viewport()->height() / 2);
                return list->grab().toImage().pixelColor(corner);
            };
            const QColor highlight = list->palette().color(QPalette::Highlight);
            QVERIFY(frameColour() != highlight);
            list->setFocus();
            QTRY_VERIFY(list->hasFocus());
            QCOMPARE(frameColour(), highlight);
            documents->setFocus();
            QTest::keyClick(documents, Qt::Key_Space);
            QCOMPARE(ListPath(window), m_home->Documents());
            QTest::keyClick(Child<QLabel>(window, "lblDesktop"), Qt::Key_Return);
            QCOMPARE(ListPath(window), m_home->Desktop());
            // Alt+O works although the link's text is plain "Documents", without an ampersand to
            // mark the key.
            QTest::keyClick(&window, Qt::Key_O, Qt::AltModifier);
            QCOMPARE(ListPath(window), m_home->Documents());
        });
    }

    // Enter in the path box moves to the folder typed and leaves the browser open; Enter in
    // the find box finds; Select is the default elsewhere.
    void enterInThePathBoxGoesThere()
    {
        m_home->MakeFolder(QStringLiteral("b"));
        const QString result = Browse(*m_browser, m_a, [&](QDialog& window) {
            QLineEdit* box = PathBoxOf(window);
            box->setFocus();
            // setText puts in "~" and a trailing blank together; Enter must resolve both before it
            // looks for the folder.
            box->setText(QStringLiteral("~/b "));
            QTest::keyClick(box, Qt::Key_Return);
            QVERIFY(window.isVisible());
            QCOMPARE(ListPath(window), m_home->Path(QStringLiteral("b")));
            QCOMPARE(PathBox(window), m_home->Path(QStringLiteral("b")));
            // Enter on a missing folder neither closes the window nor moves the list.
            box->setText(QStringLiteral("/no/such/folder"));
            QTest::keyClick(box, Qt::Key_Return);
            QVERIFY(window.isVisible());
            QCOMPARE(ListPath(window), m_home->Path(QStringLiteral("b")));
            // The missing path has to leave the box first, since Select returns the box's text.
            box->setText(m_home->Path(QStringLiteral("b")));
            // The drive list doesn't use Enter itself, so the key reaches the default button,
            // Select, and closes the window.
            QTest::keyClick(Child<QComboBox>(window, "Drive1"), Qt::Key_Return);
        });
        QCOMPARE(result, m_home->Path(QStringLiteral("b")));
    }

    void singleClickOpensAFolder()
    {
        // Gives b an entry of its own, so that the second press of the double click below has
        // something it could open by mistake.
        m_home->MakeFolder(QStringLiteral("b/inner"));
        Browse(*m_browser, m_home->Root(), [&](QDialog& window) {
            DirListBox* list = ListOf(window);
            // The position is worked out at each use, as a move refills the list and changes the
            // rows.
            const auto centre = [&](const char* name) {
                return list->visualItemRect(list->item(RowOf(window, name))).center();
            };
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre("Documents"));
            QCOMPARE(ListPath(window), m_home->Documents());
            QCOMPARE(PathBox(window), m_home->Documents());
            QCOMPARE(m_browser->HistoryEntries().last(), m_home->Documents());
            // A habitual double click opens the folder once, not the entry that then takes its row.
            SetPathBox(window, m_home->Root());
            DoubleClick(list->viewport(), centre("b"));
            QCOMPARE(ListPath(window), m_b);
        });
    }

    void moveMouseCursor()
    {
        // Without a widget the point is in screen coordinates; with one, as below, it is relative
        // to that widget.
        m_browser->MoveMouseCursor(10, 20, nullptr);
        QCOMPARE(QCursor::pos(), QPoint(10, 20));
        Browse(*m_browser, m_a, [&](QDialog& window) {
            m_browser->MoveMouseCursor(5, 6, ListOf(window));
            QCOMPARE(QCursor::pos(), ListOf(window)->mapToGlobal(QPoint(5, 6)));
        });
    }

    void backThroughTheFirstOpening()
    {
        Browse(*m_browser, m_a, [&](QDialog& window) {
            // The first opening records the Desktop and then the start folder. The last entry is
            // the folder now shown, so Back drops a and goes to the Desktop, the next click uses
            // up the Desktop's entry, and the third finds nothing and changes nothing.
            QCOMPARE(m_browser->HistoryEntries(), QStringList({m_home->Desktop(), m_a}));
            Click(window, "Command3");
            QCOMPARE(ListPath(window), m_home->Desktop());
            QCOMPARE(m_browser->HistoryEntries(), QStringList({m_home->Desktop()}));
            Click(window, "Command3");
            QCOMPARE(ListPath(window), m_home->Desktop());
            QVERIFY(m_browser->HistoryEntries().isEmpty());
            Click(window, "Command3");
            QCOMPARE(PathBox(window), m_home->Desktop());
        });
    }

    void loadOnTheDesktopRecordsOnlyTheStart()
    {
        const QString working = QDir::currentPath();
        // With the process already in the Desktop, the opening records no move to it, so the
        // history holds a alone.
        QDir::setCurrent(m_home->Desktop());
        Browse(*m_browser, m_a, [&](QDialog&) { QCOMPARE(m_browser->HistoryEntries(), QStringList({m_a})); });
        // The current folder belongs to the whole process, so later tests would start in this one.
        QDir::setCurrent(working);
    }

    void backVisitsEarlierFoldersAcrossOpenings()
    {
        // One browser keeps its history between openings. After this one it holds Desktop, a, b,
        // c, and the second adds Desktop and c. Back from the last c therefore shows Desktop, c, b
        // and a.
        Browse(*m_browser, m_a, [&](QDialog& window) {
            SetPathBox(window, m_b);
            SetPathBox(window, m_c);
        });
        // The second opening records the Desktop and c again; Back goes through them first.
        Browse(*m_browser, m_c, [&](QDialog& window) {
            QStringList shown;
            for (int i = 0; i < 4; ++i) {
                Click(window, "Command3");
                shown << PathBox(window);
            }
            QCOMPARE(shown, QStringList({m_home->Desktop(), m_c, m_b, m_a}));
            QCOMPARE(m_browser->HistoryEntries().last(), m_a);
        });
    }

    void upDirectory()
    {
        const QString deep = m_home->MakeFolder(QStringLiteral("a/deep"));
        Browse(*m_browser, deep, [&](QDialog& window) {
            Click(window, "Command4");
            QCOMPARE(ListPath(window), m_a);
            // This path lies directly below the root, so Up must give "/" and not an empty path.
            SetPathBox(window, QStringLiteral("/tmp"));
            Click(window, "Command4");
            QCOMPARE(ListPath(window), QStringLiteral("/"));
            QCOMPARE(PathBox(window), QStringLiteral("/"));
            // The root has no parent, so Up leaves the box and the list alone.
            Click(window, "Command4");
            QCOMPARE(PathBox(window), QStringLiteral("/"));
        });
    }

    void newFolderCreatesAndMovesIn()
    {
        Browse(*m_browser, m_a, [&](QDialog& window) {
            // The answer is set before the click because the click runs the whole exchange, prompt
            // included, before it returns.
            InputBox::SetNextAnswer(QStringLiteral("new one"));
            Click(window, "cmdNewFolder");
            const auto prompt = InputBox::TakeLastRequest();
            QVERIFY(prompt);
            QCOMPARE(prompt->Prompt, QStringLiteral("Create new folder in: \n\n") + m_a);
            QCOMPARE(prompt->Caption, QStringLiteral("Quillfen"));
            QVERIFY(QFileInfo(m_a + QStringLiteral("/new one")).isDir());
            QCOMPARE(ListPath(window), m_a + QStringLiteral("/new one"));
            QCOMPARE(m_browser->HistoryEntries().last(), m_a + QStringLiteral("/new one"));
            // An empty answer, as from a cancelled prompt, creates nothing and counts as no error,
            // hence no message.
            InputBox::SetNextAnswer(QString());
            Click(window, "cmdNewFolder");
            QCOMPARE(ListPath(window), m_a + QStringLiteral("/new one"));
            QVERIFY(!MessageBox::TakeLastRequest());
        });
    }

    void newFolderFailureIsReported_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("error");
        // init has already made b. The other rows show that missing folders on the way aren't
        // created and that a file can't hold a folder.
        QTest::newRow("already there") << "b" << EEXIST;
        QTest::newRow("parent missing") << "gone/x" << ENOENT;
        QTest::newRow("a file where a folder is expected") << "photo.jpg/x" << ENOTDIR;
    }
    void newFolderFailureIsReported()
    {
        QFETCH(QString, answer);
        QFETCH(int, error);
        m_home->MakeFile(QStringLiteral("photo.jpg"));
        Browse(*m_browser, m_home->Root(), [&](QDialog& window) {
            // The list is compared with this afterwards, since a failed creation must not move it.
            const QString before = ListPath(window);
            InputBox::SetNextAnswer(answer);
            MessageBox::SetNextAnswer(MessageBox::Answer::Ok);
            Click(window, "cmdNewFolder");
            const auto report = MessageBox::TakeLastRequest();
            QVERIFY(report);
            // The message is the system's own text for the error, in the local encoding. errno
            // must therefore still hold the failed call's value when the text is made.
            QCOMPARE(report->Text, QString::fromLocal8Bit(std::strerror(error)));
            QCOMPARE(report->Caption, QStringLiteral("Quillfen"));
            QCOMPARE(report->ButtonSet, MessageBox::Buttons::Ok);
            QCOMPARE(ListPath(window), before);
        });
    }

    void recentsFirstRun()
    {
        Browse(*m_browser, m_a, [&](QDialog& window) {
            // Nothing has been selected yet, so History has no entries and opens no menu at all,
            // not an empty one.
            QVERIFY(!AnswerPopup([&] { Click(window, "cmdHistory"); }, -1).Shown);
            Click(window, "Command1");
        });
        QCOMPARE(StoredRecents(), TenSlots({m_a}));
        // The folder selected last is slot 0, which the popup never offers.
        Browse(*m_browser, m_b, [&](QDialog& window) {
            QVERIFY(!m_browser->AnyRecentsVisible());
            QVERIFY(!AnswerPopup([&] { Click(window, "cmdHistory"); }, -1).Shown);
        });
    }

    void recentsAcrossRuns()
    {
        Select(*m_browser, m_a);
        // A second browser stores b while the first one lives. When the first then stores c, b
        // must survive, so the stored list has to be read again and not kept from an earlier
        // opening.
        frmDlg otherRun;
        Select(otherRun, m_b);
        Select(*m_browser, m_c);
        QCOMPARE(StoredRecents(), TenSlots({m_c, m_b, m_a}));
        frmDlg nextRun;
        Browse(nextRun, m_c, [&](QDialog& window) {
            // The slots hold c, b, a. Slot 0 isn't offered, so the menu shows b and a, and pick 1
            // is a.
            const Popup popup = AnswerPopup([&] { Click(window, "cmdHistory"); }, 1);
            QCOMPARE(popup.Texts, Captions({m_b, m_a}));
            QCOMPARE(PathBox(window), m_a);
            QCOMPARE(ListPath(window), m_a);
        });
        Select(nextRun, m_b);
        // Selecting b again moves it to the front; c and a keep their order behind it.
        QCOMPARE(StoredRecents(), TenSlots({m_b, m_c, m_a}));
    }

    void recentsKeepCaseDifferentCopies()
    {
        const QString upper = m_home->MakeFolder(QStringLiteral("A"));
        Select(*m_browser, m_a);
        Select(*m_browser, upper);
        // Folders that differ only in case are two folders here, unlike in the list of Explorer
        // windows, where they count as copies.
        QCOMPARE(StoredRecents(), TenSlots({upper, m_a}));
    }

    void recentsForgetVanishedFolders()
    {
        Select(*m_browser, m_a);
        Select(*m_browser, m_b);
        Select(*m_browser, m_c);
        QDir(m_b).removeRecursively();
        Browse(*m_browser, m_a, [&](QDialog& window) {
            // The slots held c, b, a. The gap left by b isn't shown, so a is the sole entry.
            QCOMPARE(AnswerPopup([&] { Click(window, "cmdHistory"); }, -1).Texts, Captions({m_a}));
        });
        // The window was cancelled, so opening it was enough to store the gap. It stays in its
        // place until the next Select, which closes it.
        QCOMPARE(StoredRecents(), TenSlots({m_c, QString(), m_a}));
        Select(*m_browser, m_c);
        QCOMPARE(StoredRecents(), TenSlots({m_c, m_a}));
    }

    void recentsKeepAFolderWithAComma()
    {
        const QString comma = m_home->MakeFolder(QStringLiteral("a,b"));
        for (const QString& folder : {m_c, comma, m_a})
            Select(*m_browser, folder);
        QCOMPARE(StoredRecents(), TenSlots({m_a, comma, m_c}));
        Browse(*m_browser, m_a, [&](QDialog& window) {
            const Popup popup = AnswerPopup([&] { Click(window, "cmdHistory"); }, 0);
            // The folder with the comma is one entry, not two, and picking it opens the whole
            // path.
            QCOMPARE(popup.Texts, Captions({comma, m_c}));
            QCOMPARE(ListPath(window), comma);
        });
    }

    void recentsReadTenFields()
    {
        QStringList fields;
        for (int i = 0; i < 12; ++i)
            fields << m_home->MakeFolder(QStringLiteral("r%1").arg(i));
        // Writes twelve folders in the older comma form. The first ten are read, and as slot 0
        // isn't offered, the menu shows the nine from r1 to r9.
        SettingsStore::SaveSetting("Orvane", "frmDlg", "Recents", fields.join(u','));
        Browse(*m_browser, m_a, [&](QDialog& window) {
            QCOMPARE(AnswerPopup([&] { Click(window, "cmdHistory"); }, -1).Texts, Captions(fields.mid(1, 9)));
        });
    }

    void findSelectsMatchesInTurn()
    {
        const QString base = m_home->MakeFolder(QStringLiteral("find"));
        for (const char* name : {"Portfolio", "folios", "Desktop"})
            m_home->MakeFolder(QStringLiteral("find/") + QString::fromLatin1(name));
        Browse(*m_browser, base, [&](QDialog& window) {
            auto* find = Child<QLineEdit>(window, "txtFind");
            DirListBox* list = ListOf(window);
            const int folios = RowOf(window, "folios");
            const int portfolio = RowOf(window, "Portfolio");
            // The text is sought anywhere in a name and in any case: it fits folios and Portfolio
            // but not Desktop.
            QTest::keyClicks(find, QStringLiteral("FOLIO"));
            QTest::keyClick(find, Qt::Key_Return);
            QCOMPARE(list->currentRow(), folios);
            QTest::keyClick(find, Qt::Key_Return);
            QCOMPARE(list->currentRow(), portfolio);
            // After the last match the search goes round to the first.
            QTest::keyClick(find, Qt::Key_Return);
            QCOMPARE(list->currentRow(), folios);
            // Finding selects an entry without opening it.
            QCOMPARE(ListPath(window), base);
            // A changed text searches from the top again.
            QTest::keyClick(find, Qt::Key_Backspace);
            QTest::keyClick(find, Qt::Key_Return);
            // Had the search gone on from the current row, "FOLI" would have led to Portfolio.
            QCOMPARE(list->currentRow(), folios);
            QCOMPARE(find->text(), QStringLiteral("FOLI"));
            QTest::keyClicks(find, QStringLiteral("zzz"));
            QTest::keyClick(find, Qt::Key_Return);
            // "FOLIzzz" fits nothing, so the selection stays.
            QCOMPARE(list->currentRow(), folios);
            // The find box takes Escape to clear its text. Even when it is already empty, the key
            // doesn't reach the window and close it.
            QTest::keyClick(find, Qt::Key_Escape);
            QCOMPARE(find->text(), QString());
            QVERIFY(window.isVisible());
            QTest::keyClick(find, Qt::Key_Escape);
            QVERIFY(window.isVisible());
            QTest::keyClick(find, Qt::Key_Return);
            // An empty text selects the first row, and repeating it doesn't step on.
            QCOMPARE(list->currentRow(), 0);
            QTest::keyClick(find, Qt::Key_Return);
            QCOMPARE(list->currentRow(), 0);
        });
    }

    void explorerMenu()
    {
        // The list is shared with the fake source, which the browser owns from the next line on.
        // The test can thus change the open windows while the browser runs.
        auto windows = std::make_shared<FakeShellWindows::List>(QList<ShellWindow>{});
        m_browser->SetShellWindowSource(std::make_unique<FakeShellWindows>(windows));
        Browse(*m_browser, m_a, [&](QDialog& window) {
            auto* link = Child<QLabel>(window, "lblExplorerWnds");
            const auto open = [link] { QTest::mouseClick(link, Qt::LeftButton); };
            Popup popup = AnswerPopup(open, -1);
            QCOMPARE(popup.Texts, QStringList({QStringLiteral("(No open Explorer windows)")}));
            QCOMPARE(popup.Enabled, QList<bool>({false}));
            // Index 0 is the disabled placeholder here, with no path behind it, so the call does
            // nothing.
            m_browser->mnuExplorerItem_Click(0);
            QCOMPARE(PathBox(window), m_a);
            *windows = FakeShellWindows::Explorers({m_a, m_b + u'/', m_c, QStringLiteral("/"), m_home->Desktop()});
            QCOMPARE(AnswerPopup(open, -1).Texts, QStringList({m_a, m_b, m_c, QStringLiteral("/"), m_home->Desktop()}));
            *windows = FakeShellWindows::Explorers({m_c, QStringLiteral("/R&D")});
            popup = AnswerPopup(open, 0);
            // A single ampersand in a menu text would mark the next letter as its key and not be
            // shown, so it is doubled.
            QCOMPARE(popup.Texts, QStringList({m_c, QStringLiteral("/R&&D")}));
            QCOMPARE(PathBox(window), m_c);
            QCOMPARE(ListPath(window), m_c);
            AnswerPopup(open, 1);
            // The box gets the real path with one ampersand, not the menu text. That folder
            // doesn't exist, so the list stays at c.
            QCOMPARE(PathBox(window), QStringLiteral("/R&D"));
            QCOMPARE(ListPath(window), m_c);
        });
        // With the window gone there is no menu to show.
        QVERIFY(!AnswerPopup([&] { m_browser->ShowExplorerPathMenu(); }, -1).Shown);
    }

private:
    std::unique_ptr<TestHome> m_home;
    // Declared after the home, so it would also be destroyed first if cleanup hadn't reset both.
    std::unique_ptr<frmDlg> m_browser;
    // The full paths of the folders a, b and c, made anew in each test's home.
    QString m_a;
    QString m_b;
    QString m_c;
};

// Widgets need a QApplication, which this main makes, unlike the guiless one used for the helpers.
QTEST_MAIN(TestFrmDlg)
#include "test_frm_dlg.moc"
