#pragma once

// For suites that link the shell: the program's style sheet on the application while the object
// lives. Colours, weights and sizes that the style book decides only show with it.

#include "shell/StyleBook.h"

#include <QApplication>

class ScopedStyleBook
{
public:
    ScopedStyleBook() : FPrevious(qApp->styleSheet()) { qApp->setStyleSheet(StyleBook::Load()); }
    ~ScopedStyleBook() { qApp->setStyleSheet(FPrevious); }
    ScopedStyleBook(const ScopedStyleBook&) = delete;
    ScopedStyleBook& operator=(const ScopedStyleBook&) = delete;

private:
    QString FPrevious;
};
