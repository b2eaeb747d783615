#pragma once

// JSON conversion of record sets, the error layout, request bodies and the number rule that
// decides which request values travel as JSON numbers.

#include "foundation/JsonRows.h"
#include "foundation/KarvelError.h"
#include "foundation/RecordSet.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <stdexcept>

enum class TTypeJSON { ArrayData, ObjectData, None };

// The conversion failure that reaches the caller of LoadFromJSON instead of ending in the error
// layout: a field list that cannot be built from an object (two members with one name). The
// CreateDataset functions also raise it for an array without elements or a text of the wrong
// shape. The request routines turn it into an error row.
class EJSONConversionError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

// An ordered name=value list, as the request bodies are built ("name=value" per line).
using TNameValueList = QStringList;

// Replaces fields and rows with the content of `json`; false (with the error layout) on failure.
// The record set's filter and order settings are kept.
bool LoadFromJSON(TRecordSet& dataset, const QString& json, bool fillDataIfFail);
// The same from a value already read as rows (a reply's payload, read along with its envelope).
bool LoadFromJSON(TRecordSet& dataset, const TJsonRows& rows, bool fillDataIfFail);
QString ToJSONArray(TRecordSet& dataset);
QString ToFormattedJSON(TRecordSet& dataset);

class HelperFunctionMemoryTable
{
public:
    static TTypeJSON GetType(const QString& json);
    static bool IsEmpty(TRecordSet& dataset, const QString& json, bool fillDataIfFail);
    static void FillErrorData(TRecordSet& dataset, const QString& message, bool isEmptyData);
    // The JSON value forms take the text of one object or one array (already known to be one).
    static void CreateDatasetFromObject(TRecordSet& dataset, const QString& jsonObject);
    static void CreateDatasetFromArray(TRecordSet& dataset, const QString& jsonArray);
    static void FillDatasetFromObject(TRecordSet& dataset, const QString& jsonObject);
    static void FillDatasetFromArray(TRecordSet& dataset, const QString& jsonArray);
    // The same on a value read as rows; the form follows the value (object or array).
    static void CreateDataset(TRecordSet& dataset, const TJsonRows& json);
    static void FillDataset(TRecordSet& dataset, const TJsonRows& json);
    // The size a text field gets for a longest text of `length` characters.
    static int TextFieldSize(int length);
};

class HelperCheck
{
public:
    static bool IsFloat(const QString& value);
    static bool IsInteger(const QString& value);
    static bool IsNumber(const QString& value);
};

class HelperJSONRequest
{
public:
    // {"data":[...]} with every row; numbers by the IsNumber rule, Booleans as JSON true/false.
    static QString toJSON(TRecordSet& dataset);
    // A flat object of strings, each value as given. Empty list: empty text.
    static QString toJSON(const TNameValueList& list);
    static QString FormatJSON(const QString& json);
};

// HelperRest::DatasetToStringList and HelperFunction::GetAllValue forward to these two.
// Appends name=value lines for every field of the current row, in field order: the field's text,
// a Boolean field's as "1"/"0".
void DatasetToStringList(TRecordSet& dataset, TNameValueList& list);
// The texts of all fields of the current row, each followed by one space.
QString GetAllValue(TRecordSet& dataset);
