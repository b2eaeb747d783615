/*
 * Reads text out of a reply, testing that a field exists before asking for it.
 */
#include "shell/ReplyText.h"

#include "foundation/RecordSet.h"
#include "shell/BackgroundTask.h"

namespace ReplyText
{

QString Message(TRecordSet& reply)
{
    QString message;
    if (reply.Active() && reply.HasField(QStringLiteral("messages")) && reply.RecordCount() > 0) {
        // Leaves the reply on its first row, whichever row was current before.
        reply.First();
        message = reply.FieldByName(QStringLiteral("messages")).AsString().trimmed();
    }
    // A message of blanks only is empty after trimming.
    return message.isEmpty() ? TBackgroundTask::FallbackMessage() : message;
}

QString Field(TRecordSet& data, const QString& field)
{
    return data.HasField(field) ? data.FieldByName(field).AsString() : QString();
}

} // namespace ReplyText
