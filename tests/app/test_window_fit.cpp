// SPDX-License-Identifier: GPL-2.0-or-later
// Both windows on a 1280 x 800 screen at the interface scale the run is given
// (QT_SCALE_FACTOR): each opens inside the screen's available area, and at that size and at
// its minimum no two controls overlap (those a step shows among them), each control lies inside
// its window, and each caption fits its control. One pixel below its minimum a window has a
// fault: the minimum is the smallest size that works.

#include "support/Modal.h"
#include "support/TestHome.h"

#include "app/frmMain.h"
#include "folder_browser/frmDlg.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

#include <memory>

namespace {

// The window's own controls: its named widgets, not Qt's parts of them (named qt_...).
QList<QWidget*> Controls(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>())
        if (!child->isWindow() && !child->objectName().isEmpty() && !child->objectName().startsWith("qt_") &&
            child->isVisibleTo(&window))
            controls << child;
    return controls;
}

QRect RectIn(QWidget* ancestor, QWidget* control)
{
    return QRect(control->mapTo(ancestor, QPoint(0, 0)), control->size());
}

// A plain container draws nothing of its own; only what it holds can be cut off.
bool IsPlainContainer(const QWidget* control)
{
    const QFrame* frame = qobject_cast<const QFrame*>(control);
    return control->metaObject() == &QWidget::staticMetaObject ||
           (control->metaObject() == &QFrame::staticMetaObject && frame->frameShape() == QFrame::NoFrame);
}

// A control is cut off when it reaches outside any widget it sits in, up to the window.
QStringList ClippedControls(QWidget& window)
{
    QStringList faults;
    for (QWidget* control : Controls(window))
        if (!IsPlainContainer(control))
            for (QWidget* parent = control->parentWidget(); parent && parent != window.parentWidget();
                 parent = parent->parentWidget())
                if (!parent->rect().contains(RectIn(parent, control)))
                    faults << control->objectName() + " outside " + parent->objectName();
    return faults;
}

QStringList OverlappingControls(QWidget& window)
{
    QStringList faults;
    const QList<QWidget*> controls = Controls(window);
    for (qsizetype a = 0; a < controls.size(); ++a)
        for (qsizetype b = a + 1; b < controls.size(); ++b) {
            QWidget* first = controls[a];
            QWidget* second = controls[b];
            if (first->isAncestorOf(second) || second->isAncestorOf(first))
                continue;
            if (RectIn(&window, first).intersects(RectIn(&window, second)))
                faults << first->objectName() + " overlaps " + second->objectName();
        }
    return faults;
}

// A caption fits when its text, in the control's font, needs no more room than the control
// has: a label's contents, or a button less the style's margin on either side of its caption.
QString CutCaption(QWidget* control, const QString& caption, QRect room)
{
    const QSize needed = control->fontMetrics().size(Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return QStringLiteral("%1 needs %2 x %3 for its caption, has %4 x %5")
        .arg(control->objectName())
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

QStringList CutCaptions(QWidget& window)
{
    QStringList faults;
    for (QWidget* control : Controls(window)) {
        const auto* label = qobject_cast<QLabel*>(control);
        const auto* button = qobject_cast<QAbstractButton*>(control);
        const int margin = control->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control);
        if (label && !label->text().isEmpty())
            faults << CutCaption(control, label->text(), label->contentsRect());
        if (button && !button->text().isEmpty())
            faults << CutCaption(control, button->text(), button->rect().adjusted(margin, 0, -margin, 0));
    }
    faults.removeAll(QString());
    return faults;
}

// True when one of the two device pixels just inside end (a control's far edge, in the
// window's logical pixels), across x or across y, is darker than the window's colour: the
// frame's line shows there, not the window or the base.
bool EdgeShowsLine(const QImage& shot, QPoint end, bool acrossX, const QColor& window)
{
    const qreal ratio = shot.devicePixelRatio();
    const QPoint device(qFloor(end.x() * ratio), qFloor(end.y() * ratio));
    for (int inset = 1; inset <= 2; ++inset)
        if (shot.pixelColor(device - (acrossX ? QPoint(inset, 0) : QPoint(0, inset))).lightness() < window.lightness())
            return true;
    return false;
}

// At a fractional scale a list's contents or scroll bar can round over the right or bottom
// line of its frame. The window is painted whole, as on the screen, and each edge looked at.
QStringList HiddenFrameLines(QWidget& window)
{
    QStringList faults;
    const QImage shot = window.grab().toImage();
    const QColor background = window.palette().color(QPalette::Window);
    for (QWidget* control : Controls(window)) {
        auto* area = qobject_cast<QAbstractScrollArea*>(control);
        if (!area || area->frameWidth() == 0 || !area->isVisible())
            continue;
        const QRect rect = RectIn(&window, area);
        const QPoint right(rect.x() + rect.width(), rect.center().y());
        const QPoint bottom(rect.x() + rect.width() / 3, rect.y() + rect.height());
        if (!EdgeShowsLine(shot, right, true, background) || !EdgeShowsLine(shot, bottom, false, background))
            faults << area->objectName() + " hides a line of its frame";
    }
    return faults;
}

QStringList LayoutFaults(QWidget& window)
{
    return ClippedControls(window) + OverlappingControls(window) + CutCaptions(window) + HiddenFrameLines(window);
}

void ResizeTo(QWidget& window, QSize size)
{
    window.resize(size);
    QTRY_COMPARE(window.size(), size);
}

// The checks at the opening size and at the minimum, and the faults just below the minimum.
void CheckFits(QWidget& window)
{
    const QRect available = window.screen()->availableGeometry();
    QVERIFY2(available.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("window %1 x %2 on a screen of %3 x %4")
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
    QVERIFY2(LayoutFaults(window).isEmpty(), qPrintable(LayoutFaults(window).join("; ")));
    const QSize minimum = window.minimumSize();
    QVERIFY(!minimum.isEmpty());
    ResizeTo(window, minimum);
    QVERIFY2(LayoutFaults(window).isEmpty(), qPrintable(LayoutFaults(window).join("; ")));
    window.setMinimumSize(0, 0);
    for (const QSize below : {minimum - QSize(1, 0), minimum - QSize(0, 1)}) {
        ResizeTo(window, below);
        QVERIFY2(!LayoutFaults(window).isEmpty(),
                 qPrintable(
                     QStringLiteral("no fault at %1 x %2, below the minimum").arg(below.width()).arg(below.height())));
    }
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT

private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void screenIsTheLaptops()
    {
        const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
        const QSize expected(qRound(1280 / scale), qRound(800 / scale));
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY2((available - expected).width() <= 1 && (available - expected).height() <= 1,
                 qPrintable(QStringLiteral("available %1 x %2").arg(available.width()).arg(available.height())));
    }

    // Both views of the list, with the progress bar and Stop shown as while a step runs.
    void mainWindowFits_data()
    {
        QTest::addColumn<bool>("thumbnails");
        QTest::newRow("photo list") << false;
        QTest::newRow("thumbnails") << true;
    }
    void mainWindowFits()
    {
        QFETCH(bool, thumbnails);
        frmMain window;
        window.ShowListAs(thumbnails ? frmMain::ListView::Thumbnails : frmMain::ListView::Lines);
        for (const char* name : {"prgStep", "cmdStop"})
            window.findChild<QWidget*>(name)->show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CheckFits(window);
    }

    void browserFits()
    {
        bool checked = false;
        WhenModalOpens([&](QDialog& window) {
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            CheckFits(window);
            checked = true;
        });
        frmDlg::Instance().BrowseForFolder(m_home->Root());
        QVERIFY(checked);
    }

private:
    std::unique_ptr<TestHome> m_home;
};

QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
