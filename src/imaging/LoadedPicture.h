#pragma once
// A photograph opened for drawing: it knows its full size from its header and decodes itself,
// scaled down by area averaging, into a surface's drawing target once the size is known.

#include "imaging/DrawablePicture.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class LoadedPicture : public DrawablePicture {
public:
    /// Opens a JPEG or PNG file, told apart by content, and reads its header; null otherwise.
    static std::unique_ptr<LoadedPicture> OpenFile(const QString& path);
    /// The same from an open regular file, read through a duplicate of fd that the picture
    /// keeps (the caller still closes fd, whose position is never moved).
    static std::unique_ptr<LoadedPicture> OpenDescriptor(int fd);

    /// Draws the picture into every target (none larger than the picture) from one decode,
    /// at the scale the largest target needs; false when it cannot.
    virtual bool DrawScaledAll(const std::vector<PixelTarget>& targets) = 0;
    bool DrawScaled(const PixelTarget& target) override { return DrawScaledAll({target}); }
    /// The ICC colour profile embedded in the file, as the last draw read it; empty for none.
    const QByteArray& IccProfile() const { return m_iccProfile; }
    /// Why the last draw failed ("the file ends early"); "" after success or when there is
    /// no particular reason.
    const QString& FailureReason() const { return m_failureReason; }

protected:
    /// Records why the draw failed ("the file ends early" when the file ended before the
    /// picture was complete: a photo still being copied); false, for the draw to return.
    bool DrawFailed(bool fileEndedEarly)
    {
        m_failureReason = fileEndedEarly ? QStringLiteral("the file ends early") : QString();
        return false;
    }

    /// True when there is a target and each is at least 1 x 1 and no larger than width x height.
    static bool TargetsFit(const std::vector<PixelTarget>& targets, int width, int height);

    QByteArray m_iccProfile;
    QString m_failureReason;
};
