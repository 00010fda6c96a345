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

    /// Draws the picture into every target (none larger than the picture) from one decode,
    /// at the scale the largest target needs; false when it cannot.
    virtual bool DrawScaledAll(const std::vector<PixelTarget>& targets) = 0;
    bool DrawScaled(const PixelTarget& target) override { return DrawScaledAll({target}); }
    /// The ICC colour profile embedded in the file, as the last draw read it; empty for none.
    const QByteArray& IccProfile() const { return m_iccProfile; }

protected:
    /// True when there is a target and each is at least 1 x 1 and no larger than width x height.
    static bool TargetsFit(const std::vector<PixelTarget>& targets, int width, int height);

    QByteArray m_iccProfile;
};
