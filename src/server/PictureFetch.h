#pragma once

// Pictures for rows and tiles: each one fetched from the back-office when this device lacks it,
// then read and fitted into its box, all in parallel on the thread pool. Call from background work;
// the UI thread only puts the results on its widgets.

#include "foundation/CancelToken.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class ServerApi;

namespace PictureFetch
{

struct TJob {
    QString ImageName;
    QSize Box;
};

struct TResult {
    QHash<QString, QImage> Pictures; // by image name; a picture that could not be had is left out
    QStringList Errors;              // each different error once, for the user
};

// A download that fails leaves its picture out and names the error; the others go on. A missing
// picture (or none named) shows the "not found" picture. `finish`, when given, is applied to each
// fitted picture on its pool thread. Once `cancel` is cancelled, the jobs not yet begun are left
// out and the downloads under way end.
TResult FetchAndFit(const ServerApi& api, const QList<TJob>& jobs, const TCancelToken& cancel,
                    const std::function<QImage(const QImage&)>& finish = {});

} // namespace PictureFetch
