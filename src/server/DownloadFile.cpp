#include "server/DownloadFile.h"

#include "foundation/OrvGlobalFunc.h"
#include "server/OrvControlRest.h"

#include <QCoreApplication>
#include <QSaveFile>

bool HelperDownload::DownloadFile(const QString& url, const QString& fileName, const QString& trustedCertFile)
{
    // The name becomes a local path: anything but one plain file name could write elsewhere.
    if (!HelperRest::IsPlainFileName(fileName))
        return false;

    TRequestAPI request;
    request.URL = url;
    request.Method = TRESTRequestMethod::rmGET;
    request.ConnectTimeoutMs = TRestTimeouts::DownloadMs.load();
    request.StallMs = TRestTimeouts::DownloadStallMs.load();
    request.TrustedCertFile = trustedCertFile;
    request.RaiseOnServerError = false;
    request.Execute(true); // transport errors reach the caller
    if (request.StatusCode() != 200)
        return false;

    // Written aside and renamed at the end, so that a failed write never leaves half a picture.
    QSaveFile file(GlobalFunction::LoadFile(fileName));
    const QByteArray body = request.RawContent();
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        throw ERestError(QCoreApplication::translate("HelperRest", "Cannot save %1: %2")
                             .arg(fileName, file.errorString()));
    return true;
}
