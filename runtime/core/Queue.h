#pragma once
// In-memory lists ("queues"): entries counted from 1, with a buffer that reads fill and that
// additions and updates take their contents from. Every operation leaves an error code.

#include <cstddef>
#include <vector>

#include "Errors.h"

namespace rt {

template <typename Entry>
class Queue {
public:
    Entry& buffer() { return buffer_; }
    const Entry& buffer() const { return buffer_; }

    // Appends the buffer.
    void add() { entries_.push_back(buffer_); clearError(); }
    void add(const Entry& entry) { buffer_ = entry; add(); }
    // Inserts the buffer so that it becomes entry `position` (1-based; beyond the end appends).
    void addAt(int position)
    {
        if (position < 1)
            position = 1;
        if (static_cast<std::size_t>(position) > entries_.size())
            entries_.push_back(buffer_);
        else
            entries_.insert(entries_.begin() + (position - 1), buffer_);
        clearError();
    }
    // Reads entry `position` into the buffer; error 30 when there is none.
    void get(int position)
    {
        if (!valid(position)) {
            setError(Error::EntryNotFound);
            return;
        }
        buffer_ = entries_[position - 1];
        clearError();
    }
    // Writes the buffer over entry `position`.
    void put(int position)
    {
        if (!valid(position)) {
            setError(Error::EntryNotFound);
            return;
        }
        entries_[position - 1] = buffer_;
        clearError();
    }
    // Removes entry `position`.
    void remove(int position)
    {
        if (!valid(position)) {
            setError(Error::EntryNotFound);
            return;
        }
        entries_.erase(entries_.begin() + (position - 1));
        clearError();
    }
    void free() { entries_.clear(); clearError(); }
    int count() const { return static_cast<int>(entries_.size()); }

    // Direct read access for views (a list control showing the queue).
    const Entry& at(int position) const { return entries_.at(position - 1); }

private:
    bool valid(int position) const { return position >= 1 && static_cast<std::size_t>(position) <= entries_.size(); }

    std::vector<Entry> entries_;
    Entry buffer_{};
};

} // namespace rt
