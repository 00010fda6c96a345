#pragma once
// The error the imaging library raises to its callers: a number, a source and a
// description, passed up unchanged to the first caller that handles it.

#include <QString>

#include <stdexcept>

class RaisedError : public std::runtime_error {
public:
    RaisedError(int number, QString source, QString description)
        : std::runtime_error(description.toStdString()), m_number(number), m_source(std::move(source)),
          m_description(std::move(description))
    {
    }

    int Number() const { return m_number; }
    const QString& Source() const { return m_source; }
    const QString& Description() const { return m_description; }

private:
    int m_number;
    QString m_source;
    QString m_description;
};
