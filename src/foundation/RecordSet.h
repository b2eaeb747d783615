#pragma once

// An in-memory table of named, typed fields and rows with a current-row cursor. Every list
// the program shows and every reply it receives passes through one of these.

#include "foundation/KarvelError.h"
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

enum class TFieldType { Unknown, String, Integer, Float, Boolean };

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::Unknown;
    int Size = 0; // maximum characters, text fields only
};

// Raised for misuse of a record set: an unknown field name, a value that does not fit its field,
// a cursor operation on a closed record set. The text names the field where there is one.
class ERecordSetError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

class TRecordSet;
struct TRecordSetData;

// A light handle on one field of the current row of a record set. Valid while the record set lives.
class TField
{
public:
    TField(TRecordSet* owner, int index);

    QString FieldName() const;
    TFieldType DataType() const;
    int Size() const;
    int Index() const { return FIndex; }

    bool IsNull() const;
    void Clear();

    // Text uses the process-wide number format: a float in its shortest decimal form with ".",
    // a Boolean "True"/"False", a field without a value the empty text.
    QString AsString() const;
    void SetAsString(const QString& value);
    int AsInteger() const;
    void SetAsInteger(int value);
    double AsFloat() const;
    void SetAsFloat(double value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QVariant Value() const;
    void SetValue(const QVariant& value);

private:
    TRecordSet* FOwner;
    int FIndex;

    const QVariant& Read() const; // the value, or null when there is no current row
};

class TRecordSet
{
public:
    TRecordSet();
    ~TRecordSet();
    TRecordSet(const TRecordSet&) = delete;
    TRecordSet& operator=(const TRecordSet&) = delete;

    // Field definitions: edited while closed; they become the fields on Open/CreateDataSet.
    QList<TFieldDef>& FieldDefs();
    void AddFieldDef(const QString& name, TFieldType type, int size = 0);

    void CreateDataSet(); // make the fields from FieldDefs, no rows, open
    void Open();          // same as CreateDataSet when closed
    void Close();         // drop fields' rows; the field definitions stay
    bool Active() const;

    // Rows and cursor. RecNo is 1-based over the rows the cursor sees (filter and order applied).
    void Append(); // new empty row, made current
    // Appends a whole row at once and makes it current, as Append, setting each field and Post
    // would, for bulk loads. `values` has one entry per field, each invalid (no value) or already
    // of its field's type as the setters store it (QString, int, double, bool); not checked.
    // Gives the stored values, valid until the record set changes again.
    const std::vector<QVariant>& AppendRecord(std::vector<QVariant>&& values);
    // Room for `count` more rows, for a bulk load whose size is known.
    void ReserveRows(int count);
    void Edit();
    void Post();
    void Cancel();
    void Delete(); // delete the current row
    void EmptyDataSet();
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;
    int RecNo() const;
    void SetRecNo(int recNo);
    bool IsEmpty() const;

    // Fields. FieldByName raises ERecordSetError naming the field when there is none.
    int FieldCount() const;
    TField Fields(int index);
    TField FieldByName(const QString& name);
    bool HasField(const QString& name) const;
    int FieldIndex(const QString& name) const; // -1 when absent
    QList<TFieldDef> FieldList() const;        // the open record set's fields

    // Filtering: "field = literal [AND field = literal ...]"; numbers bare, text in single
    // quotes with embedded quotes doubled.
    QString Filter() const;
    void SetFilter(const QString& expression);
    bool Filtered() const;
    void SetFiltered(bool on);
    bool CaseInsensitiveFilter() const;
    void SetCaseInsensitiveFilter(bool on);

    // Ordering: "field:A" (ascending); empty text removes the order.
    QString IndexFieldNames() const;
    void SetIndexFieldNames(const QString& index);

    // Copy all field values of the current row of `source` (same field names) into the current row.
    void CopyRecord(TRecordSet& source);
    void BeginBatch();
    void EndBatch();

    // Make this record set a second cursor over the rows of `source`: same fields, same rows
    // (changes through one are seen by the other), its own position, filter and order.
    void CloneCursor(TRecordSet& source);

    // Edit state: Browse, or Edit/Insert between Edit()/Append() and Post()/Cancel().
    enum class TState { Inactive, Browse, Edit, Insert };
    TState State() const;

private:
    friend class TField;
    struct Cursor;
    std::shared_ptr<TRecordSetData> FData;
    std::unique_ptr<Cursor> FCursor;
    QList<TFieldDef> FFieldDefs;

    QVariant& Cell(int fieldIndex);
    const QVariant& Cell(int fieldIndex) const;
    void StoreCell(int fieldIndex, QVariant value);
    void RequireActive() const;
    void RequireField(int fieldIndex) const;
    void Sync() const;
    void Touch();
};
