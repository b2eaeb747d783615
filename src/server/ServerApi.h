#pragma once

// One call per endpoint of the back-office API. Each builds its body (ApiBody), posts it to the
// configured host with HelperRest::RequestAPI and leaves the payload or the error layout in `data`:
// true means the rows are there, false means "messages" holds what to tell the user. Each blocks
// until the reply arrives; call them from a background task.

#include "foundation/OrvHelperMemoryTable.h"

#include <QDate>
#include <QString>

class TRecordSet;

class ServerApi
{
public:
    // User
    static bool UserLogin(TRecordSet& data, const QString& username, const QString& password);

    // Category: the management list (keyword search), the order screen's short list, insert and the
    // whole-row update (edit, soft delete with active "0").
    static bool CategoryGetData(TRecordSet& data, const QString& keyword);
    static bool CategoryGetDataForOrder(TRecordSet& data);
    static bool CategoryInsertData(TRecordSet& data, const QString& categoryName,
                                   const QString& categoryIndex);
    static bool CategoryUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced);

    // Item (products)
    static bool ItemGetData(TRecordSet& data, const QString& keyword);
    static bool ItemGetDataByCategory(TRecordSet& data, const QString& categoryId);
    static bool ItemInsertData(TRecordSet& data, const QString& itemName, const QString& description,
                               const QString& price, const QString& categoryId, const QString& imageName);
    static bool ItemUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced);

    // Modifier: the choices of one product, the classes list, insert and update of a class.
    static bool ModifierGetData(TRecordSet& data, const QString& itemId);
    static bool ModifierGetDataModifier(TRecordSet& data, const QString& keyword);
    static bool ModifierInsertData(TRecordSet& data, const QString& description, const QString& min,
                                   const QString& max);
    static bool ModifierUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced);

    // Table
    static bool TableGetData(TRecordSet& data);
    static bool TableInsertData(TRecordSet& data, const QString& tableNumber, const QString& status);
    static bool TableUpdateData(TRecordSet& data, TRecordSet& row, const TNameValueList& replaced);

    // Transaction
    static bool TransactionGetData(TRecordSet& data, const QDate& first, const QDate& last,
                                   const QString& keyword);
    static bool TransactionGetDataList(TRecordSet& data, const QString& keyword);
    static bool TransactionGetDashboard(TRecordSet& data, const QDate& day);
    static bool TransactionGetTransactionDetail(TRecordSet& data, const QString& transactionId);
    // The order header ("name=value" lines, see ApiBody::TransactionHeaderNames) and the cart rows.
    static bool TransactionInsertData(TRecordSet& data, const TNameValueList& header, TRecordSet& cart);
    static bool TransactionUpdateOrderProgress(TRecordSet& data, const QString& transactionId,
                                               const QString& orderProgress, bool updateTable);

    // Pictures and icons. The name must be one plain file name (HelperRest::IsPlainFileName); other
    // names are refused (false) without touching the network or the disk.
    static QString ItemPictureURL(const QString& imageName);
    static QString IconURL(const QString& iconName);
    // Uploads the local picture of that name (from the image folder); true when the server took it.
    static bool UploadItemPicture(const QString& imageName);
    // Fetches the picture or icon into its local folder when it is not there yet; true when the local
    // file exists afterwards. Transport failures raise ERestError, as HelperDownload::DownloadFile does.
    static bool DownloadItemPicture(const QString& imageName);
    static bool DownloadIcon(const QString& iconName);

    // The configured host followed by `path`.
    static QString URL(const QString& path);
};
