// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A photograph opened for drawing: it knows its full size from its header and decodes itself,
// scaled down by area averaging, into a surface's drawing target once the size is known.

#include "imaging/DrawablePicture.h"
#include "imaging/codec/ImageFormat.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class LoadedPicture : public DrawablePicture {
public:
    /// Opens a JPEG or PNG file, or one of the further formats, told apart by content, and
    /// reads its header; null otherwise.
    static std::unique_ptr<LoadedPicture> OpenFile(const QString& path, const ImageFormats& further = {});
    /// The same from an open regular file, read through a duplicate of fd that the picture
    /// keeps (the caller still closes fd, whose position is never moved).
    static std::unique_ptr<LoadedPicture> OpenDescriptor(int fd, const ImageFormats& further = {});

    /// Draws the picture into every target (none larger than the picture) from one decode,
    /// at the scale the largest target needs; false when it cannot.
    virtual bool DrawScaledAll(const std::vector<PixelTarget>& targets) = 0;
    bool DrawScaled(const PixelTarget& target) override { return DrawScaledAll({target}); }
    /// True when a draw hands each target's rows to a row sink the target names, in order from
    /// the top, as they are made (the targets' rows go through the area averager).
    virtual bool StreamsRows() const { return false; }
    /// The bytes a draw holds at most besides its targets, the largest of which (before its
    /// turn) is widest x tallest: the decoder's own memory and the rows on their way.
    virtual std::int64_t DecodeBytes(int widest, int tallest) const = 0;
    /// A set flag ends a draw between rows (and scans) with Stopped(); null never stops.
    void SetStop(const std::atomic<bool>* stop) { m_stop = stop; }
    /// True when the last draw ended because the stop flag was set.
    bool Stopped() const { return m_stopped; }
    /// The ICC colour profile embedded in the file, as the last draw read it; empty for none.
    const QByteArray& IccProfile() const { return m_iccProfile; }
    /// Why the last draw failed ("the file ends early"); "" after success or when there is
    /// no particular reason.
    const QString& FailureReason() const { return m_failureReason; }

protected:
    /// Records why the draw failed ("the file ends early" when the file ended before the
    /// picture was complete: a photo still being copied); false, for the draw to return.
    bool DrawFailed(bool fileEndedEarly, bool stopped = false)
    {
        m_failureReason = stopped          ? QStringLiteral("stopped")
                          : fileEndedEarly ? QStringLiteral("the file ends early")
                                           : QString();
        m_stopped = stopped;
        return false;
    }
    /// True when the stop flag is set.
    bool StopSet() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    /// True when there is a target and each is at least 1 x 1 and no larger than width x height.
    static bool TargetsFit(const std::vector<PixelTarget>& targets, int width, int height);
    /// The largest stored width and height of the targets.
    static std::pair<int, int> LargestTarget(const std::vector<PixelTarget>& targets);

    QByteArray m_iccProfile;
    QString m_failureReason;
    const std::atomic<bool>* m_stop = nullptr;
    bool m_stopped = false;
};
