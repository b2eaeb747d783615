/*
 * Lists the modifier classes and lets them be added and edited with a name, a least and a most
 * number of picks. The name travels as the field description, both when a row is read and when an
 * edit is sent, while min and max keep their names. CheckInput sees all three inputs together
 * before a save, and the save then works on copies of the texts. A successful change also calls
 * Forget on the shared category choice.
 */
#include "catalogue/frModClass.h"

#include "catalogue/CatalogueChecks.h"
#include "catalogue/CategoryChoice.h"
#include "foundation/RecordSet.h"
#include "server/ServerApi.h"
#include "shell/ReplyText.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TFModClass::TFModClass(QWidget* parent, std::shared_ptr<TCategoryChoice> categories)
    : TFCatalogue({QStringLiteral("FModClass"),
                   tr("Modifier Class"),
                   tr("Find modifier class..."),
                   tr("Add Modifier"),
                   tr("Load Modifier Class"),
                   tr("Delete Category"),
                   QStringLiteral("Modifier/UpdateData"),
                   {{tr("MODIFIER CLASS"), 4}, {tr("MIN"), 1}, {tr("MAX"), 1}, {tr("CREATED"), 3}}},
                  parent),
      DatasetProductCategory(std::move(categories))
{
    edName = AddInputEdit(QStringLiteral("edName"), tr("Modifier Class"), tr("Seafood, Steak"), false);
    edName->setMaxLength(100);
    // Both edits admit digits only, but neither knows the other's value, so CheckInput hands the
    // two over together.
    edMin = AddInputEdit(QStringLiteral("edMin"), tr("Min"), tr("0"), true);
    edMax = AddInputEdit(QStringLiteral("edMax"), tr("Max"), tr("0"), true);
}

bool TFModClass::LoadRows(const ServerApi& api, const QString& keyword, TRecordSet& rows) const
{
    return api.ModifierGetDataModifier(rows, keyword);
}

bool TFModClass::AddRow(QFrame* row, QGridLayout* grid, TRecordSet& data)
{
    const auto text = [&data](const char* field) {
        return ReplyText::Field(data, QString::fromLatin1(field));
    };
    ColumnLabel(row, grid, 0, QStringLiteral("lblTempName"), text("description"), true)->setWordWrap(true);
    ColumnLabel(row, grid, 1, QStringLiteral("lblTempMin"), text("min"));
    ColumnLabel(row, grid, 2, QStringLiteral("lblTempMax"), text("max"));
    ColumnLabel(row, grid, 3, QStringLiteral("lblTempCreated"), CreatedText(text("cdt")))->setWordWrap(true);
    return true;
}

void TFModClass::ClearInput()
{
    edName->clear();
    edMax->clear();
    edMin->clear();
}

void TFModClass::FillInput(TRecordSet& data)
{
    // The class name is read from description here, and Replaced sends it back under that same
    // field.
    edName->setText(ReplyText::Field(data, QStringLiteral("description")));
    edMax->setText(ReplyText::Field(data, QStringLiteral("max")));
    edMin->setText(ReplyText::Field(data, QStringLiteral("min")));
}

std::optional<TInputRefusal> TFModClass::CheckInput() const
{
    return CatalogueChecks::ModifierClass(edName->text(), edMin->text(), edMax->text());
}

bool TFModClass::Insert()
{
    // Copies for the worker thread: the edits may be read on the UI thread only.
    const QString name = edName->text();
    const QString min = edMin->text();
    const QString max = edMax->text();
    return RunSave(tr("Update data"), [name, min, max](const ServerApi& api, TRecordSet& reply) {
        return api.ModifierInsertData(reply, name, min, max);
    });
}

TNameValueList TFModClass::Replaced() const
{
    return {QStringLiteral("description=") + edName->text(), QStringLiteral("min=") + edMin->text(),
            QStringLiteral("max=") + edMax->text()};
}

void TFModClass::Changed()
{
    // A screen built without a choice has nothing to forget.
    if (DatasetProductCategory)
        DatasetProductCategory->Forget();
}
