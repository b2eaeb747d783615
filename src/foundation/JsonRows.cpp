/*
 * Empties and fills the row store and gives a member back as text, keeping the JSON of nested
 * containers in strings of its own because members hold only views.
 */
#include "foundation/JsonRows.h"

#include "foundation/JsonTree.h"

void TJsonRows::Clear()
{
    IsObject = false;
    Elements.clear();
    Members.clear();
    FNestedTexts.clear();
}

void TJsonRows::AddString(std::string_view name, std::string_view text)
{
    Add(name, TKind::String, text, JsonText::Utf16Length(text));
}

void TJsonRows::AddNested(std::string_view name, const QString& json)
{
    const std::string& text = FNestedTexts.emplace_back(json.toStdString());
    Add(name, TKind::Container, text, 0);
}

QString TJsonRows::TextForm(const TMember& member)
{
    switch (member.Kind) {
    case TKind::Null:
        return QStringLiteral("null");
    case TKind::False:
        return QStringLiteral("false");
    case TKind::True:
        return QStringLiteral("true");
    case TKind::Number:
    case TKind::Container:
        // Digits and compact container JSON are ASCII, where Latin-1 and UTF-8 agree, so no UTF-8
        // decoding is needed.
        return QString::fromLatin1(member.Text.data(), qsizetype(member.Text.size()));
    case TKind::String:
        return QString::fromUtf8(member.Text.data(), qsizetype(member.Text.size()));
    }
    return QString();
}
