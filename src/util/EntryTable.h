// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Finds the entries of a cache file read whole by their names without copying any: open
// addressing over the offsets where the entries start, each name read where it lies. Loading
// a cache so allocates nothing per entry.

#include <QByteArrayView>
#include <QHashFunctions>

#include <bit>
#include <vector>

class EntryTable {
public:
    /// Indexes the entries that start at offsets, nameAt(offset) reading an entry's name. A
    /// name found twice keeps its later entry, and Build then returns false.
    template <typename NameAt> bool Build(const std::vector<qsizetype>& offsets, NameAt nameAt)
    {
        // A power of two at least twice the entries, so probes stay short.
        m_slots.assign(std::bit_ceil(2 * offsets.size() + 1), -1);
        m_count = 0;
        bool unique = true;
        for (const qsizetype offset : offsets) {
            const QByteArrayView name = nameAt(offset);
            std::size_t slot = Home(name);
            while (m_slots[slot] >= 0 && nameAt(m_slots[slot]) != name)
                slot = Next(slot);
            unique = unique && m_slots[slot] < 0;
            m_count += m_slots[slot] < 0 ? 1 : 0;
            m_slots[slot] = offset;
        }
        return unique;
    }

    /// Where the entry of the name starts, or -1.
    template <typename NameAt> qsizetype Find(QByteArrayView name, NameAt nameAt) const
    {
        if (m_slots.empty())
            return -1;
        for (std::size_t slot = Home(name); m_slots[slot] >= 0; slot = Next(slot))
            if (nameAt(m_slots[slot]) == name)
                return m_slots[slot];
        return -1;
    }

    /// Calls found(offset) for each entry, in no particular order.
    template <typename Found> void ForEach(Found found) const
    {
        for (const qsizetype offset : m_slots)
            if (offset >= 0)
                found(offset);
    }

    /// How many names it holds.
    qsizetype Count() const { return m_count; }
    void Clear() { m_slots.clear(), m_count = 0; }

private:
    std::size_t Home(QByteArrayView name) const { return qHash(name) & (m_slots.size() - 1); }
    std::size_t Next(std::size_t slot) const { return (slot + 1) & (m_slots.size() - 1); }

    std::vector<qsizetype> m_slots; ///< an entry's offset, or -1
    qsizetype m_count = 0;
};
