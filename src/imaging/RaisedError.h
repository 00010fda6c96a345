// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The error the imaging library raises to its callers: a number, a source and a
// description, passed up unchanged to the first caller that handles it.

#include <QString>

#include <stdexcept>

class RaisedError : public std::runtime_error {
public:
    /// reason: the system's word on why, when there is one ("No space left on device").
    RaisedError(int number, QString source, QString description, QString reason = QString())
        : std::runtime_error(description.toStdString()), m_number(number), m_source(std::move(source)),
          m_description(std::move(description)), m_reason(std::move(reason))
    {
    }

    int Number() const { return m_number; }
    const QString& Source() const { return m_source; }
    const QString& Description() const { return m_description; }
    const QString& Reason() const { return m_reason; }

private:
    int m_number;
    QString m_source;
    QString m_description;
    QString m_reason;
};
