// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The test back door that every dialog seam shares: a test queues the next answer and reads
// back the last request, so a dialog's caller is tested without a person.

#include <optional>
#include <utility>

template <typename Request, typename Answer> class DialogSeam {
public:
    /// Records request; returns the answer a test queued (and forgets it), or nullopt.
    std::optional<Answer> Intercept(const Request& request)
    {
        m_last = request;
        return std::exchange(m_next, std::nullopt);
    }

    /// Tests: the next Intercept returns answer instead of letting the dialog show.
    void SetNext(Answer answer) { m_next = std::move(answer); }

    /// Tests: the last request, if any, then forgets it.
    std::optional<Request> TakeLast() { return std::exchange(m_last, std::nullopt); }

private:
    std::optional<Answer> m_next;
    std::optional<Request> m_last;
};
