/*
 * Shows the menu's categories in the shared list and lets them be added and edited through two
 * inputs, a name and an index. The same reply fields, category_name and category_index, feed the
 * row, fill the edits and go back to the server, so a renamed field has to change in AddRow,
 * FillInput and Replaced together. After a successful change the category choice shared with the
 * product screen is told to forget its rows.
 */
#include "catalogue/frCategory.h"

#include "catalogue/CatalogueChecks.h"
#include "catalogue/CategoryChoice.h"
#include "foundation/RecordSet.h"
#include "server/ServerApi.h"
#include "shell/ReplyText.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TFCategory::TFCategory(QWidget* parent, std::shared_ptr<TCategoryChoice> categories)
    : TFCatalogue(
          {QStringLiteral("FCategory"),
           tr("Category"),
           tr("Find category..."),
           tr("Add Category"),
           tr("Load Category"),
           tr("Delete Category"),
           QStringLiteral("Category/UpdateData"),
           {{tr("CATEGORY NAME"), 4}, {tr("TOTAL ITEM"), 2}, {tr("CATEGORY INDEX"), 2}, {tr("CREATED"), 3}}},
          parent),
      DatasetProductCategory(std::move(categories))
{
    edName = AddInputEdit(QStringLiteral("edName"), tr("Category Name"), tr("Seafood, Steak"), false);
    edName->setMaxLength(100);
    // The index admits digits only, so neither a minus sign nor a decimal point can be typed.
    edIndex = AddInputEdit(QStringLiteral("edIndex"), tr("Category Index"), tr("0"), true);
}

bool TFCategory::LoadRows(const ServerApi& api, const QString& keyword, TRecordSet& rows) const
{
    return api.CategoryGetData(rows, keyword);
}

bool TFCategory::AddRow(QFrame* row, QGridLayout* grid, TRecordSet& data)
{
    const auto text = [&data](const char* field) {
        return ReplyText::Field(data, QString::fromLatin1(field));
    };
    ColumnLabel(row, grid, 0, QStringLiteral("lblTempCategoryName"), text("category_name"), true)
        ->setWordWrap(true);
    ColumnLabel(row, grid, 1, QStringLiteral("lblTempTotalItem"), text("total_item") + tr(" Item"));
    ColumnLabel(row, grid, 2, QStringLiteral("lblTempIndex"), text("category_index"));
    ColumnLabel(row, grid, 3, QStringLiteral("lblTempCreated"), CreatedText(text("cdt")))->setWordWrap(true);
    return true;
}

void TFCategory::ClearInput()
{
    edName->clear();
    edIndex->clear();
}

void TFCategory::FillInput(TRecordSet& data)
{
    edName->setText(ReplyText::Field(data, QStringLiteral("category_name")));
    edIndex->setText(ReplyText::Field(data, QStringLiteral("category_index")));
}

std::optional<TInputRefusal> TFCategory::CheckInput() const
{
    return CatalogueChecks::Category(edName->text(), edIndex->text());
}

bool TFCategory::Insert()
{
    // The texts are copied here on the UI thread, because the save runs on a worker thread that
    // must not read the edits.
    const QString name = edName->text();
    const QString index = edIndex->text();
    return RunSave(tr("Update data"), [name, index](const ServerApi& api, TRecordSet& reply) {
        return api.CategoryInsertData(reply, name, index);
    });
}

TNameValueList TFCategory::Replaced() const
{
    // Each entry replaces one field of the stored row; what is not named here is sent as it was
    // loaded.
    return {QStringLiteral("category_name=") + edName->text(),
            QStringLiteral("category_index=") + edIndex->text()};
}

void TFCategory::Changed()
{
    // The choice may be null, as the constructor's default leaves it.
    if (DatasetProductCategory)
        DatasetProductCategory->Forget();
}
