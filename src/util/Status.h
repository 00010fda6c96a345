// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one result type of every operation that can fail: success, or the system's error
// number with the words that explain it ("No space left on device", "it is a link; remove it").

#include <QString>

class Status {
public:
    /// Success.
    Status() = default;
    static Status Ok() { return {}; }
    /// A failure with errno's value; its text is the system's for that number.
    static Status FromErrno(int error);
    /// A failure told in words of our own, with the errno that goes with it where one does.
    static Status Failure(const QString& text, int error = 0);

    bool IsOk() const { return !m_failed; }
    explicit operator bool() const { return IsOk(); }
    /// The errno of the failure, 0 for success or a failure of our own words.
    int Error() const { return m_error; }
    /// Why it failed, "" for success.
    const QString& Text() const { return m_text; }

private:
    bool m_failed = false;
    int m_error = 0;
    QString m_text;
};
