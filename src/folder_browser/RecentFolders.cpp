// SPDX-License-Identifier: GPL-2.0-or-later
// The recent-folder slots.

#include "folder_browser/RecentFolders.h"

#include "folder_browser/FolderPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {
// Keeps ten slots of folder paths, the latest first, and turns them into one text and back. Load
// and Add empty the slots and refill them through Fill, which sets path, caption and visibility
// together. The shortened caption is for display only; the whole path stays in Tag, which
// StoredText writes.
constexpr qsizetype CaptionLength = 50;
constexpr qsizetype ShortNameLength = 10;
constexpr qsizetype KeptNameLength = 8;

// The stored paths: a JSON array of texts, or the older form, each path followed by a comma.
// The older form always ends in a comma, so it never reads as an array.
QStringList StoredFields(const QString& storedText)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(storedText.toUtf8(), &error);
    // "/a,/b," splits into "/a", "/b" and a last "", which Load passes over as no existing folder.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return storedText.split(u',');
    QStringList fields;
    for (const QJsonValue field : document.array())
        fields << field.toString();
    return fields;
}
} // namespace

void RecentFolders::Fill(int index, const QString& path)
{
    m_slots.at(size_t(index)) = RecentSlot{path, AbbreviatedPathForDisplay(path), true};
}

void RecentFolders::Load(const QString& storedText)
{
    m_slots.fill(RecentSlot{});
    const QStringList fields = StoredFields(storedText);
    // A field's position is its slot number, so a vanished folder leaves a gap here; the next Add
    // closes it.
    for (int index = 0; index < SlotCount && index < fields.size(); ++index)
        if (FolderPaths::IsExistingFolder(fields[index]))
            Fill(index, fields[index]);
}

void RecentFolders::Add(const QString& folder)
{
    if (folder.isEmpty())
        return;
    // With slots "/a", "/b", "/c", adding "/b" gives "/b", "/a", "/c". The paths are collected
    // before any slot is refilled, as up to eleven can come together and the last is then dropped.
    QStringList paths{folder};
    for (RecentSlot& slot : m_slots) {
        if (!slot.Tag.isEmpty() && slot.Tag != folder && FolderPaths::IsExistingFolder(slot.Tag))
            paths << slot.Tag;
        slot = RecentSlot{};
    }
    for (int index = 0; index < SlotCount && index < paths.size(); ++index)
        Fill(index, paths[index]);
}

QString RecentFolders::StoredText()
{
    QJsonArray paths;
    // Empty slots are written too, so the array has ten entries and each path returns to its own
    // slot.
    for (RecentSlot& slot : m_slots) {
        if (!FolderPaths::IsExistingFolder(slot.Tag))
            slot.Tag.clear();
        paths.append(slot.Tag);
    }
    return QString::fromUtf8(QJsonDocument(paths).toJson(QJsonDocument::Compact));
}

bool RecentFolders::AnyVisible() const
{
    for (int index = 1; index < SlotCount; ++index)
        if (Slot(index).Visible)
            return true;
    return false;
}

QString RecentFolders::AbbreviatedPathForDisplay(const QString& FullPath)
{
    if (!FullPath.contains(u'/'))
        return {};
    if (FullPath.size() < CaptionLength)
        return FullPath;
    const qsizetype cut = FullPath.lastIndexOf(u'/') + 1;
    const QString folder = FullPath.left(cut);
    const QString last = FullPath.mid(cut);
    // A 20-character name becomes its first 8 characters and "...", 11 in all; one of up to 10
    // stays whole.
    const QString shortLast = last.size() > ShortNameLength ? last.left(KeptNameLength) + QStringLiteral("...") : last;
    if (folder.size() <= CaptionLength)
        return folder + shortLast;
    // A long folder keeps its start; a last component too long to fit is shortened as well.
    if (last.size() > CaptionLength)
        return folder.left(CaptionLength - ShortNameLength - 1) + QStringLiteral(".../") + shortLast;
    // A folder part of 60 characters and a name of 10 give 40 + 4 + 10 = 54 characters; the branch
    // above also ends at 54, as 39 + 4 + 11.
    return folder.left(CaptionLength - last.size()) + QStringLiteral(".../") + last;
}
