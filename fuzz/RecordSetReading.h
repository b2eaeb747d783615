#pragma once

// What the screens do with a record set once a reader has filled it.

class QString;
class TRecordSet;

// Goes through every row and reads every field as text and as a value.
void ReadEveryValue(TRecordSet& data);

// The text of the "messages" field of the first row; empty when there is none.
QString FirstMessage(TRecordSet& data);
