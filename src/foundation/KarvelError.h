#pragma once

// The base of the program's own exceptions: each carries a text meant for the person at the till.

#include <QString>

#include <stdexcept>

class EKarvelError : public std::runtime_error
{
public:
    explicit EKarvelError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};
