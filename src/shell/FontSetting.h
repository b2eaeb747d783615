#pragma once

// The default-font service: the font every control starts from, family "SF Pro Text" at 12.25
// (design pixels). Where that family is not installed the platform's own default family is used
// at the same size, so nothing falls back to an odd substitute.

#include <QFont>

class QSemaphore;
class QWidget;

class TFontSetting
{
public:
    static QString DefaultFamily(); // "SF Pro Text"
    static double DefaultSize();    // 12.25

    // The default font as it can be drawn here.
    static QFont DefaultFont();
    // Makes DefaultFont the application's font and starts reading the installed fonts on the thread
    // pool. Needs the application object.
    static void Install();
    // Waits for the installed fonts read by Install: the application must not end under it (the
    // font database then aborts the program).
    static void WaitUntilRead();

    // `font` at `size` design pixels; point sizes keep the fraction that pixel sizes would lose.
    static QFont WithSize(QFont font, double size);

private:
    static QSemaphore& FontsRead();
};
