#pragma once

// Picture downloads; with the other HTTP code so that the foundation does not link libcurl.

#include <QString>

class HelperDownload
{
public:
    // Downloads `url` into the file of that plain name where the program keeps it
    // (GlobalFunction::LoadFile). True on success; false for a name that is not one plain file name
    // or a reply other than 200. Transport errors, a transfer that stalls and a file that cannot be
    // saved raise ERestError. `trustedCertFile`: as TRequestAPI::TrustedCertFile.
    static bool DownloadFile(const QString& url, const QString& fileName,
                             const QString& trustedCertFile = {});
};
