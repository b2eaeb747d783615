#pragma once

#include <QColor>
#include <QString>

// The kind of a message, with its title and colour, shared by toasts, popups and confirmations.
enum class TTypeMessage { Error = 0, Success = 1, Information = 2 };

QString TypeMessageTitle(TTypeMessage kind);
QColor TypeMessageColor(TTypeMessage kind);
