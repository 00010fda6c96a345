#include "site/SiteUpdater.h"

#include "imaging/Img.h"
#include "imaging/RaisedError.h"
#include "imaging/modExif.h"
#include "site/SiteRules.h"
#include "util/fso.h"
#include "util/modUtil.h"

#include <QCoreApplication>
#include <QDir>

using SiteRules::LogSafe;

namespace {
const QStringList PageNames = {QStringLiteral("index.html"), QStringLiteral("slideshow.html")};
const QString SubLine = QStringLiteral("  ");
} // namespace

SiteUpdater::SiteUpdater(SiteView& view, QString templateFolder)
    : m_view(view), m_templateFolder(std::move(templateFolder))
{
    Img::JpegQuality = ThumbQuality;
}

SiteUpdater::~SiteUpdater()
{
    ShutdownImaging();
}

void SiteUpdater::ShutdownImaging()
{
    modExif::ShutdownGdiPlus();
}

QString SiteUpdater::DefaultTemplateFolder()
{
    const QString exeFolder = QCoreApplication::applicationDirPath();
    const QString beside = fso::JoinPath(exeFolder, QStringLiteral("templates"));
    if (fso::FolderExists(beside))
        return beside;
    return QDir::cleanPath(exeFolder + QStringLiteral("/../share/quillfen/templates"));
}

bool SiteUpdater::ThumbExists(const QString& folder, const QString& imageName)
{
    return fso::FileExists(SiteRules::ThumbPath(folder, imageName));
}

QString SiteUpdater::StripTrailingBackslash(const QString& path)
{
    return fso::StripTrailingSlash(path);
}

bool SiteUpdater::ScanFolder()
{
    m_view.ClearList();
    const QString folder = StripTrailingBackslash(m_view.FolderText());
    m_view.SetFolderText(folder);
    m_imageFiles.clear();
    if (!fso::FolderExists(folder))
        return FailScan(QStringLiteral("Folder not found: ") + LogSafe(folder));
    QStringList images;
    for (const QString& name : fso::ListFolder(folder, QStringLiteral(".*")))
        if (SiteRules::IsImageFile(name))
            images << name;
    if (images.isEmpty())
        return FailScan(QStringLiteral("No image files found directly in ") + LogSafe(folder));
    modUtil::SortStrings(images);
    m_imageFiles = images;
    int missing = 0;
    for (const QString& name : images) {
        const bool hasThumb = ThumbExists(folder, name);
        missing += hasThumb ? 0 : 1;
        m_view.AddListLine(hasThumb ? LogSafe(name) : LogSafe(name) + QStringLiteral("   [NO THUMB]"));
    }
    m_view.AppendLog(QStringLiteral("%1 image(s) found, %2 missing thumb(s).").arg(images.size()).arg(missing));
    return true;
}

bool SiteUpdater::FailScan(const QString& line)
{
    m_view.AppendLog(line);
    ++m_failures;
    return false;
}

void SiteUpdater::LogFailure(const QString& indent, const QString& action, const QString& subject,
                             const QString& reason)
{
    QString line = indent + QStringLiteral("FAILED to ") + action + u' ' + LogSafe(subject);
    if (!reason.isEmpty())
        line += QStringLiteral(": ") + LogSafe(reason);
    m_view.AppendLog(line);
    ++m_failures;
}

bool SiteUpdater::EnsureImageList()
{
    return !m_imageFiles.isEmpty() || ScanFolder();
}

void SiteUpdater::ClearProgress()
{
    m_view.SetProgressMessage(QString());
    m_view.SetProgressCount(QString());
}

QByteArray SiteUpdater::BuildFilesBlock() const
{
    return SiteRules::BuildFilesBlock(m_imageFiles);
}

void SiteUpdater::SeedPageFromTemplate(const QString& pagePath, const QString& templatePath, const QString& pageName)
{
    if (fso::FileExists(pagePath))
        return;
    if (!fso::FileExists(templatePath)) {
        m_view.AppendLog(QStringLiteral("No ") + pageName + QStringLiteral(" in site folder and no template at ") +
                         LogSafe(templatePath) + QStringLiteral(" - skipping."));
        return;
    }
    QString why;
    const auto bytes = modUtil::ReadTextFile(templatePath, &why);
    if (!bytes || !fso::WriteFileAtomically(pagePath, *bytes, &why)) {
        LogFailure(QString(), QStringLiteral("seed"), pageName + QStringLiteral(" from template"), why);
        return;
    }
    m_view.AppendLog(QStringLiteral("Seeded ") + pageName + QStringLiteral(" from template."));
}

SiteUpdater::ReplaceResult SiteUpdater::ReplaceFilesBlock(const QString& pagePath, const QByteArray& block)
{
    if (!fso::FileExists(pagePath)) {
        m_view.AppendLog(LogSafe(pagePath) + QStringLiteral(" not found."));
        return ReplaceResult::MarkersMissing;
    }
    QString why;
    const auto page = modUtil::ReadTextFile(pagePath, &why);
    if (!page) {
        LogFailure(QString(), QStringLiteral("read"), pagePath, why);
        return ReplaceResult::Failed;
    }
    const auto updated = SiteRules::SpliceFilesBlock(*page, block);
    if (!updated)
        return ReplaceResult::MarkersMissing;
    // A page whose block is already current is left alone, times and all.
    if (*updated == *page)
        return ReplaceResult::Updated;
    if (!fso::WriteFileAtomically(pagePath, *updated, &why)) {
        LogFailure(QString(), QStringLiteral("write"), pagePath, why);
        return ReplaceResult::Failed;
    }
    return ReplaceResult::Updated;
}

bool SiteUpdater::MakeThumb(const QString& folder, const QString& imageName, int width, int height)
{
    Img::ReleaseImage();
    // A photo whose data cannot be decoded fails here, at load or while it is scaled.
    if (!Img::LoadImageFile(fso::JoinPath(folder, imageName)) || !Img::ResizeToFit(width, height)) {
        LogFailure(SubLine, QStringLiteral("load"), imageName);
        return false;
    }
    const QString thumb = SiteRules::ThumbPath(folder, imageName);
    QString why;
    try {
        Img::SaveImage(thumb);
    } catch (const RaisedError& error) {
        why = error.Reason().isEmpty() ? error.Description() : error.Reason();
    }
    if (why.isEmpty() && !fso::FileExists(thumb))
        why = QStringLiteral("the file is missing after writing");
    if (why.isEmpty())
        return true;
    LogFailure(SubLine, QStringLiteral("write thumb for"), imageName, why);
    return false;
}

void SiteUpdater::EnsureThumbsFolder(const QString& folder)
{
    const QString thumbs = fso::JoinPath(folder, QStringLiteral("thumbs"));
    QString why;
    if (!fso::FolderExists(thumbs) && !fso::CreateFolder(thumbs, &why))
        LogFailure(QString(), QStringLiteral("create"), thumbs, why);
}

void SiteUpdater::GenerateMissingThumbs()
{
    if (!EnsureImageList())
        return;
    const QString folder = m_view.FolderText();
    const QStringList images = m_imageFiles; // a click during a yield cannot change this run's list
    EnsureThumbsFolder(folder);
    const int width = SiteRules::ThumbBoxSide(m_view.ThumbWidthText());
    const int height = SiteRules::ThumbBoxSide(m_view.ThumbHeightText());
    int made = 0, failed = 0;
    for (const QString& name : images) {
        if (ThumbExists(folder, name))
            continue;
        m_view.AppendLog(QStringLiteral("Making thumb for: ") + LogSafe(fso::GetBaseName(name)));
        (MakeThumb(folder, name, width, height) ? made : failed) += 1;
        m_view.SetProgressCount(QStringLiteral("%1/%2").arg(made + failed).arg(images.size()));
        m_view.SetCaption(QStringLiteral("Made: %1 Fails: %2 Total: %3").arg(made).arg(failed).arg(images.size()));
        m_view.Yield();
    }
    ClearProgress();
    if (made == 0 && failed == 0)
        m_view.AppendLog(QStringLiteral("No missing thumbnails - nothing to generate."));
    else if (failed > 0)
        m_view.AppendLog(QStringLiteral("%1 thumbnail(s) generated, %2 failed.").arg(made).arg(failed));
    else
        m_view.AppendLog(QStringLiteral("%1 thumbnail(s) generated.").arg(made));
}

void SiteUpdater::UpdateOrientations()
{
    if (!EnsureImageList())
        return;
    const QString folder = m_view.FolderText();
    const QStringList images = m_imageFiles;
    modExif::InitGdiPlus();
    QList<SiteRules::OrientedPhoto> photos;
    int rotated = 0;
    for (qsizetype i = 0; i < images.size(); ++i) {
        const auto orientation =
            SiteRules::OrientationFromExif(modExif::GetExifOrientation(fso::JoinPath(folder, images[i])));
        photos.append({images[i], orientation});
        rotated += SiteRules::NeedsRotation(orientation) ? 1 : 0;
        if (i % 10 == 0) {
            m_view.SetProgressMessage(QStringLiteral("Reading EXIF..."));
            m_view.SetProgressCount(QStringLiteral("%1/%2").arg(i + 1).arg(images.size()));
            m_view.Yield();
        }
    }
    const QString path = fso::JoinPath(folder, QStringLiteral("orientations.js"));
    QString why;
    const bool written = modUtil::WriteTextFile(path, SiteRules::BuildOrientationsScript(photos), &why);
    ClearProgress();
    if (!written) {
        LogFailure(QString(), QStringLiteral("write"), path, why);
        return;
    }
    m_view.AppendLog(
        QStringLiteral("orientations.js updated - %1 of %2 need rotation.").arg(rotated).arg(images.size()));
}

void SiteUpdater::UpdateFilesArrays()
{
    if (!EnsureImageList())
        return;
    const QByteArray block = BuildFilesBlock();
    const QString folder = m_view.FolderText();
    for (const QString& page : PageNames)
        SeedPageFromTemplate(fso::JoinPath(folder, page), fso::JoinPath(m_templateFolder, page), page);
    for (const QString& page : PageNames) {
        switch (ReplaceFilesBlock(fso::JoinPath(folder, page), block)) {
        case ReplaceResult::Updated: m_view.AppendLog(page + QStringLiteral(" FILES array updated.")); break;
        case ReplaceResult::MarkersMissing:
            LogFailure(QString(), QStringLiteral("update"),
                       page + QStringLiteral(" - FILES:BEGIN/END markers not found. See README."));
            break;
        case ReplaceResult::Failed: break;
        }
    }
}

void SiteUpdater::RunAll()
{
    if (!ScanFolder())
        return;
    GenerateMissingThumbs();
    UpdateOrientations();
    UpdateFilesArrays();
    m_view.AppendLog(QStringLiteral("----- Run All complete -----"));
}
