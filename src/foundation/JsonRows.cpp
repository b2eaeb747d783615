#include "foundation/JsonRows.h"

#include "foundation/JsonTree.h"

void TJsonRows::Clear()
{
    IsObject = false;
    Elements.clear();
    Members.clear();
    NestedTexts.clear();
}

void TJsonRows::BeginElement(bool isObject)
{
    Elements.push_back(TElement{Members.size(), 0, isObject});
}

void TJsonRows::Add(std::string_view name, TKind kind, std::string_view text)
{
    Members.push_back(TMember{name, text, kind, -1});
    ++Elements.back().Count;
}

void TJsonRows::AddNested(std::string_view name, QString json)
{
    NestedTexts.push_back(std::move(json));
    Members.push_back(TMember{name, {}, TKind::Container, int(NestedTexts.size()) - 1});
    ++Elements.back().Count;
}

QString TJsonRows::TextForm(const TMember& member) const
{
    switch (member.Kind) {
    case TKind::Null:
        return QStringLiteral("null");
    case TKind::False:
        return QStringLiteral("false");
    case TKind::True:
        return QStringLiteral("true");
    case TKind::Number:
        return QString::fromLatin1(member.Text.data(), qsizetype(member.Text.size()));
    case TKind::String:
        return QString::fromUtf8(member.Text.data(), qsizetype(member.Text.size()));
    case TKind::Container:
        return NestedTexts[size_t(member.Nested)];
    }
    return QString();
}

int TJsonRows::TextFormLength(const TMember& member) const
{
    switch (member.Kind) {
    case TKind::Null:
    case TKind::True:
        return 4;
    case TKind::False:
        return 5;
    case TKind::Number:
        return int(member.Text.size());
    case TKind::String:
        return JsonText::Utf16Length(member.Text);
    case TKind::Container:
        break;
    }
    return 0;
}
