#include "PostgresDatabase.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace backoffice
{

namespace
{
// Type identifiers from PostgreSQL's catalogue (pg_type.oid); stable across versions.
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;
constexpr Oid ByteaOid = 17;
constexpr Oid TextOid = 25;

std::string ErrorText(PGconn* conn, const PGresult* result = nullptr)
{
    std::string text = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? std::string("no answer from the database") : text;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresStatement : public StatementEngine
{
public:
    PostgresStatement(PostgresEngine& engine, std::string_view sql)
        : FEngine(engine), FSql(PostgresEngine::NumberedPlaceholders(sql, &FUsed)),
          FCount(static_cast<int>(FUsed.size())), FValues(FUsed.size()), FTypes(FUsed.size(), 0)
    {
    }

    void BindText(int index, std::string_view value) override
    {
        // Left untyped, like a quoted literal: the server reads it as the column or operand it meets.
        Set(index, std::string(value), 0);
    }
    void BindInteger(int index, std::int64_t value) override { Set(index, std::to_string(value), Int8Oid); }
    void BindReal(int index, double value) override
    {
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        Set(index, std::string(buffer, end), Float8Oid);
    }
    void BindNull(int index) override { Set(index, std::nullopt, 0); }

    bool Step() override
    {
        Execute();
        ++FRow;
        return FRow < PQntuples(FResult.get());
    }
    void Reset() override
    {
        FResult.reset();
        FRow = -1;
        std::fill(FValues.begin(), FValues.end(), std::nullopt);
        std::fill(FTypes.begin(), FTypes.end(), 0);
    }

    std::string Text(int column) const override
    {
        if (!HasRow() || PQgetisnull(FResult.get(), FRow, column))
            return {};
        return std::string(PQgetvalue(FResult.get(), FRow, column),
                           static_cast<size_t>(PQgetlength(FResult.get(), FRow, column)));
    }
    std::int64_t Integer(int column) const override
    {
        if (!HasRow() || PQgetisnull(FResult.get(), FRow, column))
            return 0;
        const char* text = PQgetvalue(FResult.get(), FRow, column);
        if (PQftype(FResult.get(), column) == BoolOid)
            return text[0] == 't' ? 1 : 0;
        return std::strtoll(text, nullptr, 10);
    }
    double Real(int column) const override
    {
        if (!HasRow() || PQgetisnull(FResult.get(), FRow, column))
            return 0;
        return std::strtod(PQgetvalue(FResult.get(), FRow, column), nullptr);
    }
    Kind ColumnKind(int column) const override
    {
        if (!HasRow() || PQgetisnull(FResult.get(), FRow, column))
            return Kind::Null;
        switch (PQftype(FResult.get(), column)) {
        case BoolOid:
        case Int2Oid:
        case Int4Oid:
        case Int8Oid:
            return Kind::Integer;
        case Float4Oid:
        case Float8Oid:
        case NumericOid:
            return Kind::Real;
        case ByteaOid:
            return Kind::Blob;
        default:
            return Kind::Text;
        }
    }
    int ColumnCount() const override
    {
        Execute();
        return PQnfields(FResult.get());
    }
    std::string ColumnName(int column) const override
    {
        Execute();
        return PQfname(FResult.get(), column);
    }

private:
    void Set(int index, std::optional<std::string> value, Oid type)
    {
        if (index < 1 || index > FCount)
            throw DatabaseError("bind failed: no parameter " + std::to_string(index));
        FValues[static_cast<size_t>(index - 1)] = std::move(value);
        FTypes[static_cast<size_t>(index - 1)] = type;
    }
    bool HasRow() const { return FResult && FRow >= 0 && FRow < PQntuples(FResult.get()); }

    // Runs the statement on its first step (or when its columns are asked for); every row comes
    // back at once, which suits the bounded lists the API answers with.
    void Execute() const
    {
        if (FResult)
            return;
        std::vector<const char*> values;
        values.reserve(FValues.size());
        for (const auto& v : FValues)
            values.push_back(v ? v->c_str() : nullptr);
        // A number the statement skips (SQLite allows gaps) still needs a type.
        std::vector<Oid> types = FTypes;
        for (size_t i = 0; i < types.size(); ++i)
            if (!FUsed[i] && types[i] == 0)
                types[i] = TextOid;
        Result result(FEngine.Run(FSql, types, values));
        PGconn* conn = FEngine.Handle();
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw DatabaseError("statement failed: " + ErrorText(conn, result.get()));
        const char* changed = PQcmdTuples(result.get());
        FEngine.SetChanges(changed && *changed ? std::strtoll(changed, nullptr, 10) : 0);
        FResult = std::move(result);
    }

    PostgresEngine& FEngine;
    std::vector<bool> FUsed;
    std::string FSql;
    int FCount = 0;
    std::vector<std::optional<std::string>> FValues;
    std::vector<Oid> FTypes;
    mutable Result FResult;
    int FRow = -1;
};

void IgnoreNotice(void*, const char*) {}
} // namespace

PostgresEngine::PostgresEngine(const std::string& url)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        std::string message = error ? error : "unreadable";
        PQfreemem(error);
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        throw DatabaseError("the database URL cannot be read: " + message);
    }
    bool hasPassword = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::string(o->keyword) == "password" && o->val && *o->val)
            hasPassword = true;
    PQconninfoFree(options);
    if (hasPassword)
        throw DatabaseError(
            "the database URL must not hold the password: give it in the environment variable "
            "PGPASSWORD or in a .pgpass file (PGPASSFILE names another one)");

    FConn = PQconnectdb(url.c_str());
    if (!FConn || PQstatus(FConn) != CONNECTION_OK) {
        const std::string message = FConn ? ErrorText(FConn) : std::string("out of memory");
        PQfinish(FConn);
        FConn = nullptr;
        throw DatabaseError("cannot connect to the database: " + message);
    }
    // "already exists, skipping" and the like are not worth a line on the server's console.
    PQsetNoticeProcessor(FConn, IgnoreNotice, nullptr);
    PQsetClientEncoding(FConn, "UTF8");
}

PostgresEngine::~PostgresEngine()
{
    if (FConn)
        PQfinish(FConn);
}

PGconn* PostgresEngine::Connection()
{
    // A database server restarted under a long-running back-office: the next request outside a
    // transaction connects again instead of failing for ever.
    if (PQstatus(FConn) != CONNECTION_OK && !FInTransaction) {
        PQreset(FConn);
        FPrepared.clear(); // they belonged to the session that ended
        if (PQstatus(FConn) != CONNECTION_OK)
            throw DatabaseError("cannot connect to the database: " + ErrorText(FConn));
        PQsetClientEncoding(FConn, "UTF8");
    }
    return FConn;
}

bool PostgresEngine::ConnectionLostOutsideTransaction(const PGresult* result) const
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && PQstatus(FConn) == CONNECTION_BAD &&
           !FInTransaction;
}

PGresult* PostgresEngine::Run(const std::string& sql, const std::vector<Oid>& types,
                              const std::vector<const char*>& values)
{
    // A connection the database server dropped (a restart, a fail-over) is found dead only when
    // used. Outside a transaction the statement runs once more on a new connection: it is a read,
    // a BEGIN, or a write that leaves the same result when run twice (pictures, settings).
    PGresult* result = RunOnce(sql, types, values);
    if (ConnectionLostOutsideTransaction(result)) {
        PQclear(result);
        result = RunOnce(sql, types, values);
    }
    return result;
}

PGresult* PostgresEngine::RunOnce(const std::string& sql, const std::vector<Oid>& types,
                                  const std::vector<const char*>& values)
{
    PGconn* conn = Connection();
    const int count = static_cast<int>(values.size());
    std::string key = sql;
    key.append(reinterpret_cast<const char*>(types.data()), types.size() * sizeof(Oid));
    auto it = FPrepared.find(key);
    if (it == FPrepared.end()) {
        // A bounded set: the statements are the program's own texts.
        if (FPrepared.size() >= 1000)
            return PQexecParams(conn, sql.c_str(), count, types.data(), values.data(), nullptr, nullptr, 0);
        const std::string name = "karvel_" + std::to_string(FPrepared.size() + 1);
        Result prepared(PQprepare(conn, name.c_str(), sql.c_str(), count, types.data()));
        if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
            return prepared.release(); // the caller reports the server's message
        it = FPrepared.emplace(std::move(key), name).first;
    }
    return PQexecPrepared(conn, it->second.c_str(), count, values.data(), nullptr, nullptr, 0);
}

std::unique_ptr<StatementEngine> PostgresEngine::Prepare(std::string_view sql)
{
    return std::make_unique<PostgresStatement>(*this, sql);
}

void PostgresEngine::ExecuteScript(const std::string& sql)
{
    PGconn* conn = Connection();
    Result result(PQexec(conn, sql.c_str()));
    if (ConnectionLostOutsideTransaction(result.get())) {
        conn = Connection();
        result.reset(PQexec(conn, sql.c_str()));
    }
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw DatabaseError("SQL script failed: " + ErrorText(conn, result.get()));
}

bool PostgresEngine::HasTable(const std::string& name)
{
    PostgresStatement st(*this,
                         "SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                         "AND table_name = ?");
    st.BindText(1, name);
    return st.Step();
}

std::int64_t PostgresEngine::LockKey(const std::string& lockName)
{
    // FNV-1a: the same name gives the same key in every process and every build.
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : "karvel:" + lockName) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return static_cast<std::int64_t>(hash);
}

void PostgresEngine::Begin(const std::string& lockName)
{
    ExecuteScript("BEGIN ISOLATION LEVEL READ COMMITTED");
    FInTransaction = true;
    // Writers of one restaurant take turns, whichever process serves them; each statement after
    // the lock sees every order committed before it, as one SQLite writer would.
    PostgresStatement lock(*this, "SELECT pg_advisory_xact_lock(?)");
    lock.BindInteger(1, LockKey(lockName));
    try {
        lock.Step();
    } catch (...) {
        Rollback();
        throw;
    }
}

void PostgresEngine::Commit()
{
    // Still in the transaction while COMMIT runs: a COMMIT lost with its connection is never sent
    // again on a new one, where it would find no transaction and report success.
    ExecuteScript("COMMIT");
    FInTransaction = false;
}

void PostgresEngine::Rollback() noexcept
{
    FInTransaction = false;
    if (PQstatus(FConn) == CONNECTION_OK)
        PQclear(PQexec(FConn, "ROLLBACK"));
}

void PostgresEngine::DeferForeignKeys()
{
    ExecuteScript("SET CONSTRAINTS ALL DEFERRED");
}

std::string PostgresEngine::NumberedPlaceholders(std::string_view sql, std::vector<bool>* used)
{
    std::vector<bool> named;
    std::string out;
    out.reserve(sql.size() + 16);
    int highest = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const size_t end = sql.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
            out.append(sql.substr(i, stop - i));
            i = stop - 1;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const size_t end = sql.find('\n', i);
            const size_t stop = end == std::string_view::npos ? sql.size() : end;
            out.append(sql.substr(i, stop - i));
            i = stop - 1;
        } else if (c == '?') {
            size_t j = i + 1;
            int number = 0;
            while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9')
                number = number * 10 + (sql[j++] - '0');
            if (j == i + 1)
                number = highest + 1; // a bare `?` follows the highest number so far, as in SQLite
            highest = std::max(highest, number);
            if (named.size() < static_cast<size_t>(number))
                named.resize(static_cast<size_t>(number), false);
            if (number > 0)
                named[static_cast<size_t>(number - 1)] = true;
            out += '$';
            out += std::to_string(number);
            i = j - 1;
        } else {
            out += c;
        }
    }
    if (used)
        *used = std::move(named);
    return out;
}

} // namespace backoffice
