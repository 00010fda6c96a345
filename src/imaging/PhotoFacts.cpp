// SPDX-License-Identifier: GPL-2.0-or-later
// PhotoFacts: cleaning a caption, reading EXIF's date texts, and telling a usable GPS position.

#include "imaging/PhotoFacts.h"

#include <QDateTime>
#include <QRegularExpression>

QString PhotoFacts::CleanCaption(const QString& text)
{
    QString clean = text;
    // Each such character becomes a blank rather than vanishing, so the words on either side stay
    // apart; simplified() then folds the runs and trims the ends.
    for (QChar& c : clean)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    clean = clean.simplified();
    if (clean.size() <= MaxCaption)
        return clean;
    // A high surrogate in the last kept place (index 999) would lose its low half to the cut, so
    // the text then ends one unit earlier, at 999. The cut may also fall just after a blank, hence
    // the second trim.
    const qsizetype cut = clean.at(MaxCaption - 1).isHighSurrogate() ? MaxCaption - 1 : MaxCaption;
    return clean.left(cut).trimmed();
}

namespace {
// "+HH:MM" or "-HH:MM" as seconds east of UTC; nullopt for anything else.
std::optional<int> OffsetSeconds(const QString& offset)
{
    static const QRegularExpression form(QStringLiteral("^([+-])([01][0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = form.match(offset.trimmed());
    if (offset.trimmed() == u"Z")
        return 0;
    if (!match.hasMatch())
        return std::nullopt;
    // "+05:30" gives 5 * 3600 + 30 * 60 = 19800, "-05:30" gives -19800.
    const int seconds = match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60;
    return match.captured(1) == u"-" ? -seconds : seconds;
}

// Up to nine digits of sub-seconds as nanoseconds; 0 for anything that is not digits.
int SubSecondNanos(const QString& subSeconds)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString text = subSeconds.trimmed().left(9);
    if (!digits.match(text).hasMatch())
        return 0;
    // The digits are a decimal fraction, so zeros are added on the right: "5" becomes 500000000
    // and "042" becomes 42000000. Nine digits still fit an int.
    return text.leftJustified(9, u'0').toInt();
}

bool IsRational(const qint64* pair, qint64 below)
{
    // Compared by multiplying, so nothing is divided or rounded: 5999/100 is below 60 because 5999
    // < 6000.
    return pair[1] > 0 && pair[0] >= 0 && pair[0] < below * pair[1];
}

// Degrees, minutes and seconds as one sane angle of at most limit degrees; nullopt otherwise.
std::optional<double> Angle(const qint64 dms[6], int limit)
{
    if (dms[1] <= 0 || dms[0] < 0 || !IsRational(dms + 2, 60) || !IsRational(dms + 4, 60))
        return std::nullopt;
    const double degrees = double(dms[0]) / double(dms[1]) + double(dms[2]) / double(dms[3]) / 60.0 +
                           double(dms[4]) / double(dms[5]) / 3600.0;
    // The limit holds for the whole sum: 90 degrees and 1 second is refused as a latitude.
    return degrees <= limit ? std::optional(degrees) : std::nullopt;
}
} // namespace

std::optional<TakenTime> PhotoFacts::ParseTaken(const QString& dateTime, const QString& offset,
                                                const QString& subSeconds)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4}):(\\d{2}):(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(dateTime.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid() || date.year() < 1)
        return std::nullopt;
    const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // Local time east of UTC is ahead, so its offset is subtracted: 12:00 at "+02:00" is 10:00
    // UTC.
    return TakenTime{wall - OffsetSeconds(offset).value_or(0), SubSecondNanos(subSeconds)};
}

bool PhotoFacts::IsSanePosition(const qint64 latitude[6], const qint64 longitude[6])
{
    const std::optional<double> lat = Angle(latitude, 90), lon = Angle(longitude, 180);
    // Only both being zero is refused; a place on the equator or the prime meridian passes.
    return lat && lon && (*lat != 0.0 || *lon != 0.0);
}
