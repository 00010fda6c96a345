// SPDX-License-Identifier: GPL-2.0-or-later
// StepContext: the failure log and the small reports every step makes.

#include "site/StepContext.h"

#include "site/SiteRules.h"
#include "util/fso.h"

using SiteRules::LogSafe;

// Turns what a step reports into log lines for the view and keeps the failure count that RunAll
// reads. LogFailure ends in LogFailureLine, so the count rises once per failure line. The counter
// is a plain int, so failures are logged on the step's own thread, not by pool workers.
StepContext::StepContext(SiteView& view, QString templateFolder, Disk& disk)
    : View(view), Files(disk), TemplateFolder(std::move(templateFolder))
{
}

void StepContext::LogFailure(const QString& indent, const QString& action, const QString& subject,
                             const QString& reason)
{
    QString line = indent + QStringLiteral("FAILED to ") + action + u' ' + LogSafe(subject);
    if (!reason.isEmpty())
        line += QStringLiteral(": ") + LogSafe(reason);
    LogFailureLine(line);
}

void StepContext::LogFailureLine(const QString& line)
{
    // Logged as given: names and reasons in the line must already have been through LogSafe, as
    // LogFailure does.
    View.AppendLog(line);
    ++m_failures;
}

void StepContext::LogKeptNote(const QString& note, const QString& path)
{
    if (!note.isEmpty())
        View.AppendLog(SubLine + note + QStringLiteral(" of ") + LogSafe(path));
}

void StepContext::RemoveLeftovers(SiteFiles::Area area)
{
    for (const QString& name : Files.RemoveLeftovers(area))
        View.AppendLog(QStringLiteral("Removed ") + LogSafe(SiteFiles::ShownPath(area, name)) +
                       QStringLiteral(", left by an interrupted write."));
}

bool StepContext::LogStopped(qsizetype done, qsizetype total)
{
    // A stop that arrives once 40 of 40 photos are done cut nothing short; StopLogged stays false,
    // so StopBefore can still name the next step.
    if (!StopRequested || done == total)
        return false;
    View.AppendLog(QStringLiteral("Stopped after %1 of %2 photos.").arg(done).arg(total));
    StopLogged = true;
    return true;
}

void StepContext::ClearProgress()
{
    View.SetProgressMessage(QString());
    View.SetProgressCount(QString());
}

QString StepContext::PathOf(const QString& shownPath) const
{
    return fso::JoinPath(Held.Folder.isEmpty() ? Files.Folder() : Held.Folder, shownPath);
}
