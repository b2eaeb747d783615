/*
 * Both helpers move the caller's cursor: one leaves it past the last row, the other on the first.
 */
#include "RecordSetReading.h"

#include "foundation/RecordSet.h"

void ReadEveryValue(TRecordSet& data)
{
    if (!data.Active())
        return;
    for (data.First(); !data.Eof(); data.Next()) {
        for (int i = 0; i < data.FieldCount(); ++i) {
            TField field = data.Fields(i);
            (void)field.AsString();
            (void)field.Value();
        }
    }
}

QString FirstMessage(TRecordSet& data)
{
    const QString messages = QStringLiteral("messages");
    // An open set without rows or without this column gives an empty text.
    if (!data.Active() || data.IsEmpty() || !data.HasField(messages))
        return QString();
    data.First();
    return data.FieldByName(messages).AsString();
}
