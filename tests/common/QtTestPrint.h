/*
 * Supplies the PrintTo overloads GoogleTest picks up, so failed comparisons show quoted text
 * instead of raw contents.
 */
#pragma once

// Readable QString values in assertion messages.

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}
