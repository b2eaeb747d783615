#include "shell/FontSetting.h"

#include <QApplication>
#include <QFontDatabase>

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
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (QFontDatabase::families().contains(DefaultFamily(), Qt::CaseInsensitive))
        font.setFamily(DefaultFamily());
    return WithSize(font, DefaultSize());
}

void TFontSetting::Install()
{
    QApplication::setFont(DefaultFont());
}
