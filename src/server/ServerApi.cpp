/*
 * Turns each back-office operation into a POST: a method picks the path and a body builder, Call
 * serialises what the builder returns, and HelperRest sends it over the connection held in
 * FConnection. The outcome comes back as a bool, with the rows or the error layout in the caller's
 * record set. Ready-made JSON skips the building step, and pictures and icons take a separate
 * route through a name check and the local file store. The calls block, so they belong on a
 * background task.
 */
#include "server/ServerApi.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "server/ApiBody.h"
#include "server/DownloadFile.h"
#include "server/OrvControlRest.h"

#include <QFileInfo>

#include <functional>

// Without a loaded configuration this still gives an object, built on a default TServerConnection,
// so callers need no null check of their own.
ServerApi ServerApi::Configured()
{
    return ServerApi(Globals::ConfigApp ? Globals::ConfigApp->Server().Connection() : TServerConnection());
}

// Building a body can fail too (a whole-row update of an empty record set): that becomes the
// error row like any request failure, never an exception in a screen.
bool ServerApi::Call(TRecordSet& data, const QString& path, const std::function<TNameValueList()>& build,
                     bool* answered) const
{
    // Cleared before the body is built: if building fails, RequestAPI is never reached, and the
    // caller would otherwise read whatever the flag held before.
    if (answered)
        *answered = false;
    QString body;
    // Callers hand over a function instead of a finished list so that the builder runs inside this
    // try. It runs before Call returns, which is why their lambdas may capture arguments by
    // reference.
    try {
        body = HelperJSONRequest::toJSON(build());
    } catch (const std::exception& e) {
        HelperFunctionMemoryTable::FillErrorData(data, QString::fromUtf8(e.what()), false);
        return false;
    }
    return HelperRest::RequestAPI(data, FConnection, URL(path), body, answered);
}

// Fetches a file at most as long as no local one has its name. An existing file counts as success
// without any request, so a picture changed on the server under the same name is not fetched again
// while the local copy stays.
bool ServerApi::DownloadOnce(const QString& name, const QString& url) const
{
    // The name comes from server data and becomes a local path, so it is checked before the disk
    // is touched.
    if (!HelperRest::IsPlainFileName(name))
        return false;
    if (QFileInfo::exists(GlobalFunction::LoadFile(name)))
        return true;
    // Only the certificate setting goes along; the API key is not passed to a plain download.
    return HelperDownload::DownloadFile(url, name, FConnection.TrustedCertFile);
}

// Plain joining, no slash added: a Host ending in "/api/" gives "/api/Table/GetData", one ending
// in "/api" gives "/apiTable/GetData". Host must therefore end with the slash.
QString ServerApi::URL(const QString& path) const
{
    return FConnection.Host + path;
}

bool ServerApi::UserLogin(TRecordSet& data, const QString& username, const QString& password) const
{
    return Call(data, QStringLiteral("User/Login"), [&] { return ApiBody::UserLogin(username, password); });
}

bool ServerApi::CategoryGetData(TRecordSet& data, const QString& keyword) const
{
    return Call(data, QStringLiteral("Category/GetData"), [&] { return Body().ListQuery(keyword, true); });
}

// Posts to the same path as CategoryGetData; only the body differs, here without a keyword.
bool ServerApi::CategoryGetDataForOrder(TRecordSet& data) const
{
    return Call(data, QStringLiteral("Category/GetData"), [this] { return Body().RestoOnly(); });
}

bool ServerApi::CategoryInsertData(TRecordSet& data, const QString& categoryName,
                                   const QString& categoryIndex) const
{
    return Call(data, QStringLiteral("Category/InsertData"),
                [&] { return Body().CategoryInsert(categoryName, categoryIndex); });
}

// The body text is finished before `data` receives anything, so filling `data` cannot affect what
// is sent from `row`.
bool ServerApi::CategoryUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced) const
{
    return Call(data, QStringLiteral("Category/UpdateData"),
                [&] { return ApiBody::WholeRow(row, replaced); });
}

bool ServerApi::ItemGetData(TRecordSet& data, const QString& keyword) const
{
    return Call(data, QStringLiteral("Item/GetData"), [&] { return Body().ListQuery(keyword, false); });
}

// Shares its path with ItemGetData; the category in the body is what narrows the list.
bool ServerApi::ItemGetDataByCategory(TRecordSet& data, const QString& categoryId) const
{
    return Call(data, QStringLiteral("Item/GetData"), [&] { return Body().ItemsOfCategory(categoryId); });
}

// Sends the image's name only. The picture file itself travels separately, through
// UploadItemPicture.
bool ServerApi::ItemInsertData(TRecordSet& data, const QString& itemName, const QString& description,
                               const QString& price, const QString& categoryId,
                               const QString& imageName) const
{
    return Call(data, QStringLiteral("Item/InsertData"),
                [&] { return Body().ItemInsert(itemName, description, price, categoryId, imageName); });
}

bool ServerApi::ItemUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced) const
{
    return Call(data, QStringLiteral("Item/UpdateData"), [&] { return ApiBody::WholeRow(row, replaced); });
}

bool ServerApi::ModifierGetData(TRecordSet& data, const QString& itemId) const
{
    return Call(data, QStringLiteral("Modifier/GetData"), [&] { return Body().ModifiersOfItem(itemId); });
}

bool ServerApi::ModifierGetDataModifier(TRecordSet& data, const QString& keyword) const
{
    return Call(data, QStringLiteral("Modifier/GetDataModifier"),
                [&] { return Body().ListQuery(keyword, true); });
}

bool ServerApi::ModifierInsertData(TRecordSet& data, const QString& description, const QString& min,
                                   const QString& max) const
{
    return Call(data, QStringLiteral("Modifier/InsertData"),
                [&] { return Body().ModifierInsert(description, min, max); });
}

bool ServerApi::ModifierUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced) const
{
    return Call(data, QStringLiteral("Modifier/UpdateData"),
                [&] { return ApiBody::WholeRow(row, replaced); });
}

// The lines go out as given: nothing is added here, not even the restaurant that
// Body().RestoOnly() supplies elsewhere, so the caller must include all the server needs.
bool ServerApi::PostBody(TRecordSet& data, const QString& path, const TNameValueList& body) const
{
    return Call(data, path, [&] { return body; });
}

bool ServerApi::TableGetData(TRecordSet& data) const
{
    return Call(data, QStringLiteral("Table/GetData"), [this] { return Body().RestoOnly(); });
}

bool ServerApi::TableInsertData(TRecordSet& data, const QString& tableNumber, const QString& status) const
{
    return Call(data, QStringLiteral("Table/InsertData"),
                [&] { return Body().TableInsert(tableNumber, status); });
}

bool ServerApi::TableUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced) const
{
    return Call(data, QStringLiteral("Table/UpdateData"), [&] { return ApiBody::WholeRow(row, replaced); });
}

bool ServerApi::TransactionGetData(TRecordSet& data, const QDate& first, const QDate& last,
                                   const QString& keyword) const
{
    return Call(data, QStringLiteral("Transaction/GetData"),
                [&] { return Body().TransactionHistory(first, last, keyword); });
}

bool ServerApi::TransactionGetDataList(TRecordSet& data, const QString& keyword) const
{
    return Call(data, QStringLiteral("Transaction/GetData"),
                [&] { return Body().ListQuery(keyword, false); });
}

bool ServerApi::TransactionGetDashboard(TRecordSet& data, const QDate& day) const
{
    return Call(data, QStringLiteral("Transaction/GetDashboard"), [&] { return Body().Dashboard(day); });
}

bool ServerApi::TransactionGetTransactionDetail(TRecordSet& data, const QString& transactionId) const
{
    return Call(data, QStringLiteral("Transaction/GetTransactionDetail"),
                [&] { return Body().TransactionDetail(transactionId); });
}

// Uses the static builder, so the body is made from `header` and `cart` alone; nothing from Body()
// is mixed in.
bool ServerApi::TransactionInsertData(TRecordSet& data, const TNameValueList& header, TRecordSet& cart) const
{
    return Call(data, QStringLiteral("Transaction/InsertData"),
                [&] { return ApiBody::TransactionInsert(header, cart); });
}

// Posts to the same path as TransactionInsertData, but with JSON prepared beforehand. With no body
// to build it bypasses Call, and so clears `answered` itself. The bytes must be UTF-8, since they
// are decoded as such on the way.
bool ServerApi::TransactionInsertJSON(TRecordSet& data, const QByteArray& json, bool* answered) const
{
    if (answered)
        *answered = false;
    return HelperRest::RequestAPI(data, FConnection, URL(QStringLiteral("Transaction/InsertData")),
                                  QString::fromUtf8(json), answered);
}

bool ServerApi::TransactionUpdateOrderProgress(TRecordSet& data, const QString& transactionId,
                                               const QString& orderProgress, bool updateTable) const
{
    return Call(data, QStringLiteral("Transaction/UpdateOrderProgress"),
                [&] { return Body().OrderProgress(transactionId, orderProgress, updateTable); });
}

// All six arguments are plain text, so a swapped pair still compiles; keep their order equal to
// that of Body().SplitOrder.
bool ServerApi::TransactionSplitOrder(TRecordSet& data, const QString& transactionId, const QString& version,
                                      const QString& newTransactionId, const QString& invoice,
                                      const QString& moves, const QString& userId) const
{
    return Call(data, QStringLiteral("Transaction/SplitOrder"), [&] {
        return Body().SplitOrder(transactionId, version, newTransactionId, invoice, moves, userId);
    });
}

// The ids and versions come in pairs: first the order being merged, then the one it goes into.
// Swapping the pairs would reverse the merge.
bool ServerApi::TransactionMergeOrder(TRecordSet& data, const QString& transactionId, const QString& version,
                                      const QString& intoTransactionId, const QString& intoVersion,
                                      const QString& userId) const
{
    return Call(data, QStringLiteral("Transaction/MergeOrder"), [&] {
        return Body().MergeOrder(transactionId, version, intoTransactionId, intoVersion, userId);
    });
}

// When this returns false, `answered` tells two cases apart: true means the server replied and
// refused; false covers a time-out too, so the server may still have stored the payment.
bool ServerApi::PaymentInsertJSON(TRecordSet& data, const QByteArray& json, bool* answered) const
{
    if (answered)
        *answered = false;
    return HelperRest::RequestAPI(data, FConnection, URL(QStringLiteral("Payment/InsertData")),
                                  QString::fromUtf8(json), answered);
}

// Borrows the body of TransactionGetTransactionDetail, so a change to that builder changes both
// requests.
bool ServerApi::PaymentGetData(TRecordSet& data, const QString& transactionId) const
{
    return Call(data, QStringLiteral("Payment/GetData"),
                [&] { return Body().TransactionDetail(transactionId); });
}

// Same path as PaymentGetData, selecting by a range of days instead of one transaction.
bool ServerApi::PaymentGetDataOfDays(TRecordSet& data, const QDate& first, const QDate& last) const
{
    return Call(data, QStringLiteral("Payment/GetData"), [&] { return Body().PaymentsOfDays(first, last); });
}

bool ServerApi::RestaurantGetData(TRecordSet& data) const
{
    return Call(data, QStringLiteral("Restaurant/GetData"), [&] { return Body().RestoOnly(); });
}

bool ServerApi::StationGetData(TRecordSet& data, bool* answered) const
{
    return Call(
        data, QStringLiteral("Station/GetData"), [this] { return Body().RestoOnly(); }, answered);
}

bool ServerApi::StationInsertData(TRecordSet& data, const TNameValueList& members) const
{
    // The restaurant goes first: the first line of a name is the one sent.
    return Call(data, QStringLiteral("Station/InsertData"), [&] { return Body().RestoOnly() + members; });
}

// Keeps the order of StationInsertData for the same reason: a line in `members` that repeats the
// restaurant's name must come second to lose.
bool ServerApi::StationUpdateData(TRecordSet& data, const TNameValueList& members) const
{
    return Call(data, QStringLiteral("Station/UpdateData"), [&] { return Body().RestoOnly() + members; });
}

bool ServerApi::TicketGetUnprinted(TRecordSet& data) const
{
    return Call(data, QStringLiteral("Ticket/GetUnprinted"), [this] { return Body().RestoOnly(); });
}

// Body lines have the form "name=value". The + binds tighter than <<, so id 42 is first joined to
// "ticket_id=42" and then appended as one line.
bool ServerApi::TicketReprint(TRecordSet& data, const QString& ticketId) const
{
    return Call(data, QStringLiteral("Ticket/Reprint"),
                [&] { return Body().RestoOnly() << QStringLiteral("ticket_id=") + ticketId; });
}

bool ServerApi::TicketDivert(TRecordSet& data, const QString& jobId, const QString& stationId) const
{
    return Call(data, QStringLiteral("Ticket/Divert"), [&] {
        TNameValueList body = Body().RestoOnly() << QStringLiteral("job_id=") + jobId;
        // An empty station leaves the member out altogether instead of sending it empty: job 7
        // without a station adds just "job_id=7" to the restaurant's line.
        if (!stationId.isEmpty())
            body << QStringLiteral("station_id=") + stationId;
        return body;
    });
}

// As with other calls that change something on the server, false with `answered` false does not
// prove that nothing was claimed.
bool ServerApi::TicketClaim(TRecordSet& data, const QString& tillId, bool* answered) const
{
    return Call(
        data, QStringLiteral("Ticket/Claim"),
        [&] { return Body().RestoOnly() << QStringLiteral("till_id=") + tillId; }, answered);
}

// The flag travels as the text "1" or "0", and the error line is sent even when empty. A failed
// print with a 350-character error gives "printed=0" and the first 300 characters; a shorter error
// goes whole.
bool ServerApi::TicketAck(TRecordSet& data, const QString& tillId, const QString& jobId, bool printed,
                          const QString& error, bool* answered) const
{
    return Call(
        data, QStringLiteral("Ticket/Ack"),
        [&] {
            // The back-office keeps 300 characters of the error.
            return Body().RestoOnly()
                   << QStringLiteral("till_id=") + tillId << QStringLiteral("job_id=") + jobId
                   << QStringLiteral("printed=") + (printed ? QStringLiteral("1") : QStringLiteral("0"))
                   << QStringLiteral("error=") + error.left(300);
        },
        answered);
}

// The station line is sent even when `stationId` is empty, unlike in TicketDivert.
bool ServerApi::KitchenGetTickets(TRecordSet& data, const QString& stationId, bool* answered) const
{
    return Call(
        data, QStringLiteral("Kitchen/GetTickets"),
        [&] { return Body().RestoOnly() << QStringLiteral("station_id=") + stationId; }, answered);
}

bool ServerApi::KitchenBump(TRecordSet& data, const QString& ticketId, int lineNo, bool* answered) const
{
    return Call(
        data, QStringLiteral("Kitchen/Bump"),
        [&] {
            TNameValueList body = Body().RestoOnly() << QStringLiteral("ticket_id=") + ticketId;
            if (lineNo != 0)
                body << QStringLiteral("line_no=") + QString::number(lineNo);
            return body;
        },
        answered);
}

// Names only the station, no ticket, so the choice of what to recall rests with the server.
bool ServerApi::KitchenRecall(TRecordSet& data, const QString& stationId, bool* answered) const
{
    return Call(
        data, QStringLiteral("Kitchen/Recall"),
        [&] { return Body().RestoOnly() << QStringLiteral("station_id=") + stationId; }, answered);
}

// URL(QString()) is the bare Host. The name is percent-encoded, so "a b.png" ends the address as
// "a%20b.png"; it is not checked here, as DownloadOnce does that.
QString ServerApi::ItemPictureURL(const QString& imageName) const
{
    return HelperRest::FileURL(URL(QString()), QStringLiteral("assets/itemproducts/"), imageName);
}

QString ServerApi::IconURL(const QString& iconName) const
{
    return HelperRest::FileURL(URL(QString()), QStringLiteral("assets/icons/"), iconName);
}

// Pictures are sent to "Upload/itemproducts/" but read back from "assets/itemproducts/", so the
// two folders are not interchangeable. The name check comes first because the name also selects
// the local file to read.
bool ServerApi::UploadItemPicture(const QString& imageName) const
{
    if (!HelperRest::IsPlainFileName(imageName))
        return false;
    return HelperRest::UploadFile(
        FConnection, HelperRest::FileURL(URL(QString()), QStringLiteral("Upload/itemproducts/"), imageName),
        GlobalFunction::LoadFile(imageName));
}

// PictureFetch calls this on several pool threads at once for one ServerApi, so it must not come
// to rely on unguarded shared state.
bool ServerApi::DownloadItemPicture(const QString& imageName) const
{
    return DownloadOnce(imageName, ItemPictureURL(imageName));
}

// Icons and item pictures pass the same local existence check, which looks at the name alone: an
// icon named like a stored picture counts as already present.
bool ServerApi::DownloadIcon(const QString& iconName) const
{
    return DownloadOnce(iconName, IconURL(iconName));
}
