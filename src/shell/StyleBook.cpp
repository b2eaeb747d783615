#include "shell/StyleBook.h"

#include "shell/StylePalette.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace
{

const char* const StartUpFile = "base.qss";

// The style files in name order, each under a comment with its name; only `only` when one is named.
QString JoinStyleFiles(const QString& only = {})
{
    QDir dir(QStringLiteral(":/style"));
    // Picked by hand: a name filter becomes a regular expression, compiled at every start.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    QString sheet;
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".qss"), Qt::CaseInsensitive) || (!only.isEmpty() && name != only))
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        sheet += QStringLiteral("/* %1 */\n").arg(name);
        sheet += QString::fromUtf8(file.readAll());
        sheet += QLatin1Char('\n');
    }
    return sheet;
}

} // namespace

QString StyleBook::Load()
{
    return ResolveColors(JoinStyleFiles());
}

QString StyleBook::LoadStartUp()
{
    return ResolveColors(JoinStyleFiles(QLatin1String(StartUpFile)));
}

namespace
{

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool IsAsciiLetterOrDigit(QChar c)
{
    return IsAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

} // namespace

QString StyleBook::ResolveColors(const QString& sheet)
{
    // Scanned by hand rather than by a regular expression, whose compilation cost every start a
    // millisecond. A name is @ then a letter, then letters and digits.
    const QStringView text(sheet);
    QString resolved;
    resolved.reserve(sheet.size());
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('@')); at >= 0;
         at = text.indexOf(QLatin1Char('@'), at + 1)) {
        qsizetype end = at + 1;
        if (end == text.size() || !IsAsciiLetter(text[end]))
            continue;
        while (end < text.size() && IsAsciiLetterOrDigit(text[end]))
            ++end;
        const QByteArray key = text.mid(at + 1, end - at - 1).toLatin1();
        const QRgb* value = StylePalette::Find(std::string_view(key.constData(), key.size()));
        resolved += text.mid(from, at - from);
        if (!value)
            resolved += text.mid(at, end - at);
        else
            resolved += ColorText(QColor::fromRgba(*value));
        from = end;
        at = end - 1;
    }
    resolved += text.mid(from);
    return resolved;
}

namespace
{

const char* const PlaceholderColorProperty = "placeholderColor";

void ApplyPlaceholderColor(QWidget* edit)
{
    const QVariant own = edit->property(PlaceholderColorProperty);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText,
                     own.isValid() ? own.value<QColor>() : QColor::fromRgba(StylePalette::Rgba("InkMuted")));
    edit->setPalette(palette);
}

// Style sheets have no word for placeholder text: Qt draws it in the text colour at half strength,
// too faint to read. A palette colour given before the style sheet polishes an edit is replaced,
// one given after it stays; an edit is polished by the time it is shown.
class TPlaceholderColor : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show &&
            (qobject_cast<QLineEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched) ||
             qobject_cast<QTextEdit*>(watched)))
            ApplyPlaceholderColor(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

// The sheet on the application, with the placeholder colours' filter.
void InstallSheet(const QString& sheet)
{
    const QString filterName = QStringLiteral("PlaceholderColor");
    if (!qApp->findChild<QObject*>(filterName, Qt::FindDirectChildrenOnly)) {
        auto* placeholders = new TPlaceholderColor(qApp);
        placeholders->setObjectName(filterName);
        qApp->installEventFilter(placeholders);
    }
    qApp->setStyleSheet(sheet);
}

} // namespace

void StyleBook::Install()
{
    InstallSheet(Load());
}

void StyleBook::InstallStartUp()
{
    InstallSheet(LoadStartUp());
}

void StyleBook::FinishStartUp()
{
    // Setting the whole sheet polishes every widget made so far again, by the same rules.
    if (qApp->styleSheet() == LoadStartUp())
        Install();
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

QString StyleBook::ColorText(const QColor& color)
{
    return color.alpha() == 255 ? color.name(QColor::HexRgb).toUpper() : Rgba(color);
}

namespace
{

void ApplyOwnSheet(QWidget* widget)
{
    QStringList rules;
    if (const QVariant color = widget->property("textColor"); color.isValid())
        rules << QStringLiteral("color: %1;").arg(StyleBook::ColorText(color.value<QColor>()));
    if (const QVariant fill = widget->property("fillColor"); fill.isValid())
        rules << QStringLiteral("background-color: %1;").arg(StyleBook::ColorText(fill.value<QColor>()));
    if (const QVariant size = widget->property("fontPixelSize"); size.isValid())
        rules << QStringLiteral("font-size: %1px;").arg(size.toInt());
    else if (const QVariant points = widget->property("fontPointSize"); points.isValid())
        rules << QStringLiteral("font-size: %1pt;").arg(points.toDouble());
    widget->setStyleSheet(rules.join(QLatin1Char(' ')));
}

} // namespace

void StyleBook::SetTextColor(QWidget* widget, const QColor& color)
{
    widget->setProperty("textColor", color);
    // The palette too, for painting code that reads it rather than the sheet.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
    ApplyOwnSheet(widget);
}

void StyleBook::SetFillColor(QWidget* widget, const QColor& color)
{
    widget->setProperty("fillColor", color);
    ApplyOwnSheet(widget);
}

void StyleBook::SetFontPixelSize(QWidget* widget, int pixelSize)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    widget->setFont(font);
    widget->setProperty("fontPixelSize", pixelSize);
    widget->setProperty("fontPointSize", QVariant());
    ApplyOwnSheet(widget);
}

void StyleBook::SetFontPointSize(QWidget* widget, qreal pointSize)
{
    QFont font = widget->font();
    font.setPointSizeF(pointSize);
    widget->setFont(font);
    widget->setProperty("fontPointSize", pointSize);
    widget->setProperty("fontPixelSize", QVariant());
    ApplyOwnSheet(widget);
}

void StyleBook::SetPlaceholderColor(QWidget* edit, const QColor& color)
{
    edit->setProperty(PlaceholderColorProperty, color);
    if (edit->testAttribute(Qt::WA_WState_Polished))
        ApplyPlaceholderColor(edit);
}
