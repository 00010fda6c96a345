// SPDX-License-Identifier: GPL-2.0-or-later
// The thumbnail step's own path (one decode of the photo through the site's files, then the
// thumbnail, the 2x thumbnail and an upright web copy), the facts read and the orientation read
// over the whole malformed-input corpus, one child process per photo: none may crash, trip a sanitizer or take
// over 2 s of processor time (wall time on a shared machine says more about the others), none
// may hang, and outside sanitizer builds (whose shadow memory inflates it) none may use over
// 256 MB; each ends as its three outputs or a clean load failure with an orientation of 1 to 8:
// every whole photo as outputs, every photo cut before its picture is complete as a failure.

#include "MalformedCorpus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
constexpr double MaxSeconds = 2.0;
constexpr double KillAfterSeconds = 20.0; // wall time: a hang is cut short and reported
constexpr long MaxPeakKb = 256L * 1024;
constexpr int Parallel = 4;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryMeasured = false;
#else
constexpr bool MemoryMeasured = true;
#endif

struct Outcome {
    QString Name;
    int Status = 0;     // from wait4
    double Seconds = 0; // processor time, user and system
    bool Hung = false;
    long PeakKb = 0;
    QByteArray Out, Err;
};

struct Running {
    pid_t Pid;
    std::size_t Index;
    QElapsedTimer Clock;
    bool Killed = false;
};

// The probe on one photo in a new scratch site, its output and errors sent to files beside it.
pid_t Spawn(const QString& photo, const QString& scratch)
{
    const QByteArray probe = QUILLFEN_CORPUS_PROBE, in = QFile::encodeName(photo);
    const QByteArray site = QFile::encodeName(scratch + ".site"), out = QFile::encodeName(scratch + ".out");
    const QByteArray err = QFile::encodeName(scratch + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>(probe.constData()), const_cast<char*>(in.constData()),
                    const_cast<char*>(site.constData()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, probe.constData(), &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the probe over every case, Parallel at a time; the outcomes in the cases' order.
std::vector<Outcome> RunAll(const std::vector<MalformedCorpus::Case>& cases, const QString& photos,
                            const QString& scratch)
{
    std::vector<Outcome> outcomes(cases.size());
    std::vector<Running> running;
    std::size_t next = 0;
    while (next < cases.size() || !running.empty()) {
        while (running.size() < Parallel && next < cases.size()) {
            const QString at = QStringLiteral("%1/%2").arg(scratch).arg(next);
            running.push_back({Spawn(photos + '/' + cases[next].Name, at), next, {}});
            running.back().Clock.start();
            outcomes[next++].Name = cases[running.back().Index].Name;
        }
        for (auto r = running.begin(); r != running.end();) {
            Outcome& outcome = outcomes[r->Index];
            rusage usage{};
            if (r->Pid > 0 && wait4(r->Pid, &outcome.Status, WNOHANG, &usage) == 0) {
                if (!r->Killed && double(r->Clock.elapsed()) > KillAfterSeconds * 1000)
                    r->Killed = ::kill(r->Pid, SIGKILL) == 0;
                ++r;
                continue;
            }
            const QString at = QStringLiteral("%1/%2").arg(scratch).arg(r->Index);
            outcome.Seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            outcome.Hung = r->Killed;
            outcome.Out = ReadAll(at + ".out");
            outcome.PeakKb = outcome.Out.trimmed().split(' ').back().toLong();
            outcome.Err = ReadAll(at + ".err");
            outcome.Status = r->Pid > 0 ? outcome.Status : -1;
            r = running.erase(r);
        }
        ::usleep(2000);
    }
    return outcomes;
}

// What is wrong with one outcome; empty when it is sound.
// Whether a whole or cut photo must make a thumbnail: only when all its picture is there. A
// JPEG is complete with its end marker (a decoder cannot tell otherwise whether scans are
// missing); a PNG once its last picture chunk is, IEND or not. Nothing for other cases.
std::optional<bool> ExpectedThumbnail(const MalformedCorpus::Case& c, const std::vector<MalformedCorpus::Case>& cases)
{
    if (c.Name.startsWith(QStringLiteral("whole/")))
        return true;
    if (!c.Name.startsWith(QStringLiteral("cut/")))
        return std::nullopt;
    const QString base = QStringLiteral("whole/") + c.Name.section('/', 1).section('_', 0, -2);
    for (const MalformedCorpus::Case& whole : cases)
        if (whole.Name == base)
            return whole.Bytes.startsWith("\x89PNG") && c.Bytes.size() >= whole.Bytes.lastIndexOf("IEND") - 4;
    return std::nullopt;
}

QString Problem(const Outcome& o, std::optional<bool> expected)
{
    static const QRegularExpression result(QStringLiteral("^(thumbnail|failed) [1-8] [0-9]+\n$"));
    if (o.Hung)
        return QStringLiteral("hung: killed after %1 s").arg(KillAfterSeconds);
    if (!WIFEXITED(o.Status) || WEXITSTATUS(o.Status) != 0)
        return WIFSIGNALED(o.Status) ? QStringLiteral("killed by signal %1").arg(WTERMSIG(o.Status))
                                     : QStringLiteral("exit status %1").arg(WEXITSTATUS(o.Status));
    if (o.Err.contains("Sanitizer") || o.Err.contains("runtime error"))
        return QStringLiteral("sanitizer report: ") + QString::fromLocal8Bit(o.Err.left(300));
    if (o.Out.startsWith("unwritten"))
        return QStringLiteral("loaded, yet not written: ") + QString::fromLocal8Bit(o.Err.left(300));
    if (!result.match(QString::fromLatin1(o.Out)).hasMatch())
        return QStringLiteral("printed ") + QString::fromLatin1(o.Out.left(80));
    if (expected && *expected != o.Out.startsWith("thumbnail"))
        return *expected ? QStringLiteral("complete, yet failed") : QStringLiteral("cut short, yet made a thumbnail");
    if (o.Seconds > MaxSeconds)
        return QStringLiteral("took %1 s of processor time").arg(o.Seconds, 0, 'f', 2);
    if (MemoryMeasured && o.PeakKb > MaxPeakKb)
        return QStringLiteral("peak memory %1 MB").arg(o.PeakKb / 1024);
    return {};
}

void Report(const std::vector<Outcome>& outcomes)
{
    int thumbnails = 0;
    const Outcome* slowest = &outcomes.front();
    const Outcome* largest = &outcomes.front();
    for (const Outcome& o : outcomes) {
        thumbnails += o.Out.startsWith("thumbnail");
        slowest = o.Seconds > slowest->Seconds ? &o : slowest;
        largest = o.PeakKb > largest->PeakKb ? &o : largest;
    }
    qInfo("%zu cases: %d thumbnails, %zu failed to load; slowest %.2f s of processor time (%s); peak memory %ld MB "
          "(%s)%s",
          outcomes.size(), thumbnails, outcomes.size() - std::size_t(thumbnails), slowest->Seconds,
          qPrintable(slowest->Name), largest->PeakKb / 1024, qPrintable(largest->Name),
          MemoryMeasured ? "" : ", not bounded under the sanitizers");
}
} // namespace

class TestMalformedCorpus : public QObject {
    Q_OBJECT

private slots:
    void everyPhotoIsAThumbnailOrACleanFailure()
    {
        QTemporaryDir dir;
        const std::vector<MalformedCorpus::Case> cases = MalformedCorpus::Make();
        QVERIFY(MalformedCorpus::WriteTo(dir.filePath(QStringLiteral("photos")), cases));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("scratch"))));
        const std::vector<Outcome> outcomes =
            RunAll(cases, dir.filePath(QStringLiteral("photos")), dir.filePath(QStringLiteral("scratch")));
        Report(outcomes);
        QStringList problems;
        for (std::size_t i = 0; i < outcomes.size(); ++i)
            if (const QString problem = Problem(outcomes[i], ExpectedThumbnail(cases[i], cases)); !problem.isEmpty())
                problems << outcomes[i].Name + QStringLiteral(": ") + problem;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 20).join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestMalformedCorpus)
#include "test_malformed_corpus.moc"
