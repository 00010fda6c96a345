// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The ten recent-folder slots of the folder browser, their stored form and their shortened
// menu captions. Slot 0 is the folder selected last.

#include <QString>
#include <array>

/// One slot: the folder's path ("" when empty) and how its menu item shows.
struct RecentSlot {
    QString Tag;
    QString Caption;
    bool Visible = false;
};

class RecentFolders {
public:
    static constexpr int SlotCount = 10;

    /// Empties every slot, then fills them in order from the stored text's paths (the stored form
    /// below, or the older one of each path followed by a comma): a path that names an existing
    /// folder shows, any other leaves its slot empty and hidden.
    void Load(const QString& storedText);

    /// Puts folder in slot 0, then the other slots' existing folders in their order, without an
    /// equal copy of folder; what does not fit in ten slots is lost. Does nothing for "".
    void Add(const QString& folder);

    /// The stored form: a JSON array of the slots' paths ("" for an empty slot), so a path with
    /// a comma comes back whole. Slots whose folder has vanished are emptied first (their caption
    /// and visibility stay).
    QString StoredText();

    /// True when one of the slots 1 to 9 is visible.
    bool AnyVisible() const;

    /// The slot at index, 0 to 9.
    const RecentSlot& Slot(int index) const { return m_slots.at(size_t(index)); }

    /// Shows or hides the slot at index.
    void SetVisible(int index, bool visible) { m_slots.at(size_t(index)).Visible = visible; }

    /// A menu caption of about 50 characters for FullPath; "" for a path without "/".
    static QString AbbreviatedPathForDisplay(const QString& FullPath);

private:
    void Fill(int index, const QString& path);

    std::array<RecentSlot, SlotCount> m_slots;
};
