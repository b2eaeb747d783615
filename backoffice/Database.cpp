/*
 * Gives callers one interface to either database engine. The target text picks the engine once, in
 * the Database constructor, and from then on Database and Statement pass their calls to the engine
 * objects they own. TransactionScope begins a transaction when constructed and ends it by Commit
 * or, failing that, by rollback in its destructor.
 */
#include "Database.h"

#include "PostgresDatabase.h"
#include "SqliteDatabase.h"

namespace backoffice
{

bool Database::IsPostgresUrl(const std::string& target)
{
    // A match counts only at position 0, so a path with this text further in is still opened as a
    // file. The test is case-sensitive.
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

Database::Database(const std::string& target)
{
    if (IsPostgresUrl(target))
        FEngine = std::make_unique<PostgresEngine>(target);
    else
        FEngine = std::make_unique<SqliteEngine>(target);
}

Database::~Database() = default;

Statement Database::Prepare(std::string_view sql)
{
    return Statement(FEngine->Prepare(sql));
}

void Database::ExecuteScript(const std::string& sql)
{
    FEngine->ExecuteScript(sql);
}

std::int64_t Database::Changes() const
{
    return FEngine->Changes();
}

SqlDialect Database::Dialect() const
{
    return FEngine->Dialect();
}

bool Database::HasTable(const std::string& name)
{
    return FEngine->HasTable(name);
}

void Database::DeferForeignKeys()
{
    FEngine->DeferForeignKeys();
}

sqlite3* Database::SqliteHandle() const
{
    // The cast yields null for any other engine, which becomes the null result.
    const auto* sqlite = dynamic_cast<const SqliteEngine*>(FEngine.get());
    return sqlite ? sqlite->Handle() : nullptr;
}

Statement::Statement(std::unique_ptr<StatementEngine> engine) : FEngine(std::move(engine)) {}

Statement::~Statement() = default;

Statement::Statement(Statement&& other) noexcept = default;

Statement& Statement::Bind(int index, std::string_view value)
{
    FEngine->BindText(index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value)
{
    FEngine->BindInteger(index, value);
    return *this;
}

Statement& Statement::Bind(int index, double value)
{
    FEngine->BindReal(index, value);
    return *this;
}

Statement& Statement::BindNull(int index)
{
    FEngine->BindNull(index);
    return *this;
}

bool Statement::Step()
{
    return FEngine->Step();
}

void Statement::Run()
{
    // Steps to the end because a statement may not be finished after one step; rows it returns are
    // dropped.
    while (Step()) {
    }
}

void Statement::Reset()
{
    FEngine->Reset();
}

std::string Statement::Text(int column) const
{
    return FEngine->Text(column);
}

std::int64_t Statement::Integer(int column) const
{
    return FEngine->Integer(column);
}

double Statement::Real(int column) const
{
    return FEngine->Real(column);
}

bool Statement::IsNull(int column) const
{
    return FEngine->ColumnKind(column) == Kind::Null;
}

Statement::Kind Statement::ColumnKind(int column) const
{
    return FEngine->ColumnKind(column);
}

int Statement::ColumnCount() const
{
    return FEngine->ColumnCount();
}

std::string Statement::ColumnName(int column) const
{
    return FEngine->ColumnName(column);
}

TransactionScope::TransactionScope(Database& db, const std::string& lockName) : FDb(db)
{
    // If Begin throws, the object was never constructed, so its destructor does not run and no
    // rollback follows.
    FDb.Engine().Begin(lockName);
}

TransactionScope::~TransactionScope()
{
    // Runs on early returns and while an exception unwinds, which is why the engine's Rollback
    // must not throw.
    if (!FDone)
        FDb.Engine().Rollback();
}

void TransactionScope::Commit()
{
    FDb.Engine().Commit();
    // Set only after the engine's Commit has returned, so a commit that throws is still followed
    // by a rollback.
    FDone = true;
}

} // namespace backoffice
