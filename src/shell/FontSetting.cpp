#include "shell/FontSetting.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSemaphore>
#include <QThreadPool>

QString TFontSetting::DefaultFamily()
{
    return QStringLiteral("SF Pro Text");
}

double TFontSetting::DefaultSize()
{
    return 12.25;
}

QFont TFontSetting::WithSize(QFont font, double size)
{
    // Design sizes are pixels at 96 dots per inch.
    font.setPointSizeF(size * 72.0 / 96.0);
    return font;
}

QFont TFontSetting::DefaultFont()
{
    // A list of families, not a look-up of the installed ones: the first installed one is drawn, and
    // making the font does not read the font database.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamilies({DefaultFamily(), font.family()});
    return WithSize(font, DefaultSize());
}

void TFontSetting::Install()
{
    QApplication::setFont(DefaultFont());
    // Reading the installed fonts (fontconfig's set-up) takes several milliseconds: it runs beside
    // the rest of start-up, and the first text measured waits for it under the database's lock.
    FontsRead().acquire(); // released when read
    QThreadPool::globalInstance()->start([] {
        QFontDatabase::families();
        FontsRead().release();
    });
}

void TFontSetting::WaitUntilRead()
{
    FontsRead().acquire();
    FontsRead().release();
}

QSemaphore& TFontSetting::FontsRead()
{
    // One free while no read runs.
    static QSemaphore free(1);
    return free;
}
