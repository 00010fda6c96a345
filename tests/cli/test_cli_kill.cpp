// SPDX-License-Identifier: GPL-2.0-or-later
// quillfen-cli killed at random points of Run All, run after run on the same site: after
// every SIGKILL each file of the site is its old bytes or its finished new bytes (a seeded
// page may still be its template), nothing else is in the site (but a finished replacement
// caught between its naming and its rename), and a run after the kills finishes the site
// exactly as an uninterrupted run does, leftovers removed.

#include "support/Files.h"
#include "support/Photos.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <map>
#include <signal.h>
#include <unistd.h>

namespace {
using Snapshot = std::map<QString, QByteArray>; // path inside the site -> bytes ("<folder>" for a folder)

constexpr int PhotoCount = 200;
constexpr int Kills = 50;
const QByteArray OwnPage = "<html><body><h1>My photos</h1>\r\n<script>\r\n// ===== FILES:BEGIN\r\nconst FILES = "
                           "[\"old.jpg\"];\r\n// ===== FILES:END =====\r\n</script>\r\n<p>footer</p></body></html>\r\n";

void MakeSite(const QString& folder)
{
    QDir().mkpath(folder);
    for (int i = 0; i < PhotoCount; ++i) {
        const bool png = i % 7 == 0;
        const QString name = QStringLiteral("IMG_%1.%2").arg(i, 4, 10, QChar(u'0')).arg(png ? "png" : "jpg");
        WriteBytes(folder + "/" + name, Fixtures::Photo(24 + i % 5, 16, png ? "PNG" : "JPG",
                                                        png ? std::nullopt : std::optional<std::uint16_t>(i % 8 + 1)));
    }
    WriteBytes(folder + "/index.html", OwnPage); // slideshow.html is seeded by the run
    WriteBytes(folder + "/orientations.js", "const ORIENTATIONS = {};\r\n");
}

Snapshot Take(const QString& folder)
{
    Snapshot files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path.mid(folder.size() + 1)] = it.fileInfo().isDir() ? QByteArray("<folder>") : ReadBytes(path);
    }
    return files;
}

// Photos are shared by hard links (the run only reads them; the snapshot would show a
// change), the pages and the script are copied.
void CopySite(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden)) {
        const QByteArray source = QFile::encodeName(from + "/" + name), target = QFile::encodeName(to + "/" + name);
        const bool photo = name.endsWith(".jpg") || name.endsWith(".png");
        QVERIFY(photo ? ::link(source.constData(), target.constData()) == 0
                      : QFile::copy(from + "/" + name, to + "/" + name));
    }
}

QProcess* StartAll(const QString& folder)
{
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(QStringLiteral(QUILLFEN_CLI), {folder, QStringLiteral("all")});
    process->waitForStarted();
    return process;
}

// Where the kills fall: delays drawn from Seed, each within a third of a run's length.
struct KillPlan {
    quint32 Seed;
    qint64 RunMicroseconds;
    /// How to run the same delays again.
    QString Replay() const
    {
        return QStringLiteral("replay with QUILLFEN_KILL_SEED=%1:%2").arg(Seed).arg(RunMicroseconds);
    }
};

// The plan QUILLFEN_KILL_SEED names: "SEED:RUN_MICROSECONDS" as a run prints it gives the same
// delays again, a bare "SEED" the same draws over the run just measured; unset, a fresh seed.
KillPlan ChoosePlan(qint64 measuredMicroseconds)
{
    const QStringList replay = qEnvironmentVariable("QUILLFEN_KILL_SEED").split(u':');
    bool seedOk = false, runOk = false;
    const quint32 seed = replay.value(0).toUInt(&seedOk);
    const qint64 run = replay.value(1).toLongLong(&runOk);
    if (!seedOk)
        return {QRandomGenerator::global()->generate(), measuredMicroseconds};
    return {seed, runOk && run > 0 ? run : measuredMicroseconds};
}

// A replacement killed between naming its finished file and renaming it over the old one:
// a short temporary name beside the target, holding finished bytes. The next run removes it.
bool IsFinishedReplacement(const QString& path, const QByteArray& bytes, const Snapshot& finished)
{
    const QString name = QFileInfo(path).fileName(), folder = QFileInfo(path).path();
    if (!(name.startsWith(".quillfen-") && name.size() == 16))
        return false;
    return std::any_of(finished.begin(), finished.end(), [&](const auto& file) {
        return QFileInfo(file.first).path() == folder && file.second == bytes;
    });
}

// Every entry is an old file unchanged or a finished new one; lists what is neither.
QStringList Strays(const Snapshot& now, const QList<const Snapshot*>& allowed, const Snapshot& finished)
{
    QStringList strays;
    for (const auto& entry : now) {
        const auto& [path, bytes] = entry;
        const bool known = std::any_of(allowed.begin(), allowed.end(), [&entry](const Snapshot* state) {
            const auto found = state->find(entry.first);
            return found != state->end() && found->second == entry.second;
        });
        if (!known && !IsFinishedReplacement(path, bytes, finished))
            strays << path;
    }
    return strays;
}
} // namespace

class TestCliKill : public QObject {
    Q_OBJECT

private slots:
    void killedRunLeavesOldOrNewFilesAndNothingElse()
    {
        QTemporaryDir root;
        const QString base = root.filePath("base"), done = root.filePath("done");
        MakeSite(base);
        const Snapshot old = Take(base);
        CopySite(base, done);
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QProcess> full(StartAll(done));
        QVERIFY(full->waitForFinished(120000));
        const qint64 runMicroseconds = clock.nsecsElapsed() / 1000;
        QCOMPARE(full->exitCode(), 0);
        const Snapshot finished = Take(done);
        // Seeding writes the template whole; the files step then fills in its block.
        const QString templates = QFileInfo(QStringLiteral(QUILLFEN_CLI)).absolutePath() + "/templates";
        const Snapshot seeded = {{"slideshow.html", ReadBytes(templates + "/slideshow.html")}};
        QVERIFY(finished.size() > old.size() + PhotoCount / 2); // the thumbnails, slideshow.html

        const KillPlan plan = ChoosePlan(runMicroseconds);
        QRandomGenerator random(plan.Seed);
        qInfo("kill points from seed %u over a run of %lld ms; %s", plan.Seed, plan.RunMicroseconds / 1000,
              qPrintable(plan.Replay()));
        int landed = 0, sites = 0;
        QString site;
        for (int kill = 0; kill < Kills; ++kill) {
            // Each run takes up where the killed one stopped, until a site is finished; then a
            // fresh copy. So kills fall in every step, the last ones of a site in the writes.
            if (site.isEmpty() || Take(site) == finished) {
                site = root.filePath(QStringLiteral("site-%1").arg(sites++));
                CopySite(base, site);
            }
            std::unique_ptr<QProcess> run(StartAll(site));
            QThread::usleep(random.bounded(plan.RunMicroseconds / 3 + 1));
            landed += run->state() == QProcess::Running ? 1 : 0;
            ::kill(pid_t(run->processId()), SIGKILL);
            run->waitForFinished(10000);
            const QStringList strays = Strays(Take(site), {&old, &finished, &seeded}, finished);
            QVERIFY2(strays.isEmpty(),
                     qPrintable(QStringLiteral("kill %1: %2 (%3)").arg(kill).arg(strays.join(", "), plan.Replay())));
        }
        qInfo("%d of %d kills landed while the run was working, on %d sites", landed, Kills, sites);
        QVERIFY2(landed >= Kills / 2, qPrintable(plan.Replay()));

        std::unique_ptr<QProcess> again(StartAll(site));
        QVERIFY(again->waitForFinished(120000));
        QVERIFY2(Take(site) == finished, qPrintable(plan.Replay()));
    }
};

QTEST_GUILESS_MAIN(TestCliKill)
#include "test_cli_kill.moc"
