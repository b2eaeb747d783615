/*
 * Maps each job on the global thread pool, waits until all are back, then gathers the outcomes on
 * the calling thread, so the pool threads share no result and need no lock.
 */
#include "server/PictureFetch.h"

#include "foundation/PictureFit.h"
#include "server/ServerApi.h"

#include <QtConcurrent>

namespace PictureFetch
{

TResult FetchAndFit(const ServerApi& api, const QList<TJob>& jobs, const TCancelToken& cancel,
                    const std::function<QImage(const QImage&)>& finish)
{
    struct TDone {
        QImage Picture;
        QString Error;
    };
    // The mapped list keeps the order of its input, which lets the loop below pair done[i] with
    // jobs[i].
    const QList<TDone> done = QtConcurrent::blockingMapped(jobs, [&](const TJob& job) {
        TDone result;
        if (cancel.IsCancelled())
            return result;
        // The pool thread's own token would never be cancelled: a download waits on this one.
        const TCancelToken::TScope scope(cancel);
        try {
            if (!job.ImageName.trimmed().isEmpty())
                api.DownloadItemPicture(job.ImageName);
        } catch (const std::exception& e) {
            result.Error = QString::fromUtf8(e.what());
            return result;
        }
        result.Picture = FitLocalPicture(job.ImageName, job.Box, &result.Error);
        if (finish && !result.Picture.isNull())
            result.Picture = finish(result.Picture);
        return result;
    });
    TResult result;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        // Keyed by name: when two jobs name one image with different boxes, the later job's
        // picture replaces the earlier one.
        if (!done[i].Picture.isNull())
            result.Pictures.insert(jobs[i].ImageName, done[i].Picture);
        if (!done[i].Error.isEmpty() && !result.Errors.contains(done[i].Error))
            result.Errors << done[i].Error;
    }
    return result;
}

} // namespace PictureFetch
