/*
 * Shows a list of transactions without add, edit or delete. LoadRows fetches the rows and AddRow
 * draws each of them from the single reply field fieldname, used as an amount, as text and as a
 * date, while payment and type are fixed texts. The second constructor takes an object name and a
 * title, so that a derived screen can reuse the whole list.
 */
#include "catalogue/frModItem.h"

#include "foundation/HelperFormat.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "server/ServerApi.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{
const QString FieldName = QStringLiteral("fieldname");

// A number read as a date counts days from 30 December 1899, the fraction being the time of day.
QString DateText(const QString& text)
{
    // A count of 45000.5 is 45000 days and 12 hours after the start and falls in March 2023.
    double days = 0;
    if (ProcessFormat::TextToFloat(text, days)) {
        const QDateTime date =
            QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(days * 86400000.0));
        // A plain number such as 20230001 would land tens of thousands of years ahead, so it is
        // shown as its own text.
        if (date.isValid() && date.date().year() <= 9999)
            return ProcessFormat::FormatDateTime(QStringLiteral("dddd, dd mmm yyyy"), date);
        return text;
    }
    return TFCatalogue::CreatedText(text);
}
} // namespace

TFModItem::TFModItem(QWidget* parent) : TFModItem(QStringLiteral("FModItem"), tr("Modifier Item"), parent) {}

// The empty Add caption makes this a list-only screen, which is why the delete caption and the
// update path are empty too.
TFModItem::TFModItem(const QString& objectName, const QString& title, QWidget* parent)
    : TFCatalogue({objectName,
                   title,
                   tr("Find category..."),
                   QString(),
                   tr("Load Transaction"),
                   QString(),
                   QString(),
                   {{tr("AMOUNT"), 3},
                    {tr("INVOICE NUMBER"), 4},
                    {tr("PAYMENT"), 2},
                    {tr("TYPE"), 2},
                    {tr("CREATED"), 3}},
                   false},
                  parent)
{
    btnReloadData = HelperWidget::MakeButton(this, QStringLiteral("btnReloadData"), tr("Load"),
                                             QStringLiteral("btnMain"));
    btnReloadData->setMinimumWidth(96);
    SearchBar()->addWidget(btnReloadData);
}

bool TFModItem::LoadRows(const ServerApi& api, const QString& keyword, TRecordSet& rows) const
{
    return api.TransactionGetDataList(rows, keyword);
}

bool TFModItem::AddRow(QFrame* row, QGridLayout* grid, TRecordSet& data)
{
    // Every label is bound to "fieldname": a row without it cannot be drawn.
    if (!data.HasField(FieldName))
        return false;
    const QString value = data.FieldByName(FieldName).AsString();
    double amount = 0;
    ProcessFormat::TextToFloat(value, amount);
    ColumnLabel(row, grid, 0, QStringLiteral("lblTempAmount"), HelperFormat::Currency(amount, true), true);
    ColumnLabel(row, grid, 1, QStringLiteral("lblTempInvoice"), value);
    ColumnLabel(row, grid, 2, QStringLiteral("lblTempPaymentMethod"), tr("QRIS"));
    ColumnLabel(row, grid, 3, QStringLiteral("lblTempTransactionType"), tr("Dine in"));
    ColumnLabel(row, grid, 4, QStringLiteral("lblTempCreated"), DateText(value))->setWordWrap(true);
    // A child of the row but outside the grid and hidden, so it takes no space in the columns.
    QLabel* status = HelperWidget::MakeLabel(row, QStringLiteral("lblTempStatus"), tr("Paid"), 12, true);
    status->hide();
    return true;
}
