#pragma once

// How a test printer answers real-time status requests (DLE EOT n, n = 1..4) found in the bytes it
// reads: with the byte set for n, at once, as an ESC/POS printer does even in the middle of a job.
// No status set: it never answers, as many cheap printers and plain listeners do.

#include <QByteArray>

#include <mutex>

class TStatusResponder
{
public:
    // `answers`: the answers to n = 1, 2, 3, 4; empty: none.
    void SetStatus(const QByteArray& answers)
    {
        std::lock_guard lock(FMutex);
        FAnswers = answers;
    }

    // The answers owed for `bytes`, read after everything given before; a request cut between
    // two reads is still seen.
    QByteArray Answer(const char* bytes, qsizetype size)
    {
        std::lock_guard lock(FMutex);
        QByteArray answers;
        for (qsizetype i = 0; i < size; ++i) {
            const char byte = bytes[i];
            if (FBefore[0] == 0x10 && FBefore[1] == 0x04 && byte >= 1 && byte <= 4 && byte <= FAnswers.size())
                answers += FAnswers[byte - 1];
            FBefore[0] = FBefore[1];
            FBefore[1] = byte;
        }
        return answers;
    }

    // A new connection starts without a request half-read.
    void Reset()
    {
        std::lock_guard lock(FMutex);
        FBefore[0] = FBefore[1] = 0;
    }

    // Status bytes for the tests: every answer carries bits 1 and 4.
    static QByteArray Online() { return Answers(0x00, 0x00, 0x00, 0x00); }
    static QByteArray PaperOut() { return Answers(0x08, 0x20, 0x00, 0x60); }
    static QByteArray CoverOpen() { return Answers(0x08, 0x04, 0x00, 0x00); }
    static QByteArray Answers(int printer, int offline, int error, int paper)
    {
        QByteArray bytes;
        for (int bits : {printer, offline, error, paper})
            bytes += char(0x12 | bits);
        return bytes;
    }

private:
    std::mutex FMutex;
    QByteArray FAnswers;
    char FBefore[2] = {0, 0}; // the two bytes read last
};
