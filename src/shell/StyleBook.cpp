#include "shell/StyleBook.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QVariant>
#include <QWidget>

QString StyleBook::Load()
{
    QDir dir(QStringLiteral(":/style"));
    const QStringList names = dir.entryList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name);
    QString sheet;
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        sheet += QStringLiteral("/* %1 */\n").arg(name);
        sheet += QString::fromUtf8(file.readAll());
        sheet += QLatin1Char('\n');
    }
    return sheet;
}

void StyleBook::Install()
{
    qApp->setStyleSheet(Load());
}

void StyleBook::SetStyleLookup(QWidget* widget, const QString& name)
{
    SetStyleProperty(widget, StyleProperty, name);
}

QString StyleBook::StyleLookup(const QWidget* widget)
{
    return widget->property(StyleProperty).toString();
}

void StyleBook::SetStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // A style sheet reads dynamic properties only when it polishes the widget.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QString StyleBook::Rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}
