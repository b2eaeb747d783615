#pragma once

// One call per endpoint of the back-office API. Each builds its body (ApiBody), posts it to the
// connection's host with HelperRest::RequestAPI and leaves the payload or the error layout in
// `data`: true means the rows are there, false means "messages" holds what to tell the user. Each
// blocks until the reply arrives; call them from a background task.
// A ServerApi holds its own copy of the connection: take it (Configured()) where the work starts,
// on the UI thread, and hand it to the task.

#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"

#include "server/ApiBody.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

class TRecordSet;

class ServerApi
{
public:
    explicit ServerApi(TServerConnection connection) : FConnection(std::move(connection)) {}
    // A copy of the program's server settings as they are now (empty without a configuration).
    static ServerApi Configured();
    const TServerConnection& Connection() const { return FConnection; }

    // User
    bool UserLogin(TRecordSet& data, const QString& username, const QString& password) const;

    // Category: the management list (keyword search), the order screen's short list, insert and the
    // whole-row update (edit, soft delete with active "0").
    bool CategoryGetData(TRecordSet& data, const QString& keyword) const;
    bool CategoryGetDataForOrder(TRecordSet& data) const;
    bool CategoryInsertData(TRecordSet& data, const QString& categoryName,
                            const QString& categoryIndex) const;
    bool CategoryUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced) const;

    // Item (products)
    bool ItemGetData(TRecordSet& data, const QString& keyword) const;
    bool ItemGetDataByCategory(TRecordSet& data, const QString& categoryId) const;
    bool ItemInsertData(TRecordSet& data, const QString& itemName, const QString& description,
                        const QString& price, const QString& categoryId, const QString& imageName) const;
    bool ItemUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced) const;

    // Modifier: the choices of one product, the classes list, insert and update of a class.
    bool ModifierGetData(TRecordSet& data, const QString& itemId) const;
    bool ModifierGetDataModifier(TRecordSet& data, const QString& keyword) const;
    bool ModifierInsertData(TRecordSet& data, const QString& description, const QString& min,
                            const QString& max) const;
    bool ModifierUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced) const;

    // Posts a body already made (a whole row built where the row lives) to `path`, for the
    // management screens' update endpoints.
    bool PostBody(TRecordSet& data, const QString& path, const TNameValueList& body) const;

    // Table
    bool TableGetData(TRecordSet& data) const;
    bool TableInsertData(TRecordSet& data, const QString& tableNumber, const QString& status) const;
    bool TableUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced) const;

    // Transaction
    bool TransactionGetData(TRecordSet& data, const QDate& first, const QDate& last,
                            const QString& keyword) const;
    bool TransactionGetDataList(TRecordSet& data, const QString& keyword) const;
    bool TransactionGetDashboard(TRecordSet& data, const QDate& day) const;
    bool TransactionGetTransactionDetail(TRecordSet& data, const QString& transactionId) const;
    // The order header ("name=value" lines, see ApiBody::TransactionHeaderNames) and the cart rows.
    bool TransactionInsertData(TRecordSet& data, const TNameValueList& header, TRecordSet& cart) const;
    // The same with the body already made as JSON (the open order's), so that only bytes cross to
    // the worker. `answered`: as HelperRest::RequestAPI (false: not reached, so the order may be
    // kept and sent later).
    bool TransactionInsertJSON(TRecordSet& data, const QByteArray& json, bool* answered = nullptr) const;
    bool TransactionUpdateOrderProgress(TRecordSet& data, const QString& transactionId,
                                        const QString& orderProgress, bool updateTable) const;
    // A bill split by its lines: two header rows, the order then the new bill. `moves` as
    // ApiBody::SplitOrder takes them.
    bool TransactionSplitOrder(TRecordSet& data, const QString& transactionId, const QString& version,
                               const QString& newTransactionId, const QString& invoice, const QString& moves,
                               const QString& userId) const;
    // A part merged back: two header rows, the bill merged into then the part.
    bool TransactionMergeOrder(TRecordSet& data, const QString& transactionId, const QString& version,
                               const QString& intoTransactionId, const QString& intoVersion,
                               const QString& userId) const;

    // Payment: one payment's body already made (TPaymentBody::ToJSON), `answered` as for orders;
    // the payments of one order; the payments taken on some days.
    bool PaymentInsertJSON(TRecordSet& data, const QByteArray& json, bool* answered = nullptr) const;
    bool PaymentGetData(TRecordSet& data, const QString& transactionId) const;
    bool PaymentGetDataOfDays(TRecordSet& data, const QDate& first, const QDate& last) const;
    // The restaurant's row: how it counts money (currency_decimals, cash_rounding).
    bool RestaurantGetData(TRecordSet& data) const;

    // Kitchen and bar stations: the restaurant's list, and a station added or changed from the
    // members its form made (`members`: "name=value" lines; the restaurant is the connection's).
    // `answered` (where given): the back-office was reached, refusing or not, so that a screen can
    // tell "away" from "refused".
    bool StationGetData(TRecordSet& data, bool* answered = nullptr) const;
    bool StationInsertData(TRecordSet& data, const TNameValueList& members) const;
    bool StationUpdateData(TRecordSet& data, const TNameValueList& members) const;
    // Kitchen tickets not printed yet (every station's), a copy of a ticket, and a waiting job
    // moved to another station's printer (its fallback's when `stationId` is empty).
    bool TicketGetUnprinted(TRecordSet& data) const;
    bool TicketReprint(TRecordSet& data, const QString& ticketId) const;
    bool TicketDivert(TRecordSet& data, const QString& jobId, const QString& stationId) const;
    // A till printing its stations' tickets: the jobs due, held for it a while, and what became of
    // one (`error`: why it did not print).
    bool TicketClaim(TRecordSet& data, const QString& tillId, bool* answered = nullptr) const;
    bool TicketAck(TRecordSet& data, const QString& tillId, const QString& jobId, bool printed,
                   const QString& error, bool* answered = nullptr) const;
    // The kitchen screen: a station's open tickets, a ticket (lineNo 0) or one of its lines done
    // (answered with the order's order_progress), and the station's last ticket bumped in the last
    // 15 minutes open again.
    bool KitchenGetTickets(TRecordSet& data, const QString& stationId, bool* answered = nullptr) const;
    bool KitchenBump(TRecordSet& data, const QString& ticketId, int lineNo, bool* answered = nullptr) const;
    bool KitchenRecall(TRecordSet& data, const QString& stationId, bool* answered = nullptr) const;

    // Pictures and icons. The name must be one plain file name (HelperRest::IsPlainFileName); other
    // names are refused (false) without touching the network or the disk.
    QString ItemPictureURL(const QString& imageName) const;
    QString IconURL(const QString& iconName) const;
    // Uploads the local picture of that name (from the image folder); true when the server took it.
    bool UploadItemPicture(const QString& imageName) const;
    // Fetches the picture or icon into its local folder when it is not there yet; true when the local
    // file exists afterwards. Transport failures raise ERestError, as HelperDownload::DownloadFile does.
    bool DownloadItemPicture(const QString& imageName) const;
    bool DownloadIcon(const QString& iconName) const;

    // The configured host followed by `path`.
    QString URL(const QString& path) const;

private:
    bool Call(TRecordSet& data, const QString& path, const std::function<TNameValueList()>& build,
              bool* answered = nullptr) const;
    bool DownloadOnce(const QString& name, const QString& url) const;
    ApiBody Body() const { return ApiBody(FConnection.RestoID); }

    TServerConnection FConnection;
};
